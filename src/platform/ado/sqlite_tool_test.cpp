// mvpagos-db, the administration tool, and several processes on one database file.
#include "platform/ado/engine.h"
#include "platform/ado/test_database.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <thread>

namespace {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

QProcess* start(const QStringList& args, const QByteArray& input) {
    auto* p = new QProcess;
    p->start(QStringLiteral(MV_DB_TOOL), args);
    p->waitForStarted();
    p->write(input);
    p->closeWriteChannel();
    return p;
}

ToolRun finish(QProcess* p) {
    std::unique_ptr<QProcess> owned(p);
    EXPECT_TRUE(p->waitForFinished(50000));
    return ToolRun{p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1, QString::fromUtf8(p->readAllStandardOutput()),
               QString::fromUtf8(p->readAllStandardError())};
}

ToolRun tool(const QStringList& args, const QByteArray& input = {}) { return finish(start(args, input)); }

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
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    holder.Execute("COMMIT TRANSACTION");
    for (QProcess* p : {first, second}) {
        const ToolRun r = finish(p);
        EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    }
    EXPECT_EQ(holder.Execute("SELECT count(*) FROM TA_MENU WHERE Clave IN ('H1', 'P1', 'P2')")->value(0), 3);
}

}  // namespace
