/*
 * Tests the application's start-up. The ParametroInicio tests call the ModGlobal helpers directly:
 * reading items from the parameter string, building the server and workstation keys, and hiding
 * the password in the process arguments. InicioEnServidor runs IniciarAplicacion against a fake
 * server that records each connection string opened, while a scripted operator answers dialogs and
 * boxes. Inicio runs start-up on an embedded SQLite database, where real locks, schema versions
 * and a statistics database can be set up. Both fixtures reset the start-up, style and
 * report-engine globals in TearDown, and several looping tests reset state per case, so each
 * start-up begins from the same program state.
 */
#include "app/inicio.h"
#include "platform/vb/testing/scripted_operator.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"
#include "shared_library/testing/reset.h"

#include "app/app_db_test.h"
#include "app/estilos.h"
#include "app/lanzador.h"
#include "data/test_engines.h"
#include "platform/ado/stored_schema.h"
#include "platform/sqlite/sqlite_admin.h"
#include "platform/sqlite/sqlite_functions.h"
#include "shared_library/lib_ini.h"
#include "shared_library/lib_progreso.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"
#include "shared_library/motor_reportes.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QPushButton>
#include <optional>
#include <sqlite3.h>

namespace {

// Each case gives a parameter text, the item asked for, the default for a missing item and the
// expected value, or nullopt when the read must throw VbError 5. Worked cases: blanks around the
// name and the value are dropped, and the name matches in any case. A @ParametroAdicional value is
// cut to 16 characters, so "V_TA_RUBROS_Y_MAS_LARGO" gives "V_TA_RUBROS_Y_MA". Every "=" inside a
// value is removed, so "a=b==c" gives "abc". A @Caja value with no closing ";" throws.
TEST(ParametroInicio, ItemsAreReadAsTheSuitesMenuProgramWritesThem) {
    const struct {
        const char* texto;
        const char* item;
        const char* siFalta;
        std::optional<const char*> valor;  // nothing: error 5
    } casos[] = {
        {" ; @server=SRV; @dbname=base;", "@Server", "", "SRV"},
        {" ; @SERVER =  SRV  ;", "@Server", "", "SRV"},
        {" ; @server=SRV;", "@Caja", "1", "1"},
        {" ; @server=SRV; @Caja=0002", "@Caja", "1", std::nullopt},
        {" ; @server=SRV; @Caja=0002", "@Server", "", "SRV"},
        {" @ParametroAdicional=V_TA_RUBROS", "@ParametroAdicional", "", "V_TA_RUBROS"},
        {" @ParametroAdicional = V_TA_RUBROS_Y_MAS_LARGO", "@ParametroAdicional", "", "V_TA_RUBROS_Y_MA"},
        {" ; @usuario=sa; @UsuarioLogeado = juan;", "@Usuario", "", "sa"},
        // A name counts only where an item begins and an "=" follows it.
        {"@Caja=7;", "@Caja", "1", "7"},
        {" ; @UsuarioLogeado = juan; @Caja=1;", "@Usuario", "", ""},
        {" ; @UsuarioLogeado=juan; @Caja=1; @usuario=mvdemo;", "@Usuario", "", "mvdemo"},
        {" ; @UsuarioLogeado=juan; @Caja=1; @usuario=mvdemo;", "@UsuarioLogeado", "", "juan"},
        {" ; @Password=pa@Caja=9x;", "@Caja", "1", "1"},
        {" ; @Password=pa@Caja=9x;", "@Password", "", "pa@Caja9x"},
        {" ; @Password=pa@Caja=9x; @Caja=0002;", "@Caja", "1", "0002"},
        {" ; @dbname=@Server=x; @server=SRV;", "@Server", "", "SRV"},
        {" ; @CajaChica=5; @Caja=3;", "@Caja", "1", "3"},
        {" ; x@Server=SRV;", "@Server", "", ""},
        {" ; @Password=a=b==c;", "@Password", "", "abc"},
        {" ; @Password=;", "@Password", "x", ""},
    };
    for (const auto& c : casos) {
        const QString texto = QString::fromUtf8(c.texto);
        try {
            const QString valor = ModGlobal::LeerItemParametro(texto, QString::fromUtf8(c.item), QString::fromUtf8(c.siFalta));
            // ASSERT_TRUE returns from the whole test, so a case that should have thrown ends the
            // loop at this point.
            ASSERT_TRUE(c.valor.has_value()) << c.texto << " " << c.item << ": no error";
            EXPECT_EQ(valor, QString::fromUtf8(*c.valor)) << c.texto << " " << c.item;
        } catch (const vb::VbError& e) {
            EXPECT_FALSE(c.valor.has_value()) << c.texto << " " << c.item << ": " << e.what();
            EXPECT_EQ(e.Number, 5);
        }
    }
}

// ExtraerServidor drops a trailing ":port" and keeps what follows a "/", so "SRV/INST:1433" gives
// "INST"; a backslash instance name stays whole. ArmarPuestoUsuario upper-cases both parts, joins
// them with "|" and keeps 50 characters. With 30 and 30 characters the result is 30 + 1 + 19, so
// the user part loses 11.
TEST(ParametroInicio, ServerAndWorkstationKey) {
    const struct {
        const char *servidor, *extraido;
    } servidores[] = {
        {"SRV", "SRV"}, {"SRV:1433", "SRV"}, {"A/B:1433", "B"}, {"SRV/INST:1433", "INST"}, {"(localdb)", "(localdb)"},
        {"SRV\\INST", "SRV\\INST"},
    };
    for (const auto& s : servidores)
        EXPECT_EQ(ModGlobal::ExtraerServidor(QString::fromUtf8(s.servidor)), QString::fromUtf8(s.extraido)) << s.servidor;

    EXPECT_EQ(ModGlobal::ArmarPuestoUsuario(QStringLiteral("caja-1"), QStringLiteral("juan")), "CAJA-1|JUAN");
    const QString largo = ModGlobal::ArmarPuestoUsuario(QString(30, QLatin1Char('e')), QString(30, QLatin1Char('u')));
    EXPECT_EQ(largo, QString(30, QLatin1Char('E')) + QLatin1Char('|') + QString(19, QLatin1Char('U')));
}

// The password of the parameter string is overwritten in the process's own
// arguments once read; the text that start-up reads stays as it was given.
TEST(ParametroInicio, ThePasswordIsOverwrittenInTheProgramsArguments) {
    // The arguments in each case are split as separate argv entries. oculto is what argv must hold
    // afterwards: each password character becomes "*" while the blanks between arguments stay, so
    // "dos partes" spread over two arguments becomes "*** ******". Without a ";" the password runs
    // to the end of the text.
    const struct {
        std::vector<const char*> argumentos;
        const char* oculto;  // the arguments afterwards, joined by blanks
    } casos[] = {
        {{"@Server=SRV;", "@Usuario=sa;", "@Password=Secreta1;", "@Caja=0002;"},
         "@Server=SRV; @Usuario=sa; @Password=********; @Caja=0002;"},
        {{"@Server=SRV;@PASSWORD", "=", "dos", "partes;@Caja=1;"}, "@Server=SRV;@PASSWORD = *** ******;@Caja=1;"},
        {{"@password=sin-punto-y-coma"}, "@password=****************"},
        {{"@Server=SRV;"}, "@Server=SRV;"},
    };
    for (const auto& c : casos) {
        // memoria owns the bytes and argv points into them, so an overwrite made through argv
        // shows in the strings joined below; element 0 is the program name and is skipped when
        // joining.
        std::vector<QByteArray> memoria{QByteArray("MvPagos")};
        for (const char* a : c.argumentos) memoria.emplace_back(a);
        std::vector<char*> argv;
        for (QByteArray& m : memoria) argv.push_back(m.data());
        // A null entry ends argv, as the C runtime does for main.
        argv.push_back(nullptr);
        ModGlobal::SetArgumentosPrograma(static_cast<int>(memoria.size()), argv.data());
        // The text is taken before hiding so that the last check can prove LineaDeComando still
        // returns the password.
        const QString antes = ModGlobal::LineaDeComando();
        ModGlobal::OcultarClaveDeLaLineaDeComando();
        QStringList despues;
        for (size_t i = 1; i < memoria.size(); ++i) despues << QString::fromLatin1(argv[i]);
        EXPECT_EQ(despues.join(QLatin1Char(' ')), QString::fromLatin1(c.oculto));
        EXPECT_EQ(ModGlobal::LineaDeComando(), antes) << "the text read keeps the password";
        // Resetting between cases keeps the arguments of one case from reaching the next.
        ModGlobal::testing::ResetGlobalsInicio();
    }
}

// Started with no arguments, the program takes its parameter string from the
// environment, where only its own user can read it, and leaves nothing of it to
// the programs it launches; arguments, when given, are the parameter string.
TEST(ParametroInicio, WithoutArgumentsTheParameterStringComesFromTheEnvironmentOnce) {
    const QByteArray texto = "@Server=(localdb); @Usuario=mvdemo; @Password=Secreta1; @Caja=1;";
    std::vector<QByteArray> memoria{QByteArray("MvPagos"), QByteArray("@Server=SRV;")};
    std::vector<char*> argv{memoria[0].data(), memoria[1].data(), nullptr};

    // The variable is set before both calls; with two arguments it is ignored, and the single
    // argument is the parameter string.
    qputenv("MVPAGOS_PARAMETROS", texto);
    ModGlobal::SetArgumentosPrograma(2, argv.data());
    EXPECT_EQ(ModGlobal::LineaDeComando(), "@Server=SRV;");

    // With argc 1, only the program name, the string comes from MVPAGOS_PARAMETROS, which the test
    // then expects to be gone from the environment while the read text still holds the password.
    ModGlobal::SetArgumentosPrograma(1, argv.data());
    EXPECT_EQ(ModGlobal::LineaDeComando(), QString::fromLatin1(texto));
    EXPECT_FALSE(qEnvironmentVariableIsSet("MVPAGOS_PARAMETROS"));
    EXPECT_EQ(ModGlobal::LeerItemParametro(ModGlobal::LineaDeComando(), QStringLiteral("@Password"), QString()),
              "Secreta1");
    ModGlobal::testing::ResetGlobalsInicio();
}

// Start-up against a fake server that accepts every login.
class InicioEnServidor : public ::testing::Test {
protected:
    // ResetProgramState runs both before and after each test, so nothing from another test's
    // start-up leaks in or out.
    void SetUp() override { apptest::ResetProgramState(); }
    void TearDown() override {
        apptest::ResetProgramState();
        ModGlobal::testing::ResetGlobalsInicio();
        ModGlobal::testing::ResetGlobalsEstilos();
        shared_library::testing::ResetGlobal<MotorReportes>();
    }

    // IniciarAplicacion is given local variables for cadena and cursor; no test here looks at them
    // afterwards. Only the INI test passes pideConfiguracion as true.
    void Iniciar(const QString& parametros, bool pideConfiguracion = false) {
        QString cadena;
        long cursor = ado::adUseClient;
        ModGlobal::IniciarAplicacion(pideConfiguracion, parametros, cadena, cursor);
    }

    // home is the test's application folder, op answers every dialog or box with its script, and
    // server accepts each login and keeps the connection strings in opened.
    testsupport::AppHome home;
    vb::testing::ScriptedOperator op;
    datatest::FakeServerScope server;
};

// Each case is a parameter text, the exact connection string start-up opens first, and the name it
// keeps in gServidor. A server starting with "#" selects the Oracle provider, with the database as
// Data Source and gServidor without the "#". Otherwise the provider is SQLOLEDB with the server
// cut by ExtraerServidor. An "=" in the password is lost, so "a=b=c" opens with Pwd=abc.
TEST_F(InicioEnServidor, ServerTextsAndPasswordsReachTheConnectionAsRead) {
    const struct {
        const char* parametros;
        const char* cadena;
        const char* servidor;
    } casos[] = {
        {" ; @server=SRV/INST:1433; @dbname=base; @usuario=sa; @Password=x;",
         "PROVIDER=SQLOLEDB;Server=INST;Database =base;UId=sa;Pwd=x;", "INST"},
        {" ; @server=#ORA; @dbname=XE; @usuario=u; @Password=p;",
         "Provider=OraOLEDB.Oracle.1;Data Source=XE;User Id=u;Password=p;", "ORA"},
        {" ; @server=SRV; @dbname=base; @usuario=sa; @Password=a=b=c;",
         "PROVIDER=SQLOLEDB;Server=SRV;Database =base;UId=sa;Pwd=abc;", "SRV"},
    };
    for (const auto& c : casos) {
        apptest::ResetProgramState();
        // opened is cleared so that first() is this case's connection.
        server->opened.clear();
        Iniciar(QString::fromUtf8(c.parametros));
        // No modal dialog means the items were enough to connect without asking.
        EXPECT_EQ(op.modalCount(), 0) << c.parametros;
        ASSERT_FALSE(server->opened.isEmpty()) << c.parametros;
        EXPECT_EQ(server->opened.first(), QString::fromUtf8(c.cadena)) << c.parametros;
        EXPECT_EQ(gDB().gServidor, QString::fromUtf8(c.servidor)) << c.parametros;
        EXPECT_TRUE(gDB().gOpenFlag);
    }
}

// The three lines differ only at @Caja. The full launcher line reads "0002", and the line cut
// before @Caja gets the default "1". The line without its final ";" makes the read fail with error
// 5, after which gCaja stays empty and start-up continues.
TEST_F(InicioEnServidor, ACajaWithoutItsSemicolonIsEmptyAndAMissingOneIsOne) {
    const QString linea = ModGlobal::ArmarParametros(QStringLiteral("SRV"), QStringLiteral("base"), QStringLiteral("sa"),
                                                     QStringLiteral("x"), QString(), QStringLiteral("juan"),
                                                     QStringLiteral("0002"));
    const struct {
        QString parametros;
        const char* caja;
    } casos[] = {
        {linea, "0002"},
        {linea.left(linea.indexOf(QLatin1String("@Caja"))), "1"},
        {linea.chopped(1), ""},
    };
    for (const auto& c : casos) {
        apptest::ResetProgramState();
        ModGlobal::testing::ResetGlobalsInicio();
        Iniciar(c.parametros);
        EXPECT_EQ(ModGlobal::gCaja, QString::fromUtf8(c.caja)) << c.parametros.toStdString();
        EXPECT_TRUE(gDB().gOpenFlag) << "start-up goes on past the refused item";
        EXPECT_EQ(ModGlobal::gUsuarioLogeado, "sa") << "overwritten with the login once connected";
    }
}

TEST_F(InicioEnServidor, WithoutAUserTheDialogOpensAndCancelEndsTheProgram) {
    // Three ways to have no user: the item missing, the item blank, and an empty parameter text.
    for (const char* parametros : {" ; @server=SRV; @dbname=base; @Password=x;", " ; @server=SRV; @usuario= ;", ""}) {
        apptest::ResetProgramState();
        vb::testing::ScriptedOperator cancela;
        // The modal handler presses the dialog's bcCancelar button, as an operator cancelling the
        // login would.
        cancela.modal([](QDialog& dialog) {
            dialog.findChild<QPushButton*>(QStringLiteral("bcCancelar"))->click();
            return 0;
        });
        try {
            Iniciar(QString::fromUtf8(parametros));
            ADD_FAILURE() << parametros << ": the program goes on";
        } catch (const vb::ProgramEnded& fin) {
            EXPECT_EQ(fin.exitCode, 1) << parametros << ": a failure, not a normal end";
        }
        EXPECT_EQ(cancela.modalCount(), 1) << parametros;
        EXPECT_TRUE(cancela.shown().isEmpty()) << "no message";
        // Cancelling before any login means no connection string was ever opened.
        EXPECT_TRUE(server->opened.isEmpty());
    }
}

TEST_F(InicioEnServidor, ABlankTextCanComeFromTheSettingsIni) {
    // The INI section is the upper-cased machine name, "|", the upper-cased Windows user, then
    // "BaseDeDatos"; each of the four connection keys is written there before start-up.
    const QString seccion = libSistema().NombreEquipo().toUpper() + QLatin1Char('|') +
                            libSistema().UsuarioWindows().toUpper() + QStringLiteral("BaseDeDatos");
    for (const auto& [clave, valor] : {std::pair{"Servidor", "SRVINI"}, std::pair{"DbName", "baseini"},
                                       std::pair{"Usuario", "usr"}, std::pair{"UserPassWord", "pw"}})
        libIni().EscribirIni(QStringLiteral("RX724tm.INI"), seccion, QLatin1String(clave), QLatin1String(valor));
    // A text of blanks with pideConfiguracion true; the expected connection string shows that
    // every value came from the INI.
    Iniciar(QStringLiteral("  "), true);
    ASSERT_FALSE(server->opened.isEmpty());
    EXPECT_EQ(server->opened.first(), "PROVIDER=SQLOLEDB;Server=SRVINI;Database =baseini;UId=usr;Pwd=pw;");
}

// Start-up on the embedded database of the test.
class Inicio : public apptest::DatabaseTest {
protected:
    void SetUp() override {
        apptest::DatabaseTest::SetUp();
        data::testing::resetDataGlobals();  // start-up makes its own connection
    }
    void TearDown() override {
        ModGlobal::testing::ResetGlobalsInicio();
        ModGlobal::testing::ResetGlobalsEstilos();
        shared_library::testing::ResetGlobal<MotorReportes>();
        apptest::DatabaseTest::TearDown();
    }

    // This is the line the launcher builds: the test database with its login and password, no
    // additional parameter, user juan and cash box 0002. Iniciar starts up from it with
    // pideConfiguracion false.
    QString LineaDelLanzador() const {
        return ModGlobal::ArmarParametros(QStringLiteral("(localdb)"), db_.name, db_.login, db_.password, QString(),
                                          QStringLiteral("juan"), QStringLiteral("0002"));
    }

    void Iniciar() {
        QString cadena;
        long cursor = ado::adUseClient;
        ModGlobal::IniciarAplicacion(false, LineaDelLanzador(), cadena, cursor);
    }

    // Starts up as Iniciar does, noting what the progress window says each time
    // its timer of `cadaMs` fires while the windows paint.
    QStringList IniciarMirandoElProgreso(int cadaMs) {
        QStringList vistos;
        QTimer mirar;
        // A QTimer fires only while the event loop runs, so texts are gathered only when start-up
        // itself processes events, and only while the progress window exists.
        QObject::connect(&mirar, &QTimer::timeout, [&] {
            if (libProgreso().Ventana()) vistos << libProgreso().Textos();
        });
        mirar.start(cadaMs);
        Iniciar();
        mirar.stop();
        return vistos;
    }

    // The statistics database on the same server, with its login, and the
    // "TimeOut" key when given.
    void CrearEstadisticas(std::optional<const char*> timeOut) {
        // The statistics database gets the same schema file as the main one and a login named
        // VK_ESTADISTICAS with the test password. With no timeOut no TimeOut row is inserted,
        // which gives the missing-key case.
        ado::testing::TestDatabaseOptions opciones;
        opciones.name = QStringLiteral("VK_ESTADISTICAS");
        opciones.schemaSql = apptest::SourceText("db/schema.sql");
        const auto estadisticas = ado::testing::CreateTestDatabase(opciones);
        ado::sqlite::SetLogin(estadisticas.file, QStringLiteral("VK_ESTADISTICAS"),
                              QStringLiteral("clave-de-prueba"), ado::testing::kTestLoginIterations);
        if (!timeOut) return;
        ado::Connection cn;
        cn.Open(estadisticas.connectionString());
        cn.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('TimeOut', '%1')")
                       .arg(QLatin1String(*timeOut)));
        cn.Close();
    }

    // The "TimeOut" value stored in the statistics database.
    QVariant TimeOutGuardado() {
        ado::Connection cn;
        cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =VK_ESTADISTICAS;UId=VK_ESTADISTICAS;"
                               "Pwd=clave-de-prueba;"));
        auto rs = cn.Execute(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'TimeOut'"));
        // Eof means there is no row. It is returned as a null QVariant, so a missing key stays
        // distinct from a stored value.
        return rs->Eof() ? QVariant() : rs->value(0);
    }

private:
    // Sets MVPAGOS_STATS_PASSWORD to the password that CrearEstadisticas gives the statistics
    // login, so start-up can open it unless a test sets another.
    const testsupport::EnvVar claveEstadisticas_{"MVPAGOS_STATS_PASSWORD", "clave-de-prueba"};
};

// A full start-up on the embedded database shows no box or dialog. With no statistics database,
// the connection opens with a 360-second command time-out and read-uncommitted isolation. The
// report connection is a DSN string built from the database name and login, the configuration is
// loaded, and exactly one Control_Acceso row names the login.
TEST_F(Inicio, ALauncherLineConnectsLoadsTheConfigurationAndLogsTheAccess) {
    Iniciar();
    EXPECT_EQ(operator_.modalCount(), 0);
    EXPECT_TRUE(operator_.shown().isEmpty());
    ASSERT_TRUE(gDB().gOpenFlag);
    EXPECT_EQ(gDB().gCnn.State(), ado::adStateOpen);
    EXPECT_EQ(ModGlobal::gCaja, "0002");
    EXPECT_EQ(ModGlobal::gParametroAdicional, "");
    EXPECT_EQ(ModGlobal::gUsuarioLogeado, db_.login);
    // The expected key is built from the machine and Windows user names, so the check holds on any
    // machine.
    EXPECT_EQ(ModGlobal::gPuestoUsuario,
              ModGlobal::ArmarPuestoUsuario(libSistema().NombreEquipo(), libSistema().UsuarioWindows()));
    EXPECT_EQ(ModGlobal::gFlatToolbars, 1);
    EXPECT_EQ(ModGlobal::gTimeOut, 360) << "no statistics database";
    EXPECT_EQ(gDB().gCnn.CommandTimeout(), 360);
    EXPECT_EQ(gDB().gCnn.IsolationLevel(), ado::adXactReadUncommitted);
    EXPECT_EQ(gDB().gCnn.DefaultDatabase(), db_.name);
    EXPECT_EQ(ModGlobal::gConexionReportes,
              QStringLiteral("DSN=") + db_.name + QStringLiteral("; UID=") + db_.login + QStringLiteral("; PWD=") +
                  db_.password);
    EXPECT_EQ(gMotorReportes().CarpetaAplicacion(), libUtil().RutaConBarra(home_.path()));
    EXPECT_TRUE(ModGlobal::gConfiguracionCargada);
    EXPECT_EQ(ModGlobal::gTituloProveedores, "Proveedores");
    EXPECT_EQ(Count(QStringLiteral("Control_Acceso")), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NombreUsuario FROM Control_Acceso")).toString(), db_.login);
}

TEST_F(Inicio, AWaitForALockHeldElsewhereIsShownAndRefusedNamingTheLock) {
    // A stored TimeOut of 2 makes start-up give up on the lock after 2 seconds rather than 360.
    CrearEstadisticas("2");  // the command time-out of start-up
    // Another program holds the database's write lock all through start-up.
    sqlite3* otro = nullptr;
    // A second SQLite connection outside the program takes the write lock with BEGIN IMMEDIATE and
    // keeps it until start-up has returned.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db_.file).constData(), &otro), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(otro, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // What the progress window says while start-up waits (the windows keep painting).
    const QStringList vistos = IniciarMirandoElProgreso(20);
    // The lock is released only after start-up returns, so the whole wait happened while the timer
    // polled every 20 ms, giving many looks within the 2 seconds.
    sqlite3_exec(otro, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(otro);

    EXPECT_EQ(ModGlobal::gTimeOut, 2);
    // Only the progress lines about the wait are kept. They must mention the 2 seconds of waiting,
    // and the window must be closed afterwards.
    const QString dicho = vistos.filter(QStringLiteral("Esperando que otro puesto libere la base de datos")).join(QLatin1Char('\n'));
    EXPECT_FALSE(dicho.isEmpty()) << "the wait was shown: " << vistos.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(dicho.contains(QLatin1String("de 2 segundos de espera"))) << dicho.toStdString();
    EXPECT_EQ(libProgreso().Ventana(), nullptr);
    bool nombrado = false;
    // Any box may carry the refusal, and no box may show SQLite's own "Lock request" wording.
    for (const auto& caja : operator_.shown()) {
        nombrado |= caja.prompt.startsWith(QStringLiteral(
            "Otro puesto mantiene bloqueada la base de datos y el tiempo de espera (2 segundos) se agotó."));
        EXPECT_FALSE(caja.prompt.contains(QLatin1String("Lock request"))) << "in the program's words only";
    }
    EXPECT_TRUE(nombrado) << "the refusal names the lock";
    // No access is logged when the database could not be used.
    EXPECT_EQ(Count(QStringLiteral("Control_Acceso")), 0);
}

// The first open of a database that the program must prepare for its version
// (the own cheques' index missing) says so in the progress window while it
// works, and the window is gone once start-up ends.
TEST_F(Inicio, TheOpenThatPreparesTheDatabaseSaysSoInTheProgressWindow) {
    // The index is counted through the outside connection after start-up to show it was built
    // again.
    const char* indice = "SELECT COUNT(*) FROM sqlite_master WHERE name = 'IX_MV_ASIENTOS_ChequePropio'";
    sqlite3* otro = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db_.file).constData(), &otro), SQLITE_OK);
    // The index is dropped through a separate connection, so start-up finds it missing and has to
    // prepare the database.
    ASSERT_EQ(sqlite3_exec(otro, "DROP INDEX IX_MV_ASIENTOS_ChequePropio", nullptr, nullptr, nullptr), SQLITE_OK);
    // What the progress window says each time the windows paint.
    const QStringList vistos = IniciarMirandoElProgreso(0);

    EXPECT_TRUE(gDB().gOpenFlag);
    // With an interval of 0 the timer fires whenever the event loop is idle, so even a brief
    // preparing message is caught.
    EXPECT_FALSE(vistos.filter(QStringLiteral("Preparando la base de datos para esta versión del programa")).isEmpty())
        << vistos.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(libProgreso().Ventana(), nullptr);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(otro, indice, -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 1);
    sqlite3_finalize(st);
    sqlite3_close(otro);
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// The schema version a database carries decides what start-up does with it.
// One that a newer version of the program prepared is refused in the program's
// box, which names both versions and the workstation's update; nothing of it is
// written (no access row, no login rehashed) and nothing the newer version made
// is prepared again, though it holds what this version would drop and key
// again. One of this version's number is used as it is. One of a version before
// (no number, that version's index and view of the own cheques) is prepared
// and gets this version's number.
TEST_F(Inicio, TheSchemaVersionOfTheDatabaseDecidesWhetherStartUpRefusesUsesOrPreparesIt) {
    // nuestra is the schema version this program knows; the newer case carries one more than it.
    const int nuestra = ado::kSchemaVersion;
    const struct {
        const char* caso;
        int version;    // the number the database carries
        bool anterior;  // the own cheques' index and view of the version before
        bool abre;
    } casos[] = {
        {"a newer version's", nuestra + 1, true, false},
        {"this version's", nuestra, false, true},
        {"a version before's", 0, true, true},
    };
    // The fixture's admin connection is closed before the loop; each case then creates its own
    // database in db_.
    admin_.Close();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // Every global that start-up touches is reset, so each case starts like a fresh process.
        ResetState();
        ModGlobal::testing::ResetGlobalsInicio();
        ModGlobal::testing::ResetGlobalsEstilos();
        shared_library::testing::ResetGlobal<MotorReportes>();
        // desde counts the boxes of earlier cases, so the checks below look only at this case's
        // boxes.
        const qsizetype desde = operator_.shown().size();
        db_ = ado::testing::CreateTestDatabase(DatabaseOptions());
        sqlite3* otro = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(db_.file).constData(), &otro), SQLITE_OK);
        ado::sqlite::RegisterFunctions(otro);
        // filas returns each row as its columns joined by "|". A failed prepare leaves st null,
        // the loop does not run, and an empty list comes back.
        const auto filas = [&](const char* sql) {
            QStringList leidas;
            sqlite3_stmt* st = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(otro, sql, -1, &st, nullptr), SQLITE_OK) << sql;
            while (st && sqlite3_step(st) == SQLITE_ROW) {
                QStringList columnas;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    columnas << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                leidas << columnas.join(QLatin1Char('|'));
            }
            sqlite3_finalize(st);
            return leidas;
        };
        QString preparar = QStringLiteral("PRAGMA user_version = %1;").arg(c.version);
        if (c.anterior)
            preparar += QStringLiteral("DROP INDEX IX_MV_ASIENTOS_ChequePropio;") +
                        apptest::SourceText("tests/payment_means/cheques_propios_vista_anterior.sql");
        ASSERT_EQ(sqlite3_exec(otro, preparar.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(otro);
        const char* esquema = "SELECT type, name, sql FROM sqlite_master ORDER BY type, name";
        // The schema and data_version are taken before start-up. data_version changes when another
        // connection commits, so an equal value afterwards shows start-up committed nothing.
        const QStringList antes = filas(esquema);
        const QStringList cambiosAntes = filas("PRAGMA data_version");

        bool terminado = false;
        // ProgramEnded is how start-up ends the program; catching it records that the database was
        // refused.
        try {
            Iniciar();
        } catch (const vb::ProgramEnded&) {
            terminado = true;
        }
        EXPECT_EQ(terminado, !c.abre);
        EXPECT_EQ(gDB().gOpenFlag, c.abre);
        if (!c.abre) {
            ASSERT_EQ(operator_.shown().size(), desde + 1);
            const vb::ShownBox& caja = operator_.shown().last();
            EXPECT_EQ(caja.title, QString::fromUtf8("Base de datos de una versión más nueva"));
            EXPECT_TRUE(caja.prompt.startsWith(
                QString::fromUtf8("La base de datos \"%1\" fue preparada por una versión más nueva del programa: lleva "
                                  "la versión %2 de su esquema, y este programa conoce hasta la versión %3.")
                    .arg(ado::sqlite::DatabaseFile(db_.name))
                    .arg(c.version)
                    .arg(nuestra)))
                << caja.prompt.toStdString();
            EXPECT_TRUE(caja.prompt.contains(QString::fromUtf8("No se ha grabado nada. Este puesto debe actualizarse")))
                << caja.prompt.toStdString();
            EXPECT_FALSE(caja.prompt.contains(QLatin1String("Verifique el Usuario"))) << caja.prompt.toStdString();
            // The low three bits hold the set of buttons; vbOKOnly means the box offers only OK.
            EXPECT_EQ(caja.buttons & 7, vb::vbOKOnly);
            // Nothing was committed into it, and its schema is the newer version's.
            EXPECT_EQ(filas("PRAGMA data_version"), cambiosAntes);
            EXPECT_EQ(filas(esquema), antes);
            EXPECT_EQ(filas("PRAGMA user_version"), QStringList{QString::number(c.version)});
            // No "-preparacion" file may be left beside the refused database.
            EXPECT_FALSE(QFileInfo::exists(db_.file + QStringLiteral("-preparacion")));
        } else {
            EXPECT_EQ(operator_.shown().size(), desde);
            // After preparing, the database carries this version's number, the current index
            // exists and the older view is gone, and one access row is logged.
            EXPECT_EQ(filas("PRAGMA user_version"), QStringList{QString::number(nuestra)});
            EXPECT_EQ(filas("SELECT type || ' ' || name FROM sqlite_master WHERE name IN "
                            "('IX_MV_ASIENTOS_ChequePropio', 'V_ChequesPropios')"),
                      QStringList{"index IX_MV_ASIENTOS_ChequePropio"});
            EXPECT_EQ(filas("SELECT COUNT(*) FROM Control_Acceso"), QStringList{"1"});
        }
        // For this version's case the schema must be exactly as before, since nothing needed
        // preparing.
        if (!c.anterior) EXPECT_EQ(filas(esquema), antes) << "nothing to prepare";
        sqlite3_close(otro);
        // The main connection is closed if start-up left it open, before the next case creates a
        // new database.
        if (gDB().gCnn.State() != ado::adStateClosed) gDB().gCnn.Close();
    }
}

TEST_F(Inicio, AnAlreadyOpenConnectionIsKeptAndTheRestStillRuns) {
    // Connect opens gDB before start-up, and the 30-second time-out set on it must survive. With a
    // connection already open, start-up reads no item, so gCaja stays empty, yet the configuration
    // still loads and the access is logged.
    Connect(gDB());
    gDB().gCnn.setCommandTimeout(30);
    QString cadena;
    long cursor = ado::adUseClient;
    ModGlobal::IniciarAplicacion(false, QStringLiteral(" ; @Caja=0003;"), cadena, cursor);
    EXPECT_EQ(ModGlobal::gCaja, "") << "the items are not read";
    EXPECT_EQ(gDB().gCnn.CommandTimeout(), 30);
    EXPECT_TRUE(ModGlobal::gConfiguracionCargada);
    EXPECT_EQ(Count(QStringLiteral("Control_Acceso")), 1);
}

TEST_F(Inicio, TheStatisticsDatabaseSetsTheTimeOut) {
    // A stored value such as 90 becomes both gTimeOut and the command time-out. 0, a missing key
    // and 70000 (above 65535) all keep the default of 360. A missing key is then stored as "0",
    // and other stored values are left as they were.
    const struct {
        const char* nombre;
        bool base;
        std::optional<const char*> guardado;
        int timeOut;
        QVariant despues;
    } casos[] = {
        {"stored 90", true, "90", 90, QStringLiteral("90")},
        {"stored 0", true, "0", 360, QStringLiteral("0")},
        {"missing key: written as 0", true, std::nullopt, 360, QStringLiteral("0")},
        {"beyond 16 bits", true, "70000", 360, QStringLiteral("70000")},
    };
    for (const auto& c : casos) {
        // Data globals are reset so that each case starts with no statistics connection open.
        data::testing::resetDataGlobals();
        CrearEstadisticas(c.guardado);
        Iniciar();
        EXPECT_EQ(ModGlobal::gTimeOut, c.timeOut) << c.nombre;
        EXPECT_EQ(gDB().gCnn.CommandTimeout(), c.timeOut) << c.nombre;
        EXPECT_TRUE(gDBEstadisticas().gOpenFlag) << c.nombre;
        // The statistics connection is closed before TimeOutGuardado reads the stored value
        // through a new one.
        gDBEstadisticas().gCnn.Close();
        EXPECT_EQ(TimeOutGuardado().toString(), c.despues.toString()) << c.nombre;
    }
}

TEST_F(Inicio, TheStatisticsPasswordIsASetting) {
    CrearEstadisticas("90");
    // With a wrong statistics password, start-up goes on with the default time-out and shows no
    // box.
    qputenv("MVPAGOS_STATS_PASSWORD", "otra");
    Iniciar();
    EXPECT_FALSE(gDBEstadisticas().gOpenFlag) << "a wrong password fails silently";
    EXPECT_EQ(ModGlobal::gTimeOut, 360);
    EXPECT_TRUE(operator_.shown().isEmpty());

    // With the variable unset, ClaveEstadisticas returns a fixed key.
    qunsetenv("MVPAGOS_STATS_PASSWORD");
    EXPECT_EQ(ModGlobal::ClaveEstadisticas(), "JY_YZFYCJOEPTDJ") << "existing installations keep working";
}

// A parameter string far beyond what the menu program writes ends start-up at
// once with a message, before anything reads it.
TEST_F(Inicio, AnOverlongParameterStringEndsStartUpWithAMessage) {
    // 1 << 20 adds 1,048,576 characters of "x" to the launcher line, so the length the message
    // reports begins with 1048.
    const QString parametros = LineaDelLanzador() + QStringLiteral("@ParametroAdicional=") +
                               QString(1 << 20, QLatin1Char('x')) + QLatin1Char(';');
    QString cadena;
    long cursor = ado::adUseClient;
    try {
        ModGlobal::IniciarAplicacion(false, parametros, cadena, cursor);
        ADD_FAILURE() << "start-up went on";
    } catch (const vb::ProgramEnded& fin) {
        EXPECT_EQ(fin.exitCode, 1);
    }
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_TRUE(operator_.shown().front().prompt.startsWith(QStringLiteral("La cadena de parámetros tiene 1048")));
    // The parameter string is refused before any connection is opened.
    EXPECT_FALSE(gDB().gOpenFlag);
}

// Without its configuration table, the operator's Abort ends start-up: the
// failed read is reported once (by the recordset open and by the reader), then
// one message, and no further key is read.
TEST_F(Inicio, AbortingTheConfigurationLoadEndsStartUpWithAMessage) {
    // Dropping TA_CONFIGURACION makes the configuration read fail, and fallback answers every box
    // with Abort.
    Exec(QStringLiteral("DROP TABLE TA_CONFIGURACION"));
    operator_.fallback(vb::vbAbort);
    try {
        Iniciar();
        ADD_FAILURE() << "start-up went on";
    } catch (const vb::ProgramEnded& fin) {
        EXPECT_EQ(fin.exitCode, 1);
    }
    QStringList titulos;
    for (const auto& box : operator_.shown()) titulos << box.title;
    SCOPED_TRACE(titulos.join(QLatin1Char('\n')).toStdString());
    // One box titled with " - Cfg " and one with " - AbrirRecordset " report the failed read; the
    // third box is the closing message.
    EXPECT_EQ(titulos.filter(QStringLiteral(" - Cfg ")).size(), 1);
    EXPECT_EQ(titulos.filter(QStringLiteral(" - AbrirRecordset ")).size(), 1);
    ASSERT_EQ(operator_.shown().size(), 3);
    EXPECT_TRUE(operator_.shown().back().prompt.startsWith(QStringLiteral("No se pudo cargar la configuración del sistema")));
    EXPECT_FALSE(ModGlobal::gConfiguracionCargada);
    EXPECT_EQ(Count(QStringLiteral("Control_Acceso")), 0) << "no access is logged";
}

}  // namespace
