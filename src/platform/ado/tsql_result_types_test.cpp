// The types, values and names of computed columns on the embedded engine,
// against what the server answers for the same statements: decimal places and
// the precision of decimal arithmetic, the type of ISNULL and its relatives,
// the set functions, and the missing name of an expression without an alias.
#include "platform/ado/ado.h"
#include "platform/ado/test_database.h"
#include "platform/ado/tsql.h"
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
)sql";

QString text(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QStringLiteral("NULL");
    if (v.metaType() == QMetaType::fromType<vb::Currency>()) return v.value<vb::Currency>().toInvariantString();
    if (v.metaType().id() == QMetaType::Double) return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

class ServerTypes : public ::testing::Test {
protected:
    void SetUp() override {
        ado::testing::TestDatabaseOptions options;
        options.name = QStringLiteral("tipos");
        options.schemaSql = QString::fromUtf8(kSchema);
        db = ado::testing::CreateTestDatabase(options);
        cn.Open(db.connectionString());
    }
    testsupport::AppHome home;
    ado::testing::TestDatabase db;
    ado::Connection cn;
};

TEST_F(ServerTypes, ComputedColumnsTakeTheServersTypeValueAndName) {
    const struct {
        const char* statement;
        int type;          // the field's type
        const char* value;
        const char* name;
        int scale = -1;    // the field's scale, when it is checked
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
        {"SELECT COALESCE(CONVERT(varchar(2), NULL), 'abcdef')", ado::adVarChar, "abcdef", ""},
        {"SELECT COALESCE(I, N) FROM Y WHERE Q = 1", ado::adNumeric, "3.1", "", 2},
        {"SELECT NULLIF(Q, 0) FROM Y WHERE Q = 1", ado::adInteger, "1", ""},
        {"SELECT CASE WHEN Q = 1 THEN 1 ELSE 2.5 END FROM Y WHERE Q = 1", ado::adNumeric, "1", "", 1},
        {"SELECT CONVERT(varchar, CASE WHEN Q = 1 THEN 1 ELSE 2.5 END) FROM Y WHERE Q = 1", ado::adVarChar, "1.0", ""},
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
        try {
            const auto rs = cn.Execute(QString::fromUtf8(c.statement));
            ASSERT_FALSE(rs->Eof());
            ado::Field& f = rs->Fields().Item(0);
            EXPECT_EQ(f.Type(), c.type);
            EXPECT_EQ(text(f.Value()), QString::fromUtf8(c.value));
            EXPECT_EQ(f.Name(), QString::fromUtf8(c.name));
            if (c.scale >= 0) EXPECT_EQ(f.NumericScale(), c.scale);
            if (c.size >= 0) EXPECT_EQ(f.DefinedSize(), c.size);
        } catch (const vb::VbError& e) {
            ADD_FAILURE() << e.Description.toStdString();
        }
    }
}

// A column without a name is still read by its place.
TEST_F(ServerTypes, UnnamedColumnsAreReadByPlace) {
    const auto rs = cn.Execute(QStringLiteral("SELECT COUNT(*), MAX(Q) FROM Y"));
    ASSERT_EQ(rs->Fields().Count(), 2);
    EXPECT_EQ(rs->value(0).toInt(), 2);
    EXPECT_EQ(rs->value(1).toInt(), 2);
}

}  // namespace
