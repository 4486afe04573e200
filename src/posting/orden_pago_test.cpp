// A payment order of the demo company from its number to its printed receipt:
// the window's state filled as the operator fills it, the save-and-retry loop,
// then what the database holds and what the receipt's PDF shows. The readers
// (receipt builder, print driver, numbering) meet the rows the save wrote.
#include "posting/frm_mv_pagos_datos.h"

#include "app/inicio.h"
#include "cost_centres/frm_confirma_ccosto.h"
#include "cost_centres/sentencias_ccosto.h"
#include "posting/numeracion.h"
#include "posting/empresa_demo_test.h"
#include "printing/imprime_asiento.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"
#include "shared_library/motor_reportes.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

using namespace ModMediosDePago;

FilaPagos Fila(std::initializer_list<std::pair<int, const char*>> celdas) {
    FilaPagos fila;
    for (int i = 0; i < kColumnasGrillaPagos; ++i) fila.append(QString());
    for (const auto& [columna, texto] : celdas) fila[columna] = QString::fromUtf8(texto);
    return fila;
}

class OrdenDePago : public postingtest::EmpresaDemoTest {
protected:
    void SetUp() override {
        postingtest::EmpresaDemoTest::SetUp();
        // The operator confirms the proposed cost-centre split.
        operator_.modal([this](QDialog& d) {
            ++ventanasCCosto_;
            static_cast<FrmConfirmaCCosto&>(d).CmdAceptar_Click();
            return d.result();
        });

        // What the window holds when the operator presses GRABAR.
        v_.bOPG = true;
        v_.bAsientoOPG = true;
        v_.bNuevo = true;
        v_.cboCaja = QStringLiteral("1    Caja Principal");
        v_.BotonImprimir = true;
        v_.txtFields.PonerTexto(QStringLiteral("FECHA"), QStringLiteral("02/06/2025"));
        v_.txtFields.PonerTexto(QStringLiteral("CABCUENTA"), QStringLiteral("2.1.01.003"));
        v_.txtFields.PonerTexto(QStringLiteral("CABNOMBRE"), QStringLiteral("Transportes Andinos S.A."));
        v_.txtFields.PonerTexto(QStringLiteral("CONCEPTO"), QStringLiteral("Fletes de mayo"));
        v_.AsignarNumeroComprobante();
        v_.Filas = {
            Fila({{kColCpte, "CAJA"}, {kColImporte, "50000"}}),
            Fila({{kColCpte, "CH1"}, {kColCodBanco, "11"}, {kColSerie, "A"}, {kColNumero, "1001"},
                  {kColVencimiento, "30/06/2025"}, {kColImporte, "120000"}, {kColClearing, "0"}}),
            Fila({{kColCpte, "CH3"}, {kColCodBanco, "7"}, {kColSerie, "A"}, {kColNumero, "5001"},
                  {kColVencimiento, "20/06/2025"}, {kColImporte, "150000"}, {kColAuxCuentaOrigen, "1.3.01.001"}}),
            Fila({{kColCpte, "RGAN"}, {kColImporte, "12500"}}),
            Fila({{kColCpte, "USD"}, {kColImporte, "118050"}, {kColMoneda, "2"}, {kColCotizacion, "1180,5"}}),
            Fila({}),
        };
        v_.ObtieneTotales();
    }

    int ventanasCCosto_ = 0;
    FrmMvPagosDatos v_;
};

TEST_F(OrdenDePago, SavedWithEveryPaymentMeansAndItsReceiptPrintedToPdf) {
    ASSERT_EQ(v_.txtFields.Texto(QStringLiteral("SUCURSAL")) + v_.txtFields.Texto(QStringLiteral("NUMERO")) +
                  v_.txtFields.Texto(QStringLiteral("LETRA")),
              QStringLiteral("000100000001X"));
    ASSERT_EQ(v_.TotalMediosPago, vb::Currency::FromLong(450550));

    v_.Grabar();
    ASSERT_FALSE(v_.bError) << Prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ventanasCCosto_, 1);

    // The voucher header.
    EXPECT_EQ(postingtest::Filas(admin_, "SELECT TC, IDCOMPROBANTE, Cuenta, Nombre, Importe FROM V_MV_CPTE"),
              QStringList{"OPG|000100000001X|2.1.01.003|Transportes Andinos S.A.|450550"});

    // The entry: the supplier's debit equals the sum of the credits, each as entered.
    const QString delAsiento = " FROM MV_ASIENTOS WHERE LTRIM(TC) = 'OPG' AND NUMERO = '00000001'";
    EXPECT_EQ(postingtest::Filas(admin_, "SELECT Secuencia, Cuenta, [DEBE-HABER], Importe, Moneda, Cotizacion, IdBanco, "
                            "NroComprobanteBancario, ChPropio, CuentaOrigen" + delAsiento + " ORDER BY Secuencia"),
              (QStringList{
                  "1|2.1.01.003|D|450550|   1|1||||",
                  "2|1.1.01.001|H|50000|   1|1||||",
                  "3|1.1.02.002|H|120000|   1|1|  11|A-1001|1|1.1.02.002",
                  "4|1.1.01.002|H|150000|   1|1|   7|A-5001|0|1.3.01.001",
                  "5|2.1.03.001|H|12500|   1|1||||",
                  "6|1.1.01.003|H|118050|   2|1180,5||||",
              }));
    EXPECT_EQ(Scalar("SELECT SUM(CASE WHEN [DEBE-HABER] = 'D' THEN Importe ELSE -Importe END)" + delAsiento).toInt(),
              0);

    // The supplier's line split 70/30, adding up to the line.
    EXPECT_EQ(postingtest::Filas(admin_, "SELECT CUENTA, [DEBE-HABER], CCosto, Importe FROM MV_ASIENTOSCCOSTO ORDER BY CCosto"),
              (QStringList{"2.1.01.003|D|1|315385", "2.1.01.003|D|2|135165"}));

    // The audit row and the receipt book.
    EXPECT_EQ(postingtest::Filas(admin_, "SELECT TC, IdComprobante, Usuario FROM V_MV_CpteAcciones"),
              QStringList{"OPG|000100000001X|mvdemo"});
    EXPECT_EQ(Scalar("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = ' OPG'").toInt(), 2);

    // The portfolio cheque left the portfolio; the other one is still there.
    EXPECT_EQ(postingtest::Filas(admin_, "SELECT NroComprobanteBancario FROM V_ChequesEnCartera"), QStringList{"B-7002"});

    // The numbering finds the saved entry, and the next number follows it.
    QString texto;
    EXPECT_TRUE(ast::ExisteAsiento(QStringLiteral("OPG"), "0001", "00000001", "X", texto, QString(), true));
    EXPECT_TRUE(ast::ExisteAsiento(QStringLiteral(" OPG"), "0001", "00000001", "X", texto, QString(), true));
    v_.AsignarNumeroComprobante();
    EXPECT_EQ(v_.txtFields.Texto(QStringLiteral("NUMERO")), QStringLiteral("00000002"));

    // The receipt rows of this workstation: one per entry line after the
    // supplier's but the withholding's, whose amount goes to the totals.
    EXPECT_EQ(postingtest::Filas(admin_, "SELECT COLUMNA4, COLUMNA5, COLUMNA8 FROM AUX_MV_CPTE WHERE USUARIO = 'PC1|MVDEMO' "
                            "ORDER BY rowid"),
              (QStringList{"Caja en pesos||50000,00", "Banco de la Nacion cuenta corriente (Propio)|A-1001|120000,00",
                           "Cheques de terceros en cartera|A-5001|150000,00", "Dolares en caja||118050,00"}));

    // The receipt's PDF.
    const QStringList pdfs = QDir(correo_).entryList({"*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    const QString pdf = postingtest::TextoPdf(QDir(correo_).filePath(pdfs.first()));
    for (const char* esperado :
         {"Comercial del Parana S.A.", "ORDEN DE PAGO", "0001-00000001 X", "Transportes Andinos S.A.", "Caja en pesos",
          "Banco de la Nacion cuenta", "corriente (Propio)", "A-1001", "11-Banco de la", "Cheques de terceros en",
          "A-5001", "7-Banco de", "Dolares en caja", "Total valores", "438050,00", "12500,00",
          "Son: Cuatrocientos Treinta Y Ocho Mil Cincuenta Pesos", "Fletes de mayo"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(esperado))) << esperado << "\n" << pdf.toStdString();
    EXPECT_FALSE(pdf.contains(db_.password));

    // The entry printed with its cost centres shows the supplier line's split.
    const QString asiento = QDir(home_.path()).filePath(QStringLiteral("asiento.pdf"));
    gMotorReportes().GenerarPdf(asiento, ModMediosDePago::ReporteAsiento(true, false), {QString()},
                                ModMediosDePago::SeleccionAsiento("OPG", "0001", "00000001", "X", "6", "1", "2025"),
                                ModGlobal::gConexionReportes, {"EMPRESA = 'Comercial del Parana S.A.'"},
                                {"AsientoSueldosCC"});
    const QString textoAsiento = postingtest::TextoPdf(asiento);
    for (const char* esperado : {"Centros de costo", "315385", "135165"})
        EXPECT_TRUE(textoAsiento.contains(QString::fromUtf8(esperado))) << esperado << "\n"
                                                                        << textoAsiento.toStdString();
}

}  // namespace
