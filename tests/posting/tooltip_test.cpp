/*
 * Tests the tip window behind Tooltip::MostrarToolTip and Tooltip::MostrarAlertaCuenta: its text
 * trimmed to one blank each side, its window sized to its label, its place beside the pointer kept
 * on screen, the wrapping of long text, and that it takes no focus. One window, held in
 * frmToolTip::actual, is reused by later calls until its timer unloads it. The alert tests read
 * rows of MV_ALERTA from a test database. Each fixture's TearDown deletes the current window and
 * flushes deferred deletions, so no test sees a window left by the one before.
 */
#include "posting/tooltip.h"
#include "posting/testing/reset.h"

#include "posting/posting_db_test.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

// The expected corners are computed from the primary screen's geometry.
QRect Pantalla() { return QGuiApplication::primaryScreen()->geometry(); }

// Lets the deferred deletion of an unloaded window happen.
void Procesar() {
    // Deferred deletions are sent explicitly, since processEvents called outside a running event
    // loop does not deliver them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void Vencer(frmToolTip& ventana) {
    // Emits the timer's timeout at once instead of waiting its 5000 ms, then processes events so
    // the unload it starts is finished.
    QMetaObject::invokeMethod(ventana.Timer1, "timeout");
    Procesar();
}

class TooltipTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The window is deleted and the pointer position reset first; Procesar then clears any
        // window already queued for deletion.
        Tooltip::testing::ResetGlobalsTooltip();
        Procesar();
    }
};

TEST_F(TooltipTest, TheTextIsTrimmedWithOneBlankEachSideAndTheWindowFitsTheLabel) {
    // Three leading and two trailing blanks become one each side, as the expected label text
    // shows.
    Tooltip::MostrarToolTip(QStringLiteral("   Cuenta embargada  "), QPoint(100, 100));
    frmToolTip* ventana = frmToolTip::actual;
    ASSERT_NE(ventana, nullptr);
    EXPECT_EQ(ventana->lblTip->text(), QStringLiteral(" Cuenta embargada "));
    EXPECT_TRUE(ventana->isVisible());
    EXPECT_EQ(ventana->size(), ventana->lblTip->size());
    EXPECT_EQ(ventana->lblTip->pos(), QPoint(0, 0));
    // The label is one pixel taller than its size hint, and the window takes exactly the label's
    // size.
    EXPECT_EQ(ventana->lblTip->height(), ventana->lblTip->sizeHint().height() + 1);
    EXPECT_EQ(ventana->lblTip->palette().color(QPalette::Window), QColor(255, 255, 192));
    EXPECT_TRUE(ventana->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(TooltipTest, TheTipStaysOnScreenBesideThePointer) {
    // The size is measured once, with the same text every case shows, so it holds for the reused
    // window in each case.
    Tooltip::MostrarToolTip(QStringLiteral("Alerta"), QPoint(0, 0));
    const QSize tam = frmToolTip::actual->size();
    const QRect p = Pantalla();
    const struct {
        const char* caso;
        QPoint punto;
        QPoint esquina;
    } casos[] = {
        {"middle", QPoint(100, 100), QPoint(102, 120)},
        {"right edge", QPoint(p.right() - 1, 100), QPoint(p.right() - 1 - 2 - tam.width(), 120)},
        {"bottom edge", QPoint(100, p.bottom() - 1), QPoint(102, p.bottom() - 1 - 2 - tam.height())},
        {"bottom-right corner", QPoint(p.right() - 1, p.bottom() - 1),
         QPoint(p.right() - 1 - 2 - tam.width(), p.bottom() - 1 - 2 - tam.height())},
        {"just fits", QPoint(p.width() - 2 - tam.width(), p.height() - 20 - tam.height()),
         QPoint(p.width() - tam.width(), p.height() - tam.height())},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Tooltip::MostrarToolTip(QStringLiteral("Alerta"), c.punto);
        EXPECT_EQ(frmToolTip::actual->pos(), c.esquina);
    }
}

// A text wider than the screen is wrapped into lines no wider than the screen and
// shown whole, inside the screen, wherever the pointer is; a word wider than the
// screen is broken too.
TEST_F(TooltipTest, ALongAlertIsWrappedAndShownWholeOnTheScreen) {
    const QRect p = Pantalla();
    const QString palabras = QStringLiteral("Cuenta embargada por oficio judicial, consultar a gerencia ").repeated(6);
    const QString larga = QStringLiteral("X").repeated(400);
    const struct {
        const char* caso;
        QString texto;
        QPoint punto;
    } casos[] = {
        {"words, pointer on the left", palabras, QPoint(10, 100)},
        {"words, pointer on the right", palabras, QPoint(p.right() - 10, 100)},
        {"words, pointer in the middle", palabras, QPoint(p.center().x(), p.bottom() - 5)},
        {"one word wider than the screen", larga, QPoint(p.center().x(), 100)},
    };
    // Blanks are removed before comparing, since wrapping adds line breaks and trimming changes
    // the blanks; what is left shows no character was lost.
    const auto sinBlancos = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("\\s"))); };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        Tooltip::MostrarToolTip(c.texto, c.punto);
        frmToolTip* ventana = frmToolTip::actual;
        ASSERT_NE(ventana, nullptr);
        EXPECT_TRUE(p.contains(ventana->geometry())) << ventana->geometry().x() << " " << ventana->geometry().width();
        EXPECT_GT(ventana->lblTip->text().count(QLatin1Char('\n')), 0);
        EXPECT_EQ(sinBlancos(ventana->lblTip->text()), sinBlancos(c.texto));
        EXPECT_GE(ventana->lblTip->height(), ventana->lblTip->sizeHint().height());
        EXPECT_EQ(ventana->size(), ventana->lblTip->size());
    }
}

TEST_F(TooltipTest, TheTipTakesNoFocus) {
    QLineEdit campo;
    // A line edit holds the active window and the focus before the tip appears, and both must stay
    // with it afterwards.
    campo.show();
    campo.activateWindow();
    campo.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&campo));
    Tooltip::MostrarToolTip(QStringLiteral("Alerta"), QPoint(100, 100));
    QCoreApplication::processEvents();
    EXPECT_TRUE(frmToolTip::actual->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(QApplication::activeWindow(), &campo);
    EXPECT_EQ(QApplication::focusWidget(), &campo);
}

TEST_F(TooltipTest, TheWindowUnloadsWhenItsTimerEndsAndASecondTipReusesIt) {
    Tooltip::MostrarToolTip(QStringLiteral("Primera"), QPoint(100, 100));
    frmToolTip* ventana = frmToolTip::actual;
    ASSERT_NE(ventana, nullptr);
    EXPECT_EQ(ventana->Timer1->interval(), 5000);
    EXPECT_TRUE(ventana->Timer1->isActive());
    // The remaining time is taken before the second tip so the test can show the second call does
    // not restart the timer.
    const int restante = ventana->Timer1->remainingTime();

    QTest::qWait(20);
    Tooltip::MostrarToolTip(QStringLiteral("Segunda"), QPoint(100, 100));
    EXPECT_EQ(frmToolTip::actual, ventana);
    EXPECT_EQ(ventana->lblTip->text(), QStringLiteral(" Segunda "));
    EXPECT_LT(ventana->Timer1->remainingTime(), restante);  // not restarted

    // A QPointer becomes null once the object is destroyed, so it proves the window was deleted
    // and not just unset from actual.
    QPointer<frmToolTip> vigilada(ventana);
    Vencer(*ventana);
    EXPECT_EQ(frmToolTip::actual, nullptr);
    EXPECT_TRUE(vigilada.isNull());

    // After the unload, a new call builds a fresh window instead of using the deleted one.
    Tooltip::MostrarToolTip(QStringLiteral("Tercera"), QPoint(100, 100));
    ASSERT_NE(frmToolTip::actual, nullptr);
    EXPECT_EQ(frmToolTip::actual->lblTip->text(), QStringLiteral(" Tercera "));
    EXPECT_TRUE(frmToolTip::actual->isVisible());
}

class AlertaCuentaTest : public postingtest::DatabaseTest {
protected:
    void TearDown() override {
        // The tip window is removed before the database fixture tears down.
        Tooltip::testing::ResetGlobalsTooltip();
        Procesar();
        DatabaseTest::TearDown();
    }
};

TEST_F(AlertaCuentaTest, OnlyAnActiveAlertWithATextIsShown) {
    Exec(QStringLiteral("INSERT INTO MV_ALERTA (CUENTA, ACTIVO, Mensaje) VALUES ('2.1.01', 0, 'vieja')"));
    // Account 2.1.01 has an inactive row before its active one; only the active one is shown,
    // trimmed to one blank each side.
    Exec(QStringLiteral("INSERT INTO MV_ALERTA (CUENTA, ACTIVO, Mensaje) VALUES ('2.1.01', 1, ' Pedir CUIT ')"));
    Exec(QStringLiteral("INSERT INTO MV_ALERTA (CUENTA, ACTIVO, Mensaje) VALUES ('2.1.02', 0, 'inactiva')"));
    Exec(QStringLiteral("INSERT INTO MV_ALERTA (CUENTA, ACTIVO, Mensaje) VALUES ('2.1.03', 1, NULL)"));
    Exec(QStringLiteral("INSERT INTO MV_ALERTA (CUENTA, ACTIVO, Mensaje) VALUES ('O''Neil', 1, 'con apostrofo')"));
    // An empty alert row before a valid one of the same account hides nothing.
    Exec(QStringLiteral("INSERT INTO MV_ALERTA (CUENTA, ACTIVO, Mensaje) VALUES ('2.1.04', 1, NULL)"));
    Exec(QStringLiteral("INSERT INTO MV_ALERTA (CUENTA, ACTIVO, Mensaje) VALUES ('2.1.04', 1, 'tras una nula')"));
    Exec(QStringLiteral("INSERT INTO MV_ALERTA (CUENTA, ACTIVO, Mensaje) VALUES ('2.1.05', 1, '   ')"));
    Exec(QStringLiteral("INSERT INTO MV_ALERTA (CUENTA, ACTIVO, Mensaje) VALUES ('2.1.05', 1, 'tras una en blanco')"));
    const struct {
        const char* cuenta;
        const char* texto;  // nullptr: no tip
    } casos[] = {{"2.1.01", " Pedir CUIT "}, {"2.1.02", nullptr}, {"2.1.03", nullptr}, {"", nullptr},
                 {"9.9.99", nullptr},       {"O'Neil", " con apostrofo "},
                 {"x' OR '1'='1", nullptr}, {"2.1.04", " tras una nula "}, {"2.1.05", " tras una en blanco "}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuenta);
        // Reset before each case so that a window from the case before is not mistaken for a new
        // tip.
        Tooltip::testing::ResetGlobalsTooltip();
        Tooltip::MostrarAlertaCuenta(QString::fromLatin1(c.cuenta));
        frmToolTip* ventana = frmToolTip::actual;
        if (!c.texto) {
            EXPECT_EQ(ventana, nullptr);
            continue;
        }
        ASSERT_NE(ventana, nullptr);
        EXPECT_EQ(ventana->lblTip->text(), QString::fromLatin1(c.texto));
        // An alert is placed at the current cursor position, which is recorded in gPuntoCursor.
        EXPECT_EQ(Tooltip::gPuntoCursor, QCursor::pos());
    }
    // No message was put to the operator in any case.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(AlertaCuentaTest, AnAccountWithoutAlertLeavesATipOnScreen) {
    Tooltip::MostrarToolTip(QStringLiteral("Primera"), QPoint(100, 100));
    // An account without an alert leaves the tip already shown unchanged, neither hidden nor
    // replaced.
    Tooltip::MostrarAlertaCuenta(QStringLiteral("9.9.99"));
    ASSERT_NE(frmToolTip::actual, nullptr);
    EXPECT_EQ(frmToolTip::actual->lblTip->text(), QStringLiteral(" Primera "));
    EXPECT_TRUE(frmToolTip::actual->isVisible());
}

}  // namespace
