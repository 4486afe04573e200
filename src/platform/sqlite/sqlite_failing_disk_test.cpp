// A failing disk told from a damaged file: the engine marks each error of a
// database's file with what failed, counts it for the thread whose connection
// met it, and writes nothing into a file whose read failed.
#include "platform/ado/engine_notices.h"
#include "platform/sqlite/testing/test_faults.h"
#include "platform/sqlite/sqlite_errors.h"
#include "platform/sqlite/testing/test_database.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace {

using ado::FallaArchivo;

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A database of 3,000 rows over many pages, made with SQLite alone; its journal
// written back, so that the file holds every page.
QString makeFile(const QString& folder) {
    const QString file = QDir(folder).filePath(QStringLiteral("disco.db"));
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT); "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                 "INSERT INTO t SELECT i, printf('%0500d', i) FROM n; PRAGMA wal_checkpoint(TRUNCATE);",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return file;
}

// Overwrites the root page of table t as a disk that wrote garbage leaves it.
void damageTable(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_master WHERE name = 't'", -1, &st, nullptr);
    sqlite3_step(st);
    const int page = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(qint64(page - 1) * 4096));
    ASSERT_EQ(f.write(QByteArray(4096, '\x5a')), 4096);
}

// Runs `sql` on a fresh connection to `file`; the errors it left.
ado::Errors readOn(const QString& file, const QString& sql, const std::function<void()>& beforeReading = {}) {
    auto engine = ado::sqlite::MakeTrustedEngine(file);
    ado::Errors errors;
    engine->open(ado::ConnectionSettings{}, errors);
    if (beforeReading) beforeReading();
    try {
        engine->execute(sql, errors);
    } catch (const vb::VbError&) {
    }
    ado::testing::QuitarFalla();
    engine->close();
    return errors;
}

TEST(FailingDisk, SqliteFailuresAreClassifiedByWhatFailed) {
    const struct {
        int code;
        int readErrno;  // a read of the file that failed before, or 0
        FallaArchivo expected;
    } cases[] = {
        {SQLITE_CORRUPT, 0, FallaArchivo::Danada},
        {SQLITE_NOTADB, 0, FallaArchivo::Danada},
        {SQLITE_CORRUPT_INDEX, 0, FallaArchivo::Danada},
        // SQLite calls the file malformed after the disk refused a read of it.
        {SQLITE_CORRUPT, EIO, FallaArchivo::Disco},
        {SQLITE_NOTADB, EIO, FallaArchivo::Disco},
        {SQLITE_IOERR_READ, 0, FallaArchivo::Disco},
        {SQLITE_IOERR_CORRUPTFS, EIO, FallaArchivo::Disco},
        {SQLITE_IOERR_WRITE, 0, FallaArchivo::Disco},
        {SQLITE_IOERR_FSYNC, 0, FallaArchivo::Disco},
        {SQLITE_FULL, 0, FallaArchivo::DiscoLleno},
        {SQLITE_IOERR_NOMEM, 0, FallaArchivo::Ninguna},
        {SQLITE_BUSY, EIO, FallaArchivo::Retenida},
        {SQLITE_LOCKED_SHAREDCACHE, 0, FallaArchivo::Retenida},
        {SQLITE_CONSTRAINT_UNIQUE, 0, FallaArchivo::Ninguna},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " after a read failing with " + std::to_string(c.readErrno));
        EXPECT_EQ(ado::sqlite::ClasificarFalla(c.code, c.readErrno), c.expected);
    }
}

// Reads of the file that the disk refuses, from the first read of a statement or
// in its middle: SQLite calls the file malformed, and it is told as a failing
// disk, with the system's words; the file is left byte for byte as it was.
TEST(FailingDisk, AReadTheDiskRefusesIsToldAsTheDiskAndTheFileIsLeftAsItIs) {
    testsupport::AppHome home;
    const QString file = makeFile(home.path());
    const QByteArray before = bytesOf(file);
    for (const int from : {1, 4}) {
        SCOPED_TRACE("reads failing from the read " + std::to_string(from));
        const quint64 failures = ado::ErroresBaseDanada();
        const ado::Errors errors = readOn(file, QStringLiteral("SELECT MAX(b) FROM t"),
                                          [&] { ado::testing::FallarLecturasDeDisco(file, from); });
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors.Item(0).Falla, FallaArchivo::Disco) << errors.Item(0).Description.toStdString();
        // SQLite's own words for it: the file malformed.
        EXPECT_TRUE(errors.Item(0).Description.contains(QLatin1String("malformed"))) << errors.Item(0).Description.toStdString();
        EXPECT_EQ(ado::ErroresBaseDanada(), failures + 1);
        const ado::BaseDanada met = ado::UltimaBaseDanada();
        EXPECT_EQ(met.falla, FallaArchivo::Disco);
        EXPECT_EQ(QFileInfo(met.archivo).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
        EXPECT_TRUE(met.detalle.contains(QString::fromLocal8Bit(std::strerror(EIO)))) << met.detalle.toStdString();
        EXPECT_EQ(bytesOf(file), before);
    }
}

// A page that holds garbage, read without any failure of the disk: damage.
TEST(FailingDisk, APageThatHoldsGarbageIsDamage) {
    testsupport::AppHome home;
    const QString file = makeFile(home.path());
    damageTable(file);
    const ado::Errors errors = readOn(file, QStringLiteral("SELECT MAX(b) FROM t"));
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.Item(0).Falla, FallaArchivo::Danada) << errors.Item(0).Description.toStdString();
    EXPECT_EQ(ado::UltimaBaseDanada().falla, FallaArchivo::Danada);
}

// A journal that no connection owned, played into a damaged file as a
// connection opens: the check refuses the file, and neither the file nor the
// journal is written as the connection closes.
TEST(FailingDisk, ADamagedFileFoundAfterItsJournalWasRecoveredIsLeftWithItsJournal) {
    testsupport::AppHome home;
    const QString file = makeFile(home.path());
    damageTable(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE u (a INTEGER); INSERT INTO u VALUES (1);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const QString wal = file + QStringLiteral("-wal");
    const QByteArray fileBefore = bytesOf(file), walBefore = bytesOf(wal);
    ASSERT_FALSE(walBefore.isEmpty()) << "the journal holds the last transaction";

    auto engine = ado::sqlite::MakeTrustedEngine(file);
    ado::Errors errors;
    EXPECT_THROW(engine->open(ado::ConnectionSettings{}, errors), vb::VbError);
    engine->close();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_EQ(errors.Item(0).Falla, FallaArchivo::Danada) << errors.Item(0).Description.toStdString();
    EXPECT_EQ(bytesOf(file), fileBefore);
    EXPECT_EQ(bytesOf(wal), walBefore);
}

// Damage met by a connection of another thread (a report, the statistics) is
// that thread's: the windows' thread counts none of it.
TEST(FailingDisk, DamageIsCountedForTheThreadWhoseConnectionMetIt) {
    testsupport::AppHome home;
    const QString file = makeFile(home.path());
    damageTable(file);
    const quint64 here = ado::ErroresBaseDanada();
    quint64 there = 0;
    std::thread other([&] {
        const quint64 from = ado::ErroresBaseDanada();
        readOn(file, QStringLiteral("SELECT MAX(b) FROM t"));
        there = ado::ErroresBaseDanada() - from;
    });
    other.join();
    EXPECT_EQ(there, 1u);
    EXPECT_EQ(ado::ErroresBaseDanada(), here);
}

}  // namespace
