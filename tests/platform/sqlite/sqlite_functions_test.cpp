// The collation, LIKE and the functions that translated statements call, run
// as SQLite evaluates them.
#include "platform/sqlite/sqlite_functions.h"

#include "platform/sqlite/sqlite_builtins.h"
#include "platform/tsql/tsql_fixture.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

using tsqltest::RawDatabase;

QString scalar(RawDatabase& db, const QString& sqlite) {
    const tsqltest::Rows rows = db.query(sqlite);
    return rows.isEmpty() || rows.front().isEmpty() ? QStringLiteral("<none>") : rows.front().front();
}

// Folds any comparison result to -1, 0 or 1, because CompareText may return any magnitude and only
// its sign is checked.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Each case gives the expected sign of comparing a with b. For example, "abc  " equals "ABC"
// because trailing blanks and case are ignored, while " abc" sorts before "abc" because a leading
// blank still counts. "a" sorts before "á", which sorts before "b", so an accented letter sorts
// right after its plain letter.
TEST(TsqlCollation, IgnoresCaseAndTrailingBlanksButNotAccentsOrLeadingBlanks) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"abc", "ABC", 0},
        {"abc  ", "ABC", 0},
        {" abc", "abc", -1},
        {"", "   ", 0},
        {"a", "b", -1},
        {"B", "a", 1},
        {"ab", "abc", -1},
        {"árbol", "ÁRBOL", 0},
        {"ñandú", "ÑANDÚ", 0},
        {"a", "á", -1},       // same letter, the accent after
        {"á", "b", -1},       // accented letters sort with their letter
        {"álamo", "acme", 1},
        {"Año", "ano", 1},
        {"x1", "X1 ", 0},
    };
    // Each pair is compared both ways, so the comparison must also be antisymmetric: "B" against
    // "a" gives 1, and "a" against "B" must give -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(sign(ado::sqlite::CompareText(c.a, c.b)), c.order);
        EXPECT_EQ(sign(ado::sqlite::CompareText(c.b, c.a)), -c.order);
    }
}

// The seven values fall into four groups under the collation: b/B, a /A, Á/á and c. "a " and "A"
// compare equal, so min(v) may return either one; lower and rtrim reduce that to "a" so the
// expected rows do not depend on which one it picks.
TEST(TsqlCollation, OrdersAndGroupsAColumn) {
    RawDatabase db;
    db.run(QStringLiteral("CREATE TABLE N (v varchar(10) NULL)"));
    for (const char* v : {"b", "Á", "a ", "A", "c", "á", "B"})
        db.run(QStringLiteral("INSERT INTO N (v) VALUES (N'%1')").arg(QString::fromUtf8(v)));
    EXPECT_EQ(db.query(QStringLiteral("SELECT rtrim(lower(min(v))), count(*) FROM N GROUP BY v ORDER BY v")),
              tsqltest::Rows({{"a", "2"}, {QString::fromUtf8("á"), "2"}, {"b", "2"}, {"c", "1"}}));
    // DISTINCT uses the same collation as GROUP BY, so the seven values count as 4.
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT count(DISTINCT v) FROM N")), QStringLiteral("4"));
    // "c" is the largest value under the collation, so max returns it and upper makes it "C".
    EXPECT_EQ(scalar(db, QStringLiteral("SELECT upper(max(v)) FROM N")), QStringLiteral("C"));
}

// Cases that use no escape pass 0 as their escape character. Trailing blanks are dropped from the
// value but kept in the pattern, so "abc   " matches "abc" while "abc" does not match "abc ".
// Brackets work as character sets and ranges, and an unclosed bracket is matched as literal text.
TEST(TsqlLike, ReadsPatternsAsTheServer) {
    const struct {
        const char* value;
        const char* pattern;
        char escape;
        bool matches;
    } cases[] = {
        {"Proveedor", "prov%", 0, true},
        {"Proveedor", "%EED%", 0, true},
        {"Proveedor", "%eed", 0, false},
        {"abc   ", "abc", 0, true},       // trailing blanks of the value do not count
        {"abc", "abc ", 0, false},        // those of the pattern do
        {"abc", "abc%", 0, true},
        {" abc", "abc%", 0, false},
        {"CAMIÓN", "camión", 0, true},
        {"CAMION", "camión", 0, false},
        {"a1c", "a_c", 0, true},
        {"ac", "a_c", 0, false},
        {"b", "[abc]", 0, true},
        {"d", "[a-c]", 0, false},
        {"B", "[a-c]", 0, true},
        {"d", "[^a-c]", 0, true},
        {"5%", "5[%]", 0, true},
        {"50", "5[%]", 0, false},
        {"a_b", "a!_b", '!', true},
        {"axb", "a!_b", '!', false},
        {"[x", "[x", 0, true},            // an unclosed bracket is a plain character
        {"", "%", 0, true},
        {"", "_", 0, false},
        {"mississippi", "%iss%ppi", 0, true},
        {"mississippi", "m%s%s%s%", 0, true},
        {"mississippi", "m%x%", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.value) + " LIKE " + c.pattern);
        // The escape char is widened to a char32_t code point, so '!' reaches LikePattern as the
        // same character.
        EXPECT_EQ(ado::sqlite::LikePattern(c.pattern, static_cast<char32_t>(c.escape)).matches(c.value), c.matches);
    }
    // Through SQLite's LIKE operator, with and without ESCAPE.
    RawDatabase db;
    // The same rules hold through SQLite's LIKE: 'Caja ' matches 'CAJA' because case and the
    // value's trailing blank do not count, ESCAPE '!' makes '_' literal, and a NULL operand gives
    // NULL rather than 0.
    EXPECT_EQ(db.query(QStringLiteral("SELECT 'Caja ' LIKE 'CAJA', 'a_b' LIKE 'a!_b' ESCAPE '!', NULL LIKE 'a'")),
              tsqltest::Rows({{"1", "1", "NULL"}}));
}

// Each T-SQL expression is run after SELECT through db.run and must yield exactly one cell with
// the given text. Examples: SUBSTRING from 0 for 3 keeps only "ab", and numbers convert to
// datetime as days after 1900-01-01, so 1.75 gives 18:00 on the second day.
TEST(TsqlFunctions, BehaveAsTheServersFunctions) {
    const struct {
        const char* tsql;
        const char* result;
    } cases[] = {
        {"LEN('abc  ')", "3"},
        {"LEN('  abc')", "5"},
        {"LEN('')", "0"},
        {"LEN(N'ñandú ')", "5"},
        {"LEN(NULL)", "NULL"},
        {"LEN(12.5)", "4"},
        {"CHARINDEX('e', 'abcE')", "4"},
        {"CHARINDEX('b', 'abcb', 3)", "4"},
        {"CHARINDEX('b', 'abc', 0)", "2"},
        {"CHARINDEX('z', 'abc')", "0"},
        {"CHARINDEX('', 'abc')", "0"},
        {"CHARINDEX('Ó', N'camión')", "5"},
        {"CHARINDEX('o', N'camión')", "0"},
        {"SUBSTRING('abcdef', 2, 3)", "bcd"},
        {"SUBSTRING('abcdef', 0, 3)", "ab"},
        {"SUBSTRING('abcdef', -1, 3)", "a"},
        {"SUBSTRING('abc', 3, 10)", "c"},
        {"SUBSTRING('abc', 5, 1)", ""},
        {"SUBSTRING(N'ñandú', 2, 4)", "andú"},
        {"UPPER(N'camión')", "CAMIÓN"},
        {"LOWER(N'ÑANDÚ')", "ñandú"},
        {"ISNULL(NULL, 'x')", "x"},
        {"CONVERT(datetime, '05/03/2024', 103)", "2024-03-05 00:00:00"},
        {"CONVERT(varchar(10), CONVERT(datetime, '2024-03-05 10:30:00'), 103)", "05/03/2024"},
        {"CONVERT(varchar(8), CONVERT(datetime, '05/03/2024 10:30:05'), 108)", "10:30:05"},
        {"CONVERT(date, '05/03/2024 10:30')", "2024-03-05 00:00:00"},
        {"CONVERT(datetime, 2)", "1900-01-03 00:00:00"},
        {"CONVERT(datetime, 1.75)", "1900-01-02 18:00:00"},
        {"CONVERT(datetime, -1)", "1899-12-31 00:00:00"},
        {"CONVERT(smalldatetime, '05/03/2024 10:30:29')", "2024-03-05 10:30:00"},
        {"CONVERT(smalldatetime, '05/03/2024 10:30:30')", "2024-03-05 10:31:00"},
        {"CONVERT(smalldatetime, '05/03/2024 23:59:45')", "2024-03-06 00:00:00"},
        {"CONVERT(int, ' 42 ')", "42"},
        {"CONVERT(int, '')", "0"},
        {"CONVERT(int, 7.9)", "7"},
        {"CONVERT(varchar(3), 'abcdef')", "abc"},
        {"CONVERT(char(5), 'ab')", "ab   "},
        {"CONVERT(varchar, 12.5)", "12.5"},
        {"CONVERT(money, '12.34567')", "12.3457"},
        {"CONVERT(decimal(9,2), 1.005)", "1.01"},  // half away from zero, on the digits as written
        {"CONVERT(decimal(9,2), -1.005)", "-1.01"},
        {"CONVERT(decimal(9,2), '2.675')", "2.68"},
        {"CONVERT(money, 0.00005)", "0.0001"},
        {"CONVERT(datetime, '')", "1900-01-01 00:00:00"},
        {"CONVERT(char(2), 123)", "* "},
        {"CONVERT(varchar, 'una cadena de texto de más de treinta letras')", "una cadena de texto de más de "},
        {"CONVERT(int, 2147483647)", "2147483647"},
        {"CONVERT(bit, 'TRUE')", "1"},
        {"CONVERT(bit, -1)", "1"},
        {"CAST('17' AS int) + 1", "18"},
        {"CAST(NULL AS varchar(5))", "NULL"},
    };
    RawDatabase db;
    // An exception from one case is recorded as a failure, so the loop still runs the remaining
    // cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tsql);
        try {
            const tsqltest::Rows rows = db.run(QStringLiteral("SELECT ") + QString::fromUtf8(c.tsql)).rows;
            // ASSERT_EQ returns from the test body, so a result with other than one row stops the
            // cases that follow.
            ASSERT_EQ(rows.size(), 1);
            EXPECT_EQ(rows.front().front(), QString::fromUtf8(c.result));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Each expression must throw std::runtime_error. The server's error number and message are then
// taken out of the exception text and compared.
TEST(TsqlFunctions, FailWhereTheServerFails) {
    const struct {
        const char* tsql;
        long native;
        const char* message;
    } cases[] = {
        {"SUBSTRING('abc', 1, -1)", 537, "Invalid length parameter passed to the LEFT or SUBSTRING function."},
        {"CONVERT(datetime, '31/02/2024')", 241, "Conversion failed when converting date and/or time from character string."},
        {"CONVERT(datetime, '01/01/1700')", 242,
         "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."},
        {"CONVERT(smalldatetime, 70000)", 8115, "Arithmetic overflow error converting expression to data type smalldatetime."},
        {"CONVERT(int, 'x1')", 245, "Conversion failed when converting the varchar value 'x1' to data type int."},
        {"CONVERT(int, '1.5')", 245, "Conversion failed when converting the varchar value '1.5' to data type int."},
        {"CONVERT(int, 3000000000)", 8115, "Arithmetic overflow error converting expression to data type int."},
        {"CONVERT(tinyint, -1)", 8115, "Arithmetic overflow error converting expression to data type tinyint."},
        {"CONVERT(decimal(9,2), '')", 8114, "Error converting data type varchar to numeric."},
        {"CONVERT(decimal(3,1), 123.4)", 8115, "Arithmetic overflow error converting numeric to data type numeric."},
        {"CONVERT(decimal(3,1), '123.4')", 8115, "Arithmetic overflow error converting varchar to data type numeric."},
        {"CONVERT(money, 'x')", 235, "Cannot convert a char value to money. The char value has incorrect syntax."},
        {"CONVERT(nchar(2), 123)", 8115, "Arithmetic overflow error converting expression to data type nchar."},
        {"CONVERT(varchar(2), 1.5e10)", 8115, "Arithmetic overflow error converting numeric to data type varchar."},
        {"'a' LIKE 'a' ESCAPE 'ab'", 506, "The invalid escape character \"ab\" was specified in a LIKE predicate."},
    };
    RawDatabase db;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tsql);
        try {
            db.run(QStringLiteral("SELECT ") + QString::fromUtf8(c.tsql));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            long native = 0;
            QString text;
            // section keeps the text before the first " in: ", so "X in: SELECT ..." becomes "X"
            // before SplitServerError splits it into number and message.
            const QString message = QString::fromUtf8(e.what()).section(QStringLiteral(" in: "), 0, 0);
            ASSERT_TRUE(ado::sqlite::SplitServerError(message, &native, &text)) << e.what();
            EXPECT_EQ(native, c.native);
            EXPECT_EQ(text, QString::fromUtf8(c.message));
        }
    }
    // Text that is not a number, added to a column whose type the translator
    // could not know, fails as on the server instead of counting as zero.
    db.run(QStringLiteral("CREATE TABLE U (n int NULL)"));
    // A number added to text that is not numeric throws instead of treating the text as zero.
    EXPECT_THROW(db.query(QStringLiteral("SELECT tsql_add(1, 'x')")), std::runtime_error);
    // Numeric text is converted when it is added to a number ('1' plus 2 gives 3, 1.5 plus '2'
    // gives 3.5), while two pieces of text are concatenated, so 'a' and 'b' give "ab".
    EXPECT_EQ(db.query(QStringLiteral("SELECT tsql_add('1', 2), tsql_add(1.5, '2'), tsql_add('a', 'b')")),
              tsqltest::Rows({{"3", "3.5", "ab"}}));
}

// The statement spells getDate in mixed case and has doubled spacing, so the translator must
// accept both. The result must fall between the workstation's clock read one second before and one
// second after the query.
TEST(TsqlFunctions, GetdateIsTheWorkstationsTimeInTheStoredForm) {
    RawDatabase db;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QString now = db.run(QStringLiteral("select  getDate() as fecha")).rows.value(0).value(0);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    // Only the first 19 characters are parsed, so whatever follows the seconds in the stored form
    // is not compared.
    const QDateTime read = QDateTime::fromString(now.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(read.isValid()) << now.toStdString();
    EXPECT_LE(before, read);
    EXPECT_GE(after, read);
}

}  // namespace
