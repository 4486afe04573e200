#include "posting/tooltip.h"

#include "posting/posting_comun.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace {

QRect PantallaDe(const QPoint& punto) {
    const QScreen* pantalla = QGuiApplication::screenAt(punto);
    if (!pantalla) pantalla = QGuiApplication::primaryScreen();
    return pantalla ? pantalla->geometry() : QRect();
}

}  // namespace

frmToolTip::frmToolTip()
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      lblTip(new QLabel(QStringLiteral("ToolTip "), this)),
      Timer1(new QTimer(this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(90, 160, 127, 17);

    lblTip->move(0, 0);
    lblTip->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblTip->setLineWidth(1);
    lblTip->setAutoFillBackground(true);
    QPalette colores = lblTip->palette();
    colores.setColor(QPalette::Window, QColor(255, 255, 192));
    lblTip->setPalette(colores);
    lblTip->adjustSize();

    Timer1->setInterval(kIntervaloMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    Timer1->start();
}

frmToolTip::~frmToolTip() { Form_Unload(); }

frmToolTip& frmToolTip::Instancia() {
    if (!actual) actual = new frmToolTip();
    return *actual;
}

void frmToolTip::Timer1_Timer() {
    Timer1->stop();
    Form_Unload();
    hide();
    deleteLater();
}

void frmToolTip::Form_Unload() {
    if (actual == this) actual = nullptr;
}

namespace Tooltip {

QPoint gPuntoCursor;

void MostrarAlertaCuenta(const QString& cuenta) {
    ado::Recordset rs;
    posting::AbrirLectura(QStringLiteral("SELECT * FROM MV_ALERTA  with(nolock)  WHERE CUENTA = ") +
                              posting::Quoted(cuenta) + QStringLiteral(" AND ACTIVO = 1"),
                          rs);
    if (!rs.Eof() && !rs.value(QStringLiteral("Mensaje")).isNull()) {
        gPuntoCursor = QCursor::pos();
        MostrarToolTip(posting::Texto(rs, QStringLiteral("Mensaje")), gPuntoCursor);
    }
    gDB().CierraRecordset(rs);
}

void MostrarToolTip(const QString& Texto, const QPoint& Punto) {
    frmToolTip& ventana = frmToolTip::Instancia();
    ventana.hide();
    ventana.lblTip->setText(QLatin1Char(' ') + Texto.trimmed() + QLatin1Char(' '));
    ventana.lblTip->adjustSize();
    ventana.lblTip->resize(ventana.lblTip->width(), ventana.lblTip->height() + 1);
    ventana.resize(ventana.lblTip->size());

    const QRect pantalla = PantallaDe(Punto);
    const int dx = Punto.x() + 2 + ventana.width() > pantalla.right() + 1 ? -2 - ventana.width() : 2;
    const int dy = Punto.y() + 20 + ventana.height() > pantalla.bottom() + 1 ? -2 - ventana.height() : 20;
    ventana.move(Punto + QPoint(dx, dy));
    ventana.raise();
    ventana.show();
}

}  // namespace Tooltip
