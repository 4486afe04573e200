#pragma once
// Text, number and date formatting of the global routines: amounts for display,
// yes/no texts, separated fields and the date patterns of logged times.
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace ModGlobal {

// The amount (a text, or a number) for display with `decimales` decimals:
//   -3 the text unchanged; -1 the configured gCantidadDecimales; 0 the regional
//   currency digits (also for -1 with an empty or zero configuration); -2 none;
//   any other value that many decimals.
// The amount is read through LibUtil::TextoAMoneda, rounded to even, and written
// with the regional decimal separator and, when `separadorMiles` is set, the
// regional thousands separator. Raises error 5 when the number of decimals ends
// up negative.
QString FmtMoneda(const QVariant& importe, int decimales, bool separadorMiles);

// The decimals an amount keeps once FmtMoneda has written it with the
// configured decimals (-1): those it writes, up to the four of an amount.
// Raises error 5 as FmtMoneda does.
int DecimalesDeImporte();

// The largest amount that is stored (vb::Currency::MaxStored), with the
// configured decimals and thousands separators: the figure the refusals of a
// larger amount name.
QString ImporteMaximo();

// The text compared, upper-cased and untrimmed, with fixed words: with a True
// default only "FALSE", "FALSO", "0", "NO" and "N" give False; with a False default
// only "TRUE", "VERDADERO", "1", "SI" and "S" give True.
bool TextoABooleano(const QString& texto, bool porDefecto);

// The field at `posicion` (from 1), trimmed, of the trimmed text split at
// `separador` (letter case ignored). A separator at the end adds no field; a
// position outside the fields gives "".
QString ObtenerCampo(const QString& texto, int posicion, const QString& separador);

// Date patterns of logged times, in the platform's notation: dd day, mm month
// (minutes after hh), yy two-digit year, hh hour of the 24-hour clock.
QString FormatoFechaHora();  // "dd/mm/yy hh:mm"
QString FormatoFecha();      // "dd/mm/yy"
QString FormatoHora();       // "hh:mm"

// A date and time written with a pattern in that notation: d dd, m mm (month, or
// minutes after h/hh or before s/ss), yy yyyy, h hh, n nn (minutes), s ss; any
// other character is copied.
QString FormatearFecha(const QDateTime& momento, const QString& patron);

}  // namespace ModGlobal
