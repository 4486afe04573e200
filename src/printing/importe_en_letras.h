#pragma once
// Amounts in Spanish words, as printed vouchers carry them ("mil doscientos Pesos
// con 50/100"). Pure text functions: no database, file or window.
#include <QString>

namespace ModGlobal {

// The whole number of `numero` in words, lower case, single blanks between words
// ("un millón quinientos mil", "menos mil doscientos treinta y cuatro"). The text
// is read as a number under the regional settings; a text that cannot be read,
// and any value below 1 in absolute value, gives "cero". A fraction is dropped.
// Whole numbers beyond the thousands of millions go on with "billón"/"billones"
// (one billón being a million millions).
QString NumeroEnLetras(const QString& numero);

// The amount text (regional decimal separator, blanks ignored) in words: the
// whole part, the currency word between single blanks and the cents as
// "con NN/100" (the first two decimals, cut, never rounded). A non-zero `ancho`
// fits the words into exactly that many characters (blank-filled or cut); an
// amount without decimals gets " con 00/100" after the fitted field. A blank
// currency word leaves a single blank between the words and the cents.
QString ImporteEnLetras(const QString& importe, int ancho = 0, const QString& moneda = {});

}  // namespace ModGlobal
