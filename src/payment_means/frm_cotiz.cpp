#include "payment_means/frm_cotiz.h"

#include "app/configuracion.h"
#include "app/formatting.h"
#include "data/db_dll.h"
#include "lookup/consultas_negocio.h"
#include "payment_means/uc_teclado_num.h"
#include "platform/ui/cell_editor.h"
#include "platform/ui/input_gate.h"
#include "platform/ui/keys.h"
#include "platform/ado/ado.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_controles.h"
#include "shared_library/lib_util.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

using ui::vbKeyReturn;

constexpr long kErrorValorPropiedad = 380;  // the platform's "Invalid property value"
constexpr long kErrorTipos = 13;            // the platform's "Type mismatch"

int Pixeles(int twips) { return static_cast<int>(std::lround(twips / 15.0)); }

// An OLE colour (0x00BBGGRR) as a QColor.
QColor ColorOle(int32_t ole) { return QColor(ole & 0xFF, (ole >> 8) & 0xFF, (ole >> 16) & 0xFF); }

void Colorear(QLineEdit* caja, const QColor& fondo, const QColor& texto) {
    QPalette p = caja->palette();
    p.setColor(QPalette::Base, fondo);
    p.setColor(QPalette::Text, texto);
    caja->setPalette(p);
}

QLineEdit* Caja(QWidget* parent, const char* nombre) {
    auto* caja = new QLineEdit(parent);
    caja->setObjectName(QLatin1String(nombre));
    caja->setFixedSize(Pixeles(1695), Pixeles(285));
    return caja;
}

QPushButton* Boton(QWidget* parent, const char* nombre, const QString& texto) {
    auto* b = new QPushButton(texto, parent);
    b->setObjectName(QLatin1String(nombre));
    b->setFixedSize(Pixeles(1215), Pixeles(615));
    return b;
}

// The quote and the quantity keep four decimals.
constexpr int kDecimalesCaja = 4;

// Why the box's text cannot be taken, naming the box; nothing when it can.
// `nombre` is the box's name after "El campo" ("cotización"), `articulo` its
// article ("La").
std::optional<QString> Rechazo(const LibUtil::NumeroTecleado& leido, const QString& nombre, const QString& articulo) {
    using Estado = LibUtil::NumeroTecleado::Estado;
    switch (leido.estado) {
    case Estado::Leido: return std::nullopt;
    case Estado::Vacio:
    case Estado::NoNumerico: return QStringLiteral("El campo ") + nombre + QStringLiteral(" debe ser numérico");
    case Estado::Decimales:
        return articulo + QLatin1Char(' ') + nombre + QStringLiteral(" admite hasta %1 decimales").arg(kDecimalesCaja);
    case Estado::Excede:
        return articulo + QLatin1Char(' ') + nombre + QStringLiteral(" excede el máximo admitido de ") +
               ModGlobal::ImporteMaximo();
    }
    return std::nullopt;
}

const QString kAviso = QStringLiteral("Aviso al operador");

}  // namespace

FrmCotiz::FrmCotiz(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmCotiz"));
    setWindowTitle(QStringLiteral("Ingrese Moneda y Cotización"));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Opened by the Enter that accepts a currency's row: the quote typed behind that key is the window's.
    ui::InputGate::MarkAsked(*this);

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    CmbMoneda = new QComboBox(Frame1);
    CmbMoneda->setObjectName(QStringLiteral("CmbMoneda"));
    CmbMoneda->setFixedWidth(Pixeles(1935));
    TxtCotiz = Caja(Frame1, "TxtCotiz");
    TxtCantidad = Caja(Frame1, "TxtCantidad");
    TxtImporte = Caja(Frame1, "TxtImporte");
    Colorear(TxtImporte, QColor(192, 255, 255), Qt::black);

    auto* campos = new QGridLayout(Frame1);
    const struct {
        const char* nombre;
        QString texto;
        QWidget* control;
    } filas[] = {
        {"lblMoneda", QStringLiteral("Moneda:"), CmbMoneda},
        {"lblCotiz", QStringLiteral("Cotización:"), TxtCotiz},
        {"lblCantidad", QStringLiteral("Cantidad"), TxtCantidad},
        {"lblImporte", QStringLiteral("Importe"), TxtImporte},
    };
    for (int i = 0; i < 4; ++i) {
        auto* etiqueta = new QLabel(filas[i].texto, Frame1);
        etiqueta->setObjectName(QLatin1String(filas[i].nombre));
        etiqueta->setBuddy(filas[i].control);
        campos->addWidget(etiqueta, i, 0);
        campos->addWidget(filas[i].control, i, 1, Qt::AlignLeft);
    }

    UCTecladoNum1 = new UCTecladoNum(this);
    UCTecladoNum1->setObjectName(QStringLiteral("UCTecladoNum1"));
    CmdOK = Boton(this, "CmdOK", QStringLiteral("&Aceptar"));
    CmdCancelar = Boton(this, "CmdCancelar", QStringLiteral("&Cancelar"));

    auto* botones = new QHBoxLayout;
    botones->addWidget(CmdOK);
    botones->addWidget(CmdCancelar);
    botones->addStretch();
    auto* izquierda = new QVBoxLayout;
    izquierda->addWidget(Frame1);
    izquierda->addLayout(botones);
    izquierda->addStretch();
    auto* ventana = new QHBoxLayout(this);
    ventana->addLayout(izquierda);
    ventana->addWidget(UCTecladoNum1);
    setFixedSize(sizeHint().expandedTo(QSize(Pixeles(6705), Pixeles(3405))));

    // Tab order: the list, the three boxes, the keypad's text and OK key (both
    // take the focus from the mouse only, so Tab passes them by and the keypad's
    // OK moves on to Aceptar), then the buttons.
    const QList<QWidget*> orden = {CmbMoneda,  TxtCotiz, TxtCantidad, TxtImporte, UCTecladoNum1->TxtImporte,
                                   UCTecladoNum1->CmdAceptar, CmdOK, CmdCancelar};
    for (int i = 1; i < orden.size(); ++i) setTabOrder(orden[i - 1], orden[i]);

    for (QWidget* w : std::initializer_list<QWidget*>{CmbMoneda, TxtCotiz, TxtCantidad, TxtImporte})
        w->installEventFilter(this);
    for (QLineEdit* caja : {TxtCotiz, TxtCantidad})
        connect(caja, &QLineEdit::textChanged, UCTecladoNum1, &UCTecladoNum::setImporte);
    connect(UCTecladoNum1, &UCTecladoNum::CambioImporte, this, &FrmCotiz::UCTecladoNum1_CambioImporte);
    connect(UCTecladoNum1, &UCTecladoNum::ImporteAceptado, this, &FrmCotiz::UCTecladoNum1_ImporteAceptado);
    connect(CmdOK, &QPushButton::clicked, this, &FrmCotiz::CmdOK_Click);
    connect(CmdCancelar, &QPushButton::clicked, this, &FrmCotiz::CmdCancelar_Click);

    // Form_Load
    libUtil().PrepararFormulario(this, false);
    CargarMonedas();
    cancelar = false;
}

void FrmCotiz::reject() {}

void FrmCotiz::CargarMonedas() {
    ado::Recordset rs;
    try {
        QString sentencia = QStringLiteral("SELECT * FROM TA_MONEDAS  with(nolock)  ORDER BY CODIGO");
        gDB().AbrirRecordset(sentencia, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
        CmbMoneda->clear();
        // Each entry keeps its own code, so that a gap in the codes never makes
        // an entry stand for another currency.
        for (; !rs.Eof(); rs.MoveNext())
            CmbMoneda->addItem(libUtil().ValorNoNulo(rs.value(QStringLiteral("Descripcion"))).toString().trimmed(),
                               libUtil().TextoAEntero(rs.value(QStringLiteral("CODIGO"))));
        if (CmbMoneda->count() > 0) CmbMoneda->setCurrentIndex(0);
    } catch (const vb::VbError&) {
        // The list stays as far as it was filled.
    }
}

void FrmCotiz::SeleccionarMoneda(int codigo) {
    const int indice = CmbMoneda->findData(codigo);
    if (indice < 0)
        throw vb::VbError(kErrorValorPropiedad, QStringLiteral("Invalid property value"), QStringLiteral("FrmCotiz"));
    CmbMoneda->setCurrentIndex(indice);
}

int FrmCotiz::CodigoSeleccionado() const { return CmbMoneda->currentIndex() < 0 ? 0 : CmbMoneda->currentData().toInt(); }

std::optional<vb::Currency> FrmCotiz::Importe() const {
    // A box that holds no number as typed gives no amount: nothing is computed
    // from a text read another way. An empty box is 0.
    const LibUtil::NumeroTecleado cantidad = libUtil().LeerNumeroTecleado(TxtCantidad->text(), kDecimalesCaja);
    const LibUtil::NumeroTecleado cotizacion = libUtil().LeerNumeroTecleado(TxtCotiz->text(), kDecimalesCaja);
    using Estado = LibUtil::NumeroTecleado::Estado;
    for (const LibUtil::NumeroTecleado& caja : {cantidad, cotizacion})
        if (!caja.leido() && caja.estado != Estado::Vacio) return std::nullopt;
    try {
        const vb::Currency importe = cantidad.valor * cotizacion.valor;
        if (importe.exceedsMaxStored()) return std::nullopt;
        // The amount as the box shows it, and as the line stores it.
        return libUtil().TextoAMoneda(ModGlobal::FmtMoneda(QVariant::fromValue(importe), -1, false));
    } catch (const vb::VbError& error) {
        if (error.Number != vb::kOverflow) throw;
        return std::nullopt;
    }
}

void FrmCotiz::ObtieneTxtImporte() {
    // A product beyond the largest amount leaves no amount at all rather than
    // a stale one; Aceptar refuses it.
    const std::optional<vb::Currency> importe = Importe();
    if (importe)
        TxtImporte->setText(ModGlobal::FmtMoneda(QVariant::fromValue(*importe), -1, false));
    else
        TxtImporte->clear();
}

bool FrmCotiz::eventFilter(QObject* objeto, QEvent* evento) {
    auto* caja = qobject_cast<QLineEdit*>(objeto);
    switch (evento->type()) {
    case QEvent::FocusIn:
        if (caja) AlRecibirFoco(caja);
        // The click that gave the focus would put the caret where it fell and
        // undo the selection: it is the focus alone.
        seleccionPorClic_ = caja && caja != TxtImporte &&
                            static_cast<QFocusEvent*>(evento)->reason() == Qt::MouseFocusReason ? caja : nullptr;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (caja && caja == seleccionPorClic_) {
            seleccionPorClic_ = nullptr;
            ui::SelectToReplace(*caja);
            return true;
        }
        break;
    case QEvent::FocusOut:
        seleccionPorClic_ = nullptr;
        if (caja) AlPerderFoco(caja);
        break;
    case QEvent::KeyPress: {
        const bool aceptar = libControles().EsTeclaAceptar(ui::VbKeyCode(*static_cast<QKeyEvent*>(evento)));
        if (objeto == CmbMoneda) {
            // The list takes no key but Enter.
            if (aceptar) libControles().SiguienteControl(vbKeyReturn);
            return true;
        }
        if (!aceptar) break;
        // Enter never reaches the dialog's default button: the quote and the
        // quantity move on, the amount does nothing.
        if (caja == TxtCantidad) ObtieneTxtImporte();
        if (caja != TxtImporte) libControles().SiguienteControl(vbKeyReturn);
        return true;
    }
    default: break;
    }
    return QDialog::eventFilter(objeto, evento);
}

void FrmCotiz::AlRecibirFoco(QLineEdit* caja) {
    if (caja == TxtCotiz)
        CampoDestino = 1;
    else if (caja == TxtCantidad)
        CampoDestino = 2;
    else
        CampoDestino = 3;
    if (caja != TxtImporte) {
        Colorear(caja, ColorOle(ModGlobal::gColorFondoFoco), ColorOle(ModGlobal::gColorTextoFoco));
        // The proposed quote, or quantity, is selected: what is typed replaces it.
        ui::SelectToReplace(*caja);
    }
    UCTecladoNum1->setImporte(caja->text());
}

void FrmCotiz::AlPerderFoco(QLineEdit* caja) {
    if (caja == TxtImporte) return;
    Colorear(caja, Qt::white, Qt::black);
    ObtieneTxtImporte();
}

void FrmCotiz::UCTecladoNum1_CambioImporte(const QString& valor) {
    QLineEdit* destinos[] = {nullptr, TxtCotiz, TxtCantidad, TxtImporte};
    if (CampoDestino >= 1 && CampoDestino <= 3) destinos[CampoDestino]->setText(valor);
    ObtieneTxtImporte();
}

void FrmCotiz::UCTecladoNum1_ImporteAceptado() {
    libControles().SiguienteControl(vbKeyReturn);
    ObtieneTxtImporte();
}

void FrmCotiz::CmdOK_Click() {
    ObtieneTxtImporte();
    const auto avisar = [](const QString& mensaje) { vb::MsgBox(mensaje, vb::vbCritical + vb::vbOKOnly, kAviso); };
    // The quote is stored beside the line's amount: it is kept as typed, or
    // refused. A fifth decimal is told before the zero it may read as.
    const LibUtil::NumeroTecleado cotizacion = libUtil().LeerNumeroTecleado(TxtCotiz->text(), kDecimalesCaja);
    if (const auto mensaje = Rechazo(cotizacion, QStringLiteral("cotización"), QStringLiteral("La")))
        return avisar(*mensaje);
    if (cotizacion.valor == vb::Currency()) return avisar(QStringLiteral("La cotización no puede ser un Cero (0)"));
    // A rate below zero would post the line with the opposite sign.
    if (cotizacion.valor < vb::Currency()) return avisar(QStringLiteral("La cotización debe ser mayor que cero"));
    // A quantity that is not a number would be taken as 0; an empty one is 0.
    // One beyond the largest amount makes an amount beyond it, which is told.
    using Estado = LibUtil::NumeroTecleado::Estado;
    const LibUtil::NumeroTecleado cantidad = libUtil().LeerNumeroTecleado(TxtCantidad->text(), kDecimalesCaja);
    if (cantidad.estado != Estado::Vacio && cantidad.estado != Estado::Excede)
        if (const auto mensaje = Rechazo(cantidad, QStringLiteral("cantidad"), QStringLiteral("La")))
            return avisar(*mensaje);
    // Quantity times quote beyond the largest amount: the line would have none.
    if (!Importe())
        return avisar(QStringLiteral("El importe excede el máximo admitido de ") + ModGlobal::ImporteMaximo());
    Moneda = QString::number(CodigoSeleccionado());
    Cotizacion = cotizacion.valor;
    accept();
}

void FrmCotiz::CmdCancelar_Click() {
    cancelar = true;
    done(QDialog::Rejected);
}

namespace ModMediosDePago {

bool PideCotizacion(QString& moneda, QString& cotizacion, QString& cantidad, QString& importe, QString& fecha) {
    FrmCotiz frm;
    // A currency the list lacks is refused by name: the line is never valued
    // in another one.
    if (frm.CmbMoneda->findData(libUtil().TextoAEntero(moneda)) < 0) {
        vb::MsgBox(QStringLiteral("La moneda ") + moneda.trimmed() +
                       QStringLiteral(" de la cuenta no está en la tabla de monedas: la línea no se puede valorizar."),
                   vb::vbCritical + vb::vbOKOnly, kAviso);
        return false;
    }
    bool aceptado = false;
    const vb::StepResult pasos = vb::RunSteps(
        {
            [&] { frm.TxtCantidad->setText(cantidad); },
            [&] { frm.TxtImporte->setText(importe); },
            [&] { frm.SeleccionarMoneda(libUtil().TextoAEntero(moneda)); },
            [&] {
                const std::optional<QDate> leida = vb::LeerFecha(fecha);
                if (!leida)
                    throw vb::VbError(kErrorTipos, QStringLiteral("Type mismatch"), QStringLiteral("PideCotizacion"));
                frm.FechaAsiento = *leida;
            },
            [&] { frm.CmbMoneda->setEnabled(false); },
            [&] {
                // A quote that cannot be read has been reported; the box stays
                // empty and Aceptar asks for one.
                QString codigo = moneda;
                const std::optional<vb::Currency> tasa = ModGlobal::ObtenerCotizacion(codigo, fecha);
                frm.TxtCotiz->setText(tasa ? libUtil().TextoDeValor(QVariant::fromValue(*tasa)) : QString());
                frm.ObtieneTxtImporte();
            },
            [&] {
                vb::ShowModal(frm);
                aceptado = frm.result() == QDialog::Accepted;
            },
            [&] {
                if (!aceptado) return;
                cantidad = frm.TxtCantidad->text();
                cotizacion = frm.TxtCotiz->text();
                importe = frm.TxtImporte->text();
                moneda = QString::number(frm.CodigoSeleccionado());
            },
        },
        [](const vb::VbError& error) {
            return gDB().TratamientoErrores(error, QVariant(), QStringLiteral("PideCotizacion"));
        });
    return pasos.completed() && aceptado;
}

}  // namespace ModMediosDePago
