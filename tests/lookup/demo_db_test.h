#pragma once
// Test fixture of the lookups over the demo company: db/schema.sql with the
// lookup tests' rows, then db/demo.sql, in the test's own application folder;
// the main data-access object connected as an administrator, a scripted operator
// and a second connection for arranging and inspecting rows (the helpers of
// LookupDatabaseTest).
#include "lookup/lookup_db_test.h"

namespace lookuptest {

class DemoDatabaseTest : public LookupDatabaseTest {
protected:
    ado::testing::TestDatabaseOptions DatabaseOptions() const override {
        ado::testing::TestDatabaseOptions options = LookupDatabaseTest::DatabaseOptions();
        options.name = QStringLiteral("demo");
        options.demo = true;
        return options;
    }

    // The lookup driver with the default definition file of the program folder.
    void UsarDefinicionesPorOmision() {
        Lib_ClsCons3& c = gConsulta();
        c.gRutaMascaraConsultas = home_.file(QStringLiteral("consultas.vkl"));
        c.gUsarMascarasConsultas = true;
        ModGlobal::CrearMascaraConsultas();
    }
};

}  // namespace lookuptest
