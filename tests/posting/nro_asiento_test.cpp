// The accounting-entry number of an operative month, period and record type.
#include "posting/numeracion.h"
#include "posting/posting_db_test.h"

namespace {

using NroAsiento = postingtest::DatabaseTest;

// Type code used by the blank-type test below; the test expects a call with a blank type to share
// one numbering sequence with rows of this type and with rows of blank type.
const QString kTipoCompartido = QString(QChar(0xFF)) + QStringLiteral("RS");

TEST_F(NroAsiento, ProposesPastBothTables) {
    // The proposal is one past the entry table's maximum, and if the cost-centre table already
    // holds that number, one past the cost-centre maximum. For example, entries {41} give 42; if
    // the cost-centre rows are {42, 57}, 42 is taken, so the result is 57 + 1 = 58.
    const struct {
        const char* nombre;
        QList<int> asientos;  // entry numbers of month 3, period 2021, type CP
        QList<int> ccosto;
        long esperado;
    } casos[] = {
        {"no lines", {}, {}, 1},
        {"entry maximum 41", {12, 41}, {}, 42},
        {"candidate free in cost centres", {41}, {40, 43}, 42},
        {"candidate taken in cost centres", {41}, {42, 57}, 58},
        {"only cost-centre lines", {}, {1, 2, 3}, 4},
    };
    for (const auto& c : casos) {
        // Both tables are emptied before each case, so every case sees only its own rows plus the
        // three foreign lines added below.
        Exec(QStringLiteral("DELETE FROM MV_ASIENTOS"));
        Exec(QStringLiteral("DELETE FROM MV_ASIENTOSCCOSTO"));
        for (int n : c.asientos)
            Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (MES_OPERATIVO, PERIODO, TIPO_REG, [NUMERO ASIENTO]) "
                                "VALUES (3, '2021', 'CP', %1)").arg(n));
        for (int n : c.ccosto)
            Exec(QStringLiteral("INSERT INTO MV_ASIENTOSCCOSTO (MES_OPERATIVO, PERIODO, TIPO_REG, [NUMERO ASIENTO]) "
                                "VALUES (3, '2021', 'CP', %1)").arg(n));
        // Lines of other months, periods and types never count.
        Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (MES_OPERATIVO, PERIODO, TIPO_REG, [NUMERO ASIENTO]) "
                            "VALUES (4, '2021', 'CP', 900), (3, '2020', 'CP', 901), (3, '2021', 'VT', 902)"));
        // The type is passed as " CP " yet matches rows stored as 'CP'. The foreign lines numbered
        // 900 to 902 would exceed every expected result if month, period or type were ignored.
        EXPECT_EQ(ast::ObtieneNroAsiento(3, QStringLiteral("2021"), QStringLiteral(" CP ")), c.esperado) << c.nombre;
    }
    // No case may raise a message box to the operator.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(NroAsiento, BlankTypeSharesTheSequenceOfTypeRS) {
    Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (MES_OPERATIVO, PERIODO, TIPO_REG, [NUMERO ASIENTO]) VALUES "
                        "(1, '2021', %1, 7), (1, '2021', '', 9), (1, '2021', 'CP', 30)")
             .arg(postingtest::Q(kTipoCompartido)));
    // The rows of blank type reach 9, so the proposal is 10.
    EXPECT_EQ(ast::ObtieneNroAsiento(1, QStringLiteral("2021"), QString()), 10);
    // The CP row's 30 gives 31, so rows of the other types do not count for CP.
    EXPECT_EQ(ast::ObtieneNroAsiento(1, QStringLiteral("2021"), QStringLiteral("CP")), 31);
}

TEST_F(NroAsiento, PeriodThatIsNotNumericComparesWithZero) {
    Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (MES_OPERATIVO, PERIODO, TIPO_REG, [NUMERO ASIENTO]) "
                        "VALUES (2, '0', 'CP', 5), (2, '2021', 'CP', 80)"));
    // An empty, blank or non-numeric period is matched against the row stored with period '0'
    // (entry 5), giving 6. The 2021 row's 80 is never used.
    for (const char* periodo : {"", "   ", "abc"})
        EXPECT_EQ(ast::ObtieneNroAsiento(2, QLatin1String(periodo), QStringLiteral("CP")), 6) << periodo;
}

TEST_F(NroAsiento, AnErrorLeftByTheOperatorGivesZero) {
    // Without the cost-centre table, the second lookup fails and the error goes to the operator's
    // dialog.
    Exec(QStringLiteral("DROP TABLE MV_ASIENTOSCCOSTO"));
    operator_.fallback(vb::vbAbort);
    EXPECT_EQ(ast::ObtieneNroAsiento(3, QStringLiteral("2021"), QStringLiteral("CP")), 0);
    EXPECT_FALSE(operator_.shown().isEmpty());

    operator_.fallback(vb::vbIgnore);  // going on keeps the candidate from the entry table
    // Nothing was inserted in the entry table, so the kept candidate is 1.
    EXPECT_EQ(ast::ObtieneNroAsiento(3, QStringLiteral("2021"), QStringLiteral("CP")), 1);
}

}  // namespace
