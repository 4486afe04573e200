// The corpus end to end: the suite's T-SQL through ado::Connection on the
// embedded engine, which translates every text it is given.
#include "platform/ado/ado.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/tsql/tsql_fixture.h"
#include "platform/vb/currency.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using tsqltest::Rows;

using tsqltest::text;

// Walks the recordset to Eof, printing each field with the fixture's text(), so these rows compare
// with the same expectations as the raw path. A null or unopened recordset, as a write may give,
// yields no rows. The recordset is left at its end.
Rows read(const std::shared_ptr<ado::Recordset>& rs) {
    Rows rows;
    if (!rs || rs->State() != ado::adStateOpen) return rows;
    while (!rs->Eof()) {
        QStringList row;
        for (int i = 0; i < rs->Fields().Count(); ++i) row << text(rs->value(i));
        rows << row;
        rs->MoveNext();
    }
    return rows;
}

// The corpus tables in SQLite's form, for the database file's template.
QString corpusSchemaForSqlite() {
    // The empty in-memory database is the SchemaInfo the translator consults. No table exists
    // there yet, which is the state in which CREATE statements are translated. The results are
    // joined with semicolons into one script for the template.
    tsqltest::RawDatabase empty;
    QStringList sql;
    for (const auto& s : ado::tsql::TranslateBatch(QString::fromUtf8(tsqltest::CorpusSchema()), empty)) sql << s.sql;
    return sql.join(QStringLiteral(";\n")) + QLatin1Char(';');
}

// A database with the corpus tables and rows, opened as the program opens it.
ado::testing::TestDatabase corpusDatabase(const char* name) {
    ado::testing::TestDatabaseOptions options;
    options.name = QString::fromLatin1(name);
    // The same schema text gives the same template key, so the schema is built once per test
    // program and each later call only copies the file.
    options.schemaSql = corpusSchemaForSqlite();
    const ado::testing::TestDatabase db = ado::testing::CreateTestDatabase(options);
    ado::Connection cn;
    cn.Open(db.connectionString());
    // The rows go in as T-SQL through the connection, so their day-first dates and padded codes
    // pass the same translation as the cases.
    cn.Execute(QString::fromUtf8(tsqltest::CorpusData()));
    return db;
}

class EngineCorpus : public ::testing::Test {
protected:
    void SetUp() override {
        db = corpusDatabase("corpus");
        cn.Open(db.connectionString());
    }
    // Members are destroyed in reverse order, so the connection closes before the application
    // folder goes away.
    testsupport::AppHome home;
    ado::testing::TestDatabase db;
    ado::Connection cn;
};

TEST_F(EngineCorpus, StatementsOfTheSuiteReadAndWriteThroughTheStandIn) {
    for (const tsqltest::CorpusCase& c : tsqltest::CorpusCases()) {
        SCOPED_TRACE(c.what);
        ado::Connection fresh;
        try {
            // Each case reopens a fresh copy named "case". CreateTestDatabase removes the earlier
            // file first, so writes of one case never reach the next.
            fresh.Open(corpusDatabase("case").connectionString());
            Rows got = read(fresh.Execute(QString::fromUtf8(c.statement)));
            if (c.check) got = read(fresh.Execute(QString::fromUtf8(c.check)));
            EXPECT_EQ(got, c.expected);
        } catch (const vb::VbError& e) {
            ADD_FAILURE() << e.Number << " " << e.Description.toStdString();
        }
    }
}

// "BEGIN TRANSACTION " CR CR CR s1 CR s2 CR, then the closing statement in a
// call of its own, as the transaction runner sends them.
TEST_F(EngineCorpus, TransactionScriptSpansTwoExecuteCalls) {
    const QString script = tsqltest::TransactionScript();
    const QString state = tsqltest::TransactionState();
    for (const auto& c : tsqltest::TransactionClosings()) {
        SCOPED_TRACE(c.closing);
        // The closing's first letter picks the file, "commit" or "rollback", so each closing works
        // on its own copy.
        const ado::testing::TestDatabase file = corpusDatabase(c.closing[0] == 'C' ? "commit" : "rollback");
        ado::Connection writer;
        ado::Connection other;  // another workstation
        writer.Open(file.connectionString());
        other.Open(file.connectionString());
        writer.Execute(script);
        EXPECT_TRUE(writer.Errors().isEmpty());
        EXPECT_EQ(read(writer.Execute(state)), Rows({{"1", "125"}}));
        // The writer sees its own open work, 1 entry and number 125, while the other connection
        // still reads the loaded 0 and 100.
        EXPECT_EQ(read(other.Execute(state)), Rows({{"0", "100"}})) << "seen before the closing statement";
        writer.Execute(QString::fromLatin1(c.closing));
        EXPECT_EQ(read(other.Execute(state)), c.after);
        EXPECT_EQ(read(writer.Execute(state)), c.after);
    }
}

TEST_F(EngineCorpus, DatesWrittenDayFirstReadBackAsDates) {
    cn.Execute(QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora, IdArticulo) VALUES ('05/03/2024', 'A')"));
    // '5/3/24' and the stored '05/03/2024' read as the same day, so the WHERE matches. The value
    // comes back as a QDateTime, not as text.
    const auto rs = cn.Execute(QStringLiteral("SELECT FechaHora FROM V_MV_FALTANTES WHERE FechaHora = '5/3/24'"));
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->value(0), QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))));
}

TEST_F(EngineCorpus, RefusedTextsRunNothingAndReportTheServersNumber) {
    const struct {
        const char* batch;
        long native;
    } cases[] = {
        {"BEGIN TRANSACTION \r\r\rDELETE AUX_MV_CPTE\rINSERT INTO MV_ASIENTOSCCOSTO ([NUMERO ASIENTO], SECUENCIA) VALUES (@@@@9999, 1)\r", 137},
        {"DELETE AUX_MV_CPTE WHERE USUARIO = 'PC1", 105},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batch);
        // Cleared so that Item(0) is the error of this batch, not one left by the previous case.
        cn.Errors().Clear();
        EXPECT_THROW(cn.Execute(QString::fromUtf8(c.batch)), vb::VbError);
        ASSERT_FALSE(cn.Errors().isEmpty());
        EXPECT_EQ(cn.Errors().Item(0).NativeError, c.native);
        // The first batch starts with a DELETE of AUX_MV_CPTE, yet its single corpus row survives,
        // because the refused text runs nothing.
        EXPECT_EQ(read(cn.Execute(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE"))), Rows({{"1"}}));
    }
}

}  // namespace
