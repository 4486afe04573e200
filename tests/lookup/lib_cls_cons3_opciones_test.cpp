// Option lists of the lookup driver: the rows and ticks they offer, the width
// of the window, what comes back, and the lines of a text file.
#include "lookup/lookup_db_test.h"
#include "platform/vb/cp1252.h"
#include "platform/vb/testing/scripted_operator.h"

#include <QFile>
#include <QScreen>

namespace {

using lookuptest::Vista;

// Each test queues a script with Operar, then calls the driver. The script runs when the driver
// shows its modal window, and it stores what it saw in the fields below for the checks.
class OptionListTest : public ::testing::Test {
protected:
    void SetUp() override { lookuptest::ResetProgramState(); }
    void TearDown() override { lookuptest::ResetProgramState(); }

    // Drives the next window with `operar`; records its rows, ticks and looks.
    void Operar(const std::function<void(Lib_FrmCons3&, Vista&)>& operar) {
        // `operar` is copied into the script because callers pass temporaries such as Elegir(...),
        // which are gone by the time the window opens. The script returns the window's result
        // after its keystrokes.
        operator_.modal([&, operar](QDialog& dialog) {
            auto& frm = static_cast<Lib_FrmCons3&>(dialog);
            Vista v{frm};
            v.mostrar();
            filas = v.columna();
            marcadas.clear();
            // Rows are numbered from 1, so ticks are read for 1 through Filas().
            for (int i = 1; i <= frm.Filas(); ++i) marcadas << frm.Marcada(i);
            titulos = v.titulos();
            caption = frm.windowTitle();
            ancho = frm.width();
            const auto* nueva = frm.findChild<QPushButton*>(QStringLiteral("CmdNueva"));
            // False when the window has no CmdNueva button as well as when the button is hidden.
            nuevaVisible = nueva && nueva->isVisible();
            anchoColumna = v.lista()->header()->sectionSize(0);
            anchoLista = v.lista()->viewport()->width();
            operar(frm, v);
            return frm.result();
        });
    }

    // Return on the list accepts and Escape on the first combo cancels. Elegir types into the
    // first combo and presses Return, choosing the row that begins with the typed text in any
    // letter case.
    static void Aceptar(Lib_FrmCons3&, Vista& v) { QTest::keyClick(v.lista(), Qt::Key_Return); }
    static void Cancelar(Lib_FrmCons3&, Vista& v) { QTest::keyClick(v.combo(0), Qt::Key_Escape); }
    static std::function<void(Lib_FrmCons3&, Vista&)> Elegir(const QString& texto) {
        return [texto](Lib_FrmCons3&, Vista& v) {
            QTest::keyClicks(v.combo(0), texto);
            QTest::keyClick(v.combo(0), Qt::Key_Return);
        };
    }

    // Uses EXPECT_TRUE because this helper returns a value; the path is returned even when the
    // write fails.
    QString Archivo(const QString& nombre, const QByteArray& contenido) {
        const QString ruta = home_.file(nombre);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenido);
        return ruta;
    }

    testsupport::AppHome home_;
    vb::testing::ScriptedOperator operator_;
    QStringList filas;
    QList<bool> marcadas;
    QStringList titulos;
    QString caption;
    int ancho = 0;
    int anchoColumna = 0;
    int anchoLista = 0;
    bool nuevaVisible = true;
};

TEST_F(OptionListTest, CheckOptionsOfferEveryOptionWithItsInitialTick) {
    struct Caso {
        const char* nombre;
        QStringList opciones;
        QStringList filas;
        QList<bool> marcadas;
        QVariantList valores;
    };
    // Each option's first character is a flag that is not shown: "1" ticks the row and any other
    // character leaves it unticked. After Aceptar, Valores holds the ticked texts in order, and
    // CheckOpciones itself returns an empty string.
    const Caso casos[] = {
        {"three options", {"1Norte", "0Sur", "1Este"}, {"Norte", "Sur", "Este"}, {true, false, true},
         {"Norte", "Este"}},
        {"a single option is shown", {"1Norte"}, {"Norte"}, {true}, {"Norte"}},
        {"any first character but 1 leaves the row unticked", {"xOeste", "0Sur"}, {"Oeste", "Sur"}, {false, false},
         {}},
        {"no option", {}, {}, {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Lib_ClsCons3& consulta = gConsulta();
        consulta.CampoDevuelto = QStringLiteral("Codigo");
        consulta.ValorDevuelto = QStringLiteral("anterior");
        Operar(Aceptar);
        EXPECT_EQ(consulta.CheckOpciones(QStringLiteral("Zonas"), nullptr, c.opciones), QString());
        EXPECT_EQ(filas, c.filas);
        EXPECT_EQ(marcadas, c.marcadas);
        EXPECT_EQ(titulos, QStringList{"Zonas"});
        EXPECT_EQ(caption, QStringLiteral("Zonas"));
        EXPECT_FALSE(nuevaVisible);
        ASSERT_TRUE(consulta.Valores);
        EXPECT_EQ(consulta.Valores->items(), c.valores);
        // The driver's own lookup state is not touched.
        EXPECT_EQ(consulta.CampoDevuelto, QStringLiteral("Codigo"));
        EXPECT_EQ(consulta.ValorDevuelto.toString(), QStringLiteral("anterior"));
    }
}

TEST_F(OptionListTest, CancelledCheckOptionsLeaveNoValues) {
    // After a cancel, Valores tests false instead of holding an empty collection.
    Operar(Cancelar);
    EXPECT_EQ(gConsulta().CheckOpciones(QStringLiteral("Zonas"), nullptr, {"1Norte", "0Sur"}), QString());
    EXPECT_FALSE(gConsulta().Valores);
}

TEST_F(OptionListTest, AMenuReturnsTheChosenOption) {
    struct Caso {
        const char* nombre;
        QStringList opciones;
        std::function<void(Lib_FrmCons3&, Vista&)> operar;
        QString elegida;
    };
    // MenuOpciones returns the chosen text, or an empty one when cancelled. Rows are shown as
    // given and unticked, and Valores keeps what it held before.
    const Caso casos[] = {
        {"typed and accepted", {"Efectivo", "Cheque", "Tarjeta"}, Elegir("che"), "Cheque"},
        {"a single option is shown and can be chosen", {"Efectivo"}, Elegir("ef"), "Efectivo"},
        {"cancelled", {"Efectivo", "Cheque"}, Cancelar, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Lib_ClsCons3& consulta = gConsulta();
        consulta.Valores = NuevaColeccion();
        consulta.Valores->Add(QStringLiteral("anterior"));
        Operar(c.operar);
        EXPECT_EQ(consulta.MenuOpciones(QStringLiteral("Medio de pago"), c.opciones), c.elegida);
        EXPECT_EQ(filas, c.opciones);
        EXPECT_EQ(marcadas, QList<bool>(c.opciones.size(), false));
        ASSERT_TRUE(consulta.Valores);
        EXPECT_EQ(consulta.Valores->items(), QVariantList{"anterior"});
    }
}

TEST_F(OptionListTest, TheWindowIsAsWideAsTheLongestTextAt120TwipsACharacter) {
    const int pantalla = QGuiApplication::primaryScreen()->geometry().width();
    struct Caso {
        const char* nombre;
        QString titulo;
        QStringList opciones;
        int ancho;  // pixels, at 15 twips a pixel: 8 a character
    };
    // At 120 twips a character and 15 twips a pixel, each character takes 8 pixels. A 70-character
    // title gives 560. An option of 80 characters counting its flag gives 640. An option of 401
    // characters would give 3208, which is cut to the screen's width.
    const Caso casos[] = {
        {"the title is longest", QString(70, QLatin1Char('T')), {"1corto", "0corta"}, 70 * 8},
        {"an option with its flag is longest", "Titulo", {"1" + QString(79, QLatin1Char('x')), "0y"}, 80 * 8},
        {"never wider than the screen", "Titulo", {"1" + QString(400, QLatin1Char('x')), "0y"}, pantalla},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Operar(Aceptar);
        gConsulta().CheckOpciones(c.titulo, nullptr, c.opciones);
        EXPECT_EQ(ancho, c.ancho);
        // The one column spans the list.
        EXPECT_EQ(anchoColumna, anchoLista);
        // The list takes more than nine tenths of the window; for the 560-pixel window that means
        // over 504 pixels.
        EXPECT_GT(anchoLista, c.ancho * 9 / 10);
    }
}

TEST_F(OptionListTest, TheLinesOfAFileAreOffered) {
    struct Caso {
        const char* nombre;
        QByteArray contenido;
        QStringList filas;
        QString elegir;
        QString elegida;
    };
    // Lines are decoded from Windows-1252, and an empty line stays as an empty row. A last line
    // without CR LF is still offered, and an empty file offers no rows.
    const Caso casos[] = {
        {"an empty file", "", {}, "", ""},
        {"one line", "Rosario\r\n", {"Rosario"}, "ros", "Rosario"},
        {"lines in the platform's code page, an empty one among them", vb::ToCp1252("Córdoba\r\n\r\nMendoza"),
         {"Córdoba", "", "Mendoza"}, "men", "Mendoza"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const QString ruta = Archivo(QStringLiteral("ciudades.txt"), c.contenido);
        Operar(Elegir(c.elegir));
        EXPECT_EQ(gConsulta().ConsultaDesdeArchivo(QStringLiteral("Ciudades"), ruta, QStringLiteral(",")), c.elegida);
        EXPECT_EQ(filas, c.filas);
        EXPECT_EQ(titulos, QStringList{"Ciudades"});
    }
}

TEST_F(OptionListTest, AMissingFileIsAnnouncedAndOpensNoWindow) {
    const QString ruta = home_.file(QStringLiteral("no_existe.txt"));
    // A missing file shows one OK-only message naming the path, opens no window and returns an
    // empty string.
    EXPECT_EQ(gConsulta().ConsultaDesdeArchivo(QStringLiteral("Ciudades"), ruta, QString()), QString());
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown().first().prompt,
              QStringLiteral("No existe el archivo ") + ruta + QStringLiteral(" que desea consultar consulta "));
    EXPECT_EQ(operator_.shown().first().buttons, vb::vbOKOnly);
    EXPECT_EQ(operator_.modalCount(), 0);
}

}  // namespace
