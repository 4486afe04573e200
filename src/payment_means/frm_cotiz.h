#pragma once
// FrmCotiz: the modal dialog "Ingrese Moneda y Cotización" that values a
// payment line in a foreign currency. It shows the line's currency (the list of
// TA_MONEDAS), the day's quote and the quantity of that currency, recomputes the
// amount in local currency (quantity times quote) and, on Aceptar, checks the
// quote. The numeric keypad beside the boxes writes into the box that last had
// the focus. The dialog closes only through its two buttons. A quote is taken
// only as it can be stored: above zero, up to the largest amount and with at
// most four decimals; any other is refused by name, as is a quantity with more
// than four. The quote and quantity boxes select their text when they take the
// focus, so that what is typed replaces the value proposed.
//
// ModMediosDePago::PideCotizacion drives it: it fills the boxes, shows the
// dialog and reads the results back from the boxes.
#include "platform/vb/currency.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <cstdint>
#include <optional>

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class UCTecladoNum;

class FrmCotiz : public QDialog {
    Q_OBJECT
public:
    // Loads the window: the per-window set-up and the currency list.
    explicit FrmCotiz(QWidget* parent = nullptr);

    // Set by Aceptar: the chosen currency code and the quote of the quote box.
    QString Moneda;
    vb::Currency Cotizacion;
    // True once Cancelar has been pressed.
    bool cancelar = false;
    // The date of the quote, set by the driver.
    QDate FechaAsiento;

    QFrame* Frame1;
    QComboBox* CmbMoneda;  // each entry carries its CODIGO as item data
    QLineEdit* TxtCotiz;
    QLineEdit* TxtCantidad;
    QLineEdit* TxtImporte;
    QPushButton* CmdOK;
    QPushButton* CmdCancelar;
    UCTecladoNum* UCTecladoNum1;

    // Amount box = quantity times quote, with the configured decimals; emptied
    // when the product is beyond the largest amount (vb::Currency::MaxStored).
    void ObtieneTxtImporte();
    // Quantity times quote as the amount box shows it; nothing when it is beyond
    // the largest amount.
    std::optional<vb::Currency> Importe() const;
    // Fills the currency list from TA_MONEDAS, in the order of the codes, and
    // selects the first entry. A failure ends the filling silently.
    void CargarMonedas();
    // Selects the entry of a currency code; raises error 380 when the list has
    // no such currency.
    void SeleccionarMoneda(int codigo);
    // The code of the selected entry (0 when none is selected).
    int CodigoSeleccionado() const;
    // Which box the keypad writes into: 1 quote, 2 quantity, 3 amount; 0 until one
    // of them has had the focus.
    int16_t campoDestino() const { return CampoDestino; }

    // Esc and the window's close request do nothing: only the buttons close it.
    void reject() override;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void CmdOK_Click();
    void CmdCancelar_Click();
    void UCTecladoNum1_CambioImporte(const QString& valor);
    void UCTecladoNum1_ImporteAceptado();
    void AlRecibirFoco(QLineEdit* caja);
    void AlPerderFoco(QLineEdit* caja);

    int16_t CampoDestino = 0;
    // The box a click has just given the focus to, until that click arrives.
    QLineEdit* seleccionPorClic_ = nullptr;
};

namespace ModMediosDePago {

// Asks the operator for the quote of a foreign-currency line. In: the account's
// currency code, the line's quantity and amount and the date of the quote (a
// date in the regional short format); `cotizacion` is not read. The dialog opens
// with the currency fixed and the day's quote (ModGlobal::ObtenerCotizacion)
// prefilled; a quote that cannot be read leaves the quote box empty for the
// operator to fill.
// Returns true after Aceptar, with the currency code, the quote, the quantity
// and the amount as the dialog holds them. After Cancelar, or when a failing
// step (reported through gDB().TratamientoErrores, "PideCotizacion") makes the
// procedure leave, it returns false and the four texts stay as they were passed.
bool PideCotizacion(QString& moneda, QString& cotizacion, QString& cantidad, QString& importe, QString& fecha);

}  // namespace ModMediosDePago
