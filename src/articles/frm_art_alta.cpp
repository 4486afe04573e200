/*
 * The article-entry dialog. Construir builds its controls from the tables kCampos, kDescripciones
 * and kEtiquetas and fixes the tab order by their keys. Typed values live in the state v_: every
 * action first copies the boxes into it (LeerControles) and then copies it back to the boxes
 * (Mostrar). An event filter on each control sends every key to AnalizarTecla and runs a field's
 * rule when the field is left or confirmed; validar_ makes the rule run once per entry into the
 * field. Saving goes through ImportesGrabables and AltaArticulos. The master-base button delegates
 * to a ClienteMaestro, which reaches the state through the VentanaMaestro methods at the end.
 * frmArtAlta keeps one window for the whole program.
 */
#include "articles/frm_art_alta.h"

#include "app/configuracion.h"
#include "app/espera_visible.h"
#include "articles/frm_art_alta_codigo.h"
#include "articles/frm_art_alta_grabar.h"
#include "articles/frm_art_alta_precios.h"
#include "data/db_dll.h"
#include "lookup/def_qconsulta.h"
#include "platform/ui/cell_editor.h"
#include "platform/ui/keys.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_dialogo_archivo.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace FrmArtAlta {

namespace {

// The property that ConsultarCampo reads to choose the lookup: a table name for fields,
// "Descripcion" for description boxes, a column name for labels.
constexpr char kTag[] = "Tag";
constexpr int kTeclaF7 = 118;
// The description column of the unit, category and brand tables.
constexpr int kLargoDescripcionClasificacion = 50;

// tab is the sort key of the tab order. Fractions and gaps allow other controls, such as the check
// box at 40 and the buttons at 51 and up, to fall in between.
struct DefCampo {
    const char* campo;
    const char* tag;
    int largo;  // 0: no limit; else what the column that stores the field holds
    const char* titulo;
    double tab;
};

// In the order of CamposDeTexto().
constexpr DefCampo kCampos[] = {
    {"IdArticulo", "v_ma_articulos", 25, "Codigo:", 33},
    {"Codigo", "", 25, "Codigo de Barras", 0},
    {"Costo", "", 0, "Costo......................", 1},
    {"Utl_P1", "", 0, "Utilidad", 2},
    {"Precio", "", 0, "Precio de venta....", 3},
    {"IdUnidad", "V_ta_unidad", 4, "Unidad Medida:", 4},
    {"IdRubro", "v_ta_rubros", 4, "Rubro:", 5},
    {"IdTipo", "v_ta_tipoArticulo", 4, "Marca", 6},
    {"CuentaProveedor", "vt_proveedores", 15, "Codigo Proveedor", 7},
    {"CodigoArtProveedor", " ", 25, "Artículo Proveedor", 8},
    {"IdFamilia", "v_ta_familias", 4, "Familia ( ** NO **)", 9},
    {"Descripcion", "", 100, "Descripción", 11},
    {"TasaIVA", "", 0, "Alicuota de IVA......", 12},
    {"RutaImagen", " ", 150, "", 49},
};

struct DefDescripcion {
    const char* campo;
    const char* tooltip;
};

// In the order of Ventana::TxtDesc.
constexpr DefDescripcion kDescripciones[] = {
    {"IdUnidad", "Ingrese la descripcion de la Unidad de Medida"},
    {"IdRubro", "Ingrese la descripcion del rubro"},
    {"idTipo", "Ingrese la descripcion de la Marca"},
    {"idFamilia", ""},
};

// In the order of Ventana::lblDesc, with the column each label describes.
constexpr std::pair<const char*, const char*> kEtiquetas[] = {
    {"IdRubro", "Descripcion"},   {"idTipo", "Descripcion"},        {"IdUnidad", "descripcion"},
    {"idFamilia", "Descripcion"}, {"CuentaProveedor", "RazonSocial"},
};

// Cfg also fills an auxiliary text, which is not used here.
QString Configuracion(const char* clave) {
    QString auxiliar;
    return ModGlobal::Cfg(QLatin1String(clave), auxiliar);
}

bool EsSi(const char* clave) {
    return Configuracion(clave).compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

// A function-local static, so PonerServidorImagenes can change the base whether or not the window
// exists yet.
QString& Servidor() {
    static QString base = QStringLiteral("http://imagenes.mvpagos.com.ar");
    return base;
}

// The single window: created on the first call of frmArtAlta and kept until the program ends.
std::unique_ptr<Formulario>& Instancia() {
    static std::unique_ptr<Formulario> instancia;
    return instancia;
}

// Not auto-default, so Enter in a box never presses a button; keys reach the actions only through
// the event filter.
QPushButton* Boton(QWidget* padre, const char* nombre, const QString& texto) {
    auto* b = new QPushButton(texto, padre);
    b->setObjectName(QLatin1String(nombre));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

const QString Formulario::kBuscadorWeb = QStringLiteral("https://www.google.com/");

QString Formulario::ServidorImagenes() { return Servidor(); }
void Formulario::PonerServidorImagenes(const QString& base) { Servidor() = base; }

Formulario& frmArtAlta() {
    if (!Instancia()) Instancia() = std::make_unique<Formulario>();
    return *Instancia();
}

QString DireccionBusqueda(const QString& descripcion) {
    QStringList palabras = descripcion.trimmed().split(QLatin1Char(' '));
    for (QString& p : palabras) p = QString::fromLatin1(QUrl::toPercentEncoding(p));
    return Formulario::kBuscadorWeb + QStringLiteral("search?q=") + palabras.join(QLatin1Char('+'));
}

// The window is built, and its first Inicializa has run, before the master-article client receives
// it.
Formulario::Formulario(QWidget* parent) : QDialog(parent) {
    Construir();
    maestro_ = std::make_unique<ClienteMaestro>(*this);
}

// Runs QuitarTemporal, as closing and every reset of the window also do.
Formulario::~Formulario() { QuitarTemporal(); }

void Formulario::Construir() {
    setObjectName(QStringLiteral("FrmArtAlta"));
    setWindowTitle(QStringLiteral("Articulos"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAutoFillBackground(true);
    QPalette blanco = palette();
    blanco.setColor(QPalette::Window, Qt::white);
    setPalette(blanco);
    // The sizes are in twips and are turned into pixels.
    setFixedSize(11115 / kTwipsPorPixel, 6255 / kTwipsPorPixel);

    auto* raiz = new QVBoxLayout(this);
    auto* cabecera = new QHBoxLayout;
    auto* textos = new QVBoxLayout;
    Label1_ = new QLabel(QStringLiteral("Articulo inexistente...! - Opcion Alta Directa por Codigo de Barra"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setStyleSheet(QStringLiteral("color: white; background: red; font-weight: bold;"));
    auto* instruccion = new QLabel(
        QStringLiteral("Puede obtener los datos desde la base de codigos de barra (F7) o completar los datos y pulsar F2 "
                       "para dar de alta el producto desde esta misma pantalla. El Rubro unidad y Marca pueden ser "
                       "cambiados."),
        this);
    instruccion->setWordWrap(true);
    textos->addWidget(Label1_);
    textos->addWidget(instruccion);
    textos->addWidget(new QLabel(QStringLiteral("Pulse ESC para cerrar esta pantalla. "), this));
    lblMensaje_ = new QLabel(this);
    lblMensaje_->setObjectName(QStringLiteral("lblMensaje"));
    cabecera->addLayout(textos, 1);
    cabecera->addWidget(lblMensaje_);
    raiz->addLayout(cabecera);

    auto* cuerpo = new QHBoxLayout;
    auto* grilla = new QGridLayout;
    QList<std::pair<double, QWidget*>> orden;
    // With no WSArticulos setting, Descripcion takes key 0.5, so the tab order goes Codigo (0),
    // Descripcion, Costo (1).
    const bool sinServicio = Configuracion("WSArticulos").trimmed().isEmpty();
    int fila = 0;
    for (const DefCampo& d : kCampos) {
        auto* caja = new QLineEdit(this);
        caja->setObjectName(QStringLiteral("txtFields"));
        caja->setProperty(kDataFieldProperty, QLatin1String(d.campo));
        caja->setProperty(kTag, QString::fromUtf8(d.tag));
        if (d.largo > 0) caja->setMaxLength(d.largo);
        caja->installEventFilter(this);
        txtFields_.append(caja);
        // One flag per field, at the same index as the field in txtFields_.
        validar_.append(false);
        const QString campo = QLatin1String(d.campo);
        const bool esDescripcion = campo == QLatin1String("Descripcion");
        orden.append({esDescripcion && sinServicio ? 0.5 : d.tab, caja});
        // RutaImagen is kept for the save but shown nowhere. It gets no grid row, so every other
        // field's index in txtFields_ equals its grid row.
        if (campo == QLatin1String("RutaImagen")) {
            caja->hide();
            continue;
        }
        auto* titulo = new QLabel(QString::fromUtf8(d.titulo), this);
        if (campo == QLatin1String("Codigo")) titulo->setStyleSheet(QStringLiteral("font-weight: bold;"));
        if (campo == QLatin1String("Precio")) lblPrecio_ = titulo;
        if (campo == QLatin1String("Utl_P1")) lblUtilidad_ = titulo;
        if (campo == QLatin1String("TasaIVA")) caja->setAlignment(Qt::AlignRight);
        if (campo == QLatin1String("CodigoArtProveedor"))
            caja->setToolTip(QStringLiteral("Este es el codigo de articulo que utiliza el proveedor"));
        // The family field stays in txtFields_ and v_ but is never shown or edited.
        if (campo == QLatin1String("IdFamilia")) {
            titulo->hide();
            caja->hide();
            caja->setEnabled(false);
        }
        grilla->addWidget(titulo, fila, 0);
        grilla->addWidget(caja, fila, 1);
        // The margin and the VAT rate are percentages.
        if (campo == QLatin1String("Utl_P1") || campo == QLatin1String("TasaIVA")) {
            auto* porcentaje = new QLabel(QStringLiteral("%"), this);
            porcentaje->setObjectName(QStringLiteral("lblPorcentaje") + campo);
            grilla->addWidget(porcentaje, fila, 2);
            if (campo == QLatin1String("Utl_P1")) lblPorcentajeUtilidad_ = porcentaje;
        }
        ++fila;
    }
    // Each description box sits in column 2 of its field's row; IndiceControl gives that row
    // through the field's index.
    for (int i = 0; i < int(std::size(kDescripciones)); ++i) {
        const DefDescripcion& d = kDescripciones[i];
        auto* caja = new QLineEdit(this);
        caja->setObjectName(QStringLiteral("TxtDesc"));
        caja->setProperty(kDataFieldProperty, QLatin1String(d.campo));
        caja->setProperty(kTag, QStringLiteral("Descripcion"));
        caja->setToolTip(QString::fromUtf8(d.tooltip));
        caja->setMaxLength(kLargoDescripcionClasificacion);
        caja->installEventFilter(this);
        TxtDesc_.append(caja);
        // Tab keys 41 to 44, after the VAT check box.
        orden.append({41.0 + i, caja});
        const int f = libControles().IndiceControl(QLatin1String(d.campo), txtFields_);
        if (QLatin1String(d.campo).compare(QLatin1String("idFamilia"), Qt::CaseInsensitive) == 0) caja->hide();
        else grilla->addWidget(caja, f, 2);
    }
    for (const auto& [campo, tag] : kEtiquetas) {
        auto* etiqueta = new QLabel(this);
        etiqueta->setObjectName(QStringLiteral("lblDesc"));
        etiqueta->setProperty(kDataFieldProperty, QLatin1String(campo));
        etiqueta->setProperty(kTag, QLatin1String(tag));
        lblDesc_.append(etiqueta);
        // Only the supplier's name label is shown, disabled, beside its field; the others stay
        // hidden but still receive their texts through Mostrar.
        if (QLatin1String(campo) == QLatin1String("CuentaProveedor")) {
            etiqueta->setEnabled(false);
            grilla->addWidget(etiqueta, libControles().IndiceControl(QLatin1String(campo), txtFields_), 2);
        } else {
            etiqueta->hide();
        }
    }
    chkExento_ = new QCheckBox(QStringLiteral("Exento de IVA"), this);
    chkExento_->setObjectName(QStringLiteral("ChkFields"));
    chkExento_->setProperty(kDataFieldProperty, QStringLiteral("Exento"));
    chkExento_->installEventFilter(this);
    orden.append({40, chkExento_});
    grilla->addWidget(chkExento_, fila++, 1);
    lblPreciosIva_ = new QLabel(QStringLiteral("El precios de Venta informado incluye IVA"), this);
    lblPreciosIva_->setObjectName(QStringLiteral("lblPreciosIva"));
    lblPreciosIva_->setStyleSheet(QStringLiteral("font-weight: bold; border: 1px solid black;"));
    // The VAT notice goes in column 2 of the Precio row; Inicializa shows or hides it.
    grilla->addWidget(lblPreciosIva_, libControles().IndiceControl(QStringLiteral("Precio"), txtFields_), 2);
    LblProceso_ = new QLabel(QStringLiteral("..."), this);
    LblProceso_->setObjectName(QStringLiteral("LblProceso"));
    LblProceso_->setAlignment(Qt::AlignCenter);
    LblProceso_->setFrameShape(QFrame::Box);
    LblProceso_->setAutoFillBackground(true);
    // The process label spans all three columns below the last row.
    grilla->addWidget(LblProceso_, fila++, 0, 1, 3);
    cuerpo->addLayout(grilla, 1);

    auto* derecha = new QVBoxLayout;
    PicLogo_ = new CajaImagen(this);
    PicLogo_->setObjectName(QStringLiteral("PicLogo"));
    PicLogo_->setFixedSize(2775 / kTwipsPorPixel, 2415 / kTwipsPorPixel);
    derecha->addWidget(PicLogo_);
    auto* botonesImagen = new QHBoxLayout;
    const std::pair<const char*, const char*> imagen[] = {
        {"CmdPegar", "PEGAR"}, {"CmdBuscar1", "Buscar"}, {"CmdGoogle", "Google"}, {"CmdQuitar1", "Quitar"}};
    // Picture buttons take tab keys 51 to 54, after RutaImagen's 49.
    double tab = 51;
    for (const auto& [nombre, texto] : imagen) {
        QPushButton* b = Boton(this, nombre, QLatin1String(texto));
        b->installEventFilter(this);
        botonesImagen->addWidget(b);
        orden.append({tab++, b});
    }
    // findChild finds each button by the object name that Boton just gave it.
    connect(findChild<QPushButton*>(QStringLiteral("CmdPegar")), &QPushButton::clicked, this, [this] { CmdPegar_Click(); });
    connect(findChild<QPushButton*>(QStringLiteral("CmdBuscar1")), &QPushButton::clicked, this,
            [this] { CmdBuscar1_Click(); });
    connect(findChild<QPushButton*>(QStringLiteral("CmdGoogle")), &QPushButton::clicked, this,
            [this] { CmdGoogle_Click(); });
    connect(findChild<QPushButton*>(QStringLiteral("CmdQuitar1")), &QPushButton::clicked, this,
            [this] { CmdQuitar1_Click(); });
    derecha->addLayout(botonesImagen);
    derecha->addStretch();
    const struct {
        const char* nombre;
        const char* texto;
        double tab;
        void (Formulario::*accion)();
    } comandos[] = {
        {"CmdMaestro", "[F7] Obtener de Base Maestra", 15, &Formulario::CmdMaestro_Click},
        {"CmdAlta", "[F2] Grabar", 10, &Formulario::CmdAlta_Click},
        {"CmdConsultar", "[F5] Consultar", 13, &Formulario::ConsultarCampo},
        {"CmdCancelar", "[ESC] Cancelar", 14, &Formulario::CmdCancelar_Click},
    };
    for (const auto& c : comandos) {
        QPushButton* b = Boton(this, c.nombre, QLatin1String(c.texto));
        b->installEventFilter(this);
        // Each button captures its own member pointer, so one loop wires all four commands.
        connect(b, &QPushButton::clicked, this, [this, accion = c.accion] { (this->*accion)(); });
        derecha->addWidget(b);
        orden.append({c.tab, b});
    }
    cuerpo->addLayout(derecha);
    raiz->addLayout(cuerpo);

    // setTabOrder chains the controls by ascending key. stable_sort keeps the building order where
    // two keys are equal.
    std::stable_sort(orden.begin(), orden.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int i = 1; i < orden.size(); ++i) setTabOrder(orden[i - 1].second, orden[i].second);
    // Runs at construction only, so the window is ready before its first show.
    Cargar();
}

// The load: banner, reset and pictures folder (the tab order was fixed while building).
void Formulario::Cargar() {
    Inicializa();
    v_.gRutaImagenes = Configuracion("RutaImagenes").trimmed();
    // Lets code working on the state repaint the process label during a long run.
    v_.ProcesarEventos = [this] { RefrescarProceso(); };
}

void Formulario::showEvent(QShowEvent* evento) {
    // Only on the first show: the banner is hidden when the window was opened from a query, and
    // the focus goes to the bar code. Later shows keep the focus where it was.
    if (!cargado_) {
        cargado_ = true;
        Label1_->setVisible(!v_.DesdeConsulta);
        Campo(QStringLiteral("Codigo"))->setFocus();
    }
    QDialog::showEvent(evento);
}

QLineEdit* Formulario::Campo(const QString& campo) const {
    const int i = libControles().IndiceControl(campo, txtFields_);
    // An unknown field name raises the control-array error instead of returning null.
    if (i < 0) throw vb::VbError(kElementoInexistente, QStringLiteral("Control array element doesn't exist"));
    return static_cast<QLineEdit*>(txtFields_[i]);
}

void Formulario::Mostrar() {
    const auto poner = [](QWidget* w, const QString& texto) {
        auto* caja = static_cast<QLineEdit*>(w);
        // A box whose text already matches is left alone, so its cursor and selection stay where
        // they are.
        if (caja->text() != texto) caja->setText(texto);
    };
    for (int i = 0; i < txtFields_.size(); ++i) poner(txtFields_[i], v_.txtFields.Texto(i));
    for (int i = 0; i < TxtDesc_.size(); ++i) poner(TxtDesc_[i], v_.TxtDesc.Texto(i));
    for (int i = 0; i < lblDesc_.size(); ++i) static_cast<QLabel*>(lblDesc_[i])->setText(v_.lblDesc.Texto(i));
    chkExento_->setChecked(v_.Exento);
    LblProceso_->setText(v_.LblProceso);
}

// Writes box i under the name at index i of v_'s own list, so the boxes and the state's lists must
// stay in the same order.
void Formulario::LeerControles() {
    for (int i = 0; i < txtFields_.size(); ++i)
        v_.txtFields.PonerTexto(v_.txtFields.DataField(i), static_cast<QLineEdit*>(txtFields_[i])->text());
    for (int i = 0; i < TxtDesc_.size(); ++i)
        v_.TxtDesc.PonerTexto(v_.TxtDesc.DataField(i), static_cast<QLineEdit*>(TxtDesc_[i])->text());
    v_.Exento = chkExento_->isChecked();
}

void Formulario::Inicializa() {
    // The boxes are read first, so steps that fail still leave the state equal to the window.
    LeerControles();
    // Each step runs even when an earlier one raised, so one failing setting or control does not
    // stop the rest of the reset.
    vb::RunStepsIgnoringErrors({
        [this] {
            v_.gRetail = EsSi("RETAIL");
            v_.gClase2ConIva = EsSi("Clase2ConIva");
            v_.gMaestroArticuloConIva = EsSi("MaestroArticuloConIva");
        },
        [this] {
            // The controls are emptied and read back, so the state is blank too.
            libControles().LimpiarControles(this);
            LeerControles();
        },
        [this] {
            QLineEdit* codigo = Campo(QStringLiteral("Codigo"));
            libControles().PrepararControl(codigo);
            // During construction the window is hidden; showEvent sets the focus on the first
            // show.
            if (isVisible()) codigo->setFocus();
        },
        [this] {
            v_.PicLogo = QImage();
            PicLogo_->SetPicture(QImage());
            QuitarTemporal();
        },
        [this] { lblPreciosIva_->setVisible(v_.gMaestroArticuloConIva); },
        [this] {
            if (!v_.gRetail) return;
            // Retail hides the price, the margin and the VAT notice; only the label's text invites
            // changing the list.
            retailAplicado_ = true;
            QLineEdit* precio = Campo(QStringLiteral("Precio"));
            precio->setEnabled(false);
            precio->hide();
            Campo(QStringLiteral("Utl_P1"))->hide();
            lblPrecio_->setText(QStringLiteral("Precio (Modificar Lista)"));
            lblUtilidad_->hide();
            lblPorcentajeUtilidad_->hide();
            lblPreciosIva_->hide();
        },
        [this] {
            // The rate comes from PIVA only while it is still zero, so later resets reuse the
            // first rate read.
            if (v_.gTasaIva == vb::Currency()) v_.gTasaIva = libUtil().TextoAMoneda(Configuracion("PIVA"));
            v_.txtFields.PonerTexto(QStringLiteral("TasaIVA"), libUtil().TextoDeValor(v_.gTasaIva.toDouble()));
        },
        [this] {
            // The unit, category and brand descriptions are emptied; the family's is not.
            for (const char* campo : {"IdUnidad", "IdRubro", "idTipo"}) v_.TxtDesc.PonerTexto(QLatin1String(campo), {});
        },
        [this] {
            QPalette paleta = LblProceso_->palette();
            paleta.setColor(QPalette::Window, Qt::white);
            LblProceso_->setPalette(paleta);
        },
        [this] {
            v_.gGrabando = false;
            v_.gUltimoPrecio = vb::Currency();
            v_.gUltimoCosto = vb::Currency();
        },
    });
    Mostrar();
}

void Formulario::PonerCodigo() {
    LeerControles();
    // The pending code is consumed: it goes trimmed into Codigo and is cleared so that it is not
    // applied twice.
    v_.txtFields.PonerTexto(QStringLiteral("Codigo"), v_.CodArtNuevo.trimmed());
    v_.CodArtNuevo.clear();
    Mostrar();
}

void Formulario::Ocultar(int resultado) {
    QuitarTemporal();
    // done sets the dialog's result and ends a modal run; hide then also covers a window shown
    // without exec.
    done(resultado);
    hide();
}

void Formulario::CmdAlta_Click() {
    // One save at a time: F2, Grabar or a cancel that reaches the window while the
    // save runs (in its boxes) is dropped.
    if (grabando_) return;
    // The rollback clears the flag on every way out, including an exception from the save.
    const QScopedValueRollback<bool> enCurso(grabando_, true);
    LeerControles();
    v_.pAceptar = true;
    v_.gGrabando = true;
    // With a blank description nothing is saved, and the window closes as accepted unless it was
    // opened from a query.
    if (!v_.txtFields.Texto(QStringLiteral("Descripcion")).trimmed().isEmpty()) {
        v_.CampoEnfocado.clear();
        v_.gHayError = false;
        // What was typed is kept before the save, because AltaArticulos works on v_ and may change
        // it.
        const Controles escritos = v_.txtFields;
        const Controles descripciones = v_.TxtDesc;
        if (ImportesGrabables()) {
            // A wait for a lock held by another workstation shows, as the order's save does.
            const ModGlobal::EsperaVisible espera(QStringLiteral("Grabando"), gDB().gCnn.CommandTimeout());
            AltaArticulos(v_);
        }
        if (!v_.gHayError) {
            Mostrar();
            // After a successful save the window is reset for the next article.
            Inicializa();
        } else {
            // A save that failed stays on the window with what was typed, and the
            // opener is not told that an article was accepted.
            v_.pAceptar = false;
            v_.txtFields = escritos;
            v_.TxtDesc = descripciones;
            Mostrar();
            if (!v_.CampoEnfocado.isEmpty()) {
                const QString campo = v_.CampoEnfocado;
                // The field named by the check or by the save gets the focus; a name the window
                // lacks is skipped.
                vb::RunStepsIgnoringErrors({[this, campo] { Campo(campo)->setFocus(Qt::OtherFocusReason); }});
            }
            return;
        }
    }
    Mostrar();
    if (!v_.DesdeConsulta) Ocultar(QDialog::Accepted);
}

// Checks Costo, Precio and TasaIVA in that order and stops at the first refused amount, after
// showing its message.
bool Formulario::ImportesGrabables() {
    for (const char* campo : {"Costo", "Precio", "TasaIVA"}) {
        const QString mensaje = ErrorDeImporte(QLatin1String(campo), v_.txtFields.Texto(QLatin1String(campo)));
        if (mensaje.isEmpty()) continue;
        v_.gHayError = true;
        v_.CampoEnfocado = QLatin1String(campo);
        vb::MsgBox(mensaje, vb::vbCritical, QStringLiteral("Aviso al operador..."));
        return false;
    }
    return true;
}

void Formulario::CmdCancelar_Click() {
    if (grabando_) return;
    v_.pAceptar = false;
    Ocultar(QDialog::Rejected);
}

// Esc and the close button go through cancel, so they are ignored while a save runs.
void Formulario::reject() { CmdCancelar_Click(); }

void Formulario::CmdMaestro_Click() {
    LeerControles();
    maestro_->CmdMaestro_Click();
    Mostrar();
}

void Formulario::keyPressEvent(QKeyEvent* evento) {
    // Enter and ESC belong to the key map and the fields, not to the dialog's defaults.
    if (evento->key() == Qt::Key_Escape || evento->key() == Qt::Key_Return || evento->key() == Qt::Key_Enter) return;
    QDialog::keyPressEvent(evento);
}

void Formulario::AnalizarTecla(int tecla) {
    switch (tecla) {
    case ui::vbKeyF2: CmdAlta_Click(); break;
    case ui::vbKeyEscape: CmdCancelar_Click(); break;
    case kTeclaF7:
        // As when the button takes the focus: the field being left runs its rule first.
        ValidarCampoEnfocado();
        CmdMaestro_Click();
        break;
    case ui::vbKeyF5: ConsultarCampo(); break;
    default: break;
    }
}

bool Formulario::eventFilter(QObject* objeto, QEvent* evento) {
    auto* widget = qobject_cast<QWidget*>(objeto);
    // The field's index in txtFields_, or -1 for every other control.
    const int indice = widget ? static_cast<int>(txtFields_.indexOf(widget)) : -1;
    switch (evento->type()) {
    case QEvent::KeyPress: {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        const int codigo = ui::VbKeyCode(*tecla);
        // Every key of every filtered control goes to AnalizarTecla first; only fields continue
        // past this point.
        AnalizarTecla(codigo);
        if (indice < 0) return false;
        CampoTeclaAbajo(indice, codigo);
        // A key that EsTeclaAceptar accepts was handled by CampoTeclaAbajo and goes no further.
        if (libControles().EsTeclaAceptar(codigo)) return true;
        int ascii = ui::VbKeyAscii(*tecla);
        if (ascii == 0) return false;
        libControles().FiltrarTecla(widget, ascii);
        // FiltrarTecla sets the character to 0 to drop it, and the key is then eaten.
        return ascii == 0;
    }
    case QEvent::FocusIn:
        if (indice < 0) return false;
        // The box handles its own focus event first, so the selection made in CampoEnfocado is not
        // undone afterwards. Returning true keeps the event from being delivered twice.
        static_cast<QLineEdit*>(widget)->event(evento);
        CampoEnfocado(indice, static_cast<QFocusEvent*>(evento)->reason());
        return true;
    case QEvent::FocusOut:
        if (indice < 0) return false;
        static_cast<QLineEdit*>(widget)->event(evento);
        CampoDesenfocado(indice, static_cast<QFocusEvent*>(evento)->reason());
        return true;
    default: return false;
    }
}

void Formulario::CampoEnfocado(int indice, Qt::FocusReason razon) {
    // Kept for F5 and the Consultar button, which work on the last field focused even after a
    // button took the focus.
    gIndiceFoco = indice;
    auto* caja = static_cast<QLineEdit*>(txtFields_[indice]);
    caja->setStyleSheet(QStringLiteral("background-color: rgb(0, 255, 255); color: black;"));
    ui::SelectToReplace(*caja);
    // The focus coming back from a box or dialog that closed over the window is not
    // a move into the field: a value already validated (and perhaps refused) is not
    // validated again when the field is left.
    if (razon == Qt::ActiveWindowFocusReason || razon == Qt::PopupFocusReason) return;
    validar_[indice] = true;
}

void Formulario::CampoDesenfocado(int indice, Qt::FocusReason razon) {
    auto* caja = static_cast<QLineEdit*>(txtFields_[indice]);
    caja->setStyleSheet(QStringLiteral("background-color: white; color: black;"));
    // A box or dialog that opens over the window is not a move to another control.
    if (razon == Qt::ActiveWindowFocusReason || razon == Qt::PopupFocusReason) return;
    // A field is checked only after a real move into it; the description is never checked on
    // leaving.
    if (!validar_[indice] || v_.txtFields.DataField(indice) == QLatin1String("Descripcion")) return;
    validar_[indice] = false;
    CampoValida(v_.txtFields.DataField(indice));
}

void Formulario::ValidarCampoEnfocado() {
    // The same check as on leaving, for a command key pressed while a field still holds the focus.
    const int indice = static_cast<int>(txtFields_.indexOf(QApplication::focusWidget()));
    if (indice < 0 || !validar_[indice] || v_.txtFields.DataField(indice) == QLatin1String("Descripcion")) return;
    validar_[indice] = false;
    CampoValida(v_.txtFields.DataField(indice));
}

void Formulario::CampoTeclaAbajo(int indice, int tecla) {
    if (!libControles().EsTeclaAceptar(tecla)) return;
    QWidget* caja = txtFields_[indice];
    // Lowered first, so that a rule moving the focus does not validate the box again.
    validar_[indice] = false;
    CampoValida(v_.txtFields.DataField(indice));
    // A refused value keeps the focus where the rule left it.
    if (v_.gHayError) return;
    // A rule that put the focus elsewhere (the description box of an unknown code)
    // leaves the operator there.
    if (focusWidget() != caja) return;
    // focusWidget is this window's focus child; QApplication::focusWidget is the application's,
    // and the two differ while the window is not active.
    if (QApplication::focusWidget() == caja) {
        libControles().SiguienteControl(tecla);
        return;
    }
    // The window is not active again yet (a box the rule showed has just closed):
    // the next control in tab order takes the focus when the window is activated.
    for (QWidget* siguiente = caja->nextInFocusChain(); siguiente && siguiente != caja;
         siguiente = siguiente->nextInFocusChain()) {
        // The first control that tab order could reach (same window, tab focus, enabled, visible)
        // takes the focus.
        if (siguiente->window() == this && (siguiente->focusPolicy() & Qt::TabFocus) && siguiente->isEnabled() &&
            siguiente->isVisibleTo(this)) {
            siguiente->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void Formulario::EnfocaProveedor() {
    vb::RunStepsIgnoringErrors({[this] { Campo(QStringLiteral("CuentaProveedor"))->setFocus(); }});
}

void Formulario::ConsultarCampo() {
    LeerControles();
    QLineEdit* caja = static_cast<QLineEdit*>(txtFields_[gIndiceFoco]);
    QString tag, valor;
    bool fin = false;
    // The steps run in order and stop at the first one that raises; that error goes to
    // MostrarError.
    vb::RunSteps(
        {
            [&] {
                tag = caja->property(kTag).toString();
                fin = tag.isEmpty();
            },
            [&] {
                if (fin) return;
                if (tag.compare(QLatin1String("FECHA"), Qt::CaseInsensitive) == 0) {
                    // The calendar opens on the date the field holds; closed
                    // without a choice, the field keeps it.
                    valor = caja->text();
                    if (!libUtil().ElegirFecha(valor)) fin = true;
                    return;
                }
                QString tabla = tag, columnas, adicional;
                // The tag names the table to look up, and valor holds what DefinirConsulta leaves
                // in it; a blank value ends the consult below.
                Def_QConsulta::DefinirConsulta(tabla, columnas, valor, adicional, true, QString());
            },
            [&] {
                if (fin || valor.trimmed().isEmpty()) {
                    fin = true;
                    return;
                }
                if (tag.compare(QLatin1String("FECHA"), Qt::CaseInsensitive) == 0) {
                    v_.txtFields.PonerTexto(v_.txtFields.DataField(gIndiceFoco), valor);
                } else if (tag.compare(QLatin1String("COMPROBANTES"), Qt::CaseInsensitive) == 0) {
                    // For a voucher lookup the chosen value is not written into the field.
                    fin = true;
                    return;
                } else {
                    v_.txtFields.PonerTexto(v_.txtFields.DataField(gIndiceFoco), valor.trimmed());
                }
                Mostrar();
            },
            [&] {
                // A value that was placed acts as Enter on the field: its rule runs and the focus
                // moves on.
                if (!fin) CampoTeclaAbajo(gIndiceFoco, ui::vbKeyReturn);
            },
        },
        [](const vb::VbError& error) { return libUtil().MostrarError(error); });
    Mostrar();
}

void Formulario::CmdGoogle_Click() {
    LeerControles();
    // Opens the search for the typed description in the default browser.
    libSistema().EjecutarShell(this, QStringLiteral("open"),
                               DireccionBusqueda(v_.txtFields.Texto(QStringLiteral("Descripcion"))), {}, {}, 0);
}

// VentanaMaestro: the master-article client works on the state.
QString Formulario::TextoProceso() const { return v_.LblProceso; }
void Formulario::PonerTextoProceso(const QString& texto) { v_.LblProceso = texto; }
void Formulario::PonerFondoProceso(const QColor& color) {
    QPalette paleta = LblProceso_->palette();
    paleta.setColor(QPalette::Window, color);
    LblProceso_->setPalette(paleta);
}
void Formulario::RefrescarProceso() {
    LblProceso_->setText(v_.LblProceso);
    // Painted at once, because during a long run no events may be processed to paint it.
    LblProceso_->repaint();
}
QString Formulario::TextoCampo(const QString& campo) const { return v_.txtFields.Texto(campo); }
void Formulario::PonerTextoCampo(const QString& campo, const QString& texto) { v_.txtFields.PonerTexto(campo, texto); }
void Formulario::EnfocarCampo(const QString& campo) {
    // The field left runs its rule, which reads the boxes: they show the state first.
    Mostrar();
    Campo(campo)->setFocus();
}
void Formulario::PonerEtiqueta(const QString& campo, const QString& texto) { v_.lblDesc.PonerTexto(campo, texto); }
QString Formulario::ElCodigo(const QString& tabla, QString& descripcion) {
    // Forwards to the namespace's ElCodigo, which fills the description and returns the code.
    return FrmArtAlta::ElCodigo(tabla, descripcion);
}

}  // namespace FrmArtAlta
