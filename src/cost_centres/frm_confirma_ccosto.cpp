/*
 * Shows one entry line's cost-centre split as a grid (line, cost centre, description, percentage,
 * amount) and lets the operator confirm or change it before the split is turned into statements.
 * The constructor builds the widgets, wires the grid's events and filters every child's keys, then
 * resets the grid and fills the table list. CargarCcostos has RepartoCCosto compute the default
 * split and CargarReparto copies it into the labels and grid; Pideconfirmacion then says whether
 * the window must be shown at all. Cells are edited in the floating txtEdit2, whose rules
 * (CampoValida) report refusals through gErrorCampo. Aceptar checks every row and the totals
 * before closing Accepted with gCancelar false, Cancelar closes Rejected with gCancelar true, and
 * SCriptCCosto reads the live grid into statements.
 */
#include "cost_centres/frm_confirma_ccosto.h"

#include <functional>

#include "app/archivos_datos.h"
#include "app/configuracion.h"
#include "app/estilos.h"
#include "app/formatting.h"
#include "cost_centres/reparto_ccosto.h"
#include "cost_centres/sentencias_ccosto.h"
#include "data/db_dll.h"
#include "lookup/lib_cls_cons3.h"
#include "platform/ado/ado.h"
#include "platform/ui/cell_editor.h"
#include "platform/ui/grid.h"
#include "platform/ui/keys.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_controles.h"
#include "shared_library/lib_util.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Field names from the editor's property and table entries in the list are compared without regard
// to case.
constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;
// An error with this number ends Inicializa and EditKeyCode quietly, with no error dialog.
constexpr long kErrorLlamadaInvalida = 5;

// The operator left the cell rules from their error dialog.
struct FinCampoValida {};

// One statement of the cell rules under their error dialog: Retry runs it
// again, Ignore goes on with the next statement, any other answer ends the rules.
void PasoCampoValida(const std::function<void()>& sentencia) {
    // Each Retry runs the same statement again from its start.
    for (;;) {
        try {
            sentencia();
            return;
        } catch (const vb::VbError& error) {
            const int respuesta = gDB().TratamientoErrores(error, {}, QStringLiteral("CAMPO_VALIDA"));
            if (respuesta == vb::vbRetry) continue;
            if (respuesta == vb::vbIgnore) return;
            // Unwinds out of the running rule up to CampoValida, which catches it and returns, so
            // the rule's remaining steps are skipped.
            throw FinCampoValida{};
        }
    }
}

using ModCCosto::kColCCosto;
using ModCCosto::kColDescripcion;
using ModCCosto::kColImporte;
using ModCCosto::kColLinea;
using ModCCosto::kColPorcentaje;

// The window's grid as the cells of a split.
class CeldasGrilla : public ModCCosto::CeldasReparto {
public:
    // Keeps a reference, not a copy: the split functions read and write the live cells, so each
    // instance is a temporary used while the grid exists.
    explicit CeldasGrilla(ui::Grid& grilla) : grilla_(grilla) {}
    int Filas() const override { return grilla_.Rows(); }
    QString Celda(int fila, int columna) const override { return grilla_.TextMatrix(fila, columna); }
    void EscribirCelda(int fila, int columna, const QString& texto) override {
        grilla_.setTextMatrix(fila, columna, texto);
    }

private:
    ui::Grid& grilla_;
};

// Caption of every rule's refusal box.
const QString kAvisoOperador = QStringLiteral("Aviso al operador...");

// Design sizes are given in twips; this divides by the grid's twips-per-pixel and rounds to the
// nearest pixel with lround.
int Pixeles(int twips) { return static_cast<int>(std::lround(twips / double(ui::kTwipsPerPixel))); }

// Field value as text, passed first through ValorNoNulo.
QString Texto(const QVariant& valor) { return libUtil().ValorNoNulo(valor).toString(); }

QString Moneda(const QVariant& importe) { return ModGlobal::FmtMoneda(importe, -1, false); }

// Quotes a value with single quotes through SQLValue, for the WHERE built in cboTablasDist_Click.
QString Sql(const QString& valor) { return DB_Dll::SQLValue(valor, QStringLiteral("'")); }

// Fixed-size label that starts with the placeholder "..."; the callers set or clear its text
// afterwards.
QLabel* Etiqueta(QWidget* parent, const char* nombre, int anchoTwips, int altoTwips, const QString& estilo) {
    auto* etiqueta = new QLabel(QStringLiteral("..."), parent);
    etiqueta->setObjectName(QLatin1String(nombre));
    etiqueta->setFixedSize(Pixeles(anchoTwips), Pixeles(altoTwips));
    etiqueta->setStyleSheet(estilo);
    return etiqueta;
}

// autoDefault is off so Enter pressed in the dialog does not press a focused button; Enter stays
// with the grid's editor.
QPushButton* Boton(QWidget* parent, const char* nombre, const QString& texto) {
    auto* boton = new QPushButton(texto, parent);
    boton->setObjectName(QLatin1String(nombre));
    boton->setFixedSize(Pixeles(1575), Pixeles(255));
    boton->setAutoDefault(false);
    return boton;
}

}  // namespace

FrmConfirmaCCosto::FrmConfirmaCCosto(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmConfirmaCCosto"));
    setWindowTitle(QStringLiteral("Confirmación de Centros de Costo"));
    // Title bar and close button only, with no minimize or maximize hints.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    const QString amarillo = QStringLiteral("background-color: #FFFFC0; border: 1px solid black; font-weight: bold;");
    LblTitulo = Etiqueta(this, "LblTitulo", 7290, 375,
                         QStringLiteral("background-color: #C0C0C0; color: black; font-weight: bold;"));
    LblTitulo->setText(QString());
    LblTitulo->setAlignment(Qt::AlignCenter);
    lblCuenta = Etiqueta(this, "lblCuenta", 5685, 300, amarillo);
    lblImporte = Etiqueta(this, "lblImporte", 1545, 285, amarillo);
    lblImporte->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setLineWidth(2);
    cboTablasDist = new QComboBox(this);
    cboTablasDist->setObjectName(QStringLiteral("cboTablasDist"));
    cboTablasDist->setFixedSize(Pixeles(7290), Pixeles(315));
    FgCCosto = new ui::Grid(this);
    FgCCosto->setObjectName(QStringLiteral("FgCCosto"));
    FgCCosto->setFixedSize(Pixeles(7380), Pixeles(2355));
    LblMensaje = Etiqueta(this, "LblMensaje", 7665, 375,
                          QStringLiteral("background-color: #C0C0C0; font-weight: bold;"));
    LblMensaje->setText(QString());
    LblMensaje->setAlignment(Qt::AlignCenter);
    // The three buttons are children of LblMensaje and are laid out inside it by the layout made
    // below.
    CmdAceptar = Boton(LblMensaje, "CmdAceptar", QStringLiteral("[F2]  Aceptar"));
    cmdConsultar = Boton(LblMensaje, "cmdConsultar", QStringLiteral("[F5]  Consultar"));
    CmdCancelar = Boton(LblMensaje, "CmdCancelar", QStringLiteral("[ESC] Cancelar"));

    auto* etiquetas = new QHBoxLayout;
    etiquetas->setSpacing(0);
    etiquetas->addWidget(lblCuenta);
    etiquetas->addWidget(lblImporte);
    etiquetas->addStretch();
    auto* botones = new QHBoxLayout(LblMensaje);
    // The left margin moves the button row right inside the message label.
    botones->setContentsMargins(Pixeles(720), 0, 0, 0);
    botones->addWidget(CmdAceptar);
    botones->addWidget(cmdConsultar);
    botones->addWidget(CmdCancelar);
    botones->addStretch();
    auto* ventana = new QVBoxLayout(this);
    ventana->setContentsMargins(0, 0, 0, 0);
    ventana->setSpacing(0);
    ventana->addWidget(LblTitulo);
    ventana->addLayout(etiquetas);
    ventana->addWidget(Line1);
    ventana->addWidget(cboTablasDist);
    ventana->addWidget(FgCCosto);
    ventana->addWidget(LblMensaje);
    // The window never ends up smaller than its design size, nor than its layout asks for.
    setFixedSize(sizeHint().expandedTo(QSize(Pixeles(7305), Pixeles(3765))));

    // The floating editor sits over the grid, outside the layout.
    txtEdit2 = new QLineEdit(this);
    // A child of the dialog, not of the grid, so MsflexGridEdt has to add the grid's own position
    // when it places it over a cell.
    txtEdit2->setObjectName(QStringLiteral("txtEdit2"));
    txtEdit2->setFrame(false);
    txtEdit2->setGeometry(Pixeles(6360), Pixeles(2400), Pixeles(840), Pixeles(285));
    txtEdit2->hide();

    // Tab goes list, grid, then the three buttons in order.
    setTabOrder(cboTablasDist, FgCCosto);
    setTabOrder(FgCCosto, CmdAceptar);
    setTabOrder(CmdAceptar, cmdConsultar);
    setTabOrder(cmdConsultar, CmdCancelar);

    // Each move to a cell sets the editor's field, length and tag for its column; entering a cell
    // also clears a hidden editor so old text does not reach the next edit.
    connect(FgCCosto, &ui::Grid::Click, this, [this] { TextPropiedades(txtEdit2, FgCCosto->Col()); });
    connect(FgCCosto, &ui::Grid::EnterCell, this, [this] {
        TextPropiedades(txtEdit2, FgCCosto->Col());
        if (txtEdit2->isHidden()) txtEdit2->clear();
    });
    // Leaving a cell or the grid regaining focus writes the open editor's text into the current
    // cell without running its rule.
    connect(FgCCosto, &ui::Grid::LeaveCell, this, &FrmConfirmaCCosto::CerrarEditor);
    connect(FgCCosto, &ui::Grid::GotFocus, this, &FrmConfirmaCCosto::CerrarEditor);
    // A double-click opens the editor as if Space had been typed.
    connect(FgCCosto, &ui::Grid::DblClick, this, [this] { MsflexGridEdt(FgCCosto, txtEdit2, ui::vbKeySpace); });
    connect(FgCCosto, &ui::Grid::KeyPress, this,
            [this](int& keyAscii) { MsflexGridEdt(FgCCosto, txtEdit2, keyAscii); });
    // Delete, End and Insert on the grid itself are handled by MsflexKey.
    connect(FgCCosto, &ui::Grid::KeyDown, this, [this](int& keyCode, int) { MsflexKey(FgCCosto, keyCode); });
    connect(FgCCosto, &ui::Grid::ColumnsWidthChanged, this, &FrmConfirmaCCosto::AjustarDescripcion);
    // Every change of the selected table reloads the grid from that table.
    connect(cboTablasDist, &QComboBox::currentIndexChanged, this, &FrmConfirmaCCosto::cboTablasDist_Click);
    connect(CmdAceptar, &QPushButton::clicked, this, &FrmConfirmaCCosto::CmdAceptar_Click);
    connect(cmdConsultar, &QPushButton::clicked, this, &FrmConfirmaCCosto::cmdConsultar_Click);
    connect(CmdCancelar, &QPushButton::clicked, this, &FrmConfirmaCCosto::CmdCancelar_Click);

    // Key preview: the window sees every key before the control that has the focus.
    for (QWidget* control : findChildren<QWidget*>()) control->installEventFilter(this);

    // Form_Load
    libUtil().PrepararFormulario(this, 0);
    ModGlobal::AplicarIconoYEstilo(*this);
    // The grid is reset before the list is filled; the list's fill blocks its signal, so no table
    // is loaded here.
    Inicializa();
    CargarTablasDist();
}

FrmConfirmaCCosto::~FrmConfirmaCCosto() = default;

void FrmConfirmaCCosto::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    // The keyboard starts in the grid: on the row the load's check refused, on
    // its cost centre, where the load left it; else on what the operator edits
    // here, the shares, from the first line's percentage.
    if (!gErrorCampo && FgCCosto->Rows() > 1) {
        FgCCosto->setRow(1);
        FgCCosto->setCol(kColPorcentaje);
    }
    FgCCosto->setFocus();
}

int FrmConfirmaCCosto::PosicionEnLista(const QString& texto, const QString& buscado, const QString& separador) {
    return ModCCosto::PosicionEnLista(texto, buscado, separador);
}

// ---- Default split ----------------------------------------------------------

void FrmConfirmaCCosto::Inicializa() {
    // Retry starts the reset again; error 5 or any other answer leaves the grid as far as it got.
    for (;;) {
        try {
            MSFLEX_InicializaCC();
            return;
        } catch (const vb::VbError& error) {
            if (error.Number == kErrorLlamadaInvalida) return;
            if (gDB().TratamientoErrores(error, {}, QStringLiteral("Inicializa")) != vb::vbRetry) return;
        }
    }
}

void FrmConfirmaCCosto::MSFLEX_InicializaCC() {
    // One row means the header only: every data row is dropped.
    FgCCosto->setRows(1);
    FgCCosto->setCols(5);
    const QStringList titulos = {QStringLiteral("Línea"), QStringLiteral("C.Costo"), QStringLiteral("Descripción"),
                                 QStringLiteral("Porcentaje"), QStringLiteral("Importe")};
    for (int c = 0; c < titulos.size(); ++c) FgCCosto->setTextMatrix(0, c, titulos[c]);
    const QFontMetrics medidas(font());
    // Width of a given number of 'X' characters, converted from pixels to the twips the grid
    // widths use.
    auto ancho = [&](int letras) { return medidas.horizontalAdvance(QString(letras, QLatin1Char('X'))) * ui::kTwipsPerPixel; };
    FgCCosto->setColWidth(kColLinea, ancho(6));
    FgCCosto->setColWidth(kColCCosto, ancho(8));
    FgCCosto->setColWidth(kColPorcentaje, ancho(10));
    FgCCosto->setColWidth(kColImporte, ancho(10));
    // The description takes what the other four columns and 400 twips leave of the grid's width,
    // and never less than zero.
    FgCCosto->setColWidth(kColDescripcion,
                          std::max(0, FgCCosto->Width() - ancho(6) - ancho(8) - 2 * ancho(10) - 400));
    // Shares show whole: their columns widen with their texts, and the
    // description gives up the room they take.
    for (int columna : {kColPorcentaje, kColImporte}) FgCCosto->setGrowsWithText(columna, true);
    AjustarDescripcion();
}

// Widens the amount label to fit its bold text plus 8 pixels; the account label loses the same
// width but never shrinks below half its current width. Example: label 100 wide, text needing 120
// gives falta 20, so the amount label becomes 120 and the account label loses 20.
void FrmConfirmaCCosto::AjustarEtiquetaImporte() {
    QFont negrita = lblImporte->font();
    negrita.setBold(true);
    // The text, its frame and a little room on either side.
    const int necesario = QFontMetrics(negrita).horizontalAdvance(lblImporte->text()) + 8;
    const int falta = necesario - lblImporte->width();
    if (falta <= 0) return;
    lblImporte->setFixedWidth(necesario);
    lblCuenta->setFixedWidth(std::max(lblCuenta->width() / 2, lblCuenta->width() - falta));
}

// Runs when the columns overflow the grid: the description shrinks by the overflow but not below
// the width of 8 'X's, and a description already at or below that minimum is untouched. Example:
// grid 7000, columns 7300 gives sobra -300, so a 2000 description becomes 1700.
void FrmConfirmaCCosto::AjustarDescripcion() {
    const int sobra = FgCCosto->Width() - FgCCosto->ColumnsWidth();
    if (sobra >= 0) return;
    const int minimo = QFontMetrics(font()).horizontalAdvance(QString(8, QLatin1Char('X'))) * ui::kTwipsPerPixel;
    const int actual = FgCCosto->ColWidth(kColDescripcion);
    if (actual > minimo) FgCCosto->setColWidth(kColDescripcion, std::max(minimo, actual + sobra));
}

void FrmConfirmaCCosto::CargarTablasDist() {
    // Without the blocker, each clear, add and the final index change would fire
    // cboTablasDist_Click and reload the grid.
    const QSignalBlocker bloqueo(cboTablasDist);
    cboTablasDist->clear();
    // The first entry is empty, so the list always has at least one entry.
    cboTablasDist->addItem(QString());
    ado::Recordset rs;
    QString sql = QStringLiteral(
        "SELECT CODIGO,NOMBRE,CONCEPTO FROM MA_CUENTAS_CCDIST GROUP BY CODIGO,NOMBRE,CONCEPTO ORDER BY CODIGO");
    gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    // A closed recordset leaves only the empty entry.
    if (rs.State() != ado::adStateClosed) {
        for (; !rs.Eof(); rs.MoveNext())
            cboTablasDist->addItem(Texto(rs.value(QStringLiteral("Codigo"))) + QStringLiteral("    - ") +
                                   Texto(rs.value(QStringLiteral("nombre"))) + QStringLiteral(" - ") +
                                   Texto(rs.value(QStringLiteral("Concepto"))));
    }
    gDB().CierraRecordset(rs);
    // No entry is selected until the load or the operator picks one.
    cboTablasDist->setCurrentIndex(-1);
}

// The line's total is read back from the amount label, so the label must be filled (CargarReparto
// with etiquetas) before any amount or percentage is computed.
vb::Currency FrmConfirmaCCosto::TotalLinea() const { return libUtil().TextoAMoneda(lblImporte->text()); }

// Appends one row with the description looked up for the cost centre; the line-number cell is left
// to the caller.
void FrmConfirmaCCosto::AgregarFilaTabla(const QString& ccosto, const QString& porcentaje, const QString& importe) {
    FgCCosto->setRows(FgCCosto->Rows() + 1);
    const int fila = FgCCosto->Rows() - 1;
    FgCCosto->setTextMatrix(fila, kColCCosto, ccosto);
    FgCCosto->setTextMatrix(fila, kColDescripcion, ModCCosto::DescripcionCCosto(ccosto));
    FgCCosto->setTextMatrix(fila, kColPorcentaje, porcentaje);
    FgCCosto->setTextMatrix(fila, kColImporte, importe);
}

void FrmConfirmaCCosto::cboTablasDist_Click() {
    // Entries are built as code, spaces, name and concept, so the first four characters are taken
    // as the table's code.
    const QString codigo = cboTablasDist->currentText().left(4);
    // The grid is reset before the query, so picking any entry replaces the current rows even when
    // the table yields none or cannot be opened.
    MSFLEX_InicializaCC();
    ado::Recordset rs;
    QString sql = QStringLiteral("SELECT * FROM MA_CUENTAS_CCDIST  with(nolock)  WHERE CODIGO=") + Sql(codigo);
    gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    if (rs.State() == ado::adStateClosed) return;
    const vb::Currency total = TotalLinea();
    for (; !rs.Eof(); rs.MoveNext()) {
        // A row without a percentage shows an empty percentage and amount 0.
        const QVariant porcentaje = rs.value(QStringLiteral("Porcentaje"));
        AgregarFilaTabla(Texto(rs.value(QStringLiteral("CCosto"))).trimmed(),
                         libUtil().TextoDeValor(porcentaje).trimmed(),
                         ModCCosto::Cifra(ModCCosto::ImporteDePorcentaje(total, libUtil().TextoAMoneda(porcentaje))));
        // Each row's line number is its row index, counting from 1 below the header.
        FgCCosto->setTextMatrix(FgCCosto->Rows() - 1, kColLinea, QString::number(FgCCosto->Rows() - 1));
    }
    gDB().CierraRecordset(rs);
}

bool FrmConfirmaCCosto::CargarCcostos(const QString& Cuenta, vb::Currency Importe, const QString& Dist,
                                      const QString& CCostoActual) {
    // The split is computed off-screen, then copied into the window whatever CargarCcostos
    // returned.
    RepartoCCosto reparto;
    const bool resultado = reparto.CargarCcostos(Cuenta, Importe, Dist, CCostoActual);
    CargarReparto(reparto);
    return resultado;
}

void FrmConfirmaCCosto::CargarReparto(const RepartoCCosto& reparto) {
    // The account is kept for the statements and for Pideconfirmacion's account check.
    CuentaCC = reparto.CuentaCC;
    gHayCCostos = reparto.gHayCCostos;
    if (reparto.etiquetas) {
        lblCuenta->setText(reparto.textoCuenta);
        lblImporte->setText(reparto.textoImporte);
        AjustarEtiquetaImporte();
    }
    // The table the rows came from is selected in the list, as a step of the
    // load; its reload is then replaced by the rows.
    if (!reparto.entradaTabla.isEmpty()) {
        // Selecting the entry fires cboTablasDist_Click, since the list's signal is not blocked
        // here, and that reloads the grid from the table; only the first match is taken.
        const vb::Step seleccionar = [&] {
            for (int i = 0; i < cboTablasDist->count(); ++i) {
                if (cboTablasDist->itemText(i).compare(reparto.entradaTabla, CI) == 0) {
                    cboTablasDist->setCurrentIndex(i);
                    break;
                }
            }
        };
        // Errors in the selection go through the error dialog; when the operator leaves, the rows,
        // cursor and gErrorCampo are not copied.
        const vb::StepResult seleccion = vb::RunSteps({seleccionar}, [](const vb::VbError& error) {
            return gDB().TratamientoErrores(error, {}, QStringLiteral("CargarCcostos"));
        });
        if (!seleccion.completed()) return;  // the operator left the load
    }
    // The grid is reset and sized to reparto.Filas(), which counts the header row, and every split
    // cell is copied into it.
    if (reparto.reiniciado) {
        MSFLEX_InicializaCC();
        FgCCosto->setRows(reparto.Filas());
        for (int r = 1; r < reparto.Filas(); ++r)
            for (int c = 0; c < ModCCosto::kColumnasReparto; ++c) FgCCosto->setTextMatrix(r, c, reparto.Celda(r, c));
    }
    // The check of every row leaves the grid on the last row it went through,
    // with the editor prepared for its cost centre.
    for (int r = 1; r <= reparto.filaValidada && r < FgCCosto->Rows(); ++r) {
        FgCCosto->setRow(r);
        FgCCosto->setCol(kColCCosto);
        txtEdit2->setText(FgCCosto->TextMatrix(r, kColCCosto));
        TextPropiedades(txtEdit2, kColCCosto);
    }
    // showEvent reads this to keep the cursor on a refused row.
    gErrorCampo = reparto.gErrorCampo;
}

// An empty recordset leaves the grid as it was, not even reset; a forward-only recordset is not
// rewound, so it must arrive at its first record. Amounts are recomputed from each percentage and
// the current line total, not read.
void FrmConfirmaCCosto::CargarCcostosEdit(ado::Recordset& Rs) {
    if (Rs.Bof() && Rs.Eof()) return;
    MSFLEX_InicializaCC();
    if (Rs.CursorType() != ado::adOpenForwardOnly) Rs.MoveFirst();
    const vb::Currency total = TotalLinea();
    for (int linea = 1; !Rs.Eof(); Rs.MoveNext(), ++linea) {
        const QVariant porcentaje = Rs.value(QStringLiteral("PORCENTAJE"));
        AgregarFilaTabla(Texto(Rs.value(QStringLiteral("CCOSTO"))).trimmed(), ModCCosto::CifraPorcentaje(porcentaje),
                         ModCCosto::Cifra(ModCCosto::ImporteDePorcentaje(total, libUtil().TextoAMoneda(porcentaje))));
        FgCCosto->setTextMatrix(FgCCosto->Rows() - 1, kColLinea, QString::number(linea));
    }
}

void FrmConfirmaCCosto::AbrirRecordset(const QString& lTablaActiva) {
    // The recordset is made on first use and kept in rs_ across calls.
    if (!rs_) rs_ = std::make_unique<ado::Recordset>();
    for (;;) {
        try {
            QString sql = QStringLiteral("SELECT TOP 1 * FROM ") + lTablaActiva + QStringLiteral(" with(nolock) ");
            gDB().AbrirRecordset(sql, *rs_, &gDB().gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
            return;
        } catch (const vb::VbError& error) {
            // Retry opens the table again; any other answer leaves rs_ as the failed open left it.
            if (gDB().TratamientoErrores(error, {}, QStringLiteral("Abrir Recordser")) != vb::vbRetry) return;
        }
    }
}

// ---- Statements and confirmation ----------------------------------------------

QString FrmConfirmaCCosto::SCriptCCosto(const QString& Periodo, const QString& NumeroAsiento, const QString& DH,
                                        const QString& TipoReg, const QString& Moneda, const QString& fecha,
                                        const QString& Secuencia) {
    // The month is passed as 0, and the account slot is replaced by CuentaCC in the other
    // overload.
    return SCriptCCosto(ModCCosto::ClaveLineaAsiento{Periodo, 0, TipoReg, NumeroAsiento, CuentaCC, DH, Secuencia},
                        Moneda, fecha);
}

QString FrmConfirmaCCosto::SCriptCCosto(const ModCCosto::ClaveLineaAsiento& Clave, const QString& Moneda,
                                        const QString& fecha) {
    // A copy, so the caller's key is not changed; the account always comes from CuentaCC, whatever
    // Clave held.
    ModCCosto::ClaveLineaAsiento clave = Clave;
    clave.cuenta = CuentaCC;
    // The statements come from the live grid cells and the label's total, so they reflect any edit
    // the operator made.
    return ModCCosto::SentenciasReparto(CeldasGrilla(*FgCCosto), TotalLinea(), clave, Moneda, fecha);
}

// True means the window must be shown; the checks run in order and stop at the first that asks for
// it.
bool FrmConfirmaCCosto::Pideconfirmacion() {
    if (ModCCosto::PideConfirmacionCuenta(CuentaCC)) return true;
    // A split taken without asking must still add up to 100, name valid cost
    // centres and add up to the line, or the window is shown.
    if (ModCCosto::SumaPorcentajes(CeldasGrilla(*FgCCosto)) != 100) return true;
    // The row rules can show their refusal box here, and leave gErrorCampo and the cursor on the
    // refused row, which showEvent then keeps.
    if (!ValidarLineas()) return true;
    vb::Currency porc, importe;
    return !Validato(porc, importe) || !ModCCosto::RepartoCompleto(CeldasGrilla(*FgCCosto), TotalLinea());
}

// ---- Cell rules and acceptance --------------------------------------------------

void FrmConfirmaCCosto::Rechazar(const QString& mensaje) {
    // Set before the box, so every caller can test gErrorCampo after CampoValida returns.
    gErrorCampo = true;
    vb::MsgBox(mensaje, vb::vbCritical, kAvisoOperador);
}

void FrmConfirmaCCosto::ReglaPorcentaje(const QString& valor) {
    const int fila = FgCCosto->Row();
    // An empty percentage is accepted only on a row whose cost centre is empty too.
    if (valor.isEmpty()) {
        if (!FgCCosto->TextMatrix(fila, kColCCosto).isEmpty()) Rechazar(QStringLiteral("Debe ingresar un porcentaje!!!"));
        return;
    }
    using Estado = LibUtil::NumeroTecleado::Estado;
    const QString fueraDeRango = QStringLiteral("El porcentaje debe ser un valor entre 0 y 100!!!");
    // The percentage is kept as typed, to the four decimals the split reads.
    const LibUtil::NumeroTecleado porcentaje = libUtil().LeerNumeroTecleado(valor, ModCCosto::kDecimalesReparto);
    switch (porcentaje.estado) {
    case Estado::Leido: break;
    case Estado::Vacio:
    case Estado::NoNumerico: return Rechazar(QStringLiteral("Debe ingresar un valor numérico!!!"));
    case Estado::Decimales: return Rechazar(QStringLiteral("El porcentaje admite hasta 4 decimales!!!"));
    case Estado::Excede: return Rechazar(fueraDeRango);
    }
    // The range is inclusive: 0 and 100 pass, 100.5 is refused.
    if (porcentaje.valor < vb::Currency() || porcentaje.valor > vb::Currency::FromLong(100))
        return Rechazar(fueraDeRango);
    const QString mostrado = ModCCosto::Cifra(porcentaje.valor);
    // The row's amount follows the accepted percentage, computed from the label's total.
    FgCCosto->setTextMatrix(fila, kColImporte,
                            ModCCosto::Cifra(ModCCosto::ImporteDePorcentaje(TotalLinea(), porcentaje.valor)));
    // The editor keeps the formatted value, which CerrarEditor later writes into the cell.
    txtEdit2->setText(mostrado);
}

void FrmConfirmaCCosto::ReglaImporte(const QString& valor) {
    const int fila = FgCCosto->Row();
    if (valor.isEmpty()) {
        if (!FgCCosto->TextMatrix(fila, kColCCosto).isEmpty()) Rechazar(QStringLiteral("Debe ingresar un importe!!!"));
        return;
    }
    // The shares of a line below zero are below zero too: an amount goes the
    // line's way, from 0 up to the line's total. It is read one way only, by
    // the regional settings, to four decimals; an amount beyond the largest
    // one is beyond the line's total too.
    const vb::Currency total = TotalLinea();
    // Example: with a total of -500 an amount must lie from -500 to 0; with 1000, from 0 to 1000.
    const bool negativa = total < vb::Currency();
    const QString otroSigno = negativa ? QStringLiteral("Debe ingresar un valor negativo!!!")
                                       : QStringLiteral("Debe ingresar un valor positivo!!!");
    const QString mayorAlTotal = QStringLiteral("El importe no puede ser mayor al importe total!!!");
    using Estado = LibUtil::NumeroTecleado::Estado;
    const LibUtil::NumeroTecleado leido = libUtil().LeerNumeroTecleado(valor, ModCCosto::kDecimalesReparto);
    switch (leido.estado) {
    case Estado::Leido: break;
    case Estado::Vacio:
    case Estado::NoNumerico: return Rechazar(QStringLiteral("Debe ingresar un valor numérico!!!"));
    case Estado::Decimales: return Rechazar(QStringLiteral("El importe admite hasta 4 decimales!!!"));
    // A number too large to read gets the sign message when its typed sign differs from the
    // line's, else the beyond-total message; e.g. "-9999999999999999" on a positive line gets the
    // sign message.
    case Estado::Excede: return Rechazar(valor.startsWith(QLatin1Char('-')) != negativa ? otroSigno : mayorAlTotal);
    }
    // Example with a total of 1000: -5 is refused here for its sign and 1200 on the next line for
    // exceeding the total.
    if (negativa ? leido.valor > vb::Currency() : leido.valor < vb::Currency()) return Rechazar(otroSigno);
    if (negativa ? leido.valor < total : leido.valor > total) return Rechazar(mayorAlTotal);
    // The amount is kept as typed; the percentage follows it to four decimals.
    const QString mostrado = ModCCosto::Cifra(leido.valor);
    // The percentage is written under the error dialog: Ignore still keeps the amount, any answer
    // other than Retry or Ignore ends the rule without it.
    PasoCampoValida([&] {
        FgCCosto->setTextMatrix(fila, kColPorcentaje,
                                ModCCosto::Cifra(ModCCosto::PorcentajeDeImporte(leido.valor, total)));
    });
    txtEdit2->setText(mostrado);
}

void FrmConfirmaCCosto::ReglaCCosto(const QString& valor) {
    // The message, when one comes back, is shown and marks the cell refused.
    CeldasGrilla celdas(*FgCCosto);
    if (const std::optional<QString> mensaje = ModCCosto::ReglaCCosto(celdas, FgCCosto->Row(), valor))
        Rechazar(*mensaje);
}

// The rule is chosen by the field name TextPropiedades stored on the editor, so callers set it
// first; an unknown field runs no rule and leaves gErrorCampo false.
void FrmConfirmaCCosto::CampoValida(QLineEdit* Texto) {
    gErrorCampo = false;
    for (;;) {
        try {
            const QString valor = Texto->text().trimmed();
            const QString campo = Texto->property(kDataFieldProperty).toString().trimmed();
            if (campo.compare(QLatin1String("Porcentaje"), CI) == 0) ReglaPorcentaje(valor);
            else if (campo.compare(QLatin1String("Importe"), CI) == 0) ReglaImporte(valor);
            else if (campo.compare(QLatin1String("CCosto"), CI) == 0) ReglaCCosto(valor);
            return;
        } catch (const FinCampoValida&) {
            return;
        } catch (const vb::VbError& error) {
            // Retry runs the whole rule again with the editor's current text.
            if (gDB().TratamientoErrores(error, {}, QStringLiteral("CAMPO_VALIDA")) != vb::vbRetry) return;
        }
    }
}

// Only the cost-centre rule runs for each row, stopping at the first refused row with the cursor
// left there; the percentages and amounts are checked by Validato.
bool FrmConfirmaCCosto::ValidarLineas() {
    gErrorCampo = false;
    for (int r = 1; r < FgCCosto->Rows(); ++r) {
        FgCCosto->setRow(r);
        FgCCosto->setCol(kColCCosto);
        txtEdit2->setText(FgCCosto->TextMatrix(r, kColCCosto));
        TextPropiedades(txtEdit2, kColCCosto);
        CampoValida(txtEdit2);
        if (gErrorCampo) break;
    }
    return !gErrorCampo;
}

bool FrmConfirmaCCosto::Validato(vb::Currency& Porc, vb::Currency& Importe) {
    // The totals it reports back are shown as the resulting values in Aceptar's refusal message.
    return ModCCosto::Validato(CeldasGrilla(*FgCCosto), lblImporte->text(), Porc, Importe);
}

void FrmConfirmaCCosto::CmdAceptar_Click() {
    // Once at a time, and not after the window has answered: an F2 or a click
    // that comes while Aceptar runs (in its boxes) or after it closed the window
    // is dropped.
    if (aceptando_ || result() == QDialog::Accepted) return;
    // The flag is restored on every way out, an exception included.
    const QScopedValueRollback<bool> enCurso(aceptando_, true);
    // A failure is reported here: it never leaves the button's or the key's event.
    try {
        AceptarLineas();
    } catch (const vb::VbError& error) {
        // The error is shown here and not thrown on.
        libUtil().MostrarError(error, std::nullopt, QStringLiteral("CmdAceptar_Click"));
    }
}

void FrmConfirmaCCosto::AceptarLineas() {
    // A cell still being edited goes through its rule, as Enter would take it,
    // before the rows are read: refused, the window has said why and waits.
    if (!txtEdit2->isHidden()) {
        TextPropiedades(txtEdit2, FgCCosto->Col());
        CampoValida(txtEdit2);
        if (gErrorCampo) return;
        CerrarEditor();
    }
    if (!ValidarLineas()) return;
    vb::Currency porc, importe;
    if (Validato(porc, importe)) {
        // The shares must add up to the line as they are shown: a share takes
        // the rounding difference in its cell, and the operator accepts again
        // what he now sees.
        if (const auto resto = ModCCosto::RestoReparto(CeldasGrilla(*FgCCosto), TotalLinea())) {
            const QString texto = ModCCosto::Cifra(resto->importe);
            FgCCosto->setTextMatrix(resto->fila, kColImporte, texto);
            vb::MsgBox(QStringLiteral("El reparto no suma el importe total: la línea ") +
                           FgCCosto->TextMatrix(resto->fila, kColLinea) +
                           QStringLiteral(" toma la diferencia de redondeo y queda en ") + texto +
                           QStringLiteral(".\r\n\r\nVerifique el reparto y vuelva a aceptar."),
                       vb::vbInformation, QStringLiteral("ATENCIÓN"));
            return;
        }
        // A difference no share can take is told as one beyond the limits.
        if (ModCCosto::RepartoCompleto(CeldasGrilla(*FgCCosto), TotalLinea())) {
            // Cleared only here, on acceptance.
            gCancelar = false;
            QDialog::done(QDialog::Accepted);
            return;
        }
    }
    // Reached when Validato fails or the split still does not cover the line; the resulting values
    // are the totals Validato returned.
    const QStringList lineas = {QStringLiteral("LOS DATOS ESTÁN FUERA DE LOS LÍMITES ESPERADOS!!!"),
                                QString(),
                                QStringLiteral("Valores esperados:"),
                                QStringLiteral("    Porcentaje = 100.000"),
                                QStringLiteral("    Importe = ") + Moneda(lblImporte->text()),
                                QStringLiteral("Valores resultantes:"),
                                QStringLiteral("    Porcentaje = ") + ModCCosto::Cifra(porc),
                                QStringLiteral("    Importe = ") + ModCCosto::Cifra(importe),
                                QString(),
                                QStringLiteral("Por favor corrija los datos y vuelva a intentarlo.")};
    vb::MsgBox(lineas.join(QStringLiteral("\r\n")), vb::vbCritical, QStringLiteral("ATENCIÓN"));
}

void FrmConfirmaCCosto::CmdCancelar_Click() {
    // Set before closing, for whoever reads gCancelar after the window returns.
    gCancelar = true;
    QDialog::done(QDialog::Rejected);
}

// Esc and the window's close button go through Cancelar, so gCancelar is set on every rejection.
void FrmConfirmaCCosto::reject() { CmdCancelar_Click(); }

void FrmConfirmaCCosto::cmdConsultar_Click() {
    // Lookup only while the editor is set for the cost-centre column, whose tag TextPropiedades
    // sets to CCOSTO.
    if (txtEdit2->property("Tag").toString() != QLatin1String("CCOSTO")) return;
    Lib_ClsCons3& consulta = gConsulta();
    consulta.CampoDevuelto = QStringLiteral("Codigo");
    ColeccionRef campos;
    QString campoBusqueda;
    QString where;
    consulta.ConsultaSearch(QStringLiteral("SELECT Codigo, DESCRIPCION FROM Ta_Ccosto ORDER BY Codigo"), campos, {},
                            campoBusqueda, where, {}, true, {});
    const QString valor = consulta.ValorDevuelto.toString().trimmed();
    // An empty choice leaves the cell and the editor as they were.
    if (valor.isEmpty()) return;
    ui::ShowInCellEditor(*FgCCosto, *txtEdit2, valor);
    txtEdit2->show();
    txtEdit2->setFocus();
    validarEditor_ = true;
    // The chosen code goes through the same path as Enter: its rule runs, and only when accepted
    // does the cursor move on to the percentage.
    EditorKeyDown(ui::vbKeyReturn);
}

// ---- Editing -------------------------------------------------------------------

void FrmConfirmaCCosto::TextPropiedades(QLineEdit* editor, int columna) {
    struct Propiedades {
        const char* campo;
        int largo;
        const char* tag;
    };
    Propiedades p;
    // Columns other than these three return early and keep the previous column's properties.
    switch (columna) {
    case kColCCosto: p = {"CCosto", 4, "CCOSTO"}; break;
    case kColPorcentaje: p = {"Porcentaje", 0, ""}; break;
    case kColImporte: p = {"Importe", 0, ""}; break;
    default: return;
    }
    editor->setProperty(kDataFieldProperty, QString::fromLatin1(p.campo));
    // Setting the length sets the text again, which drops the operator's selection
    // and moves the cursor to the end: only a change of column sets it.
    const int largo = p.largo == 0 ? 32767 : p.largo;
    // Cost centres take at most 4 characters; percentages and amounts get 32767.
    if (editor->maxLength() != largo) editor->setMaxLength(largo);
    // The tag is what cmdConsultar_Click checks before offering the lookup.
    editor->setProperty("Tag", QString::fromLatin1(p.tag));
}

void FrmConfirmaCCosto::Desplazar(ui::Grid* grilla) {
    // Scrolls one row when the current cell's bottom lies below the grid's visible height.
    if (grilla->CellTop() + grilla->CellHeight() > grilla->Height()) grilla->setTopRow(grilla->TopRow() + 1);
}

void FrmConfirmaCCosto::MsflexGridEdt(ui::Grid* grilla, QLineEdit* editor, int KeyCode) {
    // Line and description are not edited: a key or double-click there moves one column right,
    // e.g. from description to percentage.
    if (grilla->Col() == kColLinea || grilla->Col() == kColDescripcion) {
        grilla->setCol(grilla->Col() + 1);
        return;
    }
    ui::SeedCellEditor(*grilla, *editor, KeyCode);
    // Cell positions are in twips and relative to the grid, so the grid's own position is added
    // before converting to pixels.
    editor->setGeometry(Pixeles(grilla->Left() + grilla->CellLeft()), Pixeles(grilla->Top() + grilla->CellTop()),
                        Pixeles(grilla->CellWidth()), Pixeles(grilla->CellHeight()));
    editor->show();
    editor->raise();
    Desplazar(grilla);
    editor->setFocus();
}

void FrmConfirmaCCosto::CerrarEditor() {
    if (txtEdit2->isHidden()) return;
    // Commits the text without rules; clearing validarEditor_ keeps the focus loss that follows
    // the hide from validating again.
    validarEditor_ = false;
    FgCCosto->setText(txtEdit2->text());
    txtEdit2->hide();
}

void FrmConfirmaCCosto::EditKeyCode(ui::Grid* grilla, QLineEdit* editor, int KeyCode, int Shift) {
    // The grid's pending events run, not the operator's next keys: an F2 typed
    // right after Enter is handled once Enter is done, on the split Enter left.
    auto alaGrilla = [&] {
        CerrarEditor();
        grilla->setFocus();
        // Only pending non-input events run, so the cell is committed and the focus settled before
        // any key the operator typed next.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    // Retry runs the key's handling again; Ignore and any other answer end it.
    for (;;) try {
        switch (KeyCode) {
        // Enter moves from cost centre to percentage, skipping the description, and from
        // percentage to amount; from the amount it goes to the next row's cost centre, appending a
        // numbered row when on the last one.
        case ui::vbKeyReturn:
            alaGrilla();
            if (grilla->Col() == kColImporte) {
                if (grilla->Row() < grilla->Rows() - 1) {
                    grilla->setRow(grilla->Row() + 1);
                } else {
                    grilla->setRows(grilla->Rows() + 1);
                    grilla->setRow(grilla->Rows() - 1);
                    grilla->setTextMatrix(grilla->Row(), kColLinea, QString::number(grilla->Row()));
                }
                grilla->setCol(kColCCosto);
            } else if (grilla->Col() == kColCCosto) {
                grilla->setCol(kColPorcentaje);
            } else {
                grilla->setCol(grilla->Col() + 1);
            }
            break;
        case ui::vbKeyEscape:
            validarEditor_ = false;
            editor->hide();
            grilla->setFocus();
            break;
        case ui::vbKeyUp:
            alaGrilla();
            // Up keeps the column and stops at the first data row.
            if (grilla->Row() > 1) grilla->setRow(grilla->Row() - 1);
            break;
        case ui::vbKeyDown:
            alaGrilla();
            // Down moves to the next row's line column, and does nothing on the last row.
            if (grilla->Row() < grilla->Rows() - 1) {
                grilla->setRow(grilla->Row() + 1);
                grilla->setCol(kColLinea);
            }
            break;
        default: break;
        }
        Desplazar(grilla);
        return;
    } catch (const vb::VbError& error) {
        // Error 5 ends the handling quietly.
        if (error.Number == kErrorLlamadaInvalida) return;
        if (gDB().TratamientoErrores(error, {}, QStringLiteral("EditKeyCode")) != vb::vbRetry) return;
    }
}

void FrmConfirmaCCosto::MsflexKey(ui::Grid* grilla, int& KeyCode) {
    for (;;) try {
        switch (KeyCode) {
        case ui::vbKeyDelete:
            // Delete removes the current row, except the first data row, which is cleared instead
            // so the grid keeps one data row; a header-only grid is left alone.
            if (grilla->Rows() > 1) {
                if (grilla->Row() > 1) grilla->RemoveItem(grilla->Row());
                else ModGlobal::LimpiarFilaGrilla(*grilla, grilla->Row(), 0);
            }
            break;
        case ui::vbKeyEnd:
            // The key is zeroed so the grid does not act on End, and the focus moves to the next
            // control.
            KeyCode = 0;
            focusNextChild();
            break;
        case ui::vbKeyInsert:
            // Insert appends an empty row carrying its line number.
            grilla->setRows(grilla->Rows() + 1);
            grilla->setTextMatrix(grilla->Rows() - 1, kColLinea, QString::number(grilla->Rows() - 1));
            break;
        default: break;
        }
        return;
    } catch (const vb::VbError& error) {
        if (gDB().TratamientoErrores(error, {}, QStringLiteral("MSFlexGrid1_KeyDown")) != vb::vbRetry) return;
    }
}

void FrmConfirmaCCosto::EditorKeyDown(int KeyCode) {
    // Enter accepts the cell; Up and Down accept it too before moving.
    if (!libControles().EsTeclaAceptar(KeyCode) && KeyCode != ui::vbKeyUp && KeyCode != ui::vbKeyDown) return;
    TextPropiedades(txtEdit2, FgCCosto->Col());
    CampoValida(txtEdit2);
    // The cursor moves only when the cell's rule accepted the value.
    if (!gErrorCampo) EditKeyCode(FgCCosto, txtEdit2, KeyCode, 0);
}

bool FrmConfirmaCCosto::EditorTecla(QKeyEvent* evento) {
    const int codigo = ui::VbKeyCode(*evento);
    // Enter, Up and Down are consumed here and handled by EditorKeyDown.
    if (codigo == ui::vbKeyReturn || codigo == ui::vbKeyUp || codigo == ui::vbKeyDown) {
        EditorKeyDown(codigo);
        return true;
    }
    TextPropiedades(txtEdit2, FgCCosto->Col());
    const QString tecla = evento->text();
    const int columna = FgCCosto->Col();
    // In the three editable columns both ',' and '.' type the regional separator, and only while
    // the text left after replacing any selection has none; the key is always consumed. Example:
    // separator ',', text "12", typing '.' gives "12,"; with "12,5" a second separator is dropped.
    if ((tecla == QLatin1String(",") || tecla == QLatin1String(".")) &&
        (columna == kColCCosto || columna == kColPorcentaje || columna == kColImporte)) {
        const QString separador = libControles().SeparadorDecimal();
        // The text the key leaves: a selection is replaced by what is typed.
        QString queda = txtEdit2->text();
        if (txtEdit2->hasSelectedText()) queda.remove(txtEdit2->selectionStart(), txtEdit2->selectedText().size());
        if (!queda.trimmed().contains(separador)) txtEdit2->insert(separador);
        return true;
    }
    return false;
}

bool FrmConfirmaCCosto::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        switch (ui::VbKeyCode(*tecla)) {
        // F2, F5 and Esc act from any filtered control before it sees them; F2 during Aceptar is
        // dropped by aceptando_, and Esc goes through the button's click, which ends in
        // CmdCancelar_Click.
        case ui::vbKeyF2: CmdAceptar_Click(); return true;
        case ui::vbKeyF5: cmdConsultar_Click(); return true;
        case ui::vbKeyEscape: CmdCancelar->click(); return true;
        default: break;
        }
        if (objeto == txtEdit2) return EditorTecla(tecla);
    } else if (objeto == txtEdit2 && evento->type() == QEvent::FocusIn) {
        // Entering the editor arms validation for when the focus leaves it.
        validarEditor_ = true;
        TextPropiedades(txtEdit2, FgCCosto->Col());
        txtEdit2->setStyleSheet(QStringLiteral("background-color: cyan;"));
    } else if (objeto == txtEdit2 && evento->type() == QEvent::FocusOut) {
        txtEdit2->setStyleSheet(QStringLiteral("background-color: white; color: black;"));
        // Validate: the cell rules run when the focus moves on to a control of the
        // window other than Cancelar; the cell keeps the text even when refused.
        QWidget* destino = QApplication::focusWidget();
        // Focus leaving the window, as to a message box, or going to Cancelar does not validate; a
        // hidden editor is never validated.
        if (validarEditor_ && !txtEdit2->isHidden() && destino && destino != CmdCancelar && isAncestorOf(destino))
            CampoValida(txtEdit2);
    }
    return QDialog::eventFilter(objeto, evento);
}
