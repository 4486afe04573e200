#pragma once
// Test fixture of the payment-means procedures: a fresh embedded database
// (db/schema.sql and medios_pago_test_data.sql) in the
// test's own application folder, the main data-access object connected to it
// as an administrator, a scripted operator for every box, and a second
// connection for arranging rows.
#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "app/db_test_fixture.h"
#include "payment_means/bancos_cheques.h"
#include "platform/ado/ado.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "testsupport/test_support.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"
#include "payment_means/testing/reset.h"
#include "platform/vb/testing/regional.h"

#include <gtest/gtest.h>

namespace mediostest {

inline void ResetProgramState() {
    data::testing::resetDataGlobals();
    ModGlobal::testing::ResetGlobalsConfiguracion();
    ModGlobal::gConfidencialidad = false;
    ast::testing::ResetGlobalsPlanCuentas();
    vb::testing::ResetRegionalSettings();
}

class DatabaseTest : public datatest::DatabaseTest {
protected:
    void ResetState() override { ResetProgramState(); }
    QString ExtraSchema() const override {
        return datatest::SourceText("tests/payment_means/medios_pago_test_data.sql");
    }

    // Sets (or, with an invalid value, removes) a configuration key.
    void SetCfg(const QString& clave, const QVariant& valor) {
        Exec(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = ") + DB_Dll::SQLValue(clave, QStringLiteral("'")));
        if (valor.isValid())
            Exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES (") +
                 DB_Dll::SQLValue(clave, QStringLiteral("'")) + QLatin1Char(',') +
                 DB_Dll::SQLValue(valor, QStringLiteral("'")) + QLatin1Char(')'));
    }
};

}  // namespace mediostest
