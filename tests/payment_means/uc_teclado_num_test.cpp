// The on-screen numeric keypad: the number its keys build, the events it raises
// and the keys it shows pressed.
#include "payment_means/uc_teclado_num.h"
#include "platform/ui/keys.h"
#include "platform/vb/testing/regional.h"

#include "platform/vb/regional.h"
#include "testsupport/test_support.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Index of the point key in CmbBoton, one past the ten digit keys that PulsarEn indexes by their
// own value.
constexpr int kPunto = 10;

// Clicks the on-screen keys of a text: digits, "." the point key, "<" Supr,
// "=" OK.
void PulsarEn(UCTecladoNum& teclado, const QString& teclas) {
    for (QChar c : teclas) {
        // Any character other than '.', '<' or '=' is taken as a digit and indexes CmbBoton by its
        // value, so '7' clicks CmbBoton[7].
        QPushButton* b = c == QLatin1Char('.')   ? teclado.CmbBoton[kPunto]
                         : c == QLatin1Char('<') ? teclado.CmdBorrar
                         : c == QLatin1Char('=') ? teclado.CmdAceptar
                                                 : teclado.CmbBoton[c.digitValue()];
        // A real mouse click, because the digit keys answer the mouse and not Space or Return, as
        // DigitKeysReactToTheMouseOnly checks.
        QTest::mouseClick(b, Qt::LeftButton);
    }
}

// Each test gets one shown, active keypad; cambios keeps the text of every CambioImporte in order,
// and aceptados keeps the text the control holds at each ImporteAceptado.
class KeypadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test starts with '.' as the decimal separator and ',' for thousands; a test that
        // needs another calls Separador again.
        Separador(QLatin1Char('.'));
        QObject::connect(&teclado, &UCTecladoNum::CambioImporte, [this](const QString& v) { cambios << v; });
        QObject::connect(&teclado, &UCTecladoNum::ImporteAceptado,
                         [this] { aceptados << teclado.TxtImporte->text(); });
        teclado.show();
        teclado.activateWindow();
        // Focus tests, such as the text taking the focus after a click, depend on the window being
        // active, so SetUp stops the test here if it never is.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&teclado));
    }
    // The regional settings are global, so they go back to their start state or the next test
    // would inherit this test's separators.
    void TearDown() override { vb::testing::ResetRegionalSettings(); }

    // The thousands separator is always the other one of '.' and ','; for example, Separador(',')
    // gives ',' decimal and '.' thousands.
    static void Separador(QChar decimal) {
        vb::RegionalSettings r;
        r.decimalSeparator = decimal;
        r.thousandsSeparator = decimal == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
        vb::RegionalSettings::Set(r);
    }

    void Pulsar(const QString& teclas) { PulsarEn(teclado, teclas); }

    QString Texto() const { return teclado.TxtImporte->text(); }
    QColor Color(QPushButton* b) const { return b->palette().color(QPalette::Button); }

    UCTecladoNum teclado;
    QStringList cambios;
    QStringList aceptados;
};

// For example, "0012.50=" is read as 12.5 and written back without the leading zeros or the
// trailing zero, using the separator of the case.
TEST_F(KeypadTest, KeysBuildTheNumberWithTheRegionalDecimalSeparator) {
    struct Caso {
        const char* nombre;
        char decimal;
        QString teclas;
        QString texto;
    };
    const Caso casos[] = {
        {"digits and a point", '.', "12.5", "12.5"},
        {"the point is the regional separator", ',', "12.5", "12,5"},
        {"a second point changes nothing", '.', "1.2.5", "1.25"},
        {"a second point under comma changes nothing", ',', "1.2.5", "1,25"},
        {"Supr removes the last character", '.', "12.5<", "12."},
        {"Supr on an empty text leaves it empty", '.', "<", ""},
        {"Supr twice", ',', "125<<", "1"},
        {"OK turns the text into its amount", '.', "0012.50=", "12.5"},
        {"OK under comma", ',', "0012.50=", "12,5"},
        {"after OK the next key starts a new number", '.', "12=7", "7"},
        {"a whole number stays whole after OK", '.', "40=", "40"},
        {"OK never rounds a fifth decimal away", '.', "1.23456=", "1.23456"},
        {"OK never rounds a fifth decimal away under comma", ',', "1.23456=", "1,23456"},
        {"zeros beyond the fourth decimal lose nothing", ',', "1.23450=", "1,2345"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The separator is set before the keypad is built, and each case builds its own, so no
        // state left by an earlier case (such as a pending OK) affects the next.
        Separador(QLatin1Char(c.decimal));
        UCTecladoNum nuevo;
        nuevo.show();
        PulsarEn(nuevo, c.teclas);
        EXPECT_EQ(nuevo.TxtImporte->text(), c.texto);
    }
}

// With the decimal separator set to '.', a host text that already holds a comma takes no point,
// but digits still append: "1.234,50" plus 7 gives "1.234,507".
TEST_F(KeypadTest, ThePointAddsNothingToAnAmountThatHasAComma) {
    Pulsar("1");
    teclado.setImporte(QStringLiteral("1.234,50"));
    Pulsar(".");
    EXPECT_EQ(Texto(), QStringLiteral("1.234,50"));
    Pulsar("7");
    EXPECT_EQ(Texto(), QStringLiteral("1.234,507"));
}

// Only a digit pressed with no OK after it keeps the host's text: after "5", setImporte("100")
// then 7 appends to give "1007", while a fresh control or one after OK starts again at "7".
TEST_F(KeypadTest, AHostValueIsReplacedOnlyWhenNoDigitWasPressedSinceOK) {
    struct Caso {
        const char* nombre;
        QString antes;  // keys pressed before the host writes 100
        QString texto;
    };
    const Caso casos[] = {
        {"fresh control", "", "7"},
        {"after OK", "5=", "7"},
        {"digits pressed and no OK since", "5", "1007"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        UCTecladoNum nuevo;
        nuevo.show();
        PulsarEn(nuevo, c.antes);
        nuevo.setImporte(QStringLiteral("100"));
        PulsarEn(nuevo, QStringLiteral("7"));
        EXPECT_EQ(nuevo.TxtImporte->text(), c.texto);
    }
}

TEST_F(KeypadTest, EveryChangeOfTheTextRaisesOneEvent) {
    Pulsar("12");
    EXPECT_EQ(cambios, QStringList({"1", "12"})) << "a fresh control has nothing to empty";
    cambios.clear();
    // setImporte raises CambioImporte only when the text actually changes: "12" over "12" raises
    // nothing.
    teclado.setImporte(QStringLiteral("12"));
    EXPECT_TRUE(cambios.isEmpty()) << "the same text raises nothing";
    teclado.setImporte(QStringLiteral("30"));
    EXPECT_EQ(cambios, QStringList({"30"}));
    cambios.clear();
    Pulsar("=");
    EXPECT_TRUE(cambios.isEmpty()) << "30 is already the text of its amount";
    EXPECT_EQ(aceptados, QStringList({"30"}));
    Pulsar("4");
    EXPECT_EQ(cambios, QStringList({"", "4"})) << "the first key of a new number empties the text first";
    cambios.clear();
    Pulsar("4.5=");
    EXPECT_EQ(cambios, QStringList({"44", "44.", "44.5"}));
    EXPECT_EQ(aceptados, QStringList({"30", "44.5"})) << "the text is normalised before ImporteAceptado";
    cambios.clear();
    // Called directly, not through the buttons: the pair raises exactly one CambioImporte,
    // carrying "44.5", and one more ImporteAceptado, three in all.
    teclado.TeclaPulsada();
    teclado.TeclaOK();
    EXPECT_EQ(cambios, QStringList({"44.5"}));
    EXPECT_EQ(aceptados.size(), 3);
}

// OK never blocks on bad text: when the text can't be read as an amount, it is left as typed and
// ImporteAceptado still fires, so the host decides what to do with it.
TEST_F(KeypadTest, OKWithTextThatIsNoNumberOrTooBig) {
    const struct {
        const char* nombre;
        QString texto;
        QString queda;
    } casos[] = {
        {"letters are no amount: the text stays for the host to refuse", "abc", "abc"},
        {"beyond the range of an amount the text stays", "99999999999999999999", "99999999999999999999"},
        {"the other separator's meaning is never taken", "0,750", "0,750"},
        {"a thousands separator that groups digits is read", "1,195.25", "1195.25"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        aceptados.clear();
        teclado.setImporte(c.texto);
        Pulsar("=");
        EXPECT_EQ(Texto(), c.queda);
        EXPECT_EQ(aceptados.size(), 1) << "ImporteAceptado is raised either way";
    }
}

// Space and Return on a focused digit button add nothing and raise no CambioImporte.
TEST_F(KeypadTest, DigitKeysReactToTheMouseOnly) {
    for (int tecla : {Qt::Key_Space, Qt::Key_Return}) {
        teclado.CmbBoton[3]->setFocus();
        QTest::keyClick(teclado.CmbBoton[3], static_cast<Qt::Key>(tecla));
        EXPECT_EQ(Texto(), QString()) << tecla;
    }
    EXPECT_TRUE(cambios.isEmpty());
}

// Pressing a key paints its Button palette role with ColorPresionado and releasing it restores
// ColorNormal; the click then types the digit and puts the focus in TxtImporte with the cursor
// after it.
TEST_F(KeypadTest, AKeyShowsPressedWhileTheMouseHoldsIt) {
    QPushButton* cinco = teclado.CmbBoton[5];
    QTest::mousePress(cinco, Qt::LeftButton);
    EXPECT_EQ(Color(cinco), teclado.ColorPresionado);
    EXPECT_EQ(teclado.ColorPresionado, QColor(0, 255, 0));
    QTest::mouseRelease(cinco, Qt::LeftButton);
    EXPECT_EQ(Color(cinco), teclado.ColorNormal);
    EXPECT_EQ(Texto(), QStringLiteral("5"));
    EXPECT_TRUE(teclado.TxtImporte->hasFocus()) << "the focus goes to the keypad's text";
    EXPECT_EQ(teclado.TxtImporte->cursorPosition(), 1);

    QTest::mousePress(teclado.CmdBorrar, Qt::LeftButton);
    EXPECT_EQ(Color(teclado.CmdBorrar), teclado.ColorPresionado);
    QTest::mouseRelease(teclado.CmdBorrar, Qt::LeftButton);
    EXPECT_EQ(Color(teclado.CmdBorrar), teclado.ColorNormal);
    EXPECT_EQ(Texto(), QString());
}

// A physical key pressed in TxtImporte lights the matching on-screen key while it is held; a digit
// from the main keyboard and the same digit from the numeric keypad light the same button.
TEST_F(KeypadTest, PhysicalKeysInTheTextShowTheirOnScreenKeyPressed) {
    struct Caso {
        const char* nombre;
        Qt::Key tecla;
        Qt::KeyboardModifiers modificadores;
        QPushButton* pantalla;
    };
    const Caso casos[] = {
        {"digit 4 of the main keyboard", Qt::Key_4, Qt::NoModifier, teclado.CmbBoton[4]},
        {"digit 4 of the numeric keypad", Qt::Key_4, Qt::KeypadModifier, teclado.CmbBoton[4]},
        {"digit 0 of the numeric keypad", Qt::Key_0, Qt::KeypadModifier, teclado.CmbBoton[0]},
        {"digit 9", Qt::Key_9, Qt::NoModifier, teclado.CmbBoton[9]},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, teclado.CmdBorrar},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QTest::keyPress(teclado.TxtImporte, c.tecla, c.modificadores);
        EXPECT_EQ(Color(c.pantalla), teclado.ColorPresionado);
        QTest::keyRelease(teclado.TxtImporte, c.tecla, c.modificadores);
        EXPECT_EQ(Color(c.pantalla), teclado.ColorNormal);
    }
    // The point keys and Delete colour nothing.
    for (Qt::Key tecla : {Qt::Key_Period, Qt::Key_Comma, Qt::Key_Delete}) {
        QTest::keyPress(teclado.TxtImporte, tecla);
        for (QPushButton* b : teclado.CmbBoton) EXPECT_EQ(Color(b), teclado.ColorNormal) << tecla;
        EXPECT_EQ(Color(teclado.CmdBorrar), teclado.ColorNormal) << tecla;
        QTest::keyRelease(teclado.TxtImporte, tecla);
    }
}

// Typing straight into TxtImporte raises one CambioImporte per character, and Space on the focused
// OK button both colours it and clicks it, so ImporteAceptado carries "35".
TEST_F(KeypadTest, TypingInTheTextIsReportedAndOKKeysColourOnKeys) {
    teclado.TxtImporte->setFocus();
    QTest::keyClicks(teclado.TxtImporte, "35");
    EXPECT_EQ(cambios, QStringList({"3", "35"}));
    QTest::keyPress(teclado.CmdAceptar, Qt::Key_Space);
    EXPECT_EQ(Color(teclado.CmdAceptar), teclado.ColorPresionado);
    QTest::keyRelease(teclado.CmdAceptar, Qt::Key_Space);
    EXPECT_EQ(Color(teclado.CmdAceptar), teclado.ColorNormal);
    EXPECT_EQ(aceptados, QStringList({"35"})) << "Space clicks the OK key";
}

// VbKeyCode gives a numeric code per key and modifier: Return and keypad Enter share 13, and
// keypad digits get their own run apart from the main row, so main 0 gives 48 but keypad 0 gives
// 96, and keypad 9 gives 96 + 9 = 105.
TEST_F(KeypadTest, KeyCodesOfTheKeyboard) {
    struct Caso {
        Qt::Key tecla;
        Qt::KeyboardModifiers modificadores;
        int codigo;
    };
    const Caso casos[] = {
        {Qt::Key_Return, Qt::NoModifier, 13}, {Qt::Key_Enter, Qt::KeypadModifier, 13},
        {Qt::Key_Escape, Qt::NoModifier, 27}, {Qt::Key_Backspace, Qt::NoModifier, 8},
        {Qt::Key_0, Qt::NoModifier, 48},      {Qt::Key_7, Qt::NoModifier, 55},
        {Qt::Key_0, Qt::KeypadModifier, 96},  {Qt::Key_9, Qt::KeypadModifier, 105},
        {Qt::Key_A, Qt::NoModifier, 65},      {Qt::Key_Period, Qt::KeypadModifier, 110},
    };
    for (const Caso& c : casos) {
        // The event is built and passed straight to VbKeyCode, without sending it to any widget.
        QKeyEvent evento(QEvent::KeyPress, c.tecla, c.modificadores);
        EXPECT_EQ(ui::VbKeyCode(evento), c.codigo) << c.tecla;
    }
}

}  // namespace
