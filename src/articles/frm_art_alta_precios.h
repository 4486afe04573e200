#pragma once
// Keeps cost, margin and sale price of the article window consistent.
#include "articles/frm_art_alta_estado.h"

namespace FrmArtAlta {

// With `porUtilidad`, or for the field "Costo": the sale price from cost and
// margin (VAT added when the window's prices include it), shown with the
// configured decimals and kept in gUltimoPrecio. For the field "Precio" without
// `porUtilidad`: the margin from the price (VAT taken out first) and the cost.
// Field names ignore letter case; a step that fails (overflow, division by zero)
// is skipped silently.
void CalcularPrecio(Ventana& v, const QString& campo, bool porUtilidad);

// Why the value typed in the box "Costo", "Precio" or "TasaIVA" cannot be stored
// as it stands, in words for the operator: not a number, beyond the largest
// amount (a rate: outside 0 to 100), more than the four decimals an amount
// keeps, a negative sale price; "" when it can (a blank box included).
QString ErrorDeImporte(const QString& campo, const QString& texto);

}  // namespace FrmArtAlta
