/*
 * Tests how the suite's other programs are launched. MenuExes passes the current connection, user
 * and cash box to the started program as a single parameter string. RutaPrograma admits only
 * programs of the application folder, and failures are reported and logged without the password.
 * The fixture points the error log at a temporary application folder and creates there a program
 * named MvTablas that records the arguments it receives, which ArgumentosRecibidos reads back.
 * Conexion fills the gDB fields the launcher reads, and TearDown resets the data, start-up and
 * access globals and the log folder.
 */
#include "app/lanzador.h"
#include "platform/vb/testing/scripted_operator.h"
#include "app/testing/reset.h"
#include "app/testing/seams.h"
#include "data/testing/reset.h"

#include "app/acceso.h"
#include "app/inicio.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "data/test_programa.h"
#include "platform/vb/interaction.h"
#include "testsupport/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

class Lanzador : public ::testing::Test {
protected:
    void SetUp() override {
        ModGlobal::testing::SetCarpetaLogErrores(home.path());
        programa = home.file("MvTablas");
        testprog::CrearProgramaQueAnota(programa);
    }
    void TearDown() override {
        data::testing::resetDataGlobals();
        ModGlobal::testing::ResetGlobalsInicio();
        ModGlobal::testing::ResetGlobalsAcceso();
        ModGlobal::testing::SetCarpetaLogErrores(QString());
    }

    void Conexion(const QString& servidor, const QString& base, const QString& usuario, const QString& clave) {
        gDB().gServidor = servidor;
        gDB().gDBName = base;
        gDB().gUsuario = usuario;
        gDB().gUserPassWord = clave;
    }

    testsupport::AppHome home;
    vb::testing::ScriptedOperator op;
    QString programa;
};

// Each case sets the values the launcher reads, launches MvTablas, and reads each item back from
// its single argument with LeerItemParametro; "ausente" marks an item the line lacks. A blank in
// the additional parameter keeps only what follows it: "ABM V_TA_RUBROS" gives "V_TA_RUBROS",
// which is also written back into adicional. An "=" inside the password is lost on reading.
TEST_F(Lanzador, TheStartedProgramReadsBackEveryValue) {
    const struct {
        const char* nombre;
        const char *servidor, *base, *usuario, *clave, *adicional, *logeado, *caja;
        // what the reader gets: server, database, login, password, additional, suite user, cash box
        QStringList leidos;
        const char* adicionalDespues;
    } casos[] = {
        {"the launcher's line", "SRV", "base", "sa", "s3cr3t", "", "juan", "0002",
         {"SRV", "base", "sa", "s3cr3t", "", "juan", "0002"}, ""},
        {"an additional parameter", "SRV\\INST", "base", "sa", "x", "V_TA_RUBROS", "juan", "1",
         {"SRV\\INST", "base", "sa", "x", "V_TA_RUBROS", "juan", "1"}, "V_TA_RUBROS"},
        {"a blank in the additional parameter", "SRV", "base", "sa", "x", "ABM V_TA_RUBROS", "juan", "1",
         {"SRV", "base", "sa", "x", "V_TA_RUBROS", "juan", "1"}, "V_TA_RUBROS"},
        {"shell characters travel as text", "SRV", "base", "sa", "$(touch x)`touch y`|&", "", "ju an", "1",
         {"SRV", "base", "sa", "$(touch x)`touch y`|&", "", "ju an", "1"}, ""},
        {"another item's name in the password", "SRV", "base", "sa", "pa@Caja=9x", "", "juan", "0002",
         {"SRV", "base", "sa", "pa@Caja9x", "", "juan", "0002"}, ""},
        {"an \"=\" in the password is lost", "SRV", "base", "sa", "p=q", "", "juan", "1",
         {"SRV", "base", "sa", "pq", "", "juan", "1"}, ""},
    };
    for (const auto& c : casos) {
        // The record of the previous launch is removed, so the arguments read below can only come
        // from this case.
        QFile::remove(programa + QStringLiteral(".args"));
        Conexion(QString::fromUtf8(c.servidor), QString::fromUtf8(c.base), QString::fromUtf8(c.usuario),
                 QString::fromUtf8(c.clave));
        ModGlobal::gUsuarioLogeado = QString::fromUtf8(c.logeado);
        ModGlobal::gCaja = QString::fromUtf8(c.caja);
        QString texto = QStringLiteral("SHELL:MvTablas");
        QString adicional = QString::fromUtf8(c.adicional);
        long proceso = 0;
        ModGlobal::MenuExes(texto, adicional, proceso);
        // A process number above 0 means the program was started.
        EXPECT_GT(proceso, 0) << c.nombre;
        EXPECT_EQ(adicional, QString::fromUtf8(c.adicionalDespues)) << c.nombre;

        const auto argumentos = testprog::ArgumentosRecibidos(programa);
        ASSERT_TRUE(argumentos.has_value()) << c.nombre;
        ASSERT_EQ(argumentos->size(), 1) << c.nombre << ": the parameter string is one argument";
        const QString linea = argumentos->first();
        // The line begins with a blank and carries no @Menu item.
        EXPECT_TRUE(linea.startsWith(QLatin1Char(' '))) << c.nombre;
        EXPECT_FALSE(linea.contains(QLatin1String("@Menu"), Qt::CaseInsensitive)) << c.nombre;
        QStringList leidos;
        for (const char* item :
             {"@Server", "@DbName", "@Usuario", "@Password", "@ParametroAdicional", "@UsuarioLogeado", "@Caja"})
            leidos << ModGlobal::LeerItemParametro(linea, QLatin1String(item), QStringLiteral("ausente"));
        EXPECT_EQ(leidos, c.leidos) << c.nombre;
    }
    EXPECT_TRUE(op.shown().isEmpty());
    // Files x and y would exist only if a shell had run the commands written in the password.
    EXPECT_FALSE(QFileInfo::exists(home.file("x")));
    EXPECT_FALSE(QFileInfo::exists(home.file("y")));
}

// Accepted: the bare name, with or without "SHELL:" in any case, and the full folder path written
// with backslashes. Refused with error 75: an absolute path elsewhere, "..", a subfolder, and an
// empty name.
TEST_F(Lanzador, OnlyProgramsOfTheApplicationFolderAreStarted) {
    // The canonical folder is rewritten with backslashes to build an accepted full path in that
    // form.
    const QString carpeta = QDir(home.path()).canonicalPath();
    QString rutaConBarras = carpeta;
    rutaConBarras.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QDir(home.path()).mkdir(QStringLiteral("sub"));
    const struct {
        QString texto;
        bool admitido;
    } casos[] = {
        {QStringLiteral("SHELL:MvTablas"), true},
        {QStringLiteral("shell:MvTablas"), true},
        {QStringLiteral("MvTablas"), true},
        {QStringLiteral("SHELL:") + rutaConBarras + QStringLiteral("\\MvTablas"), true},
        {QStringLiteral("SHELL:\\bin\\sh"), false},
        {QStringLiteral("SHELL:../MvTablas"), false},
        {QStringLiteral("SHELL:sub/MvTablas"), false},
        {QStringLiteral("SHELL:") + rutaConBarras + QStringLiteral("\\..\\MvTablas"), false},
        {QStringLiteral("SHELL:"), false},
    };
    for (const auto& c : casos) {
        try {
            const QString ruta = ModGlobal::RutaPrograma(c.texto);
            EXPECT_TRUE(c.admitido) << c.texto.toStdString() << " gave " << ruta.toStdString();
            // Canonical paths are compared, so a relative or backslashed form still names the same
            // file.
            EXPECT_EQ(QFileInfo(ruta).canonicalFilePath(), QFileInfo(programa).canonicalFilePath())
                << c.texto.toStdString();
        } catch (const vb::VbError& e) {
            EXPECT_FALSE(c.admitido) << c.texto.toStdString();
            EXPECT_EQ(e.Number, 75) << c.texto.toStdString();
        }
    }
}

// Error 53 comes from a missing program and 75 from a refused path. After Ignore, a second
// critical box says the option is not implemented; after Abort, only the error box appears. No box
// title, prompt or error log line may contain the password.
TEST_F(Lanzador, AProgramThatCannotBeStartedIsReportedWithoutThePassword) {
    Conexion(QStringLiteral("SRV"), QStringLiteral("base"), QStringLiteral("sa"), QStringLiteral("clave-secreta"));
    const struct {
        const char* texto;
        int respuesta;
        long numero;
        bool noImplementada;
    } casos[] = {
        {"SHELL:MvNoExiste", vb::vbIgnore, 53, true},
        {"SHELL:\\bin\\sh", vb::vbIgnore, 75, true},
        {"SHELL:MvNoExiste", vb::vbAbort, 53, false},
    };
    for (const auto& c : casos) {
        vb::testing::ScriptedOperator operador;
        // The scripted operator gives this case's answer to the error box.
        operador.answers({c.respuesta});
        QString texto = QString::fromUtf8(c.texto);
        QString adicional;
        long proceso = 0;
        ModGlobal::MenuExes(texto, adicional, proceso);
        ASSERT_EQ(operador.shown().size(), c.noImplementada ? 2 : 1) << c.texto;
        EXPECT_TRUE(operador.shown().first().prompt.contains(QStringLiteral("(%1)").arg(c.numero))) << c.texto;
        EXPECT_TRUE(operador.shown().first().title.contains(QLatin1String("MenuExes"))) << c.texto;
        if (c.noImplementada) {
            EXPECT_EQ(operador.shown().last().prompt,
                      "Opcion no Implementada!\rComuniquese con su proveedor de sistemas");
            EXPECT_EQ(operador.shown().last().buttons, vb::vbCritical);
            EXPECT_EQ(operador.shown().last().title, "Atención");
        }
        for (const vb::ShownBox& caja : operador.shown())
            EXPECT_FALSE(caja.prompt.contains(QLatin1String("clave-secreta")) ||
                         caja.title.contains(QLatin1String("clave-secreta")));
    }
    QFile log(ModGlobal::RutaLogErrores());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray contenido = log.readAll();
    EXPECT_TRUE(contenido.contains("MenuExes"));
    EXPECT_FALSE(contenido.contains("clave-secreta"));
}

}  // namespace
