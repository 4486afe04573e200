// The transaction runner against a real SQL Server, when MVPAGOS_TEST_MSSQL holds
// the connection string of a reachable server (a scratch database and a login that
// may create tables). Skipped otherwise.
#include "app/transacciones.h"
#include "platform/vb/testing/scripted_operator.h"
#include "app/testing/seams.h"

#include "app/app_db_test.h"

#include <QRandomGenerator>

using namespace ModGlobal;

namespace {

// An empty or blank value means there is no server, and the fixture then skips every test.
QString MssqlConnectionString() { return qEnvironmentVariable("MVPAGOS_TEST_MSSQL").trimmed(); }

class TransactionRunnerOnSqlServer : public ::testing::Test {
protected:
    // If SetUp skips, table_ stays empty and TearDown drops nothing.
    void SetUp() override {
        const QString cs = MssqlConnectionString();
        if (cs.isEmpty()) GTEST_SKIP() << "MVPAGOS_TEST_MSSQL is not set";
        apptest::ResetProgramState();
        // The error log goes into the test's own home folder.
        ModGlobal::testing::SetCarpetaLogErrores(home_.path());
        DB_Dll& db = gDB();
        db.gConnString = cs;
        // A five-second timeout makes an unreachable server skip quickly instead of hanging.
        db.gCnn.setConnectionTimeout(5);
        try {
            db.gCnn.Open(cs);
        } catch (const vb::VbError& e) {
            GTEST_SKIP() << "the server of MVPAGOS_TEST_MSSQL is not reachable: " << e.Description.toStdString();
        }
        db.gOpenFlag = true;
        db.gEsAdmin = true;
        // A random suffix of eight zero-padded hex digits keeps runs that share the scratch
        // database from colliding on the table name.
        table_ = QStringLiteral("mvrunner_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        db.gCnn.Execute(QStringLiteral("CREATE TABLE %1 (id int NOT NULL PRIMARY KEY, nombre varchar(10) NOT NULL)")
                            .arg(table_));
    }

    void TearDown() override {
        DB_Dll& db = gDB();
        // The table is dropped only if it was created and the connection is still open. A failed
        // drop is ignored, so the program state is still reset.
        if (!table_.isEmpty() && db.gCnn.State() != ado::adStateClosed) {
            try {
                db.gCnn.Execute(QStringLiteral("DROP TABLE ") + table_);
            } catch (const vb::VbError&) {
            }
        }
        apptest::ResetProgramState();
        ModGlobal::testing::SetCarpetaLogErrores(QString());
    }

    QVariant Scalar(const QString& sql) {
        auto rs = gDB().gCnn.Execute(sql);
        // Gives the first column of the first row, or a null QVariant when no open recordset or no
        // row comes back.
        return rs && rs->State() != ado::adStateClosed && !rs->Eof() ? rs->value(0) : QVariant();
    }

    testsupport::AppHome home_;
    vb::testing::ScriptedOperator operator_;
    QString table_;
};

// Statements are separated by empty entries, as the builder leaves them. The second script fails
// on id 1 with native 2627, so its insert of id 3 is undone and the count stays 2. The fourth
// argument suppresses the duplicate message.
TEST_F(TransactionRunnerOnSqlServer, TwoStatementsCommitAndADuplicateRollsTheWholeScriptBack) {
    bool error = true;
    long native = -1;
    QString script;
    QString text;
    GActualizarDatoScript({QString(), QStringLiteral("INSERT INTO %1 (id, nombre) VALUES (1, 'uno')").arg(table_),
                           QString(), QStringLiteral("INSERT INTO %1 (id, nombre) VALUES (2, 'dos')").arg(table_), QString()},
                          error, native, true, false, script, text, true);
    EXPECT_FALSE(error);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table_).toInt(), 2);

    GActualizarDatoScript({QString(), QStringLiteral("INSERT INTO %1 (id, nombre) VALUES (3, 'tres')").arg(table_),
                           QString(), QStringLiteral("INSERT INTO %1 (id, nombre) VALUES (1, 'otro')").arg(table_), QString()},
                          error, native, true, false, script, text, true);
    EXPECT_TRUE(error);
    EXPECT_EQ(native, 2627);
    EXPECT_TRUE(operator_.shown().isEmpty()) << "a suppressed duplicate shows nothing";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table_).toInt(), 2) << "the first insert is rolled back";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT @@TRANCOUNT")).toInt(), 0) << "no transaction is left open";
}

}  // namespace
