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
#include "app/db_test_fixture.h"
#include "platform/ado/ado.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/interaction.h"
#include "testsupport/test_support.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"

#include <QFile>
#include <gtest/gtest.h>

namespace apptest {

using datatest::SourceText;

inline void ResetProgramState() {
    data::testing::resetDataGlobals();
    ModGlobal::testing::ResetGlobalsConfiguracion();
    ModGlobal::testing::ResetGlobalsSentencias();
    ModGlobal::testing::ResetGlobalsAcceso();
    ModGlobal::gConfidencialidad = false;
}

class DatabaseTest : public datatest::DatabaseTest {
protected:
    void ResetState() override { ResetProgramState(); }
    QString ExtraSchema() const override { return SourceText("tests/app/app_test_data.sql"); }

    // Opens the object's connection on the test database as the program does
    // once connected.
    void Connect(DB_Dll& object) { datatest::ConnectAs(object, db_); }
};

}  // namespace apptest
