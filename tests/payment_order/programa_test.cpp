// The MvPagos program itself, started as the suite's menu program starts it.
#include "app/lanzador.h"
#include "lookup/definiciones.h"
#include "platform/ado/ado.h"
#include "platform/sqlite/sqlite_admin.h"
#include "platform/sqlite/testing/test_database.h"
#include "payment_order/servicios.h"
#include "testsupport/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTranslator>
#include <QProcess>
#include <QThread>

namespace {

// The password set on the statistics database's login and also handed to the program through its
// environment; the program's statistics connection can only open if the two match.
constexpr auto kClaveEstadisticas = "clave-de-estadisticas";

// Runs the query and returns the first column of its first row, or a null QVariant when no row
// comes back; toInt() turns that null into 0, so the polling loops below read "no row yet" as a
// count of zero.
QVariant Valor(ado::Connection& cn, const QString& sql) {
    auto rs = cn.Execute(sql);
    return rs->Eof() ? QVariant() : rs->value(0);
}

TEST(ProgramaMvPagos, StartsOnAParameterStringConnectsAndLogsItsAccess) {
    testsupport::AppHome home;
    ado::testing::TestDatabaseOptions demo;
    demo.demo = true;
    // The demo database is the one the program connects to; its access log is polled below.
    const auto db = ado::testing::CreateTestDatabase(demo);
    ado::testing::TestDatabaseOptions estadisticas;
    estadisticas.name = QStringLiteral("VK_ESTADISTICAS");
    const auto vk = ado::testing::CreateTestDatabase(estadisticas);
    // Gives the second database a login whose password is the constant, so only the value passed
    // in MVPAGOS_STATS_PASSWORD can open it.
    ado::sqlite::SetLogin(vk.file, QStringLiteral("VK_ESTADISTICAS"), QLatin1String(kClaveEstadisticas),
                          ado::testing::kTestLoginIterations);

    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    // Points the program at this test's own home directory, which is where consultas.vkl is looked
    // for afterwards.
    entorno.insert(QStringLiteral("MVPAGOS_HOME"), home.path());
    // The offscreen platform lets the program build its windows without a display.
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    entorno.insert(QStringLiteral("MVPAGOS_STATS_PASSWORD"), QLatin1String(kClaveEstadisticas));
    QProcess programa;
    programa.setProcessEnvironment(entorno);
    // ForwardedErrorChannel passes the program's stderr through to the test's own, so start-up
    // errors show in the test log.
    programa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The parameter string as a shell hands it over when it is not quoted: split at blanks.
    const QString parametros = ModGlobal::ArmarParametros(QStringLiteral("(localdb)"), db.name, db.login,
                                                          db.password, QString(), QStringLiteral("juan"),
                                                          QStringLiteral("0002"));
    // Splitting with SkipEmptyParts means runs of blanks in the string produce no empty arguments.
    programa.start(QStringLiteral(MV_PROGRAMA), parametros.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    ASSERT_TRUE(programa.waitForStarted(10000));

    ado::Connection cn;
    cn.Open(db.connectionString());
    QElapsedTimer reloj;
    reloj.start();
    int filas = 0;
    // Polls every 50 ms until the program has written its access row, has exited, or 30 seconds
    // have passed; whichever condition stops the loop, filas keeps the last count read.
    while ((filas = Valor(cn, QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toInt()) == 0 &&
           programa.state() == QProcess::Running && reloj.elapsed() < 30000)
        QThread::msleep(50);
    // Read before kill(), so an exit during start-up is told apart from the kill that follows.
    const bool sigueAbierto = programa.state() == QProcess::Running;
    // The program keeps running once started, so it is killed here, and waitForFinished reaps it
    // before the checks.
    programa.kill();
    programa.waitForFinished(10000);

    EXPECT_TRUE(sigueAbierto) << "the program ended during start-up";
    // Exactly one access row, carrying the form name and the database login, is the trace of a
    // single successful start.
    ASSERT_EQ(filas, 1);
    EXPECT_EQ(Valor(cn, QStringLiteral("SELECT Formulario FROM Control_Acceso")).toString(), "MVPAGOS");
    EXPECT_EQ(Valor(cn, QStringLiteral("SELECT NombreUsuario FROM Control_Acceso")).toString(), db.login);
    cn.Close();

    const QFileInfo consultas(home.file("consultas.vkl"));
    ASSERT_TRUE(consultas.isFile()) << "the lookups' definition file is created";
    EXPECT_GT(consultas.size(), 0);
    // The lookups' file is made of fixed-length records, so its size must be a non-zero multiple
    // of RegistroConsulta::kLargo.
    EXPECT_EQ(consultas.size() % ModGlobal::RegistroConsulta::kLargo, 0);

    ado::Connection vkcn;
    // Opens the statistics database with the known login and password, then reads the TimeOut
    // setting the program is expected to have recorded there.
    vkcn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =VK_ESTADISTICAS;UId=VK_ESTADISTICAS;Pwd=") +
              QLatin1String(kClaveEstadisticas) + QLatin1Char(';'));
    EXPECT_EQ(Valor(vkcn, QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'TimeOut'")).toString(), "0")
        << "the statistics connection opened with the configured password and recorded the time-out";
}

// Words of the parameter string that look like Qt's options stay text of the
// string, and the password no longer shows among the process's arguments once
// start-up has read it.
TEST(ProgramaMvPagos, TheParameterStringIsTheProgramsOwnAndItsPasswordIsHidden) {
    testsupport::AppHome home;
    ado::testing::TestDatabaseOptions demo;
    demo.demo = true;
    const auto db = ado::testing::CreateTestDatabase(demo);

    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("MVPAGOS_HOME"), home.path());
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess programa;
    programa.setProcessEnvironment(entorno);
    programa.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString parametros = ModGlobal::ArmarParametros(QStringLiteral("(localdb)"), db.name, db.login, db.password,
                                                          QStringLiteral("-platform xyz -style nada -stylesheet x.qss"),
                                                          QStringLiteral("juan"), QStringLiteral("0002"));
    programa.start(QStringLiteral(MV_PROGRAMA), parametros.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    ASSERT_TRUE(programa.waitForStarted(10000));

    ado::Connection cn;
    cn.Open(db.connectionString());
    QElapsedTimer reloj;
    reloj.start();
    int filas = 0;
    while ((filas = Valor(cn, QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")).toInt()) == 0 &&
           programa.state() == QProcess::Running && reloj.elapsed() < 30000)
        QThread::msleep(50);
    // Linux's /proc/<pid>/cmdline holds the running process's arguments separated by NUL bytes; it
    // is read before the kill. If the file cannot be opened, argumentos stays empty and the ASSERT
    // below fails.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(programa.processId()));
    const QByteArray argumentos = cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
    const bool sigueAbierto = programa.state() == QProcess::Running;
    programa.kill();
    programa.waitForFinished(10000);

    EXPECT_TRUE(sigueAbierto) << "the program ended during start-up (exit " << programa.exitCode() << ")";
    EXPECT_EQ(filas, 1);
    ASSERT_FALSE(argumentos.isEmpty());
    // The password must not appear in the arguments read after start-up.
    EXPECT_FALSE(argumentos.contains(db.password.toUtf8())) << "the password shows in the process list";
    // "-platform" comes from the fifth field of the parameter string and must remain among the
    // arguments.
    EXPECT_TRUE(argumentos.contains("-platform")) << "the other arguments stay as given";
}

}  // namespace

TEST(ProgramaMvPagos, QtsOwnDialogsSpeakSpanish) {
    // A null return means Qt's Spanish translation could not be loaded.
    QTranslator* traduccion = InstalarTraduccionQt();
    ASSERT_NE(traduccion, nullptr) << "Qt's Spanish translation (qt6-translations-l10n) is missing";
    EXPECT_EQ(QCoreApplication::translate("QPrintPreviewDialog", "Print"), QStringLiteral("Imprimir"));
    // The file dialog's accept button of a save, and the standard Save button of a box.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Save"), QStringLiteral("&Guardar"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("Guardar"));
    // Removing the translator keeps later tests in this process from seeing Spanish texts.
    QCoreApplication::removeTranslator(traduccion);
}
