// Statement texts of the ODBC engine: the single table of a SELECT, quoted
// names, and the parameterised INSERT and UPDATE of a recordset's row.
#include "platform/odbc/odbc_statements.h"

#include <gtest/gtest.h>

namespace {

using ado::ColumnInfo;
using namespace ado::odbc;

// Checks the ODBC engine's statement builders against table-driven cases. SingleSourceTable gives
// a table name only when a SELECT reads one table, and an empty string otherwise. QuoteTableName
// and PlainTableName split a dotted name and re-quote or strip each part. BuildInsert and
// BuildUpdate return a RowStatement whose sql holds ? placeholders, with values and columns kept
// in step, so hostile text travels only as a parameter.
const QString kQuote = QStringLiteral("\"");

TEST(OdbcStatements, SingleSourceTableOnlyForPlainSingleTableSelects) {
    struct Case {
        const char* select;
        const char* table;
    };
    // Subqueries in the column list or WHERE, and "from" inside a string literal, still leave one
    // table. A join, a comma list, UNION, GROUP BY, INTO, a derived table, a second statement, a
    // non-SELECT, no FROM or an unclosed quote give an empty name.
    const Case cases[] = {
        {"select  top 1 * from AUX_ERR  with(nolock) ", "AUX_ERR"},
        {"SELECT a, b FROM dbo.T t WHERE x = 1 ORDER BY a", "dbo.T"},
        {"select * from [Mi Tabla] as m", "[Mi Tabla]"},
        {"select * from T;", "T"},
        {"select 'it''s from here' AS x from T", "T"},
        {"select a, (select max(b) from U) from T", "T"},
        {"select * from T where id in (select id from U join V on 1 = 1)", "T"},
        {"select a from T join U on T.id = U.id", ""},
        {"select a from T inner join U on T.id = U.id", ""},
        {"select a from T, U", ""},
        {"select a from T union select a from U", ""},
        {"select a, count(*) from T group by a", ""},
        {"select * into Copia from T", ""},
        {"select * from (select * from T) x", ""},
        {"select * from T; select * from U", ""},
        {"update T set a = 1", ""},
        {"select 1", ""},
        {"select 'unclosed from T", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        EXPECT_EQ(SingleSourceTable(QString::fromLatin1(c.select)), QString::fromLatin1(c.table));
    }
}

TEST(OdbcStatements, NamesAreQuotedPartByPart) {
    struct Case {
        const char* name;
        QString quote;
        const char* quoted;
        const char* plain;
    };
    // The quote character picks the pair: " closes with itself and [ with ], and a closing
    // character inside a part is doubled, so My]T becomes [My]]T]. A space as the quote leaves the
    // name bare. PlainTableName keeps the last part without its quotes.
    const Case cases[] = {
        {"AUX_ERR", kQuote, "\"AUX_ERR\"", "AUX_ERR"},
        {"dbo.T", kQuote, "\"dbo\".\"T\"", "T"},
        {"[dbo].[My]]T]", kQuote, "\"dbo\".\"My]T\"", "My]T"},
        {"dbo.\"My]T\"", QStringLiteral("["), "[dbo].[My]]T]", "My]T"},
        {"we\"ird", kQuote, "\"we\"\"ird\"", "we\"ird"},
        {"T", QStringLiteral(" "), "T", "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuoteTableName(QString::fromLatin1(c.name), c.quote), QString::fromLatin1(c.quoted));
        EXPECT_EQ(PlainTableName(QString::fromLatin1(c.name)), QString::fromLatin1(c.plain));
    }
}

// Maps the column to a base column of table T, so the builders treat it as writable; clearing
// baseColumn afterwards turns it into an expression.
ColumnInfo col(const char* name, int type = ado::adVarChar, bool identity = false) {
    ColumnInfo c;
    c.name = QString::fromLatin1(name);
    c.baseColumn = c.name;
    c.baseTable = QStringLiteral("T");
    c.type = type;
    c.isAutoIncrement = identity;
    return c;
}

TEST(OdbcStatements, InsertCarriesTheAssignedValuesAsParameters) {
    const QVector<ColumnInfo> cols{col("id", ado::adInteger, true), col("name"), col("note"), col("total", ado::adCurrency)};
    ColumnInfo expression = col("shown");
    expression.baseColumn.clear();
    const QVector<ColumnInfo> withExpression = cols + QVector<ColumnInfo>{expression};
    const QString hostile = QStringLiteral("x'); DROP TABLE T; --");
    // The id at index 0 and note at index 2 are unassigned, and the expression at index 4 has no
    // base column, so the INSERT lists only name and total.
    const QVector<QVariant> values{QVariant(), hostile, QVariant(), 5, QStringLiteral("ignored")};
    const QVector<bool> assigned{false, true, false, true, true};

    const RowStatement plain = BuildInsert(QStringLiteral("T"), withExpression, values, assigned, kQuote, false);
    EXPECT_EQ(plain.sql, QStringLiteral("INSERT INTO \"T\" (\"name\",\"total\") VALUES (?,?)"));
    EXPECT_EQ(plain.values, (QVector<QVariant>{hostile, 5}));
    ASSERT_EQ(plain.columns.size(), 2);
    EXPECT_EQ(plain.columns[1].type, ado::adCurrency);
    EXPECT_TRUE(plain.readBack.isEmpty());

    // With the flag set and an auto-increment column present, the row is read back through
    // SCOPE_IDENTITY(). readBack holds the recordset indexes 0 to 3 that the SELECT fills and
    // leaves out the expression.
    const RowStatement identity = BuildInsert(QStringLiteral("T"), withExpression, values, assigned, kQuote, true);
    EXPECT_EQ(identity.sql, plain.sql + QStringLiteral("; SELECT \"id\",\"name\",\"note\",\"total\" FROM \"T\" WHERE \"id\" = SCOPE_IDENTITY()"));
    EXPECT_EQ(identity.readBack, (QVector<int>{0, 1, 2, 3}));

    const QVector<ColumnInfo> noIdentity{col("code"), col("name")};
    // Without an auto-increment column there is nothing to read back even with the flag set; with
    // nothing assigned, the INSERT uses DEFAULT VALUES.
    EXPECT_TRUE(BuildInsert(QStringLiteral("T"), noIdentity, {1, 2}, {true, true}, kQuote, true).readBack.isEmpty());
    EXPECT_EQ(BuildInsert(QStringLiteral("T"), noIdentity, {1, 2}, {false, false}, kQuote, false).sql,
              QStringLiteral("INSERT INTO \"T\" DEFAULT VALUES"));
}

TEST(OdbcStatements, UpdateFindsTheRowByKeyOrByEveryComparableValue) {
    const QVector<ColumnInfo> cols{col("id", ado::adInteger), col("name"), col("memo", ado::adLongVarChar), col("note")};
    const QVector<QVariant> original{7, QStringLiteral("O'Brien"), QStringLiteral("long"), QVariant()};
    const QVector<QVariant> values{7, QStringLiteral("new'); --"), QStringLiteral("long"), QVariant()};
    const QVector<bool> changed{false, true, false, false};
    struct Case {
        const char* label;
        QStringList keys;
        QString where;
        QVector<QVariant> params;
    };
    // Parameters run SET values first, then WHERE values. Keys match case-insensitively ("ID"
    // finds id). When a key is missing from the recordset, every comparable column is compared
    // instead: the long memo is skipped, the null note becomes IS NULL, and name is compared with
    // its original value.
    const Case cases[] = {
        {"by key", {QStringLiteral("ID")}, QStringLiteral("\"id\" = ?"), {values[1], 7}},
        {"key column not in the recordset", {QStringLiteral("id"), QStringLiteral("branch")},
         QStringLiteral("\"id\" = ? AND \"name\" = ? AND \"note\" IS NULL"), {values[1], 7, original[1]}},
        {"no key", {}, QStringLiteral("\"id\" = ? AND \"name\" = ? AND \"note\" IS NULL"), {values[1], 7, original[1]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const RowStatement s = BuildUpdate(QStringLiteral("T"), cols, original, values, changed, c.keys, kQuote);
        EXPECT_TRUE(s.locatable);
        EXPECT_EQ(s.sql, QStringLiteral("UPDATE \"T\" SET \"name\" = ? WHERE ") + c.where);
        EXPECT_EQ(s.values, c.params);
        EXPECT_EQ(s.columns.size(), s.values.size());
    }

    // With no changed column there is no statement, yet the row still counts as locatable.
    const RowStatement nothing = BuildUpdate(QStringLiteral("T"), cols, original, original, {false, false, false, false}, {}, kQuote);
    EXPECT_TRUE(nothing.sql.isEmpty());
    EXPECT_TRUE(nothing.locatable);

    // With only a long column there is nothing to compare, so no WHERE can be built and the row is
    // not locatable.
    const QVector<ColumnInfo> onlyLong{col("memo", ado::adLongVarChar)};
    const RowStatement blind = BuildUpdate(QStringLiteral("T"), onlyLong, {QStringLiteral("a")}, {QStringLiteral("b")}, {true}, {}, kQuote);
    EXPECT_TRUE(blind.sql.isEmpty()) << "an UPDATE without a condition would change every row";
    EXPECT_FALSE(blind.locatable);
}

}  // namespace
