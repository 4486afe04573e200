#pragma once
// Test fixture of the article window's save and arithmetic: a fresh embedded
// database (db/schema.sql with the article tables on top) in the test's own
// application folder, the main data-access object connected to it, a scripted
// operator for every box and a second connection for arranging and inspecting rows.
#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "app/sentencias.h"
#include "data/db_dll.h"
#include "app/db_test_fixture.h"
#include "platform/ado/ado.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "testsupport/test_support.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"
#include "platform/vb/testing/regional.h"

#include <gtest/gtest.h>

namespace articlestest {

inline void ResetProgramState() {
    data::testing::resetDataGlobals();
    ModGlobal::testing::ResetGlobalsConfiguracion();
    ModGlobal::testing::ResetGlobalsSentencias();
    vb::testing::ResetRegionalSettings();
}

class ArticleDatabaseTest : public datatest::DatabaseTest {
protected:
    void ResetState() override { ResetProgramState(); }

    void Configure(const QString& clave, const QString& valor) {
        Exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('%1', '%2')").arg(clave, valor));
    }
};

}  // namespace articlestest
