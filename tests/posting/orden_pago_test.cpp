// A payment order of the demo company from its number to its printed receipt:
// the window's state filled as the operator fills it, the save-and-retry loop,
// then what the database holds and what the receipt's PDF shows. The readers
// (receipt builder, print driver, numbering) meet the rows the save wrote.
#include "posting/frm_mv_pagos_datos.h"

#include "app/inicio.h"
#include "app/mensaje_error.h"
#include "payment_means/bancos_cheques.h"
#include "payment_means/medios_pago.h"
#include "platform/sqlite/sqlite_write_queue.h"
#include "cost_centres/frm_confirma_ccosto.h"
#include "cost_centres/sentencias_ccosto.h"
#include "cost_centres/ventanas_ccosto_test.h"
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
#include <cstdint>
#include <functional>
#include <sqlite3.h>

namespace {

using namespace ModMediosDePago;

using postingtest::Fila;

class OrdenDePago : public postingtest::EmpresaDemoTest {
protected:
    void SetUp() override {
        postingtest::EmpresaDemoTest::SetUp();
        // The operator confirms the proposed cost-centre split.
        operator_.modal([this](QDialog& d) {
            auto* ccosto = qobject_cast<FrmConfirmaCCosto*>(&d);
            // Any other window (a preview in place of the configured PDF) is unexpected.
            if (!ccosto) {
                otrasVentanas_ << d.windowTitle();
                return int(QDialog::Rejected);
            }
            ++ventanasCCosto_;
            ccosto->CmdAceptar_Click();
            return d.result();
        });

        LlenarOrden();
    }

    // What the window holds when the operator presses GRABAR.
    void LlenarOrden() { LlenarOrden(v_); }
    void LlenarOrden(FrmMvPagosDatos& v) {
        postingtest::CabeceraDeOrden(v, QStringLiteral("2.1.01.003"), QStringLiteral("Transportes Andinos S.A."),
                                     QStringLiteral("Fletes de mayo"));
        v.BotonImprimir = true;
        v.Filas = {
            Fila({{kColCpte, "CAJA"}, {kColImporte, "50000"}}),
            Fila({{kColCpte, "CH1"}, {kColCodBanco, "11"}, {kColSerie, "A"}, {kColNumero, "1001"},
                  {kColVencimiento, "30/06/2025"}, {kColImporte, "120000"}, {kColClearing, "0"}}),
            Fila({{kColCpte, "CH3"}, {kColCodBanco, "7"}, {kColSerie, "A"}, {kColNumero, "5001"},
                  {kColVencimiento, "20/06/2025"}, {kColImporte, "150000"}, {kColAuxCuentaOrigen, "1.3.01.001"}}),
            Fila({{kColCpte, "RGAN"}, {kColImporte, "12500"}}),
            Fila({{kColCpte, "USD"}, {kColImporte, "118050"}, {kColMoneda, "2"}, {kColCotizacion, "1180,5"}}),
            Fila({}),
        };
        v.ObtieneTotales();
    }

    int ventanasCCosto_ = 0;
    QStringList otrasVentanas_;
    FrmMvPagosDatos v_;
};

TEST_F(OrdenDePago, ALockHeldByAnotherWorkstationIsToldInTheProgramsWordsOnly) {
    gDB().gCnn.setCommandTimeout(1);
    // Another program holds the database's write lock all through the save.
    sqlite3* otro = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db_.file).constData(), &otro), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(otro, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    v_.Grabar();
    sqlite3_exec(otro, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(otro);

    EXPECT_EQ(Prompts(), QStringList{QStringLiteral(
                             "Otro puesto mantiene bloqueada la base de datos y el tiempo de espera (1 segundos) se "
                             "agotó. No se ha grabado nada: vuelva a grabar en unos momentos.")});
    EXPECT_EQ(Count(QStringLiteral("V_MV_CPTE")), 0);
    QFile log(ModGlobal::RutaLogErrores());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("1222 : Lock request time out period exceeded.")) << "the engine's words are kept";
}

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
              (QStringList{"Caja en pesos||50000,00", "Banco de la Nacion cuenta corriente(Propio)|A-1001|120000,00",
                           "Cheques de terceros en cartera|A-5001|150000,00", "Dolares en caja||118050,00"}));

    // The receipt's PDF.
    const QStringList pdfs = QDir(correo_).entryList({"*.pdf"});
    ASSERT_EQ(pdfs.size(), 1);
    const QString pdf = postingtest::TextoPdf(QDir(correo_).filePath(pdfs.first()));
    for (const char* esperado :
         {"Comercial del Parana S.A.", "ORDEN DE PAGO", "0001-00000001 X", "Transportes Andinos S.A.", "Caja en pesos",
          "Banco de la Nacion cuenta", "corriente(Propio)", "A-1001", "11-Banco de la", "Cheques de terceros en",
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

// Split lines that do not ask build no cost-centre window, and the save stores
// the split rows that it stores when the lines ask and the operator accepts
// each split as proposed.
TEST_F(OrdenDePago, SplitsTakenWithoutAskingBuildNoWindowAndStoreWhatTheAcceptedWindowsStore) {
    // The supplier's 70/30 and the cash account's whole split, neither asking.
    Exec("UPDATE MA_CUENTASCCOSTO SET Pideconfirmacion = 1");
    Exec("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES "
         "('1.1.01.001', '21', 100, 1)");
    const auto grabar = [&](int ventanas) {
        const QString numero = v_.txtFields.Texto(QStringLiteral("NUMERO"));
        const int antes = ventanasCCosto_;
        const ccostotest::VentanasConstruidas construidas;
        v_.Grabar();
        EXPECT_FALSE(v_.bError) << Prompts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(construidas.cantidad(), ventanas);
        EXPECT_EQ(ventanasCCosto_ - antes, ventanas);
        return postingtest::Filas(
            admin_, "SELECT C.PERIODO, C.MES_OPERATIVO, C.TIPO_REG, C.SECUENCIA, C.CUENTA, C.[DEBE-HABER], C.Moneda, "
                    "C.Fecha, C.CCosto, C.Porcentaje, C.Importe FROM MV_ASIENTOSCCOSTO C INNER JOIN MV_ASIENTOS A ON " +
                        ModCCosto::UnionConLineaAsiento(QStringLiteral("C"), QStringLiteral("A")) +
                        " WHERE A.TC = 'OPG' AND A.NUMERO = '" + numero + "' ORDER BY C.SECUENCIA, C.CCosto");
    };
    const QStringList sinVentanas = grabar(0);
    ASSERT_EQ(sinVentanas.size(), 3) << sinVentanas.join(QLatin1Char('\n')).toStdString();

    Exec("UPDATE MA_CUENTASCCOSTO SET Pideconfirmacion = 0");
    LlenarOrden();
    v_.Filas.PonerCelda(1, kColNumero, QStringLiteral("1002"));  // the first order issued A-1001
    EXPECT_EQ(grabar(2), sinVentanas);
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(QLatin1Char('\n')).toStdString();
}

// A payment window whose check before the save finds its own cheque not issued
// yet, as the payment window's cell check does, and that lets whatever the test
// puts in `antesDeGrabar` happen once it has passed that check.
class VentanaConPausa : public FrmMvPagosDatos {
public:
    std::function<void()> antesDeGrabar;
    bool DatosValidos() override {
        for (int i = 0; i < Filas.size(); ++i) {
            QString cuenta, descripcion;
            if (!ast::EsChequePropio(Celda(i, kColCpte).trimmed(), cuenta, {}, descripcion)) continue;
            const ast::ChequePropio cheque{Celda(i, kColSerie), Celda(i, kColNumero)};
            if (ast::ChequePropioEmitido(Celda(i, kColCodBanco), cheque)) return false;
        }
        if (antesDeGrabar) antesDeGrabar();
        return true;
    }
};

// Two windows take the same own cheque (A-1001 of bank 11) on their orders and
// both pass their check; then they save in turn. The second save is refused
// inside its write transaction, in the words the window uses for a cheque
// already issued, and nothing of its order is stored.
TEST_F(OrdenDePago, AnOwnChequeTakenByTwoWindowsIsStoredByTheFirstToSaveOnly) {
    VentanaConPausa primera, segunda;
    LlenarOrden(primera);
    LlenarOrden(segunda);
    segunda.Filas = {
        Fila({{kColCpte, "CH1"}, {kColCodBanco, "11"}, {kColSerie, "A"}, {kColNumero, "1001"},
              {kColVencimiento, "30/06/2025"}, {kColImporte, "7000"}, {kColClearing, "0"}}),
        Fila({}),
    };
    segunda.ObtieneTotales();
    segunda.BotonImprimir = false;
    const int lineas = Count(QStringLiteral("MV_ASIENTOS"));
    std::uint64_t transacciones = 0;
    bool segundaValidada = false;
    segunda.antesDeGrabar = [&] { segundaValidada = true; };
    // The first window has passed its check; the second passes its own and saves.
    primera.antesDeGrabar = [&] {
        segunda.Grabar();
        transacciones = ado::sqlite::WriteQueue::TicketsTaken(db_.file);
    };
    primera.Grabar();

    ASSERT_TRUE(segundaValidada);
    EXPECT_FALSE(segunda.bError);
    EXPECT_TRUE(primera.bError);
    EXPECT_EQ(Prompts(), QStringList{"El Numero de Cheque ya se encuentra registrado"});
    // The first window's refusal came from its write transaction, after its
    // questions (the cost-centre window) had all been asked.
    EXPECT_GT(ado::sqlite::WriteQueue::TicketsTaken(db_.file), transacciones);
    EXPECT_EQ(ventanasCCosto_, 2);

    // Only the second window's order is stored, and the cheque once.
    EXPECT_EQ(postingtest::Filas(admin_, "SELECT IDCOMPROBANTE, Importe FROM V_MV_CPTE"),
              QStringList{"000100000001X|7000"});
    EXPECT_EQ(postingtest::Filas(admin_, "SELECT NUMERO, NroComprobanteBancario, Importe FROM V_ChequesFirmados"),
              QStringList{"00000001|A-1001|7000"});
    EXPECT_EQ(Count(QStringLiteral("MV_ASIENTOS")), lineas + 2);
    EXPECT_EQ(Count(QStringLiteral("V_MV_CpteAcciones")), 1);
    EXPECT_EQ(Scalar("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = ' OPG'").toInt(), 2);
    // The portfolio cheque of the refused order stays in the portfolio.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM V_ChequesEnCartera WHERE NroComprobanteBancario = 'A-5001'").toInt(), 1);
}

// Another program stores the window's own cheque in a form of its own, through
// its own connection, once the window has checked the cheque: the window's save
// finds it inside its write transaction.
TEST_F(OrdenDePago, AnOwnChequeStoredByAnotherProgramAfterTheCheckRefusesTheSave) {
    VentanaConPausa ventana;
    LlenarOrden(ventana);
    const int lineas = Count(QStringLiteral("MV_ASIENTOS"));
    const QVariant ultimo = Scalar("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = ' OPG'");
    ventana.antesDeGrabar = [&] {
        Exec(QStringLiteral("BEGIN TRANSACTION\n"
                            "INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, "
                            "NroComprobanteBancario, ChPropio) VALUES ('1.1.02.002', 'H', 10, 'OPG', '  11', "
                            "'ａ－１ 001.', 1)\n"
                            "COMMIT TRANSACTION"));
    };
    ventana.Grabar();

    EXPECT_TRUE(ventana.bError);
    EXPECT_EQ(Prompts(), QStringList{"El Numero de Cheque ya se encuentra registrado"});
    EXPECT_EQ(Count(QStringLiteral("V_MV_CPTE")), 0);
    EXPECT_EQ(Count(QStringLiteral("MV_ASIENTOS")), lineas + 1);
    EXPECT_EQ(Scalar("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = ' OPG'"), ultimo);
}

}  // namespace

namespace {

// An order dated in the year after the configured period (2025), whose supplier
// line and two cash lines on one account are split over cost centres. Every
// reader of the split (LeeCCosto, the entry report's cost-centre part) is fed by
// what the save wrote, and checked against the stored entry lines. With NUM_OPG
// the order takes its number from another type's receipt book and is still an
// "OPG" everywhere else: audit row, split, receipt rows and receipt PDF.
class OrdenDePagoConCentros : public OrdenDePago {
protected:
    void Guardar(bool numeracionPrestada) {
        if (numeracionPrestada) {
            SetCfg(QStringLiteral("NUM_OPG"), QStringLiteral("PG"));
            Exec("INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, SISTEMA, DebeHaber, TALONARIO, Letras, X_SUC_DEFAULT, "
                 "X_NRO_DESDE, X_NRO_HASTA, X_ULTIMO_NRO) VALUES ('  PG', 'Pago', 'COMPRAS', 'D', 1, 'X', 1, 1, "
                 "99999999, 40)");
        }
        // The cash account splits whole onto one cost centre without asking.
        Exec("INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES "
             "('1.1.01.001', '21', 100, 1)");
        v_.txtFields.PonerTexto(QStringLiteral("FECHA"), QStringLiteral("16/03/2026"));
        v_.AsignarNumeroComprobante();
        v_.Filas = {
            Fila({{kColCpte, "CAJA"}, {kColImporte, "50000,01"}}),
            Fila({{kColCpte, "CH3"}, {kColCodBanco, "7"}, {kColSerie, "A"}, {kColNumero, "5001"},
                  {kColVencimiento, "20/03/2026"}, {kColImporte, "150000"}, {kColAuxCuentaOrigen, "1.3.01.001"}}),
            Fila({{kColCpte, "CAJA"}, {kColImporte, "30000"}}),
            Fila({}),
        };
        v_.ObtieneTotales();
        numero_ = v_.txtFields.Texto(QStringLiteral("NUMERO"));

        v_.Grabar();
        ASSERT_FALSE(v_.bError) << Prompts().join(QLatin1Char('\n')).toStdString();
        // No box at all: neither a missing report file nor anything else.
        EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(ventanasCCosto_, 1);
        EXPECT_TRUE(otrasVentanas_.isEmpty()) << otrasVentanas_.join(QLatin1Char('\n')).toStdString();

        // The number came from the book the configuration names, which now offers the next one.
        const QString libro = numeracionPrestada ? QStringLiteral("  PG") : QStringLiteral(" OPG");
        EXPECT_EQ(numero_.toInt(), numeracionPrestada ? 40 : 1);
        EXPECT_EQ(Scalar("SELECT X_ULTIMO_NRO FROM V_TA_CPTE WHERE CODIGO = " + postingtest::Q(libro)).toInt(),
                  numero_.toInt() + 1);
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM V_MV_CTROL_CPTE WHERE TC = " + postingtest::Q(libro)).toInt(), 1);
        const QString id = "0001" + numero_ + "X";
        EXPECT_EQ(postingtest::Filas(admin_, "SELECT TC, IdComprobante FROM V_MV_CPTE"), QStringList{"OPG|" + id});
        EXPECT_EQ(postingtest::Filas(admin_, "SELECT TC, IdComprobante FROM V_MV_CpteAcciones"),
                  QStringList{"OPG|" + id});

        // The entry lines, in the year of their date.
        EXPECT_EQ(postingtest::Filas(admin_, "SELECT PERIODO, MES_OPERATIVO, TIPO_REG, [NUMERO ASIENTO], Secuencia, "
                                             "Cuenta, [DEBE-HABER], Importe FROM MV_ASIENTOS WHERE TC = 'OPG' "
                                             "ORDER BY Secuencia"),
                  (QStringList{"2026|3|OP|1|1|2.1.01.003|D|230000,01", "2026|3|OP|1|2|1.1.01.001|H|50000,01",
                               "2026|3|OP|1|3|1.1.01.002|H|150000", "2026|3|OP|1|4|1.1.01.001|H|30000"}));

        // Every split row joins exactly one entry line of this order on the
        // line's keys, and the shares of each line add up to the line.
        const QString union_ = ModCCosto::UnionConLineaAsiento(QStringLiteral("C"), QStringLiteral("A"));
        EXPECT_EQ(Scalar("SELECT COUNT(*) FROM MV_ASIENTOSCCOSTO C LEFT JOIN MV_ASIENTOS A ON " + union_ +
                         " AND A.TC = 'OPG' WHERE A.ID IS NULL")
                      .toInt(),
                  0);
        EXPECT_EQ(postingtest::Filas(admin_, "SELECT A.Secuencia, A.Importe, SUM(C.Importe), COUNT(*) FROM "
                                             "MV_ASIENTOS A INNER JOIN MV_ASIENTOSCCOSTO C ON " + union_ +
                                             " GROUP BY A.ID, A.Secuencia, A.Importe ORDER BY A.Secuencia"),
                  (QStringList{"1|230000,01|230000,01|2", "2|50000,01|50000,01|1", "4|30000|30000|1"}));

        // LeeCCosto finds each line's split from the keys of the stored line.
        for (const QVariantList& l :
             datatest::QueryRows(admin_, "SELECT PERIODO, MES_OPERATIVO, [NUMERO ASIENTO], Cuenta, Secuencia, "
                                         "TIPO_REG FROM MV_ASIENTOS WHERE TC = 'OPG' ORDER BY Secuencia")) {
            const auto texto = [&](int i) { return libUtil().TextoDeValor(l[i]); };
            SCOPED_TRACE(texto(4).toStdString());
            ClsCCosto cc;
            const QString sentencias = cc.LeeCCosto(texto(0), texto(1), texto(2), texto(3), texto(4), texto(5), "OPG",
                                                    "0001", numero_, "X", {}, {}, false);
            QStringList leidas;
            for (int i = 1; i < cc.Lineas().size(); ++i)
                leidas << cc.Lineas()[i].CCosto.trimmed() + "|" +
                              libUtil().TextoDeValor(QVariant::fromValue(cc.Lineas()[i].Importe));
            leidas.sort();
            QStringList guardadas = postingtest::Filas(
                admin_, "SELECT C.CCosto, C.Importe FROM MV_ASIENTOSCCOSTO C INNER JOIN MV_ASIENTOS A ON " + union_ +
                            " WHERE A.TC = 'OPG' AND A.Secuencia = " + texto(4));
            guardadas.sort();
            EXPECT_EQ(leidas, guardadas);
            EXPECT_EQ(sentencias.count(QStringLiteral("INSERT INTO")), guardadas.size());
        }

        // The entry report's cost-centre part: joined on those keys, its rows are
        // the rows of the split, each beside its own line.
        QString origen;
        QFile rpt(testsupport::sourcePath(QStringLiteral("reports/AsientoSueldosCC.rpt")));
        ASSERT_TRUE(rpt.open(QIODevice::ReadOnly));
        for (const QString& linea : QString::fromUtf8(rpt.readAll()).split(QLatin1Char('\n')))
            if (linea.startsWith(QStringLiteral("Origen = "))) origen = linea.mid(9).trimmed();
        EXPECT_EQ(origen, "MV_ASIENTOSCCOSTO INNER JOIN MV_ASIENTOS ON " +
                              ModCCosto::UnionConLineaAsiento(QStringLiteral("MV_ASIENTOSCCOSTO"),
                                                              QStringLiteral("MV_ASIENTOS")));
        const QString seleccion = ModMediosDePago::SeleccionAsiento("OPG", "0001", numero_, "X", "3", "1", "2026");
        const QString condicion =
            MotorReportes::TraducirSeleccion(seleccion, {QStringLiteral("MV_ASIENTOS"), QStringLiteral("MV_ASIENTOSCCOSTO")});
        EXPECT_EQ(postingtest::Filas(admin_, "SELECT MV_ASIENTOS.Secuencia, MV_ASIENTOSCCOSTO.CCosto, "
                                             "MV_ASIENTOSCCOSTO.Importe FROM " + origen + " WHERE " + condicion +
                                             " ORDER BY MV_ASIENTOS.Secuencia, MV_ASIENTOSCCOSTO.CCosto"),
                  (QStringList{"1|1|161000,01", "1|2|69000", "2|21|50000,01", "4|21|30000"}));
        const QString asiento = QDir(home_.path()).filePath(QStringLiteral("asiento.pdf"));
        gMotorReportes().GenerarPdf(asiento, ModMediosDePago::ReporteAsiento(true, false), {QString()}, seleccion,
                                    ModGlobal::gConexionReportes, {"EMPRESA = 'Comercial del Parana S.A.'"},
                                    {"AsientoSueldosCC"});
        const QString textoAsiento = postingtest::TextoPdf(asiento);
        for (const char* esperado : {"Centros de costo", "161000,01", "69000", "50000,01", "30000"})
            EXPECT_TRUE(textoAsiento.contains(QString::fromUtf8(esperado))) << esperado << "\n"
                                                                            << textoAsiento.toStdString();

        // The receipt: its rows and its PDF, under the order's own type.
        EXPECT_EQ(postingtest::Filas(admin_, "SELECT DISTINCT LTRIM(TC) FROM AUX_MV_CPTE WHERE USUARIO = 'PC1|MVDEMO'"),
                  QStringList{"OPG"});
        const QStringList pdfs = QDir(correo_).entryList({"*.pdf"});
        ASSERT_EQ(pdfs.size(), 1);
        const QString pdf = postingtest::TextoPdf(QDir(correo_).filePath(pdfs.first()));
        for (const QString& esperado : {QStringLiteral("ORDEN DE PAGO"), numero_, QStringLiteral("Transportes Andinos S.A."),
                                        QStringLiteral("Caja en pesos"), QStringLiteral("A-5001"),
                                        QStringLiteral("230000,01")})
            EXPECT_TRUE(pdf.contains(esperado)) << esperado.toStdString() << "\n" << pdf.toStdString();
    }

    QString numero_;
};

TEST_F(OrdenDePagoConCentros, OwnNumbering) { Guardar(false); }

TEST_F(OrdenDePagoConCentros, NumberedFromAnotherTypesReceiptBook) { Guardar(true); }

}  // namespace
