#pragma once
// Test fixture of the cost centres: a fresh embedded database (db/schema.sql
// and the rows of ccosto_test_data.sql), the main
// data-access object connected to it, two decimals and "," as the regional
// decimal separator, and a scripted operator for every box and window.
#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "cost_centres/frm_confirma_ccosto.h"
#include "cost_centres/sentencias_ccosto.h"
#include "data/db_dll.h"
#include "app/db_test_fixture.h"
#include "lookup/lib_cls_cons3.h"
#include "platform/ado/ado.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/ui/grid.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "testsupport/test_support.h"
#include "app/testing/reset.h"
#include "cost_centres/testing/reset.h"
#include "data/testing/reset.h"
#include "shared_library/testing/reset.h"
#include "platform/vb/testing/regional.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace ccostotest {

using datatest::SourceText;

inline void ResetProgramState() {
    shared_library::testing::ResetGlobal<Lib_ClsCons3>();
    data::testing::resetDataGlobals();
    ModGlobal::testing::ResetGlobalsConfiguracion();
    ModGlobal::testing::ResetGlobalsCCosto();
    vb::testing::ResetRegionalSettings();
}

// The grid's data rows, columns 0 to 4 joined by "|".
inline QStringList Filas(const FrmConfirmaCCosto& frm) {
    QStringList filas;
    for (int r = 1; r < frm.FgCCosto->Rows(); ++r) {
        QStringList celdas;
        for (int c = 0; c < 5; ++c) celdas << frm.FgCCosto->TextMatrix(r, c);
        filas << celdas.join(QLatin1Char('|'));
    }
    return filas;
}

class CCostoTest : public datatest::DatabaseTest {
protected:
    void SetUp() override {
        datatest::DatabaseTest::SetUp();
        vb::RegionalSettings regional;
        regional.decimalSeparator = QLatin1Char(',');
        regional.thousandsSeparator = QLatin1Char('.');
        vb::RegionalSettings::Set(regional);
        ModGlobal::gCantidadDecimales = QStringLiteral("2");
        ModGlobal::gPeriodo = 2025;
        ModGlobal::gUnidadNegocio = QStringLiteral("1");
    }

    void ResetState() override { ResetProgramState(); }
    QString ExtraSchema() const override { return SourceText("tests/cost_centres/ccosto_test_data.sql"); }
};

}  // namespace ccostotest
