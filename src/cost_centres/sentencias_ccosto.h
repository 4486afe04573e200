#pragma once
// Pieces shared by the cost-centre line collector and the cost-centre window:
// the INSERT statement of one MV_ASIENTOSCCOSTO row, the position of a name in a
// separated list, and the module's cost-centre sequence counter.
#include <QString>
#include <QVariant>
#include <cstdint>

namespace ModGlobal {

// The cost-centre sequence counter: 0 when the program starts; -1 asks the
// statement builder not to count.
extern int16_t gSecuenciaCC;

// Tests: the globals of this file back to their value at program start.
void ResetGlobalsCCosto();

}  // namespace ModGlobal

namespace ModCCosto {

// Placeholders of a save's statement list.
inline constexpr const char* kMarcaAsiento = "@@@@9999";
inline constexpr const char* kMarcaSecuencia = "@@@@8888";

// One row of MV_ASIENTOSCCOSTO. `numeroAsiento` and `secuencia` go in bare (they
// may be placeholders); `porcentaje` and `importe` are written as plain numbers;
// the other texts are quoted. MES_OPERATIVO is the month of `fecha`; a date that
// cannot be read raises error 13.
struct FilaCCosto {
    QString periodo;
    QString numeroAsiento;
    QString debeHaber;
    QString tipoReg;
    QString moneda;
    QString fecha;
    QString cuenta;
    QString secuencia;
    QString ccosto;
    QVariant porcentaje;
    QVariant importe;
};
QString SentenciaCCosto(const FilaCCosto& fila);

// Joins statements last first, each followed by CR LF ("" for none).
QString UnirUltimaPrimero(const QStringList& sentencias);

// The 1-based position of `buscado` among the trimmed items of `texto` cut at
// `separador` (letter case ignored). When no item before the last matches, the
// position of the last item is returned without comparing it; "" gives 0.
int PosicionEnLista(const QString& texto, const QString& buscado, const QString& separador);

// The column list and the value list of an INSERT statement into
// MV_ASIENTOSCCOSTO, each without its opening parenthesis.
struct PartesSentencia {
    QString columnas;
    QString valores;
};
PartesSentencia PartirSentencia(const QString& sentencia);

// The value of column `columna` in a statement split by PartirSentencia,
// trimmed and without apostrophes.
QString ValorDeColumna(const PartesSentencia& partes, const QString& columna);

}  // namespace ModCCosto
