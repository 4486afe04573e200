// The suite's statements, as its modules write them, run through the translator
// on a plain SQLite database.
#include "platform/tsql/tsql_fixture.h"

#include <QDate>
#include <gtest/gtest.h>

namespace {

using tsqltest::Outcome;
using tsqltest::RawDatabase;
using tsqltest::Rows;

// The corpus tables with their rows.
void loadCorpus(RawDatabase& db) {
    // Schema and data go in as two batches because run translates a whole batch before any of it
    // runs. The data is therefore translated with the tables already created and visible to
    // columnType.
    db.run(QString::fromUtf8(tsqltest::CorpusSchema()));
    db.run(QString::fromUtf8(tsqltest::CorpusData()));
}

// The shared database serves tests that only read or that write rows later checks ignore. Tests
// whose cases write build a fresh RawDatabase for each case.
class CorpusDatabase : public ::testing::Test {
protected:
    void SetUp() override { loadCorpus(db); }
    RawDatabase db;
};

// Lets a braced list of rows become Rows inside EXPECT_EQ, where a bare initializer list cannot be
// deduced.
Rows rows(std::initializer_list<QStringList> r) { return Rows(r); }

TEST_F(CorpusDatabase, StatementsOfTheSuiteReadAndWriteAsOnTheServer) {
    for (const tsqltest::CorpusCase& c : tsqltest::CorpusCases()) {
        SCOPED_TRACE(c.what);
        // A fresh database for each case, since many cases write: deletes, inserts, and an ALTER
        // TABLE would change the rows a later case expects.
        RawDatabase fresh;
        loadCorpus(fresh);
        try {
            const Outcome out = fresh.run(QString::fromUtf8(c.statement));
            // With a check query, the statement's own rows are ignored and the check, run as plain
            // SQLite through query, reads the state it left. Without one, the rows of the batch's
            // last row-returning statement count.
            const Rows got = c.check ? fresh.query(QString::fromUtf8(c.check)) : out.rows;
            EXPECT_EQ(got, c.expected);
        } catch (const std::exception& e) {
            // A failure is recorded rather than rethrown, so one broken case does not stop the
            // loop, and SCOPED_TRACE names the case.
            ADD_FAILURE() << e.what();
        } catch (const ado::tsql::TranslateError& e) {
            ADD_FAILURE() << e.message.toStdString();
        }
    }
}

// The transaction runner sends "BEGIN TRANSACTION " CR CR CR s1 CR s2 CR, then
// the closing statement alone.
TEST_F(CorpusDatabase, TransactionScriptCommitsOrRollsBackInALaterCall) {
    const QString script = tsqltest::TransactionScript();
    const QString state = tsqltest::TransactionState();
    for (const auto& c : tsqltest::TransactionClosings()) {
        SCOPED_TRACE(c.closing);
        RawDatabase fresh;
        loadCorpus(fresh);
        // Each of the script's two statements changes one row: the MV_ASIENTOS insert and the
        // V_TA_CPTE update.
        EXPECT_EQ(fresh.run(script).changes, 2);
        // BEGIN TRANSACTION ran as BEGIN IMMEDIATE and nothing in the batch closed it, so
        // autocommit reads zero.
        EXPECT_FALSE(sqlite3_get_autocommit(fresh.handle())) << "the transaction stays open between the calls";
        fresh.run(QString::fromLatin1(c.closing));
        EXPECT_TRUE(sqlite3_get_autocommit(fresh.handle()));
        // COMMIT must leave {1, 125}, and ROLLBACK must restore the loaded {0, 100}.
        EXPECT_EQ(fresh.query(state), c.after);
    }
}

TEST_F(CorpusDatabase, PlusConcatenatesTextsAndAddsNumbers) {
    // Worked cases: '3' + 4 mixes text and number and adds to 7. Titulo is 0 for this row, so
    // Titulo + 1 is 1. The highest IdFamilia is '21', so appending '-' gives "21-".
    const struct {
        const char* expression;
        const char* expected;
    } cases[] = {
        {"'0001' + '00000001' + 'X'", "000100000001X"},
        {"1 + 2", "3"},
        {"2.5 + 1", "3.5"},
        {"'3' + 4", "7"},                                // text and number: a number
        {"Codigo + ' - ' + Descripcion", "1.1.01 - Caja en pesos"},
        {"Titulo + 1", "1"},                             // a bit column is a number
        {"LTRIM(Codigo) + CodigoOpcional", "1.1.01CAJA"},
        {"(SELECT MAX(IdFamilia) FROM V_TA_FAMILIAS) + '-'", "21-"},
        {"ISNULL(MedioDePago, '') + 'x'", "EFx"},
        {"@x + 'a'", "NULL"},                           // an unknown operand decides at run time
        {"NULL + 'a'", "NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        // Every expression is read from the single row with Codigo '1.1.01': CodigoOpcional
        // 'CAJA', Descripcion 'Caja en pesos', MedioDePago 'EF', Titulo 0.
        const QString sql = QStringLiteral("SELECT %1 FROM MA_CUENTAS WHERE Codigo = '1.1.01'").arg(QLatin1String(c.expression));
        try {
            EXPECT_EQ(db.run(sql).rows, rows({{QLatin1String(c.expected)}}));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(CorpusDatabase, TextComparesWithoutCaseAndTrailingBlanks) {
    // The conditions cover trailing blanks ignored on both sides of =, leading blanks kept, case
    // ignored but accents kept, and LIKE trimming only the value. For example, 'abc   ' LIKE 'abc'
    // holds, but 'abc' LIKE 'abc ' does not.
    const struct {
        const char* condition;
        bool holds;
    } cases[] = {
        {"'abc ' = 'ABC'", true},
        {"' abc' = 'abc'", false},
        {"'abc' <> 'ABC  '", false},
        {"'a' < 'B'", true},
        {"'ÁRBOL' = 'árbol'", true},                      // accented letters ignore case too
        {"'arbol' = 'árbol'", false},                     // but accents count
        {"'abc' LIKE 'AB%'", true},
        {"'abc   ' LIKE 'abc'", true},                    // the value's trailing blanks do not count
        {"'abc' LIKE 'abc '", false},                     // the pattern's do
        {"'a_c' LIKE 'a[_]c'", true},
        {"'abc' LIKE '[a-b]bc'", true},
        {"'xbc' LIKE '[^x]bc'", false},
        {"LTRIM(RTRIM(Codigo)) = '1.1.01 '", true},
        {"Codigo + 'X' = '1.1.01x'", true},
        {"Codigo IN ('x', '1.1.01  ')", true},
        {"UPPER(Descripcion) IN ('CAJA EN PESOS')", true},
        {"Descripcion BETWEEN 'caja' AND 'CAJB'", true},
        {"CASE LTRIM(Codigo) WHEN '1.1.01 ' THEN 1 ELSE 0 END = 1", true},
        {"LEN(Codigo) = '6'", true},                      // a text against a number is read as a number
        {"Titulo = '0'", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.condition);
        // COUNT(*) over the one '1.1.01' row with the condition added gives 1 when the condition
        // holds and 0 when it does not.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM MA_CUENTAS WHERE Codigo = '1.1.01' AND %1")
                                .arg(QString::fromUtf8(c.condition));
        try {
            EXPECT_EQ(db.run(sql).rows, rows({{c.holds ? "1" : "0"}}));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // Grouping, ordering, DISTINCT, MIN and MAX follow the same rule, on columns
    // and on expressions alike.
    db.run(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('ana  ', 'T2')"));
    db.run(QStringLiteral("INSERT INTO TA_TAREAS (USUARIO, TAREA) VALUES ('Bea', 'T3')"));
    // The new 'ana  ' differs from the loaded 'ANA' only in case and trailing blanks, so they
    // group together. With 'Bea' that makes two groups.
    EXPECT_EQ(db.run(QStringLiteral("SELECT USUARIO FROM TA_TAREAS GROUP BY USUARIO ORDER BY USUARIO")).rows.size(), 2);
    // TA_TAREAS now holds 'ANA', 'ana  ' and 'Bea', which count as two distinct values. MAX and a
    // descending TOP 1 give 'Bea' because, without case, 'b' sorts after 'a'. 'BEA ' and 'bea'
    // each match only that row.
    const struct {
        const char* query;
        const char* expected;
    } sets[] = {
        {"SELECT COUNT(DISTINCT USUARIO) FROM TA_TAREAS", "2"},
        {"SELECT COUNT(DISTINCT LTRIM(USUARIO)) FROM TA_TAREAS", "2"},
        {"SELECT COUNT(*) FROM (SELECT DISTINCT LTRIM(USUARIO) AS u FROM TA_TAREAS) d", "2"},
        {"SELECT COUNT(*) FROM (SELECT LTRIM(USUARIO) AS u FROM TA_TAREAS GROUP BY LTRIM(USUARIO)) d", "2"},
        {"SELECT MAX(LTRIM(USUARIO)) FROM TA_TAREAS", "Bea"},
        {"SELECT TOP 1 LTRIM(USUARIO) FROM TA_TAREAS ORDER BY LTRIM(USUARIO) DESC", "Bea"},
        {"SELECT TOP 1 LTRIM(USUARIO) AS USUARIO FROM TA_TAREAS ORDER BY USUARIO DESC", "Bea"},
        {"SELECT COUNT(*) FROM (SELECT LTRIM(USUARIO) AS u FROM TA_TAREAS) d WHERE d.u = 'BEA '", "1"},
        {"SELECT COUNT(*) FROM TA_TAREAS WHERE 'bea' IN (USUARIO)", "1"},
    };
    for (const auto& c : sets) {
        SCOPED_TRACE(c.query);
        try {
            EXPECT_EQ(db.run(QString::fromUtf8(c.query)).rows, rows({{c.expected}}));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(CorpusDatabase, DayFirstDatesAreStoredAsIso) {
    const struct {
        const char* written;
        const char* stored;
    } cases[] = {
        {"05/03/2024", "2024-03-05 00:00:00"},
        {"5/3/24 08:05", "2024-03-05 08:05:00"},
        {"05/03/49 23:59", "2049-03-05 23:59:00"},
        {"05/03/50", "1950-03-05 00:00:00"},
        {"31/12/2024 23:59:58", "2024-12-31 23:59:58"},
        {"2024-03-05", "2024-03-05 00:00:00"},
        {"", "1900-01-01 00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // Only the schema is loaded, so each case's inserted row is the only row of V_MV_FALTANTES
        // and the reads need no filter.
        RawDatabase fresh;
        fresh.run(QString::fromUtf8(tsqltest::CorpusSchema()));
        // Two-digit years below 50 go to the 2000s and 50 and above to the 1900s. An empty text
        // stores as 1900-01-01 00:00:00.
        fresh.run(QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora, IdArticulo) VALUES ('%1', 'A')").arg(QLatin1String(c.written)));
        EXPECT_EQ(fresh.query(QStringLiteral("SELECT FechaHora FROM V_MV_FALTANTES")), rows({{c.stored}}));
        // Reads compare in the same form, in UPDATE and WHERE alike.
        fresh.run(QStringLiteral("UPDATE V_MV_FALTANTES SET Descripcion = 'hit' WHERE FechaHora = '%1'").arg(QLatin1String(c.written)));
        // 'hit' shows that the UPDATE's WHERE, written in the same day-first text, compared in the
        // stored form and found the row.
        EXPECT_EQ(fresh.query(QStringLiteral("SELECT Descripcion FROM V_MV_FALTANTES")), rows({{"hit"}}));
    }
    // A text that is no date fails as the server's conversion does, and writes nothing.
    EXPECT_THROW(db.run(QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora) VALUES ('31/02/2024')")), std::runtime_error);
    // The corpus data puts no rows in V_MV_FALTANTES, so 0 shows that the failed insert left
    // nothing behind.
    EXPECT_EQ(db.query(QStringLiteral("SELECT COUNT(*) FROM V_MV_FALTANTES")), rows({{"0"}}));
}

TEST_F(CorpusDatabase, DeclaredWidthsAndKeysHold) {
    // Too long for varchar(4): the width check fails (the engine reports it as 8152).
    try {
        // CODIGO '  02' fits and is not yet used, so only PDV '12345', five characters for
        // varchar(4), can fail.
        db.run(QStringLiteral("INSERT INTO V_TA_UNIDADNEGOCIO (CODIGO, PDV) VALUES ('  02', '12345')"));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("CHECK constraint failed"), std::string::npos) << e.what();
    }
    // A key that differs only in case or trailing blanks is a duplicate.
    EXPECT_THROW(db.run(QStringLiteral("INSERT INTO V_TA_UNIDADNEGOCIO (CODIGO, PDV) VALUES ('  01 ', '2')")), std::runtime_error);
    // 'ANA' collides with the loaded 'ana', the primary key of TA_USUARIOS. On the line before, '
    // 01 ' collides with '  01' in the same way.
    EXPECT_THROW(db.run(QStringLiteral("INSERT INTO TA_USUARIOS (Nombre) VALUES ('ANA')")), std::runtime_error);
}

TEST_F(CorpusDatabase, UnfilledPlaceholdersAreRefusedBeforeAnythingRuns) {
    const char* statements[] = {
        "INSERT INTO MV_ASIENTOSCCOSTO (PERIODO,[NUMERO ASIENTO],[DEBE-HABER],Tipo_Reg,Moneda,Fecha,MES_OPERATIVO,CUENTA,"
        "SECUENCIA,CCosto,Porcentaje,Importe) VALUES ('2024',@@@@9999,'D','1','   1','05/03/2024',3,'1.1.01', 1,'CC1',50,10)",
        "INSERT INTO MV_ASIENTOSCCOSTO (PERIODO,[NUMERO ASIENTO],[DEBE-HABER],Tipo_Reg,Moneda,Fecha,MES_OPERATIVO,CUENTA,"
        "SECUENCIA,CCosto,Porcentaje,Importe) VALUES ('2024',78,'D','1','   1','05/03/2024',3,'1.1.01',@@@@8888,'CC1',50,10)",
    };
    for (const char* s : statements) {
        // Shaped like the transaction runner's text: BEGIN TRANSACTION, a DELETE that would empty
        // AUX_MV_CPTE, then an insert that still holds an @@@@ placeholder, each followed by CR.
        const QString script = QStringLiteral("BEGIN TRANSACTION \r\r\rDELETE AUX_MV_CPTE\r") + QLatin1String(s) + QLatin1Char('\r');
        try {
            // The refusal comes while the whole batch is translated, so it throws before BEGIN or
            // DELETE runs.
            db.run(script);
            ADD_FAILURE() << "ran: " << s;
        } catch (const ado::tsql::TranslateError& e) {
            EXPECT_EQ(e.nativeError, 137);
        }
        // Autocommit on means no transaction was left open. A count of 1 means the corpus row of
        // AUX_MV_CPTE was not deleted.
        EXPECT_TRUE(sqlite3_get_autocommit(db.handle()));
        EXPECT_EQ(db.query(QStringLiteral("SELECT COUNT(*) FROM AUX_MV_CPTE")), rows({{"1"}}));
    }
}

}  // namespace
