#pragma once
// Business lookups of ModGlobal: the quote of a currency for a date, an account
// by its code or its alternative code, and whether a VAT rate is one of the
// configured rates. They keep no state. Codes and dates reach the statements
// only as quoted SQL literals.
#include "platform/vb/currency.h"

#include <QString>
#include <optional>

namespace ado {
class Recordset;
}

namespace ModGlobal {

// The quote of currency `moneda` (its number 1 to 5 as text; trimmed in place)
// for `fechaHora` (a date-time text; a blank one becomes today's date in the
// regional short format, in place), from ta_cotizacion:
//   - a blank currency: 1, without reading the table;
//   - a row at exactly that date-time: the rate of currency "2" to "5" (matched
//     as text), 1 for any other currency text;
//   - otherwise the latest row before it: the rate of the currency's number 1 to 5;
//     without such a row, 1.
// A quote that cannot be read (the table cannot be opened, the rate is Null, or
// the currency has no column) is reported and gives nothing, never a rate of 0;
// the table's own failure is reported by the recordset layer.
std::optional<vb::Currency> ObtenerCotizacion(QString& moneda, QString& fechaHora);

// Looks an account of MA_CUENTAS up by `codigo` (as given, untrimmed): first by
// CodigoOpcional when `porCodigoOpcional` is set, else by Codigo, then by the
// other column. Found by Codigo: `codigo` becomes the stored Codigo. Found by
// CodigoOpcional after Codigo found nothing: `codigo` becomes the account's Codigo
// and `porCodigoOpcional` True. Found by Codigo after CodigoOpcional found
// nothing: both stay. `rs`, when given, is the recordset the search opens (on
// the account's row, or empty); `soloLectura` opens it forward-only read-only,
// else dynamic optimistic. Errors go to ModGlobal::MensajeError (Abort, Retry,
// Ignore); leaving gives False.
bool BuscarCuenta(QString& codigo, ado::Recordset* rs, bool soloLectura, bool& porCodigoOpcional);

// Whether the rate (percent, compared to four decimals) equals one of the
// configured rates "PIVA", "PIVAREC", "PIVADIF", "PIVADIF1", "PIVADIF2"; a
// missing key counts as 0. Failures reach the caller.
bool EsAlicuotaIvaValida(float alicuota);

}  // namespace ModGlobal
