#pragma once
// The payment grid's layout: its 18 columns with their order, titles and widths,
// and which of them are hidden. Everything else addresses the columns by the
// indices defined here.
class QWidget;

namespace ui {
class Grid;
}

namespace ModMediosDePago {

// Columns of the payment grid. 9 to 17 are hidden: their cells are read and
// written like any other.
enum ColumnaGrillaPagos : int {
    kColCpte = 0,             // the payment-means account as typed (its optional code)
    kColDescripcion = 1,      // the account's description
    kColCodBanco = 2,         // bank code
    kColBanco = 3,            // bank name
    kColSerie = 4,            // cheque series
    kColNumero = 5,           // cheque or document number
    kColVencimiento = 6,      // due date
    kColImporte = 7,          // amount in local currency
    kColClearing = 8,         // clearing days
    kColSocioNro = 9,         // card member number
    kColCuponNro = 10,        // card coupon number
    kColCuotas = 11,          // card instalments
    kColAutorizacion = 12,    // card authorisation
    kColObservaciones = 13,   // card remarks
    kColAuxCuentaOrigen = 14, // origin account of a portfolio cheque
    kColAuxMedioDePago = 15,  // payment-means kind of the line
    kColMoneda = 16,          // currency code of a foreign-currency line
    kColCotizacion = 17,      // quote that converted that line
};
inline constexpr int kColumnasGrillaPagos = 18;

// Lays the payment grid out empty: the titles in row 0 and one empty data row.
// Widths are those of sample strings of capital X in the window's font, a wider
// set when the grid is wider than 8000 twips. A failing step goes to the
// database error reporter with the number of the column step reached; its answer
// retries the step (4), goes on (5) or leaves the layout where it stopped.
void InicializaGridsMP(ui::Grid& grilla, const QWidget& ventana);

}  // namespace ModMediosDePago
