/*
 * Exercises DB_Dll's opening of server and Jet connections against a fake provider, with a
 * scripted operator answering message boxes, input prompts and modal dialogs. Each test sets the
 * connection fields, calls OpenServerADODB, ReintentaConectar or OpenLocalADODB, then reads back
 * gConnString, gOpenFlag, gEsAdmin and what the fake server recorded of opens, timeouts, users and
 * statements. Failures are set up through openErrors, openRaise or unreachable, and the operator's
 * answers are queued, before the call that meets them.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "data/db_dll.h"
#include "data/frm_acceso.h"
#include "data/test_engines.h"
#include "platform/vb/interaction.h"
#include "shared_library/lib_dialogo_archivo.h"
#include "testsupport/test_support.h"
#include "platform/vb/testing/scripted_operator.h"
#include "data/testing/reset.h"

namespace {

using datatest::ProviderError;

// The fake provider, the scripted operator and the application home live for one test; TearDown
// resets the data globals so the next test's gDB() starts empty.
class Connection : public ::testing::Test {
protected:
    void TearDown() override { data::testing::resetDataGlobals(); }

    // Opens gDB on the fake server without dialog, administrator test or messages.
    void OpenPlain(const QString& server = QStringLiteral("SRV")) {
        gDB().gServidor = server;
        gDB().gDBName = QStringLiteral("BASE");
        gDB().gUsuario = QStringLiteral("sa");
        gDB().gUserPassWord = QStringLiteral("clave");
        // The arguments are the dialog flag, the cursor location, a given string, the
        // administrator test and the showing of errors; all off here, so no dialog, query or
        // message.
        gDB().OpenServerADODB(false, ado::adUseClient, QString(), false, false);
        ASSERT_TRUE(gDB().gOpenFlag);
    }

    testsupport::AppHome home;
    vb::testing::ScriptedOperator op;
    datatest::FakeServerScope server;
};

// The dialog as the operator leaves it; `accept` false cancels.
vb::ModalHandler Operator(const QString& server, const QString& db, const QString& user, const QString& password,
                          int platform, bool accept, QStringList* seen = nullptr) {
    // Records what the dialog showed before typing: four fields, the platform index and the
    // password box's echo mode. Then fills the fields, picks the platform and clicks Aceptar or
    // Cancelar, returning 1 or 0 as the dialog's result.
    return [=](QDialog& dialog) {
        const auto box = [&](const char* name) { return dialog.findChild<QLineEdit*>(QLatin1String(name)); };
        auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("CboPlataformaDB"));
        if (seen)
            *seen = {box("TxtServidor")->text(),
                     box("TxtDbName")->text(),
                     box("TxtUserId")->text(),
                     box("TxtUserPassword")->text(),
                     QString::number(combo->currentIndex()),
                     QString::number(box("TxtUserPassword")->echoMode())};
        box("TxtServidor")->setText(server);
        box("TxtDbName")->setText(db);
        box("TxtUserId")->setText(user);
        box("TxtUserPassword")->setText(password);
        combo->setCurrentIndex(platform);
        dialog.findChild<QPushButton*>(accept ? QStringLiteral("bcAceptar") : QStringLiteral("bcCancelar"))->click();
        return accept ? 1 : 0;
    };
}

TEST_F(Connection, ConnectionStringsAsDocumentedWithValuesKeptWhole) {
    const struct {
        // A server starting with or containing '#' gets the Oracle string with the database as
        // Data Source; any other gets the SQL Server string. A value holding ';' is wrapped in
        // braces so it stays one attribute, as the parse checks for the password.
        const char *servidor, *base, *usuario, *clave, *expected;
    } cases[] = {
        {"SRV\\INST", "BASE", "sa", "clave", "PROVIDER=SQLOLEDB;Server=SRV\\INST;Database =BASE;UId=sa;Pwd=clave;"},
        {"#ORA", "XE", "u", "p", "Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=p;"},
        {"ORA#2", "XE", "u", "p", "Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=p;"},
        {"SRV", "BASE", "sa", "a;b", "PROVIDER=SQLOLEDB;Server=SRV;Database =BASE;UId=sa;Pwd={a;b};"},
        {"SRV;Database=otra", "BASE", "sa", "x",
         "PROVIDER=SQLOLEDB;Server={SRV;Database=otra};Database =BASE;UId=sa;Pwd=x;"},
        {"#ORA", "XE", "u", "p;User Id=sys",
         "Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password={p;User Id=sys};"},
    };
    for (const auto& c : cases) {
        DB_Dll db;
        db.gServidor = QString::fromUtf8(c.servidor);
        db.gDBName = QString::fromUtf8(c.base);
        db.gUsuario = QString::fromUtf8(c.usuario);
        db.gUserPassWord = QString::fromUtf8(c.clave);
        db.OpenServerADODB(false, ado::adUseClient, QString(), false, false);
        EXPECT_EQ(db.gConnString, QString::fromUtf8(c.expected)) << c.servidor;
        EXPECT_EQ(server->opened.last(), db.gConnString);
        EXPECT_TRUE(db.gOpenFlag);
        // Without the administrator test the login counts as administrator, and gProveedor stays
        // SQLOLEDB even for the Oracle strings.
        EXPECT_TRUE(db.gEsAdmin) << "no administrator test: administrator";
        EXPECT_EQ(db.gProveedor, "SQLOLEDB");
        EXPECT_EQ(db.gCnn.CursorLocation(), ado::adUseClient);
        const auto attrs = ado::ParseConnectionString(db.gConnString);
        EXPECT_TRUE(attrs.value("pwd", attrs.value("password")) == db.gUserPassWord) << c.servidor;
    }
    EXPECT_TRUE(op.shown().isEmpty());
    EXPECT_EQ(op.modalCount(), 0);
}

TEST_F(Connection, AGivenConnectionStringIsUsedAsItIs) {
    DB_Dll db;
    // A given string is opened as written; gServidor plays no part.
    db.gServidor = QStringLiteral("ignorado");
    db.OpenServerADODB(false, ado::adUseClient, QStringLiteral("PROVIDER=SQLOLEDB;Server=X;Database =Y;UId=a;Pwd=b;"),
                       false, false);
    EXPECT_EQ(server->opened.last(), "PROVIDER=SQLOLEDB;Server=X;Database =Y;UId=a;Pwd=b;");
}

TEST_F(Connection, TheDialogDecidesServerPlatformAndString) {
    // The platform index decides gProveedor and whether '#' is added to the server, while the
    // string follows the '#' in the server: '#ORASRV' on platform 0 gets the Oracle string under
    // the SQLOLEDB provider.
    const struct {
        const char* typedServer;
        int platform;
        const char* server;
        const char* provider;
        const char* stringStart;
    } cases[] = {
        {"ORASRV", 1, "#ORASRV", "OraOLEDB.Oracle.1", "Provider=OraOLEDB.Oracle.1;Data Source=XE;"},
        {"#ORASRV", 1, "#ORASRV", "OraOLEDB.Oracle.1", "Provider=OraOLEDB.Oracle.1;Data Source=XE;"},
        {"#ORASRV", 0, "#ORASRV", "SQLOLEDB", "Provider=OraOLEDB.Oracle.1;Data Source=XE;"},
        {"SRV", 0, "SRV", "SQLOLEDB", "PROVIDER=SQLOLEDB;Server=SRV;Database =XE;UId=u;Pwd=p;"},
    };
    for (const auto& c : cases) {
        DB_Dll db;
        db.gServidor = QStringLiteral("ANTES");
        db.gDBName = QStringLiteral("BASEANTES");
        db.gUsuario = QStringLiteral("usr");
        db.gUserPassWord = QStringLiteral("pw");
        QStringList seen;
        op.modal(Operator(QString::fromUtf8(c.typedServer), "XE", "u", "p", c.platform, true, &seen));
        // a given string loses against the dialog's values
        db.OpenServerADODB(true, ado::adUseClient, QStringLiteral("PROVIDER=SQLOLEDB;Server=X;"), false, false);
        // The dialog opens on the object's current values, platform 0, with the password hidden.
        EXPECT_EQ(seen, QStringList({"ANTES", "BASEANTES", "usr", "pw", "0", QString::number(QLineEdit::Password)}));
        EXPECT_EQ(db.gServidor, QString::fromUtf8(c.server));
        EXPECT_EQ(db.gProveedor, QString::fromUtf8(c.provider));
        EXPECT_TRUE(db.gConnString.startsWith(QString::fromUtf8(c.stringStart))) << db.gConnString.toStdString();
        EXPECT_EQ(server->opened.last(), db.gConnString);
        EXPECT_TRUE(db.gOpenFlag);
    }
}

TEST_F(Connection, CancellingTheDialogOpensNothing) {
    DB_Dll db;
    op.modal(Operator("SRV", "BASE", "sa", "x", 0, false));
    // Cancelling ends the call before any open, even with the administrator test and messages on.
    db.OpenServerADODB(true, ado::adUseClient, QString(), true, true);
    EXPECT_FALSE(db.gOpenFlag);
    EXPECT_EQ(db.gCnn.State(), ado::adStateClosed);
    EXPECT_TRUE(server->opened.isEmpty());
}

TEST_F(Connection, AFailedOpenAsksWhetherToTryAgain) {
    gDB().gServidor = QStringLiteral("SRV");
    gDB().gDBName = QStringLiteral("BASE");
    gDB().gUsuario = QStringLiteral("sa");
    gDB().gUserPassWord = QStringLiteral("Secreto99");
    // The provider's message carries the password, which the box must show masked.
    server->openErrors = {ProviderError(vb::E_FAIL, QStringLiteral("Login failed for user 'sa'. Pwd=Secreto99"),
                                        QStringLiteral("28000"), 18456)};
    // No ends the call without connecting.
    op.answers({vb::vbNo});
    gDB().OpenServerADODB(false, ado::adUseClient, QString(), false, true);
    EXPECT_FALSE(gDB().gOpenFlag);
    ASSERT_EQ(op.shown().size(), 1);
    const vb::ShownBox box = op.shown().first();
    EXPECT_EQ(box.title, " Error de Conexion a Base de Datos");
    EXPECT_EQ(box.buttons, vb::vbYesNo + vb::vbCritical);
    // The prompt lays out state, error number, description, native code and process name separated
    // by CR, then hints and the retry question.
    EXPECT_TRUE(
        box.prompt.startsWith(QStringLiteral(" Estado de Sql: 28000\rNumero de Error: -2147467259\rDescripcion: "
                                             "Login failed for user 'sa'. Pwd=****\rCodigo Nativo: 18456\r\r\n"
                                             "Nombre de Proceso: ")));
    EXPECT_TRUE(
        box.prompt.contains(QStringLiteral("por ejemplo : SRV\\ORVOLIX\r\n3. Verifique si el inicio de sesion "
                                           "para el usuario sa existe\r\n\r\n\r\n - Desea Intentarlo Nuevamente??? ")));
    EXPECT_FALSE(box.prompt.contains(QLatin1String("Secreto99")));

    // Yes: the dialog again, then the open with what the operator typed
    server->openErrors = {
        ProviderError(vb::E_FAIL, QStringLiteral("Login failed for user 'sa'."), QStringLiteral("28000"), 18456)};
    // One queued failure: the first open fails, Yes shows the dialog once, and the next open uses
    // the typed password and leaves no provider errors on the connection.
    op.answers({vb::vbYes});
    op.modal(Operator("SRV", "BASE", "sa", "Correcta1", 0, true));
    gDB().OpenServerADODB(false, ado::adUseClient, QString(), false, true);
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(op.modalCount(), 1);
    EXPECT_EQ(server->opened.last(), "PROVIDER=SQLOLEDB;Server=SRV;Database =BASE;UId=sa;Pwd=Correcta1;");
    EXPECT_TRUE(gDB().gCnn.Errors().isEmpty());

    // Yes, then Cancelar: not connected
    gDB().gCnn.Close();
    server->openErrors = {ProviderError(vb::E_FAIL, QStringLiteral("Login failed."), QStringLiteral("28000"), 18456)};
    op.answers({vb::vbYes});
    // Cancelar on the dialog after Yes leaves the login unconnected.
    op.modal(Operator("SRV", "BASE", "sa", "x", 0, false));
    gDB().OpenServerADODB(false, ado::adUseClient, QString(), false, true);
    EXPECT_FALSE(gDB().gOpenFlag);
}

TEST_F(Connection, FailuresWithoutMessagesOrWithoutProviderErrors) {
    // no messages: quietly not connected
    DB_Dll quiet;
    server->openErrors = {ProviderError(vb::E_FAIL, QStringLiteral("Login failed."), QStringLiteral("28000"), 18456)};
    // With messages off a failed login shows nothing.
    quiet.OpenServerADODB(false, ado::adUseClient, QString(), true, false);
    EXPECT_FALSE(quiet.gOpenFlag);
    EXPECT_TRUE(op.shown().isEmpty());

    // an error the provider did not report: its description in a plain box
    DB_Dll plain;
    // An error raised outside the provider's error list is shown as its description alone in an
    // OK-only box, the password value masked up to its ';'.
    server->openRaise = vb::VbError(3706, QStringLiteral("Provider cannot be found. Pwd=abc;"));
    plain.OpenServerADODB(false, ado::adUseClient, QString(), false, true);
    EXPECT_FALSE(plain.gOpenFlag);
    ASSERT_EQ(op.shown().size(), 1);
    EXPECT_EQ(op.shown().first().prompt, "Provider cannot be found. Pwd=****;");
    EXPECT_EQ(op.shown().first().buttons, vb::vbOKOnly);
}

TEST_F(Connection, AnOpenConnectionIsReopenedOnce) {
    // Opening an already open connection opens it again without asking, so the fake server counts
    // two opens.
    OpenPlain();
    gDB().OpenServerADODB(false, ado::adUseClient, QString(), false, true);
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(gDB().gCnn.State(), ado::adStateOpen);
    EXPECT_EQ(server->opened.size(), 2);
    EXPECT_TRUE(op.shown().isEmpty());
}

TEST_F(Connection, AdministratorTestReadsTheUsersTable) {
    struct Case {
        bool hasTable;
        // Values the Administrador column returns for the login; none means no row.
        QList<QVariant> administrador;  // the login's rows
        bool validaAdmin, muestraError;
        bool expected;
    };
    // Only 1, as a number or as text with a leading blank, marks an administrator; 2, null or no
    // row do not, nor does no users table. The query runs only with both the administrator test
    // and messages on: with either off the login is taken as administrator.
    const Case cases[] = {
        {false, {}, true, true, false},          {true, {}, true, true, false},
        {true, {1}, true, true, true},           {true, {2}, true, true, false},
        {true, {QVariant()}, true, true, false}, {true, {QStringLiteral(" 1")}, true, true, true},
        {true, {}, true, false, true},           {false, {}, false, true, true},
    };
    for (const Case& c : cases) {
        data::testing::resetDataGlobals();
        // A new FakeServer drops the previous case's tables, rules and recorded statements.
        server.server() = datatest::FakeServer{};
        // The users table is listed with a trailing blank and is still found.
        if (c.hasTable) server->tables = {QStringLiteral("MA_CUENTAS"), QStringLiteral("ta_usuarios ")};
        server->rules = {{QStringLiteral("FROM ta_usuarios"),
                          datatest::OneColumn(QStringLiteral("Administrador"), c.administrador, ado::adInteger)}};
        gDB().gServidor = QStringLiteral("SRV");
        gDB().gDBName = QStringLiteral("BASE");
        gDB().gUsuario = QStringLiteral("o'neil");
        gDB().OpenServerADODB(false, ado::adUseClient, QString(), c.validaAdmin, c.muestraError);
        EXPECT_TRUE(gDB().gOpenFlag);
        EXPECT_EQ(gDB().gEsAdmin, c.expected) << c.hasTable << " " << c.administrador.size() << " " << c.muestraError;
        if (c.hasTable && c.validaAdmin && c.muestraError) {
            // The login is compared trimmed, its quote doubled, and TOP 1 reads at most one row.
            EXPECT_EQ(
                server->executedContaining("ta_usuarios"),
                QStringList{"SELECT TOP 1 * FROM ta_usuarios with(nolock)  WHERE LTRIM(RTRIM(nombre)) ='o''neil' "});
        } else {
            EXPECT_TRUE(server->executedContaining("ta_usuarios").isEmpty());
        }
    }
    EXPECT_TRUE(op.shown().isEmpty());
}

TEST_F(Connection, ReconnectionKeepsTheTimeOutAndTellsTheOutcome) {
    // ReintentaConectar reopens with the same string and user and hands the command timeout to the
    // open, so the 360 set before survives.
    OpenPlain();
    gDB().gCnn.setCommandTimeout(360);
    gDB().ReintentaConectar();
    EXPECT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(gDB().gCnn.CommandTimeout(), 360);
    EXPECT_EQ(server->openTimeouts.last(), 360);
    EXPECT_EQ(server->opened.last(), gDB().gConnString);
    EXPECT_EQ(server->openUsers.last(), "sa");

    // a server that is not there: not connected, nothing shown
    server->unreachable = true;
    // An unreachable server leaves it unconnected, with no message and the timeout unchanged.
    gDB().ReintentaConectar();
    EXPECT_FALSE(gDB().gOpenFlag);
    EXPECT_TRUE(op.shown().isEmpty());
    EXPECT_EQ(gDB().gCnn.CommandTimeout(), 360);
}

TEST_F(Connection, AReconnectionTheOperatorIgnoredIsNotAConnection) {
    OpenPlain();
    const ado::Error refused =
        ProviderError(-2147217843, QStringLiteral("Login failed for user 'sa'."), QStringLiteral("28000"), 18456);
    server->openErrors = {refused};
    // The refused reconnection asks the operator; Ignore leaves the connection closed and
    // gOpenFlag false.
    op.answers({vb::vbIgnore});
    gDB().ReintentaConectar();
    ASSERT_EQ(op.shown().size(), 1);
    EXPECT_TRUE(op.shown().first().title.endsWith(QLatin1String(" - AbrirRecordset Aviso al operador!!! - 5 ")));
    EXPECT_FALSE(gDB().gOpenFlag);
    EXPECT_EQ(gDB().gCnn.State(), ado::adStateClosed);

    // Retry runs the open again
    server->openErrors = {refused};
    // Retry opens again, and with the single queued error spent it connects.
    op.answers({vb::vbRetry});
    gDB().ReintentaConectar();
    EXPECT_TRUE(gDB().gOpenFlag);
}

// ---- Jet files ---------------------------------------------------------------

TEST_F(Connection, AJetFileWithoutADriverFailsWithTheProvidersMessage) {
    // Clears the engine override so the program picks the engine; with no Jet driver the open
    // fails with a Critical box whose prompt is the error number, two blanks and the provider's
    // text, and no string is kept.
    ado::SetEngineOverride({});  // the program's own choice of engine
    DB_Dll db;
    db.gProveedor = DB_Dll::pJETOLEDB40();
    db.gDBName = home.file("empresa.mdb");
    db.OpenLocalADODB(QString(), QStringLiteral("User Id"), QStringLiteral("Jet OLEDB:Database Password"));
    ASSERT_EQ(op.shown().size(), 1);
    EXPECT_EQ(op.shown().first().buttons, vb::vbCritical);
    EXPECT_TRUE(op.shown().first().prompt.contains(QRegularExpression(QStringLiteral("^-?\\d+  \\S"))))
        << op.shown().first().prompt.toStdString();
    EXPECT_EQ(db.gCnn.State(), ado::adStateClosed);
    EXPECT_TRUE(db.gConnString.isEmpty());
}

TEST_F(Connection, AJetPasswordErrorTriesTheStoredPasswordOnceThenAsks) {
    const ado::Error wrongPassword =
        ProviderError(vb::E_FAIL, QStringLiteral("Not a valid password."), QStringLiteral("3031"));
    DB_Dll db;
    db.gProveedor = DB_Dll::pJETOLEDB40();
    db.gDBName = QStringLiteral("empresa.mdb");
    db.gUsuario = QStringLiteral("Admin");
    db.gUserPassWord = QStringLiteral("guardada");
    db.gIgnoraPassWord = true;
    // Two password errors: the first open fails, the stored password is tried once and fails, then
    // the operator is asked once and the typed password goes in as the Jet database password.
    server->openErrors = {wrongPassword, wrongPassword};
    op.inputs({QStringLiteral("tecleada")});
    db.OpenLocalADODB(QString(), QStringLiteral("User Id"), QStringLiteral("Password"));
    EXPECT_EQ(op.inputPrompts(), QStringList{"ingrese el password:"});
    EXPECT_EQ(db.gConnString,
              "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =empresa.mdb;User Id=Admin;Password=guardada; "
              "Jet OLEDB:Database Password=tecleada;");
    // The fake server records only the open that succeeded.
    EXPECT_EQ(server->opened, QStringList{db.gConnString});

    // the operator cancels the question: the procedure ends
    DB_Dll other;
    other.gDBName = QStringLiteral("empresa.mdb");
    server->openErrors = {wrongPassword, wrongPassword};
    // An empty answer cancels: the prompt count reaches 2 across both objects, the connection
    // stays closed and no string is kept.
    op.inputs({QString()});
    other.OpenLocalADODB(QStringLiteral("Driver=x;"), QStringLiteral("UID"), QStringLiteral("PWD"));
    EXPECT_EQ(op.inputPrompts().size(), 2);
    EXPECT_EQ(other.gCnn.State(), ado::adStateClosed);
    EXPECT_TRUE(other.gConnString.isEmpty());
}

TEST_F(Connection, AJetFileIsChosenWhenNoneIsNamed) {
    QFile(home.file("empresa.mdb")).open(QIODevice::WriteOnly);
    QStringList titles;
    int shown = 0;
    op.modal([&](QDialog& dialog) {
        titles << dialog.windowTitle();
        // The first showing picks the empty file, which fails as not found, so the dialog comes
        // back; this second showing returns 0, the operator's cancel.
        if (++shown > 1) return 0;  // the second time the operator cancels
        auto& files = dynamic_cast<QFileDialog&>(dialog);
        files.selectFile(home.file("empresa.mdb"));
        return 1;
    });
    server->openErrors = {ProviderError(vb::E_FAIL, QStringLiteral("Could not find file."), QStringLiteral("3024"))};
    DB_Dll db;
    db.OpenLocalADODB(QString(), QStringLiteral("User Id"), QStringLiteral("Password"));
    EXPECT_EQ(titles, QStringList({"Buscar Base de Datos", "Buscar Base de Datos"}));
    EXPECT_EQ(db.CmdDlg().Filtro(), "Base de Datos de Microsoft Access |*.MDB");
    EXPECT_TRUE(server->opened.isEmpty());
    // The cancel ends with nothing opened, gDBName cleared and no message shown.
    EXPECT_TRUE(db.gDBName.isEmpty());
    EXPECT_TRUE(op.shown().isEmpty());
}

}  // namespace
