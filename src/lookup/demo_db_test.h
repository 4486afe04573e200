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
    void SetUp() override {
        ResetProgramState();
        ModGlobal::SetCarpetaLogErrores(home_.path());
        ado::testing::TestDatabaseOptions options;
        options.name = QStringLiteral("demo");
        options.schemaSql = SourceText("db/schema.sql") + QLatin1Char('\n') + SourceText("src/lookup/lookup_test_data.sql");
        options.demo = true;
        db_ = ado::testing::CreateTestDatabase(options);
        datatest::ConnectAs(gDB(), db_);
        admin_.Open(db_.connectionString());
    }

    // The lookup driver with the default definition file of the program folder.
    void UsarDefinicionesPorOmision() {
        Lib_ClsCons3& c = gConsulta();
        c.gRutaMascaraConsultas = home_.file(QStringLiteral("consultas.vkl"));
        c.gUsarMascarasConsultas = true;
        ModGlobal::CrearMascaraConsultas();
    }

    // The prompts of the message boxes shown so far.
    QStringList Avisos() const {
        QStringList textos;
        for (const vb::ShownBox& caja : operator_.shown()) textos << caja.prompt;
        return textos;
    }
};

}  // namespace lookuptest
