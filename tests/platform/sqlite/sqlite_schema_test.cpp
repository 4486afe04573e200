// db/schema.sql and db/demo.sql: the conventions the engine relies on, and the
// demo company loading through the stand-in.
#include "platform/ado/engine.h"
#include "platform/sqlite/testing/test_database.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Lines starting with a column name, bare or in brackets, and a char, varchar or text type
// (optionally N-prefixed, optionally with a width) are matched. Capture 1 is the name, 3 the width
// and 4 the rest of the line.
TEST(Schema, EveryTextColumnHasTheCollationAndItsWidthCheck) {
    const QString schema = ado::testing::detail::readSource(QStringLiteral("db/schema.sql"));
    static const QRegularExpression column(
        QStringLiteral("^\\s*(\\[[^\\]]+\\]|\\w+)\\s+(n?varchar|n?char|n?text)\\b(?:\\((\\d+|max)\\))?(.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    int checked = 0;
    for (auto it = column.globalMatch(schema); it.hasNext();) {
        const auto m = it.next();
        const QString name = m.captured(1);
        const QString width = m.captured(3);
        const QString rest = m.captured(4);
        SCOPED_TRACE(m.captured(0).toStdString());
        EXPECT_TRUE(rest.contains(QLatin1String("COLLATE CI_AS")));
        if (!width.isEmpty() && width.compare(QLatin1String("max"), Qt::CaseInsensitive) != 0) {
            // Only a numeric width needs a check, written with the name exactly as captured. For
            // example, "Codigo varchar(20)" must carry "CHECK (length(Codigo) <= 20)".
            EXPECT_TRUE(rest.contains(QStringLiteral("CHECK (length(%1) <= %2)").arg(name, width)));
        }
        ++checked;
    }
    // Without this, a pattern that matched nothing would pass.
    EXPECT_GT(checked, 0);
}

TEST(Schema, RestrictedViewsLeaveConfidentialAccountsOut) {
    testsupport::AppHome home;
    ado::Connection cn;
    cn.Open(ado::testing::CreateTestDatabase().connectionString());
    cn.Execute("INSERT INTO MA_CUENTAS (Codigo, Descripcion) VALUES ('1', 'Caja'); "
               "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Confidencial) VALUES ('9', 'Sueldos directorio', 1); "
               "INSERT INTO MV_ASIENTOS (Cuenta, Importe) VALUES ('1', 10); INSERT INTO MV_ASIENTOS (Cuenta, Importe) VALUES ('9', 20)");
    struct Case {
        const char* sql;
        int rows;
    };
    // Each base table holds both rows, and each SS_ view holds only the row not tied to the
    // account flagged Confidencial.
    const Case cases[] = {
        {"SELECT count(*) FROM MA_CUENTAS", 2},
        {"SELECT count(*) FROM SS_MA_CUENTAS", 1},
        {"SELECT count(*) FROM MV_ASIENTOS", 2},
        {"SELECT count(*) FROM SS_MV_ASIENTOS", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(cn.Execute(QString::fromLatin1(c.sql))->value(0), c.rows);
    }
}

TEST(Demo, TheSampleCompanyLoadsThroughTheStandIn) {
    testsupport::AppHome home;
    ado::testing::TestDatabaseOptions options;
    options.demo = true;
    ado::Connection cn;
    cn.Open(ado::testing::CreateTestDatabase(options).connectionString());
    // The demo load must give MVDEMO the Administrador flag, and must leave three providers not
    // dropped and five accounts with payment means EF, CH or DB.
    auto rs = cn.Execute("SELECT Administrador FROM ta_usuarios with(nolock) where Nombre = 'MVDEMO'");
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->value(0), 1);
    EXPECT_EQ(cn.Execute("SELECT count(*) FROM VT_PROVEEDORES with(nolock) WHERE Dada_De_Baja = 0")->value(0), 3);
    EXPECT_EQ(cn.Execute("SELECT count(*) FROM MA_CUENTAS with(nolock) WHERE MedioDePago IN ('EF','CH','DB')")->value(0), 5);
}

}  // namespace
