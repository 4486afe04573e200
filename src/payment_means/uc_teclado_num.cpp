/*
 * Builds an on-screen keypad whose keys write into a text box drawn in its own background colour,
 * so only the host shows the number. The constructor creates the eleven digit and point keys,
 * Supr, OK and the text, places them in a grid and installs itself as event filter on each. Left
 * mouse presses on digit keys go through eventFilter to CmbBoton_MouseDown and CmbBoton_MouseUp,
 * which append to the text; each text change is forwarded as CambioImporte. OK rewrites the text
 * as an amount, clears Editando and raises ImporteAceptado, so the next digit starts a new number.
 */
#include "payment_means/uc_teclado_num.h"

#include "platform/ui/keys.h"
#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_util.h"

#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <cmath>


namespace {

using ui::vbKey0;
using ui::vbKeyBack;
using ui::vbKeyNumpad0;

// Index of the point key in CmbBoton and the upper bound of every loop over the keys.
constexpr int kIndicePunto = 10;

// Designed sizes, in twips (15 to a pixel).
int Pixeles(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }
// Twips become pixels rounded: a key is 855 / 15 = 57 by 735 / 15 = 49 pixels; the OK key is 2295
// / 15 = 153 pixels high, three rows.
const QSize kTecla(Pixeles(855), Pixeles(735));
const QSize kTeclaOK(Pixeles(855), Pixeles(2295));
const QSize kTexto(Pixeles(255), Pixeles(285));
// The minimum size of the whole control, 3720 / 15 = 248 by 3420 / 15 = 228 pixels.
const QSize kControl(Pixeles(3720), Pixeles(3420));

// The palette is copied and only one role is changed, so the widget's other colours stay as they
// were.
void PintarFondo(QWidget* w, QPalette::ColorRole rol, const QColor& color) {
    QPalette p = w->palette();
    p.setColor(rol, color);
    w->setPalette(p);
}

}  // namespace

// The rest colour is taken from the widget's own button colour before any palette is changed here.
UCTecladoNum::UCTecladoNum(QWidget* parent) : QWidget(parent), ColorNormal(palette().color(QPalette::Button)) {
    setObjectName(QStringLiteral("UCTecladoNum"));
    QFont fuente(QStringLiteral("Calibri"));
    fuente.setPointSizeF(8.25);
    setFont(fuente);
    PintarFondo(this, QPalette::Window, QColor(128, 255, 128));
    // Without auto-fill a child widget does not paint its Window colour.
    setAutoFillBackground(true);

    // The keys take the focus only from the mouse, as buttons do, so that the
    // keyboard's tab order runs over the host's boxes alone.
    auto tecla = [this](const QString& nombre, const QString& texto, QSize tamano) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(nombre);
        b->setFixedSize(tamano);
        b->setFocusPolicy(Qt::ClickFocus);
        // A key never becomes the default button of a host dialog, so Enter there does not press
        // it.
        b->setAutoDefault(false);
        b->setAutoFillBackground(true);
        PintarFondo(b, QPalette::Button, ColorNormal);
        // The digit keys have no clicked connection: they act only through the mouse events this
        // filter sees.
        b->installEventFilter(this);
        return b;
    };
    for (int i = 0; i <= kIndicePunto; ++i)
        CmbBoton[i] = tecla(QStringLiteral("CmbBoton_%1").arg(i),
                            i == kIndicePunto ? QStringLiteral(".") : QString::number(i), kTecla);
    CmdBorrar = tecla(QStringLiteral("CmdBorrar"), QStringLiteral("Supr"), kTecla);
    CmdAceptar = tecla(QStringLiteral("CmdAceptar"), QStringLiteral("OK"), kTeclaOK);

    TxtImporte = new QLineEdit(this);
    TxtImporte->setObjectName(QStringLiteral("TxtImporte"));
    TxtImporte->setFixedSize(kTexto);
    TxtImporte->setAlignment(Qt::AlignRight);
    TxtImporte->setFocusPolicy(Qt::ClickFocus);
    QFont negrita = TxtImporte->font();
    negrita.setBold(true);
    TxtImporte->setFont(negrita);
    PintarFondo(TxtImporte, QPalette::Base, ColorNormal);
    // Text and background share one colour, so the number cannot be read in the box.
    PintarFondo(TxtImporte, QPalette::Text, ColorNormal);
    // Key events of the text reach the filter, which colours the matching key and swallows Enter.
    TxtImporte->installEventFilter(this);

    auto* rejilla = new QGridLayout(this);
    rejilla->setContentsMargins(Pixeles(40), Pixeles(120), Pixeles(40), Pixeles(120));
    rejilla->setHorizontalSpacing(Pixeles(65));
    rejilla->setVerticalSpacing(Pixeles(105));
    // Calculator layout: 7 8 9 on the top row, 1 2 3 on the third; point and 0 go on the fourth.
    const int filas[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
    for (int f = 0; f < 3; ++f)
        for (int c = 0; c < 3; ++c) rejilla->addWidget(CmbBoton[filas[f][c]], f, c);
    rejilla->addWidget(CmbBoton[kIndicePunto], 3, 0);
    rejilla->addWidget(CmbBoton[0], 3, 1);
    rejilla->addWidget(TxtImporte, 3, 2, Qt::AlignRight | Qt::AlignBottom);
    rejilla->addWidget(CmdBorrar, 0, 3);
    // OK spans rows 1 to 3 of the last column, under Supr.
    rejilla->addWidget(CmdAceptar, 1, 3, 3, 1, Qt::AlignTop);
    setMinimumSize(kControl);

    // Signal to signal: typing, the keypad keys and setImporte all raise CambioImporte through
    // this one connection.
    connect(TxtImporte, &QLineEdit::textChanged, this, &UCTecladoNum::CambioImporte);
    connect(CmdBorrar, &QPushButton::clicked, this, &UCTecladoNum::CmdBorrar_Click);
    connect(CmdAceptar, &QPushButton::clicked, this, &UCTecladoNum::CmdAceptar_Click);
}

void UCTecladoNum::setImporte(const QString& texto) {
    if (TxtImporte->text() != texto) TxtImporte->setText(texto);
}

// Raises the signal even when the text has not changed.
void UCTecladoNum::TeclaPulsada() { emit CambioImporte(TxtImporte->text()); }

void UCTecladoNum::TeclaOK() { emit ImporteAceptado(); }

void UCTecladoNum::ColorTeclaPresionada(int KeyCode, bool presionada) {
    QPushButton* tecla = nullptr;
    // Example: vbKey0 + 7 or vbKeyNumpad0 + 7 colours CmbBoton[7]. The point key is never coloured
    // from the keyboard.
    if (KeyCode == vbKeyBack)
        tecla = CmdBorrar;
    else if (KeyCode >= vbKey0 && KeyCode <= vbKey0 + 9)
        tecla = CmbBoton[KeyCode - vbKey0];
    else if (KeyCode >= vbKeyNumpad0 && KeyCode <= vbKeyNumpad0 + 9)
        tecla = CmbBoton[KeyCode - vbKeyNumpad0];
    if (tecla) Colorear(tecla, presionada);
}

void UCTecladoNum::Colorear(QPushButton* tecla, bool presionada) {
    PintarFondo(tecla, QPalette::Button, presionada ? ColorPresionado : ColorNormal);
}

int UCTecladoNum::IndiceDe(QObject* objeto) const {
    for (int i = 0; i <= kIndicePunto; ++i)
        if (CmbBoton[i] == objeto) return i;
    return -1;
}

bool UCTecladoNum::eventFilter(QObject* objeto, QEvent* evento) {
    const QEvent::Type tipo = evento->type();
    // Only the left button counts; right clicks fall through to default handling.
    const bool boton = (tipo == QEvent::MouseButtonPress || tipo == QEvent::MouseButtonRelease) &&
                       static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton;
    const bool tecla = tipo == QEvent::KeyPress || tipo == QEvent::KeyRelease;
    const bool abajo = tipo == QEvent::MouseButtonPress || tipo == QEvent::KeyPress;

    if (const int indice = IndiceDe(objeto); indice >= 0 && boton) {
        if (abajo)
            CmbBoton_MouseDown(indice);
        else
            CmbBoton_MouseUp(indice);
    } else if (objeto == CmdBorrar && (boton || tecla)) {
        // Only the colour is handled here; deleting happens on the button's clicked signal.
        Colorear(CmdBorrar, abajo);
    } else if (objeto == CmdAceptar && tecla) {
        Colorear(CmdAceptar, abajo);
    } else if (objeto == TxtImporte && tecla) {
        const auto* k = static_cast<QKeyEvent*>(evento);
        const int codigo = ui::VbKeyCode(*k);
        // Auto-repeat releases are skipped, so a held key stays in the pressed colour between
        // repeats.
        if (abajo || !k->isAutoRepeat()) ColorTeclaPresionada(codigo, abajo);
        // Enter in the keypad's text does nothing; in particular it never
        // presses the host window's default button.
        if (codigo == ui::vbKeyReturn) return true;
    }
    // Handled events still reach their control; only Enter is consumed.
    return QWidget::eventFilter(objeto, evento);
}

void UCTecladoNum::CmbBoton_MouseDown(int Index) {
    // The first key press after creation or OK empties the text, so a new number replaces the
    // previous one.
    if (!Editando) {
        Editando = true;
        setImporte(QString());
    }
    Colorear(CmbBoton[Index], true);
}

void UCTecladoNum::CmbBoton_MouseUp(int Index) {
    Colorear(CmbBoton[Index], false);
    const QString texto = TxtImporte->text();
    if (Index == kIndicePunto) {
        // The point key writes the regional decimal separator, so that the text
        // reads back as the number the operator typed.
        if (!texto.contains(QLatin1Char('.')) && !texto.contains(QLatin1Char(',')))
            setImporte(texto + vb::RegionalSettings::Current().decimalSeparator);
    } else {
        setImporte(texto + QString::number(Index));
    }
    // The caret goes to the end so that typing on the physical keyboard continues the number.
    TxtImporte->setFocus(Qt::MouseFocusReason);
    TxtImporte->setCursorPosition(TxtImporte->text().size());
}

void UCTecladoNum::CmdBorrar_Click() {
    TxtImporte->setFocus(Qt::MouseFocusReason);
    // Example: "123" gives 3 and becomes "12"; an empty or blank text is left alone.
    const int posicion = TxtImporte->text().trimmed().size();
    TxtImporte->setCursorPosition(posicion);
    if (posicion > 0) setImporte(TxtImporte->text().left(posicion - 1));
}

void UCTecladoNum::CmdAceptar_Click() {
    // A number read as typed, to the four decimals an amount keeps, is shown
    // as the program writes it; any other text is left as typed, never
    // rounded, for the host's own check to refuse by name.
    const LibUtil::NumeroTecleado leido = libUtil().LeerNumeroTecleado(TxtImporte->text(), 4);
    // Text that does not read as a number keeps its content and the signal below is still raised.
    if (leido.leido()) setImporte(libUtil().TextoDeValor(QVariant::fromValue(leido.valor)));
    // Cleared before the signal, so a digit pressed after OK starts a new number whatever the host
    // does.
    Editando = false;
    emit ImporteAceptado();
}
