/*
 * Checks AplicarVistasRestringidas, which renames confidential tables in a statement to their SS_
 * restricted views. It leaves them alone when the caller is an administrator, when the statement
 * reads the accounting entries with confidentiality off, or when the calling program keeps that
 * table. An @Admin_ marker before a name, in any letter case, is removed and keeps the real table
 * for anyone. Only the statement's own words count: quoted texts and comments stay as written and
 * trigger nothing. Each result also goes through a second pass, which must change nothing.
 */
#include "data/restricted_views.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: the input, the administrator flag, the confidentiality flag and the exact
// text expected.
struct Case {
    const char* sql;
    bool esAdmin;
    bool confidencialidad;
    const char* expected;
};

TEST(RestrictedViews, ConfidentialTablesBecomeTheirViews) {
    // In these cases a name is renamed with a blank, comma, parenthesis or brace before it and a
    // blank or point after it. At the very end of the text, after a tab, in brackets or behind a
    // schema prefix it stays. MV_ASIENTOSCCOSTO exempts a statement just as MV_ASIENTOS does.
    // AC_CUENTASDIARIO_CCOSTO maps to a view whose name is spelled differently, so the view name
    // is not always the prefix plus the table name.
    const Case cases[] = {
        // administrators read the real tables; the marker goes
        {"SELECT * FROM @ADMIN_V_TA_CAJAS WHERE X=1", true, false, "SELECT * FROM V_TA_CAJAS WHERE X=1"},
        {"SELECT * FROM MA_CUENTAS WHERE X=1", true, true, "SELECT * FROM MA_CUENTAS WHERE X=1"},
        // the accounting entries restrict nothing unless confidentiality is on
        {"SELECT * FROM MV_ASIENTOS A INNER JOIN MA_CUENTAS C ON A.C=C.C", false, false,
         "SELECT * FROM MV_ASIENTOS A INNER JOIN MA_CUENTAS C ON A.C=C.C"},
        {"SELECT * FROM MV_ASIENTOS A INNER JOIN MA_CUENTAS C ON A.C=C.C", false, true,
         "SELECT * FROM SS_MV_ASIENTOS A INNER JOIN SS_MA_CUENTAS C ON A.C=C.C"},
        {"SELECT * FROM MV_ASIENTOSCCOSTO X, MA_CUENTAS C WHERE 1=1", false, false,
         "SELECT * FROM MV_ASIENTOSCCOSTO X, MA_CUENTAS C WHERE 1=1"},
        {"SELECT * FROM MA_CUENTAS WHERE X=1", false, false, "SELECT * FROM SS_MA_CUENTAS WHERE X=1"},
        {"select * from ma_cuentas where x=1", false, false, "select * from SS_MA_CUENTAS where x=1"},
        // the contexts of a name
        {"SELECT MA_CUENTAS.Nombre,MA_CUENTAS.Id FROM MA_CUENTAS WHERE (MA_CUENTAS.Id=1)", false, false,
         "SELECT SS_MA_CUENTAS.Nombre,SS_MA_CUENTAS.Id FROM SS_MA_CUENTAS WHERE (SS_MA_CUENTAS.Id=1)"},
        {"SELECT * FROM (MA_CUENTAS X) WHERE 1=1", false, false, "SELECT * FROM (SS_MA_CUENTAS X) WHERE 1=1"},
        {"{MA_CUENTAS.Nombre} = 'x' AND {V_TA_CAJAS.Id} = 1", false, false,
         "{SS_MA_CUENTAS.Nombre} = 'x' AND {V_TA_CAJAS.Id} = 1"},
        {"SELECT * FROM MA_CUENTAS", false, false, "SELECT * FROM MA_CUENTAS"},
        {"SELECT * FROM\tMA_CUENTAS WHERE 1=1", false, false, "SELECT * FROM\tMA_CUENTAS WHERE 1=1"},
        {"SELECT * FROM [MA_CUENTAS] WHERE 1=1", false, false, "SELECT * FROM [MA_CUENTAS] WHERE 1=1"},
        {"SELECT * FROM dbo.MA_CUENTAS WHERE 1=1", false, false, "SELECT * FROM dbo.MA_CUENTAS WHERE 1=1"},
        // the marker keeps the real table for anybody
        {"INSERT INTO @Admin_MA_CUENTAS (IdCuenta) VALUES ('1')", false, false,
         "INSERT INTO MA_CUENTAS (IdCuenta) VALUES ('1')"},
        {"SELECT * FROM @admin_V_TA_CAJAS , V_TA_CAJAS WHERE 1=1", false, false,
         "SELECT * FROM V_TA_CAJAS , SS_V_TA_CAJAS WHERE 1=1"},
        // only the statement's own words count: quoted texts and comments are left
        // as they are and make no exception
        {"SELECT * FROM MA_CUENTAS WHERE Descripcion LIKE '%[MV_ASIENTOS]%'", false, false,
         "SELECT * FROM SS_MA_CUENTAS WHERE Descripcion LIKE '%[MV_ASIENTOS]%'"},
        {"SELECT * FROM MA_CUENTAS WHERE D <> N'O''MV_ASIENTOS' -- MV_ASIENTOS", false, false,
         "SELECT * FROM SS_MA_CUENTAS WHERE D <> N'O''MV_ASIENTOS' -- MV_ASIENTOS"},
        {"/* MV_ASIENTOS /* nested */ */ SELECT * FROM MA_CUENTAS WHERE 1=1", false, false,
         "/* MV_ASIENTOS /* nested */ */ SELECT * FROM SS_MA_CUENTAS WHERE 1=1"},
        {"SELECT * FROM V_TA_CAJAS WHERE Nota = ' MA_CUENTAS ' AND X = 1 /* (MA_CUENTAS.Id */", false, false,
         "SELECT * FROM SS_V_TA_CAJAS WHERE Nota = ' MA_CUENTAS ' AND X = 1 /* (MA_CUENTAS.Id */"},
        {"SELECT * FROM [MV_ASIENTOS] A , MA_CUENTAS C WHERE 1=1", false, false,
         "SELECT * FROM [MV_ASIENTOS] A , MA_CUENTAS C WHERE 1=1"},
        // a marker's letters in a quoted text or a comment are no marker: they stay
        {"SELECT * FROM MA_CUENTAS WHERE D = '@Admin_x' AND 1=1", false, false,
         "SELECT * FROM SS_MA_CUENTAS WHERE D = '@Admin_x' AND 1=1"},
        {"UPDATE @Admin_MA_CUENTAS SET D = 'a@Admin_' WHERE 1=1 -- @admin_", true, false,
         "UPDATE MA_CUENTAS SET D = 'a@Admin_' WHERE 1=1 -- @admin_"},
        {"SELECT * FROM @Admin_V_TA_FAMILIAS , V_TA_FAMILIAS WHERE D LIKE N'%@ADMIN_%' AND 1=1", false, false,
         "SELECT * FROM V_TA_FAMILIAS , SS_V_TA_FAMILIAS WHERE D LIKE N'%@ADMIN_%' AND 1=1"},
        {"SELECT * FROM MV_ASIENTOS WHERE D = '@Admin_' AND 1=1", false, false,
         "SELECT * FROM MV_ASIENTOS WHERE D = '@Admin_' AND 1=1"},
        // the other groups
        {"SELECT * FROM V_TA_DEPOSITO D, V_TA_FAMILIAS F WHERE 1=1", false, false,
         "SELECT * FROM SS_V_TA_DEPOSITO D, SS_V_TA_FAMILIAS F WHERE 1=1"},
        {"SELECT * FROM AC_CUENTASDIARIO X WHERE 1=1", false, false, "SELECT * FROM SS_AC_CUENTASDIARIO X WHERE 1=1"},
        {"SELECT * FROM AC_CUENTASDIARIO_CCOSTO X WHERE 1=1", false, false,
         "SELECT * FROM SS_AC_CUENTAS_DIARIO_CCOSTO X WHERE 1=1"},
    };
    for (const Case& c : cases) {
        // Every case runs as program MvPagos, which keeps none of the tables used here. So only
        // the two flags and the markers decide the outcome.
        const QString out = data::AplicarVistasRestringidas(QString::fromUtf8(c.sql), c.esAdmin, c.confidencialidad,
                                                            QStringLiteral("MvPagos"));
        EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.sql;
        // a rewritten text does not change again (a removed marker did its work once)
        if (!QString::fromUtf8(c.sql).contains(QLatin1Char('@'))) {
            EXPECT_EQ(data::AplicarVistasRestringidas(out, c.esAdmin, c.confidencialidad, QStringLiteral("MvPagos")),
                      out)
                << c.sql;
        }
    }
}

// The same statement from two other programs: fichastock keeps V_TA_DEPOSITO and ListaPrecios
// keeps V_TA_FAMILIAS. MA_CUENTAS is renamed for both, so each program's exemption reaches only
// its own tables.
TEST(RestrictedViews, SiblingProgramsKeepTheirExemptTables) {
    const QString sql = QStringLiteral("SELECT * FROM V_TA_DEPOSITO D, V_TA_FAMILIAS F, MA_CUENTAS C WHERE 1=1");
    EXPECT_EQ(data::AplicarVistasRestringidas(sql, false, false, QStringLiteral("fichastock")),
              "SELECT * FROM V_TA_DEPOSITO D, SS_V_TA_FAMILIAS F, SS_MA_CUENTAS C WHERE 1=1");
    EXPECT_EQ(data::AplicarVistasRestringidas(sql, false, false, QStringLiteral("ListaPrecios")),
              "SELECT * FROM SS_V_TA_DEPOSITO D, V_TA_FAMILIAS F, SS_MA_CUENTAS C WHERE 1=1");
}

}  // namespace
