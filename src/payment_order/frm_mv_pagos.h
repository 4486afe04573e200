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
class Grilla;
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
    QLabel* Label1 = nullptr;
    ui::Grilla* MSFlexGrid2 = nullptr;        // the payment grid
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
    // Events of the editor and the grid that the window's key preview did not
    // take; true when the event is consumed.
    bool EventoEditor(QObject* objeto, QEvent* evento);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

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
    Regla ReglaFormato(QLineEdit* control, const QString& texto, int digitos);
    Regla ReglaLetra(QString& mensaje);
    void HabilitarNumeracion();

    bool cerrando_ = false;
};
