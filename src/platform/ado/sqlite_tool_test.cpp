// mvpagos-db, the administration tool, and several processes on one database file.
#include "platform/ado/engine.h"
#include "platform/ado/sqlite_admin.h"
#include "platform/ado/test_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// Result of one run of the tool: exitCode stays -1 when the process did not exit normally, so a
// crash never passes for a success or a refusal.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Launches the tool with `args`, writes all of `input` to its standard input and closes that
// channel so the tool reads end of input after it; the caller owns the returned process and must
// hand it to finish exactly once.
QProcess* start(const QStringList& args, const QByteArray& input) {
    auto* p = new QProcess;
    p->start(QStringLiteral(MV_DB_TOOL), args);
    p->waitForStarted();
    p->write(input);
    p->closeWriteChannel();
    return p;
}

// Takes ownership, waits up to 50 seconds when the process still runs, then maps a crash to -1 and
// decodes both outputs as UTF-8.
ToolRun finish(QProcess* p) {
    std::unique_ptr<QProcess> owned(p);
    if (p->state() != QProcess::NotRunning) {
        EXPECT_TRUE(p->waitForFinished(50000));
    }
    return ToolRun{p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1, QString::fromUtf8(p->readAllStandardOutput()),
               QString::fromUtf8(p->readAllStandardError())};
}

// Runs the tool to completion; start and finish are split only where a test must act while the
// tool is still running.
ToolRun tool(const QStringList& args, const QByteArray& input = {}) { return finish(start(args, input)); }

TEST(DbTool, CreatesADatabaseAddsALoginAndRunsBatches) {
    testsupport::AppHome home;
    const QString file = home.file(QStringLiteral("demo.db"));
    // `login` reads the password as a line of standard input, never as an argument.
    ASSERT_EQ(tool({"create", file}).exitCode, 0);
    const ToolRun login = tool({"login", file, "cajero"}, "Clave-Segura-1\n");
    ASSERT_EQ(login.exitCode, 0) << login.err.toStdString();
    // The password must not be echoed back on standard output.
    EXPECT_FALSE(login.out.contains(QLatin1String("Clave-Segura-1")));
    {
        QFile stored(file);
        ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
        const QByteArray bytes = stored.readAll();
        // The raw file bytes must hold an argon2id hash string and nowhere the plain password.
        EXPECT_TRUE(bytes.contains("$argon2id$v=19$m=19456,t=2,p=1$")) << "the tool hashes at the default cost";
        EXPECT_FALSE(bytes.contains("Clave-Segura-1"));
    }

    // Output is a header line, then one line per row with tab-separated columns; verproforma is
    // not given, so the expected 0 comes from the table's default.
    const ToolRun added = tool({"sql", file}, "INSERT INTO TA_USUARIOS (NOMBRE, Administrador) VALUES ('ana', 1);\n"
                                          "SELECT NOMBRE, Administrador, verproforma FROM TA_USUARIOS");
    EXPECT_EQ(added.exitCode, 0) << added.out.toStdString();
    EXPECT_EQ(added.out, QStringLiteral("NOMBRE\tAdministrador\tverproforma\nana\t1\t0\n"));

    // 'ANA' differs from the stored 'ana' only by case, yet the test expects a key violation, so
    // key comparison ignores case; errors go to standard output with server-style numbers and exit
    // code 1.
    const ToolRun duplicate = tool({"sql", file}, "INSERT INTO TA_USUARIOS (NOMBRE) VALUES ('ANA')");
    EXPECT_EQ(duplicate.exitCode, 1);
    EXPECT_EQ(duplicate.out, QStringLiteral("error 2627: Violation of PRIMARY KEY constraint 'PK_TA_USUARIOS'. Cannot insert "
                                            "duplicate key in object 'dbo.TA_USUARIOS'.\n"
                                            "error 3621: The statement has been terminated.\n"));

    // The program opens the same file with the login the tool made.
    ado::Connection cn;
    // A server-style connection string reaches the same file with the login and password the tool
    // stored; count 1 shows it sees the row inserted by the tool.
    cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =demo;UId=cajero;Pwd=Clave-Segura-1;"));
    EXPECT_EQ(cn.Execute("SELECT count(*) FROM TA_USUARIOS")->value(0), 1);
}

TEST(DbTool, RefusesWhatWouldLoseDataOrLeakAPassword) {
    testsupport::AppHome home;
    const QString file = home.file(QStringLiteral("demo.db"));
    ASSERT_EQ(tool({"create", file}).exitCode, 0);
    // Each case names the refusal, the arguments, standard input and the expected exit code: 1 for
    // a refused operation, 2 for a wrong command line.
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
    // SCOPED_TRACE adds the case name to any failure, since every case runs through the same
    // expectation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tool(c.args, c.input).exitCode, c.exitCode);
    }
    // None of the refused commands on the missing file may create it.
    EXPECT_FALSE(QFileInfo::exists(missing));
    // The refusals left the table empty: only the header and a count of 0 come back.
    EXPECT_EQ(tool({"sql", file}, "SELECT count(*) AS N FROM TA_USUARIOS").out, QStringLiteral("N\n0\n"));
}

// The holder's open transaction keeps the write lock, so both tool processes start while it is
// taken and must wait rather than fail.
TEST(DbTool, TwoProcessesWritingAtOnceBothSucceed) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    ado::Connection holder;
    holder.Open(db.connectionString());
    holder.Execute("BEGIN TRANSACTION");
    holder.Execute("INSERT INTO TA_MENU (Clave) VALUES ('H1')");
    // Both writers find the write lock taken and must wait for it.
    QProcess* first = start({"sql", db.file}, "INSERT INTO TA_MENU (Clave) VALUES ('P1')");
    QProcess* second = start({"sql", db.file}, "INSERT INTO TA_MENU (Clave) VALUES ('P2')");
    // The 400 ms pause gives both processes time to reach the lock before the commit; without it
    // they could start after the commit and the waiting would go untested.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    holder.Execute("COMMIT TRANSACTION");
    for (QProcess* p : {first, second}) {
        const ToolRun r = finish(p);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    }
    // H1 plus one row from each waiting process: 3.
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
    // First reads before second opens, so the second's opening happens beside a connection that is
    // already using the file.
    first.Execute("SELECT count(*) FROM TA_MENU");
    second.Open(db.connectionString());
    const ToolRun other = tool({"sql", db.file}, "INSERT INTO TA_MENU (Clave) VALUES ('P1')");
    ASSERT_EQ(other.exitCode, 0) << other.out.toStdString() << other.err.toStdString();
    // The tool's connection has closed; the write-ahead journal must still be there for the two
    // open connections.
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
    // ORDER BY Clave gives C1, C2, P1: both later commits and the tool's row are stored.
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
    // The 50 transactions committed before the backup starts give the copy at least 100 rows.
    for (int n = 0; n < 50; ++n) save(n);
    QProcess* backup = start({"backup", db.file, copy}, {});
    // Saving goes on while the backup runs, stopping when it exits or after 350 more transactions.
    for (int n = 50; n < 400 && backup->state() != QProcess::NotRunning; ++n) save(n);
    const ToolRun made = finish(backup);
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();

    const ToolRun checked = tool({"check", copy});
    EXPECT_EQ(checked.exitCode, 0);
    EXPECT_EQ(checked.out, QStringLiteral("ok\n"));
    const QString counting = QStringLiteral("SELECT count(*) AS N FROM TA_MENU");
    // Output is "N\n<count>\n"; section 1 is the second line, the count.
    const int inCopy = tool({"sql", copy}, counting.toUtf8()).out.section(QLatin1Char('\n'), 1, 1).toInt();
    EXPECT_GE(inCopy, 100);
    EXPECT_EQ(inCopy % 2, 0) << "the copy holds whole transactions";
    // A second backup to the same name must fail and leave the first copy as it is.
    EXPECT_EQ(tool({"backup", db.file, copy}).exitCode, 1) << "an existing copy is never overwritten";

    // Two rows added after the copy; the restore must drop them, so the count returns to inCopy.
    save(1000);
    // The writer is closed first, since a restore over a database with an open connection is
    // refused.
    writer.Close();
    const ToolRun restored = tool({"restore", copy, db.file});
    ASSERT_EQ(restored.exitCode, 0) << restored.err.toStdString();
    EXPECT_EQ(tool({"sql", db.file}, counting.toUtf8()).out, QStringLiteral("N\n%1\n").arg(inCopy));
    EXPECT_EQ(tool({"check", db.file}).exitCode, 0);
}

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    // An unreadable or missing file gives an empty array, so it compares unequal to any written
    // contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names sorted, so the list can be compared with a sorted expected list.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::System, QDir::Name); }

// A restore over a database that another program has open, idle or saving, is
// refused at once and changes nothing: no order reported saved is lost.
TEST(DbTool, ARestoreOverADatabaseInUseIsRefusedAndChangesNothing) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    const QString copy = home.file(QStringLiteral("copia.db"));
    // The copy is taken before I1, R1 and the writers' rows exist, so a restore that went through
    // would remove them.
    ASSERT_EQ(tool({"backup", db.file, copy}).exitCode, 0);
    const auto savedKeys = [&](ado::Connection& cn) {
        QStringList keys;
        for (auto rs = cn.Execute("SELECT Clave FROM TA_MENU ORDER BY Clave"); !rs->Eof(); rs->MoveNext()) keys << rs->value(0).toString();
        return keys;
    };
    // A refusal must exit 1, ask to close the program on every workstation and name the database
    // file.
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
        // The idle connection still sees exactly what it saw before the refused restore.
        EXPECT_EQ(savedKeys(idle), before);
    }
    {
        SCOPED_TRACE("a connection of the restoring process itself in a transaction");
        ado::Connection holder;
        holder.Open(db.connectionString());
        holder.Execute("BEGIN TRANSACTION");
        holder.Execute("INSERT INTO TA_MENU (Clave) VALUES ('R1')");
        try {
            // Called in process: the restoring process's own connection in a transaction must also
            // block it, with a VbError instead of an exit code.
            ado::sqlite::RestoreDatabase(copy, db.file);
            ADD_FAILURE() << "the restore went on";
        } catch (const vb::VbError& e) {
            EXPECT_TRUE(e.Description.contains(QLatin1String("close the program on every workstation"))) << e.Description.toStdString();
        }
        holder.Execute("COMMIT TRANSACTION");
        // The transaction opened before the refused restore still commits its row.
        EXPECT_EQ(holder.Execute("SELECT count(*) FROM TA_MENU WHERE Clave = 'R1'")->value(0), 1);
    }
    {
        SCOPED_TRACE("workstations saving");
        constexpr int kWriters = 4;
        std::atomic<bool> restoring{true};
        std::atomic<int> ready{0};
        std::vector<QStringList> reported(kWriters);
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                ado::Connection cn;
                cn.Open(db.connectionString());
                // The condition lets the first pass run regardless of `restoring`, so each writer
                // commits once before counting itself ready.
                for (int n = 0; n == 0 || restoring; ++n) {
                    const QString key = QStringLiteral("W%1-%2").arg(w).arg(n);
                    cn.Execute("BEGIN TRANSACTION");
                    cn.Execute(QStringLiteral("INSERT INTO TA_MENU (Clave) VALUES ('%1')").arg(key));
                    cn.Execute("COMMIT TRANSACTION");
                    // A key is recorded only after its commit returned, so `reported` lists what a
                    // workstation would have shown as saved.
                    reported[w] << key;
                    if (n == 0) ++ready;
                }
            });
        while (ready < kWriters) std::this_thread::yield();
        const ToolRun run = tool({"restore", copy, db.file});
        restoring = false;
        for (std::thread& t : writers) t.join();
        refusedSaying(run);
        ado::Connection after;
        after.Open(db.connectionString());
        QStringList expected{QStringLiteral("I1"), QStringLiteral("R1")};
        for (const QStringList& keys : reported) expected << keys;
        expected.sort();
        // Stored keys equal the sorted list of everything reported plus I1 and R1: nothing lost,
        // nothing stored twice.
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
    // Files of the user under the copy's name with ".part" and journal endings; the backup must
    // leave their contents untouched.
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
    // The only new file in the folder is the copy itself.
    QStringList expected = QStringList(before) << QFileInfo(copy).fileName();
    expected.sort();
    EXPECT_EQ(filesIn(folder), expected) << "nothing else is left behind";
    EXPECT_EQ(tool({"check", copy}).exitCode, 0);

    // A database whose name is the copy's with ".part".
    const QString company = home.file(QStringLiteral("empresa"));
    const QString companyPart = company + QStringLiteral(".part");
    // Makes a database whose own name is the next copy's name plus ".part".
    ASSERT_EQ(tool({"backup", db.file, companyPart}).exitCode, 0);
    const QByteArray original = bytesOf(companyPart);
    const ToolRun made = tool({"backup", companyPart, company});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    // Backing that database up as `company` must not write to it, though its name matches the
    // backup's working name.
    EXPECT_EQ(bytesOf(companyPart), original);
    EXPECT_EQ(tool({"check", companyPart}).exitCode, 0);
    EXPECT_EQ(tool({"check", company}).exitCode, 0);

    // A copy that fails leaves no file behind and names none it did not make.
    const QStringList beforeFailing = filesIn(folder);
    // A backup of a missing file fails and leaves the folder listing as it was.
    EXPECT_EQ(tool({"backup", home.file(QStringLiteral("falta.db")), home.file(QStringLiteral("otra.db"))}).exitCode, 1);
    EXPECT_EQ(filesIn(folder), beforeFailing);
}

TEST(DbTool, CheckFindsDamageAndRefusesWhatIsNoDatabase) {
    testsupport::AppHome home;
    const auto db = ado::testing::CreateTestDatabase();
    {
        ado::Connection cn;
        cn.Open(db.connectionString());
        // 300 inserts grow the file past the 8 pages of 4096 bytes asserted below.
        for (int n = 0; n < 300; ++n) cn.Execute(QStringLiteral("INSERT INTO TA_MENU (Clave) VALUES ('M%1')").arg(n));
    }
    EXPECT_EQ(tool({"check", db.file}).exitCode, 0);
    {
        // Pages in the middle of the file overwritten, as a failing disk leaves them.
        QFile f(db.file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const qint64 size = f.size();
        ASSERT_GT(size, 8 * 4096);
        // Starts at a page boundary halfway through: a 40960-byte file has 10 pages, so writing
        // starts at 5 * 4096 = 20480 and covers 3 pages.
        f.seek((size / 4096 / 2) * 4096);
        f.write(QByteArray(3 * 4096, '\x5a'));
    }
    const ToolRun damaged = tool({"check", db.file});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.out, QStringLiteral("ok\n"));
    // A file that fails the check yields no copy and no copy file.
    EXPECT_EQ(tool({"backup", db.file, home.file(QStringLiteral("copia.db"))}).exitCode, 1) << "a damaged file gives no copy";
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("copia.db"))));

    const QString empty = home.file(QStringLiteral("vacia.db"));
    // The temporary QFile creates a zero-length file and closes it at the end of the statement.
    QFile(empty).open(QIODevice::WriteOnly);
    const ToolRun refused = tool({"check", empty});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QLatin1String("is empty"))) << refused.err.toStdString();
    // The refused check leaves the empty file empty rather than making a database in it.
    EXPECT_EQ(QFileInfo(empty).size(), 0);
}

}  // namespace
