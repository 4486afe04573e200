/*
 * Builds and runs the credit-card data dialog. The constructor makes five fields tagged with their
 * DataField, keeps them in txtFields and lays them out; the first show runs Form_Load, which
 * widens the card field and copies the public members into the fields. An event filter on every
 * field validates it when it loses the focus, turns Enter into moving to the next control, reads a
 * card track typed into the card field, and filters each typed character. Aceptar copies the
 * trimmed fields back into the members, while Cancelar, Esc and the close box empty them.
 */
#include "payment_means/frm_datos_tarjeta.h"

#include "app/estilos.h"
#include "payment_means/uc_teclado_num.h"
#include "platform/ui/keys.h"
#include "platform/vb/interaction.h"
#include "shared_library/lib_util.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <cmath>

namespace {

using ui::vbKeyReturn;

// DataField names carried by the fields; Campo finds each field by these, so they must match the
// property set in the constructor.
const QString kSocio = QStringLiteral("SOCIO");
const QString kCupon = QStringLiteral("CUPONNRO");
const QString kCuotas = QStringLiteral("CUOTAS");
const QString kAutorizacion = QStringLiteral("AUTORIZACION");
const QString kObservaciones = QStringLiteral("OBSERVACIONES");

// kLargoSocioDisenado is the card field's limit until Form_Load raises it to kLargoSocio;
// kLargoNumeroTarjeta is the length a typed number is cut to.
constexpr int kLargoSocioDisenado = 20;
constexpr int kLargoSocio = 200;  // a whole card track fits
constexpr int kLargoObservaciones = 254;
constexpr int kLargoNumeroTarjeta = 10;

// Whether leaving the field validates it (switched on when it takes the focus,
// off once Enter has validated it).
constexpr char kValidarAlSalir[] = "ValidarAlSalir";

// Twips to pixels at 15 twips per pixel, rounded: 6240 gives 416 and 2580 gives 172.
int Pixeles(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }

// Asked when Aceptar finds a required field empty; Yes keeps the dialog open so the operator can
// fill it in.
const QString kPregunta = QStringLiteral(
    "Los Campos Nº de Socio, Nº de Cupón, Cantidad de Cuotas y Autorización son Obligatorios, deberá completarlos "
    "antes de iniciar la grabación en caso contrario se abortará la misma. ¿Desea completarlos ahora?");

}  // namespace

FrmDatosTarjeta::FrmDatosTarjeta(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmDatosTarjeta"));
    setWindowTitle(QStringLiteral("Datos Tarjeta de Crédito"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    lblTarjeta = new QLabel(this);
    lblTarjeta->setObjectName(QStringLiteral("lblTarjeta"));
    lblTarjeta->setAlignment(Qt::AlignCenter);
    lblTarjeta->setAutoFillBackground(true);
    QPalette fondo = lblTarjeta->palette();
    fondo.setColor(QPalette::Window, QColor(192, 192, 255));
    lblTarjeta->setPalette(fondo);
    QFont titulo(QStringLiteral("Times New Roman"));
    titulo.setPointSizeF(8.25);
    titulo.setBold(true);
    titulo.setItalic(true);
    lblTarjeta->setFont(titulo);

    // Makes a one-line box tagged with its DataField; a largo of 0, used for the instalments,
    // keeps Qt's default maximum length.
    auto linea = [this](const QString& campo, int largo) {
        auto* caja = new QLineEdit(this);
        if (largo > 0) caja->setMaxLength(largo);
        caja->setProperty(kDataFieldProperty, campo);
        return caja;
    };
    auto* observaciones = new QPlainTextEdit(this);
    observaciones->setProperty(kDataFieldProperty, kObservaciones);
    observaciones->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    observaciones->setTabChangesFocus(true);
    // Positions as the array was designed: 0 coupon, 1 card, 2 authorisation,
    // 3 remarks, 4 instalments.
    txtFields = {linea(kCupon, 20), linea(kSocio, kLargoSocioDisenado), linea(kAutorizacion, 20), observaciones,
                 linea(kCuotas, 0)};
    for (QWidget* campo : txtFields) {
        campo->setObjectName(QStringLiteral("txtFields"));
        campo->installEventFilter(this);
    }
    // A plain-text box has no maximum length, so each change cuts the text past 254 characters;
    // the removal raises textChanged again, and then the size check returns at once.
    connect(observaciones, &QPlainTextEdit::textChanged, this, [observaciones] {
        if (observaciones->toPlainText().size() <= kLargoObservaciones) return;
        QTextCursor cursor(observaciones->document());
        cursor.setPosition(kLargoObservaciones);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    });

    CmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    CmdAceptar->setObjectName(QStringLiteral("CmdAceptar"));
    CmdCancelar = new QPushButton(QStringLiteral("[ESC] &Cancelar"), this);
    CmdCancelar->setObjectName(QStringLiteral("CmdCancelar"));

    auto* campos = new QGridLayout;
    auto fila = [&](int f, int c, const QString& etiqueta, const QString& campo, int columnas = 1) {
        auto* label = new QLabel(etiqueta, this);
        label->setBuddy(Campo(campo));
        campos->addWidget(label, f, c);
        campos->addWidget(Campo(campo), f, c + 1, 1, columnas);
    };
    fila(0, 0, QStringLiteral("Tarjeta Nº"), kSocio, 3);
    fila(1, 0, QStringLiteral("Cupón Nº"), kCupon);
    fila(1, 2, QStringLiteral("Cuotas"), kCuotas);
    fila(2, 0, QStringLiteral("Autorización"), kAutorizacion);
    fila(3, 0, QStringLiteral("Observaciones"), kObservaciones, 3);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(CmdAceptar);
    botones->addWidget(CmdCancelar);
    auto* ventana = new QVBoxLayout(this);
    ventana->addWidget(lblTarjeta);
    ventana->addLayout(campos);
    ventana->addLayout(botones);
    // The size is fixed to at least the designed 416 by 172 pixels, or larger when the layout
    // needs more.
    setFixedSize(sizeHint().expandedTo(QSize(Pixeles(6240), Pixeles(2580))));

    const QList<QWidget*> orden = {Campo(kSocio), Campo(kCupon),  Campo(kCuotas), Campo(kAutorizacion),
                                   Campo(kObservaciones), CmdAceptar, CmdCancelar};
    // Chains the tab order in screen order (card, coupon, instalments, authorisation, remarks,
    // buttons), which is not the order of the array.
    for (int i = 1; i < orden.size(); ++i) setTabOrder(orden[i - 1], orden[i]);

    connect(CmdAceptar, &QPushButton::clicked, this, &FrmDatosTarjeta::CmdAceptar_Click);
    connect(CmdCancelar, &QPushButton::clicked, this, &FrmDatosTarjeta::CmdCancelar_Click);
}

// IndiceControl gives a negative index when no field has that DataField, and that gives nullptr.
QWidget* FrmDatosTarjeta::Campo(const QString& dataField) const {
    const int i = libControles().IndiceControl(dataField, txtFields);
    return i < 0 ? nullptr : txtFields[i];
}

// Any field that is not a one-line box is taken to be the remarks box.
QString FrmDatosTarjeta::Texto(const QWidget* campo) {
    if (const auto* caja = qobject_cast<const QLineEdit*>(campo)) return caja->text();
    return static_cast<const QPlainTextEdit*>(campo)->toPlainText();
}

void FrmDatosTarjeta::PonerTexto(QWidget* campo, const QString& texto) {
    if (auto* caja = qobject_cast<QLineEdit*>(campo))
        caja->setText(texto);
    else
        static_cast<QPlainTextEdit*>(campo)->setPlainText(texto);
}

void FrmDatosTarjeta::showEvent(QShowEvent* evento) {
    // Runs only on the first show, so members set after construction but before showing reach the
    // fields, and a later show keeps the edited texts.
    if (!cargado_) {
        cargado_ = true;
        Form_Load();
    }
    QDialog::showEvent(evento);
}

void FrmDatosTarjeta::Form_Load() {
    libUtil().PrepararFormulario(this, 0);
    ModGlobal::AplicarIconoYEstilo(*this);
    lblTarjeta->setText(pCodigoCta + QStringLiteral(" - ") + pDescripcionCta);
    // The card field takes a whole track before the host's number is copied in,
    // so that no number longer than the designed limit is cut.
    static_cast<QLineEdit*>(Campo(kSocio))->setMaxLength(kLargoSocio);
    AsignarDatos();
}

void FrmDatosTarjeta::AsignarDatos() {
    PonerTexto(Campo(kSocio), SocioNro.trimmed());
    PonerTexto(Campo(kCupon), CuponNro.trimmed());
    PonerTexto(Campo(kCuotas), Cuotas.trimmed());
    PonerTexto(Campo(kAutorizacion), Autorizacion.trimmed());
    PonerTexto(Campo(kObservaciones), Observaciones.trimmed());
}

void FrmDatosTarjeta::TomarDatos() {
    SocioNro = Texto(Campo(kSocio)).trimmed();
    CuponNro = Texto(Campo(kCupon)).trimmed();
    Cuotas = Texto(Campo(kCuotas)).trimmed();
    Autorizacion = Texto(Campo(kAutorizacion)).trimmed();
    Observaciones = Texto(Campo(kObservaciones)).trimmed();
}

void FrmDatosTarjeta::InicializaDatos() {
    for (QString* miembro : {&SocioNro, &CuponNro, &Cuotas, &Autorizacion, &Observaciones}) miembro->clear();
}

void FrmDatosTarjeta::CampoValida(QWidget*) { bError = false; }

void FrmDatosTarjeta::reject() { CmdCancelar_Click(); }

bool FrmDatosTarjeta::eventFilter(QObject* objeto, QEvent* evento) {
    auto* campo = qobject_cast<QWidget*>(objeto);
    // Events of objects other than the fields pass through unchanged.
    if (!campo || !txtFields.contains(campo)) return QDialog::eventFilter(objeto, evento);
    switch (evento->type()) {
    // Arms validation for when the field loses the focus.
    case QEvent::FocusIn: campo->setProperty(kValidarAlSalir, true); break;
    case QEvent::FocusOut: {
        QPalette p = campo->palette();
        p.setColor(QPalette::Base, Qt::white);
        p.setColor(QPalette::Text, Qt::black);
        campo->setPalette(p);
        // Leaving through Cancelar validates nothing.
        if (campo->property(kValidarAlSalir).toBool() && QApplication::focusWidget() != CmdCancelar)
            CampoValida(campo);
        break;
    }
    case QEvent::KeyPress: {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        // For one-line fields, returning true consumes Enter so it does not reach the box.
        if (libControles().EsTeclaAceptar(ui::VbKeyCode(*tecla))) {
            CampoAceptado(campo);
            // The remarks take Enter as a line break; the other fields are done with it.
            return campo != Campo(kObservaciones);
        }
        if (!tecla->text().isEmpty()) {
            int keyAscii = tecla->text().at(0).unicode();
            // FiltrarTecla may change keyAscii; a 0 means the key is refused, and returning true
            // keeps it from the field.
            libControles().FiltrarTecla(campo, keyAscii);
            if (keyAscii == 0) return true;
        }
        break;
    }
    default: break;
    }
    return QDialog::eventFilter(objeto, evento);
}

void FrmDatosTarjeta::CampoAceptado(QWidget* campo) {
    if (campo == Campo(kSocio))
        SocioAceptado(campo);
    else
        TerminarCampo(campo);
}

void FrmDatosTarjeta::SocioAceptado(QWidget* campo) {
    const QString texto = Texto(campo).trimmed();
    // Example: "%b1234&ANA&99" gives pista "1234&ANA&99", primero 4 and segundo 8, so the card
    // field gets "1234" and the remarks get mid(5, 3) = "ANA".
    if (texto.startsWith(QStringLiteral("%b"), Qt::CaseInsensitive)) {
        // A card track: %b, the card number, "&", the holder's name, "&", the rest.
        const QString pista = texto.mid(2);
        const int primero = pista.indexOf(QLatin1Char('&'));
        // A first "&" at position 0 or 1, or none at all, leaves the text as typed and the focus
        // where it is.
        if (primero < 2) return;
        const int segundo = pista.indexOf(QLatin1Char('&'), primero + 1);
        PonerTexto(campo, pista.left(primero));
        // Without a closing "&" the name runs to the end of the track.
        PonerTexto(Campo(kObservaciones),
                   pista.mid(primero + 1, segundo < 0 ? -1 : segundo - primero - 1));
        // The focus moves without TerminarCampo, so the validation flag is still armed and leaving
        // the card field validates it.
        Campo(kCupon)->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A longer entry is passed through LimpiarTexto and then cut: of 12 characters left after
    // cleaning, only the first 10 stay.
    if (texto.size() > kLargoNumeroTarjeta)
        PonerTexto(campo, libUtil().LimpiarTexto(texto).left(kLargoNumeroTarjeta));
    TerminarCampo(campo);
}

// Enter in a field: validate it and, unless refused, go on to the next control;
// the remarks keep the focus.
void FrmDatosTarjeta::TerminarCampo(QWidget* campo) {
    CampoValida(campo);
    // Disarms validation on leaving, so the focus change that follows does not validate the field
    // a second time.
    campo->setProperty(kValidarAlSalir, false);
    // A refused field keeps the focus; the remarks keep it in any case, since Enter there is a
    // line break.
    if (!bError && campo != Campo(kObservaciones)) libControles().SiguienteControl(vbKeyReturn);
}

void FrmDatosTarjeta::CmdAceptar_Click() {
    // Reads the fields first, so the check below sees the trimmed texts; the remarks are not
    // required.
    TomarDatos();
    CampoValida(Campo(kSocio));
    if (bError) return;
    if (CuponNro.isEmpty() || SocioNro.isEmpty() || Cuotas.isEmpty() || Autorizacion.isEmpty()) {
        // Answering No closes the dialog with Aceptar, even though fields are empty.
        if (vb::MsgBox(kPregunta, vb::vbYesNo + vb::vbQuestion, QStringLiteral("Confirmación")) == vb::vbYes) return;
    }
    accept();
}

void FrmDatosTarjeta::CmdCancelar_Click() {
    // The members are emptied before closing, so the host reads five empty texts; done() is used
    // because reject() would call back here.
    InicializaDatos();
    done(QDialog::Rejected);
}
