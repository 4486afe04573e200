// The receipt table: the rows of a saved payment order, side by side its
// applied vouchers and its payment means, the other vouchers printed with it,
// blank rows, copies and the workstation's own rows.
#include "receipts/recibos_test_fixture.h"
#include "platform/vb/testing/scripted_operator.h"

#include "platform/sqlite/testing/seams.h"

#include <numeric>

namespace {

using recibostest::Fila;
using recibostest::kId;
using recibostest::kProveedor;
using recibostest::Q;
using recibostest::RecibosTest;

// Filas reports a NULL column as this text, so N marks a column the builder left unset, as opposed
// to an empty string.
const QString N = QStringLiteral("<null>");

// The columns of a row, COLUMNA1 to COLUMNA11.
QStringList Columnas(std::initializer_list<QString> valores) { return QStringList(valores); }

// The applied-voucher rows come first, and each one pairs with the payment-means line of the same
// index. A third application with only two lines leaves columns 4 to 8 of its row NULL.
TEST_F(RecibosTest, AppliedListDrivesAndEachOriginVoucherFindsItsDateAndAmount) {
    // A purchases invoice with its purchases header and balance; a debit note of
    // another system with its voucher header; one whose header belongs to another
    // account, so that its entry lines give date and amount.
    Aplicacion("FC", "0001", "00000010", "A", "300");
    // This invoice also has a V_MV_CPTE row. The expected date 02/11/2026 and header amount
    // 1000,00 match this C_MV_CPTE row, so the other row's 2020 date and amount 1 go unused.
    Exec("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, FECHA, CUENTA, IMPORTE) VALUES ('  FC', '000100000010A', '2026-11-02 00:00:00', '2101001', 1000)");
    Exec("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, Fecha, Cuenta, Importe) VALUES ('  FC', '000100000010A', '2020-01-01 00:00:00', '2101001', 1)");
    // Only this voucher has a balance row. Its 700 shows in column 11 and is the whole of
    // Prm_ImporteSaldo, while both debit notes show "0".
    Exec("INSERT INTO VE_SALDOAPLICACION (CUENTA, TCO_ORIGEN, SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN, SALDO) VALUES ('2101001', '  FC', '0001', '00000010', 'A', 700)");
    Aplicacion("ND", "0002", "00000005", "B", "50.5");
    // A time other than midnight is kept in column 1, so 10:30:00 gives "15/10/2026 10:30:00".
    // Midnight dates print the date alone.
    Exec("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, Fecha, Cuenta, Importe) VALUES ('  ND', '000200000005B', '2026-10-15 10:30:00', '2101001', 80)");
    Aplicacion("ND", "0002", "00000007", "B", "20");
    // The header's account 9999999 differs from the 2101001 of the application. This header is
    // passed over, and the entry line below gives 01/09/2026 and 20,25.
    Exec("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, Fecha, Cuenta, Importe) VALUES ('  ND', '000200000007B', '2026-09-09 00:00:00', '9999999', 99)");
    Exec("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, Cuenta, Fecha, Importe) VALUES ('  ND', '0002', '00000007', 'B', '2101001', '2026-09-01 00:00:00', 20.25)");

    Linea("1101001", "500", {{"Detalle", "'Pago a proveedor'"}});
    // ChPropio 1 appends "(Propio)" to the account name. The bank voucher number is upper-cased to
    // "A-1001", column 6 joins the bank id and name, and the due date loses its time.
    Linea("1102003", "250", {{"ChPropio", "1"}, {"NroComprobanteBancario", "'a-1001'"}, {"IdBanco", "'   3'"},
                             {"Vencimiento", "'2026-12-20 00:00:00'"}});

    const QStringList formulas = Generar();

    const std::vector<Fila> filas = Filas();
    ASSERT_EQ(filas.size(), 3u);
    // Column 3 is the applied amount, column 8 the payment-means amount, column 9 the origin
    // header amount and column 11 the balance. All are written with the decimal comma.
    EXPECT_EQ(filas[0].columnas, Columnas({"02/11/2026", "FC-000100000010A", "300,00", "Caja en pesos", N, N, N,
                                          "500,00", "1000,00", "   1", "700,00"}));
    EXPECT_EQ(filas[1].columnas,
              Columnas({"15/10/2026 10:30:00", "ND-000200000005B", "50,50", "Banco Tres cuenta corriente(Propio)",
                        "A-1001", "   3-Banco Tres", "20/12/2026", "250,00", "80,00", "   1", "0"}));
    EXPECT_EQ(filas[2].columnas,
              Columnas({"01/09/2026", "ND-000200000007B", "20,00", N, N, N, N, N, "20,25", N, "0"}));
    // A single copy, so every row carries TIPO "1".
    for (const Fila& f : filas) EXPECT_EQ(f.tipo, "1");

    // The header amounts of the three origin vouchers summed: 1000 + 80 + 20,25 = 1100,25.
    EXPECT_EQ(Formula(formulas, "Prm_ImporteCpte"), "1100,25");
    // The applied amounts give 300 + 50,5 + 20 = 370,50. This is written with a decimal point,
    // unlike the other money formulas.
    EXPECT_EQ(Formula(formulas, "Prm_ImporteAplicado"), "370.50");
    EXPECT_EQ(Formula(formulas, "Prm_ImporteSaldo"), "700,00");
    // The two payment-means lines: 500 + 250 = 750.
    EXPECT_EQ(Formula(formulas, "Prm_ImporteMP"), "750,00");
    EXPECT_EQ(Formula(formulas, "Prm_Concepto"), "Pago a proveedor");
}

TEST_F(RecibosTest, EntryLinesDriveAndRowsAfterTheLastAppliedVoucherHaveNoLeftHalf) {
    // The lower-case "si" still turns the drawer's tax number on, as the cheque row below shows.
    SetCfg("IncluirCuitLibrador", "si");
    // The origin voucher has no voucher header: its own entry lines give the
    // ledger date and the header amount, whatever its system.
    Aplicacion("FC", "0001", "00000010", "A", "300");
    Exec("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, FECHA, CUENTA, IMPORTE) VALUES ('  FC', '000100000010A', '2020-01-01 00:00:00', '2101001', 5)");
    // With no V_MV_CPTE header, the C_MV_CPTE row above (2020, 5) goes unused. The date 03/11/2026
    // comes from FechaSubDiario rather than Fecha, and the header amount from CABImporte.
    Exec("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, Cuenta, Fecha, FechaSubDiario, CABImporte, Importe) VALUES ('  FC', '0001', '00000010', 'A', '2101001', '2026-11-01 00:00:00', '2026-11-03 00:00:00', 1000, 1000)");

    Linea("1101001", "100");
    // For a card line, the coupon is upper-cased to "AB12" and the member number becomes "Socio:
    // 4455". The instalments become " Nº Cuotas 3" in column 7.
    Linea("1104001", "200", {{"TJ_NroCupon", "'ab12'"}, {"TJ_NroSocio", "'4455'"}, {"TJ_cuotas", "3"}});
    // The observations ' ab-cd/ef ' lose their blanks, dashes and slashes and give "(abcdef)".
    // Bank '  99' has no name, so column 6 ends in a bare dash, and with no due date column 7 is
    // "" rather than NULL.
    Linea("1101002", "150", {{"NroComprobanteBancario", "'x123'"}, {"tj_observaciones", "' ab-cd/ef '"},
                             {"IdBanco", "'  99'"}});

    const QStringList formulas = Generar();

    const std::vector<Fila> filas = Filas();
    ASSERT_EQ(filas.size(), 3u);
    // No balance row exists for this invoice, so column 11 is "0" and Prm_ImporteSaldo is "0,00".
    EXPECT_EQ(filas[0].columnas, Columnas({"03/11/2026", "FC-000100000010A", "300,00", "Caja en pesos", N, N, N,
                                          "100,00", "1000,00", "   1", "0"}));
    // Past the single applied voucher, columns 1 to 3, 9 and 11 stay NULL.
    EXPECT_EQ(filas[1].columnas, Columnas({N, N, N, "Tarjeta Visa(Propio)", "AB12", "Socio: 4455", " Nº Cuotas 3",
                                          "200,00", N, "   1", N}));
    EXPECT_EQ(filas[2].columnas, Columnas({N, N, N, "Cheques de terceros", "X123 (abcdef)", "  99-", "", "150,00", N,
                                          "   1", N}));
    EXPECT_EQ(Formula(formulas, "Prm_ImporteCpte"), "1000,00");
    EXPECT_EQ(Formula(formulas, "Prm_ImporteAplicado"), "300.00");
    EXPECT_EQ(Formula(formulas, "Prm_ImporteSaldo"), "0,00");
    // 100 + 200 + 150 = 450.
    EXPECT_EQ(Formula(formulas, "Prm_ImporteMP"), "450,00");
}

TEST_F(RecibosTest, LinesThatAreNoPaymentMeansAreSkippedOrOnlyTotalled) {
    // The supplier's own line is passed over on the same row; the VAT
    // withholding is only totalled, and the row goes on to the next line; a row
    // left with nothing to show is not written, so that no empty line stands
    // among the values.
    Linea(kProveedor, "1000");
    // Prm_Concepto is this line's detail with its outer blanks removed. The withholding's
    // 'Retencion' detail is not used.
    Linea("1101001", "900", {{"Detalle", "'  Anticipo a proveedor '"}});
    Linea("2103001", "100", {{"Detalle", "'Retencion'"}});
    Linea("5101001", "7");  // last line, no payment means: nothing changes
    Linea("2103002", "30");
    Linea("1101001", "20");

    const QStringList formulas = Generar();

    const std::vector<Fila> filas = Filas();
    ASSERT_EQ(filas.size(), 2u);
    // There are two rows, for the 900 and 20 cash lines. The supplier line, the withholdings and
    // the 5101001 line leave no row of their own.
    EXPECT_EQ(filas[0].columnas, Columnas({N, N, N, "Caja en pesos", N, N, N, "900,00", N, "   1", N}));
    EXPECT_EQ(filas[1].columnas, Columnas({N, N, N, "Caja en pesos", N, N, N, "20,00", N, "   1", N}));
    EXPECT_EQ(Formula(formulas, "Prm_RetIVA"), "100,00");
    EXPECT_EQ(Formula(formulas, "Prm_RetGanancias"), "30,00");
    // 900 + 20. The 1000, 100, 30 and 7 stay outside the payment-means total.
    EXPECT_EQ(Formula(formulas, "Prm_ImporteMP"), "920,00");
    EXPECT_EQ(Formula(formulas, "Prm_Concepto"), "Anticipo a proveedor");

    // Withholdings last: the cash line's row is the only one.
    Exec("DELETE FROM MV_ASIENTOS");
    // A trailing withholding adds no blank or empty row after the cash row.
    Linea("1101001", "900");
    Linea("2103001", "100");
    Generar();
    ASSERT_EQ(Filas().size(), 1u);
    EXPECT_EQ(Filas()[0].columna(8), "900,00");
}

// Each case starts from empty entry lines and a new IncluirCuitLibrador value, then checks columns
// 4 to 8 of one 12,50 line.
TEST_F(RecibosTest, PaymentMeansColumnsByKind) {
    struct Caso {
        const char* caso;
        QString cuenta;
        std::vector<std::pair<QString, QString>> extras;
        QString incluirCuit;
        QStringList esperado;  // COLUMNA4 .. COLUMNA8
    };
    // The tax-number switch is read without regard to case: "Si" and "SI" turn it on, and "NO"
    // leaves it off. When on, the observations '20-1/3' append " (2013)". ChPropio null or 0 adds
    // no "(Propio)". A line with no bank shows "-", and a DB line drops the 15:00 of its due date.
    // A card without a member number leaves column 6 NULL and column 7 ending after "Cuotas ".
    const Caso casos[] = {
        {"cheque of the portfolio, ChPropio null", "1101002",
         {{"NroComprobanteBancario", "'b-7'"}, {"IdBanco", "'  12'"}, {"tj_observaciones", "'20-1/3'"}}, "NO",
         {"Cheques de terceros", "B-7", "  12-Banco Doce", "", "12,50"}},
        {"cheque with the drawer's tax number", "1101002",
         {{"NroComprobanteBancario", "'b-7'"}, {"IdBanco", "'  12'"}, {"tj_observaciones", "'20-1/3'"},
          {"ChPropio", "0"}},
         "Si", {"Cheques de terceros", "B-7 (2013)", "  12-Banco Doce", "", "12,50"}},
        {"blank observations add nothing", "1101002", {{"tj_observaciones", "'  '"}}, "SI",
         {"Cheques de terceros", "", "-", "", "12,50"}},
        {"a DB line shows as a bank line", "1102010",
         {{"NroComprobanteBancario", "'tr-55'"}, {"Vencimiento", "'2026-12-01 15:00:00'"}}, "SI",
         {"Debitos bancarios", "TR-55", "-", "01/12/2026", "12,50"}},
        {"card without member number", "1104001", {{"TJ_NroCupon", "'c9'"}}, "SI",
         {"Tarjeta Visa(Propio)", "C9", N, " Nº Cuotas ", "12,50"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        Exec("DELETE FROM MV_ASIENTOS");
        SetCfg("IncluirCuitLibrador", c.incluirCuit);
        Linea(c.cuenta, "12.5", c.extras);
        Generar();
        const std::vector<Fila> filas = Filas();
        ASSERT_EQ(filas.size(), 1u);
        // mid(3, 5) takes the zero-based items 3 to 7, that is, COLUMNA4 to COLUMNA8.
        EXPECT_EQ(filas[0].columnas.mid(3, 5), c.esperado);
        EXPECT_EQ(filas[0].columna(10), "   1");
    }
}

TEST_F(RecibosTest, AmountOfAPaymentMeansHasTwoDecimals) {
    struct Caso {
        QString importe;
        QChar decimal;
        QString columna8;
    };
    // Amounts are rounded to two decimals with no thousands grouping, and the separator follows
    // the regional setting. 0.004 prints as 0,00, 1234567.891 as 1234567,89, and a NULL amount as
    // 0,00.
    const Caso casos[] = {{"12.5", ',', "12,50"}, {"12.5", '.', "12.50"}, {"-7", ',', "-7,00"},
                          {"0.004", ',', "0,00"}, {"1234567.891", ',', "1234567,89"}, {"NULL", ',', "0,00"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.importe.toStdString() + " " + QString(c.decimal).toStdString());
        recibostest::PonerRegional(c.decimal);
        Exec("DELETE FROM MV_ASIENTOS");
        Linea("1101001", c.importe);
        Generar();
        ASSERT_EQ(Filas().size(), 1u);
        EXPECT_EQ(Filas()[0].columna(8), c.columna8);
        // None of these amounts makes the builder raise a box.
        EXPECT_TRUE(operator_.shown().isEmpty());
    }
}

TEST_F(RecibosTest, WithholdingAndDiscountLinesFeedTheirTotals) {
    // "su" in lower case still marks 2103004 as SUSS. "SU " keeps its trailing blank, does not
    // match, and leaves 2103005 totalled with VAT.
    SetCfg("CTA_RET_OTRA_2103004", "su");
    SetCfg("CTA_RET_OTRA_2103005", "SU ");
    struct Caso {
        const char* caso;
        QString cuenta;
        QString formula;
    };
    const Caso casos[] = {
        {"SUSS withholding", "2103004", "Prm_RetSUSS"},
        {"SU followed by a blank is another withholding", "2103005", "Prm_RetIVA"},
        {"VAT", "2103001", "Prm_RetIVA"},
        {"income tax", "2103002", "Prm_RetGanancias"},
        {"gross income", "2103003", "Prm_RetIBrtos"},
        {"discount account", "4105001", "Prm_DescuentosOtorgados"},
        {"an empty account counts as another withholding", "", "Prm_RetIVA"},
    };
    // Each case checks all five formulas: 50,00 only in the expected one and 0,00 in every other.
    const QStringList todas = {"Prm_RetSUSS", "Prm_RetIVA", "Prm_RetGanancias", "Prm_RetIBrtos",
                               "Prm_DescuentosOtorgados"};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        Exec("DELETE FROM MV_ASIENTOS");
        Linea(c.cuenta, "50");
        Linea("1101001", "10");
        const QStringList formulas = Generar();
        for (const QString& nombre : todas)
            EXPECT_EQ(Formula(formulas, nombre), nombre == c.formula ? "50,00" : "0,00") << nombre.toStdString();
        // The withholding's 50 neither joins the payment-means total nor makes a row; only the 10
        // cash line does.
        EXPECT_EQ(Formula(formulas, "Prm_ImporteMP"), "10,00");
        const std::vector<Fila> filas = Filas();
        ASSERT_EQ(filas.size(), 1u);
        EXPECT_EQ(filas[0].columna(8), "10,00");
    }
    // Another withholding and a VAT withholding print together.
    Exec("DELETE FROM MV_ASIENTOS");
    Linea("2103001", "100");
    Linea("2103005", "20");
    // 100 of VAT and 20 of another withholding share one formula: 120,00.
    EXPECT_EQ(Formula(Generar(), "Prm_RetIVA"), "120,00");
}

TEST_F(RecibosTest, TheHoldersOwnLineIsLeftOutOfCashCardAndDebitKinds) {
    // The account filter is the holder's account; an application on the same
    // account marks a line on it as the holder's line.
    struct Caso {
        const char* caso;
        QString cuenta;
        QString columna4;
    };
    // Marked DB and cash lines leave column 4 NULL. The own-cheque line is shown, without
    // "(Propio)" because ChPropio is unset.
    const Caso casos[] = {
        {"a marked DB line is skipped", "1102010", N},
        {"a marked own-cheque line is still shown", "1102003", "Banco Tres cuenta corriente"},
        {"a marked cash line is skipped", "1101001", N},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        Exec("DELETE FROM MV_ASIENTOS");
        Exec("DELETE FROM MV_APLICACION");
        // Both tables are emptied first, so each case has exactly one application and one line on
        // the holder's account. That application is what marks the line as the holder's.
        Aplicacion("FC", "0001", "00000010", "A", "40", "OPG", kId, c.cuenta);
        Linea(c.cuenta, "40");
        Generar(QStringLiteral("OPG"), c.cuenta);
        const std::vector<Fila> filas = Filas();
        // The application still yields one row, so a skipped line shows as a NULL column 4 rather
        // than a missing row.
        ASSERT_EQ(filas.size(), 1u);
        EXPECT_EQ(filas[0].columna(4), c.columna4);
    }
}

TEST_F(RecibosTest, OtherVouchersPrintedWithThisOneByVoucherKind) {
    struct Caso {
        const char* caso;
        QString tc;
        QString otroTc;
        QString otraCuenta;
        bool filaOtro;
    };
    // Another voucher prints with this one only for a payment order with NCC, or "cbct" with NC,
    // and only on the supplier's account. The kind is compared in upper case, so "cbct" counts.
    const Caso casos[] = {
        {"payment order and a purchases credit note", "OPG", "NCC", kProveedor, true},
        {"payment order and a sales credit note", "OPG", "NC", kProveedor, false},
        {"collection in small letters and a credit note", "cbct", "NC", kProveedor, true},
        {"collection and a purchases credit note", "CB", "NCC", kProveedor, false},
        {"another kind of voucher", "FC", "NCC", kProveedor, false},
        {"another account", "OPG", "NCC", "9999999", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        Exec("DELETE FROM MV_ASIENTOS");
        Exec("DELETE FROM MV_APLICACION");
        // The type as the lines store it: upper-cased and right-justified to four characters, so
        // "OPG" becomes " OPG" and "cbct" becomes "CBCT".
        const QString tcPrint = c.tc.toUpper().rightJustified(4, QLatin1Char(' '));
        Linea("1101001", "100", {}, tcPrint);
        // The voucher's own application is no other voucher.
        Aplicacion("FC", "0001", "00000010", "A", "100", c.tc.toUpper(), kId, kProveedor, tcPrint);
        // The other voucher's application, for 75, points at the voucher with id 000100000099A on
        // the account under test.
        Aplicacion("FC", "0001", "00000011", "A", "75", c.otroTc, "000100000099A", c.otraCuenta, tcPrint);
        const QStringList formulas = Generar(c.tc);
        const std::vector<Fila> filas = Filas();
        // Both applications always make rows, and a printed other voucher adds a third.
        ASSERT_EQ(filas.size(), c.filaOtro ? 3u : 2u);
        if (c.filaOtro) {
            // The other voucher's row shows its kind in column 4, kind and id in column 6, and its
            // 75 in column 8.
            EXPECT_EQ(filas[2].columnas, Columnas({N, N, N, c.otroTc, N, c.otroTc + " 000100000099A", N, "75,00", N,
                                                  "   1", N}));
        }
        // The other voucher's 75 joins the 100 payment line to make 175.
        EXPECT_EQ(Formula(formulas, "Prm_ImporteMP"), c.filaOtro ? "175,00" : "100,00");
    }
}

TEST_F(RecibosTest, BlankRowsAndCopies) {
    struct Caso {
        int lineas;
        int copias;
        std::vector<int> filasPorCopia;
        int blancas;  // blank rows of each copy
    };
    // The lines value is rows per copy. With four filled rows, -1 and 3 add no blanks and cut
    // nothing, 10 adds 6 and 6 adds 2. The rows are repeated for each copy.
    const Caso casos[] = {{-1, 1, {4}, 0}, {10, 1, {10}, 6}, {3, 1, {4}, 0}, {-1, 3, {4, 4, 4}, 0},
                          {6, 2, {6, 6}, 2}};
    for (int i = 0; i < 4; ++i) Linea("1101001", QString::number(10 + i));
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << "lineas " << c.lineas << " copias " << c.copias);
        Generar(QStringLiteral("OPG"), kProveedor, c.copias, c.lineas);
        const std::vector<Fila> filas = Filas();
        ASSERT_EQ(filas.size(), static_cast<size_t>(std::accumulate(c.filasPorCopia.begin(), c.filasPorCopia.end(), 0)));
        size_t desde = 0;
        for (size_t copia = 0; copia < c.filasPorCopia.size(); ++copia) {
            const std::vector<Fila> deLaCopia(filas.begin() + desde, filas.begin() + desde + c.filasPorCopia[copia]);
            desde += c.filasPorCopia[copia];
            int blancas = 0;
            // A filled row of each copy must match, by index, the column 8 of the first copy's
            // rows, so every copy keeps the same order.
            for (size_t k = 0; k < deLaCopia.size(); ++k) {
                // TIPO numbers the copies from 1.
                EXPECT_EQ(deLaCopia[k].tipo, QString::number(copia + 1));
                // Blank rows carry two blanks in column 4.
                if (deLaCopia[k].columna(4) == "  ") ++blancas;
                else EXPECT_EQ(deLaCopia[k].columna(8), filas[k].columna(8));
            }
            EXPECT_EQ(blancas, c.blancas);
        }
    }
}

TEST_F(RecibosTest, OnlyTheWorkstationsOwnRowsAreReplacedCountedAndCopied) {
    const QString insertar = QStringLiteral("INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, COLUMNA4) VALUES (");
    // An earlier receipt of this workstation, and another workstation printing
    // the same voucher at the same time.
    Exec(insertar + "'OPG', " + Q(recibostest::kPuesto) + ", '1', '000100000001X', 'anterior')");
    // Two rows of another workstation for this same voucher are left untouched.
    for (int i = 0; i < 2; ++i) Exec(insertar + "'OPG', 'PC2|OTRO', '1', " + Q(kId) + ", 'otro puesto')");
    Linea("1101001", "10");

    Generar(QStringLiteral("OPG"), kProveedor, 2, 4);

    const std::vector<Fila> propias = Filas();
    // Each copy has one cash row plus three blanks, and there are two copies.
    ASSERT_EQ(propias.size(), 8u);
    for (size_t k = 0; k < propias.size(); ++k) EXPECT_EQ(propias[k].tipo, k < 4 ? "1" : "2");
    EXPECT_EQ(propias[0].columna(4), "Caja en pesos");
    const std::vector<Fila> otras = Filas(QStringLiteral("PC2|OTRO"));
    // The other workstation's rows are neither replaced nor counted into the blanks nor copied.
    ASSERT_EQ(otras.size(), 2u);
    for (const Fila& f : otras) EXPECT_EQ(f.tipo, "1");
}

// The delete of the workstation's earlier rows and the receipt's rows are one
// transaction. A commit that fails asks nobody while the transaction is open:
// it is rolled back and the receipt built again, each statement standing alone.
TEST_F(RecibosTest, TheReceiptsRowsAreWrittenInOneTransaction) {
    Exec("INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, COLUMNA4) VALUES ('OPG', " +
         Q(recibostest::kPuesto) + ", '1', '000100000001X', 'anterior')");
    for (int i = 0; i < 3; ++i) Linea("1101001", QString::number(10 + i));
    // The statement count of this run is kept, so that the second run below can fail exactly at
    // its commit.
    ado::testing::FailStatement(0);
    Generar();
    const int sentencias = ado::testing::CountedStatements();
    ado::testing::ClearFaults();
    EXPECT_GE(sentencias, 3) << "BEGIN, the rows and COMMIT";
    // The earlier row is gone, and the three cash rows stand.
    ASSERT_EQ(Filas().size(), 3u);

    Exec("DELETE FROM AUX_MV_CPTE");
    Exec("INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, COLUMNA4) VALUES ('OPG', " +
         Q(recibostest::kPuesto) + ", '1', '000100000001X', 'anterior')");
    vb::testing::ScriptedOperator operador;
    // The earlier row is put back first, so the rebuild must delete it again.
    ado::testing::FailStatement(sentencias);  // the commit
    const QStringList formulas = Generar();
    EXPECT_TRUE(ado::testing::FaultFired());
    ado::testing::ClearFaults();
    // No box is shown, so no operator answer is awaited while the transaction is open.
    EXPECT_TRUE(operador.shown().isEmpty());
    QStringList columna4;
    for (const Fila& f : Filas()) columna4 << f.columna(4);
    // After the rollback, the rebuilt receipt holds each of the three rows once, and the earlier
    // row is not among them.
    EXPECT_EQ(columna4, (QStringList{"Caja en pesos", "Caja en pesos", "Caja en pesos"}));
    // A rebuilt receipt returns the full twelve formulas, as a clean run does.
    EXPECT_EQ(formulas.size(), 12);
}

TEST_F(RecibosTest, AVoucherWithoutApplicationsOrLinesWritesNothing) {
    Exec("INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, COLUMNA4) VALUES ('OPG', " +
         Q(recibostest::kPuesto) + ", '1', '000100000001X', 'anterior')");
    // With nothing to print, Generar returns a single empty string. This workstation's earlier row
    // is still deleted.
    EXPECT_EQ(Generar(), QStringList{QString()});
    EXPECT_TRUE(Filas().empty());
}

TEST_F(RecibosTest, ValuesWithApostrophesStayValues) {
    // The apostrophes in the workstation and in the account must reach the database as data.
    ModGlobal::gPuestoUsuario = QStringLiteral("PC'1|O'BRIEN");
    Exec("INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE) VALUES ('OPG', 'PC2|OTRO', '1', " + Q(kId) + ")");
    Linea("1101001", "10");
    Aplicacion("FC", "0001", "00000010", "A", "10", "OPG", kId, "21'01");
    const QStringList formulas = Generar(QStringLiteral("OPG"), QStringLiteral("21'01"), 2, 3);
    const std::vector<Fila> filas = Filas(QStringLiteral("PC'1|O'BRIEN"));
    // Each copy has one row and two blanks, and there are two copies.
    ASSERT_EQ(filas.size(), 6u);
    EXPECT_EQ(filas[0].columna(8), "10,00");
    // The other workstation's single row for the same voucher stays.
    EXPECT_EQ(Filas(QStringLiteral("PC2|OTRO")).size(), 1u);
    EXPECT_EQ(formulas.size(), 12);
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// The payment-order save writes the type as "OPG"; the suite's other programs
// write it right-aligned (" OPG"). The voucher's lines, its applications and
// its header are found in either form.
TEST_F(RecibosTest, TheVouchersRowsAreFoundWhicheverFormTheirTypeHas) {
    // Each pass empties the three tables and stores the lines, application and header under one
    // form of the type.
    for (const QString tipo : {QStringLiteral("OPG"), QStringLiteral(" OPG")}) {
        SCOPED_TRACE(tipo.toStdString());
        for (const char* tabla : {"MV_ASIENTOS", "MV_APLICACION", "V_MV_CPTE"}) Exec(QStringLiteral("DELETE FROM ") + tabla);
        Linea("1101001", "100", {{"Detalle", "'Pago'"}}, tipo);
        Aplicacion("FC", "0001", "00000010", "A", "100", tipo, kId, kProveedor, tipo);
        // The header's retsuss_importe alone feeds Prm_RetSUSS, since no withholding line exists.
        Exec("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, Cuenta, retsuss_importe) VALUES (" + Q(tipo) + ", " + Q(kId) +
             ", '2101001', 7)");
        // The builder is always asked for "OPG", whichever form was stored.
        const QStringList formulas = Generar(QStringLiteral("OPG"));
        ASSERT_EQ(Filas().size(), 1u);
        EXPECT_EQ(Filas()[0].columna(2), QStringLiteral("FC-000100000010A"));
        EXPECT_EQ(Filas()[0].columna(4), QStringLiteral("Caja en pesos"));
        EXPECT_EQ(Formula(formulas, "Prm_RetSUSS"), QStringLiteral("7,00"));
    }
}

}  // namespace
