// Odd and hostile statements through the embedded engine: each ends in a
// result or in the server's own error, never in a hang, a crash or a silent
// wrong answer.
#include "platform/ado/engine.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/currency.h"

#include <gtest/gtest.h>

namespace {

using ado::Connection;

// Each test starts from this schema with exactly one row in X (A=1, B=2, D=2024-01-05, T='x',
// M=10), so expressions such as "A + B FROM X" or "YEAR(D) FROM X" read that single row.
// Converting T's value 'x' with style 103 is what makes the ORDER BY case fail with 241.
const QString kSchema = QStringLiteral(R"(
CREATE TABLE X (
  A int NULL,
  B int NULL,
  D datetime NULL,
  T varchar(10) COLLATE CI_AS CHECK (length(T) <= 10),
  M money NULL
);
INSERT INTO X (A, B, D, T, M) VALUES (1, 2, '2024-01-05 00:00:00', 'x', 10);
)");

// gtest builds a new fixture for every TEST_F, so each test gets its own database and connection,
// and no test sees another's tables or rows.
class HostileInput : public ::testing::Test {
protected:
    // The database must exist before Open, because the connection string comes from db_. Members
    // are built in declaration order, so home_ exists before db_ and cn_, and is destroyed after
    // them.
    void SetUp() override {
        ado::testing::TestDatabaseOptions options;
        options.schemaSql = kSchema;
        db_ = ado::testing::CreateTestDatabase(options);
        cn_.Open(db_.connectionString());
    }

    // The first row of a statement, its values as text ("NULL" for NULL).
    QStringList row(const QString& sql) {
        // A statement with no recordset or no rows gives an empty list. A comparison against a
        // one-element list then fails cleanly, and value(0) on it yields an empty string instead
        // of crashing.
        const auto rs = cn_.Execute(sql);
        QStringList out;
        if (!rs || rs->Eof()) return out;
        for (int i = 0; i < rs->Fields().Count(); ++i) {
            const QVariant v = rs->value(i);
            // vb::Currency values take their text from toInvariantString rather than
            // QVariant::toString. Every other non-null value uses toString.
            if (v.metaType() == QMetaType::fromType<vb::Currency>()) out << v.value<vb::Currency>().toInvariantString();
            else out << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        return out;
    }

    // The native number and text of the error a statement raises; 0 when it raises none.
    std::pair<long, QString> failure(const QString& sql) {
        // Only vb::VbError is caught here. Any other exception leaves this helper and fails the
        // test.
        try {
            cn_.Execute(sql);
        } catch (const vb::VbError&) {
            // -1 marks a thrown error with an empty provider error list. It cannot be mistaken for
            // 0 (nothing raised) or for any of the server numbers the cases expect.
            if (cn_.Errors().isEmpty()) return {-1, QStringLiteral("no provider error")};
            // Only the first provider error is compared, by both its native number and its
            // description.
            return {cn_.Errors()[0].NativeError, cn_.Errors()[0].Description};
        }
        return {0, QString()};
    }

    testsupport::AppHome home_;
    ado::testing::TestDatabase db_;
    Connection cn_;
};

TEST_F(HostileInput, EveryFailureCarriesTheServersNumberAndText) {
    const QString nested = QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the query or "
                                          "break it up into smaller queries.");
    // Each case pairs a statement with the native number and exact text the server would raise.
    // Number and text are checked separately, so a failure shows which one differs.
    const struct {
        QString sql;
        long native;
        QString text;
    } cases[] = {
        // Bytes that are no part of the language.
        {QStringLiteral("SELECT 1") + QChar(0), 102, QStringLiteral("Incorrect syntax near 'CHAR(0)'.")},
        {QString(QChar(0)), 102, QStringLiteral("Incorrect syntax near 'CHAR(0)'.")},
        {QStringLiteral("SELECT 1 ") + QChar(7), 102, QStringLiteral("Incorrect syntax near 'CHAR(7)'.")},
        // Nesting past the limit, of every recursive construct.
        {QStringLiteral("SELECT ") + QString(12500, QLatin1Char('(')) + QLatin1Char('1') + QString(12500, QLatin1Char(')')),
         191, nested},
        {QStringLiteral("SELECT ") + QStringLiteral("ABS(").repeated(6000) + QLatin1Char('1') + QString(6000, QLatin1Char(')')),
         191, nested},
        {QStringLiteral("SELECT ") + QStringLiteral("(SELECT ").repeated(6000) + QLatin1Char('1') +
             QString(6000, QLatin1Char(')')),
         191, nested},
        {QStringLiteral("IF EXISTS (SELECT 1) ").repeated(50000) + QStringLiteral("SELECT 1"), 191, nested},
        {QStringLiteral("SELECT 1 WHERE ") + QStringLiteral("NOT ").repeated(50000) + QStringLiteral("1 = 1"), 191, nested},
        {QStringLiteral("SELECT ") + QStringLiteral("- ").repeated(50000) + QLatin1Char('1'), 191, nested},
        {QStringLiteral("SELECT ") + QStringLiteral("1 + ").repeated(100000) + QLatin1Char('1'), 191, nested},
        // Sizes the server refuses before it runs anything.
        {QStringLiteral("SELECT CONVERT(char(2000000000), 'a')"), 131,
         QStringLiteral("The size (2000000000) given to the type 'char' exceeds the maximum allowed for any data type (8000).")},
        {QStringLiteral("SELECT CAST('a' AS nvarchar(4001))"), 131,
         QStringLiteral("The size (4001) given to the type 'nvarchar' exceeds the maximum allowed for any data type (4000).")},
        {QStringLiteral("SELECT CONVERT(varchar(-1), 'a')"), 102, QStringLiteral("Incorrect syntax near '-'.")},
        {QStringLiteral("SELECT CONVERT(char(0), 'a')"), 1001, QStringLiteral("Line 1: Length or precision specification 0 is invalid.")},
        {QStringLiteral("SELECT CONVERT(decimal(40, 2), 1)"), 2750,
         QStringLiteral("Column or parameter #0: Specified column precision 40 is greater than the maximum precision of 38.")},
        {QStringLiteral("CREATE TABLE Y (c varchar(9000))"), 131,
         QStringLiteral("The size (9000) given to the type 'varchar' exceeds the maximum allowed for any data type (8000).")},
        // Failures at run time in statements that read a table.
        {QStringLiteral("SELECT A FROM X WHERE 1 = CONVERT(int, 'abc')"), 245,
         QStringLiteral("Conversion failed when converting the varchar value 'abc' to data type int.")},
        {QStringLiteral("SELECT A FROM X WHERE D = 'abc'"), 241,
         QStringLiteral("Conversion failed when converting date and/or time from character string.")},
        {QStringLiteral("SELECT A FROM X ORDER BY CONVERT(datetime, T, 103)"), 241,
         QStringLiteral("Conversion failed when converting date and/or time from character string.")},
        {QStringLiteral("SELECT A FROM X WHERE A = 'abc'"), 245,
         QStringLiteral("Conversion failed when converting the varchar value 'abc' to data type int.")},
        {QStringLiteral("INSERT INTO X (A) VALUES ('abc')"), 245,
         QStringLiteral("Conversion failed when converting the varchar value 'abc' to data type int.")},
        {QStringLiteral("UPDATE X SET M = 'abc'"), 235,
         QStringLiteral("Cannot convert a char value to money. The char value has incorrect syntax.")},
        {QStringLiteral("SELECT A / 0 FROM X"), 8134, QStringLiteral("Divide by zero error encountered.")},
        {QStringLiteral("SELECT A * 2147483647 + B FROM X"), 8115,
         QStringLiteral("Arithmetic overflow error converting expression to data type int.")},
        {QStringLiteral("SELECT NOEXISTE FROM X"), 207, QStringLiteral("Invalid column name 'NOEXISTE'.")},
        {QStringLiteral("SELECT TOP 99999999999999999999 A FROM X"), 1014,
         QStringLiteral("A TOP or FETCH clause contains an invalid value.")},
        {QStringLiteral("SELECT TOP (-1) A FROM X"), 1014, QStringLiteral("A TOP or FETCH clause contains an invalid value.")},
        {QStringLiteral("SELECT TOP 1.5 A FROM X"), 1060,
         QStringLiteral("The number of rows provided for a TOP or FETCH clauses row count parameter must be an integer.")},
        // Where SQLite would answer, the server fails.
        {QStringLiteral("SELECT 'abc' + 1"), 245,
         QStringLiteral("Conversion failed when converting the varchar value 'abc' to data type int.")},
        {QStringLiteral("SELECT 2 * 'x'"), 245,
         QStringLiteral("Conversion failed when converting the varchar value 'x' to data type int.")},
        {QStringLiteral("SELECT 1 / 0"), 8134, QStringLiteral("Divide by zero error encountered.")},
        {QStringLiteral("SELECT 7 % 0"), 8134, QStringLiteral("Divide by zero error encountered.")},
        {QStringLiteral("SELECT 2147483647 + 1"), 8115,
         QStringLiteral("Arithmetic overflow error converting expression to data type int.")},
        {QStringLiteral("SELECT -2147483647 - 2"), 8115,
         QStringLiteral("Arithmetic overflow error converting expression to data type int.")},
        {QStringLiteral("SELECT CONVERT(bigint, 9223372036854775807) + 1"), 8115,
         QStringLiteral("Arithmetic overflow error converting expression to data type bigint.")},
        // Functions: misuse and unknown names.
        {QStringLiteral("SELECT LEFT('abc', -1)"), 536, QStringLiteral("Invalid length parameter passed to the left function.")},
        {QStringLiteral("SELECT DATEADD(dia, 1, D) FROM X"), 155, QStringLiteral("'dia' is not a recognized dateadd option.")},
        {QStringLiteral("SELECT DATEADD(year, 9000, D) FROM X"), 517,
         QStringLiteral("Adding a value to a 'datetime' column caused an overflow.")},
        {QStringLiteral("SELECT LEFT('abc')"), 174, QStringLiteral("The left function requires 2 argument(s).")},
        {QStringLiteral("SELECT NOEXISTE(1)"), 195, QStringLiteral("'NOEXISTE' is not a recognized built-in function name.")},
        {QStringLiteral("SELECT zeroblob(2000000000)"), 195, QStringLiteral("'zeroblob' is not a recognized built-in function name.")},
        {QStringLiteral("SELECT tsql_convert('char(2000000000)', 'a')"), 195,
         QStringLiteral("'tsql_convert' is not a recognized built-in function name.")},
    };
    // Every case runs on the same connection, one after another. A case that left the connection
    // unusable would break the cases after it and the checks below.
    for (const auto& c : cases) {
        // The trace is cut to 80 characters because the nesting statements run to tens of
        // thousands. For example, 12500 opening and 12500 closing parentheses make the first one
        // over 25000 characters long.
        SCOPED_TRACE(c.sql.left(80).toStdString());
        const auto [native, text] = failure(c.sql);
        EXPECT_EQ(native, c.native);
        EXPECT_EQ(text, c.text);
    }
    // The connection still answers after all of them, and nesting within the
    // limits (SQLite's own parser takes fewer levels than the translator's
    // limit: it refuses with the same error) answers as written.
    EXPECT_EQ(row(QStringLiteral("SELECT A FROM X")), QStringList{QStringLiteral("1")});
    // 80 levels of parentheses, 15 nested subqueries and 90 NOTs are all inside the limits, so
    // each still answers 1. The cases above pass the limit with the same constructs.
    EXPECT_EQ(row(QStringLiteral("SELECT ") + QString(80, QLatin1Char('(')) + QLatin1Char('1') + QString(80, QLatin1Char(')'))),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(row(QStringLiteral("SELECT ") + QStringLiteral("(SELECT ").repeated(15) + QLatin1Char('1') +
                  QString(15, QLatin1Char(')'))),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(row(QStringLiteral("SELECT 1 WHERE ") + QStringLiteral("NOT ").repeated(90) + QStringLiteral("1 = 1")),
              QStringList{QStringLiteral("1")});
}

// Each expression is appended to "SELECT ", so the cases ending in "FROM X" read the fixture's
// single row, and the others select a constant.
TEST_F(HostileInput, AnswersAsTheServerDoes) {
    // Several expected values show server rules. '12' + 1 gives 13 by implicit conversion.
    // REPLICATE is capped at 8000 characters. SPACE(-1) comes back as NULL, which row() renders as
    // "NULL". Dates with slashes are read day first, so '01/01/2024' to '05/01/2024' is 4 days and
    // MONTH('05/03/2024') is 3. 2024-03-03 is a Sunday, so DATEPART weekday gives 1.
    // DATEDIFF(week) from that Saturday counts one week boundary. ROUND takes halves away from
    // zero: 2.5 gives 3, -2.5 gives -3 and 125 gives 130.
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"CONVERT(decimal(9,2), 1.005)", "1.01"},
        {"A + B FROM X", "3"},
        {"M / 3 FROM X", "3.3333"},
        {"2147483646 + 1", "2147483647"},
        {"'12' + 1", "13"},
        {"'a' + 'b'", "ab"},
        {"ISNULL(NULL, 5) + 1", "6"},
        {"LEFT('abcdef', 2)", "ab"},
        {"RIGHT('abcdef', 2)", "ef"},
        {"LEFT(N'ñandú', 2)", "ña"},
        {"DATEDIFF(day, '01/01/2024', '05/01/2024')", "4"},
        {"DATEDIFF(month, '2024-01-31', '2024-02-01')", "1"},
        {"DATEDIFF(year, '2023-12-31', '2024-01-01')", "1"},
        {"DATEDIFF(week, '2024-03-02', '2024-03-03')", "1"},
        {"YEAR(D) FROM X", "2024"},
        {"MONTH('05/03/2024')", "3"},
        {"DAY('05/03/2024')", "5"},
        {"DATEPART(weekday, '2024-03-03')", "1"},
        {"REPLICATE('ab', 3)", "ababab"},
        {"LEN(REPLICATE('a', 2000000000))", "8000"},
        {"'[' + SPACE(3) + ']'", "[   ]"},
        {"SPACE(-1)", "NULL"},
        {"DATALENGTH('abc  ')", "5"},
        {"ROUND(2.5, 0)", "3"},
        {"ROUND(-2.5, 0)", "-3"},
        {"ROUND(125, -1)", "130"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // An error raised by one case is turned into a gtest failure carrying its description. The
        // loop then goes on with the remaining cases instead of aborting the test.
        try {
            const QString sql = QStringLiteral("SELECT ") + QString::fromUtf8(c.expression);
            // If no row comes back, value(0) is an empty string, and the comparison fails with the
            // expression named by the trace.
            EXPECT_EQ(row(sql).value(0), QString::fromUtf8(c.result));
        } catch (const vb::VbError& e) {
            ADD_FAILURE() << e.Description.toStdString();
        }
    }
    // An empty string converts to 1900-01-01 at midnight. The value is read as a QDateTime rather
    // than through row(), so the check does not depend on how a date is turned into text.
    EXPECT_EQ(cn_.Execute(QStringLiteral("SELECT CONVERT(datetime, '')"))->value(0).toDateTime(),
              QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
    // '31/01/2024' is read day first. Adding one month to 31 January lands on the last day of
    // February, which is the 29th in the leap year 2024.
    EXPECT_EQ(cn_.Execute(QStringLiteral("SELECT DATEADD(month, 1, '31/01/2024')"))->value(0).toDateTime(),
              QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
}

// A batch that changes a table and then reads it reads the table as it now is.
TEST_F(HostileInput, EachStatementOfABatchIsTypedAgainstTheSchemaOfItsTime) {
    // W is created with text columns first, so the DROP TABLE that opens the batch has a table to
    // drop.
    cn_.Execute(QStringLiteral("CREATE TABLE W (P varchar(5), Q varchar(5))"));
    // The four statements are separated by newlines and run as one batch. P + Q is typed against
    // the int columns created two statements earlier, so 1 + 2 adds to 3.
    const auto rs = cn_.Execute(QStringLiteral("DROP TABLE W\n"
                                               "CREATE TABLE W (P int, Q int)\n"
                                               "INSERT INTO W (P, Q) VALUES (1, 2)\n"
                                               "SELECT P + Q AS S FROM W"));
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("3"));
    // The same batch with varchar columns turns + into concatenation, so '1' + '2' gives "12". The
    // operator's meaning follows the schema as it stands when each statement runs.
    const auto back = cn_.Execute(QStringLiteral("DROP TABLE W\n"
                                                 "CREATE TABLE W (P varchar(5), Q varchar(5))\n"
                                                 "INSERT INTO W (P, Q) VALUES ('1', '2')\n"
                                                 "SELECT P + Q AS S FROM W"));
    EXPECT_EQ(back->value(0).toString(), QStringLiteral("12"));
}

// A NUL inside a literal is a character of the text, not its end.
TEST_F(HostileInput, ANulInsideALiteralStaysInTheText) {
    // The text is three characters long: 'a', a NUL and 'b'.
    const QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    // LEN gives 3, so the NUL counts as a character inside the literal. Outside a literal, the
    // first test expects a NUL to raise error 102.
    EXPECT_EQ(cn_.Execute(QStringLiteral("SELECT LEN('%1')").arg(text))->value(0).toInt(), 3);
}

}  // namespace
