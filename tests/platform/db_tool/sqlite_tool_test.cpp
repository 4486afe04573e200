// mvpagos-db, the administration tool, and several processes on one database file.
#include "platform/db_tool/db_recovery.h"
#include "platform/db_tool/recovery_files.h"
#include "platform/db_tool/testing/seams.h"
#include "platform/files/testing/seams.h"
#include "platform/ado/engine.h"
#include "platform/ado/shell_words.h"
#include "platform/ado/stored_schema.h"
#include "platform/sqlite/testing/seams.h"
#include "platform/sqlite/sqlite_admin.h"
#include "platform/sqlite/sqlite_files.h"
#include "platform/sqlite/sqlite_functions.h"
#include "platform/sqlite/sqlite_write_queue.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/tsql/tsql.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <linux/capability.h>
#include <mutex>
#include <poll.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <dirent.h>
#include <map>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace admin = ado::sqlite::recovery::testing;

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

QProcess* start(const QStringList& args, const QByteArray& input, const std::function<void()>& inChild = {}) {
    auto* p = new QProcess;
    if (inChild) p->setChildProcessModifier(inChild);
    p->start(QStringLiteral(MV_DB_TOOL), args);
    p->waitForStarted();
    // Written now, not when the event loop next runs: the tool reads all its input first.
    if (!input.isEmpty()) {
        p->write(input);
        p->waitForBytesWritten(30000);
    }
    p->closeWriteChannel();
    return p;
}

ToolRun finish(QProcess* p) {
    std::unique_ptr<QProcess> owned(p);
    if (p->state() != QProcess::NotRunning) {
        EXPECT_TRUE(p->waitForFinished(50000));
    }
    return ToolRun{p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1, QString::fromUtf8(p->readAllStandardOutput()),
               QString::fromUtf8(p->readAllStandardError())};
}

ToolRun tool(const QStringList& args, const QByteArray& input = {}) { return finish(start(args, input)); }

// Fills `file` with 300 rows (several pages of data) through the tool and backs it
// up to `copy`: true when both ran.
bool FillAndBackUp(const QString& file, const QString& copy) {
    QByteArray batch;
    for (int n = 0; n < 300; ++n) batch += QStringLiteral("INSERT INTO TA_MENU (Clave) VALUES ('M%1');\n").arg(n).toUtf8();
    return tool({"sql", file}, batch).exitCode == 0 && tool({"backup", file, copy}).exitCode == 0;
}

// Waits up to 60 s for `condition`; false when it never held.
bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > 60000) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(DbTool, CreatesADatabaseAddsALoginAndRunsBatches) {
    testsupport::AppHome home;
    const QString file = home.file(QStringLiteral("demo.db"));
    ASSERT_EQ(tool({"create", file}).exitCode, 0);
    const ToolRun login = tool({"login", file, "cajero"}, "Clave-Segura-1\n");
    ASSERT_EQ(login.exitCode, 0) << login.err.toStdString();
    EXPECT_FALSE(login.out.contains(QLatin1String("Clave-Segura-1")));
    {
        QFile stored(file);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const QByteArray bytes = stored.readAll();
        EXPECT_TRUE(bytes.contains("$argon2id$v=19$m=19456,t=2,p=1$")) << "the tool hashes at the default cost";
        EXPECT_FALSE(bytes.contains("Clave-Segura-1"));
    }

    const ToolRun added = tool({"sql", file}, "INSERT INTO TA_USUARIOS (NOMBRE, Administrador) VALUES ('ana', 1);\n"
                                          "SELECT NOMBRE, Administrador, verproforma FROM TA_USUARIOS");
    EXPECT_EQ(added.exitCode, 0) << added.out.toStdString();
    EXPECT_EQ(added.out, QStringLiteral("NOMBRE\tAdministrador\tverproforma\nana\t1\t0\n"));

    const ToolRun duplicate = tool({"sql", file}, "INSERT INTO TA_USUARIOS (NOMBRE) VALUES ('ANA')");
    EXPECT_EQ(duplicate.exitCode, 1);
    EXPECT_EQ(duplicate.out, QStringLiteral("error 2627: Violation of PRIMARY KEY constraint 'PK_TA_USUARIOS'. Cannot insert "
                                            "duplicate key in object 'dbo.TA_USUARIOS'.\n"
                                            "error 3621: The statement has been terminated.\n"));

    // The program opens the same file with the login the tool made.
    ado::Connection cn;
    cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =demo;UId=cajero;Pwd=Clave-Segura-1;"));
    EXPECT_EQ(cn.Execute("SELECT count(*) FROM TA_USUARIOS")->value(0), 1);
}

TEST(DbTool, RefusesWhatWouldLoseDataOrLeakAPassword) {
    testsupport::AppHome home;
    const QString file = home.file(QStringLiteral("demo.db"));
    ASSERT_EQ(tool({"create", file}).exitCode, 0);
    struct Case {
        const char* name;
        QStringList args;
        QByteArray input;
        int exitCode;
    };
    const QString missing = home.file(QStringLiteral("falta.db"));
    const Case cases[] = {
        {"create over an existing file", {"create", file}, {}, 1},
        {"login without a password", {"login", file, "cajero"}, "\n", 1},
        {"login on a missing file", {"login", missing, "cajero"}, "x\n", 1},
        {"batch on a missing file", {"sql", missing}, "SELECT 1", 1},
        {"password on the command line", {"login", file, "cajero", "secreto"}, {}, 2},
        {"unknown command", {"drop", file}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tool(c.args, c.input).exitCode, c.exitCode);
    }
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(tool({"sql", file}, "SELECT count(*) AS N FROM TA_USUARIOS").out, QStringLiteral("N\n0\n"));
}

// The program reads a password from the parameter string and from the
// connection dialog with the blanks at its ends dropped: a login whose password
// has them could never be used, and the tool says so. Blanks inside are kept.
TEST(DbTool, APasswordWithBlanksAtItsEndsIsRefusedWithTheReason) {
    testsupport::AppHome home;
    const QString file = home.file(QStringLiteral("demo.db"));
    ASSERT_EQ(tool({"create", file}).exitCode, 0);
    for (const char* clave : {"  spaced pw  ", " lead1234", "trail1234 ", "\tTab-1234"}) {
        SCOPED_TRACE(clave);
        const ToolRun login = tool({"login", file, "cajero"}, QByteArray(clave) + '\n');
        EXPECT_EQ(login.exitCode, 1);
        EXPECT_TRUE(login.err.contains(QLatin1String("cannot begin or end with a blank"))) << login.err.toStdString();
        EXPECT_FALSE(login.err.contains(QLatin1String(clave).trimmed())) << "the password is not repeated";
    }
    ado::Connection refused;
    EXPECT_THROW(refused.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =demo;UId=cajero;Pwd=spaced pw;")),
                 vb::VbError)
        << "no login was made";

    const ToolRun inner = tool({"login", file, "cajero"}, "clave con blancos\n");
    ASSERT_EQ(inner.exitCode, 0) << inner.err.toStdString();
    ado::Connection cn;
    cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =demo;UId=cajero;Pwd=clave con blancos;"));
    EXPECT_EQ(cn.State(), ado::adStateOpen);
}

TEST(DbTool, TwoProcessesWritingAtOnceBothSucceed) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    ado::Connection holder;
    holder.Open(db.connectionString());
    holder.Execute("BEGIN TRANSACTION");
    holder.Execute("INSERT INTO TA_MENU (Clave) VALUES ('H1')");
    // Both writers find the write lock taken and wait for it: each has taken its
    // ticket in the queue behind the holder's.
    const std::uint64_t before = ado::sqlite::WriteQueue::TicketsTaken(db.file);
    QProcess* first = start({"sql", db.file}, "INSERT INTO TA_MENU (Clave) VALUES ('P1')");
    QProcess* second = start({"sql", db.file}, "INSERT INTO TA_MENU (Clave) VALUES ('P2')");
    EXPECT_TRUE(waitFor([&] { return ado::sqlite::WriteQueue::TicketsTaken(db.file) >= before + 2; }))
        << "the two writers never asked for the write lock";
    holder.Execute("COMMIT TRANSACTION");
    for (QProcess* p : {first, second}) {
        const ToolRun r = finish(p);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    }
    EXPECT_EQ(holder.Execute("SELECT count(*) FROM TA_MENU WHERE Clave IN ('H1', 'P1', 'P2')")->value(0), 3);
}

// Opening a connection must not drop the locks this process's open connections
// hold on the file: without them, another program closing its last connection
// takes the write-ahead journal away from them, and what they commit afterwards
// goes to a removed file.
TEST(DbTool, AnotherProgramClosingLeavesTheJournalToTheConnectionsStillOpen) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    ado::Connection first, second;
    first.Open(db.connectionString());
    first.Execute("SELECT count(*) FROM TA_MENU");
    second.Open(db.connectionString());
    const ToolRun other = tool({"sql", db.file}, "INSERT INTO TA_MENU (Clave) VALUES ('P1')");
    ASSERT_EQ(other.exitCode, 0) << other.out.toStdString() << other.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(db.file + QStringLiteral("-wal"))) << "the journal was removed under open connections";
    first.Execute("INSERT INTO TA_MENU (Clave) VALUES ('C1')");
    second.Execute("INSERT INTO TA_MENU (Clave) VALUES ('C2')");
    first.Close();
    second.Close();

    ado::Connection after;
    after.Open(db.connectionString());
    QStringList saved;
    for (auto rs = after.Execute("SELECT Clave FROM TA_MENU WHERE Clave IN ('P1', 'C1', 'C2') ORDER BY Clave"); !rs->Eof(); rs->MoveNext())
        saved << rs->value(0).toString();
    EXPECT_EQ(saved, (QStringList{"C1", "C2", "P1"}));
}

// A copy taken while another connection goes on saving holds whole transactions
// only; putting it back returns the file to that state.
TEST(DbTool, BacksUpWhileOrdersAreSavedAndRestoresTheCopy) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    ado::Connection writer;
    writer.Open(db.connectionString());
    // Every transaction writes two rows: a copy of one committed state has an even count.
    const auto save = [&](int n) {
        writer.Execute("BEGIN TRANSACTION");
        writer.Execute(QStringLiteral("INSERT INTO TA_MENU (Clave) VALUES ('A%1')").arg(n));
        writer.Execute(QStringLiteral("INSERT INTO TA_MENU (Clave) VALUES ('B%1')").arg(n));
        writer.Execute("COMMIT TRANSACTION");
    };
    for (int n = 0; n < 50; ++n) save(n);
    QProcess* backup = start({"backup", db.file, copy}, {});
    for (int n = 50; n < 400 && backup->state() != QProcess::NotRunning; ++n) save(n);
    const ToolRun made = finish(backup);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    // The copy is whole and carries the schema version of its database.
    const ToolRun checked = tool({"check", copy});
    EXPECT_EQ(checked.exitCode, 0);
    EXPECT_EQ(checked.out, QStringLiteral("ok\nschema version %1\n").arg(ado::kSchemaVersion));
    const QString counting = QStringLiteral("SELECT count(*) AS N FROM TA_MENU");
    const int inCopy = tool({"sql", copy}, counting.toUtf8()).out.section(QLatin1Char('\n'), 1, 1).toInt();
    EXPECT_GE(inCopy, 100);
    EXPECT_EQ(inCopy % 2, 0) << "the copy holds whole transactions";
    EXPECT_EQ(tool({"backup", db.file, copy}).exitCode, 1) << "an existing copy is never overwritten";

    save(1000);
    writer.Close();
    const ToolRun restored = tool({"restore", copy, db.file});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_EQ(tool({"sql", db.file}, counting.toUtf8()).out, QStringLiteral("N\n%1\n").arg(inCopy));
    EXPECT_EQ(tool({"check", db.file}).exitCode, 0);
}

void writeBytes(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name); }

// A restore over a database that another program has open, idle or saving, is
// refused at once and changes nothing: no order reported saved is lost.
// The schema version a database carries goes with it: `create` gives this
// version's, `check` tells it (and that a newer version of the program prepared
// it), and a backup and a restore keep it. Such a newer version's database is
// refused by `sql` and `login`, which write nothing into it.
TEST(DbTool, TheSchemaVersionIsToldAndKeptAndANewerVersionsDatabaseIsNotWritten) {
    testsupport::AppHome home;
    const int ours = ado::kSchemaVersion;
    const QString made = home.file(QStringLiteral("hecha.db"));
    ASSERT_EQ(tool({"create", made}).exitCode, 0);
    EXPECT_EQ(tool({"check", made}).out, QStringLiteral("ok\nschema version %1\n").arg(ours));

    const auto db = ado::testing::CreateTestDatabase();
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(db.file).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw, QStringLiteral("PRAGMA user_version = %1").arg(ours + 1).toUtf8().constData(),
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    const QString newerTold =
        QStringLiteral("ok\nschema version %1 (a newer version of the program prepared it; this tool knows version %2 "
                       "and older)\n")
            .arg(ours + 1)
            .arg(ours);
    EXPECT_EQ(tool({"check", db.file}).out, newerTold);

    const QByteArray before = bytesOf(db.file);
    const ToolRun batch = tool({"sql", db.file}, "INSERT INTO TA_MENU (Clave) VALUES ('X')");
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_TRUE(batch.out.contains(QLatin1String("prepared by a newer version of the program"))) << batch.out.toStdString();
    const ToolRun login = tool({"login", db.file, "otro"}, "Clave-Segura-2\n");
    EXPECT_EQ(login.exitCode, 1);
    EXPECT_TRUE(login.err.contains(QLatin1String("prepared by a newer version of the program"))) << login.err.toStdString();
    EXPECT_EQ(bytesOf(db.file), before);

    // Copied and put back, each keeps its own number.
    const QString copy = home.file(QStringLiteral("copia.db"));
    ASSERT_EQ(tool({"backup", db.file, copy}).exitCode, 0);
    EXPECT_EQ(tool({"check", copy}).out, newerTold);
    const QString restoredNewer = home.file(QStringLiteral("restaurada.db"));
    ASSERT_EQ(tool({"restore", copy, restoredNewer}).exitCode, 0);
    EXPECT_EQ(tool({"check", restoredNewer}).out, newerTold);
    const ToolRun back = tool({"restore", made, db.file});
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_EQ(tool({"check", db.file}).out, QStringLiteral("ok\nschema version %1\n").arg(ours));
}

// A newer version's database is refused by the program, by `sql` and by
// `login` before anything is written to it: one in a rollback journal mode keeps
// it, one whose last commits are still in its write-ahead journal keeps them
// there, and one beside the rollback journal of a write cut short (which SQLite
// would play back into it) keeps that journal unplayed, the file and its
// journals byte for byte as they were found.
TEST(DbTool, ANewerVersionsDatabaseIsLeftAsItWasFound) {
    const int newer = ado::kSchemaVersion + 1;
    const struct {
        const char* name;
        const char* sql;
        bool inJournal;  // the commits stay in the write-ahead journal
        bool cutShort;   // a write cut short leaves its rollback journal
    } states[] = {
        {"a rollback journal", "PRAGMA journal_mode = DELETE; PRAGMA user_version = %1;", false, false},
        {"its last commits in its write-ahead journal",
         "PRAGMA wal_autocheckpoint = 0; PRAGMA user_version = %1; INSERT INTO TA_MENU (Clave) VALUES ('N');", true, false},
        {"the rollback journal of a write cut short", "PRAGMA journal_mode = DELETE; PRAGMA user_version = %1;", false,
         true},
    };
    enum class By { Program, Sql, Login };
    const struct {
        const char* name;
        By by;
    } refusers[] = {{"the program", By::Program}, {"sql", By::Sql}, {"login", By::Login}};
    for (const auto& state : states) {
        for (const auto& refuser : refusers) {
            SCOPED_TRACE(std::string(state.name) + ", " + refuser.name);
            const auto db = ado::testing::CreateTestDatabase();
            const QString wal = db.file + QStringLiteral("-wal"), rollback = db.file + QStringLiteral("-journal");
            {
                sqlite3* raw = nullptr;
                ASSERT_EQ(sqlite3_open(QFile::encodeName(db.file).constData(), &raw), SQLITE_OK);
                ado::sqlite::RegisterFunctions(raw);
                ASSERT_EQ(sqlite3_exec(raw, QString::fromLatin1(state.sql).arg(newer).toUtf8().constData(), nullptr,
                                       nullptr, nullptr),
                          SQLITE_OK)
                    << sqlite3_errmsg(raw);
                if (state.inJournal) sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
                QByteArray cutFile, cutJournal;
                if (state.cutShort) {
                    // A write of a lower number and more pages than the cache
                    // holds spills into the file before its end; the file and the
                    // journal are taken as they stand then, as a crash leaves them.
                    ASSERT_EQ(sqlite3_exec(raw,
                                           "PRAGMA cache_size = 10; BEGIN; PRAGMA user_version = 0; CREATE TABLE Relleno (x); "
                                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                           "INSERT INTO Relleno SELECT randomblob(3000) FROM n;",
                                           nullptr, nullptr, nullptr),
                              SQLITE_OK)
                        << sqlite3_errmsg(raw);
                    cutFile = bytesOf(db.file);
                    cutJournal = bytesOf(rollback);
                }
                sqlite3_close(raw);
                if (state.cutShort) {
                    // The write had reached the first page too: the file's own
                    // number is the lower one, the journal keeps the newer.
                    cutFile.replace(60, 4, QByteArray(4, '\0'));
                    writeBytes(db.file, cutFile);
                    writeBytes(rollback, cutJournal);
                }
            }
            ASSERT_EQ(QFileInfo(wal).size() > 0, state.inJournal);
            ASSERT_EQ(QFileInfo(rollback).size() > 0, state.cutShort);
            const QByteArray database = bytesOf(db.file), journal = bytesOf(wal), cut = bytesOf(rollback);
            QString told;
            switch (refuser.by) {
            case By::Program:
                try {
                    ado::Connection cn;
                    cn.Open(db.connectionString());
                } catch (const vb::VbError& e) {
                    told = e.Description;
                }
                break;
            case By::Sql: {
                const ToolRun run = tool({"sql", db.file}, "INSERT INTO TA_MENU (Clave) VALUES ('X')");
                EXPECT_EQ(run.exitCode, 1);
                told = run.out;
                break;
            }
            case By::Login: {
                const ToolRun run = tool({"login", db.file, "otro"}, "Clave-Segura-2\n");
                EXPECT_EQ(run.exitCode, 1);
                told = run.err;
                break;
            }
            }
            EXPECT_TRUE(told.contains(QLatin1String("prepared by a newer version of the program"))) << told.toStdString();
            EXPECT_EQ(bytesOf(db.file), database);
            EXPECT_EQ(QFileInfo::exists(wal), state.inJournal);
            EXPECT_EQ(bytesOf(wal), journal);
            EXPECT_EQ(QFileInfo::exists(rollback), state.cutShort);
            EXPECT_EQ(bytesOf(rollback), cut);
        }
    }
}

TEST(DbTool, ARestoreOverADatabaseInUseIsRefusedAndChangesNothing) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    ASSERT_EQ(tool({"backup", db.file, copy}).exitCode, 0);
    const auto savedKeys = [&](ado::Connection& cn) {
        QStringList keys;
        for (auto rs = cn.Execute("SELECT Clave FROM TA_MENU ORDER BY Clave"); !rs->Eof(); rs->MoveNext()) keys << rs->value(0).toString();
        return keys;
    };
    const auto refusedSaying = [&](const ToolRun& run) {
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QLatin1String("close the program on every workstation"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(db.file)) << run.err.toStdString();
    };

    {
        SCOPED_TRACE("a workstation that is open and idle");
        ado::Connection idle;
        idle.Open(db.connectionString());
        idle.Execute("INSERT INTO TA_MENU (Clave) VALUES ('I1')");
        const QStringList before = savedKeys(idle);
        refusedSaying(tool({"restore", copy, db.file}));
        EXPECT_EQ(savedKeys(idle), before);
    }
    {
        SCOPED_TRACE("a connection of the restoring process itself in a transaction");
        ado::Connection holder;
        holder.Open(db.connectionString());
        holder.Execute("BEGIN TRANSACTION");
        holder.Execute("INSERT INTO TA_MENU (Clave) VALUES ('R1')");
        try {
            ado::sqlite::RestoreDatabase(copy, db.file);
            ADD_FAILURE() << "the restore went on";
        } catch (const vb::VbError& e) {
            EXPECT_TRUE(e.Description.contains(QLatin1String("close the program on every workstation"))) << e.Description.toStdString();
        }
        holder.Execute("COMMIT TRANSACTION");
        EXPECT_EQ(holder.Execute("SELECT count(*) FROM TA_MENU WHERE Clave = 'R1'")->value(0), 1);
    }
    {
        SCOPED_TRACE("workstations saving");
        constexpr int kWriters = 4;
        std::atomic<bool> restoring{true};
        std::atomic<int> ready{0};
        std::vector<QStringList> reported(kWriters);
        std::vector<QString> failures(kWriters);
        std::vector<std::thread> writers;
        // Every way out of this block joins the writers.
        const auto joinAll = [&] {
            restoring = false;
            for (std::thread& t : writers)
                if (t.joinable()) t.join();
        };
        struct Joiner {
            std::function<void()> join;
            ~Joiner() { join(); }
        } joiner{joinAll};
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                try {
                    ado::Connection cn;
                    cn.Open(db.connectionString());
                    for (int n = 0; n == 0 || restoring; ++n) {
                        const QString key = QStringLiteral("W%1-%2").arg(w).arg(n);
                        cn.Execute("BEGIN TRANSACTION");
                        cn.Execute(QStringLiteral("INSERT INTO TA_MENU (Clave) VALUES ('%1')").arg(key));
                        cn.Execute("COMMIT TRANSACTION");
                        reported[w] << key;
                        if (n == 0) ++ready;
                    }
                } catch (const vb::VbError& e) {
                    failures[w] = e.Description;
                    restoring = false;
                }
            });
        ASSERT_TRUE(waitFor([&] { return ready == kWriters || !restoring; })) << "the writers never saved";
        ASSERT_TRUE(restoring) << "a writer failed before the restore";
        const ToolRun run = tool({"restore", copy, db.file});
        joinAll();
        for (const QString& f : failures) EXPECT_EQ(f, QString());
        refusedSaying(run);
        ado::Connection after;
        after.Open(db.connectionString());
        QStringList expected{QStringLiteral("I1"), QStringLiteral("R1")};
        for (const QStringList& keys : reported) expected << keys;
        expected.sort();
        EXPECT_EQ(savedKeys(after), expected) << "every order reported saved is stored, once";
    }
    EXPECT_EQ(tool({"check", db.file}).exitCode, 0);
}

// The backup works under a name of its own: files of that name made by someone
// else, even the database it copies, are neither removed nor written.
TEST(DbTool, ABackupRemovesAndWritesOnlyFilesItMade) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString folder = QFileInfo(db.file).absolutePath();

    // The user's own "copia.db.part" and journal files of that name.
    const QString copy = home.file(QStringLiteral("copia.db"));
    QHash<QString, QByteArray> users;
    for (const char* suffix : {".part", ".part-wal", ".part-shm", ".part-journal"}) {
        const QString name = copy + QString::fromLatin1(suffix);
        users[name] = QByteArray("del usuario ") + suffix;
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(users[name]);
    }
    const QStringList before = filesIn(folder);
    ASSERT_EQ(tool({"backup", db.file, copy}).exitCode, 0);
    for (auto it = users.cbegin(); it != users.cend(); ++it) EXPECT_EQ(bytesOf(it.key()), it.value()) << it.key().toStdString();
    QStringList expected = QStringList(before) << QFileInfo(copy).fileName();
    expected.sort();
    EXPECT_EQ(filesIn(folder), expected) << "nothing else is left behind";
    EXPECT_EQ(tool({"check", copy}).exitCode, 0);

    // A database whose name is the copy's with ".part".
    const QString company = home.file(QStringLiteral("empresa"));
    const QString companyPart = company + QStringLiteral(".part");
    ASSERT_EQ(tool({"backup", db.file, companyPart}).exitCode, 0);
    const QByteArray original = bytesOf(companyPart);
    const ToolRun made = tool({"backup", companyPart, company});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(bytesOf(companyPart), original);
    EXPECT_EQ(tool({"check", companyPart}).exitCode, 0);
    EXPECT_EQ(tool({"check", company}).exitCode, 0);

    // A copy that fails leaves no file behind and names none it did not make.
    const QStringList beforeFailing = filesIn(folder);
    EXPECT_EQ(tool({"backup", home.file(QStringLiteral("falta.db")), home.file(QStringLiteral("otra.db"))}).exitCode, 1);
    EXPECT_EQ(filesIn(folder), beforeFailing);
}

TEST(DbTool, CheckFindsDamageAndRefusesWhatIsNoDatabase) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    {
        ado::Connection cn;
        cn.Open(db.connectionString());
        for (int n = 0; n < 300; ++n) cn.Execute(QStringLiteral("INSERT INTO TA_MENU (Clave) VALUES ('M%1')").arg(n));
    }
    EXPECT_EQ(tool({"check", db.file}).exitCode, 0);
    {
        // Pages in the middle of the file overwritten, as a failing disk leaves them.
        QFile f(db.file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        ASSERT_GT(size, 8 * 4096);
        f.seek((size / 4096 / 2) * 4096);
        f.write(QByteArray(3 * 4096, '\x5a'));
    }
    const ToolRun damaged = tool({"check", db.file});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.out, QStringLiteral("ok\n"));
    EXPECT_EQ(tool({"backup", db.file, home.file(QStringLiteral("copia.db"))}).exitCode, 1) << "a damaged file gives no copy";
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("copia.db"))));

    const QString empty = home.file(QStringLiteral("vacia.db"));
    QFile(empty).open(QIODevice::WriteOnly);
    const ToolRun refused = tool({"check", empty});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QLatin1String("is empty"))) << refused.err.toStdString();
    EXPECT_EQ(QFileInfo(empty).size(), 0);
}

// ---------------------------------------------------------------------------
// Recovery: what lies beside a name, what the tool writes through, what it only reads.

// A child process that holds a database open as a workstation does, after saving
// `rows` rows that stay in its -wal; forked while this process has no connection
// on the database. It goes when killed (SIGKILL), at the latest with the object.
class HeldOpen {
public:
    HeldOpen(const QString& connectionString, int rows) {
        int ready[2];
        if (pipe(ready) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            try {
                ado::Connection cn;
                cn.Open(connectionString);
                for (int n = 0; n < rows; ++n) cn.Execute(QStringLiteral("INSERT INTO TA_MENU (Clave) VALUES ('K%1')").arg(n));
                cn.Execute("SELECT count(*) FROM TA_MENU");
                const char c = 'r';
                if (write(ready[1], &c, 1) == 1)
                    for (;;) pause();
            } catch (...) {
            }
            _exit(1);
        }
        close(ready[1]);
        pollfd p{ready[0], POLLIN, 0};
        char c = 0;
        ready_ = pid_ > 0 && poll(&p, 1, 60000) == 1 && read(ready[0], &c, 1) == 1;
        close(ready[0]);
    }
    ~HeldOpen() { kill(); }
    HeldOpen(const HeldOpen&) = delete;
    HeldOpen& operator=(const HeldOpen&) = delete;
    bool ready() const { return ready_; }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

// Hooks of the administration functions for one test.
struct HooksInstalled {
    explicit HooksInstalled(admin::Hooks hooks) { admin::SetHooks(std::move(hooks)); }
    ~HooksInstalled() { admin::SetHooks({}); }
};

int rowsIn(const QString& file) {
    const ToolRun run = tool({"sql", file}, "SELECT count(*) AS N FROM TA_MENU");
    return run.exitCode == 0 ? run.out.section(QLatin1Char('\n'), 1, 1).toInt() : -1;
}

// Every file of a folder with its bytes.
QMap<QString, QByteArray> contentsOf(const QString& folder) {
    QMap<QString, QByteArray> out;
    for (const QString& name : filesIn(folder)) out[name] = bytesOf(QDir(folder).filePath(name));
    return out;
}

// A failure of an administration function, or "" when it went through.
QString failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const vb::VbError& e) {
        return e.Description.isEmpty() ? QStringLiteral("(no description)") : e.Description;
    }
    return {};
}

// A workstation killed while saving leaves its -wal; the administrator moves the
// database aside without it. No restore or backup gives the free name a file:
// SQLite would play that journal into it.
TEST(DbTool, NoDatabaseIsNamedBesideTheJournalOfAnotherState) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    ASSERT_EQ(tool({"backup", db.file, copy}).exitCode, 0);
    const int inCopy = rowsIn(copy);
    {
        HeldOpen saving(db.connectionString(), 40);
        ASSERT_TRUE(saving.ready());
    }
    const QString wal = db.file + QStringLiteral("-wal"), shm = db.file + QStringLiteral("-shm");
    ASSERT_GT(QFileInfo(wal).size(), 0);
    const QString moved = home.file(QStringLiteral("apartada.db"));
    ASSERT_TRUE(QFile::rename(db.file, moved));

    const QMap<QString, QByteArray> before = contentsOf(home.path());
    for (const QStringList& args : {QStringList{"restore", copy, db.file}, QStringList{"backup", copy, db.file}}) {
        SCOPED_TRACE(args.first().toStdString());
        const ToolRun run = tool(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QLatin1Char('"') + wal + QLatin1Char('"'))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1Char('"') + shm + QLatin1Char('"'))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String("move them beside it"))) << run.err.toStdString();
        EXPECT_EQ(contentsOf(home.path()), before) << "nothing was named, written or removed";
    }

    // A journal that appears between the last look and the name: the name stays,
    // as a program may have opened it, and the words say what to move.
    const QString other = home.file(QStringLiteral("otra.db"));
    {
        admin::Hooks hooks;
        hooks.beforeNaming = [&] { QFile::copy(wal, other + QStringLiteral("-wal")); };
        HooksInstalled installed(std::move(hooks));
        const QString failure = failureOf([&] { ado::sqlite::BackupDatabase(copy, other); });
        EXPECT_TRUE(failure.contains(QLatin1Char('"') + other + QStringLiteral("-wal\""))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QLatin1String("move it out of this folder before any program opens"))) << failure.toStdString();
    }
    EXPECT_EQ(bytesOf(other), bytesOf(copy)) << "the name was given and kept";

    // As the refusal says: the journal files go beside the database they belong to.
    ASSERT_TRUE(QFile::rename(wal, moved + QStringLiteral("-wal")));
    ASSERT_TRUE(QFile::rename(shm, moved + QStringLiteral("-shm")));
    const ToolRun restored = tool({"restore", copy, db.file});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_EQ(rowsIn(db.file), inCopy);
    EXPECT_EQ(rowsIn(moved), inCopy + 40) << "the moved database keeps what was saved last";
    EXPECT_EQ(tool({"check", db.file}).exitCode, 0);
}

// Another user of the folder swaps the file made for the copy for a link to
// another database, after it was made and before a page is written, and keeps
// taking its temporary name back while it is named: the copy is written and
// named only through what the tool made.
TEST(DbTool, TheNewFileIsWrittenOnlyThroughWhatTheToolMade) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString victim = home.file(QStringLiteral("otra.db"));
    ASSERT_EQ(tool({"backup", db.file, victim}).exitCode, 0);
    const QByteArray victimBytes = bytesOf(victim);
    // `named`: the tool's file still has a name of its own, and gets the copy's.
    struct Case {
        const char* name;
        bool namedTemporary;
        std::function<bool(const QString&)> swap;  // the temporary name for a link
        bool named;
    };
    const auto hardLink = [&](const QString& t) { return ::link(QFile::encodeName(victim).constData(), QFile::encodeName(t).constData()) == 0; };
    const Case cases[] = {
        {"a file without a name", false, {}, true},
        {"a symbolic link", true, [&](const QString& t) { return QFile::remove(t) && QFile::link(victim, t); }, false},
        {"a hard link", true, [&](const QString& t) { return QFile::remove(t) && hardLink(t); }, false},
        {"a hard link, the file moved aside", true,
         [&](const QString& t) { return QFile::rename(t, t + QStringLiteral(".aparte")) && hardLink(t); }, true},
    };
    const QByteArray victimName = QFile::encodeName(victim);
    struct stat victimStat {};
    ASSERT_EQ(::stat(victimName.constData(), &victimStat), 0);
    const int inSource = rowsIn(db.file);
    int n = 0;
    for (const bool racing : {false, true}) {
        for (const Case& c : cases) {
            if (racing && !(c.swap && c.named)) continue;
            SCOPED_TRACE(std::string(c.name) + (racing ? ", taken back while named" : ""));
            const QString copy = home.file(QStringLiteral("copia%1.db").arg(++n));
            bool swapped = false;
            std::atomic<bool> naming{false};
            std::atomic<int> retaken{0};
            std::thread racer;
            QString failure;
            {
                admin::Hooks hooks;
                hooks.namedTemporary = c.namedTemporary;
                hooks.fileMade = [&](const QString& temporary) {
                    if (temporary.isEmpty() || !c.swap) return;
                    swapped = c.swap(temporary);
                    if (!racing) return;
                    // Takes the temporary name again whenever it is free.
                    naming = true;
                    racer = std::thread([&, temporary] {
                        const QByteArray t = QFile::encodeName(temporary);
                        while (naming) {
                            if (::link(victimName.constData(), t.constData()) == 0) ++retaken;
                            std::this_thread::yield();
                        }
                    });
                };
                hooks.beforeNaming = [&] {
                    // The name is free once: the racer takes it back.
                    if (!racing) return;
                    const int before = retaken;
                    for (const QString& f : filesIn(home.path()).filter(QRegularExpression(QStringLiteral("\\.part$"))))
                        ::unlink(QFile::encodeName(home.file(f)).constData());
                    ASSERT_TRUE(waitFor([&] { return retaken > before; }));
                };
                HooksInstalled installed(std::move(hooks));
                failure = failureOf([&] { ado::sqlite::BackupDatabase(db.file, copy); });
                naming = false;
                if (racer.joinable()) racer.join();
            }
            EXPECT_EQ(bytesOf(victim), victimBytes) << "nothing was written through the link";
            struct stat st {};
            ASSERT_EQ(::stat(victimName.constData(), &st), 0) << "the other database keeps its name";
            EXPECT_EQ(st.st_ino, victimStat.st_ino);
            EXPECT_EQ(tool({"check", victim}).exitCode, 0);
            EXPECT_EQ(swapped, bool(c.swap));
            if (!c.named) {
                EXPECT_TRUE(failure.contains(QLatin1String("nothing was given the name"))) << failure.toStdString();
                EXPECT_FALSE(QFileInfo::exists(copy) || QFileInfo(copy).isSymLink()) << "the link was not given the copy's name";
                continue;
            }
            EXPECT_EQ(failure, QString());
            ASSERT_EQ(::lstat(QFile::encodeName(copy).constData(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode)) << "the copy's name is no link";
            EXPECT_NE(st.st_ino, victimStat.st_ino) << "the copy's name is the tool's own file";
            EXPECT_EQ(tool({"check", copy}).exitCode, 0);
            // The name the test moved the tool's file to is a second name of the
            // copy, which no program writes through: it goes before the copy is used.
            for (const QString& f : filesIn(home.path()).filter(QRegularExpression(QStringLiteral("\\.aparte$"))))
                ::unlink(QFile::encodeName(home.file(f)).constData());
            EXPECT_EQ(rowsIn(copy), inSource);
        }
    }
}

// A program that opens the database while it is read without a journal saves
// into a journal of its own, and past the engine's checkpoint writes that
// journal back into the file being read, with no lock of it. What was read then
// is not used: the file is read again, through the journal. The copy holds the
// state before or after the save, whole, never a mix; the check finds nothing.
TEST(DbTool, AProgramThatSavesWhileTheDatabaseIsReadLeavesNoMixedState) {
    QByteArray batch;
    constexpr int kSaved = 1500;  // past the engine's checkpoint of 1,000 pages
    for (int n = 0; n < kSaved; ++n) batch += QStringLiteral("INSERT INTO TA_MENU (Clave) VALUES ('D%1');\n").arg(n).toUtf8();
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "backup" : "check");
        testsupport::AppHome home;
        const auto db = ado::testing::CreateTestDatabase();
        const QString copy = home.file(QStringLiteral("copia.db"));
        const int before = rowsIn(db.file);
        ToolRun saved;
        QByteArray fileBefore, fileAfter;
        int readings = 0;
        const auto save = [&] {
            if (readings++ > 0) return;
            fileBefore = bytesOf(db.file);
            saved = tool({"sql", db.file}, batch);
            fileAfter = bytesOf(db.file);
        };
        QString failure;
        QStringList problems;
        {
            admin::Hooks hooks;
            if (backup) hooks.fileMade = [&](const QString&) { save(); };
            else hooks.sourceOpened = save;
            HooksInstalled installed(std::move(hooks));
            failure = failureOf([&] {
                if (backup) ado::sqlite::BackupDatabase(db.file, copy);
                else problems = ado::sqlite::CheckDatabase(db.file);
            });
        }
        ASSERT_EQ(saved.exitCode, 0) << saved.out.toStdString();
        EXPECT_NE(fileAfter, fileBefore) << "the save wrote into the file while it was read";
        EXPECT_EQ(failure, QString());
        EXPECT_EQ(problems, QStringList());
        EXPECT_EQ(rowsIn(db.file), before + kSaved) << "the saved rows are kept";
        if (backup) {
            const ToolRun checked = tool({"check", copy});
            EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString() << checked.err.toStdString();
            const int inCopy = rowsIn(copy);
            EXPECT_TRUE(inCopy == before || inCopy == before + kSaved) << inCopy << " rows";
        }
    }
}

// A file that changes at every reading is refused, and nothing that was read is
// left behind.
TEST(DbTool, ADatabaseThatKeepsChangingWhileItIsReadIsRefused) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    const QStringList before = filesIn(home.path());
    int readings = 0;
    for (const bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "backup" : "check");
        readings = 0;
        QString failure;
        {
            admin::Hooks hooks;
            // A write that leaves the file's size as it was: only its times tell.
            hooks.sourceOpened = [&] {
                const struct timespec times[2] = {{1000 + ++readings, 0}, {1000 + readings, 0}};
                ::utimensat(AT_FDCWD, QFile::encodeName(db.file).constData(), times, 0);
            };
            HooksInstalled installed(std::move(hooks));
            failure = failureOf([&] {
                if (backup) ado::sqlite::BackupDatabase(db.file, copy);
                else ado::sqlite::CheckDatabase(db.file);
            });
        }
        EXPECT_EQ(readings, 3);
        EXPECT_TRUE(failure.contains(QLatin1String("kept changing while it was read"))) << failure.toStdString();
        EXPECT_EQ(filesIn(home.path()), before);
    }
}

// Copies and databases restored onto a free name can be read by those who could
// read their source: its permissions and group, whatever the tool's umask.
TEST(DbTool, CopiesKeepTheSourcesPermissionsAndGroup) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QByteArray source = QFile::encodeName(db.file);
    ASSERT_EQ(::chmod(source.constData(), 0640), 0);
    const gid_t group = geteuid() == 0 ? 65534 : getegid();  // as root, another group than the tool's own
    ASSERT_EQ(::chown(source.constData(), uid_t(-1), group), 0);
    const auto strictUmask = [] { ::umask(077); };
    const QString copy = home.file(QStringLiteral("copia.db")), restored = home.file(QStringLiteral("restaurada.db"));
    ASSERT_EQ(finish(start({"backup", db.file, copy}, {}, strictUmask)).exitCode, 0);
    ASSERT_EQ(finish(start({"restore", copy, restored}, {}, strictUmask)).exitCode, 0);
    for (const QString& made : {copy, restored}) {
        SCOPED_TRACE(made.toStdString());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_gid, group);
    }
}

// A damaged database (its first page overwritten, the file cut short, emptied,
// pages in the middle overwritten) is restored over when no program has it open;
// the damaged bytes are kept, with its journal files, under a new name.
TEST(DbTool, ADamagedDatabaseIsKeptAndTheCopyRestoredWhenNoProgramHasItOpen) {
    struct Case {
        const char* name;
        std::function<void(QFile&)> damage;
        bool startLost = false;  // no longer starts as a database: the administrator says it is one
    };
    const Case cases[] = {
        {"first page overwritten", [](QFile& f) { f.write(QByteArray(4096, 'x')); }, true},
        {"cut short", [](QFile& f) { f.resize(f.size() / 2); }},
        {"emptied", [](QFile& f) { f.resize(0); }},
        {"pages in the middle overwritten", [](QFile& f) {
             f.seek((f.size() / 4096 / 2) * 4096);
             f.write(QByteArray(3 * 4096, '\x5a'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AppHome home;
        const auto db = ado::testing::CreateTestDatabase();
        const QString copy = home.file(QStringLiteral("copia.db"));
        ASSERT_TRUE(FillAndBackUp(db.file, copy));

        HeldOpen workstation(db.connectionString(), 0);
        ASSERT_TRUE(workstation.ready());
        {
            QFile f(db.file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            c.damage(f);
        }
        const QMap<QString, QByteArray> damaged = contentsOf(home.path());
        const ToolRun refused = tool({"restore", copy, db.file});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(QLatin1String("is open in a program"))) << refused.err.toStdString();
        EXPECT_EQ(contentsOf(home.path()), damaged) << "nothing changed while a program had it open";

        workstation.kill();
        const ToolRun restored = tool(c.startLost ? QStringList{"restore", "--over-damaged-database", copy, db.file}
                                                  : QStringList{"restore", copy, db.file});
        ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
        const QString keptName = QFileInfo(db.file).fileName() + QStringLiteral(".damaged-");
        QStringList kept = filesIn(home.path()).filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(keptName) + QStringLiteral("[0-9-]+$")));
        ASSERT_EQ(kept.size(), 1) << filesIn(home.path()).join(QLatin1Char(' ')).toStdString();
        const QString keptFile = home.file(kept.first());
        EXPECT_TRUE(restored.out.contains(keptFile)) << restored.out.toStdString();
        // The damaged file and the journal files the killed workstation left went together.
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            const QString was = QFileInfo(db.file).fileName() + suffix;
            ASSERT_TRUE(damaged.contains(was)) << was.toStdString();
            EXPECT_TRUE(QFileInfo::exists(keptFile + suffix)) << "kept, even empty: " << was.toStdString();
            EXPECT_EQ(bytesOf(keptFile + suffix), damaged[was]) << was.toStdString();
        }
        EXPECT_EQ(tool({"check", db.file}).exitCode, 0);
        EXPECT_EQ(rowsIn(db.file), 300);
    }
}

// A program that, like SQLite's shell at its prompt, has the database open and
// has run nothing yet, or that opens it while the restore runs: what it saves
// afterwards lands in the restored database, whole, and nothing of the damaged
// state is written into it. One that opens it while the restore runs waits.
TEST(DbTool, AProgramWithTheDatabaseOpenSavesIntoTheRestoredState) {
    // A connection of SQLite's own, as another program holds one; `waited` tells
    // that it found the database locked.
    struct Program {
        sqlite3* db = nullptr;
        std::atomic<bool> waited{false};
        explicit Program(const QString& file) {
            sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            ado::sqlite::RegisterFunctions(db);  // the schema's collation
            sqlite3_busy_handler(
                db,
                [](void* self, int tries) {
                    static_cast<Program*>(self)->waited = true;
                    sqlite3_sleep(5);
                    return tries < 12000 ? 1 : 0;
                },
                this);
        }
        ~Program() { sqlite3_close_v2(db); }
        int save() { return sqlite3_exec(db, "INSERT INTO TA_MENU (Clave) VALUES ('P1')", nullptr, nullptr, nullptr); }
    };
    enum class Target { Damaged, Free };
    enum class Opens { Before, WhileRestoring };
    struct Case {
        const char* name;
        Target target;
        Opens opens;
    };
    const Case cases[] = {
        {"damaged, open and idle", Target::Damaged, Opens::Before},
        {"damaged, opened while restoring", Target::Damaged, Opens::WhileRestoring},
        {"free name, opened once named", Target::Free, Opens::WhileRestoring},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AppHome home;
        const auto db = ado::testing::CreateTestDatabase();
        const QString copy = home.file(QStringLiteral("copia.db"));
        ASSERT_TRUE(FillAndBackUp(db.file, copy));
        const int inCopy = rowsIn(copy);
        QString target = home.file(QStringLiteral("nueva.db"));
        if (c.target == Target::Damaged) {
            target = db.file;
            // Saved after the copy: the damaged file's pages differ from the copy's.
            QByteArray batch;
            for (int n = 0; n < 300; ++n) batch += QStringLiteral("INSERT INTO TA_MENU (Clave) VALUES ('N%1');\n").arg(n).toUtf8();
            ASSERT_EQ(tool({"sql", db.file}, batch).exitCode, 0);
            QFile f(db.file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek((f.size() / 4096 / 2) * 4096);
            f.write(QByteArray(3 * 4096, '\x5a'));
        }
        std::unique_ptr<Program> program;
        if (c.opens == Opens::Before) program = std::make_unique<Program>(target);
        std::thread saving;
        std::atomic<int> saved{-1};
        const auto openAndSave = [&] {
            program = std::make_unique<Program>(target);
            saving = std::thread([&] { saved = program->save(); });
            // Until it waits for the restore, or is done without waiting.
            ASSERT_TRUE(waitFor([&] { return program->waited || saved != -1; }));
        };
        QString failure;
        {
            admin::Hooks hooks;
            if (c.opens == Opens::WhileRestoring) {
                if (c.target == Target::Damaged) hooks.fileMade = [&](const QString&) { openAndSave(); };
                else hooks.named = openAndSave;
            }
            HooksInstalled installed(std::move(hooks));
            failure = failureOf([&] { ado::sqlite::RestoreDatabase(copy, target); });
        }
        EXPECT_EQ(failure, QString());
        ASSERT_TRUE(program) << "the program opened the database";
        if (saving.joinable()) {
            saving.join();
            EXPECT_TRUE(program->waited) << "it waited for the restore";
        } else {
            saved = program->save();
        }
        EXPECT_EQ(saved, SQLITE_OK) << sqlite3_errmsg(program->db);
        // Read while the program still has it open, then after it closed.
        for (const bool open : {true, false}) {
            SCOPED_TRACE(open ? "program open" : "program closed");
            if (!open) program.reset();
            const ToolRun checked = tool({"check", target});
            EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString() << checked.err.toStdString();
            EXPECT_EQ(rowsIn(target), inCopy + 1) << "the restored rows and the program's save";
        }
    }
}

// Steps that fail after the file was written are told, never taken for success:
// the permissions of a new file, the write of its folder to the disk.
TEST(DbTool, AStepThatFailsIsTold) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    ASSERT_TRUE(FillAndBackUp(db.file, copy));
    struct Case {
        const char* name;
        const char* call;
        std::function<void()> action;
        const char* said;
        bool named;  // the target has its name afterwards
    };
    const QString fresh = home.file(QStringLiteral("nueva.db")), other = home.file(QStringLiteral("otra.db"));
    const Case cases[] = {
        {"backup, fchmod", "fchmod", [&] { ado::sqlite::BackupDatabase(db.file, fresh); }, "its permissions", false},
        {"restore, fchmod", "fchmod", [&] { ado::sqlite::RestoreDatabase(copy, fresh); }, "its permissions", false},
        {"backup, folder", "fsync", [&] { ado::sqlite::BackupDatabase(db.file, fresh); }, "could not be written to the disk", true},
        {"restore, folder", "fsync", [&] { ado::sqlite::RestoreDatabase(copy, other); }, "could not be written to the disk", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString failure;
        {
            admin::Hooks hooks;
            hooks.failCall = [&](const char* call) { return std::strcmp(call, c.call) == 0 ? EIO : 0; };
            HooksInstalled installed(std::move(hooks));
            failure = failureOf(c.action);
        }
        EXPECT_TRUE(failure.contains(QLatin1String(c.said))) << failure.toStdString();
        EXPECT_TRUE(failure.contains(QString::fromLocal8Bit(std::strerror(EIO)))) << failure.toStdString();
        EXPECT_EQ(QFileInfo::exists(fresh) || QFileInfo::exists(other), c.named);
        QFile::remove(fresh);
        QFile::remove(other);
    }
}

// A copy that a program writes while the restore reads it: what was read is
// not used, and the database gets one state of the copy, whole.
TEST(DbTool, ACopyWrittenWhileItIsRestoredLeavesNoMixedState) {
    QByteArray batch;
    constexpr int kSaved = 1500;  // past the engine's checkpoint of 1,000 pages
    for (int n = 0; n < kSaved; ++n) batch += QStringLiteral("INSERT INTO TA_MENU (Clave) VALUES ('D%1');\n").arg(n).toUtf8();
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    ASSERT_TRUE(FillAndBackUp(db.file, copy));
    const int before = rowsIn(copy);
    ToolRun saved;
    QByteArray copyBefore, copyAfter;
    bool once = false;
    QString failure;
    {
        admin::Hooks hooks;
        // The copy is open and checked, and about to be read into a new file.
        hooks.fileMade = [&](const QString&) {
            if (std::exchange(once, true)) return;
            copyBefore = bytesOf(copy);
            saved = tool({"sql", copy}, batch);
            copyAfter = bytesOf(copy);
        };
        HooksInstalled installed(std::move(hooks));
        failure = failureOf([&] { ado::sqlite::RestoreDatabase(copy, db.file); });
    }
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    EXPECT_NE(copyAfter, copyBefore) << "the save wrote into the copy while it was read";
    EXPECT_EQ(failure, QString());
    const ToolRun checked = tool({"check", db.file});
    EXPECT_EQ(checked.exitCode, 0) << checked.out.toStdString() << checked.err.toStdString();
    const int restored = rowsIn(db.file);
    EXPECT_TRUE(restored == before || restored == before + kSaved) << restored << " rows";
}

// A rollback journal of a save cut short beside a file that is read as it
// stands: the file alone is no state of the database, and is not read.
TEST(DbTool, ARollbackJournalBesideAFileReadAsItStandsIsNotIgnored) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    ASSERT_TRUE(FillAndBackUp(db.file, copy));
    const QString journal = copy + QStringLiteral("-journal");
    {
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromHex("d9d505f920a163d7") + QByteArray(512 - 8, '\x01'));
    }
    const QMap<QString, QByteArray> before = contentsOf(home.path());
    for (const QStringList& args : {QStringList{"check", copy}, QStringList{"backup", copy, home.file(QStringLiteral("otra.db"))},
                                    QStringList{"restore", copy, db.file}}) {
        SCOPED_TRACE(args.first().toStdString());
        const ToolRun run = tool(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QLatin1Char('"') + journal + QLatin1Char('"'))) << run.err.toStdString();
        EXPECT_EQ(contentsOf(home.path()), before);
    }
    // A journal that starts with a zero byte holds no save.
    {
        QFile f(journal);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(512, '\0'));
    }
    EXPECT_EQ(tool({"check", copy}).exitCode, 0);
}

// A user who may only read the copy (a read-only file in a read-only folder, as
// on read-only media): it is checked, copied and restored from, and stays byte
// for byte as it was; a journal of it that could be read only by writing beside
// it is refused rather than left out.
TEST(DbTool, ACopyThatMayOnlyBeReadIsReadAsItStands) {
    testsupport::AppHome home;
    const bool root = geteuid() == 0;
    QTemporaryDir area;
    ASSERT_EQ(::chmod(QFile::encodeName(area.path()).constData(), 0755), 0);
    const QString readOnly = area.filePath(QStringLiteral("solo")), writable = area.filePath(QStringLiteral("destino"));
    ASSERT_TRUE(QDir().mkdir(readOnly));
    ASSERT_TRUE(QDir().mkdir(writable));

    const auto db = ado::testing::CreateTestDatabase();
    const int rows = rowsIn(db.file);
    const QString copy = readOnly + QStringLiteral("/copia.db");
    ASSERT_EQ(tool({"backup", db.file, copy}).exitCode, 0);
    // A database copied with the journal of a workstation killed while saving.
    {
        HeldOpen saving(db.connectionString(), 40);
        ASSERT_TRUE(saving.ready());
    }
    for (const char* suffix : {"", "-wal", "-shm"})
        ASSERT_TRUE(QFile::copy(db.file + QString::fromLatin1(suffix), readOnly + QStringLiteral("/diario.db") + QString::fromLatin1(suffix)));
    for (const char* suffix : {"", "-wal"})
        ASSERT_TRUE(QFile::copy(db.file + QString::fromLatin1(suffix), readOnly + QStringLiteral("/sinindice.db") + QString::fromLatin1(suffix)));
    for (const QString& name : filesIn(readOnly)) ASSERT_EQ(::chmod(QFile::encodeName(readOnly + QLatin1Char('/') + name).constData(), 0444), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0555), 0);
    const QMap<QString, QByteArray> before = contentsOf(readOnly);

    // As root, the tool runs without the powers that pass over a file's mode, for
    // itself and what it runs: it may then read the copy and write only the target's
    // folder, as its owner, wherever the test's files and the tool itself lie.
    const auto asReader = [root] {
        if (!root) return;
        const int powers[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) != 0) _exit(99);
        for (const int power : powers) {
            if (prctl(PR_CAPBSET_DROP, power, 0, 0, 0) != 0) _exit(99);
            const __u32 bit = 1u << power;  // every power here is below 32
            data[0].effective &= ~bit;
            data[0].permitted &= ~bit;
            data[0].inheritable &= ~bit;
        }
        if (syscall(SYS_capset, &header, data) != 0) _exit(99);
    };
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QString inError;
        QString restored;  // a database that then holds `expectedRows`
        int expectedRows;
    };
    const QString target = writable + QStringLiteral("/empresa.db");
    const Case cases[] = {
        {"check", {"check", copy}, 0, {}, {}, 0},
        {"backup", {"backup", copy, writable + QStringLiteral("/otra.db")}, 0, {}, writable + QStringLiteral("/otra.db"), rows},
        {"restore onto a free name", {"restore", copy, target}, 0, {}, target, rows},
        {"restore over a database", {"restore", copy, target}, 0, {}, target, rows},
        {"restore of a copy with its journal", {"restore", readOnly + QStringLiteral("/diario.db"), target}, 0, {}, target, rows + 40},
        {"a journal without its index", {"restore", readOnly + QStringLiteral("/sinindice.db"), target}, 1, QStringLiteral("sinindice.db-shm"), target, rows + 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = finish(start(c.args, {}, asReader));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (!c.inError.isEmpty()) {
            EXPECT_TRUE(run.err.contains(c.inError)) << run.err.toStdString();
        }
        if (!c.restored.isEmpty()) {
            EXPECT_EQ(rowsIn(c.restored), c.expectedRows);
        }
        EXPECT_EQ(contentsOf(readOnly), before) << "the copy was only read";
    }
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0755), 0);  // for the folder's removal
}

// A restore onto the database itself, under whatever name, is refused at once.
TEST(DbTool, ARestoreOntoItselfIsRefused) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString hard = home.file(QStringLiteral("dura.db")), symbolic = home.file(QStringLiteral("simbolica.db"));
    ASSERT_EQ(::link(QFile::encodeName(db.file).constData(), QFile::encodeName(hard).constData()), 0);
    ASSERT_TRUE(QFile::link(db.file, symbolic));
    const QByteArray bytes = bytesOf(db.file);
    const QStringList pairs[] = {
        {db.file, db.file},
        {db.file, home.path() + QStringLiteral("/./") + QFileInfo(db.file).fileName()},
        {hard, db.file},
        {db.file, symbolic},
    };
    for (const QStringList& pair : pairs) {
        SCOPED_TRACE(pair.join(QStringLiteral(" onto ")).toStdString());
        const ToolRun run = tool({"restore", pair[0], pair[1]});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QLatin1String("are the same file"))) << run.err.toStdString();
        EXPECT_EQ(bytesOf(db.file), bytes);
    }
}

// A copy that the disk refuses to take (here a file size limit) leaves nothing behind.
TEST(DbTool, ABackupThatCannotBeWrittenLeavesNothingBehind) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    constexpr rlim_t kLimit = 64 * 1024;
    ASSERT_GT(QFileInfo(db.file).size(), qint64(2 * kLimit));
    const QStringList before = filesIn(home.path());
    const ToolRun run = finish(start({"backup", db.file, home.file(QStringLiteral("copia.db"))}, {}, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kLimit, kLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(filesIn(home.path()), before);
}

// Reads of one database file fail from a chosen read on, as the system fails a
// read that the disk refuses (EIO), in the file layer that the tool opens
// databases through.
class FailingReads {
public:
    FailingReads(const QString& file, int failFrom) {
        ado::testing::FailStatement(0);  // only counts; forgets a fault that fired before
        ado::testing::FailDiskReads(file, failFrom);
    }
    ~FailingReads() { ado::testing::ClearFaults(); }
    FailingReads(const FailingReads&) = delete;
    FailingReads& operator=(const FailingReads&) = delete;
    bool failed() const { return ado::testing::FaultFired(); }
};

// Reads of a database file that fail are told as a failing disk, never as a
// damaged file, and the file is left as it is.
TEST(DbTool, ReadsThatTheDiskFailsAreToldAsAFailingDisk) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    ASSERT_TRUE(FillAndBackUp(db.file, copy));
    const QString fresh = home.file(QStringLiteral("nueva.db"));

    struct Case {
        const char* name;
        QString failing;
        std::function<void()> action;
    };
    const Case cases[] = {
        {"check", db.file, [&] { ado::sqlite::CheckDatabase(db.file); }},
        {"backup", db.file, [&] { ado::sqlite::BackupDatabase(db.file, fresh); }},
        {"restore, the copy", copy, [&] { ado::sqlite::RestoreDatabase(copy, fresh); }},
        {"restore, the database", db.file, [&] { ado::sqlite::RestoreDatabase(copy, db.file); }},
    };
    const QMap<QString, QByteArray> before = contentsOf(home.path());
    for (const Case& c : cases) {
        bool anyFailed = false;
        for (const int failFrom : {1, 2, 5, 12, 20, 30, 40, 60}) {
            SCOPED_TRACE(std::string(c.name) + ", failing from read " + std::to_string(failFrom));
            QString failure;
            bool failed = false;
            {
                FailingReads disk(c.failing, failFrom);
                failure = failureOf(c.action);
                failed = disk.failed();
            }
            if (!failed) continue;  // the action read less than that
            anyFailed = true;
            EXPECT_TRUE(failure.contains(QLatin1String("The disk failed"))) << failure.toStdString();
            EXPECT_TRUE(failure.contains(QLatin1String("left as it is"))) << failure.toStdString();
            EXPECT_TRUE(failure.contains(QLatin1String("before restoring"))) << failure.toStdString();
            EXPECT_FALSE(failure.contains(QLatin1String("malformed"))) << failure.toStdString();
            EXPECT_EQ(contentsOf(home.path()), before);
        }
        EXPECT_TRUE(anyFailed) << c.name << ": no read failed";
    }
}

// ---------------------------------------------------------------------------
// A restore cut short: killed before any of its steps, or the power cut with
// only some of its writes on the disk.

// The words of a refusal of `file` cut short while `copy` was restored into it:
// what happened, and the command that restores the same copy.
QStringList cutShortWords(const QString& copy, const QString& file) {
    return {QStringLiteral("a restore into it (mvpagos-db restore) of the copy \"%1\" was cut short").arg(copy),
            QStringLiteral("mvpagos-db restore %1 %2").arg(ado::ShellQuoted(copy), ado::ShellQuoted(file))};
}

// What the next program finds in `file`: its rows, or its refusal.
struct Found {
    int rows = -1;
    QString refusal;
};
Found found(const QString& file) {
    const ToolRun run = tool({"sql", file}, "SELECT count(*) AS N FROM TA_MENU");
    if (run.exitCode == 0) return {run.out.section(QLatin1Char('\n'), 1, 1).toInt(), {}};
    return {-1, run.out + run.err};
}

// A database of 320 rows in its file and 50 more in the -wal of a workstation
// that was killed (370), and a copy of 300 of them; with `damaged`, pages in the
// middle of the file are overwritten. Its files are kept as they are, to be put
// in a folder of their own for each run.
struct CutFixture {
    testsupport::AppHome home;
    ado::testing::TestDatabase db = ado::testing::CreateTestDatabase();
    QString copy = home.file(QStringLiteral("copia.db"));
    QString name = QFileInfo(db.file).fileName();
    QMap<QString, QByteArray> files;  // the database's files, by name
    bool ready = false;

    explicit CutFixture(bool damaged) {
        if (!FillAndBackUp(db.file, copy)) return;
        QByteArray batch;
        for (int n = 0; n < 20; ++n) batch += QStringLiteral("INSERT INTO TA_MENU (Clave) VALUES ('F%1');\n").arg(n).toUtf8();
        if (tool({"sql", db.file}, batch).exitCode != 0) return;
        {
            HeldOpen workstation(db.connectionString(), 50);
            if (!workstation.ready()) return;
        }
        if (damaged) {
            QFile f(db.file);
            if (!f.open(QIODevice::ReadWrite)) return;
            f.seek((f.size() / 4096 / 2) * 4096);
            f.write(QByteArray(3 * 4096, '\x5a'));
        }
        for (const QString& file : filesIn(home.path()))
            if (file.startsWith(name)) files[file] = bytesOf(home.file(file));
        ready = files.contains(name + QStringLiteral("-wal")) && files[name + QStringLiteral("-wal")].size() > 0;
    }
    // The database's files as they were, in `folder`: the database's name there.
    QString putIn(const QString& folder) const {
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QFile f(QDir(folder).filePath(it.key()));
            if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size()) ADD_FAILURE() << it.key().toStdString();
        }
        return QDir(folder).filePath(name);
    }
    // The database's files in `folder` are those it had.
    bool unchangedIn(const QString& folder) const {
        QMap<QString, QByteArray> now;
        for (const QString& file : filesIn(folder))
            if (file.startsWith(name) && !file.contains(QLatin1String(".damaged-"))) now[file] = bytesOf(QDir(folder).filePath(file));
        return now == files;
    }
};

// What a program finds in `file` after a restore of the fixture's copy was cut
// short there: the old state whole (its 370 rows; a damaged one, its bytes as
// they were), the copy's whole (300 rows, and the check finds nothing), or a
// refusal, by the program and the tool, that says a restore was cut short.
// Returns true when it was that refusal.
bool expectOldNewOrCutShort(const CutFixture& fx, const QString& file, bool damaged) {
    const QString folder = QFileInfo(file).absolutePath();
    if (damaged && fx.unchangedIn(folder)) return false;
    const Found f = found(file);
    if (f.rows == 300) {
        EXPECT_EQ(tool({"check", file}).exitCode, 0);
        return false;
    }
    if (!damaged && f.rows == 370) return false;
    const ToolRun check = tool({"check", file});
    EXPECT_EQ(check.exitCode, 1);
    for (const QString& words : cutShortWords(fx.copy, file)) {
        EXPECT_TRUE(f.refusal.contains(words)) << "rows " << f.rows << ": " << f.refusal.toStdString();
        EXPECT_TRUE(check.err.contains(words)) << check.err.toStdString();
    }
    return true;
}

// Killed (here: stopped where it stands, as by SIGKILL) before each of its
// steps, the restore leaves the old state, the new one or a file refused as a
// restore cut short, whose words say to run it again; doing so restores the
// copy. A kept copy of a damaged database has a name only with every journal
// file of it beside it.
TEST(DbTool, ARestoreKilledAtAnyStepLeavesTheOldStateTheNewOneOrARefusalThatSaysWhatToDo) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "whole");
        const CutFixture fx(damaged);
        ASSERT_TRUE(fx.ready);
        int refused = 0;
        bool completed = false;
        for (int stopAt = 0; !completed && stopAt < 100; ++stopAt) {
            SCOPED_TRACE("killed before step " + std::to_string(stopAt));
            QTemporaryDir folder;
            const QString file = fx.putIn(folder.path());
            const pid_t pid = fork();
            if (pid == 0) {
                int step = 0;
                admin::Hooks hooks;
                hooks.beforeStep = [&](const admin::Step&) {
                    if (step++ == stopAt) _exit(9);
                };
                admin::SetHooks(hooks);
                try {
                    ado::sqlite::RestoreDatabase(fx.copy, file);
                } catch (...) {
                    _exit(1);
                }
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 9 || WEXITSTATUS(status) == 0)) << status;
            completed = WEXITSTATUS(status) == 0;
            // A kept copy that has its name is whole, with its journal files.
            for (const QString& kept : filesIn(folder.path()).filter(QRegularExpression(QStringLiteral("\\.damaged-[0-9-]+$")))) {
                for (auto it = fx.files.cbegin(); it != fx.files.cend(); ++it) {
                    const QString suffix = it.key().mid(fx.name.size());
                    if (!QStringList{"", "-wal", "-shm", "-journal"}.contains(suffix)) continue;  // no file of SQLite's
                    const QString keptFile = QDir(folder.path()).filePath(kept + it.key().mid(fx.name.size()));
                    EXPECT_TRUE(QFileInfo::exists(keptFile)) << keptFile.toStdString();
                    EXPECT_EQ(bytesOf(keptFile), it.value()) << keptFile.toStdString();
                }
            }
            if (completed) {
                EXPECT_EQ(found(file).rows, 300);
                EXPECT_EQ(tool({"check", file}).exitCode, 0);
            } else if (expectOldNewOrCutShort(fx, file, damaged)) {
                ++refused;
                // As the words say: the restore run again restores the copy.
                const ToolRun again = tool({"restore", fx.copy, file});
                EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
                EXPECT_EQ(found(file).rows, 300);
                EXPECT_EQ(tool({"check", file}).exitCode, 0);
            }
        }
        EXPECT_TRUE(completed);
        EXPECT_GT(refused, 0) << "some cut left the file refused";
    }
}

// A power cut at any point of a restore keeps the writes made to the disk
// (synced) and of the others (each in two parts, its first page's and the
// rest) any part: none, all, any one alone, or all but one. The next
// program finds the old state, the new one or a refusal that says a restore
// was cut short.
TEST(DbTool, APowerCutAtAnyPointOfARestoreLeavesTheOldStateTheNewOneOrARefusalThatSaysWhatToDo) {
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "whole");
        const CutFixture fx(damaged);
        ASSERT_TRUE(fx.ready);
        struct Step {
            std::string what;
            QString file;
            qint64 offset;
            QByteArray bytes;
        };
        std::vector<Step> steps;
        {
            QTemporaryDir folder;
            const QString file = fx.putIn(folder.path());
            admin::Hooks hooks;
            hooks.beforeStep = [&](const admin::Step& s) {
                if (std::strcmp(s.what, "name") != 0) steps.push_back({s.what, QFileInfo(s.file).fileName(), s.offset, s.bytes});
            };
            HooksInstalled installed(hooks);
            ASSERT_EQ(failureOf([&] { ado::sqlite::RestoreDatabase(fx.copy, file); }), QString());
        }
        ASSERT_FALSE(steps.empty());
        // A write reaches the disk in parts: its first page's part, and the rest.
        for (size_t i = 0; i < steps.size(); ++i) {
            Step& s = steps[i];
            const qint64 split = (s.offset / 4096 + 1) * 4096 - s.offset;
            if (s.what != "write" || split >= s.bytes.size()) continue;
            Step rest{s.what, s.file, s.offset + split, s.bytes.mid(split)};
            s.bytes.truncate(split);
            steps.insert(steps.begin() + qsizetype(++i), rest);
        }
        const auto apply = [](const QString& folder, const Step& s) {
            QFile f(QDir(folder).filePath(s.file));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            if (s.what == "truncate") {
                f.resize(s.offset);
            } else if (s.what == "write") {
                f.seek(s.offset);
                f.write(s.bytes);
            }
        };
        int refused = 0;
        for (size_t cut = 0; cut <= steps.size(); ++cut) {
            // The writes before the cut that their file's last sync before it did not cover.
            std::vector<size_t> pending;
            std::vector<bool> durable(cut, false);
            for (size_t i = 0; i < cut; ++i) {
                bool synced = false;
                for (size_t j = i + 1; j < cut; ++j)
                    synced = synced || (steps[j].what == "sync" && steps[j].file == steps[i].file);
                if (steps[i].what == "sync") continue;
                if (synced)
                    durable[i] = true;
                else
                    pending.push_back(i);
            }
            std::vector<std::vector<size_t>> kept = {{}, pending};
            for (const size_t one : pending) {
                kept.push_back({one});
                std::vector<size_t> others = pending;
                others.erase(std::find(others.begin(), others.end(), one));
                if (!others.empty()) kept.push_back(others);
            }
            for (const auto& some : kept) {
                SCOPED_TRACE("cut before step " + std::to_string(cut) + " keeping " + std::to_string(some.size()) + " of " +
                             std::to_string(pending.size()) + " unsynced writes");
                QTemporaryDir folder;
                const QString file = fx.putIn(folder.path());
                for (size_t i = 0; i < cut; ++i)
                    if (durable[i] || std::find(some.begin(), some.end(), i) != some.end()) apply(folder.path(), steps[i]);
                if (expectOldNewOrCutShort(fx, file, damaged)) ++refused;
            }
        }
        EXPECT_GT(refused, 0);
    }
}

// A write of the restore that the disk refuses (a failing device, a full disk),
// whichever it is: the restore says where the files are and what to do, and
// the next program finds the old state, the copy's, or a file refused as a
// restore cut short, which the restore run again restores.
TEST(DbTool, AWriteOfTheRestoreThatFailsLeavesNoMixedState) {
    for (const bool damaged : {false, true}) {
        const CutFixture fx(damaged);
        ASSERT_TRUE(fx.ready);
        bool failedAll = false;
        for (int failAt = 0; !failedAll; ++failAt) {
            for (const int error : {EIO, ENOSPC}) {
                SCOPED_TRACE(std::string(damaged ? "damaged" : "whole") + ", write " + std::to_string(failAt) + " failing with " +
                             std::strerror(error));
                QTemporaryDir folder;
                const QString file = fx.putIn(folder.path());
                int writes = 0;
                admin::Hooks hooks;
                hooks.failCall = [&](const char* call) { return std::strcmp(call, "write") == 0 && writes++ == failAt ? error : 0; };
                QString failure;
                {
                    HooksInstalled installed(hooks);
                    failure = failureOf([&] { ado::sqlite::RestoreDatabase(fx.copy, file); });
                }
                if (failure.isEmpty()) {
                    failedAll = true;  // the restore wrote less than that
                    break;
                }
                EXPECT_TRUE(failure.contains(QString::fromLocal8Bit(std::strerror(error)))) << failure.toStdString();
                if (expectOldNewOrCutShort(fx, file, damaged)) {
                    EXPECT_TRUE(failure.contains(QLatin1String("is marked as a restore cut short"))) << failure.toStdString();
                    EXPECT_TRUE(failure.contains(QStringLiteral("mvpagos-db restore %1 %2 again").arg(ado::ShellQuoted(fx.copy), ado::ShellQuoted(file))))
                        << failure.toStdString();
                    const ToolRun again = tool({"restore", fx.copy, file});
                    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
                    EXPECT_EQ(found(file).rows, 300);
                }
            }
        }
    }
}

// The restore writes through no second name: a database file with another name
// (a hard link), empty or whole, is refused and left as it is under both.
TEST(DbTool, ARestoreWritesThroughNoSecondName) {
    for (const bool empty : {true, false}) {
        SCOPED_TRACE(empty ? "empty" : "whole");
        testsupport::AppHome home;
        const auto db = ado::testing::CreateTestDatabase();
        const QString copy = home.file(QStringLiteral("copia.db"));
        ASSERT_TRUE(FillAndBackUp(db.file, copy));
        QTemporaryDir folder;
        const QString target = QDir(folder.path()).filePath(QStringLiteral("destino.db"));
        const QString other = QDir(folder.path()).filePath(QStringLiteral("otro.db"));
        if (empty) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        } else {
            ASSERT_EQ(tool({"create", target}).exitCode, 0);
        }
        ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(other).constData()), 0);
        const QMap<QString, QByteArray> before = contentsOf(folder.path());
        const ToolRun run = tool({"restore", copy, target});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QLatin1String("has 2 names"))) << run.err.toStdString();
        EXPECT_EQ(contentsOf(folder.path()), before);
    }
}

// A name that, after the database was held, leads to another file or gets a
// second name of the held one, or a journal file with a second name: the
// restore writes nothing, through no name.
TEST(DbTool, ARestoreWritesNothingWhenTheNameNoLongerLeadsToTheHeldFileAlone) {
    const CutFixture fx(false);
    ASSERT_TRUE(fx.ready);
    const struct {
        const char* name;
        std::function<void(const QString& file)> before;  // before the restore
        std::function<void(const QString& file)> held;    // once the database is held
        const char* says;
    } cases[] = {
        {"another file under the name", {}, [](const QString& file) {
             ASSERT_EQ(::rename(QFile::encodeName(file).constData(), QFile::encodeName(file + ".aparte").constData()), 0);
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("otro archivo");
         }, "was replaced by another file"},
        {"a second name of the database", {}, [](const QString& file) {
             ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(file + ".otro").constData()), 0);
         }, "has 2 names"},
        {"a second name of its -wal", [](const QString& file) {
             ASSERT_EQ(::link(QFile::encodeName(file + "-wal").constData(), QFile::encodeName(file + ".otro-wal").constData()), 0);
         }, {}, "has 2 names"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = fx.putIn(folder.path());
        if (c.before) c.before(file);
        QMap<QString, QByteArray> expected = contentsOf(folder.path());
        admin::Hooks hooks;
        hooks.fileMade = [&](const QString&) {
            if (!c.held) return;
            c.held(file);
            expected = contentsOf(folder.path());
        };
        HooksInstalled installed(hooks);
        const QString failure = failureOf([&] { ado::sqlite::RestoreDatabase(fx.copy, file); });
        EXPECT_TRUE(failure.contains(QLatin1String(c.says))) << failure.toStdString();
        EXPECT_EQ(contentsOf(folder.path()), expected);
    }
}

// The refusal of a rollback journal of a save cut short says what makes the
// file readable again, and doing it does: SQLite plays the journal back.
TEST(DbTool, TheAdviceForARollbackJournalOfASaveCutShortWorks) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    ASSERT_TRUE(FillAndBackUp(db.file, copy));
    // A program in rollback mode killed in the middle of a save that spilled into the file.
    const pid_t pid = fork();
    if (pid == 0) {
        sqlite3* h = nullptr;
        if (sqlite3_open(QFile::encodeName(copy).constData(), &h) != SQLITE_OK) _exit(1);
        ado::sqlite::RegisterFunctions(h);
        const int rc = sqlite3_exec(h,
                                    "PRAGMA journal_mode = DELETE; PRAGMA cache_size = 2; BEGIN; "
                                    "INSERT INTO TA_MENU (Clave) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                    "WHERE i < 3000) SELECT 'Z' || i FROM n;",
                                    nullptr, nullptr, nullptr);
        _exit(rc == SQLITE_OK ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(QFileInfo(copy + QStringLiteral("-journal")).size(), 0);

    const ToolRun refused = tool({"check", copy});
    ASSERT_EQ(refused.exitCode, 1);
    const QString advice = QStringLiteral("mvpagos-db sql %1 < /dev/null").arg(ado::ShellQuoted(copy));
    ASSERT_TRUE(refused.err.contains(advice)) << refused.err.toStdString();
    EXPECT_EQ(tool({"sql", copy}).exitCode, 0);
    const ToolRun check = tool({"check", copy});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
    EXPECT_EQ(rowsIn(copy), 300);
}

// ---------------------------------------------------------------------------
// What lies under the names beside the database while the restore runs.

// Swaps the names `a` and `b` in their folder (through a third name); true when
// every rename went.
bool swapNames(const QString& a, const QString& b) {
    const QByteArray x = QFile::encodeName(a), y = QFile::encodeName(b), aside = QFile::encodeName(a + ".aparte");
    return ::rename(x.constData(), aside.constData()) == 0 && ::rename(y.constData(), x.constData()) == 0 &&
           ::rename(aside.constData(), y.constData()) == 0;
}

// Another database's -wal beside the restored one has its name swapped with the
// restored one's -wal around one call of the restore and swapped back later:
// around the one opening of the journal, or after the damage was decided until
// its copy is named. The restore empties, keeps and removes only the journal of
// the database it holds: the other -wal keeps its bytes, and a kept copy holds
// the damaged database's own journal, or nothing is kept or written (a swap
// seen before the keeping).
TEST(DbTool, ARestoreReachesOnlyTheJournalsOfTheDatabaseItHoldsWhateverTheirNamesLeadTo) {
    enum class Around { Opening, DecidedUntilKept };
    // `refused`: a name led elsewhere when the restore was to write, and nothing was written.
    const struct {
        const char* name;
        bool damaged;
        Around around;
        bool refused;
    } cases[] = {
        {"whole, around the journal's opening", false, Around::Opening, true},
        {"damaged, around the journal's opening", true, Around::Opening, true},
        {"damaged, from the decision to the kept copy's naming", true, Around::DecidedUntilKept, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CutFixture fx(c.damaged);
        ASSERT_TRUE(fx.ready);
        QTemporaryDir folder;
        const QString file = fx.putIn(folder.path());
        const QString wal = file + QStringLiteral("-wal"), otherWal = QDir(folder.path()).filePath(QStringLiteral("otra.db-wal"));
        const QByteArray otherBytes = QByteArray("el diario de otra base ").repeated(2000);
        {
            QFile f(otherWal);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(otherBytes);
        }
        bool swapped = false;
        const auto swap = [&] {
            ASSERT_TRUE(swapNames(wal, otherWal));
            swapped = !swapped;
        };
        admin::Hooks hooks;
        if (c.around == Around::Opening) {
            hooks.opening = [&](const QString& path) {
                if (path == wal) swap();
            };
            hooks.opened = [&](const QString& path) {
                if (path == wal && swapped) swap();
            };
        } else {
            hooks.fileMade = [&](const QString&) { swap(); };
            hooks.beforeStep = [&](const admin::Step& step) {
                if (swapped && std::strcmp(step.what, "name") == 0) swap();
            };
        }
        QString failure;
        {
            HooksInstalled installed(hooks);
            failure = failureOf([&] { ado::sqlite::RestoreDatabase(fx.copy, file); });
        }
        if (swapped) swap();
        EXPECT_EQ(bytesOf(otherWal), otherBytes) << "the other database's journal is as it was";
        EXPECT_EQ(!failure.isEmpty(), c.refused) << failure.toStdString();
        if (!failure.isEmpty()) {
            EXPECT_TRUE(failure.contains(QLatin1String("was replaced by another file"))) << failure.toStdString();
            EXPECT_TRUE(fx.unchangedIn(folder.path())) << "nothing was written";
            continue;
        }
        EXPECT_EQ(found(file).rows, 300);
        EXPECT_EQ(QFileInfo(wal).size(), 0) << "the restored database's own journal was emptied";
        const QStringList kept = filesIn(folder.path()).filter(QRegularExpression(QStringLiteral("\\.damaged-[0-9-]+-wal$")));
        ASSERT_EQ(kept.size(), c.damaged ? 1 : 0) << filesIn(folder.path()).join(QLatin1Char(' ')).toStdString();
        if (c.damaged) EXPECT_EQ(bytesOf(QDir(folder.path()).filePath(kept.first())), fx.files[fx.name + QStringLiteral("-wal")]);
    }
}

// Deciding whether a database is whole creates, writes and removes no file of
// any name: no -wal is made beside it and removed again (a name swapped at that
// moment would be another database's -wal), and nothing of a journal is
// written into the file. The one name made is that of the kept database.
TEST(DbTool, DecidingWhetherADatabaseIsWholeMakesAndRemovesNoName) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    ASSERT_TRUE(FillAndBackUp(db.file, copy));
    ASSERT_FALSE(QFileInfo::exists(db.file + QStringLiteral("-wal"))) << "closed cleanly, the database has no journal";
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(home.path()).constData(),
                                  IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO),
              0);
    const ToolRun restored = tool({"restore", copy, db.file});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    QStringList named;
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0) named << QString::fromUtf8(event->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    ::close(watch);
    ASSERT_EQ(named.size(), 1) << named.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(named.first().startsWith(QFileInfo(db.file).fileName() + QStringLiteral(".replaced-")))
        << "names made, removed or moved: " << named.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(tool({"check", db.file}).exitCode, 0);
    EXPECT_EQ(rowsIn(db.file), 300);
}

// A restore named through a symbolic link reaches the file it leads to: a
// damaged one is kept with the journal files beside it, byte for byte as they
// were, before anything is written into it.
TEST(DbTool, ADamagedDatabaseReachedThroughALinkIsKeptAsItWasWithItsJournals) {
    const CutFixture fx(true);
    ASSERT_TRUE(fx.ready);
    QTemporaryDir folder;
    const QString file = fx.putIn(folder.path());
    const QString link = QDir(folder.path()).filePath(QStringLiteral("enlace.db"));
    ASSERT_TRUE(QFile::link(file, link));
    const ToolRun restored = tool({"restore", fx.copy, link});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    const QStringList kept = filesIn(folder.path()).filter(QRegularExpression(QStringLiteral("\\.damaged-[0-9-]+$")));
    ASSERT_EQ(kept.size(), 1) << filesIn(folder.path()).join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(kept.first().startsWith(fx.name)) << "kept beside the file itself: " << kept.first().toStdString();
    EXPECT_TRUE(restored.out.contains(kept.first())) << restored.out.toStdString();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        const QString keptFile = QDir(folder.path()).filePath(kept.first() + suffix);
        EXPECT_EQ(bytesOf(keptFile), fx.files[fx.name + suffix]) << keptFile.toStdString();
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(found(link).rows, 300);
    EXPECT_EQ(tool({"check", file}).exitCode, 0);
}

// A target that is a whole database of another program (a name mistyped) is
// refused, naming what it holds, and left as it is; asked for explicitly, its
// bytes are kept before the copy takes its place. Another program's database
// is told by the program's own tables: one whose only tables are its own and
// SQLite's (AUTOINCREMENT's sqlite_sequence), or one with a table named like
// one of the copy's but with columns of its own, is another program's.
TEST(DbTool, ARestoreOverAnotherProgramsDatabaseIsRefusedUnlessAskedForAndKeptWhenAsked) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    ASSERT_TRUE(FillAndBackUp(db.file, copy));
    const struct {
        const char* name;
        const char* sql;
        const char* says;
    } cases[] = {
        {"tables of its own", "CREATE TABLE clientes (id); CREATE TABLE facturas (id); INSERT INTO clientes VALUES (1)",
         "it holds 2 tables, \"clientes\", \"facturas\""},
        {"no table at all", "PRAGMA user_version = 7", "it holds no table"},
        {"a table with AUTOINCREMENT",
         "CREATE TABLE clientes (id INTEGER PRIMARY KEY AUTOINCREMENT, nombre); INSERT INTO clientes (nombre) VALUES ('a')",
         "it holds 1 table, \"clientes\""},
        {"a table named like one of ours with columns of its own",
         "CREATE TABLE TA_MENU (codigo, precio); INSERT INTO TA_MENU VALUES (1, 2)", "it holds 1 table, \"TA_MENU\""},
        {"one table named and shaped like one of ours",
         "CREATE TABLE TA_MENU (Clave, Proceso, Nombre); INSERT INTO TA_MENU VALUES ('a', 'b', 'c')",
         "it holds 1 table, \"TA_MENU\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString other = QDir(folder.path()).filePath(QStringLiteral("agenda.sqlite"));
        {
            sqlite3* h = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &h), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(h, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(h);
        }
        const QByteArray bytes = bytesOf(other);
        const ToolRun refused = tool({"restore", copy, other});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(QLatin1String(c.says))) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QLatin1String("restore --over-another-database"))) << refused.err.toStdString();
        EXPECT_EQ(filesIn(folder.path()), QStringList{QStringLiteral("agenda.sqlite")}) << "nothing was written or kept";
        EXPECT_EQ(bytesOf(other), bytes);

        const ToolRun asked = tool({"restore", "--over-another-database", copy, other});
        EXPECT_EQ(asked.exitCode, 0) << asked.err.toStdString();
        EXPECT_EQ(rowsIn(other), 300);
        QStringList kept = filesIn(folder.path()).filter(QLatin1String("agenda.sqlite.replaced-"));
        ASSERT_EQ(kept.size(), 1) << filesIn(folder.path()).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(bytesOf(QDir(folder.path()).filePath(kept.first())), bytes);
        EXPECT_TRUE(asked.out.contains(QDir(folder.path()).filePath(kept.first()))) << asked.out.toStdString();
    }
}

// A copy that is not one of this program's databases (the names given the
// wrong way round) is never restored, not even when asked to replace another
// program's database: the words call the copy foreign, not the database it
// would have replaced, and advise no option that would put it in its place.
TEST(DbTool, ACopyOfAnotherProgramIsCalledForeignAndNeverRestored) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString ours = home.file(QStringLiteral("copia.db"));
    ASSERT_TRUE(FillAndBackUp(db.file, ours));
    const QString foreign = home.file(QStringLiteral("agenda.sqlite"));
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(foreign).constData(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE clientes (id); INSERT INTO clientes VALUES (1)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(h);
    }
    const QMap<QString, QByteArray> before = contentsOf(home.path());
    for (const QStringList& args : {QStringList{"restore", foreign, ours},
                                    QStringList{"restore", "--over-another-database", foreign, ours}}) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const ToolRun run = tool(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("The copy \"%1\" is a whole database, but not one of this program's: "
                                                    "it holds 1 table, \"clientes\"")
                                         .arg(foreign)))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("\"%1\" is a whole database").arg(ours))) << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QLatin1String("--over-another-database"))) << run.err.toStdString();
        EXPECT_EQ(contentsOf(home.path()), before);
    }
}

// A whole database of this program's that a restore replaces (another
// company's, an older state, the demo: the tool cannot tell which one was
// meant) is kept, byte for byte with its journal files, beside it, and the
// words say where.
TEST(DbTool, ADatabaseOfThisProgramRestoredOverIsKeptWholeAndTold) {
    const CutFixture fx(false);
    ASSERT_TRUE(fx.ready);
    QTemporaryDir folder;
    const QString file = fx.putIn(folder.path());
    const ToolRun run = tool({"restore", fx.copy, file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList kept = filesIn(folder.path()).filter(QRegularExpression(QStringLiteral("\\.replaced-[0-9-]+$")));
    ASSERT_EQ(kept.size(), 1) << filesIn(folder.path()).join(QLatin1Char(' ')).toStdString();
    const QString keptFile = QDir(folder.path()).filePath(kept.first());
    EXPECT_TRUE(run.out.contains(QStringLiteral("\"%1\"").arg(keptFile))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("\"%1-wal\"").arg(keptFile))) << run.out.toStdString();
    for (const char* suffix : {"", "-wal"})
        EXPECT_EQ(bytesOf(keptFile + suffix), fx.files.value(fx.name + suffix)) << suffix;
    EXPECT_EQ(rowsIn(keptFile), 370) << "the kept database reads with its journal as it did";
    EXPECT_EQ(rowsIn(file), 300);
}

// A name that leads to anything but a plain file (a device, a named pipe, a
// folder, itself or through a link) is refused before anything is read or
// written, with words that name what it is: a device is never taken for an
// empty, damaged database, read to its end or written over.
void expectRefusedAsNoPlainFile(const QString& copy, const QString& target, const QString& says) {
    const QString folder = QFileInfo(target).absolutePath();
    const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    // A tool that wrote all the same would stop at this size, not at a full disk.
    const ToolRun run = finish(start({"restore", copy, target}, {}, [] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 << 20, 64 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
    }));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(says)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("the restore writes only into a plain file. Nothing was read or written.")))
        << run.err.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before)
        << "nothing was kept or made beside it";
}

TEST(DbTool, ARestoreIntoADeviceIsRefusedBeforeAnythingIsReadOrWritten) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    ASSERT_TRUE(FillAndBackUp(db.file, copy));
    QTemporaryDir folder;
    const QString null = QDir(folder.path()).filePath(QStringLiteral("nulo.db"));
    const QString zero = QDir(folder.path()).filePath(QStringLiteral("ceros.db"));
    // Nodes of the system's own /dev/null and /dev/zero.
    if (::mknod(QFile::encodeName(null).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0 ||
        ::mknod(QFile::encodeName(zero).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
        GTEST_SKIP() << "device nodes cannot be made here: " << std::strerror(errno);
    const QString link = QDir(folder.path()).filePath(QStringLiteral("enlace.db"));
    ASSERT_TRUE(QFile::link(zero, link));
    {
        SCOPED_TRACE("a node of /dev/null");
        expectRefusedAsNoPlainFile(copy, null, QStringLiteral("\"%1\" is a character device").arg(null));
    }
    {
        SCOPED_TRACE("a node of /dev/zero");
        expectRefusedAsNoPlainFile(copy, zero, QStringLiteral("\"%1\" is a character device").arg(zero));
    }
    {
        SCOPED_TRACE("a link to a node of /dev/zero");
        expectRefusedAsNoPlainFile(copy, link,
                                   QStringLiteral("\"%1\" is a symbolic link to \"%2\", which is a character device")
                                       .arg(link, zero));
    }
}

TEST(DbTool, ARestoreIntoANamedPipeOrAFolderIsRefusedBeforeAnythingIsReadOrWritten) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    ASSERT_TRUE(FillAndBackUp(db.file, copy));
    QTemporaryDir folder;
    const QString pipe = QDir(folder.path()).filePath(QStringLiteral("tubo.db"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString sub = QDir(folder.path()).filePath(QStringLiteral("carpeta.db"));
    ASSERT_TRUE(QDir().mkdir(sub));
    {
        SCOPED_TRACE("a named pipe");
        expectRefusedAsNoPlainFile(copy, pipe, QStringLiteral("\"%1\" is a named pipe (FIFO)").arg(pipe));
    }
    {
        SCOPED_TRACE("a folder");
        expectRefusedAsNoPlainFile(copy, sub, QStringLiteral("\"%1\" is a folder").arg(sub));
    }
}

// A restore stopped at one of its writes, held by the test, the file bearing
// its mark: another restore, the program, check and backup say that a restore
// is running, never that it was cut short; check and backup wait for it and
// then read the restored database.
TEST(DbTool, WhileARestoreWritesEveryProgramSaysSoAndTheToolWaitsForIt) {
    const CutFixture fx(false);
    ASSERT_TRUE(fx.ready);
    QTemporaryDir folder;
    const QString file = fx.putIn(folder.path());
    int at[2], go[2];
    ASSERT_EQ(pipe(at), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        int writes = 0;
        admin::Hooks hooks;
        // Past the mark, at the first write of the copy's pages.
        hooks.beforeStep = [&](const admin::Step& step) {
            if (std::strcmp(step.what, "write") != 0 || ++writes != 2) return;
            char c = 'w';
            if (write(at[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(8);
        };
        admin::SetHooks(hooks);
        try {
            ado::sqlite::RestoreDatabase(fx.copy, file);
        } catch (...) {
            _exit(1);
        }
        _exit(0);
    }
    ::close(at[1]);
    ::close(go[0]);
    bool released = false;
    const auto release = [&] {
        if (std::exchange(released, true)) return;
        const char c = 'g';
        EXPECT_EQ(write(go[1], &c, 1), 1);
    };
    struct Reaper {
        std::function<void()> reap;
        ~Reaper() { reap(); }
    } reaper{[&] {
        release();
        int status = 0;
        EXPECT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }};
    char c = 0;
    ASSERT_EQ(read(at[0], &c, 1), 1) << "the restore reached its write";
    ASSERT_TRUE(ado::sqlite::RestoreCutShort(file)) << "the file bears the mark";

    {
        SCOPED_TRACE("another restore");
        const ToolRun other = tool({"restore", fx.copy, file});
        EXPECT_EQ(other.exitCode, 1);
        EXPECT_TRUE(other.err.contains(QStringLiteral("A restore into \"%1\" (mvpagos-db restore) is running").arg(file)))
            << other.err.toStdString();
    }
    {
        SCOPED_TRACE("the program");
        ado::SetEngineOverride([file](const ado::ConnectionSettings&) { return ado::sqlite::MakeTrustedEngine(file); });
        ado::Connection program;
        program.setConnectionTimeout(1);
        QString said;
        ado::FileFailure failure = ado::FileFailure::None;
        try {
            program.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =restaurada;"));
            ADD_FAILURE() << "the program opened the database while the restore held it";
        } catch (const vb::VbError& e) {
            said = e.Description;
            for (const ado::Error& error : program.Errors().items()) {
                said += QLatin1Char('\n') + error.Description;
                if (error.Failure != ado::FileFailure::None) failure = error.Failure;
            }
        }
        ado::SetEngineOverride({});
        EXPECT_TRUE(failure == ado::FileFailure::Held) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String("is held by a restore (mvpagos-db restore)"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String("cut short"))) << said.toStdString();
    }
    {
        SCOPED_TRACE("check and backup");
        std::atomic<int> waiting{0}, done{0};
        admin::Hooks hooks;
        hooks.waitingForRestore = [&] { ++waiting; };
        HooksInstalled installed(hooks);
        QString checkFailure, backupFailure;
        QStringList problems;
        const QString copyOfIt = QDir(folder.path()).filePath(QStringLiteral("copia-nueva.db"));
        std::thread check([&] {
            checkFailure = failureOf([&] { problems = ado::sqlite::CheckDatabase(file); });
            ++done;
        });
        std::thread backup([&] {
            backupFailure = failureOf([&] { ado::sqlite::BackupDatabase(file, copyOfIt); });
            ++done;
        });
        // Both wait for the restore (or, not waiting, are done), which then goes on.
        EXPECT_TRUE(waitFor([&] { return waiting + done == 2; }));
        EXPECT_EQ(waiting, 2) << "check and backup waited for the restore";
        release();
        check.join();
        backup.join();
        EXPECT_EQ(checkFailure, QString());
        EXPECT_EQ(problems, QStringList());
        EXPECT_EQ(backupFailure, QString());
        EXPECT_EQ(rowsIn(copyOfIt), 300) << "the backup read the restored database";
    }
    reaper.reap();
    reaper.reap = [] {};
    EXPECT_EQ(found(file).rows, 300);
}


// Names moved between the restore's mark (or, for a target that did not exist,
// the new file's naming) and its end: in the folder, the folder itself (renamed,
// swapped with another program's folder, replaced by a link), or a second name
// given to the database. The restore does not say it ended well while the name
// given leads elsewhere, while the database has another name, or while a
// journal it did not hold lies beside the restored database; its words say
// where the restored database is and what lies under the name, and never send
// the operator to a disk that did not fail.
TEST(DbTool, ARestoreEndsWellOnlyWhileTheWholeNameStillLeadsToWhatItWrote) {
    const CutFixture fx(false);
    ASSERT_TRUE(fx.ready);
    const auto encoded = [](const QString& path) { return QFile::encodeName(path); };
    const auto renamed = [&](const QString& file) { ASSERT_EQ(::rename(encoded(file), encoded(file + ".movido")), 0); };
    const auto renamedSays = [](const QString& file) {
        return QStringList{QStringLiteral("is now \"%1.movido\"").arg(file),
                           QStringLiteral("no file has the name \"%1\"").arg(file)};
    };
    const auto atMoved = [](const QString& file) { return file + ".movido"; };
    // The folder of `file`, the same moved aside, and another program's folder
    // that holds a database of the same name.
    const auto folderOf = [](const QString& file) { return QFileInfo(file).absolutePath(); };
    const auto movedFolder = [&](const QString& file) { return folderOf(file) + QStringLiteral("-movida"); };
    const auto inMoved = [&](const QString& file) { return QDir(movedFolder(file)).filePath(fx.name); };
    const auto otherFolder = [&](const QString& file) { return folderOf(folderOf(file)) + QStringLiteral("/otra"); };
    const auto folderMoved = [&](const QString& file) {
        ASSERT_EQ(::rename(encoded(folderOf(file)), encoded(movedFolder(file))), 0);
    };
    enum class At { SecondWrite, LastSync, Naming, Named };
    const struct {
        const char* name;
        // Whether the target exists as the restore begins; one that does not is
        // written as a new file.
        bool exists;
        At at;
        std::function<void(const QString& file)> meanwhile;
        std::function<QStringList(const QString& file)> says;
        // The file that holds the restored database afterwards.
        std::function<QString(const QString& file)> restored;
    } cases[] = {
        {"the database renamed", true, At::SecondWrite, renamed, renamedSays, atMoved},
        {"the database swapped with another one",
         true,
         At::SecondWrite,
         [&](const QString& file) {
             renamed(file);
             ASSERT_TRUE(QFile::copy(fx.copy, file));
         },
         [](const QString& file) {
             return QStringList{QStringLiteral("is now \"%1.movido\"").arg(file),
                                QStringLiteral("\"%1\" is now another file").arg(file)};
         },
         atMoved},
        {"another database's -wal put in place of the held one",
         true,
         At::SecondWrite,
         [&](const QString& file) {
             ASSERT_EQ(::unlink(encoded(file + "-wal")), 0);
             QFile wal(file + "-wal");
             ASSERT_TRUE(wal.open(QIODevice::WriteOnly));
             wal.write(fx.files.value(fx.name + "-wal"));
         },
         [](const QString& file) {
             return QStringList{QStringLiteral("\"%1-wal\" was replaced by another file").arg(file),
                                QStringLiteral("Move \"%1-wal\" out of this folder").arg(file)};
         },
         {}},
        {"a rollback journal appeared",
         true,
         At::SecondWrite,
         [&](const QString& file) {
             QFile journal(file + "-journal");
             ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
             journal.write(QByteArray(512, '\x01'));
         },
         [](const QString& file) {
             return QStringList{QStringLiteral("the journal file \"%1-journal\" appeared beside it").arg(file)};
         },
         {}},
        {"the folder renamed right before the last look", true, At::LastSync, folderMoved,
         [&](const QString& file) {
             return QStringList{QStringLiteral("is now \"%1\"").arg(inMoved(file)),
                                QStringLiteral("no file has the name \"%1\"").arg(file)};
         },
         inMoved},
        {"the folder swapped with another program's right before the last look",
         true,
         At::LastSync,
         [&](const QString& file) { ASSERT_TRUE(swapNames(folderOf(file), otherFolder(file))); },
         [&](const QString& file) {
             return QStringList{QStringLiteral("is now \"%1\"").arg(QDir(otherFolder(file)).filePath(fx.name)),
                                QStringLiteral("\"%1\" is now another file").arg(file)};
         },
         [&](const QString& file) { return QDir(otherFolder(file)).filePath(fx.name); }},
        {"the folder replaced by a link to another program's right before the last look",
         true,
         At::LastSync,
         [&](const QString& file) {
             folderMoved(file);
             ASSERT_TRUE(QFile::link(otherFolder(file), folderOf(file)));
         },
         [&](const QString& file) {
             return QStringList{QStringLiteral("is now \"%1\"").arg(inMoved(file)),
                                QStringLiteral("\"%1\" is now another file").arg(file)};
         },
         inMoved},
        {"a second name given to the database",
         true,
         At::SecondWrite,
         [&](const QString& file) { ASSERT_EQ(::link(encoded(file), encoded(file + ".otro")), 0); },
         [](const QString& file) {
             return QStringList{QStringLiteral("got another name (it has 2 names"),
                                QStringLiteral("\"%1.otro\"").arg(file)};
         },
         [](const QString& file) { return file; }},
        {"the new file renamed once named", false, At::Named, renamed, renamedSays, atMoved},
        {"the folder of the new file renamed once it is named", false, At::Named, folderMoved,
         [&](const QString& file) {
             return QStringList{QStringLiteral("is now \"%1\"").arg(inMoved(file)),
                                QStringLiteral("no file has the name \"%1\"").arg(file)};
         },
         inMoved},
        {"the folder of the new file replaced before it is named",
         false,
         At::Naming,
         [&](const QString& file) {
             folderMoved(file);
             ASSERT_TRUE(QDir().mkdir(folderOf(file)));
         },
         [&](const QString& file) {
             return QStringList{QStringLiteral("is now \"%1\"").arg(inMoved(file)),
                                QStringLiteral("no file has the name \"%1\"").arg(file)};
         },
         inMoved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir top;
        // The database's folder, and another program's beside it with a database
        // of the same name.
        const QString folder = QDir(top.path()).filePath(QStringLiteral("datos"));
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString file = c.exists ? fx.putIn(folder) : QDir(folder).filePath(fx.name);
        const QString others = otherFolder(file);
        ASSERT_TRUE(QDir().mkdir(others));
        const QString another = QDir(others).filePath(fx.name);
        {
            sqlite3* h = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(another).constData(), &h), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE agenda (id); INSERT INTO agenda VALUES (1)", nullptr, nullptr, nullptr),
                      SQLITE_OK);
            sqlite3_close(h);
        }
        // Read afterwards through its descriptor, wherever its name went.
        const QByteArray anotherBytes = bytesOf(another);
        const int anotherFd = ::open(QFile::encodeName(another).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(anotherFd, 0);
        const auto anotherClosed = qScopeGuard([anotherFd] { ::close(anotherFd); });
        int writes = 0, firstBytes = 0;
        admin::Hooks hooks;
        if (c.at == At::SecondWrite || c.at == At::LastSync)
            hooks.beforeStep = [&](const admin::Step& step) {
                const bool write = std::strcmp(step.what, "write") == 0;
                if (write && step.offset == 0) ++firstBytes;
                if (c.at == At::SecondWrite ? write && ++writes == 2
                                            : std::strcmp(step.what, "sync") == 0 && firstBytes == 2 && writes++ == 0)
                    c.meanwhile(file);
            };
        else if (c.at == At::Naming)
            hooks.beforeNaming = [&] { c.meanwhile(file); };
        else
            hooks.named = [&] { c.meanwhile(file); };
        QString failure;
        {
            HooksInstalled installed(hooks);
            failure = failureOf([&] { ado::sqlite::RestoreDatabase(fx.copy, file); });
        }
        EXPECT_FALSE(failure.isEmpty()) << "the restore said it ended well";
        if (failure.isEmpty()) continue;
        for (const QString& words : c.says(file)) EXPECT_TRUE(failure.contains(words)) << failure.toStdString();
        EXPECT_FALSE(failure.contains(QLatin1String("Have the disk checked"))) << failure.toStdString();
        QByteArray anotherNow(anotherBytes.size() + 1, '\0');
        anotherNow.resize(qsizetype(std::max<ssize_t>(::pread(anotherFd, anotherNow.data(), size_t(anotherNow.size()), 0), 0)));
        EXPECT_EQ(anotherNow, anotherBytes) << "the other program's database was not written";
        if (c.restored) {
            const QString restored = c.restored(file);
            // Read without the journals that lie beside the name now.
            for (const char* suffix : {"-wal", "-shm"}) QFile::remove(restored + suffix);
            QFile::remove(file + ".otro");
            EXPECT_EQ(rowsIn(restored), 300) << "the restored database is where the words say";
        }
    }
}

// The commands that the tool's words advise, pasted into a shell, run the tool
// with the names as they are, whatever the names hold: a copy in a folder whose
// name holds "$(...)", '"' and "'" (the tool replaced by a stub that notes its
// arguments).
TEST(DbTool, AnAdvisedCommandRunsAsWrittenWhateverTheNamesHold) {
    const CutFixture fx(false);
    ASSERT_TRUE(fx.ready);
    QTemporaryDir base;
    const QString odd = QDir(base.path()).filePath(QStringLiteral("q$(touch PWNED)\"it's"));
    ASSERT_TRUE(QDir().mkpath(odd));
    const QString copy = QDir(odd).filePath(QStringLiteral("copia.db"));
    ASSERT_TRUE(QFile::copy(fx.copy, copy));
    const QString stubs = QDir(base.path()).filePath(QStringLiteral("stubs"));
    ASSERT_TRUE(QDir().mkpath(stubs));
    const QString stub = QDir(stubs).filePath(QStringLiteral("mvpagos-db"));
    {
        QFile f(stub);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$STUB_ARGS\"\n");
        f.setPermissions(f.permissions() | QFile::ExeOwner);
    }
    // The command in `words`, run through sh -c: the arguments the tool got.
    const auto run = [&](const QString& words) {
        static const QRegularExpression command(QStringLiteral(R"(mvpagos-db [a-z]+(?: --[a-z-]+)?(?: '(?:[^']|'\\'')*')+)"));
        const QRegularExpressionMatch m = command.match(words);
        if (!m.hasMatch()) return QStringList{QStringLiteral("(no command in) ") + words};
        const QString args = QDir(base.path()).filePath(QStringLiteral("args"));
        QFile::remove(args);
        QProcess sh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), stubs + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("STUB_ARGS"), args);
        sh.setProcessEnvironment(env);
        sh.setWorkingDirectory(base.path());
        sh.start(QStringLiteral("sh"), {QStringLiteral("-c"), m.captured(0)});
        EXPECT_TRUE(sh.waitForFinished(30000));
        return QString::fromUtf8(bytesOf(args)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    {
        SCOPED_TRACE("another program's database");
        const QString other = QDir(odd).filePath(QStringLiteral("agenda \"2\".sqlite"));
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &h), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(h, "CREATE TABLE clientes (id)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(h);
        const ToolRun refused = tool({"restore", copy, other});
        EXPECT_EQ(run(refused.err), (QStringList{"restore", "--over-another-database", copy, other}));
    }
    {
        SCOPED_TRACE("a restore cut short");
        const QString file = QDir(odd).filePath(QStringLiteral("empresa.db"));
        EXPECT_EQ(run(ado::sqlite::RestoreCutShortError(file, copy).description), (QStringList{"restore", copy, file}));
    }
    {
        SCOPED_TRACE("a restore stopped by a write that failed");
        const QString file = fx.putIn(odd);
        int writes = 0;
        admin::Hooks hooks;
        hooks.failCall = [&](const char* call) { return std::strcmp(call, "write") == 0 && ++writes == 2 ? EIO : 0; };
        QString failure;
        {
            HooksInstalled installed(hooks);
            failure = failureOf([&] { ado::sqlite::RestoreDatabase(copy, file); });
        }
        EXPECT_EQ(run(failure), (QStringList{"restore", copy, file}));
    }
    EXPECT_FALSE(QFile::exists(QDir(base.path()).filePath(QStringLiteral("PWNED"))));
}

// A reading waits for a restore that holds the file up to its deadline on the
// waits' clock, however long each of its pauses takes (here each takes 7 s of
// that clock, as in a slowed process), and its words name the seconds that passed.
TEST(DbTool, AWaitForARestoreEndsAtItsDeadlineHoweverLongItsPausesTake) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    ASSERT_TRUE(FillAndBackUp(db.file, copy));
    // The lock that tells a restore at work, held by the test.
    const int fd = ::open(QFile::encodeName(db.file).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = ado::sqlite::recovery::kRestoreByte;
    lock.l_len = 1;
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
    const struct {
        const char* name;
        std::function<void()> read;
    } cases[] = {
        {"check", [&] { ado::sqlite::CheckDatabase(db.file); }},
        {"backup", [&] { ado::sqlite::BackupDatabase(db.file, home.file(QStringLiteral("otra.db"))); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::chrono::steady_clock::time_point now{};
        int pauses = 0;
        admin::Hooks hooks;
        hooks.now = [&] { return now; };
        hooks.pause = [&](std::chrono::steady_clock::duration) {
            ++pauses;
            now += std::chrono::seconds(7);
        };
        QString failure;
        {
            HooksInstalled installed(hooks);
            failure = failureOf(c.read);
        }
        EXPECT_EQ(pauses, 5);
        EXPECT_TRUE(failure.contains(QLatin1String("is running, and it did not end in 35 seconds"))) << failure.toStdString();
    }
    ::close(fd);
}

// A name completed to a file beside the database (its journal, the journal's
// index, the writers' queue) is never restored into, whether the database is
// closed with the orders of a killed workstation in its journal or a
// workstation holds it open: nothing is written, and the database keeps every
// order.
TEST(DbTool, AFileBesideADatabaseIsNeverRestoredInto) {
    for (const bool heldOpen : {false, true}) {
        SCOPED_TRACE(heldOpen ? "the database held open" : "the database closed");
        testsupport::AppHome home;
        const auto db = ado::testing::CreateTestDatabase();
        const QString copy = home.file(QStringLiteral("copia.db"));
        ASSERT_TRUE(FillAndBackUp(db.file, copy));
        HeldOpen workstation(db.connectionString(), 30);
        ASSERT_TRUE(workstation.ready());
        if (!heldOpen) workstation.kill();  // its orders stay in the journal
        ASSERT_GT(QFileInfo(db.file + QStringLiteral("-wal")).size(), 0);
        const QMap<QString, QByteArray> before = contentsOf(home.path());
        for (const char* suffix : {"-wal", "-shm", "-journal", "-cola"}) {
            SCOPED_TRACE(suffix);
            const ToolRun run = tool({"restore", copy, db.file + QString::fromLatin1(suffix)});
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_TRUE(run.err.contains(QStringLiteral("of the database \"%1\"").arg(db.file))) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(QLatin1String("Nothing was read or written"))) << run.err.toStdString();
            EXPECT_EQ(contentsOf(home.path()), before);
        }
        workstation.kill();
        EXPECT_EQ(tool({"check", db.file}).exitCode, 0);
        EXPECT_EQ(rowsIn(db.file), 330) << "the orders of the copy and those saved after it";
    }
}

// On a disk that takes a name in any case (a FAT stick, a share; the seam
// stands in for it), a journal's or the queue's name in other case names the
// database's own journal or queue, and is never restored into; on a disk that
// tells case apart it is a name of its own.
TEST(DbTool, AFileBesideADatabaseIsNamedAsTheDiskComparesNames) {
    const struct {
        const char* suffix;
        bool anyCase;  // the disk takes a name in any case
        bool refused;
    } cases[] = {
        {"-WAL", true, true},   {"-Shm", true, true},    {"-JOURNAL", true, true},
        {"-Cola", true, true},  {"-WAL", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + (c.anyCase ? ", any case" : ", case told apart"));
        testsupport::AppHome home;
        const auto db = ado::testing::CreateTestDatabase();
        const QString copy = home.file(QStringLiteral("copia.db"));
        ASSERT_TRUE(FillAndBackUp(db.file, copy));
        const QString target = db.file + QString::fromLatin1(c.suffix);
        admin::Hooks hooks;
        hooks.namesFoldCase = [&](const QString&) { return c.anyCase; };
        const HooksInstalled installed(std::move(hooks));
        QString refusal;
        try {
            ado::sqlite::RestoreDatabase(copy, target);
        } catch (const vb::VbError& e) {
            refusal = e.Description;
        }
        EXPECT_EQ(!refusal.isEmpty(), c.refused) << refusal.toStdString();
        EXPECT_EQ(QFileInfo::exists(target), !c.refused);
        if (c.refused) {
            EXPECT_TRUE(refusal.contains(QStringLiteral("of the database \"%1\"").arg(db.file))) << refusal.toStdString();
            EXPECT_TRUE(refusal.contains(QLatin1String("Nothing was read or written"))) << refusal.toStdString();
        }
    }
}

// A name whose bytes are no UTF-8 text (a Latin-1 "cárga.db") is taken as the
// bytes given or refused in words: never read as another name, which would
// make, write or read another file in its stead.
TEST(DbTool, ANameThatIsNoUtf8IsNeverTakenForAnother) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    ASSERT_TRUE(FillAndBackUp(db.file, copy));
    const QByteArray folder = QFile::encodeName(home.path());
    const QByteArray latin1 = folder + "/c\xe1rga.db";
    ASSERT_EQ(::link(QFile::encodeName(db.file).constData(), latin1.constData()), 0);
    // A name that the folder's removal cannot spell.
    const auto removed = qScopeGuard([&] { ::unlink(latin1.constData()); });
    const auto entries = [&] {
        std::map<QByteArray, QByteArray> found;
        if (DIR* d = ::opendir(folder.constData())) {
            while (const dirent* e = ::readdir(d)) {
                const QByteArray name(e->d_name);
                if (name == "." || name == "..") continue;
                const int fd = ::open((folder + '/' + name).constData(), O_RDONLY | O_CLOEXEC);
                QByteArray bytes;
                if (fd >= 0) {
                    char buffer[65536];
                    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
                    ::close(fd);
                }
                found[name] = bytes;
            }
            ::closedir(d);
        }
        return found;
    };
    const struct {
        const char* name;
        const char* args;  // "$1" is the copy, "$2" the name in Latin-1
    } cases[] = {
        {"restored into", "restore \"$1\" \"$2\""},
        {"restored into a free name", "restore \"$1\" \"$2.nueva\""},
        {"checked", "check \"$2\""},
        {"backed up", "backup \"$2\" \"$1.otra\""},
        {"given a login", "login \"$2\" otro"},
        {"run a batch on", "sql \"$2\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = entries();
        QProcess sh;
        sh.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("tool=\"$0\"; set -- \"$1\" \"$(printf '%s/c\\341rga.db' \"$2\")\"; exec \"$tool\" ") +
                      QString::fromLatin1(c.args),
                  QStringLiteral(MV_DB_TOOL), copy, home.path()});
        ASSERT_TRUE(sh.waitForStarted());
        sh.write("Clave-Segura-2\nSELECT 1\n");
        sh.closeWriteChannel();
        ASSERT_TRUE(sh.waitForFinished(50000));
        const QString err = QString::fromUtf8(sh.readAllStandardError());
        EXPECT_EQ(sh.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String("\"") + home.path() + QLatin1String("/c\\xe1rga.db")))
            << err.toStdString();
        EXPECT_TRUE(err.contains(QLatin1String("Nothing was read or written"))) << err.toStdString();
        EXPECT_TRUE(entries() == before) << "a file was made or changed";
    }
}

// A file that is not a database, not empty and no restore cut short (the
// program's settings beside the database, a text, a mark made by hand) is
// another file: refused and left as it is, unless the administrator says that it
// is the database, damaged where it starts; then it is kept and restored over.
TEST(DbTool, AFileThatIsNoDatabaseIsRestoredOverOnlyWhenSaidToBeTheDamagedDatabase) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"the parameters file", "[Conexion]\nServidor=(localdb)\nBase=carga\n[Puesto]\nCaja=1\n"},
        {"a mark made by hand", QByteArray("mvpagos-restore") + QByteArray(600, ' ')},
        {"a first page overwritten", QByteArray(8192, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::AppHome home;
        const auto db = ado::testing::CreateTestDatabase();
        const QString copy = home.file(QStringLiteral("copia.db"));
        ASSERT_TRUE(FillAndBackUp(db.file, copy));
        const QString other = home.file(QStringLiteral("carga.parametros"));
        writeBytes(other, c.bytes);
        const QMap<QString, QByteArray> before = contentsOf(home.path());

        const ToolRun refused = tool({"restore", copy, other});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("\"%1\" is not a database").arg(other))) << refused.err.toStdString();
        EXPECT_TRUE(refused.err.contains(QLatin1String("restore --over-damaged-database"))) << refused.err.toStdString();
        EXPECT_EQ(contentsOf(home.path()), before) << "nothing was written or kept";

        const ToolRun restored = tool({"restore", "--over-damaged-database", copy, other});
        ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
        EXPECT_EQ(rowsIn(other), 300);
        const QStringList kept = filesIn(home.path()).filter(QRegularExpression(QStringLiteral("^carga\\.parametros\\.damaged-[0-9-]+$")));
        ASSERT_EQ(kept.size(), 1) << filesIn(home.path()).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(bytesOf(home.file(kept.first())), c.bytes);
    }
}

// On a disk whose file system has no hard links and no files without a name (a
// FAT stick, a share without unix extensions), a backup and a restore, into a
// free name and over a database kept first, give each file its name, leave no
// temporary name behind, and never replace a file.
TEST(DbTool, BackupAndRestoreWorkOnADiskWithoutHardLinks) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    ASSERT_TRUE(FillAndBackUp(db.file, home.file(QStringLiteral("primera.db"))));
    files::testing::SimulateNoHardLinks(true);
    const auto linksBack = qScopeGuard([] { files::testing::SimulateNoHardLinks(false); });
    QTemporaryDir stick;
    const QString copy = QDir(stick.path()).filePath(QStringLiteral("copia.db"));

    EXPECT_EQ(failureOf([&] { ado::sqlite::BackupDatabase(db.file, copy); }), QString());
    EXPECT_EQ(filesIn(stick.path()), QStringList{QStringLiteral("copia.db")});
    EXPECT_EQ(failureOf([&] { ado::sqlite::BackupDatabase(db.file, copy); }),
              QStringLiteral("The file \"%1\" already exists.").arg(copy));
    EXPECT_EQ(filesIn(stick.path()), QStringList{QStringLiteral("copia.db")});

    const QString fresh = QDir(stick.path()).filePath(QStringLiteral("nueva.db"));
    EXPECT_EQ(failureOf([&] { ado::sqlite::RestoreDatabase(copy, fresh); }), QString());
    QString note;
    EXPECT_EQ(failureOf([&] { note = ado::sqlite::RestoreDatabase(copy, db.file); }), QString());
    EXPECT_TRUE(note.contains(QLatin1String(".replaced-"))) << note.toStdString();
    files::testing::SimulateNoHardLinks(false);

    EXPECT_EQ(filesIn(stick.path()), (QStringList{QStringLiteral("copia.db"), QStringLiteral("nueva.db")}));
    EXPECT_TRUE(filesIn(home.path()).filter(QLatin1String(".part")).isEmpty()) << filesIn(home.path()).join(' ').toStdString();
    for (const QString& restored : {fresh, db.file}) {
        EXPECT_EQ(tool({"check", restored}).exitCode, 0) << restored.toStdString();
        EXPECT_EQ(rowsIn(restored), 300) << restored.toStdString();
    }
}


// A named pipe put under the name of the file read, right after the tool opened
// it and looked at it on its descriptor: the file looked at is read, and the
// pipe is never opened. The test holds the pipe open for writing as well, so an
// opening of it by name does not block but is told by what it read.
TEST(DbTool, AFileSwappedForANamedPipeAfterItWasLookedAtIsReadAsLookedAt) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString made = home.file(QStringLiteral("primera.db"));
    ASSERT_TRUE(FillAndBackUp(db.file, made));
    struct Case {
        const char* what;
        std::function<void(const QString& copy, const QString& folder)> run;
    };
    const Case cases[] = {
        {"restore onto a free name",
         [](const QString& copy, const QString& folder) {
             const QString fresh = QDir(folder).filePath(QStringLiteral("nueva.db"));
             EXPECT_EQ(failureOf([&] { ado::sqlite::RestoreDatabase(copy, fresh); }), QString());
             EXPECT_EQ(rowsIn(fresh), 300);
         }},
        {"restore over a database",
         [&](const QString& copy, const QString&) {
             QString note;
             EXPECT_EQ(failureOf([&] { note = ado::sqlite::RestoreDatabase(copy, db.file); }), QString());
             EXPECT_TRUE(note.contains(QLatin1String(".replaced-"))) << note.toStdString();
             EXPECT_EQ(rowsIn(db.file), 300);
         }},
        {"backup",
         [](const QString& copy, const QString& folder) {
             const QString other = QDir(folder).filePath(QStringLiteral("otra.db"));
             EXPECT_EQ(failureOf([&] { ado::sqlite::BackupDatabase(copy, other); }), QString());
             EXPECT_EQ(rowsIn(other), 300);
         }},
        {"check",
         [](const QString& copy, const QString&) {
             QStringList problems{QStringLiteral("(not checked)")};
             EXPECT_EQ(failureOf([&] { problems = ado::sqlite::CheckDatabase(copy); }), QString());
             EXPECT_EQ(problems, QStringList());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString copy = QDir(folder.path()).filePath(QStringLiteral("copia.db"));
        const QString aside = copy + QStringLiteral(".aparte");
        ASSERT_TRUE(QFile::copy(made, copy));
        int pipeHeld = -1;
        const auto pipeClosed = qScopeGuard([&] {
            if (pipeHeld >= 0) ::close(pipeHeld);
        });
        {
            admin::Hooks hooks;
            hooks.sourceLooked = [&](const QString& path) {
                if (path != copy || pipeHeld >= 0) return;
                const QByteArray name = QFile::encodeName(copy);
                ASSERT_EQ(::rename(name.constData(), QFile::encodeName(aside).constData()), 0);
                ASSERT_EQ(::mkfifo(name.constData(), 0600), 0);
                pipeHeld = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(pipeHeld, 0) << std::strerror(errno);
            };
            HooksInstalled installed(std::move(hooks));
            c.run(copy, folder.path());
        }
        EXPECT_GE(pipeHeld, 0) << "the name was never looked at";
        EXPECT_EQ(rowsIn(aside), 300) << "the file looked at is left whole";
    }
}

// A copy made by an earlier version of this program, before columns of its
// schema were added, is told as such, with what to do: neither the restore nor
// the program can use it as it stands.
TEST(DbTool, ACopyOfAnEarlierVersionIsToldAsSuch) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia-vieja.db"));
    ASSERT_TRUE(FillAndBackUp(db.file, copy));
    {
        sqlite3* h = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &h), SQLITE_OK);
        ado::sqlite::RegisterFunctions(h);
        ASSERT_EQ(sqlite3_exec(h, "ALTER TABLE TA_USUARIOS DROP COLUMN IDCAJA", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(h);
        sqlite3_close(h);
    }
    const QMap<QString, QByteArray> before = contentsOf(home.path());
    const ToolRun run = tool({"restore", copy, db.file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QLatin1String("made by an earlier version"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("\"TA_USUARIOS.IDCAJA\""))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QLatin1String("Restore a copy made since this version was installed"))) << run.err.toStdString();
    EXPECT_EQ(contentsOf(home.path()), before);
}

}  // namespace
