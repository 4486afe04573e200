/*
 * Checks two pieces of the payment window's start-up. The toolbar's bar style follows the
 * workstation's flat-toolbar setting. PrepararConsultas hands the lookup library the database
 * connection and the path of its definition file. That file is created when missing, and an
 * existing one, in either letter case, is kept as it is and never duplicated. Globals changed here
 * are reset after each test so later tests start from defaults.
 */
#include "payment_order/frm_mv_pagos.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"
#include "shared_library/testing/reset.h"

#include "app/estilos.h"
#include "data/db_dll.h"
#include "lookup/lib_cls_cons3.h"
#include "payment_order/servicios.h"
#include "payment_order/utilvex.h"
#include "platform/sqlite/testing/test_database.h"
#include "testsupport/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// The title is checked once; the style is then reapplied to the same window for each setting.
TEST(FrmMvPagos, TheToolbarTakesTheStyleOfTheWorkstation) {
    FrmMvPagos ventana;
    EXPECT_EQ(ventana.windowTitle(), "Ingreso y Liquidación de Órdenes de Pago");
    const struct {
        double flat;
        int styleBar;
    } casos[] = {{0, 0}, {1, 1}, {3, 3}};
    for (const auto& c : casos) {
        // The setting is a global read by AplicarIconoYEstilo, so it must be written before each
        // call. Each of 0, 1 and 3 maps to the same StyleBar value.
        ModGlobal::gFlatToolbars = c.flat;
        ModGlobal::AplicarIconoYEstilo(ventana);
        EXPECT_EQ(ventana.Utilvex1->StyleBar(), c.styleBar) << c.flat;
    }
    // Restores the style globals so the last case's value of 3 does not reach later tests.
    ModGlobal::testing::ResetGlobalsEstilos();
}

class Consultas : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own database, and its connection string goes into the data global,
        // which PrepararConsultas copies.
        const auto db = ado::testing::CreateTestDatabase();
        gDB().gConnString = db.connectionString();
    }
    void TearDown() override {
        // Both the lookup singleton and the data globals are reset so one test's connection and
        // paths do not leak into the next.
        shared_library::testing::ResetGlobal<Lib_ClsCons3>();
        data::testing::resetDataGlobals();
    }
    testsupport::AppHome home;
};

TEST_F(Consultas, TheDriverGetsTheConnectionAndTheDefinitionFile) {
    PrepararConsultas(home.file("consultas.vkl"));
    EXPECT_EQ(gConsulta().gConnString, gDB().gConnString);
    EXPECT_TRUE(gConsulta().gUsarMascarasConsultas);
    EXPECT_EQ(gConsulta().gRutaMascaraConsultas, home.file("consultas.vkl"));
    // The test writes no file here, so its presence shows the call itself wrote it.
    EXPECT_TRUE(QFile::exists(home.file("consultas.vkl")));
}

TEST_F(Consultas, AnExistingDefinitionFileIsKeptInAnyLetterCase) {
    for (const char* nombre : {"consultas.vkl", "CONSULTAS.VKL"}) {
        // Both spellings are removed first so only the file written in this round can exist.
        QFile::remove(home.file("consultas.vkl"));
        QFile::remove(home.file("CONSULTAS.VKL"));
        QFile propio(home.file(QLatin1String(nombre)));
        ASSERT_TRUE(propio.open(QIODevice::WriteOnly));
        propio.write("propio");
        propio.close();
        // The path is always given in lower case, even when the file on disk is upper case.
        PrepararConsultas(home.file("consultas.vkl"));
        QFile leido(home.file(QLatin1String(nombre)));
        ASSERT_TRUE(leido.open(QIODevice::ReadOnly));
        EXPECT_EQ(leido.readAll(), "propio") << nombre;
        // Exactly one .vkl file, in any case, must remain: the existing one, not a new lower-case
        // copy.
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files).filter(QStringLiteral("vkl"), Qt::CaseInsensitive).size(), 1)
            << nombre;
    }
}

}  // namespace
