/*
 * Checks the rewriting of SQL Server text into Oracle form: OracleDicc for single statements,
 * LimpiarScriptOracle for batch scripts, and PosicionPalabraClave and TransaccionDeConexion for
 * cutting scripts and mapping transaction statements back. Every case compares the exact output,
 * so blanks left behind by removed words are part of the expected text. The fixture fixes the
 * regional short date format first, because the date literal cases depend on it.
 */
#include "data/oracle_dialect.h"
#include "platform/vb/testing/regional.h"

#include <gtest/gtest.h>

#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"

namespace {

class OracleDialect : public ::testing::Test {
protected:
    // Day-first order makes '31/12/2020' a date and matches the 'DD/MM/YYYY' mask written in the
    // expected TO_DATE calls.
    void SetUp() override {
        vb::RegionalSettings r;
        r.shortDateFormat = QStringLiteral("dd/MM/yyyy");
        vb::RegionalSettings::Set(r);
    }
    // Restores the settings so the day-first format does not carry over into tests that run later.
    void TearDown() override { vb::testing::ResetRegionalSettings(); }
};

// The cases show that function names match in any letter case ('len'), a table name such as
// MA_CUENTAS stays, '1/2/2020' is padded to '01/02/2020' inside TO_DATE, and a comparison with ''
// becomes IS NULL in the WHERE part while the one inside CASE stays.
TEST_F(OracleDialect, StatementsAreRewrittenByText) {
    const struct {
        const char* sql;
        const char* expected;
    } cases[] = {
        {"LEN", "LENGTH"},
        {"len", "LENGTH"},
        {"MA_CUENTAS", "MA_CUENTAS"},
        {"SELECT [Nombre Largo] FROM T WHERE A = 1", "SELECT \"Nombre Largo\" FROM T WHERE A = 1"},
        {"SELECT * FROM T WHERE F = '31/12/2020'", "SELECT * FROM T WHERE F = TO_DATE('31/12/2020','DD/MM/YYYY')"},
        {"SELECT * FROM T WHERE F >= '1/2/2020' AND G <= '1/2/2020'",
         "SELECT * FROM T WHERE F >= TO_DATE('01/02/2020','DD/MM/YYYY') AND G <= TO_DATE('01/02/2020','DD/MM/YYYY')"},
        {"SELECT * FROM T WHERE F = TO_DATE('31/12/2020','DD/MM/YYYY')",
         "SELECT * FROM T WHERE F = TO_DATE('31/12/2020','DD/MM/YYYY')"},
        {"SELECT * FROM T WHERE C = 'abc'", "SELECT * FROM T WHERE C = 'abc'"},
        {"SELECT ISNULL(A,0), SUBSTRING(B,1,2) FROM T", "SELECT NVL(A,0), SUBSTR(B,1,2) FROM T"},
        {"SELECT A FROM T WHERE B = ''", "SELECT A FROM T WHERE B  IS NULL "},
        {"SELECT CASE WHEN X = '' THEN 1 END FROM T WHERE B=''",
         "SELECT CASE WHEN X = '' THEN 1 END FROM T WHERE B IS NULL "},
        {"SELECT LEN (X), len(Y) FROM T", "SELECT LENGTH(X), LENGTH(Y) FROM T"},
        {"SELECT CONVERT(NVARCHAR,F,103), CONVERT(INT,N) FROM T",
         "SELECT TO_CHAR(F,'DD/MM/YYYY'), TO_NUMBER(N) FROM T"},
        {"SELECT X FROM T WHERE N = 103", "SELECT X FROM T WHERE N = 103"},
        {"SELECT Charindex('a',X) FROM T", "SELECT InStr('a',X) FROM T"},
        // the row limit lands behind the condition and before GROUP BY / ORDER BY
        {"SELECT TOP 1 * FROM T", "SELECT  * FROM T  WHERE ROWNUM <= 1  "},
        {"SELECT TOP 5 * FROM T WHERE A = 1 ORDER BY B", "SELECT  * FROM T WHERE A = 1    AND ROWNUM <= 5  ORDER BY B"},
        {"SELECT TOP 3 A, COUNT(*) FROM T GROUP BY A ORDER BY A",
         "SELECT  A, COUNT(*) FROM T    WHERE ROWNUM <= 3  GROUP BY A ORDER BY A "},
    };
    // Streaming c.sql names the failing input, since the loop keeps going after a mismatch.
    for (const auto& c : cases)
        EXPECT_EQ(data::OracleDicc(QString::fromUtf8(c.sql)), QString::fromUtf8(c.expected)) << c.sql;
}

// An unterminated quote and a TOP that does not follow SELECT both raise VB error 5. Reaching
// ADD_FAILURE means the call returned instead of raising.
TEST_F(OracleDialect, UnfinishedTextsRaise) {
    for (const char* sql : {"SELECT * FROM T WHERE A = 'x", "SELECT A FROM T top 5"}) {
        try {
            data::OracleDicc(QString::fromUtf8(sql));
            ADD_FAILURE() << "no error for " << sql;
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number, 5) << sql;
        }
    }
}

// CRLF line ends come out as LF, and SET NOCOUNT lines shrink to a blank. GO is removed both on
// its own line and inside a line, joining the statements on either side with one blank.
TEST_F(OracleDialect, ScriptsLoseTheirBatchSyntax) {
    EXPECT_EQ(data::LimpiarScriptOracle(
                  QStringLiteral("SET NOCOUNT ON\r\nBEGIN TRANSACTION \r\nINSERT INTO T VALUES (1)\r\nGO\r\n"
                                 "UPDATE T SET A = 2 GO DELETE FROM T\r\nSET NOCOUNT OFF")),
              QStringLiteral(" \nSET TRANSACTION  \nINSERT INTO T VALUES (1) UPDATE T SET A = 2 DELETE FROM T \n"));
    EXPECT_EQ(data::LimpiarScriptOracle(QStringLiteral("commit trans")), QStringLiteral("COMMIT"));
    EXPECT_EQ(data::LimpiarScriptOracle(QStringLiteral("ROLLBACK TRANSACTION")), QStringLiteral("ROLLBACK"));
}

TEST_F(OracleDialect, KeywordsCutScripts) {
    const QString s = QStringLiteral("xx insert INTO A VALUES (1) IF NOT EXISTS (SELECT 1) update B SET C=1 GRANT X");
    // The search starts at the given index and matches any letter case. From 4 it passes INTO and
    // VALUES and lands on IF NOT, and starting one past GRANT finds nothing.
    EXPECT_EQ(data::PosicionPalabraClave(s, 0), 3);
    EXPECT_EQ(data::PosicionPalabraClave(s, 4), s.indexOf(QLatin1String("IF NOT")));
    EXPECT_EQ(data::PosicionPalabraClave(s, s.indexOf(QLatin1String("GRANT")) + 1), -1);
    EXPECT_EQ(data::TransaccionDeConexion(QStringLiteral("set transaction")), QStringLiteral("BEGIN TRANSACTION"));
    EXPECT_EQ(data::TransaccionDeConexion(QStringLiteral("COMMIT")), QStringLiteral("COMMIT TRANSACTION"));
    EXPECT_EQ(data::TransaccionDeConexion(QStringLiteral("Rollback")), QStringLiteral("ROLLBACK TRANSACTION"));
    // Text other than a bare transaction word, even COMMIT with more after it, maps to a null
    // QString.
    EXPECT_EQ(data::TransaccionDeConexion(QStringLiteral("COMMIT X")), QString());
}

}  // namespace
