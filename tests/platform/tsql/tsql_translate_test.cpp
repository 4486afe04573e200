// The translator's output text, its statement splitting and its refusals.
#include "platform/tsql/tsql.h"
#include "platform/tsql/tsql_fixture.h"

#include <gtest/gtest.h>

namespace {

using ado::tsql::Statement;
using ado::tsql::TranslateBatch;
using ado::tsql::TranslateError;
using Kind = Statement::Kind;

// A schema from a fixed table of declared types.
class FixedSchema : public ado::tsql::SchemaInfo {
public:
    // Each entry is a triple of table, column and declared type, read as c[0], c[1] and c[2], so
    // every entry needs at least three strings.
    explicit FixedSchema(QList<QStringList> columns) : columns_(std::move(columns)) {}
    // Scans the entries in order and matches table and column without regard to case, returning
    // the first match. An unknown pair gives an empty string, and the cases below show such an
    // operand (x in "Codigo + x") turning "+" into tsql_add instead of "||".
    QString columnType(const QString& table, const QString& column) const override {
        for (const QStringList& c : columns_)
            if (c[0].compare(table, Qt::CaseInsensitive) == 0 && c[1].compare(column, Qt::CaseInsensitive) == 0) return c[2];
        return {};
    }
    // Lists column names in declaration order. That order places the values of an INSERT with no
    // column list: in the case with six values, the third lands on Fecha and the fifth on Activo.
    QStringList columns(const QString& table) const override {
        QStringList out;
        for (const QStringList& c : columns_)
            if (c[0].compare(table, Qt::CaseInsensitive) == 0) out << c[1];
        return out;
    }

private:
    QList<QStringList> columns_;
};

// Built once, on the first call, as a function-local static. Table T has six columns in this
// order: Codigo, Nombre, Fecha, Importe, Activo, Nro.
const FixedSchema& schema() {
    static const FixedSchema s({
        {"T", "Codigo", "varchar(25)"},
        {"T", "Nombre", "varchar(50)"},
        {"T", "Fecha", "datetime"},
        {"T", "Importe", "money"},
        {"T", "Activo", "bit"},
        {"T", "Nro", "int"},
    });
    return s;
}

// Translates against schema() and returns a marker text when the batch does not yield exactly one
// Sql statement, so a mismatch shows up as a readable difference rather than a bad index. A
// TranslateError is not caught here; it reaches the caller.
QString translateOne(const QString& tsql) {
    const std::vector<Statement> out = TranslateBatch(tsql, schema());
    if (out.size() != 1 || out.front().kind != Kind::Sql) return QStringLiteral("<not one statement>");
    return out.front().sql;
}

// Each case is one statement and its exact expected text. Date literals are read day first, so
// '01/03/2024' becomes '2024-03-01 00:00:00' and '5/3/24 10:30' becomes '2024-03-05 10:30:00'.
// '31/02/2024' is no date, so it is left to tsql_convert. A bare column compared with text keeps
// its own collation, while an expression such as LTRIM(Codigo) gets COLLATE CI_AS.
TEST(TsqlTranslate, RewritesOnlyWhatSQLiteReadsDifferently) {
    const struct {
        const char* tsql;
        const char* sqlite;
    } cases[] = {
        // Table hints in any spacing and case; the owner prefix.
        {"select  top 1 * from T  with(nolock) ", "select * from T LIMIT 1"},
        {"SELECT * FROM dbo.T WITH ( NOLOCK )  WHERE Nro = 1", "SELECT * FROM T  WHERE Nro = 1"},
        {"SELECT * FROM [dbo].[T] With(NoLock,ReadPast) x", "SELECT * FROM [T] x"},
        // TOP moves behind the ORDER BY of its own query; 100 PERCENT goes.
        {"SELECT TOP 5 Codigo FROM T ORDER BY Codigo DESC", "SELECT Codigo FROM T ORDER BY Codigo DESC LIMIT 5"},
        {"SELECT DISTINCT TOP (10) Codigo FROM T", "SELECT DISTINCT Codigo FROM T LIMIT (10)"},
        {"SELECT TOP 100 PERCENT Codigo FROM T ORDER BY Codigo", "SELECT Codigo FROM T ORDER BY Codigo"},
        {"SELECT Codigo, (SELECT TOP 1 Nro FROM T b WHERE b.Codigo < a.Codigo ORDER BY Nro DESC) AS x FROM T a",
         "SELECT Codigo, (SELECT Nro FROM T b WHERE b.Codigo < a.Codigo ORDER BY Nro DESC LIMIT 1) AS x FROM T a"},
        {"SELECT * FROM T WHERE Nro IN (SELECT TOP 3 Nro FROM T)", "SELECT * FROM T WHERE Nro IN (SELECT Nro FROM T LIMIT 3)"},
        // "+" by operand types.
        {"SELECT Codigo + Nombre FROM T", "SELECT Codigo || Nombre FROM T"},
        {"SELECT Importe + Nro FROM T", "SELECT Importe + Nro FROM T"},
        {"SELECT Codigo + x FROM T", "SELECT tsql_add(Codigo , x) FROM T"},
        {"SELECT d.c + 'x' FROM (SELECT Codigo AS c FROM T) d", "SELECT d.c || 'x' FROM (SELECT Codigo AS c FROM T) d"},
        {"UPDATE T SET Nombre = Nombre + '.' WHERE Codigo + 'x' = 'ax'",
         "UPDATE T SET Nombre = Nombre || '.' WHERE Codigo || 'x' = 'ax' COLLATE CI_AS"},
        // Functions.
        {"SELECT ISNULL(Nombre, '') FROM T", "SELECT ifnull(Nombre, '') FROM T"},
        {"SELECT CONVERT(varchar(10), Fecha, 103) FROM T", "SELECT tsql_convert('varchar(10)', Fecha, 103) FROM T"},
        {"SELECT CAST(Codigo AS int) FROM T", "SELECT tsql_convert('int', Codigo) FROM T"},
        {"SELECT CURRENT_TIMESTAMP", "SELECT getdate()"},
        {"SELECT LEFT(Codigo, 2), RIGHT(Codigo, 1) FROM T", "SELECT tsql_left(Codigo, 2), tsql_right(Codigo, 1) FROM T"},
        {"SELECT DATEDIFF(dd, '01/03/2024', Fecha) FROM T",
         "SELECT tsql_datediff('day', '2024-03-01 00:00:00', Fecha) FROM T"},
        {"SELECT DATEADD(mm, -1, Fecha), YEAR(Fecha) FROM T", "SELECT tsql_dateadd('month', -1, Fecha), tsql_year(Fecha) FROM T"},
        // Arithmetic as the server checks it: int results, division, text operands.
        {"SELECT Nro + 1 FROM T", "SELECT tsql_int(Nro + 1) FROM T"},
        {"SELECT Nro / 2, Importe / 3 FROM T", "SELECT tsql_int(tsql_div(Nro , 2)), tsql_money(tsql_fdiv(Importe , 3)) FROM T"},
        {"SELECT Codigo + 1 FROM T", "SELECT tsql_int(tsql_tonum(Codigo, 'int') + 1) FROM T"},
        {"SELECT '7' * Nro FROM T", "SELECT tsql_int(7 * Nro) FROM T"},
        {"SELECT TOP (Nro) Codigo FROM T", "SELECT Codigo FROM T LIMIT tsql_top(Nro)"},
        {"SELECT * FROM T WHERE Nro = 'x'", "SELECT * FROM T WHERE Nro = tsql_tonum('x', 'int')"},
        {"SELECT * FROM T WHERE Activo = 'true'", "SELECT * FROM T WHERE Activo = 1"},
        {"UPDATE T SET Nro = 'x'", "UPDATE T SET Nro = tsql_tonum('x', 'int')"},
        // Statements.
        {"DELETE T WHERE Nro = 1", "DELETE FROM T WHERE Nro = 1"},
        {"delete dbo.T", "delete FROM T"},
        {"TRUNCATE TABLE T", "DELETE FROM T"},
        // Dates and bits written to their columns.
        {"INSERT INTO T (Fecha, Activo) VALUES ('05/03/2024', -1)",
         "INSERT INTO T (Fecha, Activo) VALUES ('2024-03-05 00:00:00', 1)"},
        {"INSERT INTO T VALUES ('A', 'B', '5/3/24 10:30', 1, 'true', 2)",
         "INSERT INTO T VALUES ('A', 'B', '2024-03-05 10:30:00', 1, 1, 2)"},
        {"UPDATE T SET Fecha = '31/12/2023', Activo = 0 WHERE Fecha < '01/01/2024'",
         "UPDATE T SET Fecha = '2023-12-31 00:00:00', Activo = 0 WHERE Fecha < '2024-01-01 00:00:00'"},
        {"SELECT * FROM T WHERE Fecha BETWEEN '01/03/2024' AND '31/03/2024 23:59'",
         "SELECT * FROM T WHERE Fecha BETWEEN '2024-03-01 00:00:00' AND '2024-03-31 23:59:00'"},
        {"SELECT * FROM T WHERE Fecha = '31/02/2024'", "SELECT * FROM T WHERE Fecha = tsql_convert('datetime', '31/02/2024')"},
        // Text against text: a column brings its own collation, anything else gets it.
        {"SELECT * FROM T WHERE Codigo = 'a'", "SELECT * FROM T WHERE Codigo = 'a'"},
        {"SELECT * FROM T WHERE LTRIM(Codigo) = 'a'", "SELECT * FROM T WHERE LTRIM(Codigo) = 'a' COLLATE CI_AS"},
        {"SELECT * FROM T WHERE 'a' = LTRIM(Codigo)", "SELECT * FROM T WHERE 'a' COLLATE CI_AS = LTRIM(Codigo)"},
        {"SELECT * FROM T WHERE LTRIM(Codigo) IN ('a', 'b')", "SELECT * FROM T WHERE (LTRIM(Codigo)) COLLATE CI_AS IN ('a', 'b')"},
        {"SELECT * FROM T WHERE Nro = '1'", "SELECT * FROM T WHERE Nro = '1'"},
        // Literals, names and comments: never altered, comments become blanks.
        {"SELECT 'with(nolock) TOP 5 dbo.T -- x' + N'It''s' FROM T", "SELECT 'with(nolock) TOP 5 dbo.T -- x' || 'It''s' FROM T"},
        {"SELECT [dbo.T], [a]]b], \"c\"\"d\" FROM T -- TOP 1\n WHERE /* TOP /* nested */ 2 */ Nro = 1",
         "SELECT [dbo.T], [a]]b], \"c\"\"d\" FROM T\nWHERE Nro = 1"},
    };
    // SCOPED_TRACE tags every failure with the source text. Catching TranslateError turns a
    // refusal into one failed case, so the remaining cases still run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tsql);
        try {
            EXPECT_EQ(translateOne(QString::fromUtf8(c.tsql)), QString::fromUtf8(c.sqlite));
        } catch (const TranslateError& e) {
            ADD_FAILURE() << e.message.toStdString();
        }
    }
}

// Renders a statement list as a short string for comparison: the first space-separated word of
// each Sql statement in upper case, a marker for each transaction statement, and for IfExists a
// marker, with "not" when negated, followed by its body rendered recursively in parentheses. For
// example: "<if not>(INSERT) SELECT".
QString kinds(const std::vector<Statement>& list) {
    QStringList out;
    for (const Statement& s : list) {
        switch (s.kind) {
        case Kind::Sql: out << s.sql.section(QLatin1Char(' '), 0, 0).toUpper(); break;
        case Kind::Begin: out << QStringLiteral("<begin>"); break;
        case Kind::Commit: out << QStringLiteral("<commit>"); break;
        case Kind::Rollback: out << QStringLiteral("<rollback>"); break;
        case Kind::IfExists:
            out << (s.negated ? QStringLiteral("<if not>") : QStringLiteral("<if>")) + QLatin1Char('(') + kinds(s.body) +
                       QLatin1Char(')');
            break;
        }
    }
    // Joined with single spaces, so an empty list gives an empty string; that is what the
    // comment-only batch expects.
    return out.join(QLatin1Char(' '));
}

// Statements need no semicolons; a new one starts wherever the grammar allows. SET NOCOUNT and GO
// produce no statement, while 'GO' inside a literal stays. ALTER TABLE with two added columns
// yields two statements, and one IF EXISTS nests inside another.
TEST(TsqlTranslate, SplitsBatchesByGrammar) {
    const struct {
        const char* batch;
        const char* statements;
    } cases[] = {
        {"BEGIN TRANSACTION \r\r\rINSERT INTO T (Nro) VALUES (1)\rUPDATE T SET Nro = 2\r", "<begin> INSERT UPDATE"},
        {"COMMIT TRANSACTION", "<commit>"},
        {"ROLLBACK TRANSACTION", "<rollback>"},
        {"begin tran; delete T; commit tran", "<begin> DELETE <commit>"},
        {"INSERT INTO T (Nro) SELECT Nro FROM T UNION ALL SELECT 1 SELECT * FROM T", "INSERT SELECT"},
        {"UPDATE T SET Nro = 1 WHERE Codigo = 'a' INSERT INTO T (Nro) VALUES (2) DELETE FROM T",
         "UPDATE INSERT DELETE"},
        {"SET NOCOUNT ON\r\nSELECT 1\r\nGO\r\nSELECT 2\r\nSET NOCOUNT OFF", "SELECT SELECT"},
        {"SELECT 'GO' AS go FROM T", "SELECT"},
        {"if not exists(select Nro from T where Nro = 1) insert into T (Nro) values (1) select 1",
         "<if not>(INSERT) SELECT"},
        {"IF EXISTS (SELECT 1) IF NOT EXISTS (SELECT 2) DELETE T", "<if>(<if not>(DELETE))"},
        {"CREATE TABLE X (a int, CONSTRAINT FK FOREIGN KEY (a) REFERENCES T (Nro) ON DELETE CASCADE ON UPDATE NO ACTION) "
         "CREATE VIEW V AS SELECT a FROM X",
         "CREATE CREATE"},
        {"ALTER TABLE T ADD a int, b varchar(3)", "ALTER ALTER"},
        {"DROP TABLE IF EXISTS X CREATE TABLE X (a int) DROP VIEW IF EXISTS V", "DROP CREATE DROP"},
        {"  -- nothing but a comment\r\n ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batch);
        try {
            // Both the split and the rendering are compared as a single string, so an extra or
            // missing statement changes the text.
            EXPECT_EQ(kinds(TranslateBatch(QString::fromUtf8(c.batch), schema())), QString::fromUtf8(c.statements));
        } catch (const TranslateError& e) {
            ADD_FAILURE() << e.message.toStdString();
        }
    }
}

// Each batch must throw TranslateError carrying exactly the listed nativeError and a message that
// is not empty. Reaching ADD_FAILURE means the text was translated, which counts as a failure.
TEST(TsqlTranslate, RefusesWhatTheServerWouldNotCompile) {
    const struct {
        const char* batch;
        long native;
    } cases[] = {
        {"SELECT * FROM T WHERE Codigo = 'abc", 105},
        {"SELECT [Codigo FROM T", 105},
        {"SELECT * FROM T /* open", 113},
        {"SELECT (1 FROM T", 102},
        {"SELECT 1) FROM T", 102},
        {"INSERT INTO T (Nro) VALUES (@@@@9999)", 137},
        {"UPDATE T SET Nombre = 'x @@@@8888'", 137},
        {"SELECT TOP 10 PERCENT * FROM T", 102},
        {"IF Nro = 1 DELETE T", 102},
        {"IF EXISTS (SELECT 1)", 102},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.batch);
        try {
            TranslateBatch(QString::fromUtf8(c.batch), schema());
            ADD_FAILURE() << "translated";
        } catch (const TranslateError& e) {
            // The message is streamed into the failure output, so a wrong number also shows the
            // translator's own explanation.
            EXPECT_EQ(e.nativeError, c.native) << e.message.toStdString();
            EXPECT_FALSE(e.message.isEmpty());
        }
    }
}

// Any text, even cut short anywhere, translates or is refused with a server
// error; nothing else escapes.
TEST(TsqlTranslate, CutTextsAreTranslatedOrRefusedCleanly) {
    // The texts are every corpus statement plus the first 1200 characters of the corpus schema
    // script, so the cuts also fall inside CREATE statements.
    QStringList texts;
    for (const tsqltest::CorpusCase& c : tsqltest::CorpusCases()) texts << QString::fromUtf8(c.statement);
    texts << QString::fromUtf8(tsqltest::CorpusSchema()).left(1200);
    // The database is passed to TranslateBatch as the schema. Running the corpus schema first lets
    // the cut texts see the declared column types.
    tsqltest::RawDatabase db;
    db.run(QString::fromUtf8(tsqltest::CorpusSchema()));
    int refused = 0;
    for (const QString& text : texts) {
        // Every prefix from one character up to the whole text is translated, so a 40-character
        // text gives 40 translations. The only check on success is that no Sql statement comes out
        // empty; any exception other than TranslateError escapes and fails the test.
        for (qsizetype n = 1; n <= text.size(); ++n) {
            try {
                for (const Statement& s : TranslateBatch(text.left(n), db))
                    EXPECT_FALSE(s.kind == Kind::Sql && s.sql.isEmpty()) << text.left(n).toStdString();
            } catch (const TranslateError& e) {
                EXPECT_FALSE(e.message.isEmpty());
                ++refused;
            }
        }
    }
    // At least one refusal shows that the catch path was actually exercised by the cut texts.
    EXPECT_GT(refused, 0);
}

// The expected text drops the owner prefix, the bracketed type names and the filegroup clauses.
// The IDENTITY key becomes INTEGER PRIMARY KEY AUTOINCREMENT, and the separate PRIMARY KEY
// constraint disappears. varchar(4) gains a length CHECK, the named collation becomes CI_AS, the
// nvarchar column without a collation also gets CI_AS, and the DEFAULT is wrapped in parentheses.
TEST(TsqlTranslate, CreateTableFollowsTheEngineConventions) {
    const QString tsql = QStringLiteral(
        "CREATE TABLE [dbo].[AUX] ([Id] [int] IDENTITY(1,1) NOT NULL, [Codigo] [varchar](4) COLLATE Modern_Spanish_CI_AS NOT NULL, "
        "Nombre nvarchar(max) NULL, Alta datetime NOT NULL DEFAULT getdate(), Importe money NULL, "
        "CONSTRAINT [PK_AUX] PRIMARY KEY CLUSTERED ([Id] ASC)) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]");
    const std::vector<Statement> out = TranslateBatch(tsql, schema());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].sql,
              QStringLiteral("CREATE TABLE [AUX] ([Id] INTEGER PRIMARY KEY AUTOINCREMENT, [Codigo] varchar(4) COLLATE CI_AS "
                             "NOT NULL CHECK (length([Codigo]) <= 4), Nombre nvarchar(max) COLLATE CI_AS NULL, Alta datetime NOT "
                             "NULL DEFAULT (getdate()), Importe money NULL)"));
}

// Here Id is not the key. With IDENTITY(10, 5), the two rows inserted by one separator-free batch
// get the seed 10 and then 10 + 5 = 15, in insertion order.
TEST(TsqlTranslate, IdentityBesideAnotherKeyIsNumberedByATrigger) {
    tsqltest::RawDatabase db;
    db.run(QStringLiteral("CREATE TABLE L (Id int IDENTITY(10, 5) NOT NULL, K varchar(3) NOT NULL PRIMARY KEY)"));
    db.run(QStringLiteral("INSERT INTO L (K) VALUES ('a') INSERT INTO L (K) VALUES ('b')"));
    EXPECT_EQ(db.query(QStringLiteral("SELECT K, Id FROM L ORDER BY K")), tsqltest::Rows({{"a", "10"}, {"b", "15"}}));
}

// The same text is translated against two schemas, twice each. The results must differ by schema
// in both rounds, so any reuse of an earlier translation has to depend on the schema. With D as
// varchar the date literal stays as written; with D as datetime it is rewritten.
TEST(TsqlTranslate, CachedTranslationsFollowTheSchemaAndLeaveTheTextAlone) {
    const QString text = QStringLiteral("SELECT A + B FROM Q WHERE D = '05/03/2024'");
    const QString copy = text;
    const FixedSchema texts({{"Q", "A", "varchar(5)"}, {"Q", "B", "char(2)"}, {"Q", "D", "varchar(10)"}});
    const FixedSchema numbers({{"Q", "A", "int"}, {"Q", "B", "money"}, {"Q", "D", "datetime"}});
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(TranslateBatch(text, texts).front().sql, QStringLiteral("SELECT A || B FROM Q WHERE D = '05/03/2024'"));
        EXPECT_EQ(TranslateBatch(text, numbers).front().sql,
                  QStringLiteral("SELECT A + B FROM Q WHERE D = '2024-03-05 00:00:00'"));
    }
    // The caller's string must come back unchanged, and source must hold the text as given.
    EXPECT_EQ(text, copy);
    EXPECT_EQ(TranslateBatch(text, texts).front().source, copy);
}

}  // namespace
