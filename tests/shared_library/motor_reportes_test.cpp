/*
 * Exercises the report engine reached through gMotorReportes(): its settings staying on one global
 * instance until reset, its translation of brace-style selection formulas into bracketed SQL
 * conditions, and its rendering of reports to PDF files or to a preview dialog. A fixture copies
 * two report files into a temporary application folder, sets comma-decimal regional settings,
 * opens a test database and builds the DSN/UID/PWD logon text the reports receive. Rendered PDFs
 * are checked by extracting their text with the external pdftotext tool. Tests that touch the
 * global reset it first, and the fixture's TearDown resets it again. Preview dialogs are answered
 * by a scripted callback instead of a person.
 */
#include "shared_library/motor_reportes.h"
#include "platform/vb/testing/scripted_operator.h"
#include "shared_library/testing/reset.h"
#include "platform/vb/testing/regional.h"

#include "platform/sqlite/sqlite_admin.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"
#include "testsupport/test_support.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>

namespace {

TEST(MotorReportes, KeepsItsSettingsBetweenCalls) {
    // Reset first so the zero destination checked below is the default and not a value left by an
    // earlier test using the same global.
    shared_library::testing::ResetGlobal<MotorReportes>();
    MotorReportes& m = gMotorReportes();
    EXPECT_EQ(m.Destino(), 0);
    // Zero is the unset destination, so each real code must differ from it, and building a set of
    // the three codes only keeps size 3 if no two of them are equal.
    const QList<int> codes{m.DestinoPantalla(), m.DestinoImpresora(), m.DestinoCorreo()};
    for (int code : codes) EXPECT_NE(code, 0);
    EXPECT_EQ(QSet<int>(codes.begin(), codes.end()).size(), 3);

    m.CarpetaAplicacion("app/");
    m.CargarFormulas({"EMPRESA = 'Demo'", "ENQUEMONEDA = '1'"}, 0);
    m.Destino(m.DestinoImpresora());
    m.ModoLote(true);
    m.ImpresoraActiva("HP LaserJet");
    m.NombreImpresora("HP LaserJet");
    m.ComplementoImpresora("LPT1:");
    // A second call must return the same object, which is why every value set through m can be
    // read back through again.
    MotorReportes& again = gMotorReportes();
    EXPECT_EQ(&again, &m);
    EXPECT_EQ(again.CarpetaAplicacion(), "app/");
    EXPECT_EQ(again.Formulas(), (QStringList{"EMPRESA = 'Demo'", "ENQUEMONEDA = '1'"}));
    EXPECT_EQ(again.Destino(), again.DestinoImpresora());
    EXPECT_TRUE(again.ModoLote());
    EXPECT_EQ(again.ImpresoraActiva(), "HP LaserJet");
    EXPECT_EQ(again.NombreImpresora(), "HP LaserJet");
    EXPECT_EQ(again.ComplementoImpresora(), "LPT1:");

    // Resetting brings back the defaults: destination 0 and no formulas.
    shared_library::testing::ResetGlobal<MotorReportes>();
    EXPECT_EQ(gMotorReportes().Destino(), 0);
    EXPECT_TRUE(gMotorReportes().Formulas().isEmpty());
}

TEST(MotorReportes, TranslatesSelectionFormulasIntoCheckedQuotedConditions) {
    // Only these tables may appear in a selection; their case does not matter on input, and the
    // translated text always spells them in upper case, as the lower-case cases below show.
    const QStringList tablas{"V_MV_CPTE", "aux_mv_cpte", "MV_ASIENTOS"};
    // Each case pairs a selection with its expected SQL: braces become bracketed table and column,
    // connectives become upper-case AND, doubled spaces collapse, and a column with a space keeps
    // it inside its brackets, e.g. {MV_ASIENTOS.NUMERO ASIENTO} gives [MV_ASIENTOS].[NUMERO
    // ASIENTO].
    struct Caso {
        const char* seleccion;
        const char* sql;
    } casos[] = {
        {"", ""},
        {"{V_MV_CPTE.TC} = ' OPG' AND  {V_MV_CPTE.IDCOMPROBANTE} = '000100000012X' and {AUX_MV_CPTE.USUARIO} = 'PC|ANA'",
         "[V_MV_CPTE].[TC] = ' OPG' AND [V_MV_CPTE].[IDCOMPROBANTE] = '000100000012X' AND [AUX_MV_CPTE].[USUARIO] = 'PC|ANA'"},
        {"{MV_ASIENTOS.PERIODO} = '2024' AND {MV_ASIENTOS.MES_OPERATIVO} = 3 AND {MV_ASIENTOS.NUMERO ASIENTO} = 12",
         "[MV_ASIENTOS].[PERIODO] = '2024' AND [MV_ASIENTOS].[MES_OPERATIVO] = 3 AND [MV_ASIENTOS].[NUMERO ASIENTO] = 12"},
        {"({v_mv_cpte.tc} = 'OT') and ({V_MV_CPTE.IDCOMPROBANTE} = '0001' )",
         "([V_MV_CPTE].[TC] = 'OT') AND ([V_MV_CPTE].[IDCOMPROBANTE] = '0001')"},
        // An apostrophe inside a value (the suite does not double it) stays a value.
        {"{AUX_MV_CPTE.USUARIO} = 'O'BRIEN|X' AND {V_MV_CPTE.TC} = 'OPG'",
         "[AUX_MV_CPTE].[USUARIO] = 'O''BRIEN|X' AND [V_MV_CPTE].[TC] = 'OPG'"},
        {"NOT {V_MV_CPTE.IDCOMPLEMENTO} <> 0 OR {V_MV_CPTE.IDCOMPLEMENTO} >= -1.5",
         "NOT [V_MV_CPTE].[IDCOMPLEMENTO] <> 0 OR [V_MV_CPTE].[IDCOMPLEMENTO] >= -1.5"},
    };
    // Streaming the selection after the check names the case that failed.
    for (const auto& c : casos)
        EXPECT_EQ(MotorReportes::TraducirSeleccion(c.seleccion, tablas), QString(c.sql)) << c.seleccion;

    // Each string here must raise instead of translating: an extra statement, a table outside the
    // list, a name closing its bracket early, a bare word, an unterminated or unbalanced text, a
    // UNION, and a run of quotes that does not form one value.
    const char* rechazadas[] = {
        "{V_MV_CPTE.TC} = 'OPG'; DROP TABLE V_MV_CPTE",
        "{MA_CUENTAS.CODIGO} = '1'",            // a table the report does not read
        "{V_MV_CPTE.TC]} = '1'",                 // a name that would leave its brackets
        "{V_MV_CPTE.TC} = OPG",                  // a bare word is not a value
        "{V_MV_CPTE.TC} = 'OPG",                 // unterminated text
        "({V_MV_CPTE.TC} = 'OPG'",
        "{V_MV_CPTE.TC} = 1 UNION SELECT 1",
        "{V_MV_CPTE.TC} = 'x'' OR 1=1 --'",
    };
    for (const char* s : rechazadas) {
        // A return from the call is itself a failure, and a VbError must carry kErrSeleccion; any
        // other exception type leaves the test and fails it.
        try {
            MotorReportes::TraducirSeleccion(s, tablas);
            ADD_FAILURE() << "accepted: " << s;
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number, MotorReportes::kErrSeleccion) << s;
        }
    }
}

// A test application folder with the project's report files, an embedded
// database with receipt rows, and the logon text the start-up builds.
class MotorReportesDatos : public ::testing::Test {
protected:
    void SetUp() override {
        shared_library::testing::ResetGlobal<MotorReportes>();
        // A comma decimal separator and dd/MM/yyyy dates make the expected texts such as 1500,50
        // and 06/05/2024 match what the reports print.
        vb::RegionalSettings regional;
        regional.decimalSeparator = QLatin1Char(',');
        regional.thousandsSeparator = QLatin1Char('.');
        regional.shortDateFormat = "dd/MM/yyyy";
        vb::RegionalSettings::Set(regional);
        // QFile::copy returns false when the target already exists or the source is missing, and
        // the ASSERT then stops SetUp.
        for (const char* archivo : {"reports/liqOPG.rpt", "reports/Asientos.rpt"})
            ASSERT_TRUE(QFile::copy(testsupport::sourcePath(archivo), QDir(home_.path()).filePath(QFileInfo(archivo).fileName())));
        ado::testing::TestDatabaseOptions options;
        db_ = ado::testing::CreateTestDatabase(options);
        cn_.Open(db_.connectionString());
        // Later tests check that the password in this logon text never reaches an error message or
        // a PDF.
        conexion_ = "DSN=" + db_.name + "; UID=" + db_.login + "; PWD=" + db_.password;
        // Mail output goes under this folder, which the receipt test checks on the produced file's
        // path.
        gMotorReportes().CarpetaCorreo(QDir(home_.path()).filePath("correo"));
    }
    void TearDown() override {
        // The fixture's own connection is closed before the engine is reset.
        cn_.Close();
        shared_library::testing::ResetGlobal<MotorReportes>();
        vb::testing::ResetRegionalSettings();
    }

    static QString LeerFuente(const char* ruta) {
        QFile f(testsupport::sourcePath(ruta));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }

    // Inserts one receipt row; the arguments fill %1 to %6 in order, so importe lands in both
    // COLUMNA3 and COLUMNA8 and medio in COLUMNA4, e.g. "Caja pesos" and "1500,50".
    void Recibo(const QString& usuario, const QString& tc, const QString& id, const QString& cancelado,
                const QString& medio, const QString& importe) {
        cn_.Execute(QStringLiteral("INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, IDCOMPLEMENTO, COLUMNA2, "
                                   "COLUMNA3, COLUMNA4, COLUMNA8) VALUES ('%1', '%2', '1', '%3', 0, '%4', '%5', '%6', '%5')")
                        .arg(tc, usuario, id, cancelado, importe, medio));
    }

    // Runs pdftotext with -layout, writing to stdout ("-"), and waits up to 30 seconds; the layout
    // mode keeps a printed line's words together so phrases can be matched whole.
    static QString Texto(const QString& pdf) {
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    testsupport::AppHome home_;
    ado::testing::TestDatabase db_;
    ado::Connection cn_;
    QString conexion_;
};

TEST_F(MotorReportesDatos, RendersThePaymentReceiptOfThisWorkstationWithItsFormulas) {
    // The voucher row's TC has a leading space, ' OPG', matching the selection, while the receipt
    // rows below use 'OPG'.
    cn_.Execute("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Fecha, Cuenta, Nombre) VALUES "
                "(' OPG', '000100000012X', 0, '2024-05-06 00:00:00', '2110001', 'Proveedor Sur SA')");
    Recibo("PC1|ANA", "OPG", "000100000012X", "FC 0001-00000077", "Caja pesos", "1500,50");
    Recibo("PC1|ANA", "OPG", "000100000012X", "FC 0001-00000078", "Cheque 123", "200,00");
    // This other workstation's row must be left out by the USUARIO condition.
    Recibo("PC2|LUIS", "OPG", "000100000012X", "FC 9999-99999999", "Ajeno", "999,99");

    MotorReportes& m = gMotorReportes();
    // Empty entries at both ends are passed along with the formulas, and an apostrophe inside a
    // value must still print as written.
    m.CargarFormulas({"", "NombreEmpresa = 'Ferretería D'Angelo'", "CUIT= 'CUIT:30-1'", "Prm_ImporteMP = '1700,50'", ""});
    m.Destino(m.DestinoCorreo());
    // The order list holds one empty entry, and the last argument adds one more formula for this
    // call.
    m.ImprimirReporte("liqOPG", {""},
                      "{V_MV_CPTE.TC} = ' OPG' AND  {V_MV_CPTE.IDCOMPROBANTE} = '000100000012X' and "
                      "{AUX_MV_CPTE.USUARIO} = 'PC1|ANA'",
                      conexion_, "Prm_Concepto = 'Pago de O'Brien'");
    // With the mail destination the engine reports the produced file's path, which must lie inside
    // the mail folder.
    const QString pdf = m.UltimoArchivo();
    ASSERT_TRUE(QFileInfo(pdf).isFile());
    EXPECT_TRUE(pdf.startsWith(QDir(home_.path()).filePath("correo")));

    const QString texto = Texto(pdf);
    // "N° 0001-00000012 X" is expected from IDCOMPROBANTE '000100000012X' split as 0001, 00000012
    // and X; 1700,50 is both the formula value and the sum 1500,50 + 200,00 of this workstation's
    // rows.
    for (const char* esperado : {"Ferretería D'Angelo", "CUIT:30-1", "N° 0001-00000012 X", "Proveedor Sur SA", "06/05/2024",
                                 "FC 0001-00000077", "Caja pesos", "FC 0001-00000078", "Cheque 123", "1700,50",
                                 "Concepto: Pago de O'Brien", "Página 1"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains("FC 9999-99999999")) << "another workstation's rows";
    // The password is sought both in the extracted text and in the raw bytes of the file.
    EXPECT_FALSE(texto.contains(db_.password));
    QFile archivo(pdf);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    EXPECT_FALSE(archivo.readAll().contains(db_.password.toUtf8()));
}

TEST_F(MotorReportesDatos, ManyRowsFlowOverPagesWithHeaderAndFooterOnEach) {
    cn_.Execute("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Nombre) VALUES "
                "(' OPG', '000100000013X', 0, 'Proveedor Norte')");
    // Sixty rows are enough to need more than one page; arg(i, 8, 10, '0') pads the number, so row
    // 0 prints as FC 00000000.
    for (int i = 0; i < 60; ++i) Recibo("PC1|ANA", "OPG", "000100000013X", QString("FC %1").arg(i, 8, 10, QChar('0')), "Caja", "1");
    const QString pdf = QDir(home_.path()).filePath("largo.pdf");
    // The report name is given in upper case while its file is liqOPG.rpt, and it is still
    // expected to be found.
    gMotorReportes().GenerarPdf(pdf, "LIQOPG", {}, "{AUX_MV_CPTE.USUARIO} = 'PC1|ANA'", conexion_);
    const QString texto = Texto(pdf);
    EXPECT_TRUE(texto.contains("Página 2"));
    // Each page repeats a header holding both the title and the supplier name, so the two counts
    // match.
    EXPECT_EQ(texto.count("Proveedor Norte"), texto.count("ORDEN DE PAGO"));
    EXPECT_GE(texto.count("ORDEN DE PAGO"), 2);
    // The first and last rows, 0 and 59, must both be printed.
    for (int i : {0, 59}) EXPECT_TRUE(texto.contains(QString("FC %1").arg(i, 8, 10, QChar('0')))) << i;
}

// A receipt with no row to print still names its voucher: the one that the
// selection's own conditions on the voucher table choose, and no other.
TEST_F(MotorReportesDatos, AReceiptWithoutRowsNamesTheVoucherItsSelectionChoosesAlone) {
    // Two vouchers and no receipt rows at all, so only the voucher conditions can choose a header.
    cn_.Execute("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Fecha, Cuenta, Nombre) VALUES "
                "(' OPG', '000100000021X', 0, '2024-05-06 00:00:00', '2110001', 'Proveedor Sur SA'), "
                "(' OPG', '000100000022X', 0, '2024-05-07 00:00:00', '2110002', 'Proveedor Este SRL')");
    const QStringList sur{QString::fromUtf8("N° 0001-00000021 X"), "Fecha: 06/05/2024", "Proveedor: 2110001 - Proveedor Sur SA"};
    const QStringList este{QString::fromUtf8("N° 0001-00000022 X"), "Fecha: 07/05/2024",
                           "Proveedor: 2110002 - Proveedor Este SRL"};
    const struct {
        const char* seleccion;
        QStringList encabezado;  // empty: no voucher named
    } casos[] = {
        {"{V_MV_CPTE.TC} = ' OPG' AND  {V_MV_CPTE.IDCOMPROBANTE} = '000100000021X' and {AUX_MV_CPTE.USUARIO} = 'PC1|ANA'",
         sur},
        {"({V_MV_CPTE.TC} = 'OPG' OR {V_MV_CPTE.TC} = ' OPG') AND {V_MV_CPTE.IDCOMPROBANTE} = '000100000022X' AND "
         "NOT {AUX_MV_CPTE.USUARIO} <> 'PC1|ANA'",
         este},
        // conditions that choose two vouchers, or none of the voucher's own
        {"{V_MV_CPTE.TC} = ' OPG' AND {AUX_MV_CPTE.USUARIO} = 'PC1|ANA'", {}},
        {"{AUX_MV_CPTE.USUARIO} = 'PC1|ANA'", {}},
        // a condition on the rows that may stand in for the voucher's
        {"{V_MV_CPTE.IDCOMPROBANTE} = '000100000021X' OR {AUX_MV_CPTE.USUARIO} = 'PC1|ANA'", {}},
    };
    // Each case overwrites the same file before reading it back.
    const QString pdf = QDir(home_.path()).filePath("sin_filas.pdf");
    for (const auto& c : casos) {
        gMotorReportes().GenerarPdf(pdf, "liqOPG", {}, c.seleccion, conexion_,
                                    {"Prm_ImporteEnLetras = 'Cero Pesos Con 00/100'"});
        const QString texto = Texto(pdf);
        // The amount in words comes from the formula, so it must appear whether or not a voucher
        // is named.
        EXPECT_TRUE(texto.contains("Son: Cero Pesos Con 00/100")) << c.seleccion;
        for (const QString& t : c.encabezado) EXPECT_TRUE(texto.contains(t)) << c.seleccion << "\n" << texto.toStdString();
        // With no voucher chosen, neither supplier may appear anywhere on the page.
        if (c.encabezado.isEmpty()) {
            for (const char* nombre : {"Proveedor Sur SA", "Proveedor Este SRL"})
                EXPECT_FALSE(texto.contains(nombre)) << c.seleccion << "\n" << texto.toStdString();
        }
    }
}

TEST_F(MotorReportesDatos, ScreenDestinationShowsThePreviewAndEntryReportsKeepTheirFormulas) {
    // One entry, number 41, with a debit on 2110001 at Secuencia 1 and a credit on 1110001 at
    // Secuencia 2.
    cn_.Execute("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, [NUMERO ASIENTO], PERIODO, MES_OPERATIVO, Cuenta, "
                "[DEBE-HABER], Importe, Secuencia) VALUES ('OPG', '0001', '00000012', 'X', 41, '2024', 5, '2110001', 'D', "
                "1500.5, 1), ('OPG', '0001', '00000012', 'X', 41, '2024', 5, '1110001', 'H', 1500.5, 2)");
    vb::testing::ScriptedOperator operador;
    int paginas = 0;
    QString titulo;
    QStringList acciones;
    QSize tamano;
    // The callback records what the preview shows and returns 0 as the dialog's result.
    operador.modal([&](QDialog& d) {
        titulo = d.windowTitle();
        tamano = d.frameGeometry().size();
        if (auto* vista = d.findChild<QPrintPreviewWidget*>("PaginasReporte")) paginas = vista->pageCount();
        // Only actions with an object name are collected, and the expected list below fixes their
        // texts and order.
        for (QAction* a : d.findChildren<QAction*>())
            if (!a->objectName().isEmpty()) acciones << a->text();
        return 0;
    });    MotorReportes& m = gMotorReportes();
    m.Destino(m.DestinoPantalla());
    m.ModoLote(true);
    const QString seleccion = "{MV_ASIENTOS.PERIODO} = '2024' AND {MV_ASIENTOS.TC} = 'OPG' AND {MV_ASIENTOS.SUCURSAL} = "
                              "'0001' AND {MV_ASIENTOS.NUMERO} = '00000012' AND {MV_ASIENTOS.LETRA} = 'X' AND "
                              "{MV_ASIENTOS.MES_OPERATIVO} = 5 AND {MV_ASIENTOS.NUMERO ASIENTO} = 41";
    m.ImprimirReporte("Asientos", {}, seleccion, conexion_, "EMPRESA = 'Demo SA'", "ENQUEMONEDA = '1'");
    // With batch mode on, exactly one modal dialog must have been shown by the time
    // FinalizarImpresion returns.
    m.FinalizarImpresion(0);
    EXPECT_EQ(operador.modalCount(), 1);
    EXPECT_EQ(titulo, QString::fromUtf8("Vista previa de impresión"));
    EXPECT_EQ(paginas, 1);
    EXPECT_EQ(acciones, (QStringList{"Imprimir...", "Exportar PDF...", "Alejar", "Acercar", "Ajustar al ancho",
                                     QString::fromUtf8("Página entera"), "Primera", "Anterior", "Siguiente",
                                     QString::fromUtf8("Última"), "Cerrar"}));
    // The preview's frame must fit within the primary screen's available area.
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE(tamano.width(), pantalla.width());
    EXPECT_LE(tamano.height(), pantalla.height());

    const QString pdf = QDir(home_.path()).filePath("asiento.pdf");
    // The leading minus sorts by Secuencia descending, so 1110001 (Secuencia 2) prints before
    // 2110001 (Secuencia 1).
    m.GenerarPdf(pdf, "Asientos", {"-{MV_ASIENTOS.Secuencia}"}, seleccion, conexion_, {"EMPRESA = 'Demo SA'"});
    const QString texto = Texto(pdf);
    EXPECT_TRUE(texto.contains("Demo SA"));
    EXPECT_TRUE(texto.contains("ASIENTO N° 41"));
    // The stored 1500.5 prints as 1500,50 under the comma separator set in SetUp.
    EXPECT_TRUE(texto.contains("1500,50"));
    EXPECT_LT(texto.indexOf("1110001"), texto.indexOf("2110001")) << "descending sort entry";
}

// The preview pages through a long report and keeps it as a PDF file chosen in
// its save dialog.
TEST_F(MotorReportesDatos, ThePreviewPagesAndExportsAPdf) {
    cn_.Execute("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Nombre) VALUES "
                "(' OPG', '000100000013X', 0, 'Proveedor Norte')");
    for (int i = 0; i < 60; ++i) Recibo("PC1|ANA", "OPG", "000100000013X", QString("FC %1").arg(i, 8, 10, QChar('0')), "Caja", "1");
    const QString destino = QDir(home_.path()).filePath("vista.pdf");
    vb::testing::ScriptedOperator operador;
    QList<int> paginas;
    QString tituloGuardar;
    // The same callback answers both dialogs: the save dialog opened by the export action and the
    // preview itself.
    operador.modal([&](QDialog& d) {
        if (auto* archivo = qobject_cast<QFileDialog*>(&d)) {
            tituloGuardar = archivo->windowTitle();
            // Selecting the target path and accepting makes the export write there.
            archivo->selectFile(destino);
            return int(QDialog::Accepted);
        }
        auto* vista = d.findChild<QPrintPreviewWidget*>("PaginasReporte");
        auto accion = [&](const char* nombre) { d.findChild<QAction*>(nombre)->trigger(); };
        // The expected sequence 3, 1, 3, 2 is the page count for sixty rows, the start on page 1,
        // page 3 after the last-page action and page 2 after the previous-page action.
        paginas << vista->pageCount() << vista->currentPage();
        accion("UltimaPagina");
        paginas << vista->currentPage();
        accion("PaginaAnterior");
        paginas << vista->currentPage();
        const qreal zoom = vista->zoomFactor();
        accion("Acercar");
        EXPECT_GT(vista->zoomFactor(), zoom);
        accion("ExportarPdf");
        accion("Cerrar");
        // The preview is closed by its own action, so its recorded result is returned as it
        // stands.
        return d.result();
    });
    MotorReportes& m = gMotorReportes();
    m.Destino(m.DestinoPantalla());
    m.ImprimirReporte("liqOPG", {}, "{AUX_MV_CPTE.USUARIO} = 'PC1|ANA'", conexion_);
    EXPECT_EQ(paginas, (QList<int>{3, 1, 3, 2}));
    EXPECT_EQ(tituloGuardar, "Exportar a PDF");
    const QString texto = Texto(destino);
    EXPECT_TRUE(texto.contains(QString::fromUtf8("Página 3")));
    EXPECT_TRUE(texto.contains("FC 00000059"));
}

// A report reads through the program's open connection when the program handed
// it over, and otherwise keeps the connection it opened: no report after the
// first logs in again (a login changed meanwhile does not stop it).
TEST_F(MotorReportesDatos, ReportsLogInOncePerLogonTextOrNeverThroughTheProgramsConnection) {
    cn_.Execute("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Nombre) VALUES "
                "(' OPG', '000100000014X', 0, 'Proveedor Oeste')");
    Recibo("PC1|ANA", "OPG", "000100000014X", "FC 0001-00000077", "Caja pesos", "10,00");
    MotorReportes& m = gMotorReportes();
    const QString pdf = QDir(home_.path()).filePath("r.pdf");
    const auto imprimir = [&](const QString& conexion) {
        m.GenerarPdf(pdf, "liqOPG", {}, "{V_MV_CPTE.IDCOMPROBANTE} = '000100000014X'", conexion);
        return Texto(pdf).contains("Proveedor Oeste");
    };
    EXPECT_TRUE(imprimir(conexion_));
    // Changing the stored password would make a new login fail; the second report still prints
    // because the connection from the first is kept for this logon text.
    ado::sqlite::SetLogin(db_.file, db_.login, "Otra-" + db_.password);
    EXPECT_TRUE(imprimir(conexion_)) << "the first report's connection is kept";

    // A logon text the engine has no connection for: the program's connection, or a login.
    const QString otra = conexion_ + ";";
    // The supplied function hands over the fixture's open connection, so the report reads through
    // it and no login happens.
    m.ConexionPrograma(otra, [&] { return &cn_; });
    EXPECT_TRUE(imprimir(otra));
    // With a function returning null the engine logs in itself, and the old password in the text
    // no longer matches.
    m.ConexionPrograma(otra, [] { return nullptr; });
    EXPECT_THROW(imprimir(otra), vb::VbError) << "its own login, with the old password";
}

TEST_F(MotorReportesDatos, FailuresAreRaisedAndNeverShowTheLogonPassword) {
    MotorReportes& m = gMotorReportes();
    m.Destino(m.DestinoCorreo());
    const QString correcta = "{V_MV_CPTE.TC} = 'OPG'";
    // numero is the error code each case must raise: a missing report, a selection with an extra
    // statement, an order entry with an extra statement, and a wrong password.
    struct Caso {
        QString reporte, seleccion, conexion;
        QStringList orden;
        long numero;
    } casos[] = {
        {"NoExiste", correcta, conexion_, {}, MotorReportes::kErrReporteNoDisponible},
        {"liqOPG", "{V_MV_CPTE.TC} = 'OPG' OR 1=1; DELETE FROM V_MV_CPTE", conexion_, {}, MotorReportes::kErrSeleccion},
        {"liqOPG", correcta, conexion_, {"+{V_MV_CPTE.TC}; DROP TABLE X"}, MotorReportes::kErrSeleccion},
        {"liqOPG", correcta, "DSN=" + db_.name + "; UID=" + db_.login + "; PWD=Secreto-" + db_.password, {},
         MotorReportes::kErrConexion},
    };
    for (const auto& c : casos) {
        try {
            m.ImprimirReporte(c.reporte, c.orden, c.seleccion, c.conexion);
            ADD_FAILURE() << c.reporte.toStdString() << " " << c.seleccion.toStdString();
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number, c.numero) << e.Description.toStdString();
            // Every failure names the engine as its source, and its description leaves out the
            // password even when the wrong-password text carried it.
            EXPECT_EQ(e.Source, "MotorReportes");
            EXPECT_FALSE(e.Description.contains(db_.password));
        }
    }
    // The table named in the rejected statements must still exist afterwards.
    EXPECT_EQ(cn_.Execute("SELECT COUNT(*) FROM sqlite_master WHERE name = 'V_MV_CPTE'")->value(0).toInt(), 1);
    // No case produced a file, so the last file path stays empty.
    EXPECT_TRUE(m.UltimoArchivo().isEmpty());
}

}  // namespace
