// A failing disk told from a damaged file: the engine marks each error of a
// database's file with what failed, counts it for the thread whose connection
// met it, and writes nothing into a file whose read failed.
#include "platform/ado/engine_notices.h"
#include "platform/sqlite/testing/seams.h"
#include "platform/sqlite/sqlite_admin.h"
#include "platform/sqlite/sqlite_errors.h"
#include "platform/sqlite/testing/test_database.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <limits>
#include <thread>
#include <unistd.h>

namespace {

using ado::FileFailure;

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
    ado::testing::ClearFaults();
    engine->close();
    return errors;
}

TEST(FailingDisk, SqliteFailuresAreClassifiedByWhatFailed) {
    const struct {
        int code;
        int readErrno;  // a read of the file that failed before, or 0
        FileFailure expected;
    } cases[] = {
        {SQLITE_CORRUPT, 0, FileFailure::Damaged},
        {SQLITE_NOTADB, 0, FileFailure::Damaged},
        {SQLITE_CORRUPT_INDEX, 0, FileFailure::Damaged},
        // SQLite calls the file malformed after the disk refused a read of it.
        {SQLITE_CORRUPT, EIO, FileFailure::Disk},
        {SQLITE_NOTADB, EIO, FileFailure::Disk},
        {SQLITE_IOERR_READ, 0, FileFailure::Disk},
        {SQLITE_IOERR_CORRUPTFS, EIO, FileFailure::Disk},
        {SQLITE_IOERR_WRITE, 0, FileFailure::Disk},
        {SQLITE_IOERR_FSYNC, 0, FileFailure::Disk},
        {SQLITE_IOERR_TRUNCATE, 0, FileFailure::Disk},
        // What the system refused of the files, the device not failing: told as what it is.
        {SQLITE_IOERR_LOCK, 0, FileFailure::System},
        {SQLITE_IOERR_SHMOPEN, 0, FileFailure::System},
        {SQLITE_IOERR_SHMMAP, 0, FileFailure::System},
        {SQLITE_IOERR_SHMSIZE, 0, FileFailure::System},
        {SQLITE_IOERR_DELETE, 0, FileFailure::System},
        {SQLITE_IOERR_ACCESS, 0, FileFailure::System},
        {SQLITE_FULL, 0, FileFailure::DiskFull},
        {SQLITE_IOERR_NOMEM, 0, FileFailure::None},
        {SQLITE_BUSY, EIO, FileFailure::Held},
        {SQLITE_LOCKED_SHAREDCACHE, 0, FileFailure::Held},
        {SQLITE_CONSTRAINT_UNIQUE, 0, FileFailure::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " after a read failing with " + std::to_string(c.readErrno));
        EXPECT_EQ(ado::sqlite::ClassifyFailure(c.code, c.readErrno), c.expected);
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
        const quint64 failures = ado::FailedFiles();
        const ado::Errors errors = readOn(file, QStringLiteral("SELECT MAX(b) FROM t"),
                                          [&] { ado::testing::FailDiskReads(file, from); });
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors.Item(0).Failure, FileFailure::Disk) << errors.Item(0).Description.toStdString();
        // SQLite's own words for it: the file malformed.
        EXPECT_TRUE(errors.Item(0).Description.contains(QLatin1String("malformed"))) << errors.Item(0).Description.toStdString();
        EXPECT_EQ(ado::FailedFiles(), failures + 1);
        const ado::FailedFile met = ado::LastFailedFile();
        EXPECT_EQ(met.failure, FileFailure::Disk);
        EXPECT_EQ(QFileInfo(met.file).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
        EXPECT_TRUE(met.detail.contains(QString::fromLocal8Bit(std::strerror(EIO)))) << met.detail.toStdString();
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
    EXPECT_EQ(errors.Item(0).Failure, FileFailure::Damaged) << errors.Item(0).Description.toStdString();
    EXPECT_EQ(ado::LastFailedFile().failure, FileFailure::Damaged);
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
    EXPECT_EQ(errors.Item(0).Failure, FileFailure::Damaged) << errors.Item(0).Description.toStdString();
    EXPECT_EQ(bytesOf(file), fileBefore);
    EXPECT_EQ(bytesOf(wal), walBefore);
}

// Damage met by a connection of another thread (a report, the statistics) is
// that thread's: the windows' thread counts none of it.
TEST(FailingDisk, DamageIsCountedForTheThreadWhoseConnectionMetIt) {
    testsupport::AppHome home;
    const QString file = makeFile(home.path());
    damageTable(file);
    const quint64 here = ado::FailedFiles();
    quint64 there = 0;
    std::thread other([&] {
        const quint64 from = ado::FailedFiles();
        readOn(file, QStringLiteral("SELECT MAX(b) FROM t"));
        there = ado::FailedFiles() - from;
    });
    other.join();
    EXPECT_EQ(there, 1u);
    EXPECT_EQ(ado::FailedFiles(), here);
}

// One transaction on a fresh connection, the only one to the file, with the
// k-th write, sync or truncation of the file and its journal failing with
// `error`; then the connection closes, and the next opening tells whether the
// row is stored.
struct FailedCommit {
    ado::Errors errors;
    bool uncertain = false;  // the engine said the failed commit may have stored it
    bool stored = false;     // the next opening found the row
    int calls = 0;           // the calls counted
};

int rowsOf(const QString& file, int a) {
    auto engine = ado::sqlite::MakeTrustedEngine(file);
    ado::Errors errors;
    engine->open(ado::ConnectionSettings{}, errors);
    const ado::ExecOutcome out = engine->execute(QStringLiteral("SELECT COUNT(*) FROM t WHERE a = %1").arg(a), errors);
    engine->close();
    return out.result.rows.isEmpty() ? -1 : out.result.rows.value(0).value(0).toInt();
}

FailedCommit commitFailing(const QString& file, int a, int k, int error) {
    FailedCommit c;
    auto engine = ado::sqlite::MakeTrustedEngine(file);
    engine->open(ado::ConnectionSettings{}, c.errors);
    const quint64 uncertainBefore = ado::UncertainCommits();
    ado::testing::FailDiskCall(file, k, error);
    try {
        engine->execute(QStringLiteral("BEGIN TRANSACTION"), c.errors);
        engine->execute(QStringLiteral("INSERT INTO t (a, b) VALUES (%1, 'x')").arg(a), c.errors);
        engine->execute(QStringLiteral("COMMIT TRANSACTION"), c.errors);
    } catch (const vb::VbError&) {
        try {
            engine->execute(QStringLiteral("ROLLBACK TRANSACTION"), c.errors);
        } catch (const vb::VbError&) {
        }
    }
    c.calls = ado::testing::DiskCalls();
    ado::testing::ClearFaults();
    c.uncertain = ado::UncertainCommits() != uncertainBefore;
    engine->close();
    ado::testing::ForgetFailedDisks();  // the program started again
    c.stored = rowsOf(file, a) == 1;
    return c;
}

// A commit whose call fails, each in turn: told as not stored only when the
// next opening does not find it; the sync of the journal refused at the commit
// (EIO, or ENOSPC) leaves the transaction's frames in it, and is told as a
// commit that may have stored it. A write of the journal refused for want of
// space is a full disk.
TEST(FailingDisk, ACommitWhoseSyncFailsMayBeStoredAndIsToldSo) {
    testsupport::AppHome home;
    const QString file = makeFile(home.path());
    int a = 10000;
    for (const int error : {EIO, ENOSPC}) {
        SCOPED_TRACE(std::strerror(error));
        const int calls = commitFailing(file, ++a, std::numeric_limits<int>::max(), error).calls;
        ASSERT_GE(calls, 2);
        int uncertainCommits = 0;
        for (int k = 1; k <= calls; ++k) {
            SCOPED_TRACE(k);
            const FailedCommit c = commitFailing(file, ++a, k, error);
            if (c.errors.isEmpty()) {
                EXPECT_TRUE(c.stored);
                continue;
            }
            const ado::Error& e = c.errors.Item(0);
            EXPECT_NE(e.Failure, FileFailure::None) << e.Description.toStdString();
            if (!c.uncertain) {
                EXPECT_FALSE(c.stored) << "told not stored, found stored: " << e.Description.toStdString();
            }
            if (c.uncertain) {
                ++uncertainCommits;
                EXPECT_TRUE(ado::LastFailedFile().uncertain);
                EXPECT_EQ(e.Failure, FileFailure::Disk);
                EXPECT_TRUE(e.Description.contains(QString::fromLocal8Bit(std::strerror(error)))) << e.Description.toStdString();
            }
            if (e.Failure == FileFailure::DiskFull) {
                EXPECT_EQ(error, ENOSPC);
            }
        }
        EXPECT_GT(uncertainCommits, 0);
    }
}

// Once the disk failed under a file, no connection of the process writes into
// it until the program starts again: a write is refused as the disk's failure,
// nothing touches the file or its journal; reads go on.
TEST(FailingDisk, AfterTheDiskFailedNoConnectionWritesUntilTheProgramStartsAgain) {
    testsupport::AppHome home;
    const QString file = makeFile(home.path());
    auto reader = ado::sqlite::MakeTrustedEngine(file);
    ado::Errors errors;
    reader->open(ado::ConnectionSettings{}, errors);
    ado::testing::FailDiskCall(file, 1, EIO);
    EXPECT_THROW(reader->execute(QStringLiteral("UPDATE t SET b = 'y' WHERE a = 1"), errors), vb::VbError);
    ASSERT_TRUE(ado::testing::FaultFired());
    const QByteArray fileBefore = bytesOf(file), walBefore = bytesOf(file + QStringLiteral("-wal"));
    auto writer = ado::sqlite::MakeTrustedEngine(file);
    writer->open(ado::ConnectionSettings{}, errors);
    for (ado::Engine* engine : {reader.get(), writer.get()}) {
        ado::Errors refused;
        const quint64 failures = ado::FailedFiles();
        EXPECT_THROW(engine->execute(QStringLiteral("UPDATE t SET b = 'z' WHERE a = 2"), refused), vb::VbError);
        ASSERT_FALSE(refused.isEmpty());
        EXPECT_EQ(refused.Item(0).Failure, FileFailure::Disk);
        EXPECT_TRUE(refused.Item(0).Description.contains(QLatin1String("until the program starts again")))
            << refused.Item(0).Description.toStdString();
        EXPECT_EQ(ado::FailedFiles(), failures + 1);
        EXPECT_EQ(ado::LastFailedFile().failure, FileFailure::Disk);
        ado::Errors read;
        EXPECT_EQ(engine->execute(QStringLiteral("SELECT COUNT(*) FROM t"), read).result.rows.value(0).value(0).toInt(), 3000);
    }
    EXPECT_EQ(ado::testing::WritesAfterFailure(), 0);
    ado::testing::ClearFaults();
    writer->close();
    reader->close();
    EXPECT_EQ(bytesOf(file), fileBefore);
    EXPECT_EQ(bytesOf(file + QStringLiteral("-wal")), walBefore);
    ado::testing::ForgetFailedDisks();
    auto again = ado::sqlite::MakeTrustedEngine(file);
    again->open(ado::ConnectionSettings{}, errors);
    EXPECT_NO_THROW(again->execute(QStringLiteral("UPDATE t SET b = 'z' WHERE a = 2"), errors));
    again->close();
}

// What the system refuses of the files without the device failing (a lock, the
// journal's shared-memory index) is told as what it is, not as the disk: no
// failure of the file is counted, and the connection goes on writing.
TEST(FailingDisk, ALockOrTheJournalsIndexRefusedIsNoFailingDisk) {
    testsupport::AppHome home;
    const QString file = makeFile(home.path());
    const struct {
        int code;
        const char* said;
    } cases[] = {{SQLITE_IOERR_LOCK, "a lock"}, {SQLITE_IOERR_SHMMAP, "shared-memory index"},
                 {SQLITE_IOERR_DELETE, "could not be removed"}, {SQLITE_IOERR_ACCESS, "permission"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const quint64 failures = ado::FailedFiles();
        const ado::Errors errors = readOn(file, QStringLiteral("SELECT MAX(b) FROM t"),
                                          [&] { ado::testing::FailRead(QStringLiteral("MAX(b)"), c.code); });
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors.Item(0).Failure, FileFailure::System);
        EXPECT_TRUE(errors.Item(0).Description.contains(QLatin1String(c.said))) << errors.Item(0).Description.toStdString();
        EXPECT_EQ(ado::FailedFiles(), failures);
        const ado::Errors later = readOn(file, QStringLiteral("UPDATE t SET b = 'w' WHERE a = 3"));
        EXPECT_TRUE(later.isEmpty()) << later.Item(0).Description.toStdString();
    }
}

// A database file with a second name (a folder copied with "cp -al") is not
// opened for writing, by the program nor by the tool: the refusal names the
// file and its count of names, and nothing is written through either name.
TEST(FailingDisk, ADatabaseFileWithTwoNamesIsNotOpenedForWriting) {
    testsupport::AppHome home;
    const QString file = makeFile(home.path());
    const QString other = QDir(home.path()).filePath(QStringLiteral("otro.db"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
    const QByteArray before = bytesOf(file);
    for (const QString& name : {file, other}) {
        SCOPED_TRACE(name.toStdString());
        auto engine = ado::sqlite::MakeTrustedEngine(name);
        ado::Errors errors;
        EXPECT_THROW(engine->open(ado::ConnectionSettings{}, errors), vb::VbError);
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors.Item(0).Failure, FileFailure::Names);
        EXPECT_EQ(errors.Item(0).File, name);
        EXPECT_EQ(errors.Item(0).FileNames, 2);
        EXPECT_TRUE(errors.Item(0).Description.startsWith(QStringLiteral("The file \"%1\" has 2 names").arg(name)))
            << errors.Item(0).Description.toStdString();
        try {
            ado::sqlite::SetLogin(name, QStringLiteral("otro"), QStringLiteral("clave-larga-1"));
            ADD_FAILURE() << "the tool wrote the file";
        } catch (const vb::VbError& e) {
            EXPECT_TRUE(e.Description.contains(QStringLiteral("\"%1\" has 2 names").arg(name))) << e.Description.toStdString();
        }
    }
    EXPECT_EQ(bytesOf(file), before);
    EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
    // With one name again, it opens.
    ASSERT_EQ(::unlink(QFile::encodeName(other).constData()), 0);
    auto engine = ado::sqlite::MakeTrustedEngine(file);
    ado::Errors errors;
    EXPECT_NO_THROW(engine->open(ado::ConnectionSettings{}, errors));
    engine->close();
}

}  // namespace
