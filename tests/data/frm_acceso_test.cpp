/*
 * Drives the frmAcceso connection dialog through its widgets. It checks the layout, how the dialog
 * closes, how it fills from and appends to BASES.TXT, how it runs the registration command, and
 * how it writes a desktop shortcut. The fixture gives each test a scratch application home and a
 * ScriptedOperator, which records every message box and answers boxes and modal dialogs as
 * scripted. TearDown clears the data and common globals and the list reporter, so no test leaks
 * state into the next. Registrar tests log in to an embedded test database, while
 * RegistrarEnServidor tests use a fake server that records each connection string opened.
 */
#include "data/frm_acceso.h"
#include "platform/vb/testing/scripted_operator.h"
#include "data/testing/reset.h"

#include "data/acceso_directo.h"
#include "data/bases_txt.h"
#include "data/db_dll.h"
#include "data/test_engines.h"
#include "data/test_programa.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/interaction.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_util.h"
#include "testsupport/test_support.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

// A missing or unopenable file gives an empty array, which the tests read as "nothing was
// written".
QByteArray Contenido(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper, so a failed open skips the write but
// lets the calling test go on.
void Escribir(const QString& ruta, const QByteArray& bytes) {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The line Registrar writes for a database and a server as typed.
QByteArray Linea(const QString& nombre, const QString& base, const QString& servidor) {
    // The fields are display name, base, base again, encoded base and server, comma separated,
    // CRLF ended and in Latin-1. For example, ("BASE / SRV", "base", "srv") gives BASE /
    // SRV,base,base, then the encoded base, then ,srv.
    return (nombre + QLatin1Char(',') + base + QLatin1Char(',') + base + QLatin1Char(',') +
            libUtil().Codificar(base) + QLatin1Char(',') + servidor + QStringLiteral("\r\n"))
        .toLatin1();
}

class frmAccesoTest : public ::testing::Test {
protected:
    // Removing the reporter matters because some tests install a lambda that captures their locals
    // by reference; a later dialog must not call it after those are gone.
    void TearDown() override {
        data::testing::resetDataGlobals();
        LBM_Common::testing::ResetGlobals();
        frmAcceso::SetReporterLista({});
    }

    // Types the four text boxes as an operator would before pressing a button; the port box is
    // left as it is.
    void Teclear(frmAcceso& d, const QString& servidor, const QString& base, const QString& usuario,
                 const QString& clave) {
        d.TxtServidor->setText(servidor);
        d.TxtDbName->setText(base);
        d.TxtUserId->setText(usuario);
        d.TxtUserPassword->setText(clave);
    }

    // Path of BASES.TXT in the scratch home, the file these tests seed and then compare byte for
    // byte.
    QString Bases() const { return home.file("BASES.TXT"); }

    testsupport::AppHome home;
    // Records each box shown (prompt, buttons, title) and supplies the scripted answers and modal
    // handlers.
    vb::testing::ScriptedOperator op;
};

TEST_F(frmAccesoTest, OffersTheDocumentedControls) {
    frmAcceso dialog;
    EXPECT_EQ(dialog.windowTitle(), "Control de Acceso");
    for (const char* name : {"TxtDbName", "TxtServidor", "TxtUserId", "TxtUserPassword", "TxtPuerto"})
        EXPECT_NE(dialog.findChild<QLineEdit*>(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(dialog.TxtUserPassword->echoMode(), QLineEdit::Password);
    ASSERT_EQ(dialog.CboPlataformaDB->count(), 2);
    EXPECT_EQ(dialog.CboPlataformaDB->itemText(0), "SQL Server");
    EXPECT_EQ(dialog.CboPlataformaDB->itemText(1), "ORACLE");
    // The port box starts at 1433, and Aceptar starts false, so any close other than accepting
    // reports no acceptance.
    EXPECT_EQ(dialog.TxtPuerto->text(), "1433");
    EXPECT_EQ(dialog.Label1[0]->text(), "Complete los datos de conexion");
    EXPECT_EQ(dialog.Label1[1]->text(), "Conexiones registradas");
    QStringList botones;
    for (QPushButton* b : {dialog.bcAceptar, dialog.bcCancelar, dialog.CmdRegistrar, dialog.CmdLineaComando})
        botones << b->text();
    EXPECT_EQ(botones, QStringList({"Aceptar", "Cancelar", "Registrar", "Crear Acceso Directo"}));
    EXPECT_EQ(dialog.lstBases->count(), 0) << "no BASES.TXT: empty list";
    EXPECT_FALSE(dialog.Aceptar);
}

TEST_F(frmAccesoTest, OnlyAceptarAccepts) {
    const struct {
        const char* name;
        std::function<void(frmAcceso&)> act;
        bool aceptar;
    } cases[] = {
        {"Aceptar", [](frmAcceso& d) { d.bcAceptar->click(); }, true},
        {"Cancelar", [](frmAcceso& d) { d.bcCancelar->click(); }, false},
        {"Esc", [](frmAcceso& d) { QTest::keyClick(&d, Qt::Key_Escape); }, false},
        {"close button", [](frmAcceso& d) { d.close(); }, false},
    };
    for (const auto& c : cases) {
        frmAcceso dialog;
        // Aceptar is preset to the opposite of the expected outcome, so each way of closing must
        // set or clear it itself rather than pass on the initial value.
        dialog.Aceptar = !c.aceptar;
        dialog.show();
        c.act(dialog);
        EXPECT_EQ(dialog.Aceptar, c.aceptar) << c.name;
        EXPECT_FALSE(dialog.isVisible()) << c.name << ": the dialog hides itself";
    }
}

TEST_F(frmAccesoTest, HintsArePlaceholdersAndABlankBoxIsEmptied) {
    frmAcceso dialog;
    const struct {
        QLineEdit* box;
        const char* hint;
    } cases[] = {
        {dialog.TxtUserId, "Ingrese el usuario"},
        {dialog.TxtUserPassword, ""},
        {dialog.TxtDbName, "ingrese el nombre de la base de datos"},
        {dialog.TxtServidor, "ingrese el nombre del servidor e instancia"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.box->placeholderText(), QString::fromUtf8(c.hint)) << c.box->objectName().toStdString();
        EXPECT_EQ(c.box->text(), "") << c.box->objectName().toStdString() << " starts empty";
    }
    // A box holding only spaces counts as blank. For password, base and server, setText of spaces
    // leaves the box empty, while text with other characters is kept exactly, spaces included.
    for (QLineEdit* box : {dialog.TxtUserPassword, dialog.TxtDbName, dialog.TxtServidor}) {
        box->setText(QStringLiteral("   "));
        EXPECT_EQ(box->text(), "") << box->objectName().toStdString();
        box->setText(QStringLiteral(" x "));
        EXPECT_EQ(box->text(), " x ") << box->objectName().toStdString() << ": typed text is kept";
    }
    // The user box is left out of the loop above. Its blank text is cleared once it takes the
    // focus, which needs the dialog shown and the focus event processed.
    dialog.show();
    dialog.TxtUserId->setText(QStringLiteral("  "));
    dialog.TxtUserId->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.TxtUserId->text(), "") << "the user box is emptied when it gets the focus";
}

TEST_F(frmAccesoTest, AnEmptyUserBoxSendsAnEmptyLoginNeverTheHint) {
    datatest::FakeServerScope server;
    // The modal handler acts as the operator: it fills server and base, focuses and empties the
    // user box, and accepts. The expected string ending in UId=;Pwd=; shows that the placeholder
    // hint never becomes the login.
    op.modal([](QDialog& d) {
        auto& dialog = dynamic_cast<frmAcceso&>(d);
        dialog.TxtServidor->setText(QStringLiteral("SRV"));
        dialog.TxtDbName->setText(QStringLiteral("BASE"));
        dialog.TxtUserId->setFocus();
        dialog.TxtUserId->clear();
        dialog.bcAceptar->click();
        return 1;
    });
    gDB().OpenServerADODB(true, ado::adUseClient, QString(), false, false);
    // Exactly one connection string must reach the fake server, built from the typed values; the
    // base shows as BASE.
    ASSERT_EQ(server->opened.size(), 1);
    EXPECT_EQ(server->opened.first(), "PROVIDER=SQLOLEDB;Server=SRV;Database =BASE;UId=;Pwd=;");
}

TEST_F(frmAccesoTest, TheListShowsTheRegisteredConnectionsAndAPickFillsTheBoxes) {
    // Three full records plus one with a blank display name, which must be left out of the list.
    Escribir(Bases(), Linea("BASE / SRV", "base", "srv:1433") + Linea("OTRA / OTRO", "otra", "otro") +
                          Linea("TERCERA / S", "tercera", "s/INST:1500") + "  ,,,,\r\n");
    frmAcceso dialog;
    ASSERT_EQ(dialog.lstBases->count(), 3) << "a blank display name is left out";
    EXPECT_EQ(dialog.lstBases->currentRow(), 0);
    const auto boxes = [&] {
        return QStringList{dialog.TxtServidor->text(), dialog.TxtDbName->text(), dialog.TxtUserId->text(),
                           dialog.TxtUserPassword->text(), dialog.TxtPuerto->text()};
    };
    // Loading picks row 0. srv:1433 fills the server box with SRV and the port box with 1433, and
    // the user and password boxes stay empty.
    EXPECT_EQ(boxes(), QStringList({"SRV", "base", "", "", "1433"})) << "the first connection is picked on load";

    const struct {
        int row;
        QStringList boxes;
    } picks[] = {
        {1, {"otro", "otra", "", "", "1433"}},  // no port: the last one stays
        {2, {"S/INST", "tercera", "", "", "1500"}},
        {1, {"otro", "otra", "", "", "1500"}},
    };
    // Each pick empties the user and password typed before it. A server without a colon, otro, is
    // shown as stored, and the port box keeps its last value: 1433 at first, then 1500 after row 2
    // set it.
    for (const auto& p : picks) {
        dialog.TxtUserId->setText(QStringLiteral("usuario"));
        dialog.TxtUserPassword->setText(QStringLiteral("clave"));
        dialog.lstBases->setCurrentRow(p.row);
        EXPECT_EQ(boxes(), p.boxes) << p.row;
    }

    dialog.show();
    dialog.lstBases->setCurrentRow(0);
    // A double click on an item accepts and hides the dialog, as the Aceptar button does.
    emit dialog.lstBases->itemDoubleClicked(dialog.lstBases->item(0));
    EXPECT_TRUE(dialog.Aceptar) << "a double click accepts";
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(frmAccesoTest, AnUnreadableRecordGoesToTheReporterAsFormLoad) {
    // The second record has only two fields, so reading it raises error 62 during loading.
    Escribir(Bases(), Linea("BASE / SRV", "base", "srv") + "CORTA / X,corta\r\n");
    QList<long> numeros;
    QStringList rutinas;
    frmAcceso::SetReporterLista([&](const vb::VbError& e, const QString& rutina) {
        numeros << e.Number;
        rutinas << rutina;
        // The first answer is Retry, so the same record is read again and fails again. The second
        // answer is Ignore, so loading goes on without it.
        return numeros.size() == 1 ? int(vb::vbRetry) : int(vb::vbIgnore);
    });
    frmAcceso dialog;
    EXPECT_EQ(numeros, QList<long>({62, 62})) << "Retry reads again, Ignore goes on";
    EXPECT_EQ(rutinas, QStringList({"FormLoad", "FormLoad"}));
    ASSERT_EQ(dialog.lstBases->count(), 1) << "the whole records are listed";
    EXPECT_EQ(dialog.lstBases->item(0)->text(), "BASE / SRV");
}

// Registrar on the embedded database of the test.
class Registrar : public frmAccesoTest {
protected:
    // Each test gets a fresh embedded database, whose login and password RegistrarPrueba types in.
    void SetUp() override { db = ado::testing::CreateTestDatabase(); }

    void RegistrarPrueba(frmAcceso& dialog, const QString& base) {
        // The server is typed with surrounding spaces. The expected lines show it trimmed:
        // (localdb) in the server field and (LOCALDB) in the display name.
        Teclear(dialog, QStringLiteral(" (localdb) "), base, db.login, db.password);
        dialog.CmdRegistrar->click();
    }

    ado::testing::TestDatabase db;
};

TEST_F(Registrar, WritesTheExactLineAndShowsTheFirstRegisteredConnection) {
    frmAcceso dialog;
    RegistrarPrueba(dialog, QStringLiteral("prueba"));
    // gtest evaluates the streamed message only on failure, so first() is never called on an empty
    // list.
    EXPECT_TRUE(op.shown().isEmpty()) << op.shown().first().prompt.toStdString();
    EXPECT_EQ(Contenido(Bases()), Linea("PRUEBA / (LOCALDB)", "prueba", "(localdb)"));
    ASSERT_EQ(dialog.lstBases->count(), 1);
    EXPECT_EQ(dialog.lstBases->item(0)->text(), "PRUEBA / (LOCALDB)");
    // After registering, the list is reloaded and row 0 is picked, so the boxes show the stored
    // server and base and the typed login is cleared.
    EXPECT_EQ(QStringList({dialog.TxtServidor->text(), dialog.TxtDbName->text(), dialog.TxtUserId->text(),
                           dialog.TxtUserPassword->text()}),
              QStringList({"(localdb)", "prueba", "", ""}));
    EXPECT_EQ(gDB().gCnn.State(), ado::adStateClosed) << "the test connection is closed again";
}

TEST_F(Registrar, TheSamePairInAnyCaseIsRefused) {
    frmAcceso dialog;
    RegistrarPrueba(dialog, QStringLiteral("prueba"));
    const QByteArray antes = Contenido(Bases());
    // The base is compared without case: PrUeBa on the same server is refused with an information
    // box, and BASES.TXT is left unchanged.
    RegistrarPrueba(dialog, QStringLiteral("PrUeBa"));
    ASSERT_EQ(op.shown().size(), 1);
    EXPECT_EQ(op.shown().first().prompt, "La conexion que intenta registrar ya existe ");
    EXPECT_EQ(op.shown().first().buttons, vb::vbInformation);
    EXPECT_EQ(op.shown().first().title, "Atencion");
    EXPECT_EQ(Contenido(Bases()), antes);
}

TEST_F(Registrar, ANewPairIsRegisteredAfterAnother) {
    ado::testing::TestDatabaseOptions otra;
    otra.name = QStringLiteral("otra");
    // A second database must exist for the second test login to succeed. The lines are then
    // appended in registration order.
    ado::testing::CreateTestDatabase(otra);
    frmAcceso dialog;
    RegistrarPrueba(dialog, QStringLiteral("prueba"));
    RegistrarPrueba(dialog, QStringLiteral("otra"));
    EXPECT_TRUE(op.shown().isEmpty()) << op.shown().first().prompt.toStdString();
    EXPECT_EQ(Contenido(Bases()),
              Linea("PRUEBA / (LOCALDB)", "prueba", "(localdb)") + Linea("OTRA / (LOCALDB)", "otra", "(localdb)"));
}

class RegistrarEnServidor : public frmAccesoTest {
protected:
    // A fake server that records every connection string opened and can be made unreachable.
    datatest::FakeServerScope server;
};

TEST_F(RegistrarEnServidor, KeepsThePortAsTypedInTheServerField) {
    frmAcceso dialog;
    Teclear(dialog, QStringLiteral("srv:1433"), QStringLiteral("base"), QStringLiteral("sa"), QStringLiteral("x"));
    // With the port box cleared, the port typed in the server field is kept in both the stored
    // line and the connection string. The reload then splits it out again, giving SRV and 1433.
    dialog.TxtPuerto->clear();
    dialog.CmdRegistrar->click();
    EXPECT_EQ(Contenido(Bases()), Linea("BASE / SRV", "base", "srv:1433"));
    EXPECT_EQ(server->opened.first(), "PROVIDER=SQLOLEDB;Server=srv:1433;Database =BASE;UId=sa;Pwd=x;");
    EXPECT_EQ(dialog.TxtPuerto->text(), "1433");
    EXPECT_EQ(dialog.TxtServidor->text(), "SRV");
}

TEST_F(RegistrarEnServidor, StartsTheSetUpProgramOfTheApplicationFolderWithOneArgument) {
    const QString programa = home.file("ODBC.exe");
    // A program named ODBC.exe in the application home, which records the arguments it receives.
    testprog::CrearProgramaQueAnota(programa);
    gDB().gDBName = QStringLiteral("anterior");
    frmAcceso dialog;
    // The server text holds a semicolon and shell syntax. The program must get the whole
    // registration line as one argument, and the file x must never appear, so no shell reads the
    // line.
    Teclear(dialog, QStringLiteral("srv;$(touch x)"), QStringLiteral("base"), QStringLiteral("sa"),
            QStringLiteral("x"));
    dialog.CmdRegistrar->click();
    EXPECT_TRUE(op.shown().isEmpty()) << op.shown().first().prompt.toStdString();
    const auto argumentos = testprog::ArgumentosRecibidos(programa);
    ASSERT_TRUE(argumentos.has_value());
    // The test login worked, so gDB still holds the name it had before.
    EXPECT_EQ(*argumentos, QStringList{"Server=srv;$(touch x);DB=anterior;"});
    EXPECT_FALSE(QFileInfo::exists(home.file("x")));
}

TEST_F(RegistrarEnServidor, AFlagWithoutAnOpenConnectionRegistersThroughTheTypedLogin) {
    gDB().gOpenFlag = true;  // as while start-up's own open waits for the dialog
    frmAcceso dialog;
    Teclear(dialog, QStringLiteral("srv"), QStringLiteral("base"), QStringLiteral("sa"), QStringLiteral("x"));
    dialog.CmdRegistrar->click();
    EXPECT_TRUE(op.shown().isEmpty()) << op.shown().first().prompt.toStdString();
    // Two opens are expected: first with the base upper-cased, then as typed. Afterwards gDBName
    // holds the typed base, and the connection is closed again.
    EXPECT_EQ(server->opened, QStringList({"PROVIDER=SQLOLEDB;Server=srv;Database =BASE;UId=sa;Pwd=x;",
                                           "PROVIDER=SQLOLEDB;Server=srv;Database =base;UId=sa;Pwd=x;"}));
    EXPECT_EQ(gDB().gDBName, "base");
    EXPECT_EQ(Contenido(Bases()), Linea("BASE / SRV", "base", "srv"));
    EXPECT_EQ(gDB().gCnn.State(), ado::adStateClosed);
}

TEST_F(RegistrarEnServidor, AServerThatCannotBeReachedRegistersNothing) {
    server->unreachable = true;
    op.answers({vb::vbNo});  // the connection error's question
    frmAcceso dialog;
    Teclear(dialog, QStringLiteral("srv"), QStringLiteral("base"), QStringLiteral("sa"), QStringLiteral("x"));
    dialog.CmdRegistrar->click();
    // Two boxes are expected: the connection error question, answered No, and then the notice that
    // the server could not be reached. BASES.TXT is never created.
    ASSERT_EQ(op.shown().size(), 2);
    EXPECT_EQ(op.shown().last().prompt,
              "NO SE PUDO CONECTAR AL SERVIDOR srv VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO");
    EXPECT_EQ(op.shown().last().title, "AVISO AL OPERADOR");
    EXPECT_FALSE(QFileInfo::exists(Bases()));
}

TEST_F(RegistrarEnServidor, AnUnexpectedErrorIsShownAndTheListIsFilledAgain) {
    QDir(home.path()).mkdir(QStringLiteral("carpeta"));
    // Pointing gArchivoBases at a folder makes registration fail with file error 75, shown in one
    // OK-only box. Afterwards the server box holds srv from the record seeded earlier, not the
    // typed otro.
    LBM_Common::gArchivoBases = home.file("carpeta");
    Escribir(Bases(), Linea("BASE / SRV", "base", "srv"));
    frmAcceso dialog;
    Teclear(dialog, QStringLiteral("otro"), QStringLiteral("otra"), QStringLiteral("sa"), QStringLiteral("x"));
    dialog.CmdRegistrar->click();
    ASSERT_EQ(op.shown().size(), 1);
    EXPECT_EQ(op.shown().first().prompt, "SQL Server start failed.  \rSQL-DMO error:   75 Path/File access error");
    EXPECT_EQ(op.shown().first().buttons, vb::vbOKOnly);
    EXPECT_EQ(dialog.TxtServidor->text(), "srv") << "the first registered connection is picked again";
}

// The command runs to its end before the answer, its arguments split as typed
// and never read by a shell; a command that cannot start answers False.
TEST(EjecutarCmdRegDB, WaitsForTheCommandAndTellsWhenItCannotStart) {
    QTemporaryDir carpeta;
    // The program path contains a space, so the command line must quote it. The first argument
    // holds a semicolon and shell syntax that must reach the program unchanged.
    const QString programa = carpeta.filePath(QStringLiteral("registrar datos"));
    testprog::CrearProgramaQueAnota(programa);
    QString error = QStringLiteral("antes");
    EXPECT_TRUE(frmAcceso::EjecutarCmdRegDB(
        QLatin1Char('"') + programa + QStringLiteral(R"c(" "Server=srv;$(touch x)" DB=base)c"), error));
    // The arguments are read right after the call returns, so finding them shows that the call
    // waited for the program to end.
    const auto argumentos = testprog::ArgumentosRecibidos(programa, 0);
    ASSERT_TRUE(argumentos.has_value()) << "the answer came before the command ended";
    EXPECT_EQ(*argumentos, (QStringList{"Server=srv;$(touch x)", "DB=base"}));
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("x"))));
    // On success the error text is left untouched, which is why it starts as antes.
    EXPECT_EQ(error, "antes");

    // A missing program and an empty command line both give False and set the same fixed error
    // text.
    for (const QString& linea : {carpeta.filePath(QStringLiteral("no-existe")), QString()}) {
        error.clear();
        EXPECT_FALSE(frmAcceso::EjecutarCmdRegDB(linea, error)) << linea.toStdString();
        EXPECT_EQ(error, "Error al ejecutar el comando");
    }
}

TEST(AccesoDirecto, ADesktopEntryThatStartsTheProgramWithoutArguments) {
    const struct {
        const char* programa;
        const char* exec;
        const char* icon;
    } casos[] = {
        {"/opt/mv/MvPagos", R"(Exec="/opt/mv/MvPagos")", "Icon=/opt/mv/MvPagos"},
        {"/opt/mis programas/MvPagos", R"(Exec="/opt/mis programas/MvPagos")", "Icon=/opt/mis programas/MvPagos"},
        {R"(/opt/a"b$c`d\e%f/MvPagos)", R"(Exec="/opt/a\\"b\\$c\\`d\\\\e%%f/MvPagos")",
         R"(Icon=/opt/a"b$c`d\\e%f/MvPagos)"},
    };
    for (const auto& c : casos) {
        const QStringList lineas = data::EntradaEscritorio(QString::fromUtf8(c.programa)).split(QLatin1Char('\n'));
        EXPECT_EQ(lineas.first(), "[Desktop Entry]");
        EXPECT_TRUE(lineas.contains("Type=Application")) << c.programa;
        EXPECT_TRUE(lineas.contains(QString::fromUtf8(c.exec))) << c.programa;
        EXPECT_TRUE(lineas.contains(QString::fromUtf8(c.icon))) << c.programa;
    }
    // A program path holding a newline cannot go into a one-line key, so it must raise VbError.
    EXPECT_THROW(data::EntradaEscritorio(QStringLiteral("/opt/a\nb")), vb::VbError);
}

// The desktop folder of a user whose home is a fresh folder.
class Escritorio : public frmAccesoTest {
protected:
    // HOME and XDG_CONFIG_HOME point into a fresh temporary folder, so the dialog looks for the
    // desktop there. The old values are saved in this order and restored in TearDown before the
    // common cleanup.
    void SetUp() override {
        for (const char* var : {"HOME", "XDG_CONFIG_HOME"}) anteriores_ << qgetenv(var);
        qputenv("HOME", casa_.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", casa_.filePath(QStringLiteral(".config")).toLocal8Bit());
    }
    void TearDown() override {
        qputenv("HOME", anteriores_[0]);
        qputenv("XDG_CONFIG_HOME", anteriores_[1]);
        frmAccesoTest::TearDown();
    }
    // The Desktop folder under the temporary home; each test either creates it or leaves it
    // missing.
    QString Carpeta() const { return casa_.filePath(QStringLiteral("Desktop")); }

    QTemporaryDir casa_;
    QList<QByteArray> anteriores_;
};

TEST_F(Escritorio, CrearAccesoDirectoWritesTheEntryIntoTheDesktopFolder) {
    ASSERT_TRUE(QDir().mkpath(Carpeta()));
    frmAcceso dialog;
    dialog.CmdLineaComando->click();
    const QString archivo = QDir(Carpeta()).filePath(QLatin1String(data::kArchivoAccesoDirecto));
    // The file must hold exactly the entry built for the running test binary, be executable, and
    // raise no message box.
    EXPECT_EQ(QString::fromUtf8(Contenido(archivo)), data::EntradaEscritorio(QCoreApplication::applicationFilePath()));
    EXPECT_TRUE(QFileInfo(archivo).isExecutable());
    EXPECT_TRUE(op.shown().isEmpty());
}

TEST_F(Escritorio, AMissingDesktopIsReportedAndTheDialogStays) {
    frmAcceso dialog;
    dialog.show();
    // With no Desktop folder, one OK-only critical box is shown and the dialog stays open.
    dialog.CmdLineaComando->click();
    ASSERT_EQ(op.shown().size(), 1);
    EXPECT_EQ(op.shown().first().buttons, vb::vbOKOnly + vb::vbCritical);
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
