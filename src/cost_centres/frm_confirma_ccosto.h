#pragma once
// FrmConfirmaCCosto: the modal window "Confirmación de Centros de Costo" in which
// the operator confirms or edits the split of one accounting-entry line over cost
// centres. The grid FgCCosto holds one row per cost centre (column 0 "Línea",
// 1 "C.Costo", 2 "Descripción", 3 "Porcentaje", 4 "Importe"); cells are edited
// through the floating text box txtEdit2, which takes its field name, length and
// lookup tag from the column it edits (dynamic properties "DataField" and "Tag").
//
// Keys: F2 accepts (Aceptar), F5 looks a cost centre up, Esc (or closing the
// window) cancels. Enter, Up and Down in the editor run the cell rules and move
// between cells; Delete, End and Insert act on the grid's rows.
//
// The line collector (ClsCCosto) loads and checks a line's split without the
// window (RepartoCCosto); when the operator must see it, it creates one window,
// loads that split into it with CargarReparto and shows it modally through
// vb::ShowModal, then reads gCancelar and the statements of SCriptCCosto.
#include "cost_centres/reparto_ccosto.h"
#include "cost_centres/sentencias_ccosto.h"
#include "platform/vb/currency.h"

#include <QDialog>
#include <QString>
#include <memory>

class QComboBox;
class QFrame;
class QKeyEvent;
class QShowEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ado {
class Recordset;
}
namespace ui {
class Grid;
}

class FrmConfirmaCCosto : public QDialog {
    Q_OBJECT
public:
    // Loads the window: grid reset and list of distribution tables.
    explicit FrmConfirmaCCosto(QWidget* parent = nullptr);
    ~FrmConfirmaCCosto() override;

    // ---- Public state ---------------------------------------------------------
    bool gCancelar = false;     // the operator cancelled
    bool gHayCCostos = false;   // the last default load put rows into the grid
    QString CuentaCC;           // account of the line being distributed
    bool gErrorCampo = false;   // the last run of the cell rules refused the cell

    // ---- Controls -------------------------------------------------------------
    QLabel* LblTitulo;
    QLabel* lblCuenta;
    QLabel* lblImporte;
    QFrame* Line1;
    QComboBox* cboTablasDist;
    ui::Grid* FgCCosto;
    QLineEdit* txtEdit2;
    QLabel* LblMensaje;
    QPushButton* CmdAceptar;
    QPushButton* cmdConsultar;
    QPushButton* CmdCancelar;

    // ---- Default split --------------------------------------------------------
    // Loads the default split of a line; true when rows were loaded or the
    // account is marked USACCOSTOS = 1. Failures go to TratamientoErrores
    // ("CargarCcostos").
    bool CargarCcostos(const QString& Cuenta, vb::Currency Importe, const QString& Dist,
                       const QString& CCostoActual);
    // Takes a split loaded without the window: account, flags, labels, the
    // table's entry in the list, the rows, and the row its check stopped at.
    void CargarReparto(const RepartoCCosto& reparto);
    // Five columns, the header row only, headers and widths.
    void MSFLEX_InicializaCC();
    // The combo: an empty entry, then "CODIGO    - NOMBRE - CONCEPTO" per table.
    void CargarTablasDist();
    // Reloads the grid from the distribution table of the chosen entry.
    void cboTablasDist_Click();
    // Rows of an open recordset of cost centres (CCOSTO, PORCENTAJE) into the grid;
    // an empty recordset leaves the grid as it is.
    void CargarCcostosEdit(ado::Recordset& Rs);
    // Opens the first row of a table into the window's recordset.
    void AbrirRecordset(const QString& lTablaActiva);

    // ---- Statements and confirmation ------------------------------------------
    // The INSERT statements of the grid's rows that name a cost centre with a
    // positive percentage, last row first, each followed by CR LF.
    QString SCriptCCosto(const QString& Periodo, const QString& NumeroAsiento, const QString& DH,
                         const QString& TipoReg, const QString& Moneda, const QString& fecha,
                         const QString& Secuencia);
    // The same with the keys of the entry line the split belongs to (its
    // account is CuentaCC). The amounts written add up to the line total: the
    // last share takes a rounding difference below the acceptance limit.
    QString SCriptCCosto(const ModCCosto::ClaveLineaAsiento& Clave, const QString& Moneda, const QString& fecha);
    // True when the split must be shown to the operator.
    bool Pideconfirmacion();

    // ---- Cell rules and acceptance --------------------------------------------
    // Runs the rules of the editor's field on the current row.
    void CampoValida(QLineEdit* Texto);
    // Runs the cost-centre rules on every row; false at the first refused row.
    bool ValidarLineas();
    // Adds the percentages and amounts of all rows into the arguments; true when
    // the amounts add up to the line total within 0.5.
    bool Validato(vb::Currency& Porc, vb::Currency& Importe);
    void CmdAceptar_Click();
    void CmdCancelar_Click();
    void cmdConsultar_Click();

    // ---- Editing ---------------------------------------------------------------
    // Prepares the editor for a grid column (DataField, MaxLength, Tag).
    void TextPropiedades(QLineEdit* editor, int columna);
    // Opens the editor over the current cell for a typed character (32 for a
    // double click).
    void MsflexGridEdt(ui::Grid* grilla, QLineEdit* editor, int KeyCode);
    // Moves between cells after Enter, Escape, Up or Down in the editor.
    void EditKeyCode(ui::Grid* grilla, QLineEdit* editor, int KeyCode, int Shift);
    // The grid's own keys: Delete, End, Insert.
    void MsflexKey(ui::Grid* grilla, int& KeyCode);
    // Resets the grid (error 5 ignored, others reported as "Inicializa").
    void Inicializa();

    // 1-based position of a name in a separated list (see ModCCosto::PosicionEnLista).
    static int PosicionEnLista(const QString& texto, const QString& buscado, const QString& separador);

    // Escape and the close box cancel.
    void reject() override;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    // The window opens with the keyboard in the grid: on the row the load's check
    // refused, else on the first line's percentage.
    void showEvent(QShowEvent* evento) override;

private:
    // The checks and the closing of Aceptar.
    void AceptarLineas();
    void AgregarFilaTabla(const QString& ccosto, const QString& porcentaje, const QString& importe);
    vb::Currency TotalLinea() const;
    // Narrows the description, down to a few letters, while the shares' columns
    // need more room than the grid has.
    void AjustarDescripcion();
    // Widens the line's total label to show its text whole, taking the room
    // from the account's label.
    void AjustarEtiquetaImporte();
    // Writes the visible editor's text into the current cell and hides it.
    void CerrarEditor();
    void EditorKeyDown(int KeyCode);
    // The editor's keys; true when the key is consumed.
    bool EditorTecla(QKeyEvent* evento);
    void Desplazar(ui::Grid* grilla);
    void ReglaPorcentaje(const QString& valor);
    void ReglaImporte(const QString& valor);
    void ReglaCCosto(const QString& valor);
    void Rechazar(const QString& mensaje);

    std::unique_ptr<ado::Recordset> rs_;
    bool validarEditor_ = false;
    bool aceptando_ = false;  // CmdAceptar_Click is running
};
