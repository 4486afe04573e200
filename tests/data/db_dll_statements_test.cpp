// Recordsets, statements and lookups as the database receives them, on a fake
// server that records every statement.
#include <gtest/gtest.h>

#include "data/db_dll.h"
#include "data/test_engines.h"
#include "platform/vb/interaction.h"
#include "testsupport/test_support.h"
#include "platform/vb/testing/scripted_operator.h"
#include "data/testing/reset.h"

namespace {

using datatest::OneColumn;
using datatest::ProviderError;

// Fixture that connects gDB() to the fake server as "sa" on BASE. Open clears statements recorded
// while connecting. Oracle tests call Open("#ORA") again, which resets the globals first.
class Statements : public ::testing::Test {
protected:
    void SetUp() override { Open(QStringLiteral("SRV")); }
    void TearDown() override { data::testing::resetDataGlobals(); }

    void Open(const QString& servidor) {
        data::testing::resetDataGlobals();
        gDB().gServidor = servidor;
        gDB().gDBName = QStringLiteral("BASE");
        gDB().gUsuario = QStringLiteral("sa");
        gDB().OpenServerADODB(false, ado::adUseClient, QString(), false, false);
        ASSERT_TRUE(gDB().gOpenFlag);
        server->executed.clear();
    }

    // Runs one statement through EjecutaConsultaSQL and returns what reached the server.
    QString Run(QString sql, long* affected = nullptr) {
        long n = 0;
        server->executed.clear();
        gDB().EjecutaConsultaSQL(sql, n);
        if (affected) *affected = n;
        return server->executed.isEmpty() ? QString() : server->executed.join(QLatin1Char('|'));
    }

    testsupport::AppHome home;
    vb::testing::ScriptedOperator op;
    datatest::FakeServerScope server;
};

// Markers are always stripped. For a user who is not an administrator, MA_CUENTAS becomes
// SS_MA_CUENTAS only in a DROP VIEW/CREATE VIEW script, not in a plain INSERT or a DROP TABLE
// script. In that case a marked table keeps the real name while an unmarked one is still replaced.
TEST_F(Statements, MarkersGoAndOnlyRecreatedObjectsUseTheViews) {
    const struct {
        bool esAdmin;
        const char* sql;
        const char* sent;
    } cases[] = {
        {false, "INSERT INTO @ADMIN_MA_CUENTAS (IdCuenta) VALUES ('1')",
         "INSERT INTO MA_CUENTAS (IdCuenta) VALUES ('1')"},
        {false, "INSERT INTO MA_CUENTAS (IdCuenta) VALUES ('1')", "INSERT INTO MA_CUENTAS (IdCuenta) VALUES ('1')"},
        {false, "DROP VIEW V1 CREATE VIEW V1 AS SELECT * FROM MA_CUENTAS WHERE 1=1",
         "DROP VIEW V1 CREATE VIEW V1 AS SELECT * FROM SS_MA_CUENTAS WHERE 1=1"},
        {false, "DROP TABLE X CREATE TABLE X (A INT) DELETE FROM MA_CUENTAS WHERE 1=1",
         "DROP TABLE X CREATE TABLE X (A INT) DELETE FROM MA_CUENTAS WHERE 1=1"},
        {false, "DROP VIEW V1 CREATE VIEW V1 AS SELECT * FROM @admin_MA_CUENTAS , MA_CUENTAS WHERE 1=1",
         "DROP VIEW V1 CREATE VIEW V1 AS SELECT * FROM MA_CUENTAS , MA_CUENTAS WHERE 1=1"},
        {true, "DROP VIEW V1 CREATE VIEW V1 AS SELECT * FROM MA_CUENTAS WHERE 1=1",
         "DROP VIEW V1 CREATE VIEW V1 AS SELECT * FROM MA_CUENTAS WHERE 1=1"},
    };
    for (const auto& c : cases) {
        gDB().gEsAdmin = c.esAdmin;
        QString sql = QString::fromUtf8(c.sql);
        long n = 0;
        server->executed.clear();
        gDB().EjecutaConsultaSQL(sql, n);
        EXPECT_EQ(server->executed, QStringList{QString::fromUtf8(c.sent)}) << c.sql;
        EXPECT_EQ(sql, QString::fromUtf8(c.sent)) << "the caller's variable holds what was sent";
    }
}

// Each round clears the collection first, so exactly one entry proves that the failure was left
// there and not reported. A transaction script behaves like a plain statement here.
TEST_F(Statements, FailuresStayInTheErrorCollection) {
    const ado::Error truncated = ProviderError(vb::E_FAIL, QStringLiteral("String or binary data would be truncated."),
                                               QStringLiteral("22001"), 8152);
    const struct {
        const char* sql;
        ado::Error error;
    } cases[] = {
        {"UPDATE MA_CUENTAS SET Nombre = 'muy largo'", truncated},
        {"BEGIN TRANSACTION \r\nUPDATE MA_CUENTAS SET Nombre = 'muy largo'", truncated},
        {"INSERT INTO MA_CUENTAS (IdCuenta) VALUES ('1')",
         ProviderError(vb::E_FAIL, QStringLiteral("Violation of PRIMARY KEY constraint."), QStringLiteral("23000"),
                       2627)},
    };
    for (const auto& c : cases) {
        gDB().gCnn.Errors().Clear();
        const ado::Error error = c.error;
        server->statementError = [error](const QString&) { return std::optional<ado::Error>(error); };
        EXPECT_NO_THROW(Run(QString::fromUtf8(c.sql)));
        ASSERT_EQ(gDB().gCnn.Errors().Count(), 1) << c.sql;
        EXPECT_EQ(gDB().gCnn.Errors().Item(0).NativeError, c.error.NativeError) << c.sql;
    }
    EXPECT_TRUE(op.shown().isEmpty());
}

// Of these cases, EjecutaConsultaRSQL shows only error 3709 outside a transaction. The listed
// provider codes, E_FAIL, and 3709 inside a BEGIN TRANSACTION script stay silent. A shown box's
// prompt is the provider's description alone.
TEST_F(Statements, TheVerboseTwinShowsMostFailures) {
    const struct {
        long number;
        const char* sql;
        bool shown;
    } cases[] = {
        {3709, "UPDATE T SET A = 1", true},
        {vb::DB_E_ERRORSINCOMMAND, "UPDATE T SET A = 1", false},
        {vb::DB_E_INTEGRITYVIOLATION, "UPDATE T SET A = 1", false},
        {vb::DB_E_NOTABLE, "UPDATE T SET A = 1", false},
        {vb::E_FAIL, "UPDATE T SET A = 1", false},
        {3709, "BEGIN TRANSACTION UPDATE T SET A = 1", false},
    };
    for (const auto& c : cases) {
        const ado::Error error = ProviderError(c.number, QStringLiteral("Fallo de prueba"));
        server->statementError = [error](const QString&) { return std::optional<ado::Error>(error); };
        const int before = static_cast<int>(op.shown().size());
        QString sql = QString::fromUtf8(c.sql);
        long n = 0;
        gDB().EjecutaConsultaRSQL(sql, n);
        EXPECT_EQ(op.shown().size() > before, c.shown) << c.number << " " << c.sql;
        if (c.shown) {
            EXPECT_EQ(op.shown().last().title, "Aviso al operador!!!");
            EXPECT_EQ(op.shown().last().prompt, "Fallo de prueba");
        }
    }
}

// When given the shared_ptr, EjecutaConsultaSQL fills it with the statement's result so the caller
// can read the rows.
TEST_F(Statements, TheCallerMayTakeTheResult) {
    server->rules = {{QStringLiteral("SELECT Nombre"), OneColumn(QStringLiteral("Nombre"), {QStringLiteral("Caja")})}};
    QString sql = QStringLiteral("SELECT Nombre FROM V_TA_CAJAS");
    long n = 0;
    std::shared_ptr<ado::Recordset> rs;
    gDB().EjecutaConsultaSQL(sql, n, &rs);
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->value("Nombre").toString(), "Caja");
}

// gEsAdmin is set so table names stay as given. Text keys are trimmed and quotes doubled, numbers
// keep their leading digits ("12abc" gives 12), dates keep their own quoting, and type 0 inserts
// the value raw. A condition replaces the key test in ExisteEnTabla but is joined with AND in
// DatosTabla. DatosTabla by date uses # delimiters, and BuscaUltimoCodigo keeps the condition's
// spaces while BuscaMinimo trims them.
TEST_F(Statements, LookupsBuildTheirQueries) {
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* sent;
    };
    DB_Dll& db = gDB();
    db.gEsAdmin = true;
    const Case cases[] = {
        {"text", [&] { db.ExisteEnTabla("MA_CUENTAS", " 12 ", "IdCuenta"); },
         "SELECT TOP 1  * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(IdCuenta)) ='12'"},
        {"apostrophe", [&] { db.ExisteEnTabla("MA_CUENTAS", "O'Brien", "Nombre"); },
         "SELECT TOP 1  * FROM MA_CUENTAS with(nolock)  WHERE LTRIM(RTRIM(Nombre)) ='O''Brien'"},
        {"number", [&] { db.ExisteEnTabla("T", "12abc", "N", nullptr, ado::adInteger); },
         "SELECT TOP 1 * FROM T with(nolock)  WHERE N = 12"},
        {"date", [&] { db.ExisteEnTabla("T", " '2020-01-31' ", "F", nullptr, ado::adDate); },
         "SELECT TOP 1 * FROM T with(nolock)  WHERE F = '2020-01-31' "},
        {"other", [&] { db.ExisteEnTabla("T", "getdate()", "F", nullptr, 0); },
         "SELECT TOP 1 * FROM T with(nolock)  WHERE F = getdate()"},
        {"condition", [&] { db.ExisteEnTabla("T", "x", "C", nullptr, ado::adBSTR, "A = 1"); },
         "SELECT TOP 1 * FROM T with(nolock)  WHERE A = 1"},
        {"condition with where",
         [&] { db.ExisteEnTabla("T", "x", "C", nullptr, ado::adBSTR, "A IN (SELECT B FROM U WHERE C = 1)"); },
         "SELECT TOP 1 * FROM T with(nolock)  A IN (SELECT B FROM U WHERE C = 1)"},
        {"plain text", [&] { db.ExisteEnTablaST("T", " 12", "C"); }, "SELECT * FROM T with(nolock)   WHERE C =' 12'"},
        {"plain condition", [&] { db.ExisteEnTablaST("T", "x", "C", nullptr, ado::adBSTR, "A = 1"); },
         "SELECT * FROM T with(nolock)   WHERE A = 1"},
        {"column", [&] { db.DatosTabla("T", " v ", "R", "C", ado::adBSTR, "X = 1"); },
         "SELECT TOP 1 * FROM T with(nolock)  WHERE LTRIM(RTRIM(C)) ='v'  AND X = 1"},
        {"column untrimmed", [&] { db.DatosTabla("T", " v'", "R", "C", ado::adBSTR, " ", false); },
         "SELECT TOP 1 * FROM T with(nolock)  WHERE C =' v''' "},
        {"column by date", [&] { db.DatosTabla("T", "01/01/2020", "R", "F", ado::adDate); },
         "SELECT TOP 1 * FROM T with(nolock)  WHERE F = #01/01/2020# "},
        {"minimum", [&] { db.BuscaMinimo("T", "N", 0, " A = 1 "); },
         "SELECT MIN(N) AS MENOR FROM T  with(nolock)  WHERE A = 1"},
        {"last code", [&] { db.BuscaUltimoCodigo("T", "N", 0, " A = 1 "); },
         "SELECT MAX(N) AS MAYOR FROM T WHERE  A = 1 "},
        {"maximum", [&] { db.BuscaMaximo("T", "N"); }, "SELECT MAX(N) AS MAYOR FROM T"},
    };
    for (const Case& c : cases) {
        server->executed.clear();
        c.call();
        EXPECT_EQ(server->executed, QStringList{QString::fromUtf8(c.sent)}) << c.name;
    }
    EXPECT_TRUE(op.shown().isEmpty());
}

// ExisteEnTabla and DatosTabla switch to the SS_ view for this user, while ExisteEnTablaST reads
// the table. The spaces around the given name are kept in every statement.
TEST_F(Statements, LookupsOfAUserWhoIsNotAdministratorUseTheViews) {
    gDB().gEsAdmin = false;
    gDB().ExisteEnTabla(" MA_CUENTAS ", "1", "IdCuenta");
    gDB().ExisteEnTablaST(" MA_CUENTAS ", "1", "IdCuenta");
    gDB().DatosTabla(" MA_CUENTAS ", "1", "Nombre", "IdCuenta");
    ASSERT_EQ(server->executed.size(), 3);
    EXPECT_TRUE(server->executed[0].contains(QLatin1String(" SS_MA_CUENTAS ")));
    EXPECT_TRUE(server->executed[1].contains(QLatin1String("FROM  MA_CUENTAS ")));
    EXPECT_TRUE(server->executed[2].contains(QLatin1String(" SS_MA_CUENTAS ")));
}

// Rules answer by matching part of the statement text. A NULL value gives an empty string, and so
// does a row that is not there.
TEST_F(Statements, LookupAnswers) {
    server->rules = {
        {QStringLiteral("'12'"), OneColumn(QStringLiteral("Nombre"), {QStringLiteral("Caja central")})},
        {QStringLiteral("'13'"), OneColumn(QStringLiteral("Nombre"), {QVariant()})},
    };
    DB_Dll& db = gDB();
    EXPECT_TRUE(db.ExisteEnTabla("T", "12", "C"));
    EXPECT_FALSE(db.ExisteEnTabla("T", "99", "C"));
    EXPECT_EQ(db.DatosTabla("T", "12", "Nombre", "C"), QVariant(QStringLiteral("Caja central")));
    EXPECT_EQ(db.DatosTabla("T", "13", "Nombre", "C"), QVariant(QString()));
    EXPECT_EQ(db.DatosTabla("T", "99", "Nombre", "C"), QVariant(QString()));
    EXPECT_TRUE(op.shown().isEmpty());

    // the found row stays open for the caller
    ado::Recordset rs;
    EXPECT_TRUE(db.ExisteEnTabla("T", "12", "C", &rs));
    EXPECT_EQ(rs.State(), ado::adStateOpen);
    EXPECT_EQ(rs.value("Nombre").toString(), "Caja central");
    EXPECT_TRUE(db.ExisteEnTablaST("T", "12", "C", &rs));
    EXPECT_EQ(rs.State(), ado::adStateOpen);

    // a column that is not there: "" quietly, or the Abort/Retry/Ignore box
    EXPECT_EQ(db.DatosTabla("T", "12", "NoExiste", "C", ado::adBSTR, {}, true, true), QVariant(QString()));
    EXPECT_TRUE(op.shown().isEmpty());
    op.answers({vb::vbAbort});
    EXPECT_FALSE(db.DatosTabla("T", "12", "NoExiste", "C").isValid());
    ASSERT_EQ(op.shown().size(), 1);
    EXPECT_EQ(op.shown().first().title, "Aviso al Operador");
    EXPECT_EQ(op.shown().first().buttons, vb::vbAbortRetryIgnore + vb::vbCritical);
}

// An empty result returns an invalid QVariant, and a NULL minimum returns 0.0. A date column read
// as adDate keeps its date, text "0042" becomes 42.0, and a double is returned as it is.
TEST_F(Statements, AggregatesAnswerNumbers) {
    server->rules = {
        {QStringLiteral("FROM VACIA"), OneColumn(QStringLiteral("MAYOR"), {})},
        {QStringLiteral("MIN(N) AS MENOR FROM NULOS"), OneColumn(QStringLiteral("MENOR"), {QVariant()})},
        {QStringLiteral("MAX(F) AS MAYOR"), OneColumn(QStringLiteral("MAYOR"), {QDate(2020, 5, 1)}, ado::adDate)},
        {QStringLiteral("MAX(N) AS MAYOR FROM T"), OneColumn(QStringLiteral("MAYOR"), {QStringLiteral("0042")})},
        {QStringLiteral("AS MAYOR FROM MONTOS"), OneColumn(QStringLiteral("MAYOR"), {12.5}, ado::adDouble)},
    };
    DB_Dll& db = gDB();
    EXPECT_FALSE(db.BuscaMaximo("VACIA", "N").isValid());
    EXPECT_EQ(db.BuscaMinimo("NULOS", "N"), QVariant(0.0));
    EXPECT_EQ(db.BuscaMaximo("T", "F", ado::adDate), QVariant(QDate(2020, 5, 1)));
    EXPECT_EQ(db.BuscaMaximo("T", "N"), QVariant(42.0));
    EXPECT_EQ(db.BuscaUltimoCodigo("MONTOS", "N", 0, QString()), QVariant(12.5));
    // no handling: errors reach the caller
    server->statementError = [](const QString& sql) -> std::optional<ado::Error> {
        if (sql.contains(QLatin1String("NOEXISTE")))
            return ProviderError(vb::DB_E_NOTABLE, QStringLiteral("Invalid object name"));
        return std::nullopt;
    };
    // Aggregates do not use the reporter, so a failing statement reaches the caller as a VbError
    // and no box is shown.
    EXPECT_THROW(db.BuscaMaximo("NOEXISTE", "N"), vb::VbError);
    EXPECT_TRUE(op.shown().isEmpty());
}

// The first MAX returns "  0999", which begins with '0' once trimmed. The filter is then joined to
// the caller's condition with " and " for a second round that returns 150, and the caller's
// condition keeps the extended text.
TEST_F(Statements, LargestArticleCodeSkipsCodesBeginningWithZero) {
    const QString sinCero = QStringLiteral("substring(ltrim(idarticulo),1,1)<>'0'");
    // idarticulo: the second round finds the largest code without a leading "0"
    server->rules = {{sinCero, OneColumn(QStringLiteral("MAYOR"), {QStringLiteral("  150")})},
                     {QStringLiteral("MAX("), OneColumn(QStringLiteral("MAYOR"), {QStringLiteral("  0999")})}};
    QString condicion = QStringLiteral("IdRubro = 1");
    EXPECT_EQ(gDB().BuscaMaximo("v_ma_articulos", "idarticulo", 0, &condicion), QVariant(150.0));
    EXPECT_EQ(server->executed,
              QStringList({"SELECT MAX(idarticulo) AS MAYOR FROM v_ma_articulos WHERE IdRubro = 1",
                           "SELECT MAX(idarticulo) AS MAYOR FROM v_ma_articulos WHERE IdRubro = 1 and " + sinCero}));
    EXPECT_EQ(condicion, "IdRubro = 1 and " + sinCero);

    // another column: the condition cannot remove the value, and the search still ends
    server->executed.clear();
    server->rules = {{QStringLiteral("MAX("), OneColumn(QStringLiteral("MAYOR"), {QStringLiteral("0777")})}};
    // Without a starting condition, the filter is added after WHERE. The second answer, 0777,
    // still begins with '0', yet the lookup stops after two statements and returns 777.
    EXPECT_EQ(gDB().BuscaMaximo("V_MA_ARTICULOS", "CodigoBarras"), QVariant(777.0));
    EXPECT_EQ(server->executed,
              QStringList({"SELECT MAX(CodigoBarras) AS MAYOR FROM V_MA_ARTICULOS",
                           "SELECT MAX(CodigoBarras) AS MAYOR FROM V_MA_ARTICULOS WHERE " + sinCero}));
}

// The name lookups trim the name and ignore letter case. VerCampoDB sends ALTER only for a column
// that is missing from an existing table and only when its third argument is true. The table and
// column names go into the ALTER with their spaces. It returns true in every case shown.
TEST_F(Statements, SchemaRoutines) {
    server->tables = {QStringLiteral("MA_CUENTAS"), QStringLiteral("V_TA_CAJAS")};
    server->columns = {QStringLiteral("IdCuenta"), QStringLiteral("Nombre")};
    DB_Dll& db = gDB();
    EXPECT_TRUE(db.ExisteTablaDB(" ma_cuentas "));
    EXPECT_FALSE(db.ExisteTablaDB("MV_ASIENTOS"));
    EXPECT_TRUE(db.ExisteCampoDB("MA_CUENTAS", " nombre"));
    EXPECT_FALSE(db.ExisteCampoDB("MA_CUENTAS", "Saldo"));

    EXPECT_TRUE(db.VerCampoDB(" MA_CUENTAS ", " Saldo ", true, "money", false, 0));
    EXPECT_TRUE(db.VerCampoDB("MA_CUENTAS", "Nota", true, "varchar(20)", true));
    EXPECT_TRUE(db.VerCampoDB("MA_CUENTAS", "Nombre", true, "varchar(20)", true));
    EXPECT_TRUE(db.VerCampoDB("NO_EXISTE", "Nota", true, "varchar(20)", true));
    EXPECT_TRUE(db.VerCampoDB("MA_CUENTAS", "Otra", false, "varchar(20)", true));
    EXPECT_EQ(
        server->executedContaining("ALTER"),
        QStringList(
            {"ALTER TABLE dbo. MA_CUENTAS  ADD  Saldo  money Not Null  CONSTRAINT DF_MA_CUENTAS_Saldo DEFAULT (0)",
             "ALTER TABLE dbo.MA_CUENTAS ADD Nota varchar(20) Null "}));

    // an Oracle provider does not look
    db.gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
    EXPECT_TRUE(db.ExisteCampoDB("MA_CUENTAS", "NoExiste"));
}

TEST_F(Statements, ClosingARecordset) {
    server->rules = {{QStringLiteral("FROM T"), OneColumn(QStringLiteral("A"), {1})}};
    ado::Recordset rs;
    QString sql = QStringLiteral("SELECT A FROM T");
    gDB().AbrirRecordset(sql, rs);
    ASSERT_EQ(rs.State(), ado::adStateOpen);
    gDB().CierraRecordset(rs);
    EXPECT_EQ(rs.State(), ado::adStateClosed);
    gDB().CierraRecordset(rs);  // a closed recordset stays as it is
    EXPECT_EQ(rs.State(), ado::adStateClosed);
    EXPECT_TRUE(op.shown().isEmpty());
}

// With the connection closed and no provider errors, AbrirRecordset goes to the reporter box
// without trying to reconnect, and Abort leaves rs closed.
TEST_F(Statements, AClosedConnectionGoesStraightToTheReporter) {
    gDB().gCnn.Close();
    gDB().gCnn.Errors().Clear();
    const int opened = static_cast<int>(server->opened.size());
    op.answers({vb::vbAbort});
    ado::Recordset rs;
    QString sql = QStringLiteral("SELECT A FROM T");
    gDB().AbrirRecordset(sql, rs);
    EXPECT_EQ(rs.State(), ado::adStateClosed);
    ASSERT_EQ(op.shown().size(), 1);
    EXPECT_TRUE(op.shown().first().title.contains(QLatin1String(" - AbrirRecordset Aviso al operador!!! - 5 ")));
    EXPECT_EQ(server->opened.size(), opened) << "no reconnection without provider errors";
}

// ---- Oracle ----------------------------------------------------------------

TEST_F(Statements, OracleConnectionsRewriteAndRunScripts) {
    // On "#ORA", TOP is removed, ISNULL becomes NVL, and a ROWNUM limit is appended. Passing false
    // as the last argument sends the text unchanged. The caller's variable keeps its original text
    // in both cases.
    Open(QStringLiteral("#ORA"));
    server->rules = {
        {QStringLiteral("INSERT "), {}, 1}, {QStringLiteral("UPDATE "), {}, 2}, {QStringLiteral("DELETE "), {}, 3}};

    ado::Recordset rs;
    QString sql = QStringLiteral("SELECT TOP 1 * FROM T WHERE ISNULL(A,0) = 1");
    gDB().AbrirRecordset(sql, rs);
    QString sinConversion = QStringLiteral("SELECT TOP 1 * FROM T");
    gDB().AbrirRecordset(sinConversion, rs, nullptr, 0, 1, -1, false);
    EXPECT_EQ(server->executed,
              QStringList({"SELECT  * FROM T WHERE NVL(A,0) = 1  AND ROWNUM <= 1  ", "SELECT TOP 1 * FROM T"}));
    EXPECT_EQ(sql, "SELECT TOP 1 * FROM T WHERE ISNULL(A,0) = 1") << "the caller keeps the statement it gave";

    long affected = 0;
    // The script is split at its keywords. SET NOCOUNT ON is not sent, and the IF NOT EXISTS guard
    // is dropped while the UPDATE it guards is sent. Counts add up to 1+2+3=6, and the script
    // variable ends empty.
    QString script = QStringLiteral(
        "SET NOCOUNT ON\r\nBEGIN TRANSACTION \r\nINSERT INTO T VALUES (1)\r\n"
        "IF NOT EXISTS (SELECT 1 FROM U) UPDATE U SET A = ISNULL(B,0)\r\nDELETE FROM V\r\n");
    server->executed.clear();
    gDB().EjecutaConsultaSQL(script, affected);
    EXPECT_EQ(server->executed, QStringList({"BEGIN TRANSACTION", "INSERT INTO T VALUES (1)",
                                             "UPDATE U SET A = NVL(B,0)", "DELETE FROM V"}));
    EXPECT_EQ(affected, 6);
    EXPECT_TRUE(script.isEmpty()) << "the script is consumed";

    QString commit = QStringLiteral("COMMIT TRANSACTION");
    EXPECT_EQ(Run(commit), "COMMIT TRANSACTION");
    QString alone = QStringLiteral("SELECT 1 FROM T");
    EXPECT_EQ(Run(alone), QString()) << "text without a keyword is not run";
}

// A failed statement ends the script. The variable is left holding the text from the failed
// statement onward, and only that one error stays in the collection.
TEST_F(Statements, AFailingOracleStatementEndsTheScript) {
    Open(QStringLiteral("#ORA"));
    server->statementError = [](const QString& sql) -> std::optional<ado::Error> {
        if (sql.startsWith(QLatin1String("UPDATE"))) return ProviderError(vb::E_FAIL, QStringLiteral("ORA-00942"));
        return std::nullopt;
    };
    long affected = 0;
    QString script = QStringLiteral("BEGIN TRANSACTION INSERT INTO T VALUES (1) UPDATE U SET A = 1 DELETE FROM V");
    gDB().EjecutaConsultaSQL(script, affected);
    EXPECT_EQ(server->executed, QStringList({"BEGIN TRANSACTION", "INSERT INTO T VALUES (1)", "UPDATE U SET A = 1"}));
    EXPECT_EQ(script, "UPDATE U SET A = 1 DELETE FROM V");
    EXPECT_EQ(gDB().gCnn.Errors().Count(), 1);

    // a lone "no result" notice is not an error
    server->statementError = nullptr;
    gDB().gCnn.Errors().Clear();
    // The GRANT rule returns a notice with error number 265929, and the collection is empty
    // afterwards.
    server->rules = {{QStringLiteral("GRANT "), {}, -1, ProviderError(265929, QStringLiteral("No result"))}};
    QString grant = QStringLiteral("GRANT SELECT ON T TO U");
    gDB().EjecutaConsultaSQL(grant, affected);
    EXPECT_TRUE(gDB().gCnn.Errors().isEmpty());
}

// On SQL Server, ORACLE_Dicc returns the text unchanged. DescartaSentenciaOracle empties a
// statement that begins with IF NOT EXISTS and returns an empty string, and it returns a plain
// INSERT as it is.
TEST_F(Statements, OracleTextsStayAsTheyAreOnSqlServer) {
    EXPECT_EQ(gDB().ORACLE_Dicc("SELECT TOP 1 * FROM T WHERE ISNULL(A,0) = ''"),
              "SELECT TOP 1 * FROM T WHERE ISNULL(A,0) = ''");
    EXPECT_EQ(gDB().ORACLE_Dicc("LEN"), "LEN");
    QString s = QStringLiteral("IF NOT EXISTS (SELECT 1) INSERT INTO T VALUES (1)");
    EXPECT_EQ(DB_Dll::DescartaSentenciaOracle(s), QString());
    EXPECT_TRUE(s.isEmpty());
    QString keep = QStringLiteral("INSERT INTO T VALUES (1)");
    EXPECT_EQ(DB_Dll::DescartaSentenciaOracle(keep), keep);
}

// AdaptarSQLOracle leaves the text alone on SQL Server. On Oracle it turns "TOP 1 *" into a ROWNUM
// limit and "len" into LENGTH, and throws VbError when TOP is followed by a column name instead of
// *.
TEST_F(Statements, TheModuleAdaptationAppendsTheRowLimit) {
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"Select TOP 1 * from MA_CUENTAS", "Select  *  from MA_CUENTAS WHERE ROWNUM <=  1 "},
        {"len", "LENGTH"},
        {"MA_CUENTAS", "MA_CUENTAS"},
        {"SELECT A FROM T", "SELECT A FROM T"},
    };
    EXPECT_EQ(ModGlobal::AdaptarSQLOracle("Select TOP 1 * from T"), "Select TOP 1 * from T") << "SQL Server";
    Open(QStringLiteral("#ORA"));
    for (const auto& c : cases)
        EXPECT_EQ(ModGlobal::AdaptarSQLOracle(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.sql;
    EXPECT_THROW(ModGlobal::AdaptarSQLOracle("SELECT TOP 1 A FROM T"), vb::VbError);
}

}  // namespace
