#include "lookup/lib_frm_cons3_tree.h"

#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "lookup/calculo_ancho.h"
#include "lookup/columnas_sentencia.h"
#include "lookup/lib_frm_cons3.h"
#include "lookup/texto_consulta.h"
#include "platform/ado/ado.h"
#include "platform/ui/input_gate.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_util.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>
#include <functional>
#include <optional>

using lookup::Contiene;
using lookup::Iguales;
using lookup::Recortar;

namespace {

constexpr int kRolClave = Qt::UserRole;
constexpr int kNivelesMarcados = 6;  // a tick reaches this many levels below the node

// The platform tree's own error number.
constexpr long kErrorClaveRepetida = 35602;

const QString kClaveRaiz = QStringLiteral("A");
const QString kTextoRaiz = QStringLiteral("Consulta...");

// The family statement: the third column is each family's parent, the greatest
// shorter code that sorts below it; the marker lets that lookup see every family,
// while the families listed are read where the user's restrictions apply. F5 adds
// its conditions to the head, before the order.
const QString kCabezaFamilias =
    QStringLiteral("SELECT     TOP 100 PERCENT IdFamilia, Descripcion, ") +
    QStringLiteral("(SELECT     TOP 1 idfamilia FROM @Admin_v_ta_familias a  ") +
    QStringLiteral(" Where a.IdFamilia < b.IdFamilia And (Len(LTrim(RTrim(a.IdFamilia))) < "
                   "Len(LTrim(RTrim(b.IdFamilia)))) ") +
    QStringLiteral(" ORDER BY idfamilia DESC) AS [relative] FROM V_TA_FAMILIAS b Where IdFamilia<>'' ");
const QString kSentenciaFamilias = kCabezaFamilias + QStringLiteral("ORDER BY IdFamilia");

int Pixeles(double twips) { return static_cast<int>(std::lround(twips / lookup::kTwipsPorPixel)); }

int ReportarCarga(const vb::VbError& e) { return ModGlobal::MensajeError(e, QVariant(), QStringLiteral("FORM_LOAD")); }

int ReportarArbol(const vb::VbError& e) {
    return ModGlobal::MensajeError(e, QVariant(), QStringLiteral("ArmarTreeVAutomatico"));
}

int ReportarAceptar(const vb::VbError& e) {
    return ModGlobal::MensajeError(e, QVariant(), QStringLiteral("HScroll1_Change"));
}

// Whether the statement reads the families: told by its own words, never by a
// quoted text (what the operator searched for).
bool EsFamilias(const QString& sql) { return Contiene(lookup::PalabrasSentencia(sql), "v_ta_familias"); }

// What the operator is told of a row whose code is already in the tree (an empty
// code is the root's): the code, the table the statement reads (after its first
// "from", without the restricted-view marker) and what to fix there.
QString TextoCodigoRepetido(const QString& codigo, const QString& sql) {
    QString tabla = Lib_FrmCons3::TablaDeSentencia(sql);
    if (tabla.startsWith(QLatin1String("@Admin_"), Qt::CaseInsensitive)) tabla = tabla.mid(7);
    tabla = tabla.isEmpty() || tabla.startsWith(QLatin1Char('(')) ? QStringLiteral("la tabla que lee esta consulta")
                                                                 : QStringLiteral("la tabla ") + tabla;
    if (Recortar(codigo).isEmpty())
        return QStringLiteral("Una fila de %1 no tiene código y el árbol no puede mostrarla. "
                              "Cargue el código que le falta en %1.")
            .arg(tabla);
    return QStringLiteral("El código \"%1\" está repetido en %2; el árbol muestra solo la primera fila con ese "
                          "código. Corrija o quite el código repetido en %2.")
        .arg(codigo, tabla);
}

// One row of a tree statement.
struct Fila {
    QString codigo;
    QString descripcion;
    QVariant padre;  // third column, family tree only
};

// Every row of the statement; none when it returns no rows or cannot be opened
// (the recordset layer has reported that already).
QList<Fila> LeerFilas(const QString& sentencia, bool conPadre) {
    QList<Fila> filas;
    QString sql = sentencia;
    ado::Recordset rs;
    gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly);
    if (rs.State() == ado::adStateClosed) return filas;
    while (!rs.Eof()) {
        Fila fila{libUtil().TextoDeValor(rs.value(0)), libUtil().TextoDeValor(rs.value(1)), {}};
        if (conPadre) fila.padre = rs.value(2);
        filas.append(fila);
        rs.MoveNext();
    }
    gDB().CierraRecordset(rs);
    return filas;
}

// The code of a node's text (before its first "-") and its description (after it).
void PartesDelTexto(const QString& texto, QString& codigo, QString& descripcion) {
    const qsizetype guion = texto.indexOf(QLatin1Char('-'));
    codigo = guion < 0 ? QString() : Recortar(texto.left(guion));
    descripcion = Recortar(guion < 0 ? texto : texto.mid(guion + 1));
}

// Where a returned column's code is verified: the tables in the order they are
// searched and the column searched; no tables for a column without verification.
QStringList TablasVerificacion(const QString& campo, QString& columna) {
    columna = campo.toUpper();
    if (Iguales(campo, "IDFAMILIA")) return {QStringLiteral("@admin_V_TA_FAMILIAS")};
    if (Iguales(campo, "IDPOSICION")) return {QStringLiteral("MA_POSICIONES")};
    if (Iguales(campo, "CODIGO")) return {QStringLiteral("TA_CCOSTO"), QStringLiteral("MA_CUENTAS")};
    return {};
}

// The stored value of `campoDevuelto` in the row of the first table that holds
// the code; nothing when none does.
std::optional<QVariant> ValorEnTablas(const QStringList& tablas, const QString& columna, const QString& codigo,
                                      const QString& campoDevuelto) {
    for (const QString& tabla : tablas) {
        ado::Recordset rs;
        if (gDB().ExisteEnTabla(tabla, codigo, columna, &rs, ado::adBSTR, {}, true))
            return libUtil().ValorNoNulo(rs.Fields().Item(campoDevuelto).Value());
    }
    return std::nullopt;
}

}  // namespace

// ---- Driver side -----------------------------------------------------------------

void MostrarConsultaArbol(ConsultaArbol& pedido) {
    Lib_FrmCons3Tree frm;
    frm.SQL = pedido.SQL;
    frm.CampoDevuelto = pedido.CampoDevuelto;
    frm.CheckBoxes = pedido.CheckBoxes;
    frm.Form_Load();
    vb::ShowModal(frm);
    pedido.ValorDevuelto = frm.ValorDevuelto;
    pedido.Valores = frm.Valores;
}

// ---- The window ------------------------------------------------------------------

Lib_FrmCons3Tree::Lib_FrmCons3Tree(QWidget* parent) : QDialog(parent) {
    CrearControles();
    // Asked for with a key (F5): the keys typed behind that key are the tree's.
    ui::InputGate::MarkAsked(*this);
}

Lib_FrmCons3Tree::~Lib_FrmCons3Tree() = default;

void Lib_FrmCons3Tree::CrearControles() {
    setObjectName(QStringLiteral("Lib_FrmCons3Tree"));
    setWindowTitle(QStringLiteral("Consulta..."));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    // Fixed places, in twips: resizing the window leaves the controls where they are.
    cmbSearch_ = new QComboBox(this);
    cmbSearch_->setObjectName(QStringLiteral("CmbSearch0"));
    cmbSearch_->setEditable(true);
    cmbSearch_->setInsertPolicy(QComboBox::NoInsert);
    cmbSearch_->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    cmbSearch_->setGeometry(0, 0, Pixeles(5895), Pixeles(315));
    cmbSearch_->installEventFilter(this);
    cmbSearch_->lineEdit()->installEventFilter(this);

    treeV_ = new QTreeWidget(this);
    treeV_->setObjectName(QStringLiteral("TreeV"));
    treeV_->setHeaderHidden(true);
    treeV_->setColumnCount(1);
    treeV_->setRootIsDecorated(true);
    treeV_->setSelectionMode(QAbstractItemView::SingleSelection);
    treeV_->setGeometry(0, Pixeles(330), Pixeles(5895), Pixeles(3705));

    auto boton = [this](const QString& nombre, const QString& texto, double izquierda) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(nombre);
        b->setGeometry(Pixeles(izquierda), Pixeles(4080), Pixeles(1695), Pixeles(495));
        return b;
    };
    cmdAceptar_ = boton(QStringLiteral("CmdAceptar"), QStringLiteral("&Aceptar"), 120);
    cmdCancelar_ = boton(QStringLiteral("CmdCancelar"), QStringLiteral("&Cancelar"), 2100);
    cmdNueva_ = boton(QStringLiteral("CmdNueva"), QStringLiteral("&Nueva Busqueda"), 4080);
    cmdAceptar_->setDefault(true);

    connect(cmbSearch_, &QComboBox::editTextChanged, this, [this] { BusquedaIncremental(); });
    connect(cmbSearch_, &QComboBox::activated, this, [this] { BusquedaIncremental(); });
    connect(treeV_, &QTreeWidget::itemDoubleClicked, this, [this] { Aceptar(); });
    connect(treeV_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* nodo, int) { PropagarMarca(nodo); });
    connect(cmdAceptar_, &QPushButton::clicked, this, [this] { Aceptar(); });
    connect(cmdCancelar_, &QPushButton::clicked, this, [this] { Cancelar(); });
    connect(cmdNueva_, &QPushButton::clicked, this, [this] { NuevaBusqueda(); });

    resize(Pixeles(5910), Pixeles(4755));
}

// ---- Load and builders -------------------------------------------------------------

void Lib_FrmCons3Tree::Form_Load() {
    vb::RunSteps({[&] { Valores = NuevaColeccion(); }, [&] { LimpiarNodos(); }, [&] { ArmarArbol(); }},
                 ReportarCarga);
}

void Lib_FrmCons3Tree::ArmarArbol() {
    if (EsFamilias(SQL)) ArmarTreeVFamilias();
    else ArmarTreeVAutomatico();
}

void Lib_FrmCons3Tree::LimpiarNodos() {
    treeV_->clear();
    nodos_.clear();
    porClave_.clear();
}

void Lib_FrmCons3Tree::IniciarArbol() {
    LimpiarNodos();
    AgregarNodo(nullptr, kClaveRaiz, kTextoRaiz);
    nodos_.first()->setExpanded(true);
}

QTreeWidgetItem* Lib_FrmCons3Tree::Nodo(const QString& clave) const { return porClave_.value(clave.toLower()); }

QString Lib_FrmCons3Tree::ClaveDe(const QTreeWidgetItem* nodo) { return nodo->data(0, kRolClave).toString(); }

void Lib_FrmCons3Tree::AgregarNodo(QTreeWidgetItem* padre, const QString& clave, const QString& texto) {
    if (porClave_.contains(clave.toLower()))
        throw vb::VbError(kErrorClaveRepetida, TextoCodigoRepetido(clave.mid(1), SQL), QStringLiteral("TreeV"));
    auto* nodo = new QTreeWidgetItem(QStringList{texto});
    nodo->setData(0, kRolClave, clave);
    if (CheckBoxes) nodo->setCheckState(0, Qt::Unchecked);
    if (padre) padre->addChild(nodo);
    else treeV_->addTopLevelItem(nodo);
    nodos_.append(nodo);
    porClave_.insert(clave.toLower(), nodo);
}

QTreeWidgetItem* Lib_FrmCons3Tree::PadrePorPrefijo(const QString& clave) const {
    QTreeWidgetItem* padre = nullptr;
    qsizetype largo = -1;
    for (QTreeWidgetItem* nodo : nodos_) {
        const QString otra = ClaveDe(nodo);
        if (otra.size() > largo && clave.startsWith(otra, Qt::CaseInsensitive)) {
            padre = nodo;
            largo = otra.size();
        }
    }
    return padre;
}

void Lib_FrmCons3Tree::ArmarTreeVFamilias() {
    QList<Fila> filas;
    const vb::StepResult inicio = vb::RunSteps(
        {[&] {
             // The family statement keeps the conditions F5 added to it.
             if (!SQL.startsWith(kCabezaFamilias)) SQL = kSentenciaFamilias;
         },
         [&] { IniciarArbol(); }, [&] { filas = LeerFilas(SQL, true); }},
        ReportarArbol);
    if (!inicio.completed()) return;
    for (const Fila& fila : filas) {
        const vb::StepResult agregado = vb::RunSteps(
            {[&] {
                // A family whose parent is not listed (a search left it out, or
                // the user may not see it) goes under the root.
                QTreeWidgetItem* padre = nullptr;
                if (!fila.padre.isNull()) padre = Nodo(kClaveRaiz + libUtil().TextoDeValor(fila.padre));
                if (!padre) padre = nodos_.first();
                AgregarNodo(padre, kClaveRaiz + fila.codigo, fila.codigo + QStringLiteral(" - ") + fila.descripcion);
            }},
            ReportarArbol);
        if (!agregado.completed()) return;
    }
}

void Lib_FrmCons3Tree::ArmarTreeVAutomatico() {
    QList<Fila> filas;
    const vb::StepResult inicio =
        vb::RunSteps({[&] { IniciarArbol(); }, [&] { filas = LeerFilas(SQL, false); }}, ReportarArbol);
    if (!inicio.completed()) return;
    for (const Fila& fila : filas) {
        const QString clave = kClaveRaiz + fila.codigo;
        const vb::StepResult agregado = vb::RunSteps(
            {[&] { AgregarNodo(PadrePorPrefijo(clave), clave, fila.codigo + QStringLiteral(" - ") + fila.descripcion); }},
            ReportarArbol);
        if (!agregado.completed()) return;
    }
}

// ---- Search ---------------------------------------------------------------------------

void Lib_FrmCons3Tree::BusquedaIncremental() {
    const QString buscado = cmbSearch_->currentText();
    for (QTreeWidgetItem* nodo : nodos_) {
        QString codigo;
        QString descripcion;
        PartesDelTexto(nodo->text(0), codigo, descripcion);
        if (codigo.startsWith(buscado, Qt::CaseInsensitive) || descripcion.startsWith(buscado, Qt::CaseInsensitive)) {
            treeV_->setCurrentItem(nodo);
            treeV_->scrollToItem(nodo);
            return;
        }
    }
}

void Lib_FrmCons3Tree::NuevaBusquedaServidor() {
    vb::RunStepsIgnoringErrors({
        [&] { cmbSearch_->setProperty("DataField", QStringLiteral("Descripcion")); },
        [&] {
            // The clauses are the outermost query's own: a quoted text (the pattern
            // of an earlier search among them), a comment or a sub-query holds none.
            const qsizetype orden = lookup::InicioClausula(SQL, lookup::Clausula::OrderBy);
            SQLCola = orden < 0 ? QString() : SQL.mid(orden);
            SQLBase = orden < 0 ? SQL : SQL.left(orden);
        },
        [&] {
            const QString conector = lookup::InicioClausula(SQL, lookup::Clausula::Where) >= 0 ? QStringLiteral(" and ")
                                                                                             : QStringLiteral(" where ");
            // The operator's text reaches the statement only as a quoted literal.
            const QString patron = QLatin1Char('%') + cmbSearch_->currentText() + QLatin1Char('%');
            SQL = SQLBase + conector + QStringLiteral("Descripcion like ") + DB_Dll::SQLValue(patron, "'") +
                  QLatin1Char(' ') + SQLCola;
        },
        [&] { cmbSearch_->setEditText(QString()); },
        [&] { SQLBase = SQL; },
        [&] { Form_Load(); },
    });
}

void Lib_FrmCons3Tree::NuevaBusqueda() {
    vb::RunStepsIgnoringErrors({[&] { ArmarArbol(); }});
}

// ---- Keys and ticks -------------------------------------------------------------------

bool Lib_FrmCons3Tree::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == cmbSearch_ || watched == cmbSearch_->lineEdit()) && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_F5:
            NuevaBusquedaServidor();
            return true;
        case Qt::Key_Down:
        case Qt::Key_Up:
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            treeV_->setFocus();
            return true;
        default:
            return false;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Lib_FrmCons3Tree::PropagarMarca(QTreeWidgetItem* nodo) {
    if (!CheckBoxes || propagando_) return;
    propagando_ = true;
    const Qt::CheckState estado = nodo->checkState(0);
    const std::function<void(QTreeWidgetItem*, int)> marcar = [&](QTreeWidgetItem* padre, int nivel) {
        for (int i = 0; i < padre->childCount(); ++i) {
            padre->child(i)->setCheckState(0, estado);
            if (nivel < kNivelesMarcados) marcar(padre->child(i), nivel + 1);
        }
    };
    marcar(nodo, 1);
    propagando_ = false;
}

// ---- Accept and cancel ------------------------------------------------------------------

void Lib_FrmCons3Tree::AceptarSeleccion() {
    QString codigo;
    QString columna;
    vb::RunSteps(
        {
            [&] {
                // No node selected (the tree as it opens, or rebuilt by F5) is taken
                // as its root: an empty code.
                QTreeWidgetItem* nodo = treeV_->currentItem();
                if (nodo && nodo->isSelected()) codigo = ClaveDe(nodo).mid(1);
            },
            [&] {
                const QStringList tablas = TablasVerificacion(CampoDevuelto, columna);
                if (tablas.isEmpty()) return;
                ValorDevuelto = ValorEnTablas(tablas, columna, codigo, CampoDevuelto).value_or(QString());
            },
            [&] { QDialog::accept(); },
        },
        ReportarAceptar);
}

void Lib_FrmCons3Tree::AceptarMarcados() {
    vb::RunSteps(
        {
            [&] {
                QString columna;
                const QStringList tablas = TablasVerificacion(CampoDevuelto, columna);
                for (QTreeWidgetItem* nodo : nodos_) {
                    if (nodo->checkState(0) != Qt::Checked) continue;
                    const QString codigo = ClaveDe(nodo).mid(1);
                    // Positions return their stored value; families and codes the code itself.
                    if (Iguales(columna, "IDPOSICION")) {
                        if (const auto valor = ValorEnTablas(tablas, columna, codigo, CampoDevuelto)) Valores->Add(*valor);
                    } else if (!tablas.isEmpty()) {
                        Valores->Add(Recortar(codigo));
                    }
                }
            },
            [&] { QDialog::accept(); },
        },
        ReportarAceptar);
}

void Lib_FrmCons3Tree::Aceptar() {
    if (CheckBoxes) AceptarMarcados();
    else AceptarSeleccion();
}

void Lib_FrmCons3Tree::Cancelar() {
    ValorDevuelto = QString();
    Valores.reset();
    QDialog::reject();
}

void Lib_FrmCons3Tree::reject() { Cancelar(); }

// The close box unloads the window: the nodes go and nothing is chosen.
void Lib_FrmCons3Tree::closeEvent(QCloseEvent* event) {
    LimpiarNodos();
    QDialog::done(QDialog::Rejected);
    event->accept();
}
