#include "payment_order/frm_mv_pagos.h"

#include "app/acceso.h"
#include "app/configuracion.h"
#include "app/estilos.h"
#include "app/formatting.h"
#include "app/inicio.h"
#include "data/db_dll.h"
#include "data/sql_text.h"
#include "payment_order/utilvex.h"
#include "platform/ado/ado.h"
#include "platform/ui/cell_editor.h"
#include "platform/ui/grid.h"
#include "platform/ui/input_gate.h"
#include "platform/ui/keys.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "posting/grabacion_incierta.h"
#include "shared_library/base_danada.h"
#include "shared_library/lib_controles.h"
#include "shared_library/lib_util.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>
#include <utility>

namespace {

// 9495 x 5040 twips.
constexpr int kAncho = 633;
constexpr int kAlto = 336;
constexpr int kAnchoConcepto = 5655 / ui::kTwipsPerPixel;

const char* const kCausesValidation = "CausesValidation";
const char* const kTagProperty = "Tag";
const char* const kFueraDeVentana = "mvFueraDeVentana";
// What the status bar says when keys typed ahead were dropped.
const char* const kTeclasDescartadas = "TECLAS DESCARTADAS: VUELVA A ESCRIBIRLAS";

struct DefinicionCampo {
    const char* dataField;
    const char* tag;
    int largo;
    const char* etiqueta;
    const char* nombre;  // how a refusal names the field
};

// The header fields in index order.
const DefinicionCampo kCampos[] = {
    {"CABCUENTA", "ma_cuentas", 15, "Cuenta", "Cuenta"},
    {"CABNOMBRE", "", 8, nullptr, "Nombre"},
    {"SUCURSAL", "", 4, "Recibo N°", "Sucursal"},
    {"NUMERO", "", 8, nullptr, "Número"},
    {"LETRA", "", 1, nullptr, "Letra"},
    {"Fecha", "fecha", 10, "Fecha...................", "Fecha"},
    {"Concepto", "", 200, "Concepto", "Concepto"},
};

// An OLE colour (0x00BBGGRR).
QColor ColorOle(int32_t color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

void PonerColores(QLineEdit* campo, const QColor& fondo, const QColor& texto) {
    QPalette paleta = campo->palette();
    paleta.setColor(QPalette::Base, fondo);
    paleta.setColor(QPalette::Text, texto);
    campo->setPalette(paleta);
}

// The cash-box list in the focus colours (a closed list is drawn as a button),
// or back in its own.
void ColoresDeLista(QComboBox* lista, bool foco) {
    if (!foco) {
        lista->setPalette(QPalette());
        return;
    }
    QPalette paleta = lista->palette();
    for (const auto rol : {QPalette::Base, QPalette::Button})
        paleta.setColor(rol, ColorOle(ModGlobal::gColorFondoFoco));
    for (const auto rol : {QPalette::Text, QPalette::ButtonText})
        paleta.setColor(rol, ColorOle(ModGlobal::gColorTextoFoco));
    lista->setPalette(paleta);
}

int Reportar(const vb::VbError& error, const QString& rutina) {
    return libUtil().MostrarError(error, std::nullopt, rutina);
}

// Runs on every way out of a toolbar word.
class AlSalir {
public:
    explicit AlSalir(std::function<void()> accion) : accion_(std::move(accion)) {}
    ~AlSalir() {
        if (accion_) accion_();
    }
    void Cancelar() { accion_ = nullptr; }

private:
    std::function<void()> accion_;
};

}  // namespace

FrmMvPagos::FrmMvPagos(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FrmMvPagos"));
    setWindowTitle(QStringLiteral("Ingreso y Liquidación de Órdenes de Pago"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The window opens at its grid's width (see InicializaGrids) and may be
    // made larger: the grid grows with it.
    setMinimumSize(kAncho, kAlto);
    resize(kAncho, kAlto);
    CrearControles();
    EnlazarControles();
    // Key preview: the window sees every key of its controls first.
    for (QWidget* control : findChildren<QWidget*>())
        if (control->focusPolicy() != Qt::NoFocus) control->installEventFilter(this);
    if (auto* vista = MSFlexGrid2->findChild<QAbstractItemView*>()) vista->viewport()->installEventFilter(this);
    // Keys typed before a box or window showed, or while a save ran, acted nowhere: the operator is told.
    connect(&ui::InputGate::Instance(), &ui::InputGate::KeyDropped, this, [this] {
        teclasDescartadas_ = true;
        setPanel(2, QLatin1String(kTeclasDescartadas));
        QApplication::beep();
    });
    // The sign speaks of the keys just typed: it goes once the operator types again.
    connect(&ui::InputGate::Instance(), &ui::InputGate::TypedAgain, this, [this] {
        if (std::exchange(teclasDescartadas_, false)) setPanel(2, QString());
    });
}

FrmMvPagos::~FrmMvPagos() { Filas.Enlazar(nullptr); }

void FrmMvPagos::CrearControles() {
    Utilvex1 = new Utilvex(this);
    Utilvex1->setObjectName(QStringLiteral("Utilvex1"));
    addToolBar(Qt::TopToolBarArea, Utilvex1);
    connect(Utilvex1, &Utilvex::click, this, [this](const QString& palabra) { Utilvex1_click(palabra); });

    TbarImp = new QToolBar(this);
    TbarImp->setObjectName(QStringLiteral("TbarImp"));
    BotonImprimirAccion = TbarImp->addAction(QStringLiteral("Imprimir"));
    BotonImprimirAccion->setObjectName(QStringLiteral("BotonImprimir"));
    BotonImprimirAccion->setCheckable(true);
    connect(BotonImprimirAccion, &QAction::triggered, this, [this] { TbarImp_ButtonClick(); });
    addToolBar(Qt::TopToolBarArea, TbarImp);

    auto* central = new QWidget(this);
    auto* columna = new QVBoxLayout(central);
    columna->setContentsMargins(4, 2, 4, 2);
    columna->setSpacing(2);

    Label2 = new QLabel(QStringLiteral("&Medios de Pago/Imputación de Anticipos y Creditos"), central);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setStyleSheet(QStringLiteral("font-weight: bold; background-color: #C0E0FF;"));
    columna->addWidget(Label2);

    FrmEnc = new QGroupBox(central);
    FrmEnc->setObjectName(QStringLiteral("FrmEnc"));
    auto* rejilla = new QGridLayout(FrmEnc);
    rejilla->setContentsMargins(4, 2, 4, 2);
    rejilla->setVerticalSpacing(2);
    for (const DefinicionCampo& d : kCampos) {
        auto* campo = new QLineEdit(FrmEnc);
        campo->setObjectName(QStringLiteral("txtFields"));
        campo->setProperty(kDataFieldProperty, QString::fromUtf8(d.dataField));
        campo->setProperty(kTagProperty, QString::fromUtf8(d.tag));
        campo->setProperty(kCausesValidation, false);
        campo->setMaxLength(d.largo);
        ui::RefuseBeyondMaxLength(*campo, QString::fromUtf8(d.nombre));
        txtFieldsControles.append(campo);
    }
    auto etiqueta = [&](const char* texto) {
        auto* l = new QLabel(QString::fromUtf8(texto), FrmEnc);
        return l;
    };
    QLineEdit* const* f = txtFieldsControles.constData();
    f[1]->setReadOnly(true);  // the supplier's name is written by the account rule
    f[1]->setMaxLength(32767);
    rejilla->addWidget(etiqueta(kCampos[0].etiqueta), 0, 0);
    rejilla->addWidget(f[0], 0, 1);
    rejilla->addWidget(f[1], 0, 2, 1, 4);
    rejilla->addWidget(etiqueta(kCampos[2].etiqueta), 1, 0);
    auto* numero = new QHBoxLayout;
    numero->addWidget(f[2]);
    numero->addWidget(f[3]);
    numero->addWidget(f[4]);
    f[2]->setFixedWidth(48);
    f[3]->setFixedWidth(84);
    f[4]->setFixedWidth(24);
    numero->addStretch(1);
    rejilla->addLayout(numero, 1, 1);
    // The sign of a number replaced: a line of its own under the number, across
    // the header, so it is read whole; shown only while it says something.
    lblNumeroCambiado = new QLabel(FrmEnc);
    lblNumeroCambiado->setObjectName(QStringLiteral("lblNumeroCambiado"));
    lblNumeroCambiado->setStyleSheet(QStringLiteral("color: #A00000; font-weight: bold;"));
    lblNumeroCambiado->setWordWrap(true);
    lblNumeroCambiado->hide();
    rejilla->addWidget(lblNumeroCambiado, 2, 1, 1, 5);
    rejilla->addWidget(etiqueta(kCampos[5].etiqueta), 1, 2);
    rejilla->addWidget(f[5], 1, 3);
    // The account and the date never narrow below their whole text.
    const auto anchoDeTexto = [](QLineEdit* campo, const QString& muestra) {
        const int marco = campo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, campo);
        return campo->fontMetrics().horizontalAdvance(muestra) + 2 * (marco + 2) + 2;
    };
    f[0]->setMinimumWidth(anchoDeTexto(f[0], QStringLiteral("0.0.00.000.000")));
    f[5]->setMinimumWidth(anchoDeTexto(f[5], QStringLiteral("00/00/0000")));
    auto* lblCaja = new QLabel(QStringLiteral("Caja"), FrmEnc);
    rejilla->addWidget(lblCaja, 1, 4);
    cboCajaControl = new QComboBox(FrmEnc);
    cboCajaControl->setObjectName(QStringLiteral("cboCaja"));
    cboCajaControl->setEditable(false);
    cboCajaControl->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    rejilla->addWidget(cboCajaControl, 1, 5);
    rejilla->addWidget(etiqueta(kCampos[6].etiqueta), 3, 0);
    rejilla->addWidget(f[6], 3, 1, 1, 5);
    columna->addWidget(FrmEnc);

    Label1 = new QLabel(QStringLiteral("Medios de Pago"), central);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(QStringLiteral("font-weight: bold; background-color: #C0E0FF;"));
    columna->addWidget(Label1);

    MSFlexGrid2 = new ui::Grid(central);
    MSFlexGrid2->setObjectName(QStringLiteral("MSFlexGrid2"));
    columna->addWidget(MSFlexGrid2, 1);
    Label2->setBuddy(MSFlexGrid2);  // Alt+M goes to the payment grid

    txtEdit2 = new QLineEdit(MSFlexGrid2);
    txtEdit2->setObjectName(QStringLiteral("txtEdit2"));
    txtEdit2->setFrame(false);
    txtEdit2->hide();

    setCentralWidget(central);

    StatB = new QStatusBar(this);
    StatB->setObjectName(QStringLiteral("StatB"));
    StatB->setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        auto* panel = new QLabel(StatB);
        panel->setObjectName(QStringLiteral("StatBPanel%1").arg(i + 1));
        panel->setMinimumWidth(i == 1 ? 260 : 60);
        StatB->addWidget(panel, i == 1 ? 1 : 0);
        StatBPaneles.append(panel);
    }
    StatBPaneles[2]->setText(QStringLiteral("TOTAL"));
    setStatusBar(StatB);
}

void FrmMvPagos::EnlazarControles() {
    for (QLineEdit* campo : txtFieldsControles) {
        const QString nombre = campo->property(kDataFieldProperty).toString();
        QPointer<QLineEdit> control(campo);
        txtFields.Enlazar(
            nombre, [control] { return control ? control->text() : QString(); },
            [control](const QString& texto) {
                if (control) control->setText(texto);
            });
    }
    Filas.Enlazar(MSFlexGrid2);
    cboCaja.Enlazar([this] { return cboCajaControl->currentText(); },
                    [this](const QString& texto) {
                        const int i = cboCajaControl->findText(texto);
                        if (i >= 0) cboCajaControl->setCurrentIndex(i);
                    });
    BotonImprimir.Enlazar([this] { return BotonImprimirAccion->isChecked(); },
                          [this](const bool& valor) { BotonImprimirAccion->setChecked(valor); });
    TbarImpVisible.Enlazar([this] { return !TbarImp->isHidden(); },
                           [this](const bool& valor) { TbarImp->setVisible(valor); });
}

QLineEdit* FrmMvPagos::Campo(const QString& dataField) const {
    ControlArray controles;
    for (QLineEdit* campo : txtFieldsControles) controles.append(campo);
    const int i = libControles().IndiceControl(dataField, controles);
    return i >= 0 ? txtFieldsControles.at(i) : nullptr;
}

QString FrmMvPagos::Panel(int n) const { return StatBPaneles.value(n - 1) ? StatBPaneles.at(n - 1)->text() : QString(); }

void FrmMvPagos::setPanel(int n, const QString& texto) {
    if (QLabel* panel = StatBPaneles.value(n - 1)) panel->setText(texto);
}

int FrmMvPagos::IndiceDe(QObject* objeto) const {
    for (int i = 0; i < txtFieldsControles.size(); ++i)
        if (txtFieldsControles.at(i) == objeto) return i;
    return -1;
}

// ---- Load, reset, states ------------------------------------------------------

void FrmMvPagos::Form_Load() {
    // Start-up and the window's load are the program's first action.
    const BaseDanada::Accion accion;
    std::vector<vb::Step> pasos{[] {
        QString cadenaConexion;
        long cursor = ado::adUseClient;
        ModGlobal::IniciarAplicacion(false, QString(), cadenaConexion, cursor);
    }};
    for (vb::Step& paso : PasosCarga()) pasos.push_back(std::move(paso));
    // An order whose save was left unknown when the program last ran is settled now.
    pasos.push_back([] { posting::ResolverInciertas(nullptr); });
    vb::RunSteps(pasos, [](const vb::VbError& error) { return Reportar(error, QString()); });
}

void FrmMvPagos::CargarFormulario() {
    vb::RunSteps(PasosCarga(), [](const vb::VbError& error) { return Reportar(error, QString()); });
}

std::vector<std::function<void()>> FrmMvPagos::PasosCarga() {
    return {
        [this] { ModGlobal::AplicarSkin(*this); },
        [this] { libUtil().PrepararFormulario(this, 0); },
        [this] { ModGlobal::AplicarIconoYEstilo(*this); },
        [this] {
            bOPG = true;
            bAsientoOPG = true;
            TC = QStringLiteral("OPG");
            TbarImp->setVisible(bOPG);
            Campo(QStringLiteral("Concepto"))->setFixedWidth(kAnchoConcepto);
        },
        [this] {
            TablaActiva = QStringLiteral("MV_ASIENTOS");
            AbrirRecordset(TablaActiva);
        },
        [this] { Inicializa(); },
        [this] { BotonImprimirAccion->setChecked(ModGlobal::LeerImprimeReciboPago() == 1); },
        [this] { CargarCajas(); },
        [this] { FijarTamanoMinimo(); },
    };
}

void FrmMvPagos::FijarTamanoMinimo() {
    // Never smaller than what shows every header field, the cash boxes' names and
    // every toolbar button.
    cboCajaControl->setMinimumWidth(cboCajaControl->sizeHint().width());
    const int barras = Utilvex1->sizeHint().width() + TbarImp->sizeHint().width() + 2 * layout()->spacing() + 8;
    setMinimumSize(minimumSizeHint().expandedTo(QSize(barras, 0)).expandedTo(minimumSize()));
    resize(size().expandedTo(minimumSize()));
}

void FrmMvPagos::Inicializa() {
    vb::RunSteps(
        {
            [this] {
                bNuevo = false;
                cuentaDeLaOrden_.clear();
                NumeroPropuesto.clear();
                MostrarNumeroCambiado({});
            },
            [this] { libControles().LimpiarControles(this, 0, 0, QStringLiteral("txtfields")); },
            [this] {
                // The fields are prepared against their table; the connection's
                // password has no business there.
                ControlArray controles;
                for (QLineEdit* campo : txtFieldsControles) controles.append(campo);
                libControles().PrepararControles(controles, TablaActiva, data::OcultarClave(gDB().gConnString));
            },
            [this] { InicializaGrids(); },
            [this] {
                txtFields.PonerTexto(QStringLiteral("FECHA"),
                                     QDate::currentDate().toString(vb::RegionalSettings::Current().shortDateFormat));
            },
            [this] {
                QString auxiliar;
                QLineEdit* cuenta = Campo(QStringLiteral("CABCUENTA"));
                cuenta->setText(ModGlobal::Cfg(QStringLiteral("TituloProveedores"), auxiliar).trimmed());
                cuenta->setCursorPosition(cuenta->text().size());
            },
            [this] { DetalleOn(false); },
        },
        [](const vb::VbError& error) { return Reportar(error, QStringLiteral("Inicializa")); });
}

void FrmMvPagos::MostrarNumeroCambiado(const QString& texto) {
    lblNumeroCambiado->setText(texto);
    lblNumeroCambiado->setToolTip(texto);
    lblNumeroCambiado->setVisible(!texto.isEmpty());
}

void FrmMvPagos::DetalleOn(bool Off) {
    FrmEnc->setEnabled(true);  // the cash-box list stays usable in both states
    // The voucher number opens only when the receipt book lets it be changed.
    const bool numeracion = Off && NumeracionModificable();
    const QList<QLineEdit*> numero = {Campo(QStringLiteral("SUCURSAL")), Campo(QStringLiteral("NUMERO")),
                                      Campo(QStringLiteral("LETRA"))};
    for (QLineEdit* campo : txtFieldsControles) {
        const bool habilitar = numero.contains(campo) ? numeracion : Off || campo == txtFieldsControles.first();
        // A field that the window itself closes under the operator is not left by
        // him: the focus moves on without the field's check on leaving.
        if (!habilitar && campo == focusWidget()) campo->setProperty(kCausesValidation, false);
        campo->setEnabled(habilitar);
    }
    ocioso_ = !Off;
    Utilvex1->setNuevoEnabled(!Off);
    Utilvex1->setBorrarEnabled(false);
    Utilvex1->setGrabarEnabled(Off);
    Utilvex1->setCancelarEnabled(Off);
    Utilvex1->setCerrarEnabled(!Off);
    Utilvex1->setReporteEnabled(true);
    TbarImp->setEnabled(Off);
}

void FrmMvPagos::CargarCajas() {
    QString itemUsuario, codigoUsuario;
    ado::Recordset rs;
    vb::RunStepsIgnoringErrors({
        [this] { cboCajaControl->clear(); },
        [&] {
            QString sql = QStringLiteral("SELECT IDCAJA,DESCRIPCION FROM TA_USUARIOS INNER JOIN V_TA_CAJAS ON IDCAJA = "
                                         "IDCAJAS WHERE NOMBRE = ") +
                          DB_Dll::SQLValue(ModGlobal::gUsuarioLogeado, QStringLiteral("'"));
            gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly);
            if (rs.State() == ado::adStateOpen && !rs.Eof()) {
                const QString caja = libUtil().TextoDeValor(libUtil().ValorNoNulo(rs.value(QStringLiteral("IDCAJA"))));
                itemUsuario = libUtil().AlinearIzquierda(caja.trimmed(), 4) + QLatin1Char(' ') +
                              libUtil().TextoDeValor(libUtil().ValorNoNulo(rs.value(QStringLiteral("Descripcion"))));
                codigoUsuario = libUtil().FormatearCodigo(caja, 4);
            }
        },
        [&] {
            QString sql = QStringLiteral("Select * from v_ta_cajas  with(nolock)  WHERE UNIDADNEGOCIO = ") +
                          DB_Dll::SQLValue(libUtil().FormatearCodigo(ModGlobal::gUnidadNegocio, 4), QStringLiteral("'")) +
                          QStringLiteral(" order by idcajas");
            gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly);
        },
        [&] {
            if (rs.State() != ado::adStateOpen) return;
            for (; !rs.Eof(); rs.MoveNext()) {
                const QString caja = libUtil().TextoDeValor(libUtil().ValorNoNulo(rs.value(QStringLiteral("idcajas"))));
                if (!codigoUsuario.isEmpty() && caja.compare(codigoUsuario, Qt::CaseInsensitive) == 0) {
                    cboCajaControl->insertItem(0, itemUsuario);
                } else {
                    cboCajaControl->addItem(
                        libUtil().AlinearIzquierda(caja.trimmed(), 4) + QLatin1Char(' ') +
                        libUtil().TextoDeValor(libUtil().ValorNoNulo(rs.value(QStringLiteral("Descripcion")))));
                }
            }
        },
        [&] { gDB().CierraRecordset(rs); },
        [this] {
            if (cboCajaControl->count() > 0) cboCajaControl->setCurrentIndex(0);
        },
    });
}

void FrmMvPagos::AbrirRecordset(const QString& lTablaActiva) {
    vb::RunSteps({[&] {
                     QString sql = QStringLiteral("SELECT TOP 1 * FROM ") + lTablaActiva;
                     gDB().AbrirRecordset(sql, rsFormulario, &gDB().gCnn, ado::adOpenDynamic,
                                          ado::adLockOptimistic, -1, true);
                 }},
                 [](const vb::VbError& error) { return Reportar(error, QStringLiteral("Abrir Recordser")); });
}

// ---- Keys, words, end -----------------------------------------------------------

void FrmMvPagos::Form_KeyDown(int& KeyCode, int Shift) {
    try {
        if (libControles().EsTeclaAceptar(KeyCode) && Shift == ui::vbShiftMask) {
            KeyCode = 0;
            MSFlexGrid2->setRow(1);
            MSFlexGrid2->setCol(0);
            MSFlexGrid2->setFocus(Qt::OtherFocusReason);
            return;
        }
        // Esc belongs to the grid editor while the editor has the focus.
        if (KeyCode == ui::vbKeyEscape && EditorAbierto() && QApplication::focusWidget() == txtEdit2) return;
        Utilvex1->KeyAnalisis(KeyCode);
    } catch (const vb::VbError&) {
        // Window keys ignore every error.
    }
}

void FrmMvPagos::CerrarPalabra() {
    bGrabando = false;
    Utilvex1->setEnabled(true);
}

void FrmMvPagos::ControlDeLaPalabra() {
    // A toolbar button takes no focus, so the control that has it is the one the
    // operator was in when he pressed the button (or the key).
    QWidget* foco = QApplication::focusWidget();
    if (foco && foco->window() == this) {
        if (IndiceDe(foco) >= 0) {
            ControlActivo = foco;
        } else if (foco == txtEdit2 || MSFlexGrid2->isAncestorOf(foco)) {
            ControlActivo = txtEdit2;
            if (!EditorAbierto()) TextPropiedades(txtEdit2, MSFlexGrid2->Col());
        }
    }
    // The grid of an idle window is no control to act on.
    if (ControlActivo == txtEdit2 && ocioso_) ControlActivo = nullptr;
}

void FrmMvPagos::Utilvex1_click(const QString& BTag) {
    // One word at a time: a word asked for while another runs (a key or a button
    // that reaches the window from inside the running word's boxes, windows or
    // printing) is dropped, never run inside it.
    if (palabraEnCurso_) return;
    const QScopedValueRollback<bool> enCurso(palabraEnCurso_, true);
    const BaseDanada::Accion accion;
    const QString palabra = BTag.trimmed().toUpper();
    if (std::exchange(teclasDescartadas_, false)) setPanel(2, QString());
    ControlDeLaPalabra();
    // The closing steps run on every way out, a "leave" answer included.
    AlSalir cierre([this] { CerrarPalabra(); });
    // The keys typed while a save ran, and the rest of their burst, are dropped
    // as a whole: they were meant for windows the save may or may not have
    // opened, and the window the save leaves would take them, or a tail of
    // them, for the next order (or its Esc for Cerrar). The sign of keys
    // dropped in the save's windows outlasts the save's own texts.
    AlSalir tecleadas(palabra == QLatin1String("GRABAR") ? std::function<void()>([this] {
        ui::InputGate::Instance().DropKeysTypedUntilNow();
        if (teclasDescartadas_) setPanel(2, QLatin1String(kTeclasDescartadas));
    }) : std::function<void()>());
    std::vector<vb::Step> pasos;
    if (palabra == QLatin1String("NUEVO")) {
        pasos = {[this] { Inicializa(); }, [this] { bNuevo = true; }, [this] { FocoCuenta(); }};
    } else if (palabra == QLatin1String("GRABAR")) {
        pasos = {[this] { Grabar(); }};
    } else if (palabra == QLatin1String("CONSULTAR")) {
        pasos = {[this] { CmdConsultar(); }};
    } else if (palabra == QLatin1String("CERRAR")) {
        pasos = {[this] {
            int cancelar = 0;
            Form_Unload(cancelar);
        }};
    } else if (palabra == QLatin1String("CANCELAR")) {
        pasos = {[this] {
            if (vb::MsgBox(QStringLiteral("¿Realmente desea abandonar la carga de datos?"),
                           vb::vbYesNo | vb::vbQuestion | vb::vbDefaultButton2,
                           QStringLiteral("Aviso al Operador")) != vb::vbYes)
                return;
            Inicializa();
            AbrirRecordset(TablaActiva);
            // The field that had the focus is closed now: the next order starts at the account.
            FocoCuenta();
        }};
    }
    vb::RunSteps(pasos, [](const vb::VbError& error) {
        // An invalid procedure call is skipped without a dialog.
        if (error.Number == 5) return static_cast<int>(vb::vbIgnore);
        return Reportar(error, QStringLiteral("Utilvex1_click"));
    });
}

void FrmMvPagos::Form_Unload(int& Cancel) {
    Cancel = 0;
    if (cerrando_) return;
    cerrando_ = true;
    hide();
    vb::End(0);
}

void FrmMvPagos::closeEvent(QCloseEvent* evento) {
    int cancelar = 0;
    Form_Unload(cancelar);
    evento->accept();
}

void FrmMvPagos::resizeEvent(QResizeEvent* evento) {
    QMainWindow::resizeEvent(evento);
    // A desktop without a window manager does not keep the window at its minimum
    // size: the window takes it back, so that no field or button is hidden.
    const QSize minimo = minimumSize();
    if (width() < minimo.width() || height() < minimo.height()) resize(size().expandedTo(minimo));
}

// ---- Header fields ------------------------------------------------------------

void FrmMvPagos::txtFields_GotFocus(int Index) {
    QLineEdit* campo = txtFieldsControles.value(Index);
    if (!campo) return;
    campo->setProperty(kCausesValidation, true);
    ControlActivo = campo;
    // The account keeps its caret after the title typed ahead for it.
    if (Index != 0) ui::SelectToReplace(*campo);
    PonerColores(campo, ColorOle(ModGlobal::gColorFondoFoco), ColorOle(ModGlobal::gColorTextoFoco));
}

void FrmMvPagos::txtFields_LostFocus(int Index) {
    if (QLineEdit* campo = txtFieldsControles.value(Index)) PonerColores(campo, Qt::white, Qt::black);
}

void FrmMvPagos::txtFields_KeyDown(int Index, int& KeyCode, int Shift) {
    QLineEdit* campo = txtFieldsControles.value(Index);
    if (!campo || !libControles().EsTeclaAceptar(KeyCode)) return;
    CampoValida(campo);
    campo->setProperty(kCausesValidation, false);
    if (!bError) libControles().SiguienteControl(KeyCode);
}

void FrmMvPagos::txtFields_KeyPress(int Index, int& KeyAscii) {
    QLineEdit* campo = txtFieldsControles.value(Index);
    if (!campo) return;
    const QString nombre = campo->property(kDataFieldProperty).toString().trimmed().left(3);
    if (nombre.compare(QLatin1String("OBS"), Qt::CaseInsensitive) != 0) libControles().FiltrarTecla(campo, KeyAscii);
}

void FrmMvPagos::txtFields_MouseDown(int Index, int Button) {
    QLineEdit* campo = txtFieldsControles.value(Index);
    if (!campo) return;
    ControlActivo = campo;
    if (Button == 2) CmdConsultar();
}

void FrmMvPagos::txtFields_Validate(int Index, bool& Cancel) {
    QLineEdit* campo = txtFieldsControles.value(Index);
    if (campo && campo->property(kCausesValidation).toBool()) {
        // Validated once per visit: a box the rule shows must not bring it back.
        campo->setProperty(kCausesValidation, false);
        CampoValida(campo);
    }
    Cancel = false;
}

void FrmMvPagos::TbarImp_ButtonClick() {
    // The toggle does not change under a word that runs (a save may be printing).
    if (palabraEnCurso_) {
        const QSignalBlocker bloqueo(BotonImprimirAccion);
        BotonImprimirAccion->setChecked(!BotonImprimirAccion->isChecked());
        return;
    }
    const BaseDanada::Accion accion;
    ModGlobal::GrabarImprimeReciboPago(BotonImprimirAccion->isChecked() ? 1 : 0);
}

void FrmMvPagos::FocoCuenta() {
    QLineEdit* cuenta = txtFieldsControles.first();
    if (cuenta->isEnabled()) cuenta->setFocus(Qt::OtherFocusReason);
}

// With the configured decimals, as the grid's amounts show.
void FrmMvPagos::MostrarTotal(const QString& total) { setPanel(4, ModGlobal::FmtMoneda(total, -1, false)); }

bool FrmMvPagos::DatosValidos() {
    using namespace ModMediosDePago;
    bError = false;
    AlSalir panel([this] { setPanel(2, QString()); });
    for (QLineEdit* campo : txtFieldsControles) {
        CampoValida(campo);
        if (bError) {
            // The operator has seen the refusal: giving the focus to the account
            // must not run the field's pending check and show it again.
            campo->setProperty(kCausesValidation, false);
            return false;
        }
    }
    bGrabando = true;
    // An edit still open in the grid is judged first; then no order without an
    // amount: its entry would lack the supplier's line.
    if (!TotalValido()) {
        bError = true;
        return false;
    }
    // Every editable cell is checked again: a click away from the editor may have
    // left text in a cell that its rule never saw.
    const int columnas[] = {kColCpte, kColNumero, kColImporte, kColVencimiento, kColCodBanco, kColSerie,
                            kColClearing};
    for (int r = 1; r < MSFlexGrid2->Rows(); ++r) {
        setPanel(2, QStringLiteral("ACTUALIZANDO DATOS... ESPERE POR FAVOR ") + QString::number(r));
        MSFlexGrid2->setRow(r);
        MSFlexGrid2->setCol(0);
        if (MSFlexGrid2->TextMatrix(r, kColCpte).isEmpty()) continue;
        for (int c : columnas) {
            // Bank, series and clearing are checked where the operator could type
            // them: a cell that does not open for the row holds what the program put there.
            if ((c == kColCodBanco || c == kColSerie || c == kColClearing) && !CeldaEditable(r, c)) continue;
            TextPropiedades(txtEdit2, c);
            if (txtEdit2->property(kDataFieldProperty).toString().isEmpty()) continue;
            QString texto = MSFlexGrid2->TextMatrix(r, c);
            if (c == kColImporte) texto = libUtil().TextoDeValor(QVariant::fromValue(libUtil().TextoAMoneda(texto)));
            txtEdit2->setText(texto);
            CampoValida(txtEdit2);
            if (bError) return false;
        }
    }
    return !bError;
}

// ---- Events -------------------------------------------------------------------

bool FrmMvPagos::eventFilter(QObject* objeto, QEvent* evento) {
    // A key, a click or the focus leaving a field is one action of the operator.
    std::optional<BaseDanada::Accion> accion;
    switch (evento->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::FocusOut:
        accion.emplace();
        break;
    default:
        break;
    }
    auto* widget = qobject_cast<QWidget*>(objeto);
    // A double click does not open the editor of an idle window's grid.
    if (evento->type() == QEvent::MouseButtonDblClick && ocioso_ && widget && MSFlexGrid2->isAncestorOf(widget))
        return true;
    // Key preview: every key of the window's controls comes here first, once (a
    // key that the focused control leaves is offered to its parents too).
    QWidget* foco = QApplication::focusWidget();
    if (evento->type() == QEvent::KeyPress && widget && !(foco && foco != widget && widget->isAncestorOf(foco))) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        const int codigoTecla = ui::VbKeyCode(*tecla);
        int codigo = codigoTecla;
        Form_KeyDown(codigo, ui::VbShiftState(tecla->modifiers()));
        // A key the preview took goes no further; a key without a code of its
        // own ("/", "@", "(") still types its character.
        if (codigoTecla != 0 && codigo == 0) return true;
        // The grid of an idle window takes the focus but no key: no cell is edited
        // without an order (the Esc of CANCELAR would open its editor). Tab still
        // moves on.
        if (ocioso_ && (objeto == txtEdit2 || MSFlexGrid2->isAncestorOf(widget))) {
            if (tecla->key() == Qt::Key_Tab || tecla->key() == Qt::Key_Backtab)
                focusNextPrevChild(tecla->key() == Qt::Key_Tab && !(tecla->modifiers() & Qt::ShiftModifier));
            return true;
        }
        const int indice = IndiceDe(objeto);
        if (indice >= 0) {
            txtFields_KeyDown(indice, codigo, ui::VbShiftState(tecla->modifiers()));
            if (libControles().EsTeclaAceptar(ui::VbKeyCode(*tecla))) return true;
            int ascii = ui::VbKeyAscii(*tecla);
            if (ascii != 0) {
                txtFields_KeyPress(indice, ascii);
                if (ascii == 0) return true;
            }
        }
        if (objeto == txtEdit2 || widget == MSFlexGrid2 || MSFlexGrid2->isAncestorOf(widget))
            return EventoEditor(objeto, evento);
        // Enter leaves the cash-box list for the next control, as it leaves a field.
        if (objeto == cboCajaControl && libControles().EsTeclaAceptar(codigo)) {
            libControles().SiguienteControl(codigo);
            return true;
        }
        return false;
    }
    if (objeto == cboCajaControl) {
        // The list shows that it has the focus as the fields do: a key that
        // changes the cash box is seen changing it. Its own drop-down and a box
        // that takes the focus for a while do not take the colours away.
        if (evento->type() == QEvent::FocusIn) ColoresDeLista(cboCajaControl, true);
        if (evento->type() == QEvent::FocusOut) {
            const auto razon = static_cast<QFocusEvent*>(evento)->reason();
            if (razon != Qt::ActiveWindowFocusReason && razon != Qt::PopupFocusReason)
                ColoresDeLista(cboCajaControl, false);
        }
        return QMainWindow::eventFilter(objeto, evento);
    }
    if (objeto == txtEdit2) return EventoEditor(objeto, evento) || QMainWindow::eventFilter(objeto, evento);
    const int indice = IndiceDe(objeto);
    if (indice < 0) return QMainWindow::eventFilter(objeto, evento);
    switch (evento->type()) {
    case QEvent::FocusIn: {
        // Coming back from a message box or a menu that took the focus away is
        // not a new visit: the field's validation state stays as it was.
        QLineEdit* campo = txtFieldsControles.at(indice);
        if (!cboCajaControl->hasFocus()) ColoresDeLista(cboCajaControl, false);
        // A field left for a box whose caller then moved the focus elsewhere never
        // saw the focus go: it stops looking focused now.
        for (QLineEdit* otro : txtFieldsControles) {
            if (otro == campo || !otro->property(kFueraDeVentana).toBool()) continue;
            otro->setProperty(kFueraDeVentana, false);
            PonerColores(otro, Qt::white, Qt::black);
        }
        if (campo->property(kFueraDeVentana).toBool()) {
            campo->setProperty(kFueraDeVentana, false);
            PonerColores(campo, ColorOle(ModGlobal::gColorFondoFoco), ColorOle(ModGlobal::gColorTextoFoco));
        } else {
            txtFields_GotFocus(indice);
        }
        break;
    }
    case QEvent::FocusOut: {
        const auto razon = static_cast<QFocusEvent*>(evento)->reason();
        if (razon == Qt::ActiveWindowFocusReason || razon == Qt::PopupFocusReason) {
            txtFieldsControles.at(indice)->setProperty(kFueraDeVentana, true);
        } else {
            bool cancelar = false;
            txtFields_Validate(indice, cancelar);
            txtFields_LostFocus(indice);
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto* raton = static_cast<QMouseEvent*>(evento);
        txtFields_MouseDown(indice, raton->button() == Qt::RightButton ? 2 : 1);
        if (raton->button() == Qt::RightButton) return true;
        break;
    }
    case QEvent::ContextMenu:
        return true;  // the right button opens the lookup instead
    default:
        break;
    }
    return QMainWindow::eventFilter(objeto, evento);
}
