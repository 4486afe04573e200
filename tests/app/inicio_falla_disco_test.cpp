// Start-up on an embedded database whose disk fails while the connection opens
// (a full disk, a read or write that failed, the journal's index refused), or whose damage the check made on
// opening finds: the operator is told what failed, in one box and without the
// login advice; the program ends.
#include "app/inicio.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"
#include "shared_library/testing/reset.h"

#include "app/app_db_test.h"
#include "app/estilos.h"
#include "app/lanzador.h"
#include "platform/ado/shell_words.h"
#include "platform/sqlite/testing/seams.h"
#include "platform/sqlite/sqlite_admin.h"
#include "platform/sqlite/sqlite_files.h"
#include "shared_library/motor_reportes.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <fcntl.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class InicioConFallaDeDisco : public apptest::DatabaseTest {
protected:
    void SetUp() override {
        apptest::DatabaseTest::SetUp();
        data::testing::resetDataGlobals();  // start-up makes its own connection
    }
    void Iniciar() {
        QString cadena;
        long cursor = ado::adUseClient;
        try {
            ModGlobal::IniciarAplicacion(false,
                                         ModGlobal::ArmarParametros(QStringLiteral("(localdb)"), db_.name, db_.login,
                                                                    db_.password, QString(), QStringLiteral("juan"),
                                                                    QStringLiteral("0002")),
                                         cadena, cursor);
            ADD_FAILURE() << "start-up went on";
        } catch (const vb::ProgramEnded& fin) {
            EXPECT_EQ(fin.exitCode, 1);
        }
    }

    void TearDown() override {
        ado::testing::ClearFaults();
        ModGlobal::testing::ResetGlobalsInicio();
        ModGlobal::testing::ResetGlobalsEstilos();
        shared_library::testing::ResetGlobal<MotorReportes>();
        apptest::DatabaseTest::TearDown();
    }
};

TEST_F(InicioConFallaDeDisco, ADiskThatFailsWhileTheConnectionOpensIsToldAsSuchWithoutLoginAdvice) {
    const QString disco = QString::fromUtf8("Falla del disco de la base de datos");
    const struct {
        const char* caso;
        int codigoSqlite;  // SQLite's extended result code of the failure; 0: the disk refuses every read
        const char* titulo;
        const char* dicho;
    } casos[] = {
        // The system refused the journal's index, the device did not fail: told as what it is.
        {"the journal's index cannot grow", 4874 /* SQLITE_IOERR_SHMSIZE */, " Error de Conexion a Base de Datos",
         "No se pudo abrir la base de datos \"%1\": el sistema rechazó una operación sobre sus archivos"},
        {"a write that failed", 778 /* SQLITE_IOERR_WRITE */, "Falla del disco de la base de datos",
         "El disco que guarda la base de datos \"%1\" falló"},
        {"the first read of the file", 0, "Falla del disco de la base de datos",
         "El disco que guarda la base de datos \"%1\" falló"},
        {"a full disk", 13 /* SQLITE_FULL */, " Error de Conexion a Base de Datos",
         "No se pudo abrir la base de datos \"%1\": el disco que la guarda está lleno"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const int desde = operator_.shown().size();
        data::testing::resetDataGlobals();
        if (c.codigoSqlite != 0)
            ado::testing::FailRead(QStringLiteral("journal_mode"), c.codigoSqlite);
        else
            ado::testing::FailDiskReads(db_.file, 1);
        Iniciar();
        EXPECT_TRUE(ado::testing::FaultFired());
        ado::testing::ClearFaults();
        ASSERT_EQ(operator_.shown().size(), desde + 1);
        const vb::ShownBox& caja = operator_.shown().last();
        EXPECT_EQ(caja.title, QString::fromUtf8(c.titulo));
        EXPECT_TRUE(caja.prompt.startsWith(QString::fromUtf8(c.dicho).arg(ado::sqlite::DatabaseFile(db_.name))))
            << caja.prompt.toStdString();
        if (caja.title == disco) {
            // The file stays as it is, and no copy is put over it before the disk is checked.
            EXPECT_TRUE(caja.prompt.contains(QStringLiteral("El archivo quedó como estaba."))) << caja.prompt.toStdString();
            EXPECT_TRUE(caja.prompt.contains(QStringLiteral("No restaure ninguna copia de seguridad antes de que el "
                                                            "disco esté revisado")))
                << caja.prompt.toStdString();
            EXPECT_FALSE(caja.prompt.contains(QLatin1String("mvpagos-db check"))) << caja.prompt.toStdString();
        }
        EXPECT_FALSE(caja.prompt.contains(QLatin1String("Verifique el Usuario"))) << caja.prompt.toStdString();
        EXPECT_FALSE(caja.prompt.contains(QLatin1String("Intentarlo Nuevamente"))) << caja.prompt.toStdString();
        EXPECT_EQ(caja.buttons & 7, vb::vbOKOnly);
        EXPECT_FALSE(gDB().gOpenFlag);
    }
}

// A database that another program holds to itself while the workstation starts
// (a restore writes into it): once the opening's wait is over, the operator is
// told that program holds it, without the login's checklist.
TEST_F(InicioConFallaDeDisco, ADatabaseHeldByARestoreIsToldAsHeldNotAsAFailedLogin) {
    admin_.Close();
    sqlite3* restauracion = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(db_.file).constData(), &restauracion, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(restauracion, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    gDB().gCnn.setConnectionTimeout(1);
    Iniciar();
    sqlite3_close(restauracion);
    ASSERT_EQ(operator_.shown().size(), 1);
    const vb::ShownBox& caja = operator_.shown().first();
    EXPECT_TRUE(caja.prompt.startsWith(
        QString::fromUtf8("No se pudo abrir la base de datos \"%1\": otro programa la tiene tomada para sí solo")
            .arg(ado::sqlite::DatabaseFile(db_.name))))
        << caja.prompt.toStdString();
    EXPECT_TRUE(caja.prompt.contains(QLatin1String("\"mvpagos-db restore\""))) << caja.prompt.toStdString();
    // The seconds that passed: the time-out's one at least.
    const QRegularExpressionMatch espera =
        QRegularExpression(QString::fromUtf8("no la liberó en (\\d+) segundos?\\.")).match(caja.prompt);
    ASSERT_TRUE(espera.hasMatch()) << caja.prompt.toStdString();
    EXPECT_GE(espera.captured(1).toInt(), 1);
    EXPECT_FALSE(caja.prompt.contains(QLatin1String("Verifique el Usuario"))) << caja.prompt.toStdString();
    EXPECT_EQ(caja.buttons & 7, vb::vbOKOnly);
    EXPECT_FALSE(gDB().gOpenFlag);
}

// A database that a restore is writing bears its mark and is held by it: once
// the opening's wait is over, the operator is told that the restore of that copy
// is at work, never that it was cut short.
TEST_F(InicioConFallaDeDisco, ADatabaseThatARestoreIsWritingIsToldAsSuchNotAsCutShort) {
    admin_.Close();
    const QString copia = QStringLiteral("/copias/empresa-lunes.db");
    const int restauracion = ::open(QFile::encodeName(db_.file).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(restauracion, 0);
    // SQLite's lock bytes, taken as the restore takes them, then its mark.
    struct flock toma {};
    toma.l_type = F_WRLCK;
    toma.l_whence = SEEK_SET;
    toma.l_start = 0x40000000;
    toma.l_len = 512;
    ASSERT_EQ(::fcntl(restauracion, F_OFD_SETLK, &toma), 0);
    const QByteArray marca = ado::sqlite::RestoreMark(copia);
    ASSERT_EQ(::pwrite(restauracion, marca.constData(), size_t(marca.size()), 0), marca.size());
    gDB().gCnn.setConnectionTimeout(1);
    Iniciar();
    ::close(restauracion);
    ASSERT_EQ(operator_.shown().size(), 1);
    const vb::ShownBox& caja = operator_.shown().first();
    const QString archivo = ado::sqlite::DatabaseFile(db_.name);
    EXPECT_TRUE(caja.prompt.startsWith(QString::fromUtf8("No se pudo abrir la base de datos \"%1\": una restauración de la "
                                                         "copia de seguridad \"%2\" (\"mvpagos-db restore\") la está "
                                                         "escribiendo, y no terminó en ")
                                           .arg(archivo, copia)))
        << caja.prompt.toStdString();
    const QRegularExpressionMatch espera =
        QRegularExpression(QString::fromUtf8("no terminó en (\\d+) segundos?\\.")).match(caja.prompt);
    ASSERT_TRUE(espera.hasMatch()) << caja.prompt.toStdString();
    EXPECT_GE(espera.captured(1).toInt(), 1);
    EXPECT_FALSE(caja.prompt.contains(QString::fromUtf8("se cortó"))) << caja.prompt.toStdString();
    EXPECT_FALSE(caja.prompt.contains(QLatin1String("Verifique el Usuario"))) << caja.prompt.toStdString();
    EXPECT_EQ(caja.buttons & 7, vb::vbOKOnly);
    EXPECT_FALSE(gDB().gOpenFlag);
}

// A database that a restore cut short left marked as no database: the operator
// is told that a restore was cut short and what the administrator runs, without
// the login's checklist.
TEST_F(InicioConFallaDeDisco, ADatabaseThatARestoreCutShortIsToldAsSuch) {
    admin_.Close();
    const QString copia = QStringLiteral("/copias/empresa-lunes.db");
    {
        QFile f(db_.file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray marca = ado::sqlite::RestoreMark(copia);
        ASSERT_EQ(f.write(marca), marca.size());
    }
    Iniciar();
    ASSERT_EQ(operator_.shown().size(), 1);
    const vb::ShownBox& caja = operator_.shown().first();
    const QString archivo = ado::sqlite::DatabaseFile(db_.name);
    EXPECT_TRUE(caja.prompt.startsWith(QString::fromUtf8("No se pudo abrir la base de datos \"%1\": una restauración").arg(archivo)))
        << caja.prompt.toStdString();
    EXPECT_TRUE(caja.prompt.contains(QString::fromUtf8("se cortó antes de terminar"))) << caja.prompt.toStdString();
    EXPECT_TRUE(caja.prompt.contains(QStringLiteral("con la misma copia, \"%1\": mvpagos-db restore %2 %3")
                                              .arg(copia, ado::ShellQuoted(copia), ado::ShellQuoted(archivo))))
        << caja.prompt.toStdString();
    EXPECT_FALSE(caja.prompt.contains(QLatin1String("Verifique el Usuario"))) << caja.prompt.toStdString();
    EXPECT_EQ(caja.buttons & 7, vb::vbOKOnly);
    EXPECT_FALSE(gDB().gOpenFlag);
}

// A journal left beside a file whose page of the accounts a failing disk
// overwrote: the check made when the journal is played back finds the damage,
// which is told in the program's box about it, not as a failed login.
TEST_F(InicioConFallaDeDisco, DamageFoundWhileTheConnectionOpensIsNoFailedLogin) {
    admin_.Close();
    ASSERT_TRUE(datatest::DanarPaginas(db_.file, db_.connectionString(), {QStringLiteral("MA_CUENTAS")}));
    const QString diario = db_.file + QStringLiteral("-wal");
    const QString copia = db_.file + QStringLiteral("-wal-copia");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(db_.file).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "PRAGMA wal_autocheckpoint = 0", nullptr, nullptr, nullptr);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE diario_de_prueba (x); INSERT INTO diario_de_prueba VALUES (1)", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        ASSERT_TRUE(QFile::copy(diario, copia));  // as a crash would leave it
        sqlite3_close(db);
    }
    QFile::remove(diario);
    ASSERT_TRUE(QFile::copy(copia, diario));

    Iniciar();
    ASSERT_EQ(operator_.shown().size(), 1);
    const vb::ShownBox& caja = operator_.shown().first();
    EXPECT_EQ(caja.title, QString::fromUtf8("Base de datos dañada"));
    EXPECT_TRUE(caja.prompt.contains(QStringLiteral("mvpagos-db check %1 y").arg(ado::ShellQuoted(db_.file)))) << caja.prompt.toStdString();
    EXPECT_FALSE(caja.prompt.contains(QLatin1String("Verifique el Usuario"))) << caja.prompt.toStdString();
    EXPECT_FALSE(gDB().gOpenFlag);
}

}  // namespace
