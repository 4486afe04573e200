#pragma once
// The save of a payment order: one list of statements (receipt-book update,
// entry lines, voucher header, cost-centre rows, audit row) checked against the
// finished bank reconciliations and run as one transaction; then, with the print
// toggle pressed, the receipt rows.
#include "posting/actualizar_datos_ventana.h"

namespace FrmMvPagos {

// Saves the order the window holds. The outcome is left in the window:
// bError when the save failed or was refused (a configuration gap, cancelled
// cost centres, a finished reconciliation, a failed batch, an error the operator
// left on), bNumeroDuplicado too when the batch failed on a duplicate key so
// that the caller renumbers and saves again. An order that is not new is only
// told about. gCaja receives the order's cash box.
void ActualizarDatos(Ventana& ventana);

}  // namespace FrmMvPagos
