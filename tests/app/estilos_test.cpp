/*
 * Tests how the program's look is taken from RX724tm.INI and applied to windows. The skin is
 * chosen from the current user's Styles value. Toolbar style and the receipt-print toggle are read
 * and written per workstation section. The window icon and toolbar style are applied to a window's
 * children. Each test writes its INI and files inside its own AppHome, and TearDown resets the
 * style and start-up globals that AplicarSkin, gFlatToolbars and gPuestoUsuario leave behind.
 */
#include "app/estilos.h"
#include "app/testing/reset.h"

#include "app/inicio.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_ini.h"
#include "shared_library/lib_sistema.h"
#include "testsupport/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QToolBar>
#include <QWidget>

namespace {

// A toolbar control that has the style property.
class BarraConEstilo : public QToolBar {
    Q_OBJECT
    Q_PROPERTY(int StyleBar MEMBER estilo)

public:
    using QToolBar::QToolBar;
    // Starts at -1 so a test can tell a toolbar that was never given a style from one that was;
    // Q_PROPERTY MEMBER exposes this field as StyleBar, so setting that property by name writes
    // it.
    int estilo = -1;
};

// FrmPrueba and FrmMdi are empty; only their class names differ, and the icon test expects a
// toolbar style under FrmPrueba but not under FrmMdi.
class FrmPrueba : public QWidget {
    Q_OBJECT
};

class FrmMdi : public QWidget {
    Q_OBJECT
};

class Estilos : public ::testing::Test {
protected:
    // Resets the globals these tests change: gSkin set by AplicarSkin, plus gFlatToolbars and
    // gPuestoUsuario set directly.
    void TearDown() override {
        ModGlobal::testing::ResetGlobalsEstilos();
        ModGlobal::testing::ResetGlobalsInicio();
    }

    // Writes one key of RX724tm.INI through libIni; the first test deletes the home copy of that
    // file between cases so each case starts from only what it writes.
    void Ini(const QString& seccion, const QString& clave, const QString& valor) {
        libIni().EscribirIni(QStringLiteral("RX724tm.INI"), seccion, clave, valor);
    }

    testsupport::AppHome home;
};

TEST_F(Estilos, TheUsersStylesValueChoosesTheSkinFile) {
    // Each skin file's content names its own path, so the window's style sheet shows which file
    // was loaded: 2.4 lands on 2's file, while 0, 5 and a non-number all fall to the Office2007
    // file.
    const struct {
        const char* valor;  // nothing: no INI at all
        const char* hoja;
    } casos[] = {
        {nullptr, "Styles/Vista.cjstyles"},
        {"1", "Styles/Vista.cjstyles"},
        {"2", "Styles/WinXP.Luna.cjstyles"},
        {"2.4", "Styles/WinXP.Luna.cjstyles"},
        {"3", "Styles/WinXP.Royale.cjstyles"},
        {"4", "Styles/iTunes/Normalitunes.ini"},
        {"5", "Styles/Office2007.cjstyles"},
        {"0", "Styles/Office2007.cjstyles"},
        {"azul", "Styles/Office2007.cjstyles"},
    };
    QDir(home.path()).mkpath(QStringLiteral("Styles/iTunes"));
    for (const auto& c : casos) {
        QFile hoja(home.file(QString::fromLatin1(c.hoja)));
        ASSERT_TRUE(hoja.open(QIODevice::WriteOnly));
        hoja.write(QByteArray("QWidget { font-family: \"") + c.hoja + "\"; }");
    }
    const QString seccion = libSistema().UsuarioWindows().toUpper() + QStringLiteral("Styles");
    for (const auto& c : casos) {
        QFile::remove(home.file("RX724tm.INI"));
        if (c.valor) Ini(seccion, QStringLiteral("Styles"), QString::fromLatin1(c.valor));
        Ini(QStringLiteral("OTROUSUARIOStyles"), QStringLiteral("Styles"), QStringLiteral("3"));
        QWidget ventana;
        ModGlobal::AplicarSkin(ventana);
        EXPECT_TRUE(ventana.styleSheet().contains(QLatin1String(c.hoja)))
            << (c.valor ? c.valor : "no INI") << ": " << ventana.styleSheet().toStdString();
    }

    // Without the file the window keeps its own look; a value beyond 16 bits raises.
    QFile::remove(home.file("Styles/WinXP.Luna.cjstyles"));
    // With value 2 but its file deleted, no style sheet is set, yet gSkin still records 2.
    Ini(seccion, QStringLiteral("Styles"), QStringLiteral("2"));
    QWidget ventana;
    ModGlobal::AplicarSkin(ventana);
    EXPECT_EQ(ventana.styleSheet(), "");
    EXPECT_EQ(ModGlobal::gSkin, 2);
    // 70000 does not fit in 16 bits, so AplicarSkin must raise VbError number 6 rather than pick a
    // skin.
    Ini(seccion, QStringLiteral("Styles"), QStringLiteral("70000"));
    try {
        ModGlobal::AplicarSkin(ventana);
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number, 6);
    }
}

TEST_F(Estilos, ToolbarStyleAndPrintToggleAreKeptPerWorkstation) {
    Ini(QStringLiteral("PC|ANA"), QStringLiteral("FlatToolbars"), QStringLiteral("2"));
    Ini(QStringLiteral("PC|BETO"), QStringLiteral("FlatToolbars"), QStringLiteral("0"));
    // Sections are looked up without regard to case ("pc|beto" finds PC|BETO's 0), and a
    // workstation with no key reads as 1.
    EXPECT_EQ(ModGlobal::LeerFlatToolbars(QStringLiteral("PC|ANA")), 2);
    EXPECT_EQ(ModGlobal::LeerFlatToolbars(QStringLiteral("pc|beto")), 0);
    EXPECT_EQ(ModGlobal::LeerFlatToolbars(QStringLiteral("PC|CARLA")), 1) << "default";

    ModGlobal::gPuestoUsuario = QStringLiteral("PC|ANA");
    // The print toggle lives in "Configuraciones Personales" under the workstation plus
    // "ImprimeReciboPago"; no key reads as 0, and writing for PC|ANA leaves PC|BETO at 0.
    EXPECT_EQ(ModGlobal::LeerImprimeReciboPago(), 0) << "released without a key";
    ModGlobal::GrabarImprimeReciboPago(1);
    EXPECT_EQ(ModGlobal::LeerImprimeReciboPago(), 1);
    EXPECT_EQ(libIni().LeerIni(QStringLiteral("RX724tm.INI"), QStringLiteral("Configuraciones Personales"),
                               QStringLiteral("PC|ANAImprimeReciboPago")),
              "1");
    ModGlobal::gPuestoUsuario = QStringLiteral("PC|BETO");
    EXPECT_EQ(ModGlobal::LeerImprimeReciboPago(), 0);
}

TEST_F(Estilos, IconAndToolbarStyleOfAWindow) {
    const QString anterior = QDir::currentPath();
    // The icon file is saved in the home folder, which is made the current directory for this test
    // and restored at the end.
    QDir::setCurrent(home.path());
    QImage imagen(16, 16, QImage::Format_ARGB32);
    imagen.fill(Qt::red);
    ASSERT_TRUE(imagen.save(home.file("varkelo.ico"), "ICO"));
    ModGlobal::gFlatToolbars = 2;

    FrmPrueba ventana;
    auto* utilvex = new BarraConEstilo(&ventana);
    utilvex->setObjectName(QStringLiteral("Utilvex1"));
    auto* util0011 = new BarraConEstilo(&ventana);
    util0011->setObjectName(QStringLiteral("Util0011"));
    auto* sinPropiedad = new QToolBar(&ventana);
    sinPropiedad->setObjectName(QStringLiteral("TBarRep1"));
    // Both named toolbars take gFlatToolbars's 2; the plain QToolBar has no StyleBar property and
    // must not be given one as a dynamic property.
    ModGlobal::AplicarIconoYEstilo(ventana);
    EXPECT_FALSE(ventana.windowIcon().isNull());
    EXPECT_EQ(utilvex->estilo, 2);
    EXPECT_EQ(util0011->estilo, 2);
    EXPECT_FALSE(sinPropiedad->property("StyleBar").isValid()) << "a control without the property is left alone";

    FrmMdi mdi;
    auto* barraMdi = new BarraConEstilo(&mdi);
    barraMdi->setObjectName(QStringLiteral("Utilvex1"));
    ModGlobal::AplicarIconoYEstilo(mdi);
    EXPECT_FALSE(mdi.windowIcon().isNull()) << "the icon, but";
    EXPECT_EQ(barraMdi->estilo, -1) << "no toolbar style";

    // Once the icon file is deleted, a window ends up with no icon at all.
    QFile::remove(home.file("varkelo.ico"));
    QWidget sinIcono;
    ModGlobal::AplicarIconoYEstilo(sinIcono);
    EXPECT_TRUE(sinIcono.windowIcon().isNull());
    QDir::setCurrent(anterior);
}

}  // namespace

#include "estilos_test.moc"
