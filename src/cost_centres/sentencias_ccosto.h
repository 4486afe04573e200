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

}  // namespace ModGlobal

namespace ModCCosto {

// Placeholders of a save's statement list.
inline constexpr const char* kMarcaAsiento = "@@@@9999";
inline constexpr const char* kMarcaSecuencia = "@@@@8888";

// The keys of one accounting-entry line of MV_ASIENTOS. The rows of the line's
// cost-centre split carry the same keys in the same columns of
// MV_ASIENTOSCCOSTO: a split row belongs to the entry line whose keys it holds.
// The entry's writer, the split's writer and every reader of the split take the
// keys from here.
struct ClaveLineaAsiento {
    QString periodo;        // PERIODO: the accounting year of the voucher's date
    int mesOperativo = 0;   // MES_OPERATIVO; 0 in a split row: the month of its date
    QString tipoReg;        // TIPO_REG: the register type of the entry
    QString numeroAsiento;  // [NUMERO ASIENTO], written bare (a number or a placeholder)
    QString cuenta;         // CUENTA
    QString debeHaber;      // [DEBE-HABER]
    QString secuencia;      // SECUENCIA: the line's own, written bare (a number or a placeholder)
    bool operator==(const ClaveLineaAsiento&) const = default;
};

// The condition that picks the split rows of one entry line out of
// MV_ASIENTOSCCOSTO: every key equal. Without `conSecuencia` the line's sequence
// is left out; an empty side leaves the side out.
QString CondicionFilasDeLinea(const ClaveLineaAsiento& clave, bool conSecuencia = true);

// The join of a split row (table or alias `ccosto`) and its entry line (`asiento`):
// every key column of the one equal to the same column of the other.
QString UnionConLineaAsiento(const QString& ccosto, const QString& asiento);

// One row of MV_ASIENTOSCCOSTO: the keys of its entry line and the share.
// `porcentaje` and `importe` are written as plain numbers; the texts are quoted.
// A key without a month takes the month of `fecha`; a date that cannot be read
// then raises error 13.
struct FilaCCosto {
    ClaveLineaAsiento clave;
    QString moneda;
    QString fecha;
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
