#pragma once
// FrmMvPagos: the program's main window, where payment orders are entered. Its
// load starts the program; its header fields, payment grid and toolbar drive the
// order from the supplier account to the save. The window's state members and
// the procedures that need no widget (the save, the save-and-retry loop, the
// voucher number, the totals) are those of FrmMvPagosDatos, its base; the header
// fields, grid, cash box and print toggle are bound to the controls here.
#include "posting/frm_mv_pagos_datos.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QStatusBar;
class QToolBar;
class Utilvex;

namespace ui {
class Grid;
}

class FrmMvPagos : public QMainWindow, public FrmMvPagosDatos {
    Q_OBJECT
public:
    explicit FrmMvPagos(QWidget* parent = nullptr);
    ~FrmMvPagos() override;

    // ---- Controls (object names as the window's own) ----
    Utilvex* Utilvex1 = nullptr;
    QToolBar* TbarImp = nullptr;
    QAction* BotonImprimirAccion = nullptr;  // the two-state button "Imprimir" of TbarImp
    QLabel* Label2 = nullptr;
    QGroupBox* FrmEnc = nullptr;              // the header frame
    QList<QLineEdit*> txtFieldsControles;     // the header fields, in index order; each carries "DataField" and "Tag"
    QComboBox* cboCajaControl = nullptr;      // the cash boxes
    QLabel* lblNumeroCambiado = nullptr;      // beside the number: the book's number replaced, and why
    QLabel* Label1 = nullptr;
    ui::Grid* MSFlexGrid2 = nullptr;        // the payment grid
    QLineEdit* txtEdit2 = nullptr;            // the grid's floating cell editor
    QStatusBar* StatB = nullptr;
    QList<QLabel*> StatBPaneles;              // panels 1 to 5 of the status bar: StatBPaneles[n - 1]

    // The control last used for editing; the lookup works on it.
    QPointer<QWidget> ControlActivo;
    // The Tag of the control that the rule engine is working on, trimmed.
    QString Tag;

    // Header field by DataField (letter case ignored); nullptr when none.
    QLineEdit* Campo(const QString& dataField) const;
    // Text of a status-bar panel (1-based).
    QString Panel(int n) const;
    void setPanel(int n, const QString& texto);

    // ---- The window, its states and the toolbar words ----
    void Form_Load();
    // The load after the program's start-up: skin, form set-up, payment-order
    // mode, the window's recordset, the idle state, the print toggle, the cash boxes.
    void CargarFormulario();
    void Form_KeyDown(int& KeyCode, int Shift);
    void Form_Unload(int& Cancel);
    void Utilvex1_click(const QString& BTag);
    void Inicializa() override;
    void DetalleOn(bool Off);
    void CargarCajas();
    void AbrirRecordset(const QString& lTablaActiva);

    // ---- Header fields, print toggle, validation before a save ----
    void txtFields_GotFocus(int Index);
    void txtFields_LostFocus(int Index);
    void txtFields_KeyDown(int Index, int& KeyCode, int Shift);
    void txtFields_KeyPress(int Index, int& KeyAscii);
    void txtFields_MouseDown(int Index, int Button);
    void txtFields_Validate(int Index, bool& Cancel);
    void TbarImp_ButtonClick();
    bool DatosValidos() override;
    void FocoCuenta() override;
    void MostrarTotal(const QString& total) override;
    void MostrarNumeroCambiado(const QString& texto) override;

    // ---- The rule engine ----
    // Applies the rules of the control's DataField to its text; the outcome is
    // left in bError.
    void CampoValida(QLineEdit* control);

    // What a rule decided.
    enum class Regla {
        Acepta,   // accepted: the engine's tail recomputes the totals
        Rechaza,  // refused: the engine shows the message
        Termina,  // accepted, the engine ends at once (no totals)
    };
    // The rules of the payment-grid cells (DataField "MP_..."): the current grid
    // row's cells, the editor's trimmed text; `encontrada` False when the name
    // has no grid rule.
    Regla ReglaGrilla(QLineEdit* control, const QString& campo, const QString& texto, QString& mensaje,
                      bool& encontrada);

    // ---- The payment grid and its editor ----
    void InicializaGrids();
    void TextPropiedades(QLineEdit* Texto, int Columna);
    // The lookup of ControlActivo, by its Tag; then the control's own Enter handling.
    void CmdConsultar();
    // True while the floating editor is shown over a cell.
    bool EditorAbierto() const;
    // True when the editor opens on that cell for its row's kind.
    bool CeldaEditable(int fila, int columna) const;
    // Events of the editor and the grid that the window's key preview did not
    // take; true when the event is consumed.
    bool EventoEditor(QObject* objeto, QEvent* evento);

    // Opens the editor over the grid's current cell when the cell may be edited
    // for its row kind; KeyAscii is the character that asked for it (32 for a
    // double click): 0 to 32 seed the editor with the cell's text, any other
    // character replaces it.
    void MsflexGridEdt(ui::Grid* MSFlexGrid, QLineEdit* Edt, int KeyAscii);
    // An accepted key of the editor: Enter commits the cell and moves to the next
    // cell of the row kind, Esc drops the text, Up and Down move a row.
    void EditKeyCode(ui::Grid* MSFlexGrid, QLineEdit* Edt, int KeyCode, int Shift);
    // Insert and Delete on the grid.
    void MsflexKey(ui::Grid* MSFlexGrid, int KeyCode);
    // Removes data row Enfila, or blanks it when it is the only one; the totals
    // follow unless a save is running.
    void CpteMPVaciaLinea(int Enfila);
    void PagoCpteMPVaciaLinea(int Enfila);
    // True when a data row other than the current one holds the same bank,
    // series and number (each compared on its own, trimmed, letter case
    // ignored); Enfila receives the first such row. Tco is not used.
    bool PagoCpteMPDuplicado(const QString& Tco, const QString& Banco, const QString& Serie, const QString& Numero,
                             int& Enfila);
    bool CpteMPDuplicado(const QString& Tco, const QString& Banco, const QString& Serie, const QString& Numero,
                         int& Enfila);
    // Empties the cells of row Fila from column Desde on.
    void BlanqueaFila(ui::Grid* MSFlexGrid, int Fila, int Desde);
    // Fills the current row from the portfolio cheque of bank CodBanco and
    // identifier NroCheque ("series-number"). False when the portfolio has no
    // such cheque or another row already holds it (the operator is told which;
    // the current row is left as it was). A cheque whose identifier or data are
    // incomplete raises error 94 before any cell is written.
    bool AgregaCheque(const QString& CodBanco, const QString& NroCheque);
    // Adds an imputation row for a pending credit voucher of the supplier. With
    // Rapido the row comes from LrTmp, without duplicate test or totals.
    void AgregaGridMP(const QString& Tco, const QString& Suc, const QString& Nro, const QString& letra, bool Rapido,
                      ado::Recordset* LrTmp = nullptr);
    // Before a save, ahead of the checks of the grid's cells: an edit still open
    // in the grid goes through its cell's rule into the cell (False when refused);
    // then, after fresh totals, False with a message when the order's total is
    // not above zero (no entry may lack its supplier line).
    bool TotalValido();

    // Events of the grid and of its editor.
    void MSFlexGrid2_Click();
    void MSFlexGrid2_EnterCell();
    void MSFlexGrid2_LeaveCell();
    void MSFlexGrid2_GotFocus();
    void MSFlexGrid2_DblClick();
    void MSFlexGrid2_KeyDown(int& KeyCode, int Shift);
    void MSFlexGrid2_KeyPress(int& KeyAscii);
    void txtEdit2_GotFocus();
    void txtEdit2_KeyPress(int& KeyAscii);
    void txtEdit2_KeyDown(int& KeyCode, int Shift);

    // The date last chosen in the calendar.
    QString FechaCalendario;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    std::vector<std::function<void()>> PasosCarga();
    void CrearControles();
    void EnlazarControles();
    int IndiceDe(QObject* objeto) const;
    // The closing steps of every toolbar word.
    void CerrarPalabra();
    // Header rules.
    Regla ReglaFecha(QLineEdit* control, const QString& texto, QString& mensaje);
    Regla ReglaCuenta(QLineEdit* control, const QString& texto, QString& mensaje);
    Regla ReglaFormato(QLineEdit* control, const QString& texto, int digitos, const QString& nombre,
                       QString& mensaje);
    Regla ReglaLetra(QLineEdit* control, QString& mensaje);
    void HabilitarNumeracion();

    bool cerrando_ = false;
    // A toolbar word is running (Utilvex1_click, until its closing steps).
    bool palabraEnCurso_ = false;
    // The supplier account the order in hand was filled for (name, concept, number,
    // an empty grid); empty while idle.
    QString cuentaDeLaOrden_;
    // Set by the idle state (DetalleOn(False)): the grid then takes no input.
    bool ocioso_ = false;
    // Keys typed ahead were dropped since the last toolbar word started; the status bar says so.
    bool teclasDescartadas_ = false;
    // Before a toolbar word: ControlActivo becomes the control that has the focus.
    void ControlDeLaPalabra();

    // Grid editor.
    void ConectarGrilla();
    // Sizes the window to show every column of its grid, within the screen.
    void AjustarTamano();
    // The window's minimum size: every header field and toolbar button shown.
    void FijarTamanoMinimo();
    void CrecerConLaGrilla();
    void ColocarEditor();
    void SiguienteFila();
    // Puts the editor's text into the current cell and hides the editor. Text that
    // no rule has accepted yet is checked first; refused text is dropped.
    void CerrarEditor(bool recalcular);
    // Hides the editor; its text is dropped.
    void DescartarEditor();
    void SoltarFocoEditor();
    bool grillaConectada_ = false;
    bool tamanoAjustado_ = false;
    bool cerrandoEditor_ = false;
    std::optional<QString> textoAceptado_;  // the editor's text as the cell rule last accepted it
};
