// The payment grid of the window: its floating editor, the keys of the grid and
// the editor, row removal, the duplicate-cheque test and the cell rules.
#include "payment_order/frm_mv_pagos.h"

#include "app/acceso.h"
#include "app/archivos_datos.h"
#include "app/formatting.h"
#include "app/configuracion.h"
#include "app/inicio.h"
#include "data/db_dll.h"
#include "data/sql_text.h"
#include "payment_means/bancos_cheques.h"
#include "payment_means/frm_cotiz.h"
#include "payment_means/grilla_pagos.h"
#include "payment_means/medios_pago.h"
#include "platform/ui/cell_editor.h"
#include "platform/ui/grid.h"
#include "platform/ui/keys.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_controles.h"
#include "shared_library/lib_util.h"

#include <QDate>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <algorithm>

using namespace ModMediosDePago;

namespace {

const QString kCr = QStringLiteral("\r");
// With the one-letter series and "-", what NroComprobanteBancario leaves for the number.
constexpr int kLargoNumero = ast::kLargoNroComprobanteBancario - 2;

bool Igual(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool EsComprobante(const QString& celda) { return Igual(celda, "PG") || Igual(celda, "OPG") || Igual(celda, "NCC"); }

// The kind of a grid row, from its account cell; worked out each time it is needed.
struct TipoFila {
    bool efectivoORetencion = false;
    bool chequePropio = false;
    bool chequeCartera = false;
    bool debito = false;
    bool comprobante = false;  // an applied voucher: "PG", "OPG" or "NCC"
};

TipoFila TipoDeFila(const QString& celda) {
    TipoFila t;
    QString descripcion, codigo;
    t.efectivoORetencion = ast::EsMedioDePagoEfectivoORetencion(celda, descripcion, QString());
    descripcion.clear();
    t.chequePropio = ast::EsChequePropio(celda, codigo, QString(), descripcion);
    descripcion.clear();
    t.chequeCartera = ModMediosDePago::EsCheque(celda, descripcion, QString()) && !t.chequePropio;
    descripcion.clear();
    codigo.clear();
    t.debito = ast::EsMedioDePagoDB(celda, codigo, QString(), descripcion);
    t.comprobante = EsComprobante(celda);
    return t;
}

// Columns the editor does not open on, by row kind.
bool ColumnaRechazada(const TipoFila& t, int columna) {
    const auto en = [columna](std::initializer_list<int> columnas) {
        return std::find(columnas.begin(), columnas.end(), columna) != columnas.end();
    };
    if (t.efectivoORetencion && en({kColClearing, kColNumero, kColSerie, kColVencimiento, kColCodBanco})) return true;
    if (t.chequeCartera && en({kColImporte, kColVencimiento, kColClearing})) return true;
    if (t.debito && en({kColCodBanco, kColVencimiento, kColClearing})) return true;
    if (t.comprobante && en({kColClearing, kColSerie})) return true;
    return false;
}

// The cell that Enter goes to after `columna` on a row of kind `t`; -1: the
// first cell of the next row.
int SiguienteColumna(const TipoFila& t, int columna) {
    switch (columna) {
    case kColCpte:
        if (t.efectivoORetencion) return kColImporte;
        if (t.comprobante || t.debito) return kColNumero;
        if (t.chequePropio) return kColSerie;
        return kColCodBanco;
    case kColCodBanco:
        return kColSerie;
    case kColNumero:
        return t.comprobante || t.debito ? kColImporte : kColVencimiento;
    case kColImporte:
        return t.efectivoORetencion || t.comprobante || t.debito ? -1 : kColClearing;
    case kColClearing:
        return -1;
    default:
        return columna + 1 < kColumnasGrillaPagos ? columna + 1 : -1;
    }
}

// A text read as a number the way a leading decimal number is read: "." as the
// decimal point, reading stops at the first character that cannot continue the
// number. `completo` tells whether the whole trimmed text was read.
double Val(const QString& texto, bool* completo = nullptr) {
    const QString t = texto.trimmed();
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) ++i;
    bool punto = false;
    while (i < t.size() && (t[i].isDigit() || (t[i] == QLatin1Char('.') && !punto))) {
        if (t[i] == QLatin1Char('.')) punto = true;
        ++i;
    }
    if (completo) *completo = i == t.size();
    bool ok = false;
    const double valor = t.left(i).toDouble(&ok);
    return ok ? valor : 0;
}

QString TextoCampo(ado::Recordset& rs, const char* columna) {
    return libUtil().TextoDeValor(libUtil().ValorNoNulo(rs.value(QLatin1String(columna))));
}

bool Booleano(ado::Recordset& rs, const char* columna) {
    const QVariant valor = libUtil().ValorNoNulo(rs.value(QLatin1String(columna)));
    const QString texto = valor.toString().trimmed();
    if (texto.isEmpty()) return false;
    if (valor.typeId() == QMetaType::Bool) return valor.toBool();
    bool numero = false;
    const double d = texto.toDouble(&numero);
    if (numero) return d != 0;
    return ModGlobal::TextoABooleano(texto, false);
}

QString Hoy() { return QDate::currentDate().toString(vb::RegionalSettings::Current().shortDateFormat); }

}  // namespace

// ---- Layout and editor properties ---------------------------------------------

void FrmMvPagos::ConectarGrilla() {
    if (grillaConectada_) return;
    grillaConectada_ = true;
    ui::Grid* g = MSFlexGrid2;
    connect(g, &ui::Grid::Click, this, [this] { MSFlexGrid2_Click(); });
    connect(g, &ui::Grid::EnterCell, this, [this] { MSFlexGrid2_EnterCell(); });
    connect(g, &ui::Grid::LeaveCell, this, [this] { MSFlexGrid2_LeaveCell(); });
    connect(g, &ui::Grid::GotFocus, this, [this] { MSFlexGrid2_GotFocus(); });
    connect(g, &ui::Grid::DblClick, this, [this] { MSFlexGrid2_DblClick(); });
    connect(g, &ui::Grid::KeyDown, this, [this](int& KeyCode, int Shift) { MSFlexGrid2_KeyDown(KeyCode, Shift); });
    connect(g, &ui::Grid::KeyPress, this, [this](int& KeyAscii) { MSFlexGrid2_KeyPress(KeyAscii); });
    connect(g, &ui::Grid::ColumnsWidthChanged, this, [this] {
        if (tamanoAjustado_) CrecerConLaGrilla();
    });
}

void FrmMvPagos::InicializaGrids() {
    const bool primera = !tamanoAjustado_;
    // The first layout measures the grid at the window's size, not at a child's
    // default: a window not yet shown has not laid its children out.
    if (primera) {
        for (QLayout* disposicion : {layout(), centralWidget() ? centralWidget()->layout() : nullptr}) {
            if (!disposicion) continue;
            disposicion->invalidate();
            disposicion->activate();
        }
    }
    ConectarGrilla();
    ModMediosDePago::InicializaGridsMP(*MSFlexGrid2, *this);
    if (primera) AjustarTamano();
    MSFlexGrid2->Refresh();
    txtEdit2->hide();
    textoAceptado_.reset();
    ObtieneTotales();
}

void FrmMvPagos::AjustarTamano() {
    tamanoAjustado_ = true;
    FijarTamanoMinimo();
    // Wide enough for every column of the grid and tall enough for a dozen rows,
    // within the screen's free area.
    const int ancho = MSFlexGrid2->ColumnsWidth() / ui::kTwipsPerPixel - MSFlexGrid2->width();
    const int alto = 12 * MSFlexGrid2->CellHeight() / ui::kTwipsPerPixel - MSFlexGrid2->height();
    QSize tamano(width() + std::max(ancho, 0), height() + std::max(alto, 0));
    if (const QScreen* pantalla = screen()) {
        const QSize libre = pantalla->availableGeometry().size() - (frameGeometry().size() - geometry().size());
        tamano = tamano.boundedTo(libre);
    }
    resize(tamano.expandedTo(minimumSize()));
}

void FrmMvPagos::CrecerConLaGrilla() {
    // A column grew to show a long value: the window widens so that the grid
    // still shows every column, within the screen's free area; it never narrows.
    const int falta = MSFlexGrid2->ColumnsWidth() / ui::kTwipsPerPixel - MSFlexGrid2->width();
    if (falta <= 0) return;
    int ancho = width() + falta;
    const QScreen* pantalla = screen();
    const QRect libre = pantalla ? pantalla->availableGeometry() : QRect();
    if (pantalla) ancho = std::min(ancho, libre.width() - (frameGeometry().width() - geometry().width()));
    if (ancho <= width()) return;
    resize(ancho, height());
    // The widened window stays on the screen.
    if (pantalla && isVisible() && frameGeometry().right() > libre.right())
        move(std::max(libre.left(), pos().x() - (frameGeometry().right() - libre.right())), pos().y());
}

void FrmMvPagos::TextPropiedades(QLineEdit* Texto, int Columna) {
    if (!Texto || Texto->objectName().trimmed().compare(QLatin1String("TxtEdit2"), Qt::CaseInsensitive) != 0) return;
    struct Propiedades {
        const char* dataField;
        const char* tag;
        int largo;
    };
    static const Propiedades kColumnas[] = {
        {"MP_Cuenta", "SERIE", 4},      {"MP_Descripcion", "", 0},    {"MP_Banco", "V_TA_BANCOS", 4},
        {"", "", 0},                    {"MP_Serie", "", 8},          {"MP_Comprobante", "", kLargoNumero},
        {"MP_Vencimiento", "FECHA", 10}, {"MP_Importe", "", 0},        {"MP_CLEARING", "", 0},
    };
    // The length is set only when it changes: setting it again would drop the
    // editor's selection.
    const auto largo = [Texto](int n) {
        if (Texto->maxLength() != n) Texto->setMaxLength(n);
    };
    Texto->setProperty(kDataFieldProperty, QString());
    Texto->setProperty("Tag", QString());
    if (Columna < 0 || Columna >= static_cast<int>(std::size(kColumnas))) {
        largo(32767);
        return;
    }
    const Propiedades& p = kColumnas[Columna];
    Texto->setProperty(kDataFieldProperty, QString::fromUtf8(p.dataField));
    Texto->setProperty("Tag", QString::fromUtf8(p.tag));
    largo(p.largo > 0 ? p.largo : 32767);
}

bool FrmMvPagos::EditorAbierto() const { return !txtEdit2->isHidden(); }

bool FrmMvPagos::CeldaEditable(int fila, int columna) const {
    if (fila < MSFlexGrid2->FixedRows() || fila >= MSFlexGrid2->Rows()) return false;
    if (columna == kColDescripcion || columna == kColBanco) return false;
    if (ColumnaRechazada(TipoDeFila(MSFlexGrid2->TextMatrix(fila, kColCpte)), columna)) return false;
    // The amount of a foreign-currency line comes from its quote.
    return !(columna == kColImporte && MSFlexGrid2->Cols() > kColMoneda &&
             Val(MSFlexGrid2->TextMatrix(fila, kColMoneda)) > 1);
}

// ---- Opening, committing and closing the editor ---------------------------------

void FrmMvPagos::ColocarEditor() {
    // The editor is a child of the grid: the cell rectangle is already relative to it.
    txtEdit2->setGeometry(MSFlexGrid2->CellLeft() / ui::kTwipsPerPixel, MSFlexGrid2->CellTop() / ui::kTwipsPerPixel,
                          MSFlexGrid2->CellWidth() / ui::kTwipsPerPixel,
                          MSFlexGrid2->CellHeight() / ui::kTwipsPerPixel);
    txtEdit2->raise();
}

void FrmMvPagos::MsflexGridEdt(ui::Grid* MSFlexGrid, QLineEdit* Edt, int KeyAscii) {
    vb::RunSteps(
        {[&] {
            const int columna = MSFlexGrid->Col();
            const int fila = MSFlexGrid->Row();
            if (fila < MSFlexGrid->FixedRows()) return;
            if (columna == kColDescripcion || columna == kColBanco) return;
            if (ColumnaRechazada(TipoDeFila(MSFlexGrid->TextMatrix(fila, kColCpte)), columna)) return;
            if (columna == kColImporte && MSFlexGrid->Cols() > kColMoneda &&
                Val(MSFlexGrid->TextMatrix(fila, kColMoneda)) > 1) {
                // The amount of a foreign-currency line comes from its quote.
                SiguienteFila();
                return;
            }
            ColocarEditor();
            Edt->show();
            TextPropiedades(Edt, columna);
            textoAceptado_.reset();
            ui::SeedCellEditor(*MSFlexGrid, *Edt, KeyAscii);
            if (MSFlexGrid->Height() < MSFlexGrid->CellTop() + MSFlexGrid->CellHeight() &&
                MSFlexGrid->TopRow() + 1 < MSFlexGrid->Rows())
                MSFlexGrid->setTopRow(MSFlexGrid->TopRow() + 1);
            Edt->setFocus(Qt::OtherFocusReason);
        }},
        [](const vb::VbError& error) {
            if (error.Number == 5) return static_cast<int>(vb::vbIgnore);
            return libUtil().MostrarError(error, std::nullopt, QStringLiteral("MSFLEXGRIDEDT"));
        });
}

namespace {
// Raises a flag for the life of a scope.
class Bandera {
public:
    explicit Bandera(bool& bandera) : bandera_(bandera) { bandera_ = true; }
    ~Bandera() { bandera_ = false; }
    Bandera(const Bandera&) = delete;
    Bandera& operator=(const Bandera&) = delete;

private:
    bool& bandera_;
};
}  // namespace

void FrmMvPagos::SoltarFocoEditor() {
    // The grid takes the focus before the editor hides: a hidden editor would
    // hand it to the next control of the window (the supplier's field, whose
    // check on leaving resets the whole order).
    if (txtEdit2->hasFocus()) MSFlexGrid2->setFocus(Qt::OtherFocusReason);
}

void FrmMvPagos::CerrarEditor(bool recalcular) {
    if (!EditorAbierto() || cerrandoEditor_) return;
    Bandera cerrando(cerrandoEditor_);
    SoltarFocoEditor();
    const int fila = MSFlexGrid2->Row();
    const int columna = MSFlexGrid2->Col();
    const QString texto = txtEdit2->text();
    bool aceptado = true;
    if (texto != MSFlexGrid2->Text() && (!textoAceptado_ || *textoAceptado_ != texto)) {
        // Text that the cell's rule has not seen: it is judged before it reaches the cell.
        TextPropiedades(txtEdit2, columna);
        if (!txtEdit2->property(kDataFieldProperty).toString().trimmed().isEmpty()) {
            txtEdit2->hide();  // closed while the rule runs: a box it shows cannot bring it back here
            CampoValida(txtEdit2);
            aceptado = !bError;
        }
    }
    if (aceptado && fila < MSFlexGrid2->Rows() && columna < MSFlexGrid2->Cols())
        MSFlexGrid2->setTextMatrix(fila, columna, txtEdit2->text());
    txtEdit2->hide();
    textoAceptado_.reset();
    if (recalcular && !bGrabando) ObtieneTotales();
}

void FrmMvPagos::DescartarEditor() {
    if (!EditorAbierto() || cerrandoEditor_) return;
    Bandera cerrando(cerrandoEditor_);
    SoltarFocoEditor();
    txtEdit2->hide();
    textoAceptado_.reset();
}

void FrmMvPagos::SiguienteFila() {
    if (MSFlexGrid2->Row() < MSFlexGrid2->Rows() - 1) {
        MSFlexGrid2->setRow(MSFlexGrid2->Row() + 1);
    } else {
        MSFlexGrid2->setRows(MSFlexGrid2->Rows() + 1);
        MSFlexGrid2->setRow(MSFlexGrid2->Rows() - 1);
    }
    MSFlexGrid2->setCol(kColCpte);
}

void FrmMvPagos::EditKeyCode(ui::Grid* MSFlexGrid, QLineEdit* Edt, int KeyCode, int /*Shift*/) {
    std::vector<vb::Step> pasos;
    switch (KeyCode) {
    case ui::vbKeyReturn:
        pasos = {
            [this] { CerrarEditor(true); },
            [MSFlexGrid] { MSFlexGrid->setFocus(Qt::OtherFocusReason); },
            [this, MSFlexGrid] {
                const int fila = MSFlexGrid->Row();
                const TipoFila t = TipoDeFila(MSFlexGrid->TextMatrix(fila, kColCpte));
                // The next cell of the row's kind; a cell that does not open for
                // the row is passed over as if accepted, so that Enter alone ends
                // every kind of row on the first cell of the next one.
                int columna = MSFlexGrid->Col();
                do {
                    columna = SiguienteColumna(t, columna);
                } while (columna >= 0 && !CeldaEditable(fila, columna));
                if (columna < 0) SiguienteFila();
                else MSFlexGrid->setCol(columna);
            },
        };
        break;
    case ui::vbKeyEscape:
        pasos = {[this] { DescartarEditor(); }, [MSFlexGrid] { MSFlexGrid->setFocus(Qt::OtherFocusReason); }};
        break;
    case ui::vbKeyUp:
        pasos = {[this] { CerrarEditor(true); }, [MSFlexGrid] { MSFlexGrid->setFocus(Qt::OtherFocusReason); },
                 [MSFlexGrid] {
                     if (MSFlexGrid->Row() > MSFlexGrid->FixedRows()) MSFlexGrid->setRow(MSFlexGrid->Row() - 1);
                 }};
        break;
    case ui::vbKeyDown:
        pasos = {[this] { CerrarEditor(true); }, [MSFlexGrid] { MSFlexGrid->setFocus(Qt::OtherFocusReason); },
                 [MSFlexGrid] {
                     if (MSFlexGrid->Row() < MSFlexGrid->Rows() - 1) {
                         MSFlexGrid->setRow(MSFlexGrid->Row() + 1);
                         MSFlexGrid->setCol(kColCpte);
                     }
                 }};
        break;
    default:
        break;
    }
    pasos.push_back([MSFlexGrid] {
        if (MSFlexGrid->Height() < MSFlexGrid->CellTop() + MSFlexGrid->CellHeight() &&
            MSFlexGrid->TopRow() + 1 < MSFlexGrid->Rows())
            MSFlexGrid->setTopRow(MSFlexGrid->TopRow() + 1);
    });
    vb::RunSteps(pasos, [](const vb::VbError& error) {
        if (error.Number == 5) return static_cast<int>(vb::vbIgnore);
        const int respuesta = libUtil().MostrarError(error, std::nullopt, QStringLiteral("EditKeyCode"));
        return respuesta == vb::vbAbort ? static_cast<int>(vb::vbCancel) : respuesta;
    });
}

// ---- Insert, Delete, row removal, duplicates ---------------------------------------

void FrmMvPagos::MsflexKey(ui::Grid* MSFlexGrid, int KeyCode) {
    vb::RunSteps({[&] {
                     if (KeyCode == ui::vbKeyDelete) CpteMPVaciaLinea(MSFlexGrid->Row());
                     else if (KeyCode == ui::vbKeyInsert) MSFlexGrid->AddItem(QString(), MSFlexGrid->Row() + 1);
                 }},
                 [](const vb::VbError& error) {
                     return libUtil().MostrarError(error, std::nullopt, QStringLiteral("MSFlexGrid1_KeyDown"));
                 });
}

void FrmMvPagos::CpteMPVaciaLinea(int Enfila) {
    if (Enfila < MSFlexGrid2->FixedRows() || Enfila >= MSFlexGrid2->Rows()) return;
    if (MSFlexGrid2->Rows() > 2) {
        MSFlexGrid2->RemoveItem(Enfila);
    } else {
        for (int c = 0; c < MSFlexGrid2->Cols(); ++c) MSFlexGrid2->setTextMatrix(Enfila, c, QString());
    }
    if (!bGrabando) ObtieneTotales();
}

void FrmMvPagos::PagoCpteMPVaciaLinea(int Enfila) { CpteMPVaciaLinea(Enfila); }

bool FrmMvPagos::PagoCpteMPDuplicado(const QString& /*Tco*/, const QString& Banco, const QString& Serie,
                                     const QString& Numero, int& Enfila) {
    const auto igual = [](const QString& a, const QString& b) {
        return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
    };
    // Numbers of digits are compared as numbers: 01001 is the cheque 1001.
    const auto mismoNumero = [](const QString& a, const QString& b) {
        const std::optional<QString> x = ast::NumeroChequePropio(a), y = ast::NumeroChequePropio(b);
        return x && y ? *x == *y : a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
    };
    for (int i = 1; i < MSFlexGrid2->Rows(); ++i) {
        if (i == MSFlexGrid2->Row()) continue;
        if (igual(MSFlexGrid2->TextMatrix(i, kColCodBanco), Banco) &&
            igual(MSFlexGrid2->TextMatrix(i, kColSerie), Serie) && mismoNumero(MSFlexGrid2->TextMatrix(i, kColNumero), Numero)) {
            Enfila = i;
            return true;
        }
    }
    return false;
}

bool FrmMvPagos::CpteMPDuplicado(const QString& Tco, const QString& Banco, const QString& Serie,
                                 const QString& Numero, int& Enfila) {
    return PagoCpteMPDuplicado(Tco, Banco, Serie, Numero, Enfila);
}

void FrmMvPagos::BlanqueaFila(ui::Grid* MSFlexGrid, int Fila, int Desde) {
    for (int c = std::max(Desde, 0); c < MSFlexGrid->Cols(); ++c) MSFlexGrid->setTextMatrix(Fila, c, QString());
}

bool FrmMvPagos::TotalValido() {
    // An edit still open in the grid is judged first, as any cell is.
    bError = false;
    CerrarEditor(false);
    if (bError) return false;
    // The totals leave out a row they cannot add: a sum beyond the money range
    // is refused here, before it could be posted short.
    try {
        vb::Currency suma;
        for (int r = 1; r < MSFlexGrid2->Rows(); ++r)
            if (ClasificarFila(MSFlexGrid2->TextMatrix(r, kColCpte)) == ClaseFila::MedioDePago)
                suma = suma + libUtil().TextoAMoneda(MSFlexGrid2->TextMatrix(r, kColImporte));
        // The total is posted as the supplier's line: it takes no more than a line.
        if (suma.exceedsMaxStored()) vb::RaiseOverflow();
    } catch (const vb::VbError& error) {
        if (error.Number != vb::kOverflow) throw;
        vb::MsgBox(QStringLiteral("La suma de los importes de la Orden de Pago excede el máximo admitido de ") +
                       ModGlobal::ImporteMaximo(),
                   vb::vbCritical, QStringLiteral("Aviso al operador..."));
        return false;
    }
    ObtieneTotales();
    if (TotalMediosPago > vb::Currency()) return true;
    vb::MsgBox(QStringLiteral("El Total de la Orden de Pago debe ser mayor a cero"), vb::vbCritical,
               QStringLiteral("Aviso al operador..."));
    return false;
}

// ---- Events ---------------------------------------------------------------------------

void FrmMvPagos::MSFlexGrid2_Click() {
    ControlActivo = txtEdit2;
    TextPropiedades(txtEdit2, MSFlexGrid2->Col());
}

void FrmMvPagos::MSFlexGrid2_EnterCell() { MSFlexGrid2_Click(); }

void FrmMvPagos::MSFlexGrid2_LeaveCell() { CerrarEditor(false); }

void FrmMvPagos::MSFlexGrid2_GotFocus() {
    ControlActivo = txtEdit2;
    TextPropiedades(txtEdit2, MSFlexGrid2->Col());
    CerrarEditor(true);
}

void FrmMvPagos::MSFlexGrid2_DblClick() { MsflexGridEdt(MSFlexGrid2, txtEdit2, 32); }

void FrmMvPagos::MSFlexGrid2_KeyDown(int& KeyCode, int /*Shift*/) {
    MsflexKey(MSFlexGrid2, KeyCode);
    ControlActivo = txtEdit2;
    TextPropiedades(txtEdit2, MSFlexGrid2->Col());
    txtEdit2->setText(txtEdit2->text().trimmed());
}

void FrmMvPagos::MSFlexGrid2_KeyPress(int& KeyAscii) {
    TextPropiedades(txtEdit2, MSFlexGrid2->Col());
    // Enter on an empty cell accepts it empty at once, as Enter in its editor
    // would: the row goes on to its next cell, or to a new row after its last
    // (an own cheque's clearing), or the cell's rule says what it needs. A cell
    // that holds text opens the editor on it.
    const bool enterEnBlanco = KeyAscii == ui::vbKeyReturn && MSFlexGrid2->Text().trimmed().isEmpty();
    MsflexGridEdt(MSFlexGrid2, txtEdit2, KeyAscii);
    if (enterEnBlanco && EditorAbierto()) {
        int codigo = ui::vbKeyReturn;
        txtEdit2_KeyDown(codigo, 0);
        return;
    }
    libControles().FiltrarTecla(txtEdit2, KeyAscii);
}

void FrmMvPagos::txtEdit2_GotFocus() {
    ControlActivo = txtEdit2;
    TextPropiedades(txtEdit2, MSFlexGrid2->Col());
}

void FrmMvPagos::txtEdit2_KeyPress(int& KeyAscii) {
    ControlActivo = txtEdit2;
    TextPropiedades(txtEdit2, MSFlexGrid2->Col());
    libControles().FiltrarTecla(txtEdit2, KeyAscii);
}

void FrmMvPagos::txtEdit2_KeyDown(int& KeyCode, int /*Shift*/) {
    if (libControles().EsTeclaAceptar(KeyCode)) {
        TextPropiedades(txtEdit2, MSFlexGrid2->Col());
        CampoValida(txtEdit2);
        if (bError) return;
        textoAceptado_ = txtEdit2->text();
        EditKeyCode(MSFlexGrid2, txtEdit2, KeyCode, 0);
    } else if (KeyCode == ui::vbKeyEscape && EditorAbierto()) {
        // Esc drops the edit and nothing else.
        EditKeyCode(MSFlexGrid2, txtEdit2, KeyCode, 0);
    }
}

bool FrmMvPagos::EventoEditor(QObject* objeto, QEvent* evento) {
    ConectarGrilla();
    if (objeto != txtEdit2) return false;
    switch (evento->type()) {
    case QEvent::KeyPress: {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        int codigo = ui::VbKeyCode(*tecla);
        if (libControles().EsTeclaAceptar(codigo) || codigo == ui::vbKeyEscape) {
            txtEdit2_KeyDown(codigo, ui::VbShiftState(tecla->modifiers()));
            return true;
        }
        // Function keys belong to the window (the toolbar's words); the editor has no use for them.
        if (codigo >= ui::vbKeyF1 && codigo <= ui::vbKeyF16) return true;
        int ascii = ui::VbKeyAscii(*tecla);
        if (ascii != 0) {
            txtEdit2_KeyPress(ascii);
            if (ascii == 0) return true;
        }
        return false;
    }
    case QEvent::FocusIn:
        txtEdit2_GotFocus();
        return false;
    default:
        return false;
    }
}

// ---- Cell rules ---------------------------------------------------------------------

FrmMvPagos::Regla FrmMvPagos::ReglaGrilla(QLineEdit* control, const QString& campo, const QString& texto,
                                          QString& mensaje, bool& encontrada) {
    encontrada = true;
    const int fila = MSFlexGrid2->Row();
    const auto celda = [&](int c) { return fila < MSFlexGrid2->Rows() ? MSFlexGrid2->TextMatrix(fila, c) : QString(); };
    const auto poner = [&](int c, const QString& t) {
        if (fila < MSFlexGrid2->Rows()) MSFlexGrid2->setTextMatrix(fila, c, t);
    };
    const auto esCheque = [&] {
        QString descripcion;
        return ModMediosDePago::EsCheque(celda(kColCpte).trimmed(), descripcion, QString());
    };

    if (Igual(campo, "MP_CUENTA")) {
        QString lista, codigos;
        if (texto.isEmpty()) {
            ast::ListaCuentasMedioDePago(lista, codigos);
            mensaje = QStringLiteral("Debe informar el Medio de Pago") + kCr + lista;
            return Regla::Rechaza;
        }
        if (Igual(texto, "PG") || Igual(texto, "OPG")) {
            if (!bGrabando) {
                QString auxiliar;
                const QString anticipos = ModGlobal::Cfg(QStringLiteral("TituloAnticipoClientes"), auxiliar).trimmed();
                poner(kColDescripcion, gDB()
                                           .DatosTabla(QStringLiteral("ma_cuentas"), anticipos,
                                                       QStringLiteral("descripcion"), QStringLiteral("Codigo"))
                                           .toString()
                                           .trimmed());
            }
            return Regla::Acepta;
        }
        if (Igual(texto, "NCC")) {
            if (!bGrabando)
                poner(kColDescripcion, QStringLiteral("Nota de Credito de ") +
                                           gDB()
                                               .DatosTabla(QStringLiteral("ma_cuentas"),
                                                           txtFields.Texto(QStringLiteral("CABCUENTA")),
                                                           QStringLiteral("descripcion"), QStringLiteral("Codigo"))
                                               .toString()
                                               .trimmed());
            return Regla::Acepta;
        }
        const QString hay = ast::ListaCuentasMedioDePago(lista, codigos);
        ado::Recordset rs;
        if (!gDB().ExisteEnTabla(QStringLiteral("ma_cuentas"), texto, QStringLiteral("CodigoOpcional"), &rs)) {
            mensaje = hay.isEmpty() ? QStringLiteral("No se ha definido las cuentas a utilizar para medios de Pago")
                                    : QStringLiteral("Tipo de Movimiento Incorrecto!!!") + kCr + kCr +
                                          QStringLiteral("Posibles Valores:") + kCr + lista;
            return Regla::Rechaza;
        }
        const bool titulo = Booleano(rs, "Titulo");
        const bool bloqueada = Booleano(rs, "BLOQUEO");
        const QString codigo = TextoCampo(rs, "Codigo").trimmed();
        const QString descripcion = TextoCampo(rs, "Descripcion");
        const QString tipoVista = TextoCampo(rs, "TipoVista").trimmed();
        const QVariant moneda = rs.value(QStringLiteral("Moneda"));
        gDB().CierraRecordset(rs);
        if (titulo) {
            mensaje = QStringLiteral("Cuenta Titulo NO habilitada ");
            return Regla::Rechaza;
        }
        // The header's account checks hold for the accounts of the lines too.
        if (bloqueada) {
            mensaje = QStringLiteral("La cuenta ") + codigo + QStringLiteral(" se encuentra BLOQUEADA.");
            return Regla::Rechaza;
        }
        if (!ModGlobal::CuentaHabilitadaUsuario(ModGlobal::gUsuarioLogeado, codigo)) {
            mensaje = QStringLiteral("La Cuenta: ") + codigo + QStringLiteral(" está reservada.");
            return Regla::Rechaza;
        }
        // Only a payment means is counted in the total and posted: any other
        // account (a card account too) would be left out of the entry.
        if (ClasificarFila(texto) != ClaseFila::MedioDePago) {
            mensaje = QStringLiteral("Cuenta NO habilitada como Medio de Pago: ") + texto + kCr + kCr +
                      QStringLiteral("Posibles Valores:") + kCr + lista;
            return Regla::Rechaza;
        }
        if (!bGrabando) {
            // A foreign currency is valued first: without a quote the line has no
            // amount, so the account is not taken and the row stays as it was (no
            // message: the operator cancelled the quote himself).
            // A currency that cannot be read as a code is never taken as the
            // local one: the quote refuses it by name.
            const QString textoMoneda = libUtil().TextoDeValor(moneda).trimmed();
            const bool extranjera =
                !textoMoneda.isEmpty() && (!libUtil().EsNumerico(textoMoneda) || Val(textoMoneda) > 1);
            QString codigoMoneda, cotizacion, importe;
            if (extranjera) {
                codigoMoneda = textoMoneda;
                QString cantidad;
                QString fecha = Hoy();
                if (!ModMediosDePago::PideCotizacion(codigoMoneda, cotizacion, cantidad, importe, fecha))
                    return Regla::Rechaza;
                // A row of no amount would be left out of the entry.
                if (libUtil().TextoAMoneda(importe) == vb::Currency()) {
                    mensaje = QStringLiteral("La línea en moneda ") + codigoMoneda +
                              QStringLiteral(" no tiene importe: cantidad por cotización da ") + importe +
                              QStringLiteral(". Corrija la cantidad o la cotización");
                    return Regla::Rechaza;
                }
            }
            poner(kColDescripcion, descripcion);
            if (Igual(tipoVista, "BC")) {
                const QString banco = ast::ObtieneIdBancoDeCuenta(codigo, QStringLiteral("NOENVIADA"), QStringLiteral("0"));
                // Bank codes show trimmed on every row, as typed ones do.
                poner(kColCodBanco, banco.trimmed());
                poner(kColBanco, gDB()
                                     .DatosTabla(QStringLiteral("V_TA_BANCOS"), banco.trimmed(),
                                                 QStringLiteral("DESCRIPCION"), QStringLiteral("IDBANCO"))
                                     .toString());
            }
            // A local account leaves no currency of an earlier account of the row behind.
            poner(kColMoneda, codigoMoneda);
            poner(kColCotizacion, cotizacion);
            if (extranjera) poner(kColImporte, importe);
        }
        return Regla::Acepta;
    }

    if (Igual(campo, "MP_IMPORTE")) {
        if (texto.isEmpty()) {
            mensaje = QStringLiteral("Debe informar el Importe");
            return Regla::Rechaza;
        }
        // Read one way only, by the regional settings, to the configured
        // decimals; a negative amount lowers the total.
        const int decimales = ModGlobal::DecimalesDeImporte();
        using Estado = LibUtil::NumeroTecleado::Estado;
        switch (libUtil().LeerNumeroTecleado(texto, decimales).estado) {
        case Estado::Leido: return Regla::Acepta;
        case Estado::Excede:
            mensaje = QStringLiteral("Campo Importe: El importe excede el máximo admitido de ") + ModGlobal::ImporteMaximo();
            break;
        // The cell keeps the configured decimals: a figure beyond them is told,
        // never rounded away.
        case Estado::Decimales:
            mensaje = QStringLiteral("Campo Importe: El importe admite hasta %1 decimales").arg(decimales);
            break;
        case Estado::Vacio:
        case Estado::NoNumerico: mensaje = QStringLiteral("Campo Importe: Se requiere un valor numerico"); break;
        }
        return Regla::Rechaza;
    }

    if (Igual(campo, "MP_CLEARING")) {
        if (!texto.isEmpty()) {
            if (!libUtil().EsNumerico(texto)) {
                mensaje = QStringLiteral("Campo Clearing: Se requiere un valor numerico");
                return Regla::Rechaza;
            }
            bool completo = false;
            const double dias = Val(texto, &completo);
            bool permitido = false;
            for (int d : {0, 24, 48, 72, 96, 120, 144, 168}) permitido = permitido || dias == d;
            // "48,5" would read as 48 while the cell kept the fraction. The
            // refusal names the day counts the field takes.
            if (!permitido || !completo) {
                mensaje = QStringLiteral("Campo Clearing: Valor incorrecto (admite 0, 24, 48, 72, 96, 120, 144 o 168 días)");
                return Regla::Rechaza;
            }
            return Regla::Acepta;
        }
        // The save's second pass fills nothing.
        if (!bGrabando && !celda(kColCodBanco).trimmed().isEmpty()) {
            poner(kColClearing, QStringLiteral("48"));
            control->setText(QStringLiteral("48"));
        }
        return Regla::Acepta;
    }

    if (Igual(campo, "MP_SERIE")) {
        if (texto.size() > 1) {
            mensaje = QStringLiteral("Serie: Incorrecto");
            return Regla::Rechaza;
        }
        return Regla::Acepta;
    }

    if (Igual(campo, "MP_COMPROBANTE")) {
        if (texto.isEmpty()) {
            const QString cuenta = celda(kColCpte).trimmed();
            if (EsComprobante(cuenta) || esCheque()) {
                mensaje = QStringLiteral("Numero Comprobante: Se requiere un valor");
                return Regla::Rechaza;
            }
            return Regla::Acepta;
        }
        if (!libUtil().EsNumerico(texto)) {
            mensaje = QStringLiteral("Numero Comprobante: Se requiere un valor numerico");
            return Regla::Rechaza;
        }
        const int largo = ast::kLargoNroComprobanteBancario - 1 - static_cast<int>(celda(kColSerie).trimmed().size());
        if (texto.size() > largo) {
            mensaje = QStringLiteral("Numero Comprobante: Admite hasta %1 caracteres").arg(largo);
            return Regla::Rechaza;
        }
        ado::Recordset rs;
        if (!gDB().ExisteEnTabla(QStringLiteral("ma_cuentas"), celda(kColCpte).trimmed(),
                                 QStringLiteral("CodigoOpcional"), &rs))
            return Regla::Acepta;
        const QString medio = TextoCampo(rs, "MedioDePago").trimmed();
        const QString tipoVista = TextoCampo(rs, "TipoVista").trimmed();
        gDB().CierraRecordset(rs);
        if (!Igual(medio, "CH")) return Regla::Acepta;
        const QString banco = celda(kColCodBanco).trimmed();
        const QString serie = celda(kColSerie).trimmed();
        int otraFila = 0;
        if (Igual(tipoVista, "BC")) {
            // An own cheque is one number, in one form: the digits of the number
            // the chequebook check reads, without leading zeros, after its series
            // in capitals, as the receipt prints it. The cells and the stored
            // line take that form; a cheque already issued is found in any form
            // it was stored in (01001 is the cheque 1001).
            const std::optional<QString> numero = ast::NumeroChequePropio(texto);
            if (!numero) {
                mensaje = QStringLiteral("Numero de Cheque: Se requieren solo dígitos");
                return Regla::Rechaza;
            }
            const QString seriePropia = serie.toUpper();
            if (!ast::ValidaNumeroChequera(celda(kColCodBanco), celda(kColSerie), libUtil().TextoADoble(*numero), true)) {
                mensaje = QStringLiteral("El Numero informado no es valido, verifique el control de Chequeras");
                return Regla::Rechaza;
            }
            if (ast::ChequePropioEmitido(celda(kColCodBanco), {seriePropia, *numero})) {
                mensaje = QLatin1String(ast::kChequePropioRegistrado);
                return Regla::Rechaza;
            }
            if (PagoCpteMPDuplicado(celda(kColCpte).trimmed(), banco, serie, *numero, otraFila)) {
                mensaje = QStringLiteral("El Cheque Informado Ya fue Cargado en la Fila ") + QString::number(otraFila);
                return Regla::Rechaza;
            }
            // Accepted: the cells take the series and number in their one form
            // (a refused number stays in the editor as typed).
            if (seriePropia != celda(kColSerie)) poner(kColSerie, seriePropia);
            if (*numero != texto) {
                control->setText(*numero);
                if (bGrabando) poner(kColNumero, *numero);
            }
            return Regla::Acepta;
        }
        const QString cheque = serie + QLatin1Char('-') + texto;
        ado::Recordset cartera;
        const bool existe = ast::BuscaChequeEnCartera(banco, cheque, cartera, vb::Currency());
        gDB().CierraRecordset(cartera);
        if (!existe) {
            mensaje = QStringLiteral("El Cheque Informado es Inexistente!!");
            return Regla::Rechaza;
        }
        if (PagoCpteMPDuplicado(celda(kColCpte).trimmed(), banco, serie, texto, otraFila)) {
            mensaje = QStringLiteral("El Cheque Informado Ya fue Cargado en la Fila ") + QString::number(otraFila);
            return Regla::Rechaza;
        }
        // The row is filled from the portfolio only when its cheque changes: a
        // second pass over the same cheque keeps what the row holds.
        if (texto.compare(celda(kColNumero).trimmed(), Qt::CaseInsensitive) != 0 ||
            celda(kColImporte).trimmed().isEmpty())
            AgregaCheque(banco, cheque);
        return Regla::Acepta;
    }

    if (Igual(campo, "MP_BANCO")) {
        if (texto.isEmpty()) {
            if (esCheque()) {
                mensaje = QStringLiteral("Codigo de Banco: Se requiere un valor");
                return Regla::Rechaza;
            }
            return Regla::Acepta;
        }
        poner(kColBanco, gDB()
                             .DatosTabla(QStringLiteral("V_TA_BANCOS"), texto, QStringLiteral("DESCRIPCION"),
                                         QStringLiteral("IDBANCO"))
                             .toString());
        if (celda(kColBanco).trimmed().isEmpty()) {
            mensaje = QStringLiteral("Codigo de Banco Inexistente!!1");
            return Regla::Rechaza;
        }
        QString codigo, descripcion;
        if (ast::EsChequePropio(celda(kColCpte).trimmed(), codigo, QString(), descripcion)) {
            const QString cuenta = ast::ObtieneCuentaBanco(texto, false, false);
            if (!gDB().ExisteEnTabla(QStringLiteral("MA_CUENTAS"), cuenta, QStringLiteral("Codigo"))) {
                mensaje = QStringLiteral("El Banco Informado no es correcto!!");
                return Regla::Rechaza;
            }
        }
        return Regla::Acepta;
    }

    if (Igual(campo, "MP_VENCIMIENTO")) {
        if (texto.isEmpty()) {
            if (esCheque()) {
                mensaje = QStringLiteral("Campo Vencimiento: Se requiere una Fecha");
                return Regla::Rechaza;
            }
            return Regla::Acepta;
        }
        const std::optional<QDate> fecha = data::LeerFecha(texto);
        if (!fecha || !fecha->isValid()) {
            mensaje = QStringLiteral("Campo Vencimiento: Se requiere una Fecha");
            return Regla::Rechaza;
        }
        if (*fecha < QDate::currentDate())
            vb::MsgBox(QStringLiteral("Aviso: La Fecha Ingresada en Menor a la Fecha Actual"), vb::vbInformation,
                       QStringLiteral("Aviso!"));
        return Regla::Acepta;
    }

    encontrada = Igual(campo, "MP_DESCRIPCION");
    return Regla::Acepta;
}
