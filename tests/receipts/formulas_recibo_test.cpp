// The receipt's totals block: the eleven formulas, the amount in words and the
// withholdings taken from the voucher header.
#include "receipts/recibos_test_fixture.h"

namespace {

using recibostest::kId;
using recibostest::RecibosTest;

// The first entry in the list is empty, followed by eleven name = 'value' entries in a fixed
// order. The voucher amount 34,50 comes from the header row, the amount in words and ImporteMP
// come from the 1200 line on 1101001, and the concept is that line's Detalle.
TEST_F(RecibosTest, FormulasComeInTheirOrderAfterTheCallersEntry) {
    // The entry lines drive: the origin voucher's header gives its amount.
    Aplicacion("FC", "0001", "00000010", "A", "34.5");
    // This header row is what supplies Prm_ImporteCpte, since the application and entry lines
    // alone do not hold 34.5.
    Exec("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, Fecha, Cuenta, Importe) VALUES ('  FC', '000100000010A', '2026-11-02 00:00:00', '2101001', 34.5)");
    Linea("1101001", "1200", {{"Detalle", "'Pago de la factura 10'"}});
    // By the expected list, 2103002 feeds RetGanancias (3), 2103003 RetIBrtos (4) and 4105001
    // DescuentosOtorgados (6).
    Linea("2103002", "3");
    Linea("2103003", "4");
    Linea("4105001", "6");

    const QStringList formulas = Generar();

    const QStringList esperadas = {
        "",
        "Prm_ImporteCpte = '34,50'",
        "Prm_ImporteAplicado = '34.50'",
        "Prm_ImporteSaldo = '0,00'",
        "Prm_ImporteEnLetras = 'Mil Doscientos Pesos Con 00/100'",
        "Prm_ImporteMP = '1200,00'",
        "Prm_RetGanancias = '3,00'",
        "Prm_RetIVA = '0,00'",
        "Prm_RetIBrtos = '4,00'",
        "Prm_RetSUSS = '0,00'",
        "Prm_DescuentosOtorgados = '6,00'",
        "Prm_Concepto = 'Pago de la factura 10'",
    };
    EXPECT_EQ(formulas, esperadas);
}

TEST_F(RecibosTest, AmountsFollowTheWorkstationsSeparatorExceptTheAppliedAmount) {
    struct Caso {
        QChar decimal;
        QString cpte;
        QString aplicado;
    };
    const Caso casos[] = {{',', "34,50", "34.50"}, {'.', "34.50", "34.50"}};
    Aplicacion("FC", "0001", "00000010", "A", "34.5");
    // Here the header is in C_MV_CPTE rather than V_MV_CPTE, and it still supplies the voucher
    // amount.
    Exec("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, FECHA, CUENTA, IMPORTE) VALUES ('  FC', '000100000010A', '2026-11-02 00:00:00', '2101001', 34.5)");
    for (const Caso& c : casos) {
        // Only the regional separator changes between the cases; Prm_ImporteAplicado stays "34.50"
        // under both.
        recibostest::PonerRegional(c.decimal);
        const QStringList formulas = Generar();
        EXPECT_EQ(Formula(formulas, "Prm_ImporteCpte"), c.cpte);
        EXPECT_EQ(Formula(formulas, "Prm_ImporteAplicado"), c.aplicado);
    }
}

// The words follow the 1101001 line: 1200.5 gives "Con 50/100" and 0.75 gives "Cero Pesos". A line
// on 2103001 leaves zero pesos although the application is 5000.
TEST_F(RecibosTest, AmountInWordsIsThatOfThePaymentMeans) {
    struct Caso {
        QString cuenta;
        QString importe;
        QString letras;
    };
    const Caso casos[] = {
        {"1101001", "1200.5", "Mil Doscientos Pesos Con 50/100"},
        {"1101001", "0.75", "Cero Pesos Con 75/100"},
        {"2103001", "1200", "Cero Pesos Con 00/100"},  // no printed payment mean
    };
    Aplicacion("FC", "0001", "00000010", "A", "5000");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.importe.toStdString());
        // The entry lines are cleared so each case sees only its own line.
        Exec("DELETE FROM MV_ASIENTOS");
        Linea(c.cuenta, c.importe);
        EXPECT_EQ(Formula(Generar(), "Prm_ImporteEnLetras"), c.letras);
    }
}

TEST_F(RecibosTest, WithholdingsComeFromTheVoucherHeader) {
    // The header row for this receipt's own id holds all five amounts (10 to 50), so each value in
    // the results shows where it came from.
    Exec("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, Cuenta, RetGan_Importe, RetIVA_importe, RETIBR_Importe, "
         "ImpDescuento1, retsuss_importe) VALUES ('OPG', " + recibostest::Q(kId) + ", '2101001', 10, 20, 30, 40, 50)");
    Aplicacion("FC", "0001", "00000010", "A", "100");
    struct Caso {
        const char* caso;
        std::vector<std::pair<QString, QString>> lineas;  // account, amount
        QStringList esperado;  // RetGanancias, RetIVA, RetIBrtos, DescuentosOtorgados, RetSUSS
    };
    const Caso casos[] = {
        {"no entry lines: all five from the header", {}, {"10,00", "20,00", "30,00", "40,00", "50,00"}},
        {"entry lines without withholdings: only SUSS", {{"1101001", "100"}}, {"0,00", "0,00", "0,00", "0,00", "50,00"}},
        {"a SUSS line is not read again", {{"2103004", "7"}}, {"0,00", "0,00", "0,00", "0,00", "7,00"}},
    };
    // Configuring account 2103004 as "SU" makes its line the SUSS withholding, so the third case
    // reads 7,00 from the line instead of 50,00 from the header. With any entry line present, the
    // other four no longer come from the header.
    SetCfg("CTA_RET_OTRA_2103004", "SU");
    const QStringList nombres = {"Prm_RetGanancias", "Prm_RetIVA", "Prm_RetIBrtos", "Prm_DescuentosOtorgados",
                                 "Prm_RetSUSS"};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        Exec("DELETE FROM MV_ASIENTOS");
        for (const auto& [cuenta, importe] : c.lineas) Linea(cuenta, importe);
        const QStringList formulas = Generar();
        QStringList valores;
        for (const QString& nombre : nombres) valores << Formula(formulas, nombre);
        EXPECT_EQ(valores, c.esperado);
    }
}

// Details are SQL literals: NULL, empty and all-blank details are skipped, and the first non-blank
// one wins, so "Otro" is ignored. The doubled quote is SQL escaping and reads back as one.
TEST_F(RecibosTest, ConceptIsTheFirstNonBlankDetail) {
    struct Caso {
        QStringList detalles;
        QString concepto;
    };
    const Caso casos[] = {
        {{"NULL", "'   '", "'Anticipo a proveedor'", "'Otro'"}, "Anticipo a proveedor"},
        {{"NULL", "''"}, ""},
        {{"'Pago de O''Brien'"}, "Pago de O'Brien"},  // as typed
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.concepto.toStdString());
        Exec("DELETE FROM MV_ASIENTOS");
        // Each detail goes on its own 5101001 line, and then one payment line on 1101001 is added.
        for (const QString& detalle : c.detalles) Linea("5101001", "1", {{"Detalle", detalle}});
        Linea("1101001", "1");
        EXPECT_EQ(Formula(Generar(), "Prm_Concepto"), c.concepto);
    }
}

}  // namespace
