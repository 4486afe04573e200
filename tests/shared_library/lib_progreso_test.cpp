#include "shared_library/lib_progreso.h"
#include "shared_library/testing/reset.h"

#include <QDialog>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

TEST(LibProgreso, AWindowStaysUpFromIniciarToCerrarShowingEachStep) {
    shared_library::testing::ResetGlobal<LibProgreso>();
    LibProgreso& p = libProgreso();
    EXPECT_EQ(p.Ventana(), nullptr);
    p.Avanzar(0, " 1 de 5", "ignored");  // no window yet: nothing happens
    EXPECT_EQ(p.Ventana(), nullptr);

    p.Iniciar("Actualizando datos", 0);
    QDialog* window = p.Ventana();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(window->windowTitle(), "Actualizando datos");
    EXPECT_EQ(window->objectName(), "LibProgreso");

    p.Avanzar(0, " 2 de 5", "Efectivo");
    EXPECT_EQ(window->findChild<QLabel*>("Paso")->text(), " 2 de 5");
    EXPECT_EQ(window->findChild<QLabel*>("Detalle")->text(), "Efectivo");

    p.Cerrar();
    EXPECT_EQ(p.Ventana(), nullptr);
    p.Cerrar();  // closing twice is harmless
    shared_library::testing::ResetGlobal<LibProgreso>();
}

TEST(LibProgreso, ResettingTheGlobalClosesAnOpenWindow) {
    libProgreso().Iniciar("Actualizando datos");
    QPointer<QDialog> window = libProgreso().Ventana();
    shared_library::testing::ResetGlobal<LibProgreso>();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(libProgreso().Ventana(), nullptr);
}

}  // namespace
