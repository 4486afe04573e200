/*
 * ImpresionTest builds on DatabaseTest. Its SetUp runs the base set-up first, then copies every
 * .rpt file from the source tree's reports folder into the test's folder. It then gives the report
 * engine a connection string built from the test database's name and credentials, fixes
 * gPuestoUsuario and points the engine's mail folder into the test folder. ResetState clears the
 * globals of the data layer, the report engine, the configuration, start-up and the regional
 * settings. Tests arrange data with Exec, Config and Archivo, quote SQL values with Q, and can
 * read a produced PDF back as text with TextoPdf.
 */
#pragma once
// Test fixture of the voucher printing: a fresh embedded database
// (db/schema.sql) in the test's own application folder, the main
// data-access object connected to it, the project's report files deployed there,
// the report engine's logon, a scripted operator and a second connection for
// arranging rows.
#include "app/configuracion.h"
#include "app/inicio.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "app/db_test_fixture.h"
#include "platform/ado/ado.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/motor_reportes.h"
#include "testsupport/test_support.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"
#include "shared_library/testing/reset.h"
#include "platform/vb/testing/regional.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace impresiontest {

// Every value the tests place inside SQL text goes through this, with the single quote as
// delimiter, so names such as "D'Angelo" reach the table as data.
inline QString Q(const QString& texto) { return DB_Dll::SQLValue(texto, QStringLiteral("'")); }

class ImpresionTest : public datatest::DatabaseTest {
protected:
    void SetUp() override {
        // The base set-up comes first, so the test's home folder and database exist before any
        // files are copied into that folder.
        datatest::DatabaseTest::SetUp();
        // An ASSERT inside SetUp ends the set-up at the first report file that can't be copied,
        // and gtest then skips the test body.
        for (const QString& archivo : QDir(testsupport::sourcePath("reports")).entryList({"*.rpt"}))
            ASSERT_TRUE(QFile::copy(testsupport::sourcePath("reports/" + archivo), Carpeta(archivo)));
        // The report engine logs on with the test database's own name, login and password, so
        // reports read the rows each test arranged.
        ModGlobal::gConexionReportes = "DSN=" + db_.name + "; UID=" + db_.login + "; PWD=" + db_.password;
        // This is a fixed workstation and user, so the value does not depend on the machine the
        // tests run on.
        ModGlobal::gPuestoUsuario = QStringLiteral("PC1|ANA");
        gMotorReportes().CarpetaCorreo(Carpeta("correo"));
    }

    void ResetState() override {
        data::testing::resetDataGlobals();
        shared_library::testing::ResetGlobal<MotorReportes>();
        ModGlobal::testing::ResetGlobalsConfiguracion();
        ModGlobal::testing::ResetGlobalsInicio();
        vb::testing::ResetRegionalSettings();
    }

    QString Carpeta(const QString& archivo = {}) const { return QDir(home_.path()).filePath(archivo); }
    // This has the same format as comanderatest::PuestoActual: the machine name and Windows user
    // joined by '|'.
    static QString Puesto() { return libSistema().NombreEquipo() + "|" + libSistema().UsuarioWindows(); }

    void Config(const QString& clave, const QString& valor) {
        Exec("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES (" + Q(clave) + ", " + Q(valor) + ")");
    }
    // This creates an empty file. The tests only need it to exist, and the file closes when f goes
    // out of scope.
    void Archivo(const QString& nombre) {
        QFile f(Carpeta(nombre));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // The external pdftotext tool writes the text to standard output, keeping the page layout. A
    // run that does not finish within 30 seconds fails the check but still returns whatever output
    // was read, possibly nothing.
    static QString TextoPdf(const QString& pdf) {
        QProcess p;
        p.start("pdftotext", {"-layout", pdf, "-"});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

}  // namespace impresiontest
