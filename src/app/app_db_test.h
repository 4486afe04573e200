#pragma once
// Test fixture of the app folder's database tests: a fresh embedded database
// (db/schema.sql with app_test_data.sql on top) in the test's own application
// folder, the main data-access object connected to it as an administrator, a
// scripted operator for every box, and a second connection for arranging and
// inspecting rows.
#include "app/acceso.h"
#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "app/sentencias.h"
#include "data/db_dll.h"
#include "data/db_test_fixture.h"
#include "platform/ado/ado.h"
#include "platform/ado/test_database.h"
#include "platform/vb/interaction.h"
#include "testsupport/test_support.h"

#include <QFile>
#include <gtest/gtest.h>

namespace apptest {

using datatest::SourceText;

inline void ResetProgramState() {
    resetDataGlobals();
    ModGlobal::ResetGlobalsConfiguracion();
    ModGlobal::ResetGlobalsSentencias();
    ModGlobal::ResetGlobalsAcceso();
    ModGlobal::gConfidencialidad = false;
}

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramState();
        ModGlobal::SetCarpetaLogErrores(home_.path());
        ado::testing::TestDatabaseOptions options;
        options.schemaSql = SourceText("db/schema.sql") + QLatin1Char('\n') + SourceText("src/app/app_test_data.sql");
        db_ = ado::testing::CreateTestDatabase(options);
        Connect(gDB());
        admin_.Open(db_.connectionString());
    }

    void TearDown() override {
        if (admin_.State() != ado::adStateClosed) admin_.Close();
        ResetProgramState();
        ModGlobal::SetCarpetaLogErrores(QString());
    }

    // Opens the object's connection on the test database as the program does
    // once connected.
    void Connect(DB_Dll& object) { datatest::ConnectAs(object, db_); }

    void Exec(const QString& sql) { admin_.Execute(sql); }

    // The rows of a query, each as its column values.
    QList<QVariantList> Rows(const QString& sql) { return datatest::QueryRows(admin_, sql); }

    QVariant Scalar(const QString& sql) {
        const QList<QVariantList> rows = Rows(sql);
        return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
    }

    int Count(const QString& table) { return Scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }

    testsupport::AppHome home_;
    vb::ScriptedOperator operator_;
    ado::testing::TestDatabase db_;
    ado::Connection admin_;
};

}  // namespace apptest
