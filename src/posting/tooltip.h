#pragma once
// The account alert: an account's active alert text shown in a small tip
// window next to the mouse pointer. The tip takes no focus and unloads itself
// five seconds after it was created.
#include <QLabel>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>

// The tip window: a borderless window without a taskbar entry holding one
// label sized to its text.
class frmToolTip : public QWidget {
public:
    static constexpr int kIntervaloMs = 5000;

    // The window's current instance, created hidden on first use.
    static frmToolTip& Instancia();
    // The current instance, or nullptr when there is none.
    static inline frmToolTip* actual = nullptr;

    QLabel* lblTip;
    // Started when the window is created; its timeout unloads the window.
    QTimer* Timer1;

    void Timer1_Timer();
    // Clears the window's instance, so that the next tip creates a new window.
    void Form_Unload();

    ~frmToolTip() override;

private:
    frmToolTip();
};

namespace Tooltip {

// The mouse pointer's position in screen pixels, taken before an alert is shown.
extern QPoint gPuntoCursor;

// Shows the account's first active alert (MV_ALERTA) whose text is not Null or
// blank at the mouse pointer; nothing when it has none.
void MostrarAlertaCuenta(const QString& cuenta);

// Shows the trimmed text in the tip window 2 pixels right of and 20 pixels
// below the point, or left of / above it where the screen ends, always inside
// the screen, without taking the focus; a text wider than the screen is wrapped
// into lines as wide as the screen. A window already on screen is reused and
// its timer runs on.
void MostrarToolTip(const QString& Texto, const QPoint& Punto);

}  // namespace Tooltip
