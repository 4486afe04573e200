#pragma once
// File and data routines: file tests and copies, the accounting period of a
// date, account permissions, record existence, grid rows and the server's date.
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

namespace ado {
class Recordset;
}

namespace ModGlobal {

// True when the file opens for reading; double quotes in the path are ignored.
// A missing file, a folder or an empty path give False.
bool ExisteArchivo(const QString& ruta);
// The same test on the path exactly as given.
bool ArchivoAccesible(const QString& ruta);
// Copies `origen` to `destino` byte for byte. The copy is written under a
// temporary name beside the target and takes the target's name only when it is
// complete, so a failed copy leaves the target as it was. Sources of
// kLimiteCopia bytes or more are refused.
bool CopiarArchivo(const QString& origen, const QString& destino);
inline constexpr qint64 kLimiteCopia = qint64(1) << 29;

// The period (MV_EJERCICIOS.Periodo) whose range holds the date; 0 when none.
int16_t ObtienePeriodo(const QString& fecha);

// Whether `usuario` may use account `cuenta` under the account restriction of
// the configuration (gBloqueoCuentasActivo).
bool CuentaHabilitadaUsuario(const QString& usuario, const QString& cuenta);

// Whether `tabla` holds a row whose `columna` equals `valor` (or that matches
// `filtro` when it is not empty). `tipo` is the ADO type code of the value: 8
// text, 7 date, 3/4/5 number, any other the value as SQL. With `rs` the
// recordset is left open on the result.
bool ExisteRegistro(const QString& tabla, const QString& valor, const QString& columna, ado::Recordset* rs,
                    int tipo, const QString& filtro, bool soloLectura);

// Empties the cells of row `fila` from column `primeraColumna` to the last.
// Works on any grid that offers Cols() and setTextMatrix(row, col, text).
template <class Grilla>
void LimpiarFilaGrilla(Grilla& grilla, int fila, int primeraColumna) {
    for (int col = primeraColumna; col < grilla.Cols(); ++col) grilla.setTextMatrix(fila, col, QString());
}

// The database server's date and time to the second. Without an answer from
// the server: the configured "FECHAOPERHASTA" when gUtilizarFechaDia is set and
// the value is a date, else today's date. Never raises.
QDateTime FechaServidor();

// A date text as the operator and the configuration write it: day/month/year
// with "/", "-" or "." (two-digit years: below 30 is 20xx), or year-month-day,
// optionally followed by hh:mm[:ss]. Empty when the text is not a valid date.
std::optional<QDateTime> TextoAFecha(const QString& texto);

// The leading number of a text (blanks before it skipped, "." as the decimal
// point, an exponent allowed); 0 when the text does not begin with a number.
double ValorNumerico(const QString& texto);

// A number rounded to a 16-bit integer, halves to the even neighbour; error 6
// outside the range.
int16_t AEntero16(double valor);

}  // namespace ModGlobal
