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

// True when the label shows the whole of its text inside its window: wrapped,
// it is as high as its lines need at its width; else as wide as its text.
bool SeVeEntero(const QLabel* l) {
    const bool cabe = l->wordWrap() ? l->heightForWidth(l->width()) <= l->height() : l->sizeHint().width() <= l->width();
    return cabe && l->window()->rect().contains(l->geometry());
}

// The words of a long step, the seconds at their end included, and of a step
// whose workstation has a long name, are seen whole; and again when a step
// that follows is short or grows.
TEST(LibProgreso, EveryWordOfAStepIsSeenWhole) {
    shared_library::testing::ResetGlobal<LibProgreso>();
    LibProgreso& p = libProgreso();
    p.Iniciar("Conectando", 0);
    const char* const pasos[][2] = {
        {"Preparando la base de datos para esta versión del programa (12 s)",
         "Se indexan los cheques propios del libro mayor. Se hace una sola vez; espere, por favor."},
        {"1 de 5", "Efectivo"},
        {"El puesto contabilidad-sucursal-norte-0042 está preparando la base de datos para esta versión del "
         "programa (1234 s)",
         "Espere, por favor: el programa sigue en cuanto la preparación termine."},
    };
    for (const auto& paso : pasos) {
        SCOPED_TRACE(paso[0]);
        p.Avanzar(0, QString::fromUtf8(paso[0]), QString::fromUtf8(paso[1]));
        for (const char* nombre : {"Paso", "Detalle"}) {
            const QLabel* l = p.Ventana()->findChild<QLabel*>(QLatin1String(nombre));
            EXPECT_TRUE(SeVeEntero(l)) << nombre << ": " << l->width() << "x" << l->height() << " in "
                                       << l->window()->width() << "x" << l->window()->height();
        }
    }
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
