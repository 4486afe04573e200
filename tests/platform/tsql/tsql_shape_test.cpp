// Translations kept by the shape of their text: a statement seen again with
// other literals reuses the translation, with the new values as parameters,
// and gives what a fresh translation would; literals whose value decides the
// translation stay written in it.
#include "platform/ado/ado.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/tsql/tsql.h"
#include "platform/tsql/tsql_fixture.h"
#include "platform/vb/currency.h"
#include "platform/tsql/testing/reset.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// T holds three rows. Nombre is varchar(20) under CI_AS with a length check, so 'ANA' finds 'ana'
// and a 25-character name is refused. Importe, Fecha and Activo let the cases set literals of
// other kinds beside money, datetime and bit columns.
const char* const kSchema = R"sql(
CREATE TABLE T (
  ID INTEGER PRIMARY KEY,
  Nombre varchar(20) COLLATE CI_AS CHECK (length(Nombre) <= 20),
  Cantidad int,
  Importe money,
  Fecha datetime,
  Activo bit
);
INSERT INTO T VALUES (1, 'ana', 5, 10.5, '2024-03-05 00:00:00', 1);
INSERT INTO T VALUES (2, 'beto', 7, 20.25, '2024-03-06 00:00:00', 0);
INSERT INTO T VALUES (3, 'carla', 9, 30, '2024-03-07 00:00:00', 1);
)sql";

using tsqltest::text;

// The rows of a result, each as its values joined by "|", joined by ";".
QString rows(const std::shared_ptr<ado::Recordset>& rs) {
    QStringList out;
    // A null or unopened recordset, such as the one from IF EXISTS when its SELECT does not run,
    // reads as "(closed)"; an open one with no rows gives the empty string.
    if (!rs || rs->State() != ado::adStateOpen) return QStringLiteral("(closed)");
    while (!rs->Eof()) {
        QStringList row;
        // Each column's value goes through tsqltest::text, which is the form the expected strings
        // are written in.
        for (int i = 0; i < rs->Fields().Count(); ++i) row << text(rs->value(i));
        out << row.join(QLatin1Char('|'));
        rs->MoveNext();
    }
    return out.join(QLatin1Char(';'));
}

class ShapeCache : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept translations are forgotten first, so each test's first statement of a shape is
        // translated afresh rather than served by an earlier test.
        ado::tsql::testing::ForgetTranslations();
        ado::testing::TestDatabaseOptions options;
        options.name = QStringLiteral("formas");
        options.schemaSql = QString::fromUtf8(kSchema);
        db = ado::testing::CreateTestDatabase(options);
        cn.Open(db.connectionString());
    }
    // Returns the rows as text, or "error N" with the native number of the connection's first
    // Error. When Errors is empty it falls back to the VbError's Number.
    QString run(const char* sql) {
        try {
            return rows(cn.Execute(QString::fromUtf8(sql)));
        } catch (const vb::VbError& e) {
            return QStringLiteral("error %1").arg(cn.Errors().isEmpty() ? e.Number : cn.Errors().Item(0).NativeError);
        }
    }
    testsupport::AppHome home;
    ado::testing::TestDatabase db;
    ado::Connection cn;
};

// Each pair has one shape; the second statement runs after the first and must
// give what it gives on its own (the server's answer).
TEST_F(ShapeCache, TheSameShapeWithOtherLiteralsGivesTheOtherValues) {
    const struct {
        const char* first;
        const char* firstResult;
        const char* second;
        const char* secondResult;
    } cases[] = {
        {"SELECT Nombre FROM T WHERE ID = 1", "ana", "SELECT Nombre FROM T WHERE ID = 3", "carla"},
        {"SELECT Nombre FROM T WHERE Nombre = 'ANA'", "ana", "SELECT Nombre FROM T WHERE Nombre = 'Beto  '", "beto"},
        // Text and numbers around "+": the kind of literal is part of the shape.
        {"SELECT 'a' + 'b'", "ab", "SELECT 'c' + 'd'", "cd"},
        {"SELECT 1 + 2", "3", "SELECT 40 + 2", "42"},
        {"SELECT Nombre + '!' FROM T WHERE ID = 2", "beto!", "SELECT Nombre + '?' FROM T WHERE ID = 2", "beto?"},
        // A sign, a binary minus and both.
        {"SELECT -3", "-3", "SELECT -4", "-4"},
        {"SELECT 10 - 3", "7", "SELECT 10 -3", "7"},
        {"SELECT 10 - -3", "13", "SELECT 1 - -1", "2"},
        // Numbers whose text makes another type.
        {"SELECT 7 / 2", "3", "SELECT 7.0 / 2", "3.5"},
        {"SELECT 2147483647 + 0", "2147483647", "SELECT 2147483648 + 0", "2147483648"},
        // Literals that look like something else.
        {"SELECT 'it''s 5'", "it's 5", "SELECT '?1 -- /* x'", "?1 -- /* x"},
        {"SELECT N'ñandú'", "ñandú", "SELECT N'árbol'", "árbol"},
        {"SELECT 'a' + CHAR(1) + 's'", "a\x01s", "SELECT 'b' + CHAR(1) + 'i'", "b\x01i"},
        {"SELECT 'a\x01s', 1", "a\x01s|1", "SELECT 'b\x01i', 2", "b\x01i|2"},
        // Literals whose value decides the translation.
        {"SELECT TOP 1 ID FROM T ORDER BY ID", "1", "SELECT TOP 2 ID FROM T ORDER BY ID", "1;2"},
        {"SELECT ID, Nombre FROM T ORDER BY 1 DESC", "3|carla;2|beto;1|ana", "SELECT ID, Nombre FROM T ORDER BY 2",
         "1|ana;2|beto;3|carla"},
        {"SELECT CONVERT(varchar(2), 'abcdef')", "ab", "SELECT CONVERT(varchar(4), 'abcdef')", "abcd"},
        {"SELECT ID FROM T WHERE Nombre LIKE 'a%'", "1", "SELECT ID FROM T WHERE Nombre LIKE '%a'", "1;3"},
        {"SELECT ID FROM T WHERE Nombre LIKE 'b!%' ESCAPE '!'", "", "SELECT ID FROM T WHERE Nombre LIKE 'b%' ESCAPE '!'",
         "2"},
        {"SELECT ID FROM T WHERE Fecha = '05/03/2024'", "1", "SELECT ID FROM T WHERE Fecha = '07/03/2024'", "3"},
        {"SELECT ID FROM T WHERE Cantidad = '7'", "2", "SELECT ID FROM T WHERE Cantidad = 'x'", "error 245"},
        {"SELECT DATEADD(day, 1, Fecha) FROM T WHERE ID = 1", "2024-03-06 00:00:00",
         "SELECT DATEADD(day, 30, Fecha) FROM T WHERE ID = 1", "2024-04-04 00:00:00"},
        // Values beside a date or a bit convert to it when they are taken.
        {"SELECT CASE WHEN ID = 1 THEN '01/02/2024' ELSE Fecha END FROM T WHERE ID = 1", "2024-02-01 00:00:00",
         "SELECT CASE WHEN ID = 1 THEN 'x' ELSE Fecha END FROM T WHERE ID = 1", "error 241"},
        {"SELECT CASE WHEN ID = 1 THEN 1 ELSE Fecha END FROM T WHERE ID = 1", "1900-01-02 00:00:00",
         "SELECT CASE WHEN ID = 1 THEN 40 ELSE Fecha END FROM T WHERE ID = 1", "1900-02-10 00:00:00"},
        {"SELECT ISNULL(CASE WHEN ID = 2 THEN Fecha END, '01/02/2024') FROM T WHERE ID = 1", "2024-02-01 00:00:00",
         "SELECT ISNULL(CASE WHEN ID = 2 THEN Fecha END, '') FROM T WHERE ID = 1", "1900-01-01 00:00:00"},
        {"SELECT CASE WHEN ID = 1 THEN 'true' ELSE Activo END FROM T WHERE ID = 1", "1",
         "SELECT CASE WHEN ID = 1 THEN 'x' ELSE Activo END FROM T WHERE ID = 1", "error 245"},
        {"SELECT COALESCE(CASE WHEN ID = 2 THEN Activo END, 'false') FROM T WHERE ID = 1", "0",
         "SELECT COALESCE(CASE WHEN ID = 2 THEN Activo END, '1') FROM T WHERE ID = 1", "1"},
        {"IF EXISTS (SELECT * FROM T WHERE ID = 1) SELECT 'si'", "si", "IF EXISTS (SELECT * FROM T WHERE ID = 9) SELECT 'si'",
         "(closed)"},
    };
    // Running first, then second, then first again checks both directions: the second must not get
    // the first's values from the kept translation, and the first must not get the second's
    // afterwards. For example, TOP 1 then TOP 2 must give 1 and then 1;2, since TOP's number
    // decides the translation.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        EXPECT_EQ(run(c.first), QString::fromUtf8(c.firstResult));
        EXPECT_EQ(run(c.second), QString::fromUtf8(c.secondResult));
        EXPECT_EQ(run(c.first), QString::fromUtf8(c.firstResult)) << "the first again";
    }
}

TEST_F(ShapeCache, WritesWithOtherValuesStoreTheirOwn) {
    const struct {
        const char* change;
        const char* check;
        const char* expected;
    } cases[] = {
        {"INSERT INTO T (ID, Nombre, Cantidad, Importe, Fecha, Activo) VALUES (10, 'diez', 10, 1.5, '01/02/2024', -1)",
         "SELECT Nombre, Cantidad, Importe, Fecha, Activo FROM T WHERE ID = 10", "diez|10|1.5|2024-02-01 00:00:00|1"},
        {"INSERT INTO T (ID, Nombre, Cantidad, Importe, Fecha, Activo) VALUES (11, 'once', 11, 2.25, '01/02/2024', 0)",
         "SELECT Nombre, Cantidad, Importe, Fecha, Activo FROM T WHERE ID = 11", "once|11|2.25|2024-02-01 00:00:00|0"},
        {"INSERT INTO T (ID, Nombre, Cantidad, Importe, Fecha, Activo) VALUES (12, 'doce', '12', '3', '02/02/2024', 1)",
         "SELECT Nombre, Cantidad, Importe, Fecha, Activo FROM T WHERE ID = 12", "doce|12|3|2024-02-02 00:00:00|1"},
        {"UPDATE T SET Cantidad = Cantidad + 1 WHERE ID = 10", "SELECT Cantidad FROM T WHERE ID = 10", "11"},
        {"UPDATE T SET Cantidad = Cantidad + 5 WHERE ID = 11", "SELECT Cantidad FROM T WHERE ID = 11", "16"},
    };
    // Each change's own result is ignored, and only the check is compared. The three INSERTs share
    // one shape: -1 for Activo is stored as 1, and the texts '12' and '3' become the int and money
    // values 12 and 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        run(c.change);
        EXPECT_EQ(run(c.check), QString::fromUtf8(c.expected));
    }
    // A value the column refuses fails as it does the first time.
    EXPECT_EQ(run("INSERT INTO T (ID, Nombre, Cantidad) VALUES (13, 'trece', 'trece')"), QStringLiteral("error 245"));
    // 'un nombre demasiado largo' has 25 characters against varchar(20), so it fails with 8152
    // under the same shape as the valid inserts above.
    EXPECT_EQ(run("INSERT INTO T (ID, Nombre, Cantidad) VALUES (14, 'un nombre demasiado largo', 1)"),
              QStringLiteral("error 8152"));
}

// The values change, the statement's text for SQLite does not: it is prepared once.
TEST_F(ShapeCache, OtherValuesReuseTheStatementText) {
    // Schema answering by column name alone: Fecha is datetime, Cantidad is int and any other
    // column is varchar(20), whatever the table, and columns() lists none. TranslateForEngine
    // takes its types from this object, with no database behind it.
    struct : ado::tsql::SchemaInfo {
        QString columnType(const QString&, const QString& column) const override {
            if (column.compare(QLatin1String("Fecha"), Qt::CaseInsensitive) == 0) return QStringLiteral("datetime");
            if (column.compare(QLatin1String("Cantidad"), Qt::CaseInsensitive) == 0) return QStringLiteral("int");
            return QStringLiteral("varchar(20)");
        }
        QStringList columns(const QString&) const override { return {}; }
    } schema;
    // One script with \r separators, in which %1 fills the name twice and %2 fills the quantity
    // twice; it translates to three statements, starting with BEGIN TRANSACTION.
    const QString script = QStringLiteral(
        "BEGIN TRANSACTION \r\r\rINSERT INTO T (Nombre, Cantidad, Fecha) VALUES ('%1', %2, '05/03/2024')\r"
        "UPDATE T SET Cantidad = %2 WHERE Nombre = '%1'\r");
    const auto a = ado::tsql::TranslateForEngine(script.arg(QStringLiteral("uno")).arg(1), schema);
    const auto b = ado::tsql::TranslateForEngine(script.arg(QStringLiteral("dos")).arg(2), schema);
    ASSERT_EQ(a.size(), 3u);
    ASSERT_EQ(b.size(), 3u);
    // Index 0, the BEGIN TRANSACTION, holds no literals and is skipped. The INSERT and the UPDATE
    // must have the same SQL for both scripts and two parameters each, the name and the quantity,
    // because the date literal is not one of them.
    for (size_t i = 1; i < a.size(); ++i) {
        EXPECT_EQ(a[i].sql, b[i].sql);
        ASSERT_EQ(a[i].params.size(), 2u);
        ASSERT_EQ(b[i].params.size(), 2u);
    }
    // params[0] of the INSERT is the name, and params[1] is the quantity as an integer.
    EXPECT_EQ(a[1].params[0].text, QStringLiteral("uno"));
    EXPECT_EQ(b[1].params[0].text, QStringLiteral("dos"));
    EXPECT_EQ(b[1].params[1].integer, 2);
    // The date stays written in its stored form.
    EXPECT_TRUE(a[1].sql.contains(QLatin1String("'2024-03-05 00:00:00'"))) << a[1].sql.toStdString();
}

// The first run keeps a translation in which Nombre is text, so + joins into "ana1". After DROP
// and CREATE make Nombre an int, the same shape must be translated again: 5 + '1' adds up to 6,
// and 5 + '2' reuses that new translation for 7.
TEST_F(ShapeCache, ASchemaChangeTranslatesAgain) {
    EXPECT_EQ(run("SELECT Nombre + '1' FROM T WHERE ID = 1"), QStringLiteral("ana1"));
    cn.Execute(QStringLiteral("DROP TABLE T"));
    cn.Execute(QStringLiteral("CREATE TABLE T (ID int, Nombre int)"));
    cn.Execute(QStringLiteral("INSERT INTO T (ID, Nombre) VALUES (1, 5)"));
    // "+" between a number and a text adds now.
    EXPECT_EQ(run("SELECT Nombre + '1' FROM T WHERE ID = 1"), QStringLiteral("6"));
    EXPECT_EQ(run("SELECT Nombre + '2' FROM T WHERE ID = 1"), QStringLiteral("7"));
}

}  // namespace
