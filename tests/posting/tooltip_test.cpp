#include "posting/tooltip.h"
#include "posting/testing/reset.h"

#include "posting/posting_db_test.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

namespace {

QRect Pantalla() { return QGuiApplication::primaryScreen()->geometry(); }

// Lets the deferred deletion of an unloaded window happen.
void Procesar() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

void Vencer(frmToolTip& ventana) {
    QMetaObject::invokeMethod(ventana.Timer1, "timeout");
    Procesar();
}

class TooltipTest : public ::testing::Test {
protected:
    void TearDown() override {
        Tooltip::testing::ResetGlobalsTooltip();
        Procesar();
    }
};

TEST_F(TooltipTest, TheTextIsTrimmedWithOneBlankEachSideAndTheWindowFitsTheLabel) {
    Tooltip::MostrarToolTip(QStringLiteral("   Cuenta embargada  "), QPoint(100, 100));
    frmToolTip* ventana = frmToolTip::actual;
    ASSERT_NE(ventana, nullptr);
    EXPECT_EQ(ventana->lblTip->text(), QStringLiteral(" Cuenta embargada "));
    EXPECT_TRUE(ventana->isVisible());
    EXPECT_EQ(ventana->size(), ventana->lblTip->size());
    EXPECT_EQ(ventana->lblTip->pos(), QPoint(0, 0));
    EXPECT_EQ(ventana->lblTip->height(), ventana->lblTip->sizeHint().height() + 1);
    EXPECT_EQ(ventana->lblTip->palette().color(QPalette::Window), QColor(255, 255, 192));
    EXPECT_TRUE(ventana->windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(TooltipTest, TheTipStaysOnScreenBesideThePointer) {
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

TEST_F(TooltipTest, TheTipTakesNoFocus) {
    QLineEdit campo;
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
    const int restante = ventana->Timer1->remainingTime();

    QTest::qWait(20);
    Tooltip::MostrarToolTip(QStringLiteral("Segunda"), QPoint(100, 100));
    EXPECT_EQ(frmToolTip::actual, ventana);
    EXPECT_EQ(ventana->lblTip->text(), QStringLiteral(" Segunda "));
    EXPECT_LT(ventana->Timer1->remainingTime(), restante);  // not restarted

    QPointer<frmToolTip> vigilada(ventana);
    Vencer(*ventana);
    EXPECT_EQ(frmToolTip::actual, nullptr);
    EXPECT_TRUE(vigilada.isNull());

    Tooltip::MostrarToolTip(QStringLiteral("Tercera"), QPoint(100, 100));
    ASSERT_NE(frmToolTip::actual, nullptr);
    EXPECT_EQ(frmToolTip::actual->lblTip->text(), QStringLiteral(" Tercera "));
    EXPECT_TRUE(frmToolTip::actual->isVisible());
}

class AlertaCuentaTest : public postingtest::DatabaseTest {
protected:
    void TearDown() override {
        Tooltip::testing::ResetGlobalsTooltip();
        Procesar();
        DatabaseTest::TearDown();
    }
};

TEST_F(AlertaCuentaTest, OnlyAnActiveAlertWithATextIsShown) {
    Exec(QStringLiteral("INSERT INTO MV_ALERTA (CUENTA, ACTIVO, Mensaje) VALUES ('2.1.01', 0, 'vieja')"));
    Exec(QStringLiteral("INSERT INTO MV_ALERTA (CUENTA, ACTIVO, Mensaje) VALUES ('2.1.01', 1, ' Pedir CUIT ')"));
    Exec(QStringLiteral("INSERT INTO MV_ALERTA (CUENTA, ACTIVO, Mensaje) VALUES ('2.1.02', 0, 'inactiva')"));
    Exec(QStringLiteral("INSERT INTO MV_ALERTA (CUENTA, ACTIVO, Mensaje) VALUES ('2.1.03', 1, NULL)"));
    Exec(QStringLiteral("INSERT INTO MV_ALERTA (CUENTA, ACTIVO, Mensaje) VALUES ('O''Neil', 1, 'con apostrofo')"));
    const struct {
        const char* cuenta;
        const char* texto;  // nullptr: no tip
    } casos[] = {{"2.1.01", " Pedir CUIT "}, {"2.1.02", nullptr}, {"2.1.03", nullptr}, {"", nullptr},
                 {"9.9.99", nullptr},       {"O'Neil", " con apostrofo "},
                 {"x' OR '1'='1", nullptr}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cuenta);
        Tooltip::testing::ResetGlobalsTooltip();
        Tooltip::MostrarAlertaCuenta(QString::fromLatin1(c.cuenta));
        frmToolTip* ventana = frmToolTip::actual;
        if (!c.texto) {
            EXPECT_EQ(ventana, nullptr);
            continue;
        }
        ASSERT_NE(ventana, nullptr);
        EXPECT_EQ(ventana->lblTip->text(), QString::fromLatin1(c.texto));
        EXPECT_EQ(Tooltip::gPuntoCursor, QCursor::pos());
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(AlertaCuentaTest, AnAccountWithoutAlertLeavesATipOnScreen) {
    Tooltip::MostrarToolTip(QStringLiteral("Primera"), QPoint(100, 100));
    Tooltip::MostrarAlertaCuenta(QStringLiteral("9.9.99"));
    ASSERT_NE(frmToolTip::actual, nullptr);
    EXPECT_EQ(frmToolTip::actual->lblTip->text(), QStringLiteral(" Primera "));
    EXPECT_TRUE(frmToolTip::actual->isVisible());
}

}  // namespace
