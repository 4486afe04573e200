// The ADO stand-in's connection over the embedded engine: opening and logins,
// statements and their errors, transactions across calls, locks and time-outs,
// schema rowsets.
#include "platform/ado/engine.h"
#include "platform/sqlite/sqlite_errors.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/currency.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <thread>

namespace {

using ado::Connection;
using ado::testing::CreateTestDatabase;
using ado::testing::TestDatabase;

// A small schema whose constraints show each of the server's errors.
const QString kFixtureSchema = QStringLiteral(R"(
CREATE TABLE PADRE (
  CODIGO varchar(4) NOT NULL COLLATE CI_AS CHECK (length(CODIGO) <= 4),
  NOMBRE varchar(10) COLLATE CI_AS CHECK (length(NOMBRE) <= 10),
  CONSTRAINT PK_PADRE PRIMARY KEY (CODIGO)
);
CREATE TABLE HIJO (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PADRE varchar(4) NOT NULL COLLATE CI_AS CHECK (length(PADRE) <= 4) CONSTRAINT FK_HIJO_PADRE REFERENCES PADRE (CODIGO),
  NUMERO int NOT NULL,
  CLAVE varchar(8) COLLATE CI_AS CHECK (length(CLAVE) <= 8),
  CONSTRAINT CK_HIJO_NUMERO CHECK (NUMERO >= 0)
);
CREATE UNIQUE INDEX IX_HIJO_CLAVE ON HIJO (CLAVE);
CREATE TABLE UNICO (A int NOT NULL, B int NOT NULL, CONSTRAINT UQ_UNICO_AB UNIQUE (A, B));
CREATE TABLE NUMEROS (N int);
CREATE VIEW V_PADRES AS SELECT CODIGO, NOMBRE FROM PADRE;
INSERT INTO PADRE (CODIGO, NOMBRE) VALUES ('A1', 'uno');
INSERT INTO HIJO (PADRE, NUMERO, CLAVE) VALUES ('A1', 1, 'K1');
INSERT INTO UNICO (A, B) VALUES (1, 2);
INSERT INTO NUMEROS (N) VALUES (1);
)");

// Each test gets a database freshly built from kFixtureSchema in SetUp, so every test starts from
// the four seed rows (one in each table) and no test sees another's writes. Tests open their own
// connections, so several can be held against the same file at once.
class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ado::testing::TestDatabaseOptions options;
        options.schemaSql = kFixtureSchema;
        db_ = CreateTestDatabase(options);
    }
    // Opens with the database's own connection string, which carries a login the database accepts.
    // Calling it on an already open connection raises adErrObjectOpen, as
    // StateErrorsUseAdosNumbers checks.
    void open(Connection& cn) { cn.Open(db_.connectionString()); }
    // Reads column 0 of the first row as an int, so it only suits queries that return one scalar
    // such as count(*). A failing query throws instead of returning a count.
    long count(Connection& cn, const QString& sql) { return cn.Execute(sql)->value(0).toInt(); }

    // Declared before db_, so it is constructed first and destroyed after it. LoginsAreChecked
    // expects database files to be looked up in its folder.
    testsupport::AppHome home_;
    TestDatabase db_;
};

// Runs a statement that must fail and returns the raised error.
vb::VbError failure(Connection& cn, const QString& sql) {
    try {
        cn.Execute(sql);
    } catch (const vb::VbError& e) {
        return e;
    }
    // ADD_FAILURE rather than FAIL, because gtest's FAIL returns from the function and so only
    // works in functions returning void.
    ADD_FAILURE() << "no error for " << sql.toStdString();
    return {};
}

// Each failing statement must raise its error number and description and leave exactly two entries
// in Errors: the translated server error first, then the native 3621 "statement has been
// terminated" entry.
TEST_F(ConnectionTest, FailingStatementsCarryTheServersErrorFollowedByTheTerminationEntry) {
    struct Case {
        const char* sql;
        long number;
        long native;
        const char* description;
    };
    // The second case shows that key comparison ignores letter case and trailing spaces: 'a1 '
    // collides with the seeded 'A1'. The overflow cases break the length checks: 'once letras' is
    // 11 characters against NOMBRE's 10, and 'A12345' is 6 against CODIGO's 4.
    const Case cases[] = {
        {"INSERT INTO PADRE (CODIGO, NOMBRE) VALUES ('A1', 'otro')", ado::sqlite::kIntegrityViolation, 2627,
         "Violation of PRIMARY KEY constraint 'PK_PADRE'. Cannot insert duplicate key in object 'dbo.PADRE'."},
        {"INSERT INTO PADRE (CODIGO, NOMBRE) VALUES ('a1 ', 'otro')", ado::sqlite::kIntegrityViolation, 2627,
         "Violation of PRIMARY KEY constraint 'PK_PADRE'. Cannot insert duplicate key in object 'dbo.PADRE'."},
        {"INSERT INTO UNICO (A, B) VALUES (1, 2)", ado::sqlite::kIntegrityViolation, 2627,
         "Violation of UNIQUE KEY constraint 'UQ_UNICO_AB'. Cannot insert duplicate key in object 'dbo.UNICO'."},
        {"INSERT INTO HIJO (PADRE, NUMERO, CLAVE) VALUES ('A1', 2, 'K1')", ado::sqlite::kIntegrityViolation, 2601,
         "Cannot insert duplicate key row in object 'dbo.HIJO' with unique index 'IX_HIJO_CLAVE'."},
        {"INSERT INTO HIJO (PADRE, NUMERO) VALUES ('ZZ', 2)", ado::sqlite::kIntegrityViolation, 547,
         "The INSERT statement conflicted with the FOREIGN KEY constraint \"FK_HIJO_PADRE\". The conflict occurred in "
         "database \"prueba\", table \"dbo.PADRE\", column 'CODIGO'."},
        {"DELETE FROM PADRE WHERE CODIGO = 'A1'", ado::sqlite::kIntegrityViolation, 547,
         "The DELETE statement conflicted with the REFERENCE constraint \"FK_HIJO_PADRE\". The conflict occurred in "
         "database \"prueba\", table \"dbo.HIJO\", column 'PADRE'."},
        {"INSERT INTO HIJO (PADRE, NUMERO) VALUES ('A1', -1)", ado::sqlite::kIntegrityViolation, 547,
         "The INSERT statement conflicted with the CHECK constraint \"CK_HIJO_NUMERO\". The conflict occurred in "
         "database \"prueba\", table \"dbo.HIJO\"."},
        {"INSERT INTO HIJO (PADRE) VALUES ('A1')", ado::sqlite::kIntegrityViolation, 515,
         "Cannot insert the value NULL into column 'NUMERO', table 'prueba.dbo.HIJO'; column does not allow nulls. INSERT fails."},
        {"UPDATE HIJO SET NUMERO = NULL", ado::sqlite::kIntegrityViolation, 515,
         "Cannot insert the value NULL into column 'NUMERO', table 'prueba.dbo.HIJO'; column does not allow nulls. UPDATE fails."},
        {"INSERT INTO PADRE (CODIGO, NOMBRE) VALUES ('A2', 'once letras')", ado::sqlite::kDataOverflow, 8152,
         "String or binary data would be truncated."},
        {"UPDATE PADRE SET CODIGO = 'A12345'", ado::sqlite::kDataOverflow, 8152, "String or binary data would be truncated."},
        {"SELEC * FROM PADRE", ado::sqlite::kErrorsInCommand, 102, "Incorrect syntax near 'SELEC'."},
        {"SELECT * FROM NOEXISTE", ado::sqlite::kErrorsInCommand, 208, "Invalid object name 'NOEXISTE'."},
        {"SELECT NOEXISTE FROM PADRE", ado::sqlite::kErrorsInCommand, 207, "Invalid column name 'NOEXISTE'."},
    };
    // One connection runs every case in turn. Because Errors must hold exactly two entries after
    // each case, a new failure has to replace the earlier entries rather than add to them.
    Connection cn;
    open(cn);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const vb::VbError e = failure(cn, QString::fromUtf8(c.sql));
        EXPECT_EQ(e.Number, c.number);
        EXPECT_EQ(e.Description, QString::fromUtf8(c.description));
        // ASSERT returns from the whole test, so the [1] index below is never read from a shorter
        // collection.
        ASSERT_EQ(cn.Errors().Count(), 2);
        EXPECT_EQ(cn.Errors()[0].NativeError, c.native);
        EXPECT_EQ(cn.Errors()[0].Description, QString::fromUtf8(c.description));
        EXPECT_EQ(cn.Errors()[0].Number, c.number);
        EXPECT_EQ(cn.Errors()[0].Source, QStringLiteral("Microsoft OLE DB Provider for SQL Server"));
        EXPECT_EQ(cn.Errors()[1].NativeError, 3621);
        EXPECT_EQ(cn.Errors()[1].Description, QStringLiteral("The statement has been terminated."));
    }
    // Nothing of the failed statements stayed behind.
    EXPECT_EQ(count(cn, "SELECT count(*) FROM PADRE"), 1);
    // HIJO still holds only its seed row: neither the rejected inserts nor the blocked DELETE on
    // PADRE took effect.
    EXPECT_EQ(count(cn, "SELECT count(*) FROM HIJO"), 1);
}

// The INSERT fails on the duplicate key 'A1'. The following successful UPDATE must empty Errors
// and report through the optional out-parameter that one row changed.
TEST_F(ConnectionTest, ASuccessfulStatementClearsTheErrorsOfTheLastOne) {
    Connection cn;
    open(cn);
    failure(cn, "INSERT INTO PADRE (CODIGO) VALUES ('A1')");
    ASSERT_FALSE(cn.Errors().isEmpty());
    long affected = 0;
    cn.Execute("UPDATE PADRE SET NOMBRE = 'nuevo' WHERE CODIGO = 'A1'", &affected);
    EXPECT_TRUE(cn.Errors().isEmpty());
    EXPECT_EQ(affected, 1);
}

// A semicolon-separated batch runs in order. 'B1' is stored, 'A1' fails, and 'B2' after it never
// runs; the statement that ran before the failure is not undone.
TEST_F(ConnectionTest, ABatchStopsAtItsFirstFailingStatement) {
    Connection cn;
    open(cn);
    failure(cn, "INSERT INTO PADRE (CODIGO) VALUES ('B1'); INSERT INTO PADRE (CODIGO) VALUES ('A1'); "
                                      "INSERT INTO PADRE (CODIGO) VALUES ('B2')");
    EXPECT_EQ(cn.Errors()[0].NativeError, 2627);
    EXPECT_EQ(count(cn, "SELECT count(*) FROM PADRE WHERE CODIGO = 'B1'"), 1);
    EXPECT_EQ(count(cn, "SELECT count(*) FROM PADRE WHERE CODIGO = 'B2'"), 0);
}

// For each ending, the other connection must not see 'T1' while the transaction is open.
// Afterwards it sees 1 row after COMMIT and 0 after ROLLBACK.
TEST_F(ConnectionTest, ATransactionBegunInOneCallEndsInALaterOne) {
    struct Case {
        const char* end;
        long expected;
    };
    for (const Case& c : {Case{"COMMIT TRANSACTION", 1}, Case{"ROLLBACK TRANSACTION", 0}}) {
        SCOPED_TRACE(c.end);
        Connection cn, other;
        open(cn);
        open(other);
        // The database outlives the loop's cases, so this clears the 'T1' committed by the first
        // case. Without it, the second case's insert would fail on the primary key.
        cn.Execute("DELETE FROM PADRE WHERE CODIGO = 'T1'");
        cn.Execute("BEGIN TRANSACTION");
        cn.Execute("INSERT INTO PADRE (CODIGO) VALUES ('T1')");
        // A failing statement leaves the transaction open, as on the server.
        failure(cn, "INSERT INTO PADRE (CODIGO) VALUES ('A1')");
        EXPECT_EQ(count(cn, "SELECT count(*) FROM PADRE WHERE CODIGO = 'T1'"), 1);
        EXPECT_EQ(count(other, "SELECT count(*) FROM PADRE WHERE CODIGO = 'T1'"), 0) << "seen before the end";
        // The ending runs in a separate Execute call, which shows the transaction belongs to the
        // connection and not to a single statement.
        cn.Execute(c.end);
        EXPECT_EQ(count(other, "SELECT count(*) FROM PADRE WHERE CODIGO = 'T1'"), c.expected);
    }
}

// Without a BEGIN, COMMIT and ROLLBACK each fail with their own native number, 3902 and 3903.
TEST_F(ConnectionTest, EndingATransactionThatWasNeverBegunFails) {
    Connection cn;
    open(cn);
    failure(cn, "COMMIT TRANSACTION");
    EXPECT_EQ(cn.Errors()[0].NativeError, 3902);
    failure(cn, "ROLLBACK TRANSACTION");
    EXPECT_EQ(cn.Errors()[0].NativeError, 3903);
}

// Close must roll back the pending 'T2' insert and release the write lock; the final insert on
// other needs that lock to succeed.
TEST_F(ConnectionTest, ClosingWithAnOpenTransactionRollsItBack) {
    Connection cn, other;
    open(cn);
    open(other);
    cn.Execute("BEGIN TRANSACTION");
    cn.Execute("INSERT INTO PADRE (CODIGO) VALUES ('T2')");
    cn.Close();
    EXPECT_EQ(count(other, "SELECT count(*) FROM PADRE WHERE CODIGO = 'T2'"), 0);
    other.Execute("INSERT INTO PADRE (CODIGO) VALUES ('T3')");  // the lock is free again
}

// holder keeps the write lock for about 300 ms. waiter, with a 20 second command timeout, must
// block on its insert instead of failing at once, then succeed after the commit runs on the other
// thread. The 250 ms bound leaves slack under the 300 ms sleep.
TEST_F(ConnectionTest, AWriterWaitsForTheLockAndGetsItWhenTheOtherCommits) {
    Connection holder, waiter;
    open(holder);
    open(waiter);
    waiter.setCommandTimeout(20);
    holder.Execute("BEGIN TRANSACTION");
    holder.Execute("INSERT INTO PADRE (CODIGO) VALUES ('W1')");
    // The main thread touches holder again only after join, so the two threads never use holder at
    // the same time.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.Execute("COMMIT TRANSACTION");
    });
    QElapsedTimer waited;
    waited.start();
    EXPECT_NO_THROW(waiter.Execute("INSERT INTO PADRE (CODIGO) VALUES ('W2')"));
    release.join();
    EXPECT_GE(waited.elapsed(), 250);
    EXPECT_EQ(count(waiter, "SELECT count(*) FROM PADRE WHERE CODIGO IN ('W1', 'W2')"), 2);
}

// With a 1 second timeout, the blocked insert must give up after at least 900 ms with
// DB_E_ABORTLIMITREACHED and native 1222. After holder rolls back, the same insert succeeds.
TEST_F(ConnectionTest, ALockWaitEndsWithTheCommandTimeout) {
    Connection holder, waiter;
    open(holder);
    open(waiter);
    holder.Execute("BEGIN TRANSACTION");
    holder.Execute("INSERT INTO PADRE (CODIGO) VALUES ('L1')");
    waiter.setCommandTimeout(1);
    QElapsedTimer waited;
    waited.start();
    const vb::VbError e = failure(waiter, "INSERT INTO PADRE (CODIGO) VALUES ('L2')");
    EXPECT_GE(waited.elapsed(), 900);
    EXPECT_EQ(e.Number, vb::DB_E_ABORTLIMITREACHED);
    EXPECT_EQ(waiter.Errors()[0].NativeError, 1222);
    EXPECT_EQ(waiter.Errors()[0].Description, QStringLiteral("Lock request time out period exceeded."));
    // Readers are not blocked by the writer.
    EXPECT_EQ(count(waiter, "SELECT count(*) FROM PADRE"), 1);
    holder.Execute("ROLLBACK TRANSACTION");
    EXPECT_NO_THROW(waiter.Execute("INSERT INTO PADRE (CODIGO) VALUES ('L2')"));
}

// Ten self-inserts double NUMEROS from 1 row to 2^10 = 1024. The triple cross join then covers
// 1024^3, about 1.07e9 combinations, far more than fits in the 1 second timeout. The 10 second
// bound only checks that the statement was cut short.
TEST_F(ConnectionTest, TheCommandTimeoutEndsALongStatement) {
    Connection cn;
    open(cn);
    for (int i = 0; i < 10; ++i) cn.Execute("INSERT INTO NUMEROS (N) SELECT N FROM NUMEROS");
    cn.setCommandTimeout(1);
    QElapsedTimer took;
    took.start();
    const vb::VbError e = failure(cn, "SELECT count(*) FROM NUMEROS a, NUMEROS b, NUMEROS c");
    EXPECT_LT(took.elapsed(), 10000);
    EXPECT_EQ(e.Number, vb::DB_E_ABORTLIMITREACHED);
    // Unlike server errors, a timeout leaves a single entry in Errors, with no termination entry
    // after it.
    ASSERT_EQ(cn.Errors().Count(), 1);
    EXPECT_EQ(cn.Errors()[0].Description, QStringLiteral("Query timeout expired"));
    // The timeout is raised again before the final count so that query is not cut short. A count
    // of 1024 also shows the timed-out SELECT changed nothing.
    cn.setCommandTimeout(30);
    EXPECT_EQ(count(cn, "SELECT count(*) FROM NUMEROS"), 1024);
}

// Each bad login must raise, leave the connection closed, and put the expected native number first
// in Errors. The wrong-password case appends 'x' after the quoted good password.
TEST_F(ConnectionTest, LoginsAreChecked) {
    struct Case {
        const char* name;
        QString connectionString;
        long native;
        QString description;
    };
    // The key is written as 'Database ' with a space before '='. Open accepts this form, as the
    // successful string in the next test shows.
    const QString base = QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =prueba;");
    const QString goodPassword = ado::QuoteConnectionValue(db_.password);
    const Case cases[] = {
        {"wrong password", base + QStringLiteral("UId=mvtest;Pwd=") + goodPassword + QStringLiteral("x;"), 18456,
         QStringLiteral("Login failed for user 'mvtest'.")},
        {"empty password", base + QStringLiteral("UId=mvtest;Pwd=;"), 18456, QStringLiteral("Login failed for user 'mvtest'.")},
        {"unknown login", base + QStringLiteral("UId=nadie;Pwd=") + goodPassword + QLatin1Char(';'), 18456,
         QStringLiteral("Login failed for user 'nadie'.")},
        {"missing database",
         QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =otra;UId=mvtest;Pwd=") + goodPassword + QLatin1Char(';'), 4060,
         QStringLiteral("Cannot open database \"otra\" requested by the login. The login failed. The database file \"%1\" does not exist.")
             .arg(QDir(home_.path()).filePath(QStringLiteral("otra.db")))},
        {"database outside the folder",
         QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =../prueba;UId=mvtest;Pwd=") + goodPassword + QLatin1Char(';'),
         4060, QStringLiteral("Cannot open database \"../prueba\" requested by the login. The login failed.")},
    };
    // A fresh Connection per case, so State and Errors reflect only that attempt.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connection cn;
        try {
            cn.Open(c.connectionString);
            ADD_FAILURE() << "opened";
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Description, c.description);
        }
        EXPECT_EQ(cn.State(), ado::adStateClosed);
        ASSERT_FALSE(cn.Errors().isEmpty());
        EXPECT_EQ(cn.Errors()[0].NativeError, c.native);
    }
    // Opening a missing database must fail without creating its file.
    EXPECT_FALSE(QFileInfo::exists(home_.file(QStringLiteral("otra.db")))) << "a missing database is never created";
}

// Login name, server and database are matched regardless of letter case. The password is the only
// part that must match exactly.
TEST_F(ConnectionTest, LoginsOpenWithTheirPasswordWhateverTheLetterCaseOfNameServerAndDatabase) {
    const QString password = ado::QuoteConnectionValue(db_.password);
    const QString strings[] = {
        db_.connectionString(),
        QStringLiteral("Provider=SQLOLEDB;Server=(LocalDB)\\MSSQLLocalDB;Database =PRUEBA;UId=MVTEST;Pwd=%1;").arg(password),
    };
    for (const QString& s : strings) {
        Connection cn;
        cn.Open(s);
        EXPECT_EQ(cn.State(), ado::adStateOpen);
        EXPECT_EQ(count(cn, "SELECT count(*) FROM PADRE"), 1);
    }
    // Open's own user and password win over the string's.
    Connection cn;
    cn.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =prueba;UId=nadie;Pwd=nada;"), QStringLiteral("mvtest"),
            db_.password);
    EXPECT_EQ(cn.State(), ado::adStateOpen);
}

// number returns the error Number a call raises, or 0 when it raises nothing. Both returns must be
// long, which is why 0L is used.
TEST_F(ConnectionTest, StateErrorsUseAdosNumbers) {
    Connection cn;
    const auto number = [](auto&& call) {
        try {
            call();
        } catch (const vb::VbError& e) {
            return e.Number;
        }
        return 0L;
    };
    // Order matters: Execute and Close are tried before Open, then Open is tried again on the open
    // connection.
    EXPECT_EQ(number([&] { cn.Execute("SELECT 1"); }), vb::adErrInvalidConnection);
    EXPECT_EQ(number([&] { cn.Close(); }), vb::adErrObjectClosed);
    open(cn);
    EXPECT_EQ(number([&] { open(cn); }), vb::adErrObjectOpen);
    // Switching to the current database is accepted. Switching to an unknown one fails as a
    // command error with native 911.
    EXPECT_EQ(number([&] { cn.setDefaultDatabase(QStringLiteral("prueba")); }), 0L);
    EXPECT_EQ(number([&] { cn.setDefaultDatabase(QStringLiteral("otra")); }), ado::sqlite::kErrorsInCommand);
    EXPECT_EQ(cn.Errors()[0].NativeError, 911);
    cn.Close();
    EXPECT_EQ(cn.State(), ado::adStateClosed);
}

// Statements that touch mvpagos_logins are refused with native 229, whether they read, delete,
// drop or update the table.
TEST_F(ConnectionTest, TheLoginTableIsOutOfReachOfStatements) {
    Connection cn;
    open(cn);
    for (const char* sql : {"SELECT * FROM mvpagos_logins", "DELETE FROM mvpagos_logins", "DROP TABLE mvpagos_logins",
                            "UPDATE mvpagos_logins SET password_hash = ''"}) {
        SCOPED_TRACE(sql);
        failure(cn, QString::fromLatin1(sql));
        EXPECT_EQ(cn.Errors()[0].NativeError, 229);
    }
    // Nor can a statement reach files outside the database.
    failure(cn, QStringLiteral("ATTACH DATABASE '%1' AS otra").arg(home_.file(QStringLiteral("otra.db"))));
    EXPECT_FALSE(QFileInfo::exists(home_.file(QStringLiteral("otra.db"))));
    Connection again;
    EXPECT_NO_THROW(open(again));
}

// change edits PADRE's single row through an updatable cursor on cn. Running it before the ALTER
// means cn has already read PADRE with two columns. The later Execute on cn must still return the
// new SALDO column.
TEST_F(ConnectionTest, ASchemaChangedByAnotherConnectionIsSeenByTheNextStatement) {
    Connection cn, other;
    open(cn);
    open(other);
    const QString sql = QStringLiteral("SELECT * FROM PADRE with(nolock)");
    const auto change = [&](const char* column, const QVariant& value) {
        ado::Recordset rs;
        rs.Open(sql, &cn, ado::adOpenDynamic, ado::adLockOptimistic);
        rs.Fields()[QString::fromLatin1(column)].setValue(value);
        rs.Update();
    };
    change("NOMBRE", QStringLiteral("dos"));
    other.Execute("ALTER TABLE PADRE ADD SALDO money");
    other.Execute("UPDATE PADRE SET SALDO = 12.5");
    auto rs = cn.Execute(sql);
    ASSERT_EQ(rs->Fields().Count(), 3);
    EXPECT_EQ(rs->Fields()["SALDO"].Type(), ado::adCurrency);
    // 12.5 as currency is raw 125000, so raw values carry four decimal places.
    EXPECT_EQ(rs->value("SALDO").value<vb::Currency>(), vb::Currency::FromRaw(125000));
    // A value written to the new column is stored as its declared type asks.
    other.Execute("ALTER TABLE PADRE ADD FECHA datetime");
    change("FECHA", QStringLiteral("2024-03-05"));
    EXPECT_EQ(cn.Execute("SELECT count(*) FROM PADRE WHERE FECHA = '2024-03-05 00:00:00'")->value(0), 1);
}

// The tables rowset must list tables and views and hide names starting with mvpagos_ or sqlite_.
// The columns rowset must return columns in declared order, match the table name regardless of
// case, and respect the catalog.
TEST_F(ConnectionTest, SchemaRowsetsListTablesViewsAndColumns) {
    Connection cn;
    open(cn);
    QStringList tables;
    for (auto rs = cn.OpenSchema(ado::adSchemaTables); !rs->Eof(); rs->MoveNext())
        tables << rs->value("TABLE_NAME").toString() + QLatin1Char(':') + rs->value("TABLE_TYPE").toString();
    EXPECT_TRUE(tables.contains(QStringLiteral("PADRE:TABLE")));
    EXPECT_TRUE(tables.contains(QStringLiteral("V_PADRES:VIEW")));
    for (const QString& t : tables) EXPECT_FALSE(t.startsWith(QLatin1String("mvpagos_")) || t.startsWith(QLatin1String("sqlite_"))) << t.toStdString();

    // ADO's column restrictions are ordered catalog, schema, table. QVariant() leaves the schema
    // unrestricted.
    auto rs = cn.OpenSchema(ado::adSchemaColumns, {QStringLiteral("prueba"), QVariant(), QStringLiteral("hijo")});
    QStringList columns;
    for (; !rs->Eof(); rs->MoveNext()) {
        columns << rs->value("COLUMN_NAME").toString();
        if (rs->value("COLUMN_NAME").toString() == QLatin1String("CLAVE")) {
            EXPECT_EQ(rs->value("DATA_TYPE").toInt(), ado::adVarChar);
            EXPECT_EQ(rs->value("CHARACTER_MAXIMUM_LENGTH").toInt(), 8);
        }
    }
    EXPECT_EQ(columns, (QStringList{"ID", "PADRE", "NUMERO", "CLAVE"}));
    // An unknown catalog gives an empty rowset rather than an error.
    EXPECT_EQ(cn.OpenSchema(ado::adSchemaColumns, {QStringLiteral("otra"), QVariant(), QStringLiteral("HIJO")})->RecordCount(), 0);
}

}  // namespace
