// The types, values and names of computed columns on the embedded engine,
// against what the server answers for the same statements: decimal places and
// the precision of decimal arithmetic, the type of ISNULL and its relatives
// (numbers, texts, dates and bits), the set functions, and the missing name of
// an expression without an alias.
#include "platform/ado/ado.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/tsql/tsql.h"
#include "platform/tsql/tsql_fixture.h"
#include "platform/vb/currency.h"

#include <gtest/gtest.h>

namespace {

const char* const kSchema = R"sql(
CREATE TABLE Y (
  Q int,
  I int NULL,
  C2 varchar(2) COLLATE CI_AS NULL CHECK (length(C2) <= 2),
  N numeric(5,2),
  M money
);
INSERT INTO Y VALUES (1, NULL, NULL, 3.1, 10);
INSERT INTO Y VALUES (2, NULL, NULL, 3.1, 10);
CREATE TABLE Z (K int, T varchar(5) COLLATE CI_AS NULL);
INSERT INTO Z VALUES (1, '7');
INSERT INTO Z VALUES (2, 'x7');
CREATE TABLE F (K int, D datetime NULL, S smalldatetime NULL, B bit NULL, T varchar(20) COLLATE CI_AS NULL);
INSERT INTO F VALUES (1, '2024-03-05 10:20:30', '2024-03-05 10:20:00', 1, '20240201');
INSERT INTO F VALUES (2, NULL, NULL, NULL, 'x');
INSERT INTO F VALUES (3, NULL, NULL, 0, 'true');
INSERT INTO F VALUES (4, NULL, NULL, NULL, '01/02/2024 10:20:40');
)sql";

using tsqltest::text;

// Each test gets a database named "tipos" built from kSchema, with a connection opened on it. home
// is declared first, so it is built before db and cn and destroyed after them.
class ServerTypes : public ::testing::Test {
protected:
    void SetUp() override {
        ado::testing::TestDatabaseOptions options;
        options.name = QStringLiteral("tipos");
        options.schemaSql = QString::fromUtf8(kSchema);
        // The database must exist before Open reads its connection string.
        db = ado::testing::CreateTestDatabase(options);
        cn.Open(db.connectionString());
    }
    testsupport::AppHome home;
    ado::testing::TestDatabase db;
    ado::Connection cn;
};

// Each case runs as a plain statement and checks the first column of the first row. In one traced
// case, ISNULL(C2, 'abcdef') takes C2's varchar(2) and gives "ab" with size 2, while COALESCE of
// the same pair takes the longer text and gives "abcdef" with size 6. In another, CASE ... THEN 7
// ELSE D counts 7 days from 1900-01-01 to reach 1900-01-08, and COALESCE(D, 2.5) reaches
// 1900-01-03 12:00:00 through the half day.
TEST_F(ServerTypes, ComputedColumnsTakeTheServersTypeValueAndName) {
    // More traced values: ISNULL(I, 2.7) keeps I's int type and cuts 2.7 to 2. AVG over the Q
    // values 1 and 2 stays an int and gives 1, and AVG(-Q) gives -1. 1.0 / 3 has scale 12 and
    // reads 0.333333333333.
    const struct {
        const char* statement;
        // Compared with the Field's Type(), one of the ado type constants.
        int type;          // the field's type
        // Compared with the field value as tsqltest::text renders it, so a numeric whose checked
        // scale is 2 can still read "12.5".
        const char* value;
        // An empty string expects a column with no name, as for any expression without an alias. A
        // column coming through a derived table, or named by the first branch of a UNION, still
        // keeps its name.
        const char* name;
        // -1 skips the check; cases that list only four values leave it at -1.
        int scale = -1;    // the field's scale, when it is checked
        // Checked where the result type fixes a text length, as in the ISNULL, COALESCE and CASE
        // cases over texts.
        long size = -1;    // the field's defined size, when it is checked
    } cases[] = {
        // A decimal literal keeps its places; decimal arithmetic takes the
        // server's precision and scale.
        {"SELECT CONVERT(varchar, 12.50)", ado::adVarChar, "12.50", ""},
        {"SELECT CAST(12.50 AS varchar(10))", ado::adVarChar, "12.50", ""},
        {"SELECT 12.50", ado::adNumeric, "12.5", "", 2},
        {"SELECT CONVERT(varchar, 1.5 + 1.25)", ado::adVarChar, "2.75", ""},
        {"SELECT CONVERT(varchar, 2.50 - 1)", ado::adVarChar, "1.50", ""},
        {"SELECT CONVERT(varchar, 12.50 * 2)", ado::adVarChar, "25.00", ""},
        {"SELECT CONVERT(varchar, 1.0 / 3)", ado::adVarChar, "0.333333333333", ""},
        {"SELECT 1.0 / 3", ado::adNumeric, "0.333333333333", "", 12},
        {"SELECT CONVERT(varchar, N) FROM Y WHERE Q = 1", ado::adVarChar, "3.10", ""},
        {"SELECT CONVERT(varchar, N * Q) FROM Y WHERE Q = 1", ado::adVarChar, "3.10", ""},
        {"SELECT CONVERT(varchar, M) FROM Y WHERE Q = 1", ado::adVarChar, "10.00", ""},
        {"SELECT M / 3 FROM Y WHERE Q = 1", ado::adCurrency, "3.3333", ""},
        // ISNULL is of its first argument's type, length included.
        {"SELECT ISNULL(CONVERT(varchar(2), NULL), 'abcdef')", ado::adVarChar, "ab", "", -1, 2},
        {"SELECT ISNULL(C2, 'abcdef') FROM Y WHERE Q = 1", ado::adVarChar, "ab", "", -1, 2},
        {"SELECT ISNULL(C2, 'a') FROM Y WHERE Q = 1", ado::adVarChar, "a", "", -1, 2},
        {"SELECT ISNULL(I, 2.7) FROM Y WHERE Q = 1", ado::adInteger, "2", ""},
        {"SELECT ISNULL(I, Q) AS R FROM Y WHERE Q = 1", ado::adInteger, "1", "R"},
        // COALESCE and CASE: the type of highest precedence; NULLIF: the first's.
        {"SELECT COALESCE(CONVERT(varchar(2), NULL), 'abcdef')", ado::adVarChar, "abcdef", "", -1, 6},
        {"SELECT COALESCE(I, N) FROM Y WHERE Q = 1", ado::adNumeric, "3.1", "", 2},
        {"SELECT NULLIF(Q, 0) FROM Y WHERE Q = 1", ado::adInteger, "1", ""},
        {"SELECT CASE WHEN Q = 1 THEN 1 ELSE 2.5 END FROM Y WHERE Q = 1", ado::adNumeric, "1", "", 1},
        {"SELECT CONVERT(varchar, CASE WHEN Q = 1 THEN 1 ELSE 2.5 END) FROM Y WHERE Q = 1", ado::adVarChar, "1.0", ""},
        // Their values convert to that type: a number of another type, a text
        // that spells a number (only the result taken converts).
        {"SELECT COALESCE(NULL, 1, 2.5)", ado::adNumeric, "1", "", 1},
        {"SELECT CONVERT(varchar, COALESCE(NULL, 1, 2.5))", ado::adVarChar, "1.0", ""},
        {"SELECT CASE WHEN Q = 1 THEN 1 ELSE M END FROM Y WHERE Q = 1", ado::adCurrency, "1", ""},
        {"SELECT CONVERT(varchar, CASE WHEN Q = 1 THEN 1 ELSE M END) FROM Y WHERE Q = 1", ado::adVarChar, "1.00", ""},
        {"SELECT CASE WHEN Q = 1 THEN '1.5' ELSE 2.25 END FROM Y WHERE Q = 1", ado::adNumeric, "1.5", "", 2},
        {"SELECT CONVERT(varchar, CASE WHEN Q = 1 THEN '1.5' ELSE 2.25 END) FROM Y WHERE Q = 1", ado::adVarChar, "1.50", ""},
        {"SELECT CASE WHEN Q = 2 THEN 'abc' ELSE 1 END FROM Y WHERE Q = 1", ado::adInteger, "1", ""},
        {"SELECT CASE WHEN K = 1 THEN T ELSE 1 END + 1 FROM Z WHERE K = 1", ado::adInteger, "8", ""},
        {"SELECT CONVERT(varchar, COALESCE(T, 2.5)) FROM Z WHERE K = 1", ado::adVarChar, "7.0", ""},
        {"SELECT COALESCE(I, Q, M) FROM Y WHERE Q = 1", ado::adCurrency, "1", ""},
        // Texts only: the longest length.
        {"SELECT COALESCE(C2, 'abc') FROM Y WHERE Q = 1", ado::adVarChar, "abc", "", -1, 3},
        {"SELECT CASE WHEN Q = 1 THEN 'abcd' ELSE C2 END FROM Y WHERE Q = 1", ado::adVarChar, "abcd", "", -1, 4},
        // The same statements with literals of another type or length give
        // that type (a kept translation is not reused for them).
        {"SELECT CASE WHEN Q = 1 THEN 'a' ELSE C2 END FROM Y WHERE Q = 1", ado::adVarChar, "a", "", -1, 2},
        {"SELECT CASE WHEN Q = 1 THEN 1 ELSE 2 END FROM Y WHERE Q = 1", ado::adInteger, "1", ""},
        {"SELECT CONVERT(varchar, CASE WHEN Q = 1 THEN 1 ELSE 2.50 END) FROM Y WHERE Q = 1", ado::adVarChar, "1.00", ""},
        {"SELECT CONVERT(varchar, CASE WHEN Q = 1 THEN 1 ELSE 2.5 END) FROM Y WHERE Q = 1", ado::adVarChar, "1.0", ""},
        {"SELECT CONVERT(varchar, CASE WHEN Q = 1 THEN 1 ELSE 2.5e0 END) FROM Y WHERE Q = 1", ado::adVarChar, "1", ""},
        {"SELECT CONVERT(varchar, CASE WHEN Q = 1 THEN '3' ELSE 2.5 END) FROM Y WHERE Q = 1", ado::adVarChar, "3.0", ""},
        {"SELECT CASE WHEN K = 3 THEN 'true' ELSE B END FROM F WHERE K = 3", ado::adBoolean, "1", ""},
        {"SELECT CASE WHEN K = 3 THEN 7 ELSE B END FROM F WHERE K = 3", ado::adInteger, "7", ""},
        {"SELECT CASE WHEN K = 3 THEN '20240201' ELSE D END FROM F WHERE K = 3", ado::adDBTimeStamp, "2024-02-01 00:00:00", ""},
        {"SELECT CASE WHEN K = 3 THEN 7 ELSE D END FROM F WHERE K = 3", ado::adDBTimeStamp, "1900-01-08 00:00:00", ""},
        {"SELECT CASE WHEN K = 3 THEN 'abc' ELSE T END FROM F WHERE K = 3", ado::adVarChar, "abc", "", -1, 20},
        // Dates: a text or a number beside a datetime converts to it (a number
        // counts days from 1 January 1900), only the result taken.
        {"SELECT CASE WHEN K = 1 THEN '20240201' ELSE D END FROM F WHERE K = 1", ado::adDBTimeStamp, "2024-02-01 00:00:00", ""},
        {"SELECT CASE WHEN K = 1 THEN D ELSE '20240201' END FROM F WHERE K = 1", ado::adDBTimeStamp, "2024-03-05 10:20:30", ""},
        {"SELECT CASE WHEN K = 2 THEN 'abc' ELSE D END FROM F WHERE K = 1", ado::adDBTimeStamp, "2024-03-05 10:20:30", ""},
        {"SELECT COALESCE(D, T) FROM F WHERE K = 4", ado::adDBTimeStamp, "2024-02-01 10:20:40", ""},
        {"SELECT COALESCE(D, '') FROM F WHERE K = 2", ado::adDBTimeStamp, "1900-01-01 00:00:00", ""},
        {"SELECT CASE WHEN K = 1 THEN 1 ELSE D END FROM F WHERE K = 1", ado::adDBTimeStamp, "1900-01-02 00:00:00", ""},
        {"SELECT COALESCE(D, 2.5) FROM F WHERE K = 2", ado::adDBTimeStamp, "1900-01-03 12:00:00", ""},
        {"SELECT COALESCE(D, -1) FROM F WHERE K = 2", ado::adDBTimeStamp, "1899-12-31 00:00:00", ""},
        {"SELECT CONVERT(varchar(10), COALESCE(D, '20240201'), 103) FROM F WHERE K = 2", ado::adVarChar, "01/02/2024", ""},
        {"SELECT COALESCE(D, '20240201') AS Fecha FROM F WHERE K = 2", ado::adDBTimeStamp, "2024-02-01 00:00:00", "Fecha"},
        // ISNULL: the first argument's datetime.
        {"SELECT ISNULL(D, '20240201') FROM F WHERE K = 2", ado::adDBTimeStamp, "2024-02-01 00:00:00", ""},
        {"SELECT ISNULL(D, 5) FROM F WHERE K = 2", ado::adDBTimeStamp, "1900-01-06 00:00:00", ""},
        {"SELECT ISNULL(D, T) FROM F WHERE K = 4", ado::adDBTimeStamp, "2024-02-01 10:20:40", ""},
        // smalldatetime: to the minute; below datetime.
        {"SELECT CASE WHEN K = 4 THEN T ELSE S END FROM F WHERE K = 4", ado::adDBTimeStamp, "2024-02-01 10:21:00", ""},
        {"SELECT COALESCE(S, 1) FROM F WHERE K = 2", ado::adDBTimeStamp, "1900-01-02 00:00:00", ""},
        {"SELECT CASE WHEN K = 4 THEN T WHEN K = 5 THEN S ELSE D END FROM F WHERE K = 4", ado::adDBTimeStamp,
         "2024-02-01 10:20:40", ""},
        // Bits: a text beside a bit converts to bit; a bit beside an int is an int.
        {"SELECT CASE WHEN K = 1 THEN B ELSE 'false' END FROM F WHERE K = 1", ado::adBoolean, "1", ""},
        {"SELECT CASE WHEN K = 3 THEN T ELSE B END FROM F WHERE K = 3", ado::adBoolean, "1", ""},
        {"SELECT COALESCE(B, 'false') FROM F WHERE K = 2", ado::adBoolean, "0", ""},
        {"SELECT COALESCE(B, '1') FROM F WHERE K = 2", ado::adBoolean, "1", ""},
        {"SELECT CASE WHEN K = 2 THEN 'abc' ELSE B END FROM F WHERE K = 3", ado::adBoolean, "0", ""},
        {"SELECT ISNULL(B, 'true') FROM F WHERE K = 2", ado::adBoolean, "1", ""},
        {"SELECT ISNULL(B, 5) FROM F WHERE K = 2", ado::adBoolean, "1", ""},
        {"SELECT CASE WHEN K = 1 THEN B ELSE 5 END FROM F WHERE K = 1", ado::adInteger, "1", ""},
        {"SELECT COALESCE(B, 5) FROM F WHERE K = 3", ado::adInteger, "0", ""},
        {"SELECT COALESCE(B, 5) FROM F WHERE K = 2", ado::adInteger, "5", ""},
        // The set functions.
        {"SELECT AVG(Q) FROM Y", ado::adInteger, "1", ""},
        {"SELECT AVG(-Q) FROM Y", ado::adInteger, "-1", ""},
        {"SELECT SUM(Q) FROM Y", ado::adInteger, "3", ""},
        {"SELECT SUM(M) FROM Y", ado::adCurrency, "20", ""},
        {"SELECT AVG(N) FROM Y", ado::adNumeric, "3.1", "", 6},
        {"SELECT COUNT(*) FROM Y", ado::adInteger, "2", ""},
        {"SELECT MAX(Q) AS Mayor FROM Y", ado::adInteger, "2", "Mayor"},
        // Names: a column keeps its own, an alias names, an expression has none.
        {"SELECT Q FROM Y WHERE Q = 1", ado::adInteger, "1", "Q"},
        {"SELECT Y.Q FROM Y WHERE Q = 1", ado::adInteger, "1", "Q"},
        {"SELECT Q + 1 FROM Y WHERE Q = 1", ado::adInteger, "2", ""},
        {"SELECT Q + 1 AS Siguiente FROM Y WHERE Q = 1", ado::adInteger, "2", "Siguiente"},
        {"SELECT Q + 1 'Siguiente' FROM Y WHERE Q = 1", ado::adInteger, "2", "Siguiente"},
        {"SELECT 'x'", ado::adVarChar, "x", ""},
        {"SELECT * FROM (SELECT Q + 1 AS R FROM Y WHERE Q = 1) d", ado::adInteger, "2", "R"},
        {"SELECT 1 UNION SELECT 2 ORDER BY 1", ado::adInteger, "1", ""},
        {"SELECT Q FROM Y WHERE Q = 1 UNION SELECT 5", ado::adInteger, "1", "Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        // A VbError from Execute or from reading a field is reported with its description, and the
        // loop then moves on to the next case.
        try {
            const auto rs = cn.Execute(QString::fromUtf8(c.statement));
            // ASSERT_FALSE leaves the whole test on failure, so an empty result also stops the
            // cases that follow.
            ASSERT_FALSE(rs->Eof());
            // Only the first column is read, and each statement here selects a single column.
            ado::Field& f = rs->Fields().Item(0);
            EXPECT_EQ(f.Type(), c.type);
            EXPECT_EQ(text(f.Value()), QString::fromUtf8(c.value));
            EXPECT_EQ(f.Name(), QString::fromUtf8(c.name));
            // Scale and size are compared only when the case sets them to zero or more.
            if (c.scale >= 0) {
                EXPECT_EQ(f.NumericScale(), c.scale);
            }
            if (c.size >= 0) {
                EXPECT_EQ(f.DefinedSize(), c.size);
            }
        } catch (const vb::VbError& e) {
            ADD_FAILURE() << e.Description.toStdString();
        }
    }
}

// A text that spells no value of CASE's, COALESCE's or ISNULL's type, or a
// value beyond the type's range, fails as the conversion to that type fails on
// the server.
TEST_F(ServerTypes, ValuesThatAreNoneOfTheResultsTypeFail) {
    // native is the server error number expected in the connection's first Error, and message is
    // its exact description.
    const struct {
        const char* statement;
        long native;
        const char* message;
    } cases[] = {
        {"SELECT CASE WHEN Q = 1 THEN 'abc' ELSE 1 END FROM Y WHERE Q = 1", 245,
         "Conversion failed when converting the varchar value 'abc' to data type int."},
        {"SELECT COALESCE(T, 1) FROM Z WHERE K = 2", 245,
         "Conversion failed when converting the varchar value 'x7' to data type int."},
        {"SELECT COALESCE(NULL, 'abc', 2.5)", 8114, "Error converting data type varchar to numeric."},
        {"SELECT CASE WHEN Q = 1 THEN 'x' ELSE M END FROM Y WHERE Q = 1", 235,
         "Cannot convert a char value to money. The char value has incorrect syntax."},
        // 12.0 needs more digits than numeric(2,1) holds.
        {"SELECT CASE WHEN Q = 1 THEN '12' ELSE 2.5 END FROM Y WHERE Q = 1", 8115,
         "Arithmetic overflow error converting varchar to data type numeric."},
        // Dates.
        {"SELECT CASE WHEN K = 2 THEN T ELSE D END FROM F WHERE K = 2", 241,
         "Conversion failed when converting date and/or time from character string."},
        {"SELECT COALESCE(D, 'abc') FROM F WHERE K = 2", 241,
         "Conversion failed when converting date and/or time from character string."},
        {"SELECT ISNULL(D, 'abc') FROM F WHERE K = 2", 241,
         "Conversion failed when converting date and/or time from character string."},
        {"SELECT COALESCE(S, T) FROM F WHERE K = 2", 241,
         "Conversion failed when converting date and/or time from character string."},
        {"SELECT COALESCE(D, '17000101') FROM F WHERE K = 2", 242,
         "The conversion of a varchar data type to a datetime data type resulted in an out-of-range value."},
        {"SELECT COALESCE(S, '21000101') FROM F WHERE K = 2", 242,
         "The conversion of a varchar data type to a smalldatetime data type resulted in an out-of-range value."},
        {"SELECT COALESCE(D, 3000000) FROM F WHERE K = 2", 8115,
         "Arithmetic overflow error converting expression to data type datetime."},
        {"SELECT COALESCE(S, -1) FROM F WHERE K = 2", 8115,
         "Arithmetic overflow error converting expression to data type smalldatetime."},
        // Bits.
        {"SELECT COALESCE(B, 'abc') FROM F WHERE K = 2", 245,
         "Conversion failed when converting the varchar value 'abc' to data type bit."},
        {"SELECT CASE WHEN K = 2 THEN T ELSE B END FROM F WHERE K = 2", 245,
         "Conversion failed when converting the varchar value 'x' to data type bit."},
        {"SELECT ISNULL(B, 'abc') FROM F WHERE K = 2", 245,
         "Conversion failed when converting the varchar value 'abc' to data type bit."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        // Clearing first ensures Item(0) is the error of this statement, not one left behind by
        // the previous case.
        cn.Errors().Clear();
        // Reading Value is inside the block because only the result actually taken is converted,
        // so the failure can surface when the value is read rather than at Execute.
        EXPECT_THROW(
            {
                const auto rs = cn.Execute(QString::fromUtf8(c.statement));
                rs->Fields().Item(0).Value();
            },
            vb::VbError);
        // Without a recorded error the Item(0) reads below would have nothing to read, so the test
        // stops here.
        ASSERT_FALSE(cn.Errors().isEmpty());
        // Worked example: COALESCE(T, 1) on the Z row with K = 2 takes int as the type of higher
        // precedence, and 'x7' then fails with 245.
        EXPECT_EQ(cn.Errors().Item(0).NativeError, c.native);
        EXPECT_EQ(cn.Errors().Item(0).Description, QString::fromUtf8(c.message));
    }
}

// A column without a name is still read by its place.
TEST_F(ServerTypes, UnnamedColumnsAreReadByPlace) {
    // COUNT(*) and MAX(Q) have no names, yet Count() reports both and value(i) reads them by
    // index: Y has two rows, and the largest Q is 2.
    const auto rs = cn.Execute(QStringLiteral("SELECT COUNT(*), MAX(Q) FROM Y"));
    ASSERT_EQ(rs->Fields().Count(), 2);
    EXPECT_EQ(rs->value(0).toInt(), 2);
    EXPECT_EQ(rs->value(1).toInt(), 2);
}

}  // namespace
