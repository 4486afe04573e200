// Database files the embedded engine must not trust: empty or foreign files,
// files and folders it may not write, a journal that does not belong to its
// database; and the journal's size once long readings let go.
#include "platform/ado/engine_notices.h"
#include "platform/sqlite/sqlite_files.h"
#include "platform/sqlite/testing/seams.h"
#include "platform/sqlite/testing/test_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Opens `file` through the engine without a login; "" when it opened.
QString openProblem(const QString& file) {
    auto engine = ado::sqlite::MakeTrustedEngine(file);
    ado::Errors errors;
    try {
        engine->open(ado::ConnectionSettings{}, errors);
    } catch (const vb::VbError& e) {
        return e.Description;
    }
    engine->close();
    return {};
}

void exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    ASSERT_EQ(rc, SQLITE_OK) << (message ? message : "") << " in " << sql;
}

TEST(DatabaseFiles, EmptyAndForeignFilesAreRefusedAndLeftAsTheyAre) {
    testsupport::AppHome home;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"empty", QByteArray(), "is empty"},
        {"text", QByteArray("Esto no es una base de datos\n"), "is not a database"},
        {"short header", QByteArray("SQLite format"), "is not a database"},
        {"a restore cut short", ado::sqlite::RestoreMark(QStringLiteral("/copias/lunes.db")) + QByteArray(3584, '\x07'),
         "a restore into it (mvpagos-db restore) of the copy \"/copias/lunes.db\" was cut short"},
        // The mark's first bytes alone, or a mark whose name was changed: no mark of the tool's.
        {"a mark made by hand", QByteArray(ado::sqlite::kRestoreMark, sizeof ado::sqlite::kRestoreMark) + QByteArray(4080, '\x07'),
         "is not a database"},
        {"a mark changed by hand", ado::sqlite::RestoreMark(QStringLiteral("/copias/lunes.db")).replace("lunes", "lunas") +
                                       QByteArray(3584, '\x07'),
         "is not a database"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = home.file(QStringLiteral("ajena.db"));
        writeBytes(file, c.bytes);
        const QString problem = openProblem(file);
        EXPECT_TRUE(problem.contains(QLatin1String(c.says))) << problem.toStdString();
        EXPECT_TRUE(problem.contains(file)) << "the message names the file";
        EXPECT_EQ(bytesOf(file), c.bytes) << "the file is left untouched";
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(file + QStringLiteral("-shm")));
    }
}

// The header read as a failing disk answers it: a read error is told as one, a
// file too short is no database. The read goes through the file's own methods,
// which the test replaces on the file SQLite opened.
TEST(DatabaseFiles, AHeaderThatCannotBeReadIsToldAsAReadErrorNotAsAForeignFile) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    static int failWith = SQLITE_OK;
    const struct {
        int code;
        const char* says;
        long native;
    } cases[] = {
        {SQLITE_IOERR_READ, "Cannot read the database file", ado::sqlite::kNativeIoErr},
        {SQLITE_IOERR, "Cannot read the database file", ado::sqlite::kNativeIoErr},
        {SQLITE_IOERR_SHORT_READ, "is not a database", ado::sqlite::kNativeNotADb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(db.file).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_file* opened = nullptr;
        ASSERT_EQ(sqlite3_file_control(handle, "main", SQLITE_FCNTL_FILE_POINTER, &opened), SQLITE_OK);
        const sqlite3_io_methods* own = opened->pMethods;
        sqlite3_io_methods failing = *own;
        failing.xRead = [](sqlite3_file*, void* buffer, int amount, sqlite3_int64) {
            std::memset(buffer, 0, size_t(amount));
            return failWith;
        };
        failWith = c.code;
        opened->pMethods = &failing;
        const auto problem = ado::sqlite::ForeignDatabaseFile(handle, db.file);
        opened->pMethods = own;
        sqlite3_close(handle);
        ASSERT_TRUE(problem.has_value());
        EXPECT_TRUE(problem->description.contains(QLatin1String(c.says))) << problem->description.toStdString();
        EXPECT_TRUE(problem->description.contains(db.file));
        EXPECT_EQ(problem->native, c.native);
        if (c.code != SQLITE_IOERR_SHORT_READ) {
            EXPECT_TRUE(problem->description.contains(QLatin1String("disk I/O error"))) << problem->description.toStdString();
        }
    }
}

// A read that the system answers short, with no error of its own, found the
// file cut short: damage. An error of the device on a read is the disk's, short
// or not, and so is any other failed read.
TEST(DatabaseFiles, AShortReadIsTheFileCutShortUnlessTheDeviceFailedTheRead) {
    const struct {
        int code;
        int readErrno;
        ado::FileFailure expected;
    } cases[] = {
        {SQLITE_IOERR_SHORT_READ, 0, ado::FileFailure::Damaged},
        {SQLITE_IOERR_SHORT_READ, EIO, ado::FileFailure::Disk},
        {SQLITE_IOERR_READ, 0, ado::FileFailure::Disk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + " after a read failing with " + std::to_string(c.readErrno));
        EXPECT_EQ(ado::sqlite::ClassifyFailure(c.code, c.readErrno), c.expected);
    }
}

// A database file put back beside a write-ahead journal of another state of it:
// SQLite plays the journal into the file, and the result must not be trusted.
TEST(DatabaseFiles, AJournalThatDoesNotBelongToTheFileIsNotTrusted) {
    testsupport::AppHome home;
    const QString file = home.file(QStringLiteral("restaurada.db"));
    const QString oldCopy = home.file(QStringLiteral("vieja.db"));
    const QString strayJournal = home.file(QStringLiteral("suelto-wal"));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        exec(db, "PRAGMA journal_mode = WAL");
        exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, relleno BLOB)");
        exec(db, "INSERT INTO t (relleno) VALUES (randomblob(100))");
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        ASSERT_TRUE(QFile::copy(file, oldCopy));  // the backup of the first state
        exec(db, "PRAGMA wal_autocheckpoint = 0");
        exec(db, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                 "INSERT INTO t (relleno) SELECT randomblob(300) FROM n");
        exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
        exec(db, "CREATE TABLE u (id INTEGER PRIMARY KEY, relleno BLOB)");
        exec(db, "DELETE FROM t WHERE id % 3 = 0");
        exec(db, "INSERT INTO u (relleno) SELECT relleno FROM t WHERE id % 5 = 0");
        ASSERT_TRUE(QFile::copy(file + QStringLiteral("-wal"), strayJournal));  // as a crash would leave it
        sqlite3_close(db);
    }
    // The old file comes back, with the journal of the later state beside it.
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(file + QString::fromLatin1(suffix));
    ASSERT_TRUE(QFile::copy(oldCopy, file));
    ASSERT_TRUE(QFile::copy(strayJournal, file + QStringLiteral("-wal")));

    const QString problem = openProblem(file);
    EXPECT_TRUE(problem.contains(QLatin1String("is damaged"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(file));
}

TEST(DatabaseFiles, AJournalLeftByACrashIsPlayedBackAndTrusted) {
    testsupport::AppHome home;
    const QString file = home.file(QStringLiteral("caida.db"));
    const QString leftover = home.file(QStringLiteral("caida-wal-copia"));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        exec(db, "PRAGMA journal_mode = WAL");
        exec(db, "PRAGMA wal_autocheckpoint = 0");
        exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, relleno BLOB)");
        exec(db, "INSERT INTO t (relleno) VALUES (randomblob(100))");
        ASSERT_TRUE(QFile::copy(file + QStringLiteral("-wal"), leftover));
        // The database file as it was before the checkpoint that closing makes.
        ASSERT_TRUE(QFile::copy(file, leftover + QStringLiteral(".db")));
        sqlite3_close(db);
    }
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(file + QString::fromLatin1(suffix));
    ASSERT_TRUE(QFile::copy(leftover + QStringLiteral(".db"), file));
    ASSERT_TRUE(QFile::copy(leftover, file + QStringLiteral("-wal")));
    EXPECT_EQ(openProblem(file), QString());
}

// The time-outs' clock of a test in which every look at it takes a second: any
// work that looks at it often (SQLite's progress handler, ten thousand steps at
// a time) outlasts a time-out of a few seconds, however fast the machine.
struct SlowClock {
    static inline std::atomic<std::int64_t> looks{0};
    static std::chrono::steady_clock::time_point now() {
        return std::chrono::steady_clock::time_point(std::chrono::seconds(looks.fetch_add(1) + 1));
    }
    SlowClock() { looks = 0; }
    ~SlowClock() { ado::testing::SetTimeoutClock(previous); }
    ado::testing::WriteQueueClock previous = ado::testing::SetTimeoutClock(&now);
};

// A writer killed while it saves leaves its write-ahead journal beside a
// database large enough that the check of it, as the next program opens it,
// takes far longer than the connection's time-out. The check is waited for,
// told as it goes, and the database, whole, opens: a check that did not end
// in time is no damage.
TEST(DatabaseFiles, TheCheckAfterACrashIsWaitedForAndNeverCutByTheTimeOut) {
    testsupport::AppHome home;
    const QString file = home.file(QStringLiteral("grande.db"));
    const pid_t writer = fork();
    if (writer == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK) _exit(1);
        const char* sql =
            "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
            "CREATE TABLE t (id INTEGER PRIMARY KEY, clave TEXT NOT NULL, relleno BLOB);"
            "CREATE INDEX t_clave ON t (clave);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
            "INSERT INTO t (clave, relleno) SELECT 'c' || i, randomblob(100) FROM n";
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) _exit(1);
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";
    ASSERT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 0) << "the killed writer left its journal";
    ado::ConnectionSettings settings;
    settings.connectionTimeout = 5;
    {
        // The check, on a copy of the files, looks at the clock more often than
        // the time-out has seconds: the engine's progress handler runs every ten
        // thousand steps, as here.
        const QString measured = home.file(QStringLiteral("medida.db"));
        for (const char* suffix : {"", "-wal"})
            ASSERT_TRUE(QFile::copy(file + QString::fromLatin1(suffix), measured + QString::fromLatin1(suffix)));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(measured).constData(), &db), SQLITE_OK);
        int steps = 0;
        sqlite3_progress_handler(db, 10000, [](void* counted) { return ++*static_cast<int*>(counted), 0; }, &steps);
        exec(db, "SELECT count(*) FROM sqlite_master");
        steps = 0;
        exec(db, "PRAGMA quick_check(1)");
        sqlite3_close(db);
        ASSERT_GT(steps, 3 * settings.connectionTimeout) << "the database is large enough that its check outlasts the time-out";
    }

    std::vector<qint64> told;
    const ado::CheckNotice previous = ado::SetCheckNotice([&](qint64 elapsedMs) { told.push_back(elapsedMs); });
    const auto restored = qScopeGuard([&] { ado::SetCheckNotice(previous); });
    const SlowClock clock;
    auto engine = ado::sqlite::MakeTrustedEngine(file);
    ado::Errors errors;
    QString problem;
    try {
        engine->open(settings, errors);
    } catch (const vb::VbError& e) {
        problem = e.Description;
    }
    EXPECT_EQ(problem, QString());
    EXPECT_FALSE(problem.contains(QLatin1String("damaged")));
    ASSERT_FALSE(told.empty()) << "the check was told as it went";
    EXPECT_EQ(told.front(), 0);
    if (engine->isOpen()) {
        const ado::ExecOutcome outcome = engine->execute(QStringLiteral("SELECT count(*) FROM t"), errors);
        ASSERT_EQ(outcome.results.size(), 1u);
        EXPECT_EQ(outcome.results.front().rows[0][0].toInt(), 40000);
        engine->close();
    }
}

// What a child process wrote and how it ended: its exit status, or -1 when it
// did not exit.
struct InChild {
    int status = -1;
    QString text;
};

// Forks; the child runs `prepare` (0 to go on, otherwise its exit status), then
// `check`, whose text it hands back through a pipe.
InChild inChild(const std::function<int()>& prepare, const std::function<QString()>& check) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (const int rc = prepare(); rc != 0) _exit(rc);
        const QByteArray out = check().toUtf8();
        [[maybe_unused]] const ssize_t written = write(fds[1], out.constData(), size_t(out.size()));
        _exit(0);
    }
    close(fds[1]);
    QByteArray out;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, QString::fromUtf8(out)};
}

// Runs `check` in a child process as the unprivileged user "nobody" and returns
// what it wrote.
QString asNobody(const std::function<QString()>& check) {
    const InChild child = inChild([] { return setgid(65534) != 0 || setuid(65534) != 0 ? 3 : 0; }, check);
    return child.status == 0 ? child.text : QStringLiteral("the child failed");
}

void chown(const QString& path, uid_t uid) { ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uid, gid_t(-1)), 0); }

TEST(DatabaseFiles, MissingPermissionsAreNamedWithTheFileAndTheUser) {
    if (geteuid() != 0) GTEST_SKIP() << "switching to an unprivileged user needs root; run as root to check permissions";
    testsupport::AppHome home;
    QTemporaryDir folder;
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther);
    const auto db = ado::testing::CreateTestDatabase();
    const QString file = QDir(folder.path()).filePath(QStringLiteral("compartida.db"));
    ASSERT_TRUE(QFile::copy(db.file, file));
    const auto readable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(file, readable);
    const auto opened = [&] { return asNobody([&] { return openProblem(file); }); };

    // The file belongs to another user and may only be read.
    QString problem = opened();
    EXPECT_TRUE(problem.contains(QLatin1String("Cannot write the database file \"") + file)) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QLatin1String("nobody has no write permission"))) << problem.toStdString();

    // The file is the user's, the folder is not: the journal files cannot be made.
    chown(file, 65534);
    problem = opened();
    EXPECT_TRUE(problem.contains(QLatin1String("Cannot create the journal files"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(folder.path())) << problem.toStdString();

    // A read-only index left behind by a run as another user.
    chown(folder.path(), 65534);
    writeBytes(file + QStringLiteral("-shm"), QByteArray(32768, '\0'));
    QFile::setPermissions(file + QStringLiteral("-shm"), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    problem = opened();
    EXPECT_TRUE(problem.contains(QLatin1String("Cannot write the journal file \"") + file + QLatin1String("-shm"))) << problem.toStdString();

    // Once it is removed, the user opens the database.
    QFile::remove(file + QStringLiteral("-shm"));
    EXPECT_EQ(opened(), QString());
}

// A database on a file system mounted read-only: the open names the mount, not a
// permission, and SQLite is never asked to open it. The child process mounts in
// a mount namespace of its own, so nothing is left mounted whatever happens.
TEST(DatabaseFiles, ADatabaseOnAReadOnlyMountIsNamedAsSuch) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a file system needs root";
    testsupport::AppHome home;
    QTemporaryDir folder;
    const auto db = ado::testing::CreateTestDatabase();
    const QString mountPoint = QDir(folder.path()).filePath(QStringLiteral("montaje"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QString file = QDir(mountPoint).filePath(QStringLiteral("compartida.db"));
    const QByteArray point = QFile::encodeName(mountPoint);

    const InChild child = inChild(
        [&] {
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("tmpfs", point.constData(), "tmpfs", 0, "size=8m") != 0)
                return 4;
            if (!QFile::copy(db.file, file) ||
                mount("tmpfs", point.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=8m") != 0)
                return 5;
            return 0;
        },
        [&] { return openProblem(file); });
    if (child.status == 4) GTEST_SKIP() << "this machine does not let a test mount a file system";
    ASSERT_EQ(child.status, 0);
    EXPECT_EQ(child.text,
              QStringLiteral("Cannot write the database file \"%1\": the file system that holds it is mounted read-only.")
                  .arg(file));
}

qint64 journalSize(const QString& file) { return QFileInfo(file + QStringLiteral("-wal")).size(); }

TEST(DatabaseFiles, TheJournalShrinksOnceALongReadingLetsGo) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    auto writer = ado::sqlite::MakeTrustedEngine(db.file);
    ado::Errors errors;
    writer->open(ado::ConnectionSettings{}, errors);
    writer->execute(QStringLiteral("CREATE TABLE relleno (id int, texto varchar(4000))"), errors);
    const QString row = QStringLiteral("INSERT INTO relleno (id, texto) VALUES (1, '%1')\n").arg(QString(3900, QLatin1Char('x')));
    const QString hundredRows = QStringLiteral("BEGIN TRANSACTION\n") + row.repeated(100) + QStringLiteral("COMMIT TRANSACTION");

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db.file).constData(), &reader), SQLITE_OK);
    exec(reader, "BEGIN");
    exec(reader, "SELECT count(*) FROM relleno");  // holds its snapshot until COMMIT
    for (int i = 0; i < 30; ++i) writer->execute(hundredRows, errors);
    const qint64 grown = journalSize(db.file);
    EXPECT_GT(grown, 8 << 20) << "a reading that stays open keeps the journal growing";
    exec(reader, "COMMIT");
    sqlite3_close(reader);

    for (int i = 0; i < 11; ++i) writer->execute(hundredRows, errors);  // past the next checkpoint
    EXPECT_LE(journalSize(db.file), qint64(9) << 19) << "grown to " << grown;
    writer->close();
    EXPECT_TRUE(errors.isEmpty());
}

}  // namespace
