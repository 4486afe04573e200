/*
 * Tests for the shared report engine, reached through gMotorReportes(). The first test checks that
 * one engine object keeps every setting between calls and that resetMotorReportes() restores the
 * defaults. The second checks the error a report raises when it cannot be printed.
 */
#include "shared_library/motor_reportes.h"

#include "platform/vb/vb_error.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

// The test resets the engine both before and after its checks, so no setting it makes carries into
// the next test.
TEST(MotorReportes, KeepsItsSettingsBetweenCalls) {
    resetMotorReportes();
    MotorReportes& m = gMotorReportes();
    EXPECT_EQ(m.Destino(), 0);
    const QList<int> codes{m.DestinoPantalla(), m.DestinoImpresora(), m.DestinoCorreo()};
    for (int code : codes) EXPECT_NE(code, 0);
    // The three destination codes must be nonzero and distinct, because 0 is kept for "no
    // destination" (the preview).
    EXPECT_EQ(QSet<int>(codes.begin(), codes.end()).size(), 3);

    m.CarpetaAplicacion("app/");
    m.CargarFormulas({"EMPRESA = 'Demo'", "ENQUEMONEDA = '1'"}, 0);
    m.Destino(m.DestinoImpresora());
    m.ModoLote(true);
    m.ImpresoraActiva("HP LaserJet");
    m.NombreImpresora("HP LaserJet");
    m.ComplementoImpresora("LPT1:");
    // A second call must return the same object, so settings made through m are visible through
    // again.
    MotorReportes& again = gMotorReportes();
    EXPECT_EQ(&again, &m);
    EXPECT_EQ(again.CarpetaAplicacion(), "app/");
    EXPECT_EQ(again.Formulas(), (QStringList{"EMPRESA = 'Demo'", "ENQUEMONEDA = '1'"}));
    EXPECT_EQ(again.Destino(), again.DestinoImpresora());
    EXPECT_TRUE(again.ModoLote());
    EXPECT_EQ(again.ImpresoraActiva(), "HP LaserJet");
    EXPECT_EQ(again.NombreImpresora(), "HP LaserJet");
    EXPECT_EQ(again.ComplementoImpresora(), "LPT1:");

    resetMotorReportes();
    EXPECT_EQ(gMotorReportes().Destino(), 0);
    EXPECT_TRUE(gMotorReportes().Formulas().isEmpty());
}

// This test expects a VbError with the engine's "report not available" number, a description that
// names the report, and "MotorReportes" as its source.
TEST(MotorReportes, PrintingAReportRaisesThatReportsCannotBeRenderedYet) {
    try {
        gMotorReportes().ImprimirReporte("liqOPG", {}, "{MV_ASIENTOS.TC} = 'OPG'", "DSN=x");
        FAIL() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number, MotorReportes::kErrReporteNoDisponible);
        EXPECT_TRUE(e.Description.contains("liqOPG"));
        EXPECT_EQ(e.Source, "MotorReportes");
    }
    // Ends the print run after the failed report, the same way a caller would.
    gMotorReportes().FinalizarImpresion(30);
}

}  // namespace
