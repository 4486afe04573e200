#include "posting/tooltip.h"

#include "posting/posting_comun.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStringList>
#include <QTextLayout>
#include <algorithm>

namespace {

QRect PantallaDe(const QPoint& punto) {
    const QScreen* pantalla = QGuiApplication::screenAt(punto);
    if (!pantalla) pantalla = QGuiApplication::primaryScreen();
    return pantalla ? pantalla->geometry() : QRect();
}

// The text in lines no wider than `ancho` pixels in the font: broken at blanks,
// and inside a word only when the word alone is wider.
QString EnLineas(const QString& texto, const QFont& fuente, int ancho) {
    QTextLayout disposicion(texto, fuente);
    QTextOption opcion;
    opcion.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    disposicion.setTextOption(opcion);
    QStringList lineas;
    disposicion.beginLayout();
    for (QTextLine linea = disposicion.createLine(); linea.isValid(); linea = disposicion.createLine()) {
        linea.setLineWidth(std::max(1, ancho));
        QString parte = texto.mid(linea.textStart(), linea.textLength());
        while (parte.size() > 1 && parte.back() == QLatin1Char(' ')) parte.chop(1);
        lineas << parte;
    }
    disposicion.endLayout();
    return lineas.join(QLatin1Char('\n'));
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
    // The account's first active alert that has a text: a row without one never
    // hides another.
    posting::AbrirLectura(QStringLiteral("SELECT * FROM MV_ALERTA  with(nolock)  WHERE CUENTA = ") +
                              posting::Quoted(cuenta) +
                              QStringLiteral(" AND ACTIVO = 1 AND LTRIM(RTRIM(ISNULL(Mensaje, ''))) <> '' ORDER BY ID"),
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
    const QRect pantalla = PantallaDe(Punto);
    QLabel* etiqueta = ventana.lblTip;
    const QString texto = QLatin1Char(' ') + Texto.trimmed() + QLatin1Char(' ');
    etiqueta->setText(texto);
    etiqueta->adjustSize();
    // A text wider than the screen is shown whole, in lines as wide as the screen.
    // The lines' width is the screen's less the label's borders, narrowed again by
    // whatever the label's own measure of the lines still exceeds.
    int ancho = pantalla.width() - (etiqueta->width() - etiqueta->fontMetrics().horizontalAdvance(texto));
    while (etiqueta->width() > pantalla.width() && ancho > 1) {
        etiqueta->setText(EnLineas(texto, etiqueta->font(), ancho));
        etiqueta->adjustSize();
        ancho -= std::max(1, etiqueta->width() - pantalla.width());
    }
    etiqueta->resize(etiqueta->width(), etiqueta->height() + 1);
    ventana.resize(etiqueta->size());

    const int dx = Punto.x() + 2 + ventana.width() > pantalla.right() + 1 ? -2 - ventana.width() : 2;
    const int dy = Punto.y() + 20 + ventana.height() > pantalla.bottom() + 1 ? -2 - ventana.height() : 20;
    // Never past an edge of the screen, whatever its size.
    const QPoint esquina = Punto + QPoint(dx, dy);
    ventana.move(std::clamp(esquina.x(), pantalla.left(), std::max(pantalla.left(), pantalla.right() + 1 - ventana.width())),
                 std::clamp(esquina.y(), pantalla.top(), std::max(pantalla.top(), pantalla.bottom() + 1 - ventana.height())));
    ventana.raise();
    ventana.show();
}

}  // namespace Tooltip
