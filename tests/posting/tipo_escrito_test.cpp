// A payment order's rows found by every reader whatever form its voucher type
// is written in: the next number, the check of what holds a number, the check
// of an entry already posted, the receipt's read of the order's payment means
// (its cheques among them) and the printed receipt's selection.
#include "posting/frm_mv_pagos_datos.h"

#include "posting/empresa_demo_test.h"
#include "posting/numeracion.h"
#include "receipts/imp_recibos.h"

#include <QDir>

namespace {

using namespace ModMediosDePago;
using postingtest::Fila;

// A form of the type "OPG" in its column of 4 characters.
struct FormaDelTipo {
    const char* nombre;
    const char* tc;  // UTF-8
};

void PrintTo(const FormaDelTipo& forma, std::ostream* os) { *os << forma.nombre; }

const FormaDelTipo kFormasDelTipo[] = {
    {"AsTheSaveWritesIt", "OPG"},
    {"RightAligned", " OPG"},
    {"AfterATab", "\tOPG"},
    {"FollowedByATab", "OPG\t"},
    {"AfterANoBreakSpace", "\u00a0OPG"},
    {"FollowedByANoBreakSpace", "OPG\u00a0"},
};

class TipoEscrito : public postingtest::EmpresaDemoTest, public ::testing::WithParamInterface<FormaDelTipo> {
protected:
    void SetUp() override {
        postingtest::EmpresaDemoTest::SetUp();
        postingtest::CabeceraDeOrden(v_, QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                                     QStringLiteral("Pago"));
        v_.Filas = {
            Fila({{kColCpte, "CAJA"}, {kColImporte, "500"}}),
            Fila({{kColCpte, "CH1"}, {kColCodBanco, "11"}, {kColSerie, "A"}, {kColNumero, "1001"},
                  {kColVencimiento, "30/06/2025"}, {kColImporte, "1200"}, {kColClearing, "0"}}),
            Fila({{kColCpte, "CH3"}, {kColCodBanco, "72"}, {kColSerie, "B"}, {kColNumero, "7002"},
                  {kColVencimiento, "05/07/2025"}, {kColImporte, "85000"}, {kColAuxCuentaOrigen, "1.3.01.001"}}),
            Fila({}),
        };
        v_.ObtieneTotales();
    }

    FrmMvPagosDatos v_;
};

// The order is saved by the program, which writes its type as "OPG"; every
// other form is then given to its rows by a statement that stands for another
// program of the suite writing the same order.
TEST_P(TipoEscrito, EveryReaderFindsTheOrdersRows) {
    v_.Grabar();
    ASSERT_FALSE(v_.bError) << Prompts().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(postingtest::Filas(admin_, "SELECT IDCOMPROBANTE FROM V_MV_CPTE WHERE TC = 'OPG'"),
              QStringList{"000100000001X"});
    const QString tc = QString::fromUtf8(GetParam().tc);
    if (tc != QLatin1String("OPG"))
        for (const char* tabla : {"MV_ASIENTOS", "V_MV_CPTE", "V_MV_CpteAcciones", "V_MV_CTROL_CPTE"})
            Exec(QStringLiteral("UPDATE %1 SET TC = %2 WHERE TC = 'OPG'")
                     .arg(QLatin1String(tabla), postingtest::Q(tc)));
    // A credit note the order applies, written by another program with its type
    // in the same form as the order's.
    Exec(QStringLiteral("INSERT INTO MV_APLICACION (TC, IDCOMPROBANTE, CUENTA, TCO_ORIGEN, IDCOMPROBANTE_ORIGEN, "
                        "SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN, IMPORTE, TC_PRINT, IDCOMPROBANTE_PRINT) VALUES "
                        "(%1, '000200000005A', '2.1.01.001', 'FC', '000100000077A', '0001', '00000077', 'A', 321, %2, "
                        "'000100000001X')")
             .arg(postingtest::Q(QString(tc).replace(QLatin1String("OPG"), QLatin1String("NCC"))), postingtest::Q(tc)));
    // The book offers the saved number again.
    Exec("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = 1 WHERE CODIGO IN ('OPG', ' OPG')");

    {
        SCOPED_TRACE("next number");
        FrmMvPagosDatos otra;
        otra.bOPG = true;
        otra.bNuevo = true;
        otra.AsignarNumeroComprobante();
        EXPECT_EQ(otra.txtFields.Texto(QStringLiteral("NUMERO")), QStringLiteral("00000002"));
    }
    {
        SCOPED_TRACE("what holds the number");
        EXPECT_EQ(ast::NumeroRetenido(QStringLiteral("OPG"), "0001", "00000001", "X"), ast::Retencion::Grabado);
    }
    {
        SCOPED_TRACE("an entry already posted");
        QString texto;
        EXPECT_TRUE(ast::ExisteAsiento(QStringLiteral("OPG"), "0001", "00000001", "X", texto, QString(), true));
    }
    {
        SCOPED_TRACE("the receipt's payment means");
        QStringList formulas{QString()};
        IMP_Recibos::GeneraAuxiliarRecibo_PagoCobranza(QStringLiteral("OPG"), "0001", "00000001", "X",
                                                       QStringLiteral("2.1.01.001"), formulas, 1, -1);
        const QString filas =
            postingtest::Filas(admin_, "SELECT * FROM AUX_MV_CPTE WHERE USUARIO = 'PC1|MVDEMO' ORDER BY rowid")
                .join(QLatin1Char('\n'));
        // The order's payment means, and the credit note it applies among the
        // other vouchers that paid it.
        for (const char* valor : {"500,00", "1200,00", "85000,00", "A-1001", "B-7002", "000200000005A"})
            EXPECT_TRUE(filas.contains(QLatin1String(valor))) << valor << " in\n" << filas.toStdString();
    }
    {
        SCOPED_TRACE("the printed receipt");
        v_.BotonImprimir = true;
        v_.ImprimirRecibo(QStringLiteral("000100000001X"), QStringLiteral("2.1.01.001"));
        const QStringList pdfs = QDir(correo_).entryList({"*.pdf"});
        ASSERT_EQ(pdfs.size(), 1);
        const QString texto = postingtest::TextoPdf(QDir(correo_).filePath(pdfs.first()));
        for (const QString& valor :
             {QString::fromUtf8("N° 0001-00000001 X"), QStringLiteral("Distribuidora del Litoral"),
              QStringLiteral("A-1001"), QStringLiteral("B-7002"), QStringLiteral("85000,00")})
            EXPECT_TRUE(texto.contains(valor)) << valor.toStdString() << " in\n" << texto.toStdString();
    }
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(, TipoEscrito, ::testing::ValuesIn(kFormasDelTipo),
                         [](const ::testing::TestParamInfo<FormaDelTipo>& info) { return info.param.nombre; });

}  // namespace
