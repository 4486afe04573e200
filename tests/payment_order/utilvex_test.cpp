/*
 * Tests the eight-button tool bar Utilvex as a widget that other code drives. Presses on its
 * buttons and calls to KeyAnalisis both come out as the click signal carrying an upper-case word,
 * and presses also switch Borrar on or off. Property setters emit PropertyChanged, and the flags
 * pass through a QVariantMap with ReadProperties and WriteProperties. ActualizarBotones rebuilds
 * the buttons. The icons come from bitmaps chosen by a Styles value in an INI file. The kHabilitar
 * and kMostrar tables map button ids to setters through member pointers, Control finds the
 * QToolButton behind an action, and Palabras lists the emitted words.
 */
#include "payment_order/utilvex.h"

#include "platform/ui/keys.h"
#include "shared_library/lib_ini.h"
#include "shared_library/lib_sistema.h"
#include "testsupport/test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStringList>
#include <QToolButton>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace {

using Escritura = void (Utilvex::*)(bool);

// Button ids: 1 Nuevo, 2 Borrar, 3 Reporte, 4 Grabar, 5 Cerrar, 6 Consultar, 7 Planilla, 8 Cancelar.
const std::map<int, Escritura> kHabilitar = {
    {1, &Utilvex::setNuevoEnabled},    {2, &Utilvex::setBorrarEnabled},   {3, &Utilvex::setReporteEnabled},
    {4, &Utilvex::setGrabarEnabled},   {5, &Utilvex::setCerrarEnabled},   {6, &Utilvex::setConsultaEnabled},
    {7, &Utilvex::setPlanillaEnabled}, {8, &Utilvex::setCancelarEnabled},
};
// Has the same ids as kHabilitar but points at the visibility setters, so each test can switch one
// button's flag by id.
const std::map<int, Escritura> kMostrar = {
    {1, &Utilvex::setNuevoVisible},    {2, &Utilvex::setBorrarVisible},   {3, &Utilvex::setReporteVisible},
    {4, &Utilvex::setGrabarVisible},   {5, &Utilvex::setCerrarVisible},   {6, &Utilvex::setconsultarVisible},
    {7, &Utilvex::setPlanillaVisible}, {8, &Utilvex::setCancelarVisible},
};

// Collects the first argument of each captured emission in order, so a comparison checks both the
// words and how many times they came.
QStringList Palabras(const QSignalSpy& espia) {
    QStringList palabras;
    for (const auto& argumentos : espia) palabras << argumentos.at(0).toString();
    return palabras;
}

// Looks up the QToolButton the bar built for the action that Boton(id) returns.
QToolButton* Control(const Utilvex& barra, int id) { return qobject_cast<QToolButton*>(barra.widgetForAction(barra.Boton(id))); }

TEST(Utilvex, AFreshControlShowsTheEightButtonsInOrderEnabledAndCaptioned) {
    Utilvex barra;
    QStringList titulos;
    QList<int> ids;
    for (QAction* accion : barra.actions()) {
        titulos << accion->text();
        ids << accion->data().toInt();
        EXPECT_TRUE(accion->isEnabled()) << accion->text().toStdString();
        EXPECT_TRUE(accion->isVisible()) << accion->text().toStdString();
    }
    // The captions are pinned exactly, leading blanks included, in the order the bar shows them.
    EXPECT_EQ(titulos, QStringList({"Nuevo", "Borrar", " Reporte", " Consultar", "  Planilla", "Cancelar", "Grabar",
                                    "   Cerrar"}));
    // The bar's order is 1, 2, 3, 6, 7, 8, 4, 5, not id order; the icon test further down depends
    // on this order.
    EXPECT_EQ(ids, QList<int>({1, 2, 3, 6, 7, 8, 4, 5}));
    EXPECT_TRUE(barra.ConTitulo());
    EXPECT_TRUE(barra.Enabled());
    EXPECT_EQ(barra.Theme(), 0);
    EXPECT_EQ(barra.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // Ids above eight have no button.
    EXPECT_EQ(barra.Boton(9), nullptr);
}

TEST(Utilvex, PressingAButtonRaisesItsWordAndNuevoGrabarCerrarSetBorrar) {
    // borrarAntes is set before the press and borrarDespues is the expected result: Nuevo turns
    // Borrar off, Grabar and Cerrar turn it on, and the other buttons leave it as it was. Cerrar
    // is tested from both starting states.
    const struct {
        int id;
        const char* palabra;
        bool borrarAntes;
        bool borrarDespues;
    } casos[] = {
        {1, "NUEVO", true, false},      {2, "BORRAR", true, true},      {3, "REPORTE", false, false},
        {6, "CONSULTAR", false, false}, {7, "PLANILLA", true, true},    {8, "CANCELAR", false, false},
        {4, "GRABAR", false, true},     {5, "CERRAR", false, true},     {5, "CERRAR", true, true},
    };
    for (const auto& c : casos) {
        // A fresh bar for each case, so a Borrar state left by one press cannot leak into the next
        // case.
        Utilvex barra;
        barra.show();
        barra.setBorrarEnabled(c.borrarAntes);
        QSignalSpy palabras(&barra, &Utilvex::click);
        QSignalSpy avisos(&barra, &Utilvex::PropertyChanged);
        Control(barra, c.id)->click();
        EXPECT_EQ(Palabras(palabras), QStringList({c.palabra})) << c.id;
        EXPECT_EQ(barra.BorrarEnabled(), c.borrarDespues) << c.palabra;
        EXPECT_EQ(barra.Boton(2)->isEnabled(), c.borrarDespues) << c.palabra;
        // A setter call would emit PropertyChanged, but a press changes Borrar without any notice.
        EXPECT_EQ(avisos.count(), 0) << "a press changes Borrar without a notice: " << c.palabra;
    }
}

TEST(Utilvex, ADisabledButtonTakesNoPressAndAHiddenOneIsNotShown) {
    // Each pass disables and hides one button only, and then checks that the other seven are still
    // shown.
    for (const auto& [id, habilitar] : kHabilitar) {
        Utilvex barra;
        barra.show();
        (barra.*habilitar)(false);
        (barra.*kMostrar.at(id))(false);
        QCoreApplication::sendPostedEvents();  // the bar lays its buttons out again
        QSignalSpy palabras(&barra, &Utilvex::click);
        // QAbstractButton::click does nothing on a disabled button, so no word may be raised.
        Control(barra, id)->click();
        EXPECT_TRUE(palabras.isEmpty()) << id;
        EXPECT_FALSE(barra.Boton(id)->isEnabled()) << id;
        EXPECT_FALSE(barra.Boton(id)->isVisible()) << id;
        EXPECT_FALSE(Control(barra, id)->isVisible()) << id;
        for (const auto& [otro, _] : kHabilitar) {
            if (otro != id) {
                EXPECT_TRUE(Control(barra, otro)->isVisible()) << id << " leaves " << otro << " shown";
            }
        }
    }
}

TEST(Utilvex, KeysRaiseTheWordsOfEnabledButtonsWhetherShownOrNot) {
    // A key raises a word only when its button is enabled, whether or not it is shown. Escape
    // raises CANCELAR, falls back to CERRAR when Cancelar is disabled, and raises nothing when
    // both are disabled. vbKeyF1 + n is the key n places after F1. F1 itself, F1 + 6, Return and
    // vbKeyA + 13 raise nothing.
    const struct {
        int tecla;
        std::vector<int> deshabilitados;
        std::vector<int> ocultos;
        std::optional<QString> palabra;
    } casos[] = {
        {ui::vbKeyEscape, {}, {}, "CANCELAR"},
        {ui::vbKeyEscape, {8}, {}, "CERRAR"},
        {ui::vbKeyEscape, {8, 5}, {}, std::nullopt},
        {ui::vbKeyEscape, {5}, {}, "CANCELAR"},
        {ui::vbKeyF2, {}, {}, "GRABAR"},
        {ui::vbKeyF2, {4}, {}, std::nullopt},
        {ui::vbKeyF2, {}, {4}, "GRABAR"},
        {ui::vbKeyF1 + 2, {}, {}, "NUEVO"},
        {ui::vbKeyF1 + 2, {1}, {}, std::nullopt},
        {ui::vbKeyF1 + 3, {}, {}, "REPORTE"},
        {ui::vbKeyF1 + 3, {3}, {}, std::nullopt},
        {ui::vbKeyF5, {}, {6}, "CONSULTAR"},
        {ui::vbKeyF5, {6}, {}, std::nullopt},
        {ui::vbKeyF1 + 5, {}, {}, "PLANILLA"},
        {ui::vbKeyF1 + 5, {7}, {}, std::nullopt},
        {ui::vbKeyF1 + 9, {}, {}, "BORRAR"},
        {ui::vbKeyF1 + 9, {2}, {}, std::nullopt},
        {ui::vbKeyF1, {}, {}, std::nullopt},
        {ui::vbKeyF1 + 6, {}, {}, std::nullopt},
        {ui::vbKeyReturn, {}, {}, std::nullopt},
        {ui::vbKeyA + 13, {}, {}, std::nullopt},
    };
    for (const auto& c : casos) {
        Utilvex barra;
        for (int id : c.deshabilitados) (barra.*kHabilitar.at(id))(false);
        for (int id : c.ocultos) (barra.*kMostrar.at(id))(false);
        // Recorded before the key so it can be shown that keys, unlike presses, leave Borrar
        // untouched.
        const bool borrar = barra.BorrarEnabled();
        QSignalSpy palabras(&barra, &Utilvex::click);
        barra.KeyAnalisis(c.tecla);
        EXPECT_EQ(Palabras(palabras), c.palabra ? QStringList({*c.palabra}) : QStringList()) << c.tecla;
        EXPECT_EQ(barra.BorrarEnabled(), borrar) << "a key leaves Borrar alone: " << c.tecla;
    }
}

TEST(Utilvex, TheWindowsTwoStatesDecideWhatButtonsAndKeysDo) {
    // The enabled flags the payment window writes in its idle and entry states.
    const struct {
        const char* estado;
        std::map<int, bool> habilitados;
        std::map<int, std::optional<QString>> teclas;
    } casos[] = {
        {"idle",
         {{1, true}, {2, false}, {3, true}, {4, false}, {5, true}, {8, false}},
         {{ui::vbKeyEscape, "CERRAR"},
          {ui::vbKeyF1 + 2, "NUEVO"},
          {ui::vbKeyF2, std::nullopt},
          {ui::vbKeyF1 + 9, std::nullopt},
          {ui::vbKeyF5, "CONSULTAR"}}},
        {"entry",
         {{1, false}, {2, false}, {3, true}, {4, true}, {5, false}, {8, true}},
         {{ui::vbKeyEscape, "CANCELAR"},
          {ui::vbKeyF1 + 2, std::nullopt},
          {ui::vbKeyF2, "GRABAR"},
          {ui::vbKeyF1 + 3, "REPORTE"},
          {ui::vbKeyF1 + 5, "PLANILLA"}}},
    };
    for (const auto& c : casos) {
        Utilvex barra;
        barra.show();
        // Ids 6 and 7 are not written in either state, so they keep their default and stay
        // enabled.
        for (const auto& [id, valor] : c.habilitados) (barra.*kHabilitar.at(id))(valor);
        for (const auto& [id, _] : kHabilitar) {
            const bool esperado = c.habilitados.count(id) ? c.habilitados.at(id) : true;
            EXPECT_EQ(barra.Boton(id)->isEnabled(), esperado) << c.estado << " button " << id;
            EXPECT_EQ(Control(barra, id)->isEnabled(), esperado) << c.estado << " button " << id;
            EXPECT_TRUE(Control(barra, id)->isVisible()) << c.estado << " button " << id;
        }
        // In idle, Escape reaches Cerrar because Cancelar is disabled; in entry, Cancelar is
        // enabled and takes Escape first.
        for (const auto& [tecla, palabra] : c.teclas) {
            QSignalSpy palabras(&barra, &Utilvex::click);
            barra.KeyAnalisis(tecla);
            EXPECT_EQ(Palabras(palabras), palabra ? QStringList({*palabra}) : QStringList()) << c.estado << " key " << tecla;
        }
    }
}

TEST(Utilvex, WritingAPropertyNotifiesItsOwnName) {
    // Each write emits exactly one PropertyChanged carrying that property's name.
    // setCerrarEnabled(true) writes the default value and still notifies, so a notice does not
    // depend on the value changing.
    const struct {
        std::function<void(Utilvex&)> escribir;
        const char* nombre;
    } casos[] = {
        {[](Utilvex& b) { b.setNuevoEnabled(false); }, "NuevoEnabled"},
        {[](Utilvex& b) { b.setConsultaEnabled(false); }, "ConsultaEnabled"},
        {[](Utilvex& b) { b.setCerrarEnabled(true); }, "CerrarEnabled"},
        {[](Utilvex& b) { b.setconsultarVisible(false); }, "consultarVisible"},
        {[](Utilvex& b) { b.setPlanillaVisible(false); }, "PlanillaVisible"},
        {[](Utilvex& b) { b.setConTitulo(false); }, "ConTitulo"},
        {[](Utilvex& b) { b.setTheme(7); }, "Theme"},
        {[](Utilvex& b) { b.setEnabled(false); }, "Enabled"},
    };
    for (const auto& c : casos) {
        Utilvex barra;
        QSignalSpy avisos(&barra, &Utilvex::PropertyChanged);
        c.escribir(barra);
        ASSERT_EQ(avisos.count(), 1) << c.nombre;
        EXPECT_EQ(avisos.at(0).at(0).toString(), c.nombre);
    }
}

TEST(Utilvex, ThemeKeepsOnlyZeroToTwo) {
    const struct {
        int escrito;
        int guardado;
    } casos[] = {{5, 0}, {-1, 0}, {3, 0}, {2, 2}, {1, 1}, {0, 0}};
    for (const auto& c : casos) {
        Utilvex barra;
        // Starting from 1 shows that an out-of-range write resets Theme to 0 rather than keeping
        // the old value: 5, -1 and 3 all become 0, while 0, 1 and 2 are kept.
        barra.setTheme(1);
        barra.setTheme(c.escrito);
        EXPECT_EQ(barra.Theme(), c.guardado) << c.escrito;
    }
}

TEST(Utilvex, ThePropertyBagHoldsOnlyTheFalseFlagsUnderTheirKeys) {
    Utilvex intacta;
    QVariantMap vacia;
    intacta.WriteProperties(vacia);
    // A bar with every flag at its default writes nothing, so the bag holds only the flags that
    // are false.
    EXPECT_TRUE(vacia.isEmpty());

    Utilvex sinConsultar;
    sinConsultar.setconsultarVisible(false);
    QVariantMap bolsa;
    sinConsultar.WriteProperties(bolsa);
    // The bag key is "ConsultarVisible" with a capital C, while the property and its setter are
    // spelled consultarVisible.
    EXPECT_EQ(bolsa, QVariantMap({{"ConsultarVisible", false}}));
    Utilvex leida;
    leida.ReadProperties(bolsa);
    EXPECT_FALSE(leida.consultarVisible());
    // Reading the key hides button 6 but leaves Consulta enabled, because visibility and enabling
    // are separate flags.
    EXPECT_FALSE(leida.Boton(6)->isVisible());
    EXPECT_TRUE(leida.ConsultaEnabled());

    // Every key read back is written back unchanged, and only under its own key.
    for (const char* clave :
         {"ConTitulo", "Enabled", "NuevoEnabled", "BorrarEnabled", "ReporteEnabled", "ConsultaEnabled", "PlanillaEnabled",
          "CancelarEnabled", "GrabarEnabled", "CerrarEnabled", "NuevoVisible", "BorrarVisible", "ReporteVisible",
          "ConsultarVisible", "PlanillaVisible", "CancelarVisible", "GrabarVisible", "CerrarVisible"}) {
        const QVariantMap entrada{{clave, false}};
        Utilvex barra;
        barra.ReadProperties(entrada);
        QVariantMap salida;
        barra.WriteProperties(salida);
        EXPECT_EQ(salida, entrada) << clave;
    }

    // An absent key reads as True.
    Utilvex cambiada;
    cambiada.setGrabarEnabled(false);
    cambiada.setNuevoVisible(false);
    cambiada.setConTitulo(false);
    // Reading an empty bag sets every flag back to true; restoring ConTitulo also brings back the
    // caption-under-icon style.
    cambiada.ReadProperties({});
    EXPECT_TRUE(cambiada.GrabarEnabled());
    EXPECT_TRUE(cambiada.Boton(4)->isEnabled());
    EXPECT_TRUE(cambiada.NuevoVisible());
    EXPECT_TRUE(cambiada.ConTitulo());
    EXPECT_EQ(cambiada.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
}

TEST(Utilvex, ActualizarBotonesRebuildsTheBarWithEveryFlagTrue) {
    // Every flag is set away from its default first, so the rebuild can be seen to reset all of
    // them while Theme keeps its 2.
    Utilvex barra;
    barra.setGrabarEnabled(false);
    barra.setCancelarVisible(false);
    barra.setConTitulo(false);
    barra.setEnabled(false);
    barra.setTheme(2);
    // ConTitulo false switches the buttons to icons only.
    EXPECT_EQ(barra.toolButtonStyle(), Qt::ToolButtonIconOnly);
    barra.ActualizarBotones();
    EXPECT_TRUE(barra.GrabarEnabled());
    EXPECT_TRUE(barra.CancelarVisible());
    EXPECT_TRUE(barra.ConTitulo());
    EXPECT_TRUE(barra.Enabled());
    EXPECT_EQ(barra.Theme(), 2);
    // The rebuild replaces the actions instead of adding to them, so the count stays at eight.
    ASSERT_EQ(barra.actions().size(), 8);
    EXPECT_TRUE(barra.Boton(4)->isEnabled());
    EXPECT_TRUE(barra.Boton(8)->isVisible());

    barra.show();
    QSignalSpy palabras(&barra, &Utilvex::click);
    Control(barra, 4)->click();
    // A single GRABAR shows that the rebuilt action is wired to the signal once, not twice.
    EXPECT_EQ(Palabras(palabras), QStringList({"GRABAR"})) << "the rebuilt button raises its word once";
}

TEST(Utilvex, TheBarLiesAlongTheLongerSideOfTheControl) {
    const struct {
        int ancho;
        int alto;
        Qt::Orientation orientacion;
    } casos[] = {{400, 40, Qt::Horizontal}, {40, 400, Qt::Vertical}, {120, 300, Qt::Vertical}};
    // A free-standing bar takes its orientation from its shape: horizontal when wider than tall,
    // vertical otherwise, as with 120 x 300.
    for (const auto& c : casos) {
        Utilvex barra;
        barra.resize(c.ancho, c.alto);
        barra.show();
        EXPECT_EQ(barra.orientation(), c.orientacion) << c.ancho << "x" << c.alto;
    }

    QMainWindow ventana;
    ventana.resize(600, 300);
    auto* enVentana = new Utilvex(&ventana);
    // Inside a main window, the top tool bar area sets the orientation.
    ventana.addToolBar(Qt::TopToolBarArea, enVentana);
    ventana.show();
    EXPECT_EQ(enVentana->orientation(), Qt::Horizontal);
}

TEST(Utilvex, StyleBarChoosesRaisedOrFlatButtons) {
    const struct {
        QVariant valor;
        bool plano;
    } casos[] = {{0.0, false}, {1.0, true}, {3.0, true}, {0, false}};
    for (const auto& c : casos) {
        Utilvex barra;
        ASSERT_TRUE(barra.setProperty("StyleBar", c.valor));
        EXPECT_EQ(barra.StyleBar(), c.valor.toInt());
        barra.ActualizarBotones();
        for (QAction* accion : barra.actions()) {
            auto* control = qobject_cast<QToolButton*>(barra.widgetForAction(accion));
            ASSERT_NE(control, nullptr);
            EXPECT_EQ(control->autoRaise(), c.plano) << c.valor.toString().toStdString() << " " << accion->text().toStdString();
        }
    }
}

// Writes five bitmaps into the test's home before each test, one colour per file and icon
// position, so the centre pixel of a button's icon shows which file and which position it was cut
// from.
class IconosUtilvex : public ::testing::Test {
protected:
    // Each bitmap is eight 16 x 16 icons side by side, coloured by file and place.
    static QColor Color(int archivo, int lugar) { return QColor(40 * archivo + 20, 30 * lugar, 100); }

    void SetUp() override {
        for (int archivo = 0; archivo < int(std::size(kArchivos)); ++archivo) {
            QImage imagen(16 * 8, 16, QImage::Format_RGB32);
            for (int lugar = 0; lugar < 8; ++lugar)
                for (int x = 0; x < 16; ++x)
                    for (int y = 0; y < 16; ++y) imagen.setPixelColor(16 * lugar + x, y, Color(archivo, lugar));
            ASSERT_TRUE(imagen.save(home.file(kArchivos[archivo]), "BMP"));
        }
    }

    void Estilo(const QString& valor) {
        // Stores the Styles value in RX724tm.INI under a section named by the upper-cased Windows
        // user name followed by "Styles".
        libIni().EscribirIni(QStringLiteral("RX724tm.INI"), libSistema().UsuarioWindows().toUpper() + "Styles",
                             QStringLiteral("Styles"), valor);
    }

    static QColor ColorDe(const Utilvex& barra, int id) {
        // Samples the middle pixel of the 16 x 16 pixmap of button id's icon.
        return barra.Boton(id)->icon().pixmap(16, 16).toImage().pixelColor(8, 8);
    }

    // The index in this array is the archivo number that Color and the test cases use.
    static constexpr const char* kArchivos[] = {"ABM2021B.bmp", "ABM2021M.bmp", "ABM2021V.bmp", "ABM2021i.bmp",
                                                "ABM2021.bmp"};
    testsupport::AppHome home;
};

TEST_F(IconosUtilvex, TheStylesValueChoosesTheBitmapExactly) {
    const struct {
        std::optional<QString> estilo;
        int archivo;
    } casos[] = {{std::nullopt, 0}, {"3", 2}, {"5", 4}, {"1", 0}, {"2", 1}, {"4", 3}, {"03", 4}, {"", 4}};
    for (const auto& c : casos) {
        // The INI file is not reset between cases, so the case with no value comes first, before
        // anything has been written.
        if (c.estilo) Estilo(*c.estilo);
        Utilvex barra;
        EXPECT_EQ(ColorDe(barra, 1), Color(c.archivo, 0)) << (c.estilo ? c.estilo->toStdString() : "absent");
    }
}

TEST_F(IconosUtilvex, TheIconsFollowTheBarOrderAndAMissingFileLeavesNone) {
    Estilo("2");
    Utilvex barra;
    const int ids[] = {1, 2, 3, 6, 7, 8, 4, 5};
    // Icons are cut by position on the bar, not by id: Grabar (id 4) sits in place 6 and takes the
    // seventh slice.
    for (int lugar = 0; lugar < 8; ++lugar) EXPECT_EQ(ColorDe(barra, ids[lugar]), Color(1, lugar)) << ids[lugar];

    // With the chosen bitmap gone, the rebuild leaves every button without an icon but still
    // builds all eight.
    QFile::remove(home.file("ABM2021M.bmp"));
    barra.ActualizarBotones();
    for (int id : ids) EXPECT_TRUE(barra.Boton(id)->icon().isNull()) << id;
    EXPECT_EQ(barra.actions().size(), 8);
}

}  // namespace
