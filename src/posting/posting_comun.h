#pragma once
// Small helpers shared by the numbering procedures of this folder.
#include "app/configuracion.h"
#include "app/formatting.h"
#include "data/db_dll.h"
#include "data/sql_text.h"
#include "platform/ado/ado.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_util.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cmath>
#include <cstdint>

namespace posting {

inline constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

// A text between apostrophes, as every text value of a statement is written.
inline QString Quoted(const QString& texto) { return DB_Dll::SQLValue(texto, QStringLiteral("'")); }

inline QString Configuracion(const QString& clave) {
    QString auxiliar;
    return ModGlobal::Cfg(clave, auxiliar);
}

// The code of a voucher type as stored: right-aligned in 4 characters.
inline QString CodigoTipo(const QString& tc) { return libUtil().FormatearCodigo(tc.trimmed(), 4); }

// A column's value as text, Null as "".
inline QString Texto(ado::Recordset& rs, const QString& columna) {
    return libUtil().TextoDeValor(libUtil().ValorNoNulo(rs.value(columna)));
}

inline double Numero(ado::Recordset& rs, const QString& columna) {
    return libUtil().TextoADoble(libUtil().ValorNoNulo(rs.value(columna)));
}

// A column read as a flag: every value but the false words counts as true.
inline bool Bandera(ado::Recordset& rs, const QString& columna) {
    return ModGlobal::TextoABooleano(libUtil().ValorNoNulo(rs.value(columna)).toString(), true);
}

// A whole number written without leading zeros or decimals.
inline QString NumeroPlano(double valor) { return data::NumeroSQL(valor); }

// A whole number padded with zeros to `digitos`.
inline QString Rellenar(double valor, int digitos) {
    return QStringLiteral("%1").arg(static_cast<qint64>(std::nearbyint(valor)), digitos, 10, QLatin1Char('0'));
}

// A voucher number column (NUMERO) read as the number it holds, whatever
// width, leading zeros or blanks it was written with ('2', '00000002', ' 2'):
// compared so, a number never passes for another by the way it sorts as text.
// The embedded database's indexes of the numbered tables are keyed by this
// expression.
inline QString NumeroDeColumna(const QString& columna) { return QStringLiteral("ABS(") + columna + QLatin1Char(')'); }

// SQL condition: the voucher number column holds, as a number, one from `desde`
// to `hasta`. A range even for one number: SQLite seeks an index of the
// expression for a range of it, not for an equality.
inline QString NumeroEntre(const QString& columna, double desde, double hasta) {
    const QString n = NumeroDeColumna(columna);
    return n + QStringLiteral(" >= ") + NumeroPlano(desde) + QStringLiteral(" AND ") + n + QStringLiteral(" <= ") +
           NumeroPlano(hasta);
}

// A number for a 16-bit variable; beyond its range raises error 6.
inline int16_t Entero16(double valor) {
    const double redondeado = std::nearbyint(valor);
    if (redondeado < -32768.0 || redondeado > 32767.0) vb::RaiseOverflow();
    return static_cast<int16_t>(redondeado);
}

// Opens a read-only, forward-only recordset on the program's connection.
inline void AbrirLectura(const QString& sql, ado::Recordset& rs) {
    QString sentencia = sql;
    gDB().AbrirRecordset(sentencia, rs, &gDB().gCnn, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
}

}  // namespace posting
