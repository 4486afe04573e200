/*
 * Implements the lookup list window. Form_Load opens a forward-only server cursor on SQL, adds one
 * column and one search box per field, and reads the first 200 rows before the window shows. A
 * zero-interval timer then reads the rest in slices of about 8 ms (LeerTramo) between the
 * operator's keys. Any work that needs every row (sorting, marking all, accepting with check
 * boxes, reading cells) first calls TerminarLectura. A search box selects the first row that
 * begins with its text; when none is read yet, busquedaPendiente_ runs the search again after each
 * slice. F5 adds a LIKE condition to the statement and reloads; Aceptar fills Valores and
 * ValorDevuelto, Cancelar sets them to null.
 */
#include "lookup/lib_frm_cons3.h"

#include "app/configuracion.h"
#include "app/lanzador.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "lookup/calculo_ancho.h"
#include "lookup/columnas_sentencia.h"
#include "lookup/definiciones.h"
#include "lookup/modelo_lista.h"
#include "lookup/texto_consulta.h"
#include "platform/ado/ado.h"
#include "platform/ui/input_gate.h"
#include "platform/ui/keys.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/base_danada.h"
#include "shared_library/lib_util.h"

#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>

using lookup::Contiene;
using lookup::EsNombreSimple;
using lookup::EstaEnBlanco;
using lookup::ExpresionDeColumna;
using lookup::Iguales;
using lookup::Recortar;
using lookup::kTwipsPorPixel;
using ui::vbKeyDelete;
using ui::vbKeyDown;
using ui::vbKeyF5;
using ui::vbKeyInsert;
using ui::vbKeyPageDown;
using ui::vbKeyPageUp;
using ui::vbKeyReturn;
using ui::vbKeySpace;
using ui::vbKeyUp;

namespace {


// The virtual-key number of a key; digits of the keypad count as digits.
int CodigoTecla(const QKeyEvent* evento) {
    // Removing the keypad flag makes a keypad digit give the same code as the digit on the main
    // keyboard.
    return ui::VbKeyCode(evento->key(), evento->modifiers() & ~Qt::KeypadModifier);
}

// Rows read before the window shows; then slices of this many milliseconds at
// most, between the operator's keys.
constexpr int kPrimerasFilas = 200;
// Leer looks at the clock only every 64 rows, so a slice can run somewhat past this limit.
constexpr int kMilisegundosPorTramo = 8;

// Designed sizes, in twips.
constexpr int kAnchoDisenado = 7260;
constexpr int kAltoDisenado = 5115;
// One click or page of the horizontal scroll bar moves the fields this many twips.
constexpr int kCambioScroll = 480;

// Converts by kTwipsPorPixel and rounds to the nearest whole pixel.
int Pixeles(double twips) { return static_cast<int>(std::lround(twips / kTwipsPorPixel)); }

const QColor kColorFoco(0x00, 0xFF, 0xFF);  // &HFFFF00 (BGR): cyan
const QColor kColorSinFoco(Qt::white);

// The title of the quantity column that Insert and Delete change in CambiarCantidad.
const QString kColumnaCantidad = QStringLiteral("**Cantidad**");

// Returns the operator's answer from the error box; callers treat vbRetry as "read again", and
// Leer also treats vbIgnore as "skip this row".
int ReportarCarga(const vb::VbError& error) {
    return ModGlobal::MensajeError(error, QVariant(), QStringLiteral("FORM_LOAD"));
}

// Raises the same error ADO gives for a closed recordset, so that a closed recordset goes through
// the callers' usual error path.
[[noreturn]] void RecordsetCerrado() {
    throw vb::VbError(vb::adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."),
                      QStringLiteral("ADODB.Recordset"));
}

// A colour number of the platform (0x00BBGGRR, as a number or its text); an
// invalid colour when the value is not such a number.
QColor ColorOle(const QVariant& valor) {
    bool ok = false;
    // A value held as a double prints as "255.0", which does not parse and gives an invalid
    // colour.
    const qlonglong n = Recortar(valor.toString()).toLongLong(&ok);
    if (!ok || n < 0 || n > 0xFFFFFF) return {};
    // The low byte is red, e.g. 255 (0x0000FF) gives red 255, green 0, blue 0.
    return QColor(static_cast<int>(n & 0xFF), static_cast<int>((n >> 8) & 0xFF), static_cast<int>((n >> 16) & 0xFF));
}

// A quantity as the list shows it: the regional decimal separator, `decimales` places.
QString TextoCantidad(double valor, int decimales) {
    // For example, 2.5 with 2 places gives "2.50", shown as "2,50" where the regional separator is
    // a comma.
    return QString::number(valor, 'f', decimales)
        .replace(QLatin1Char('.'), vb::RegionalSettings::Current().decimalSeparator);
}

// Sibling programs that maintain the looked-up tables.
const QString kProgramaTablas = QStringLiteral("SHELL:MvTablas");
const QString kProgramaClientesProveedores = QStringLiteral("SHELL:MvClientesProveedores");
const QString kProgramaTecnicos = QStringLiteral("SHELL:MvTecnicos");
const QString kProgramaVendedores = QStringLiteral("SHELL:MvVendedores");
const QString kProgramaArticulos = QStringLiteral("SHELL:MvArticulos");

}  // namespace

// Holds the open recordset and the connection it came from, so that CerrarLectura closes it on the
// same connection; a non-null lectura_ means rows are still being read.
struct Lib_FrmCons3::Lectura {
    ado::Recordset rs;
    DB_Dll* db = nullptr;
};

Lib_FrmCons3::Lib_FrmCons3(QWidget* parent) : QDialog(parent) {
    CrearControles();
    // Asked for with a key (F5): the search typed behind that key is the list's.
    ui::InputGate::MarkAsked(*this);
    // An interval of 0 fires as soon as the event loop is idle, so slices run between the
    // operator's keys and paints.
    temporizadorLectura_ = new QTimer(this);
    temporizadorLectura_->setInterval(0);
    connect(temporizadorLectura_, &QTimer::timeout, this, [this] { LeerTramo(); });
}

Lib_FrmCons3::~Lib_FrmCons3() = default;

void Lib_FrmCons3::CrearControles() {
    setObjectName(QStringLiteral("Lib_FrmCons3"));
    setWindowTitle(QStringLiteral("Consulta..."));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    QFont fuenteBotones(QStringLiteral("Calibri"));
    fuenteBotones.setPointSizeF(8.25);

    auto boton = [&](const QString& nombre, const QString& texto, QWidget* padre) {
        auto* b = new QPushButton(texto, padre);
        b->setObjectName(nombre);
        return b;
    };

    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    raiz->setSpacing(0);

    auto* barra = new QHBoxLayout;
    barra->setSpacing(0);
    cmdNuevo_ = boton(QStringLiteral("CmdNuevo"), QStringLiteral("N&uevo"), this);
    cmdNuevo_->setFont(fuenteBotones);
    // Sizes are kept in twips, as designed, and converted to pixels here.
    cmdNuevo_->setFixedSize(Pixeles(1095), Pixeles(375));
    cmdTodos_ = boton(QStringLiteral("CmdTodos"), QStringLiteral("&Marcar"), this);
    cmdTodos_->setFont(fuenteBotones);
    cmdTodos_->setFixedSize(Pixeles(1455), Pixeles(375));
    label1_ = new QLabel(QStringLiteral("CONSULTA"), this);
    label1_->setObjectName(QStringLiteral("Label1"));
    label1_->setAlignment(Qt::AlignCenter);
    label1_->setFont(fuenteBotones);
    label1_->setAutoFillBackground(true);
    QPalette paletaEtiqueta = label1_->palette();
    paletaEtiqueta.setColor(QPalette::Window, QColor(0xFF, 0xC0, 0x80));  // &H0080C0FF&
    label1_->setPalette(paletaEtiqueta);
    label1_->setFixedHeight(Pixeles(375));
    barra->addWidget(cmdNuevo_);
    barra->addWidget(cmdTodos_);
    barra->addWidget(label1_, 1);
    raiz->addLayout(barra);

    // picFields moves sideways inside this area, driven by HScroll1.
    areaCampos_ = new QWidget(this);
    areaCampos_->setObjectName(QStringLiteral("areaCampos"));
    areaCampos_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    areaCampos_->installEventFilter(this);
    picFields_ = new QWidget(areaCampos_);
    picFields_->setObjectName(QStringLiteral("picFields"));
    modelo_ = new ModeloLista(this);
    listView1_ = new QTreeView(picFields_);
    listView1_->setObjectName(QStringLiteral("ListView1"));
    listView1_->setModel(modelo_);
    listView1_->setRootIsDecorated(false);
    listView1_->setItemsExpandable(false);
    listView1_->setUniformRowHeights(true);
    listView1_->setAllColumnsShowFocus(true);
    listView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView1_->setSelectionMode(QAbstractItemView::SingleSelection);
    listView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listView1_->header()->setStretchLastSection(false);
    listView1_->header()->setSectionsClickable(true);
    listView1_->header()->setSectionsMovable(false);
    // Keys pressed in the list reach eventFilter, and from there TeclaLista, before the list
    // handles them.
    listView1_->installEventFilter(this);
    // A row chosen by the operator (a click, the list's own keys) ends the search
    // that waits for rows not read yet: it would move his choice when they came.
    connect(listView1_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        // seleccionPropia_ is set while SeleccionarFila moves the row, so only a move made by the
        // operator drops the pending search.
        if (!seleccionPropia_) busquedaPendiente_ = -1;
    });
    // The first search box is created with the list, so CmbSearch(0) always exists, even in a
    // window without a statement.
    CargarCmbSearch(0);
    raiz->addWidget(areaCampos_, 1);

    hScroll1_ = new QScrollBar(Qt::Horizontal, this);
    hScroll1_->setObjectName(QStringLiteral("HScroll1"));
    hScroll1_->setSingleStep(Pixeles(kCambioScroll));
    hScroll1_->setPageStep(Pixeles(kCambioScroll));
    hScroll1_->setRange(0, 0);
    raiz->addWidget(hScroll1_);

    frame1_ = new QFrame(this);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    frame1_->setFrameShape(QFrame::NoFrame);
    auto* botones = new QHBoxLayout(frame1_);
    botones->setContentsMargins(Pixeles(100), 0, Pixeles(150), 0);
    cmdAceptar_ = boton(QStringLiteral("CmdAceptar"), QStringLiteral("&Aceptar"), frame1_);
    cmdCancelar_ = boton(QStringLiteral("CmdCancelar"), QStringLiteral("&Cancelar"), frame1_);
    cmdNueva_ = boton(QStringLiteral("CmdNueva"), QStringLiteral("&Nueva Busqueda"), frame1_);
    cmdNueva_->installEventFilter(this);
    for (QPushButton* b : {cmdAceptar_, cmdCancelar_, cmdNueva_}) {
        b->setMinimumHeight(Pixeles(375));
        b->setMaximumWidth(Pixeles(1695));
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // As the default button, Aceptar is pressed by Enter in a search box.
    cmdAceptar_->setDefault(true);
    botones->addWidget(cmdAceptar_);
    botones->addStretch(1);
    botones->addWidget(cmdCancelar_);
    botones->addStretch(1);
    botones->addWidget(cmdNueva_);
    raiz->addWidget(frame1_);

    connect(hScroll1_, &QScrollBar::valueChanged, this, [this] { UbicarCampos(); });
    connect(listView1_, &QTreeView::doubleClicked, this, [this] { Aceptar(); });
    connect(listView1_->header(), &QHeaderView::sectionClicked, this, [this](int c) { OrdenarPorColumna(c); });
    connect(cmdAceptar_, &QPushButton::clicked, this, [this] { Aceptar(); });
    connect(cmdCancelar_, &QPushButton::clicked, this, [this] { Cancelar(); });
    connect(cmdNueva_, &QPushButton::clicked, this, [this] { NuevaBusqueda(); });
    connect(cmdNuevo_, &QPushButton::clicked, this, [this] { Nuevo(); });
    connect(cmdTodos_, &QPushButton::clicked, this, [this] {
        // Marks are inverted across the whole result, so every remaining row is read first.
        TerminarLectura();
        modelo_->InvertirMarcas();
    });
    // The window sees F12 before the focused control does.
    auto* f12 = new QShortcut(QKeySequence(Qt::Key_F12), this);
    connect(f12, &QShortcut::activated, this, [this] { InformarFaltante(); });

    resize(Pixeles(kAnchoDisenado), Pixeles(kAltoDisenado));
    CmbSearch(0)->setFocus();
}

// Gives a null pointer for an index whose box has not been created.
QComboBox* Lib_FrmCons3::CmbSearch(int indice) { return cmbSearch_.value(indice); }

// Creates every missing box up to indice. Boxes are never destroyed: LimpiarColumnas only hides
// the ones after the first, and a later load shows them again.
QComboBox* Lib_FrmCons3::CargarCmbSearch(int indice) {
    while (cmbSearch_.size() <= indice) {
        const int j = static_cast<int>(cmbSearch_.size());
        auto* combo = new QComboBox(picFields_);
        combo->setObjectName(QStringLiteral("CmbSearch%1").arg(j));
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
        // The same "Index" on the box and on its line edit lets eventFilter find the column from
        // either one.
        combo->setProperty("Index", j);
        combo->installEventFilter(this);
        combo->lineEdit()->setProperty("Index", j);
        combo->lineEdit()->installEventFilter(this);
        combo->setGeometry(0, 0, Pixeles(1815), combo->sizeHint().height());
        // Each new box follows the previous one in the tab order.
        if (!cmbSearch_.isEmpty()) QWidget::setTabOrder(cmbSearch_.last(), combo);
        connect(combo, &QComboBox::editTextChanged, this, [this, j] { BusquedaIncremental(j); });
        // Choosing an entry from the drop-down list searches the same way as typing.
        connect(combo, &QComboBox::activated, this, [this, j] { BusquedaIncremental(j); });
        cmbSearch_.append(combo);
    }
    return cmbSearch_.at(indice);
}

// ---- Text rules ----------------------------------------------------------------

QString Lib_FrmCons3::TablaDeSentencia(const QString& sentencia) {
    // The first "from" among the statement's own words: a quoted text holds none.
    const qsizetype desde = lookup::PalabrasSentencia(sentencia).indexOf(QStringLiteral("from"), 0, Qt::CaseInsensitive);
    // No "from" among the statement's words gives an empty table name.
    if (desde < 0) return {};
    // Skips the four letters of "from". The name runs up to the next blank, so "SELECT * FROM
    // VT_CLIENTES WHERE x" gives "VT_CLIENTES"; a name with no blank after it gives nothing, which
    // is why Form_Load appends a space to SQL.
    const qsizetype inicio = desde + 4;
    const qsizetype blanco = sentencia.indexOf(QLatin1Char(' '), inicio + 1);
    if (blanco < 0) return {};
    return Recortar(sentencia.mid(inicio, blanco - inicio));
}

QString Lib_FrmCons3::SentenciaNuevaBusqueda(const QString& sentencia, QString& SQLBaseArg, QString& SQLColaArg,
                                             const QString& campo, QString& texto, bool usaLike) {
    // The clauses are the outermost query's own: a quoted text (the pattern of an
    // earlier search among them), a comment or a sub-query holds none.
    SQLColaArg.clear();
    // Without ORDER BY or GROUP BY, SQLBaseArg keeps what the caller passed in and the tail stays
    // empty.
    const qsizetype p = lookup::InicioClausula(sentencia, lookup::Clausula::OrderBy);
    if (p >= 0) {
        SQLColaArg = sentencia.mid(p);
        SQLBaseArg = sentencia.left(p);
    }
    const qsizetype g = lookup::InicioClausula(sentencia, lookup::Clausula::GroupBy);
    // GROUP BY is tested second, so when both clauses are present the tail starts at GROUP BY and
    // carries the ORDER BY with it.
    if (g >= 0) {
        SQLColaArg = sentencia.mid(g);
        SQLBaseArg = sentencia.left(g);
    }
    // Only a column named by its plain name takes the article view's qualifier.
    QString calificador;
    if (EsNombreSimple(campo)) {
        const QString codigoBase = lookup::PalabrasSentencia(SQLBaseArg);
        if (Contiene(codigoBase, "stk_ma_articulos.")) calificador = QStringLiteral("stk_ma_articulos.");
        // When both qualifiers occur, the v_ma_articulos one wins because it is tested last.
        if (Contiene(codigoBase, "v_ma_articulos.")) calificador = QStringLiteral("v_ma_articulos.");
    }
    const QString conector = lookup::InicioClausula(sentencia, lookup::Clausula::Where) >= 0 ? QStringLiteral(" and ")
                                                                                           : QStringLiteral(" where ");
    QString patron;
    if (usaLike) {
        // For example, "ab cd" gives "%ab%cd%", which matches the words anywhere and in that
        // order.
        patron = QLatin1Char('%') + QString(texto).replace(QLatin1Char(' '), QLatin1Char('%')) + QLatin1Char('%');
    } else {
        // Only here does the caller's text change; "ab*c" becomes "ab%c" and the pattern "ab%c%",
        // a match at the start.
        texto.replace(QLatin1Char('*'), QLatin1Char('%'));
        patron = texto + QLatin1Char('%');
    }
    // The operator's text reaches the statement only as a quoted literal.
    return SQLBaseArg + conector + calificador + campo + QStringLiteral(" like ") + DB_Dll::SQLValue(patron, "'") +
           QLatin1Char(' ') + SQLColaArg;
}

QVariant Lib_FrmCons3::ColorDeStock(vb::Currency puntoPedido, vb::Currency stock, const QVariant& nivel1,
                                    const QVariant& nivel2, const QVariant& nivel3, const QVariant& nivel4) {
    const vb::Currency cero;
    // Example: with order point 0 and stock 5 the result is nivel1. With order point 10, stock 12
    // gives nivel2 and stock 8 gives nivel3. Stock exactly 10, or order point 0 and no stock,
    // falls through to nivel4.
    if (puntoPedido == cero && stock > cero) return nivel1;
    if (puntoPedido > cero && stock > puntoPedido) return nivel2;
    if (puntoPedido > cero && stock < puntoPedido) return nivel3;
    return nivel4;
}

// ---- Load ------------------------------------------------------------------------

void Lib_FrmCons3::Form_Load() {
    // A reload (F5, Nueva Busqueda) first ends whatever reading the previous load left open.
    CerrarLectura();
    bool sinSentencia = false;
    const vb::StepResult preparacion = vb::RunSteps(
        {
            // Told by the statement's own words: what the operator searched for is
            // a quoted text, never a table the list reads.
            [&] { EsConsultaArticulos = Contiene(lookup::PalabrasSentencia(SQL), "articulos"); },
            [&] {
                // Each load starts with fresh collections, whatever the driver passed in.
                Valores = NuevaColeccion();
                Cantidades = NuevaColeccion();
            },
            [&] {
                modelo_->LimpiarFilas();
                QFont fuente = listView1_->font();
                fuente.setBold(true);
                fuente.setPointSize(10);
                listView1_->setFont(fuente);
            },
            [&] {
                sinSentencia = EstaEnBlanco(SQL);
                // Option lists, which have no statement, stop here; they add their own columns and
                // rows afterwards.
                if (sinSentencia) libUtil().PrepararFormulario(this, 0);
            },
        },
        ReportarCarga);
    if (!preparacion.completed() || sinSentencia) return;

    // The reading state exists before the recordset opens, so that every failure path below can
    // close it through CerrarLectura.
    lectura_ = std::make_unique<Lectura>();
    ado::Recordset& rs = lectura_->rs;
    DB_Dll*& db = lectura_->db;
    db = &gDB();
    bool quedanFilas = false;
    bool abierto = false;
    const vb::StepResult carga = vb::RunSteps(
        {
            [&] { SQL += QLatin1Char(' '); },
            [&] { TablaConsulta = TablaDeSentencia(SQL); },
            [&] {
                // SQLInicial is kept from the first load only, and Nueva Busqueda returns to it;
                // SQLBase is the statement the next F5 adds its condition to.
                if (SQLInicial.isEmpty()) SQLInicial = SQL;
                SQLBase = SQL;
            },
            [&] {
                // UsarUDBC reads through the auxiliary connection; Form_Unload sets it back to
                // false.
                db = UsarUDBC ? &gDBAux() : &gDB();
                // A cursor of its own, forward only, whatever the connection's
                // default: a client cursor would read the whole result first.
                rs.setCursorLocation(ado::adUseServer);
                db->AbrirRecordset(SQL, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
                // A statement the database refused has been told, and answered, in
                // the data layer's box: the list stays empty, with no second box
                // about the recordset the refusal left closed.
                abierto = rs.State() != ado::adStateClosed;
                if (!abierto) CerrarLectura();
            },
            [&] { modelo_->setCasillas(CheckBoxes); },
            [&] {
                if (abierto) Encolumnar(rs);
            },
            [&] {
                if (abierto) quedanFilas = Leer(rs, kPrimerasFilas);
            },
            [&] {
                // An in-memory sort needs every row, so the whole result is read before the first
                // sort.
                if (OrdenarPorLwv) {
                    TerminarLectura();
                    modelo_->sort(columnaOrden_, orden_);
                    listView1_->header()->setSortIndicator(columnaOrden_, orden_);
                }
            },
            [&] {
                // Row numbers passed to SeleccionarFila are 1-based.
                if (modelo_->Filas() > 0) SeleccionarFila(1);
            },
            [&] {
                if (EstaEnBlanco(FiltroInicial)) return;
                // The search runs also when the box already holds the text (a reload).
                if (CmbSearch(0)->currentText() == FiltroInicial) BusquedaIncremental(0);
                else CmbSearch(0)->setEditText(FiltroInicial);
            },
            [&] {
                // The rest of the rows are read while the window is shown.
                if (lectura_ && quedanFilas) temporizadorLectura_->start();
                else CerrarLectura();
            },
            [&] { LeerAnchosColumnas(); },
            [&] { CalcularAncho(); },
            [&] { libUtil().PrepararFormulario(this, 0); },
        },
        ReportarCarga);
    // Any step that failed without being retried leaves no cursor open and no timer running.
    if (!carga.completed()) CerrarLectura();
}

void Lib_FrmCons3::LeerTramo() {
    if (!lectura_) return;
    // No slice starts inside this one (a reported error waits for the operator).
    temporizadorLectura_->stop();
    bool quedan = false;
    try {
        quedan = Leer(lectura_->rs, 0, kMilisegundosPorTramo);
    } catch (const vb::VbError& error) {
        quedan = ReportarCarga(error) == vb::vbRetry;
    }
    // Copied before CerrarLectura, which resets it, so that a search waiting for rows still runs
    // once after the last slice.
    const int pendiente = busquedaPendiente_;
    if (!quedan) CerrarLectura();
    else if (lectura_) temporizadorLectura_->start();
    if (pendiente >= 0) BusquedaIncremental(pendiente);
}

void Lib_FrmCons3::TerminarLectura() {
    // Reads with no row or time limit until the rows end or an error is answered with anything but
    // Retry.
    while (lectura_) {
        bool quedan = false;
        try {
            quedan = Leer(lectura_->rs);
        } catch (const vb::VbError& error) {
            quedan = ReportarCarga(error) == vb::vbRetry;
        }
        if (!quedan) CerrarLectura();
    }
}

void Lib_FrmCons3::CerrarLectura() {
    // Can be called any number of times: the timer stops, the pending search ends and the rows
    // already read join the list even when nothing is open.
    temporizadorLectura_->stop();
    busquedaPendiente_ = -1;
    modelo_->TerminarCarga();
    if (!lectura_) return;
    // The reading state is moved out before the recordset closes, so any call made meanwhile finds
    // no reading.
    const std::unique_ptr<Lectura> lectura = std::move(lectura_);
    vb::RunStepsIgnoringErrors({[&] { lectura->db->CierraRecordset(lectura->rs); }});
}

void Lib_FrmCons3::Encolumnar(ado::Recordset& rs) {
    try {
        if (rs.State() == ado::adStateClosed) RecordsetCerrado();
        LimpiarColumnas();
        ado::Fields& campos = rs.Fields();
        const QString palabras = lookup::PalabrasSentencia(SQL);
        // Article statements get the price captions and never the widening that "@10" asks for.
        const bool articulos = Contiene(palabras, "V_MA_ARTICULOS") || Contiene(palabras, "STK_MA_ARTICULOS");
        const bool ensanchar = !articulos && Iguales(ValoresDefault, "@10");
        static const QRegularExpression kPrecio(QStringLiteral("^PRECIO([1-8])$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const QFontMetrics medidas(font());
        for (int b = 0; b < campos.Count(); ++b) {
            ado::Field& campo = campos.Item(b);
            QString titulo = campo.Name();
            if (articulos) {
                const QRegularExpressionMatch m = kPrecio.match(campo.Name());
                if (m.hasMatch()) {
                    QString aux;
                    // PRECIO1 to PRECIO8 take their captions from the keys NOM_PCLASE1 to
                    // NOM_PCLASE8. The field name is still kept as the box's DataField.
                    titulo = ModGlobal::Cfg(QStringLiteral("NOM_PCLASE") + m.captured(1), aux);
                }
            }
            const int letras = lookup::LetrasColumna(campo.DefinedSize(), campo.Type(), ensanchar);
            // The width is the width of that many letters "X" in the window's font, converted to
            // twips; AgregarColumna converts it back to pixels.
            AgregarColumna(titulo, medidas.horizontalAdvance(QString(letras, QLatin1Char('X'))) * kTwipsPorPixel,
                           campo.Name());
            // Never narrower than its title: a short code column still shows its caption whole.
            QHeaderView* cabecera = listView1_->header();
            const int j = cabecera->count() - 1;
            if (cabecera->sectionSize(j) < cabecera->sectionSizeHint(j))
                cabecera->resizeSection(j, cabecera->sectionSizeHint(j));
        }
    } catch (const vb::VbError& error) {
        // The recordset that a damaged file left unopened is no box of its own.
        if (!BaseDanada::Reportar(error)) vb::MsgBox(error.Description, vb::vbOKOnly);
    }
}

bool Lib_FrmCons3::Leer(ado::Recordset& rs, int filas, int milisegundos) {
    if (rs.State() == ado::adStateClosed) RecordsetCerrado();
    // An empty result has both Bof and Eof set: nothing is read and no rows remain.
    if (rs.Bof() && rs.Eof()) return false;
    QElapsedTimer reloj;
    reloj.start();
    int leidas = 0;
    ado::Fields& campos = rs.Fields();
    const int n = campos.Count();
    const int indicePuntoPedido = campos.indexOf(QStringLiteral("PUNTOPEDIDO"));
    const int indiceStock = campos.indexOf(QStringLiteral("Stock"));
    // The value of the returned column is only needed to pre-tick rows when the list has check
    // boxes.
    const int indiceDevuelto = CheckBoxes ? campos.indexOf(Recortar(CampoDevuelto)) : -1;
    // Stock colours need "MostrarStockenConsultas" to be SI and a statement about articles.
    const bool colorea = Iguales(Recortar(MuestraStock), "SI") && EsConsultaArticulos;
    const LibUtil& util = libUtil();

    // Rows read join the list in growing batches: the list view lays out all its
    // rows at each addition.
    auto anunciar = [&](bool todas) {
        // Rows are announced once at least max(Filas(), 4096) are pending: with Filas() at 10000,
        // a batch waits for 10000 pending rows.
        if (todas || modelo_->Pendientes() >= std::max(modelo_->Filas(), 4096)) modelo_->TerminarCarga();
    };
    // A step of the reading, repeated while the operator answers Retry; the
    // answer that ended it (0: done).
    auto intentar = [](auto&& paso) {
        for (;;) {
            try {
                paso();
                return 0;
            } catch (const vb::VbError& error) {
                const int respuesta = ReportarCarga(error);
                if (respuesta != vb::vbRetry) return respuesta;
            }
        }
    };
    while (!rs.Eof()) {
        // Reading stops at the row count when one is given, or at the time limit checked every 64
        // rows; with both 0 it reads to the end.
        if ((filas > 0 && leidas >= filas) || (milisegundos > 0 && leidas % 64 == 0 && reloj.elapsed() >= milisegundos))
            break;
        // The row joins the list once all its values are read, so that a retried
        // row is added once; Ignore leaves it out.
        const int respuesta = intentar([&] {
            QVariant color;
            if (EsConsultaArticulos && indicePuntoPedido >= 0 && indiceStock >= 0) {
                color = ColorDeStock(util.TextoAMoneda(campos.Item(indicePuntoPedido).Value()),
                                     util.TextoAMoneda(campos.Item(indiceStock).Value()), StkNivel1, StkNivel2,
                                     StkNivel3, StkNivel4);
            }
            ModeloLista::Fila fila;
            fila.celdas.reserve(n);
            fila.celdas.append(Recortar(util.TextoDeValor(campos.Item(0).Value())));
            if (indiceDevuelto >= 0) {
                const QString valor = Recortar(util.TextoDeValor(campos.Item(indiceDevuelto).Value()));
                // The value is looked for as a substring, without regard to case, so
                // ValoresDefault "A12,B7" ticks the row whose value is "A1".
                fila.marcada = !ValoresDefault.isEmpty() && ValoresDefault.contains(valor, Qt::CaseInsensitive);
            }
            // The first column is trimmed text; every other column goes through FormatearCodigo.
            for (int i = 1; i < n; ++i) fila.celdas.append(util.FormatearCodigo(campos.Item(i).Value()));
            // A one-column list and a blank colour are never coloured.
            if (colorea && n > 1 && !EstaEnBlanco(util.TextoDeValor(color))) {
                fila.negrita = true;
                fila.color = ColorOle(color);
            }
            modelo_->Agregar(std::move(fila));
            ++leidas;
        });
        // Any answer other than Ignore (Abort, Cancel) ends the reading: the rows read so far join
        // the list and false makes the caller close the cursor.
        if (respuesta != 0 && respuesta != vb::vbIgnore) {
            anunciar(true);
            return false;
        }
        // The next row: a move that failed reads it again, on Retry and on Ignore
        // alike (there is no row to leave out); any other answer ends the reading.
        for (;;) {
            const int movida = intentar([&] { rs.MoveNext(); });
            if (movida == 0) break;
            if (movida != vb::vbIgnore) {
                anunciar(true);
                return false;
            }
        }
    }
    const bool quedan = !rs.Eof();
    // A read with a row count, as in Form_Load or TerminarBusquedaPendiente, announces everything
    // it read even when rows remain; a timed slice announces only full batches until the end.
    anunciar(!quedan || filas > 0);
    return quedan;
}

// ---- Widths and layout ---------------------------------------------------------------

QVector<double> Lib_FrmCons3::AnchosColumnas() const {
    QVector<double> anchos;
    // Widths are given in twips, the unit the widths file and CalcularAncho use.
    for (int i = 0; i < modelo_->Columnas(); ++i) anchos.append(listView1_->header()->sectionSize(i) * kTwipsPorPixel);
    return anchos;
}

void Lib_FrmCons3::LeerAnchosColumnas() {
    const QString ruta = ModGlobal::RutaArchivoAnchos();
    if (!QFileInfo::exists(ruta)) return;
    // The base article table takes the widths of the article view; the renamed table is also what
    // GrabarAnchosColumnas saves under and what Nuevo opens.
    if (Iguales(TablaConsulta, "Stk_ma_articulos")) TablaConsulta = QStringLiteral("VT_MA_ARTICULOS");
    try {
        for (const ModGlobal::LineaAnchos& linea : ModGlobal::LeerArchivoAnchos(ruta)) {
            if (!Iguales(linea.tabla, TablaConsulta)) continue;
            // Widths are read as "w1|w2|...|", the form GrabarAnchosColumnas writes, e.g.
            // "1815,5|900|" sets two columns.
            QString anchos = linea.anchos;
            for (int i = 0; i < modelo_->Columnas(); ++i) {
                const qsizetype barra = anchos.indexOf(QLatin1Char('|'));
                // A line with fewer widths than columns ends the reading; the columns set so far
                // keep their new widths.
                if (barra < 0) return;
                const double twips = libUtil().TextoAMoneda(anchos.left(barra)).toDouble();
                listView1_->header()->resizeSection(i, Pixeles(twips));
                anchos.remove(0, barra + 1);
            }
        }
    } catch (const vb::VbError&) {
        // A width that does not read ends the reading; the widths applied stay.
    }
}

void Lib_FrmCons3::CalcularAncho() {
    const QScreen* pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    // Without a screen, 1024 pixels are assumed.
    const double anchoPantalla = (pantalla ? pantalla->availableGeometry().width() : 1024) * kTwipsPorPixel;
    const lookup::CalculoAncho calculo = lookup::CalcularAncho(AnchosColumnas(), anchoPantalla);
    for (int j = 0; j < calculo.izquierdaCombo.size(); ++j) {
        QComboBox* combo = CmbSearch(j);
        // Each search box sits above its column, and is at least one pixel wide.
        combo->setGeometry(Pixeles(calculo.izquierdaCombo.at(j)), 0, std::max(1, Pixeles(calculo.anchoCombo.at(j))),
                           combo->sizeHint().height());
    }
    anchoCampos_ = calculo.anchoCampos;
    // The window never shrinks below what its controls need.
    resize(std::max(Pixeles(calculo.anchoVentana), minimumSizeHint().width()), height());
    UbicarCampos();
}

void Lib_FrmCons3::UbicarCampos() {
    const int anchoArea = areaCampos_->width();
    const int anchoCampos = std::max(Pixeles(anchoCampos_), anchoArea);
    // The bar ranges over what the fields exceed the visible area by: fields 1200 pixels wide in
    // an 800-pixel area give 0 to 400, and value 100 puts picFields at x = -100.
    hScroll1_->setRange(0, std::max(0, anchoCampos - anchoArea));
    picFields_->setGeometry(-hScroll1_->value(), 0, anchoCampos, areaCampos_->height());
    // The list starts just below the search boxes.
    const int arriba = CmbSearch(0)->sizeHint().height() + Pixeles(45);
    listView1_->setGeometry(0, arriba, anchoCampos, std::max(0, areaCampos_->height() - arriba));
}

void Lib_FrmCons3::AjustarBotones() {
    // Without "Nueva Busqueda", "Cancelar" takes the right-hand place.
    auto* botones = static_cast<QHBoxLayout*>(frame1_->layout());
    // Layout items are Aceptar 0, stretch 1, Cancelar 2, stretch 3, Nueva 4. With item 3 at 0, all
    // the spare width goes before Cancelar, which pushes it to the right edge.
    botones->setStretch(3, cmdNueva_->isHidden() ? 0 : 1);
}

void Lib_FrmCons3::GrabarAnchosColumnas() {
    // Widths are saved only when GrabarCfg is set.
    if (!GrabarCfg) return;
    QString anchos;
    for (double ancho : AnchosColumnas()) {
        anchos += QString::number(ancho).replace(QLatin1Char('.'), vb::RegionalSettings::Current().decimalSeparator) +
                  QLatin1Char('|');
    }
    ModGlobal::ReemplazarLineaAnchos(TablaConsulta, anchos);
}

void Lib_FrmCons3::Form_Unload() {
    try {
        // The next load reads through the main connection again unless the caller sets UsarUDBC
        // anew.
        UsarUDBC = false;
        // The cursor is closed before the widths are saved, whatever happens to the saving.
        CerrarLectura();
        GrabarAnchosColumnas();
        modelo_->LimpiarFilas();
    } catch (const vb::VbError& error) {
        vb::MsgBox(error.Description, vb::vbCritical, QStringLiteral("Aviso al Operador"));
    }
}

// ---- The list ---------------------------------------------------------------------------

void Lib_FrmCons3::LimpiarColumnas() {
    modelo_->LimpiarTodo();
    // The first box stays visible; the others are hidden until a later AgregarColumna shows them
    // again.
    for (int j = 1; j < cmbSearch_.size(); ++j) cmbSearch_.at(j)->setVisible(false);
}

void Lib_FrmCons3::AgregarColumna(const QString& titulo, double anchoTwips, const QString& campo) {
    const int j = modelo_->Columnas();
    modelo_->AgregarColumna(titulo);
    listView1_->header()->resizeSection(j, Pixeles(anchoTwips));
    QComboBox* combo = CargarCmbSearch(j);
    // When the field name is not given, the caption stands for it; F5 builds its condition from
    // this name.
    combo->setProperty("DataField", campo.isEmpty() ? titulo : campo);
    combo->setVisible(true);
}

void Lib_FrmCons3::AgregarFila(const QStringList& celdas, bool marcada) {
    ModeloLista::Fila fila;
    fila.celdas = celdas;
    fila.marcada = marcada;
    // Each row is added and announced on its own, so option lists show their rows at once.
    modelo_->ComenzarCarga();
    modelo_->Agregar(std::move(fila));
    modelo_->TerminarCarga();
}

void Lib_FrmCons3::MarcarTodas(bool marcada) {
    TerminarLectura();
    modelo_->MarcarTodas(marcada);
}

void Lib_FrmCons3::setCasillas(bool casillas) { modelo_->setCasillas(casillas); }

int Lib_FrmCons3::Filas() {
    TerminarLectura();
    return modelo_->Filas();
}

bool Lib_FrmCons3::Marcada(int fila) {
    TerminarLectura();
    // Rows and columns passed here are 1-based; the model's are 0-based.
    return modelo_->Marcada(fila - 1);
}

QString Lib_FrmCons3::TextoCelda(int fila, int columna) {
    TerminarLectura();
    return modelo_->Celda(fila - 1, columna - 1);
}

int Lib_FrmCons3::FilaSeleccionada() const {
    const QModelIndex actual = listView1_->currentIndex();
    // Gives 0 when no row is selected, otherwise the 1-based row number.
    if (!actual.isValid() || !listView1_->selectionModel()->isRowSelected(actual.row(), {})) return 0;
    return actual.row() + 1;
}

void Lib_FrmCons3::SeleccionarFila(int fila) {
    const QModelIndex indice = modelo_->index(fila - 1, 0);
    seleccionPropia_ = true;
    // Both flags together select the whole row and make it current.
    listView1_->selectionModel()->setCurrentIndex(indice, QItemSelectionModel::ClearAndSelect |
                                                              QItemSelectionModel::Rows);
    seleccionPropia_ = false;
    listView1_->scrollTo(indice);
}

long Lib_FrmCons3::Busqueda(long Clave, const QString& QueValor) {
    // A key of 0 or less searches the first column.
    const int columna = Clave <= 0 ? 0 : static_cast<int>(Clave);
    const QString buscado = Recortar(QueValor);
    int fila = modelo_->PrimeraQueEmpieza(columna, buscado);
    if (fila < 0 && lectura_) {
        // The first match, if any, is among the rows still to read.
        const int leidas = modelo_->Filas();
        TerminarLectura();
        // Only the rows read after the first search are searched again, starting at the old row
        // count.
        fila = modelo_->PrimeraQueEmpieza(columna, buscado, leidas);
    }
    // The model gives -1 for no match, so the result is 0 when nothing matches and a 1-based row
    // otherwise.
    return fila + 1;
}

int Lib_FrmCons3::IndiceColumna(const QString& Columna) const {
    const QString buscada = Recortar(Columna);
    for (int i = 0; i < modelo_->Columnas(); ++i) {
        // Captions are compared trimmed; the result is 1-based, and 0 means no such column.
        if (Iguales(Recortar(modelo_->Titulo(i)), buscada)) return i + 1;
    }
    return 0;
}

QString Lib_FrmCons3::ValorEnColumna(int fila, const QString& columna) const {
    const int k = IndiceColumna(columna);
    return k == 0 ? QString() : modelo_->Celda(fila - 1, k - 1);
}

// ---- Search ----------------------------------------------------------------------------

void Lib_FrmCons3::BusquedaIncremental(int indice) {
    // Among the rows read so far; with none found while rows are still being read,
    // the search runs again after each slice.
    const int fila = modelo_->PrimeraQueEmpieza(indice, Recortar(CmbSearch(indice)->currentText()));
    if (fila >= 0) SeleccionarFila(fila + 1);
    // The search stays pending only while rows are still being read; a match, or the end of
    // reading, clears it.
    busquedaPendiente_ = fila < 0 && lectura_ ? indice : -1;
}

void Lib_FrmCons3::TerminarBusquedaPendiente() {
    if (busquedaPendiente_ < 0) return;
    const int indice = busquedaPendiente_;
    const QString buscado = Recortar(CmbSearch(indice)->currentText());
    int fila = modelo_->PrimeraQueEmpieza(indice, buscado);
    // Slices of rows, without a time limit, until the first match is read or the
    // rows end; each slice is searched from where the last one ended.
    while (fila < 0 && lectura_) {
        const int leidas = modelo_->Filas();
        bool quedan = false;
        try {
            // Reads batches of 4096 rows whatever the time, because the operator is waiting on
            // this row.
            quedan = Leer(lectura_->rs, 4096);
        } catch (const vb::VbError& error) {
            quedan = ReportarCarga(error) == vb::vbRetry;
        }
        modelo_->TerminarCarga();
        if (!quedan) CerrarLectura();
        // Only the new rows are searched, starting at the count read before this batch.
        fila = modelo_->PrimeraQueEmpieza(indice, buscado, leidas);
    }
    busquedaPendiente_ = -1;
    if (fila >= 0) SeleccionarFila(fila + 1);
}

void Lib_FrmCons3::NuevaBusquedaServidor(int indice) {
    QComboBox* combo = CmbSearch(indice);
    // Copied because SentenciaNuevaBusqueda may change the text ("*" becomes "%").
    QString texto = combo->currentText();
    vb::RunStepsIgnoringErrors({
        [&] {
            // The statement as the last load had it before the data layer rewrote it:
            // the search adds its condition and the data layer rewrites the whole
            // again, so the search changes nothing of which tables are read.
            const QString sentencia = SQLBase;
            const QString columna = ExpresionDeColumna(sentencia, indice, combo->property("DataField").toString(),
                                                       modelo_->Columnas());
            // SQLBase is passed both as the statement and as its base; with no ORDER BY or GROUP
            // BY it keeps the whole statement.
            SQL = SentenciaNuevaBusqueda(sentencia, SQLBase, SQLCola, columna, texto, CfgUsaConsultaLIKE);
        },
        [&] { combo->setEditText(QString()); },
        [&] { SQLBase = SQL; },
        [&] { Form_Load(); },
    });
}

void Lib_FrmCons3::OrdenarPorColumna(int columna) {
    TerminarLectura();
    columnaOrden_ = columna;
    // The order flips on every click, even on a different column: ascending on column 0, then a
    // click on column 2 sorts it descending.
    orden_ = orden_ == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    modelo_->sort(columnaOrden_, orden_);
    listView1_->header()->setSortIndicator(columnaOrden_, orden_);
    const QModelIndex actual = listView1_->currentIndex();
    if (actual.isValid()) listView1_->scrollTo(actual);
}

// ---- Keys ------------------------------------------------------------------------------

bool Lib_FrmCons3::eventFilter(QObject* watched, QEvent* event) {
    if (watched == areaCampos_ && event->type() == QEvent::Resize) {
        UbicarCampos();
        return false;
    }
    // PrepararLista hides "Nueva Busqueda" in option lists; the buttons are laid out again
    // whenever it hides or shows.
    if (watched == cmdNueva_ && (event->type() == QEvent::HideToParent || event->type() == QEvent::ShowToParent)) {
        AjustarBotones();
        return false;
    }
    const QVariant indice = watched->property("Index");
    if (indice.isValid()) {
        const int j = indice.toInt();
        QComboBox* combo = CmbSearch(j);
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            const bool entra = event->type() == QEvent::FocusIn;
            // The box that last had the focus receives what is typed in the list.
            if (entra) IndiceBusquedaActiva = j;
            QPalette paleta = combo->palette();
            paleta.setColor(QPalette::Base, entra ? kColorFoco : kColorSinFoco);
            combo->setPalette(paleta);
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            switch (CodigoTecla(static_cast<QKeyEvent*>(event))) {
            case vbKeyF5:
                // The key is used up here, so the box never sees F5 as text.
                NuevaBusquedaServidor(j);
                return true;
            case vbKeyDown:
            case vbKeyUp:
            case vbKeyPageDown:
            case vbKeyPageUp: {
                // The list moves from the row the typed text selects, as if the
                // key had been pressed in it.
                TerminarBusquedaPendiente();
                listView1_->setFocus();
                // The key is sent again without modifiers, so Shift or Ctrl held in the box do not
                // change how the list moves.
                QKeyEvent tecla(QEvent::KeyPress, static_cast<QKeyEvent*>(event)->key(), Qt::NoModifier);
                QCoreApplication::sendEvent(listView1_, &tecla);
                return true;
            }
            default:
                return false;
            }
        }
        return false;
    }
    if (watched == listView1_ && event->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        return TeclaLista(CodigoTecla(tecla), tecla->modifiers() & ~Qt::KeypadModifier);
    }
    return QDialog::eventFilter(watched, event);
}

bool Lib_FrmCons3::TeclaLista(int tecla, Qt::KeyboardModifiers modificadores) {
    if (tecla == vbKeySpace && CheckBoxes) {
        const int fila = FilaSeleccionada();
        // Space toggles the selected row's mark; with no selected row it does nothing, but the key
        // is still used up.
        if (fila > 0) modelo_->setMarcada(fila - 1, !modelo_->Marcada(fila - 1));
        return true;
    }
    if (tecla == vbKeyReturn) {
        Aceptar();
        return true;
    }
    if (UsaCantidades && (tecla == vbKeyInsert || tecla == vbKeyDelete)) {
        vb::RunSteps({[&] { CambiarCantidad(tecla, modificadores); }}, [](const vb::VbError& e) {
            return ModGlobal::MensajeError(e, QVariant(), QStringLiteral("ListView1_KeyDown"));
        });
        return true;
    }
    // Codes 47 to 93 include the digit keys (48–57) and letter keys (65–90). The letter key A
    // gives code 65 and appends "A" whatever the case typed.
    if (tecla == vbKeySpace || (tecla >= 47 && tecla <= 93)) {
        QComboBox* combo = CmbSearch(IndiceBusquedaActiva);
        combo->setEditText(combo->currentText() + QChar(tecla));
        combo->setFocus();
        return true;
    }
    return false;
}

void Lib_FrmCons3::CambiarCantidad(int tecla, Qt::KeyboardModifiers modificadores) {
    const int fila = FilaSeleccionada();
    const int columna = IndiceColumna(kColumnaCantidad);
    if (fila == 0 || columna == 0) return;
    const int f = fila - 1;
    const int c = columna - 1;
    const double actual = libUtil().TextoADoble(modelo_->Celda(f, c));
    // Only Shift+Insert asks for a number; other modifiers with Insert or Delete change nothing.
    if (tecla == vbKeyInsert && modificadores == Qt::ShiftModifier) {
        const QString respuesta = vb::InputBox(QStringLiteral("Ingrese la Cantidad del Articulo..."),
                                               QStringLiteral("Carga de Datos"), modelo_->Celda(f, c));
        if (EstaEnBlanco(respuesta) || !libUtil().EsNumerico(respuesta)) return;
        const double cantidad = libUtil().TextoADoble(respuesta);
        // A negative answer is shown as 0.00 and leaves the row unmarked; only a quantity above 0
        // marks it.
        modelo_->setCelda(f, c, TextoCantidad(std::max(cantidad, 0.0), 2));
        modelo_->setMarcada(f, cantidad > 0);
    } else if (tecla == vbKeyInsert && modificadores == Qt::NoModifier) {
        // Adds one and shows one decimal place, e.g. 2.00 becomes 3.0, and marks the row.
        modelo_->setCelda(f, c, TextoCantidad(actual + 1, 1));
        modelo_->setMarcada(f, true);
    } else if (tecla == vbKeyDelete && modificadores == Qt::NoModifier) {
        const double cantidad = actual - 1;
        // Going down from 1 reaches 0: the row is unmarked and shows 0.00.
        if (cantidad <= 0) {
            modelo_->setMarcada(f, false);
            modelo_->setCelda(f, c, TextoCantidad(0, 2));
        } else {
            modelo_->setCelda(f, c, TextoCantidad(cantidad, 1));
        }
    }
}

void Lib_FrmCons3::InformarFaltante() {
    // F12 works only in article lists with a selected row; a missing idarticulo or Descripcion
    // column sends an empty text.
    if (!EsConsultaArticulos) return;
    const int fila = FilaSeleccionada();
    if (fila == 0) return;
    const QString id = Recortar(ValorEnColumna(fila, QStringLiteral("idarticulo")));
    const QString descripcion = Recortar(ValorEnColumna(fila, QStringLiteral("Descripcion")));
    const int respuesta = vb::MsgBox(QStringLiteral("Desea informar el articulo ") + id + QLatin1Char(' ') +
                                         descripcion + QStringLiteral("\r\ncomo un faltante de stock?"),
                                     vb::vbYesNo + vb::vbQuestion, QStringLiteral("Atención!"));
    if (respuesta != vb::vbYes) return;
    DB_Dll& db = gDB();
    // Every value goes into the statement quoted through SQLValue; the article code is formatted
    // to 25 characters first.
    QString sentencia =
        QStringLiteral("INSERT INTO V_MV_FALTANTES (FechaHora,IdArticulo,Descripcion,Usuario) values(") +
        DB_Dll::SQLValue(libUtil().TextoDeValor(QDateTime::currentDateTime()), "'") + QLatin1Char(',') +
        DB_Dll::SQLValue(libUtil().FormatearCodigo(id, 25), "'") + QLatin1Char(',') +
        DB_Dll::SQLValue(descripcion, "'") + QLatin1Char(',') + DB_Dll::SQLValue(db.gUsuario, "'") +
        QLatin1Char(')');
    long afectados = 0;
    db.EjecutaConsultaSQL(sentencia, afectados);
}

// ---- Accept, cancel and the buttons ----------------------------------------------------

void Lib_FrmCons3::Aceptar() {
    // Valores is null after a window is cancelled and shown again, so the first accept creates it.
    if (!Valores) Valores = NuevaColeccion();
    vb::RunSteps(
        {
            // What the operator typed selects its row before the row is taken.
            [&] { TerminarBusquedaPendiente(); },
            [&] {
                if (!CheckBoxes) return;
                TerminarLectura();
                // With check boxes and no returned column, the first column's caption is used.
                if (CampoDevuelto.isEmpty()) CampoDevuelto = modelo_->Titulo(0);
                const int k = IndiceColumna(CampoDevuelto);
                for (int fila = 0; fila < modelo_->Filas(); ++fila) {
                    // Each marked row adds one value; a returned column that does not exist adds
                    // an empty text for each marked row.
                    if (modelo_->Marcada(fila)) Valores->Add(k == 0 ? QString() : modelo_->Celda(fila, k - 1));
                }
            },
            [&] {
                const int fila = FilaSeleccionada();
                if (CheckBoxes || fila == 0) return;
                QString tomado;
                if (CmpsDevueltos) {
                    for (const QVariant& nombre : CmpsDevueltos->items()) {
                        tomado = ValorEnColumna(fila, nombre.toString());
                        Valores->Add(tomado);
                    }
                }
                // Without CampoDevuelto, ValorDevuelto keeps the last value added from
                // CmpsDevueltos, or empty when there is none.
                if (!EstaEnBlanco(CampoDevuelto)) tomado = ValorEnColumna(fila, CampoDevuelto);
                ValorDevuelto = tomado;
            },
            [&] { QDialog::accept(); },
        },
        [](const vb::VbError& e) { return ModGlobal::MensajeError(e, QVariant(), QStringLiteral("HScroll1_Change")); });
}

void Lib_FrmCons3::Cancelar() {
    ValorDevuelto = QString();
    // Only the window's own reference is set to null; the driver empties and drops its own
    // afterwards.
    CmpsDevueltos.reset();
    Valores.reset();
    QDialog::reject();
}

// Escape and the close button also go through Cancelar, so they set the results to null the same
// way.
void Lib_FrmCons3::reject() { Cancelar(); }

void Lib_FrmCons3::NuevaBusqueda() {
    vb::RunStepsIgnoringErrors({
        [&] { SQL = SQLInicial; },
        [&] { Form_Load(); },
        [&] { CmbSearch(0)->setFocus(); },
    });
}

QString Lib_FrmCons3::ProgramaMantenimiento(const QString& tabla, QString& parametro) {
    const QString nombre = Recortar(tabla);
    parametro.clear();
    if (Iguales(nombre, "VT_CLIENTES") || Iguales(nombre, "VT_PROVEEDORES")) {
        // The customer and supplier program gets "1" for customers and "0" for suppliers.
        parametro = Iguales(nombre, "VT_CLIENTES") ? QStringLiteral("1") : QStringLiteral("0");
        return kProgramaClientesProveedores;
    }
    if (Iguales(nombre, "V_TA_Tecnicos")) return kProgramaTecnicos;
    if (Iguales(nombre, "V_TA_VENDEDORES")) return kProgramaVendedores;
    if (Iguales(nombre, "V_MA_ARTICULOS") || Iguales(nombre, "VT_MA_ARTICULOS")) return kProgramaArticulos;
    // Any other table opens the general tables program, which is given the table name untrimmed.
    parametro = tabla;
    return kProgramaTablas;
}

void Lib_FrmCons3::Nuevo() {
    vb::RunStepsIgnoringErrors({[&] {
        QString parametro;
        QString programa = ProgramaMantenimiento(TablaConsulta, parametro);
        long proceso = 0;
        // The process number that MenuExes returns is not used.
        ModGlobal::MenuExes(programa, parametro, proceso);
    }});
}
