/*
 * Builds the SQL text that ties a cost-centre split row to its entry line, and reads values back
 * out of such text. The seven-entry key table drives both the row filter (CondicionFilasDeLinea)
 * and the join (UnionConLineaAsiento). SentenciaCCosto writes one INSERT into MV_ASIENTOSCCOSTO,
 * and UnirUltimaPrimero joins a list of them in reverse. PartirSentencia and ValorDeColumna work
 * the other way: they pull a value out of an INSERT by matching a column's position in the column
 * list to the same position in the value list.
 */
#include "cost_centres/sentencias_ccosto.h"

#include "app/archivos_datos.h"
#include "app/formatting.h"
#include "data/db_dll.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_util.h"

#include <QStringList>

namespace ModGlobal {

int16_t gSecuenciaCC = 0;

}  // namespace ModGlobal

namespace ModCCosto {

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;

QString Texto(const QString& valor) { return DB_Dll::SQLValue(valor, QStringLiteral("'")); }

QString Numero(const QVariant& valor) { return DB_Dll::SQLValue(valor, QStringLiteral("@")); }

// This is called only when the key carries no month; a date that TextoAFecha cannot read raises
// error 13 rather than writing a wrong month.
int MesDe(const QString& fecha) {
    const auto momento = ModGlobal::TextoAFecha(fecha);
    if (!momento) throw vb::VbError(vb::kTypeMismatch, QStringLiteral("Type mismatch"));
    return momento->date().month();
}

}  // namespace

namespace {

// The key columns, as both tables name them, and whether each is written bare.
struct ColumnaClave {
    const char* nombre;
    bool bare;
    QString (*valor)(const ClaveLineaAsiento&);
};
// The order of this table is the order of the conditions in both the filter and the join. Entries
// marked bare go through SQLValue with "@"; the others go through Texto.
const ColumnaClave kColumnasClave[] = {
    {"PERIODO", false, [](const ClaveLineaAsiento& c) { return c.periodo; }},
    {"MES_OPERATIVO", true, [](const ClaveLineaAsiento& c) { return QString::number(c.mesOperativo); }},
    {"TIPO_REG", false, [](const ClaveLineaAsiento& c) { return c.tipoReg; }},
    {"[NUMERO ASIENTO]", true, [](const ClaveLineaAsiento& c) { return c.numeroAsiento; }},
    {"CUENTA", false, [](const ClaveLineaAsiento& c) { return c.cuenta; }},
    {"[DEBE-HABER]", false, [](const ClaveLineaAsiento& c) { return c.debeHaber; }},
    {"SECUENCIA", true, [](const ClaveLineaAsiento& c) { return c.secuencia; }},
};

bool EsSecuencia(const ColumnaClave& columna) { return qstrcmp(columna.nombre, "SECUENCIA") == 0; }
bool EsLado(const ColumnaClave& columna) { return qstrcmp(columna.nombre, "[DEBE-HABER]") == 0; }

}  // namespace

// For example, with an empty side and no sequence, the result is five conditions joined by AND:
// PERIODO, MES_OPERATIVO, TIPO_REG, [NUMERO ASIENTO] and CUENTA. A month of 0 is still compared as
// 0.
QString CondicionFilasDeLinea(const ClaveLineaAsiento& clave, bool conSecuencia) {
    QStringList condiciones;
    for (const ColumnaClave& columna : kColumnasClave) {
        if (EsSecuencia(columna) && !conSecuencia) continue;
        const QString valor = columna.valor(clave);
        if (EsLado(columna) && valor.isEmpty()) continue;
        condiciones << QLatin1String(columna.nombre) + QStringLiteral(" = ") +
                           (columna.bare ? DB_Dll::SQLValue(valor, QStringLiteral("@")) : Texto(valor));
    }
    return condiciones.join(QStringLiteral(" AND "));
}

// Unlike the filter, this never skips a column. For example, ("C", "A") gives all seven "C.X =
// A.X" pairs.
QString UnionConLineaAsiento(const QString& ccosto, const QString& asiento) {
    QStringList condiciones;
    for (const ColumnaClave& columna : kColumnasClave)
        condiciones << ccosto + QLatin1Char('.') + QLatin1String(columna.nombre) + QStringLiteral(" = ") + asiento +
                           QLatin1Char('.') + QLatin1String(columna.nombre);
    return condiciones.join(QStringLiteral(" AND "));
}

QString SentenciaCCosto(const FilaCCosto& fila) {
    const ClaveLineaAsiento& clave = fila.clave;
    const int mes = clave.mesOperativo > 0 ? clave.mesOperativo : MesDe(fila.fecha);
    // These values must stay in the same order as the column list below. numeroAsiento and
    // secuencia go in as they stand, unquoted, so a placeholder stays literal in the text.
    const QStringList valores = {Texto(clave.periodo),
                                 clave.numeroAsiento,
                                 Texto(clave.debeHaber),
                                 Texto(clave.tipoReg),
                                 Texto(fila.moneda),
                                 Texto(fila.fecha),
                                 QString::number(mes),
                                 Texto(clave.cuenta),
                                 clave.secuencia,
                                 Texto(fila.ccosto),
                                 Numero(fila.porcentaje),
                                 Numero(fila.importe)};
    return QStringLiteral("INSERT INTO MV_ASIENTOSCCOSTO (") +
           QStringLiteral("PERIODO,[NUMERO ASIENTO],[DEBE-HABER],Tipo_Reg,Moneda,Fecha,") +
           QStringLiteral("MES_OPERATIVO,CUENTA,SECUENCIA,CCosto,Porcentaje,Importe)") + QStringLiteral(" VALUES (") +
           valores.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Blank or whitespace-only statements are left out, so an empty list, or a list of blanks, gives
// "".
QString UnirUltimaPrimero(const QStringList& sentencias) {
    QString resultado;
    for (auto it = sentencias.crbegin(); it != sentencias.crend(); ++it)
        if (!it->trimmed().isEmpty()) resultado += *it + QStringLiteral("\r\n");
    return resultado;
}

// For example, in "A, B, C", "B" is found at 2. "X" gives 3, because the last item "C" is never
// compared.
int PosicionEnLista(const QString& texto, const QString& buscado, const QString& separador) {
    QString resto = texto.trimmed();
    int cuenta = 0;
    // With an empty separator the loop never runs, so any non-empty text counts as a single item
    // and gives 1.
    while (!separador.isEmpty()) {
        const int donde = resto.indexOf(separador, 0, CI);
        if (donde < 0) break;
        ++cuenta;
        if (resto.left(donde).trimmed().compare(buscado, CI) == 0) return cuenta;
        resto = resto.mid(donde + separador.size()).trimmed();
        // A trailing separator ends the count at the item just read, so "A, B," searched for "X"
        // gives 2.
        if (resto.isEmpty()) return cuenta;
    }
    return resto.isEmpty() ? cuenta : cuenta + 1;
}

PartesSentencia PartirSentencia(const QString& sentencia) {
    static const QString kTabla = QStringLiteral("MV_ASIENTOSCCOSTO");
    PartesSentencia partes;
    const int tabla = sentencia.indexOf(QStringLiteral("MV_ASIENTOS"), 0, CI);
    if (tabla < 0) return partes;
    // The column list starts after the full table name; mid(1) drops its opening parenthesis. The
    // remainder still holds VALUES and everything after it.
    partes.columnas = sentencia.mid(tabla + kTabla.size()).trimmed().mid(1);
    const int values = partes.columnas.indexOf(QStringLiteral("VALUES"), 0, CI);
    // The 6 is the length of "VALUES", and mid(1) drops the parenthesis that follows it.
    if (values >= 0) partes.valores = partes.columnas.mid(values + 6).trimmed().mid(1);
    return partes;
}

QString ValorDeColumna(const PartesSentencia& partes, const QString& columna) {
    // The column's position in the column list picks the field at the same position in the value
    // list. The apostrophes of quoted values are then removed.
    const int posicion = PosicionEnLista(partes.columnas, columna, QStringLiteral(","));
    return libUtil().QuitarCaracteres(ModGlobal::ObtenerCampo(partes.valores, posicion, QStringLiteral(",")),
                                      QStringLiteral("'"));
}

}  // namespace ModCCosto
