#pragma once
// The payment footer of invoices (the cash and card amounts of the receipt that
// settled them) and the printing of a voucher's accounting entries.
#include "platform/vb/currency.h"

#include <QString>

namespace ModGlobal {

// Finds the receipt that settled the invoice `tc` / `idComprobante` (type "CBFP"
// for "FP", "CBCT" otherwise) and sums its cash ("EF") and card ("TJ") lines,
// debits adding and credits subtracting. A description is the account's own
// while every line of that kind is on one account, else "EFECTIVO" / "TARJETA".
// Without a receipt or such lines: 0 and "". Failures reach the caller.
void ObtieneMediosCobroAplicados(const QString& tc, const QString& idComprobante, vb::Currency& efectivo,
                                 vb::Currency& tarjeta, QString& descEfectivo, QString& descTarjeta);

// The "PieDePagina" formula of the invoice footer: the cash amount always, the
// card amount only when it is not 0, written with the regional decimal separator.
QString FormulaPieDePagina(const QString& descEfectivo, vb::Currency efectivo, const QString& descTarjeta,
                           vb::Currency tarjeta);

// Prints every entry of the voucher dated `fecha`, one report each on the screen
// (with cost centres when `conCentroCosto`). Failures reach the caller.
void ImprimirAsientosComprobante(const QString& tc, const QString& idComprobante, const QString& fecha,
                                 bool conCentroCosto);

}  // namespace ModGlobal
