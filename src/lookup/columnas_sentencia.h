#pragma once
// The columns of a lookup's statement as the statement itself writes them: what
// a column of the result stands for, so that a narrowing, an order or a search
// names the column, never the title an alias gave it.
#include <QString>

namespace lookup {

// True for a name that goes into a statement as it stands: a letter, "_", "#"
// or "@" first, then letters, digits, "_", "#", "@" or "$".
bool EsNombreSimple(const QString& nombre);

// One item of a select list without its alias ("MedioDePago AS [Medio de pago]",
// "MedioDePago [Medio de pago]" and "[Medio de pago] = MedioDePago" give
// "MedioDePago"); the item as it stands when it has none or cannot be read.
QString SinAlias(const QString& elemento);

// The statement's own expression for column `columna` (0-based) of its result,
// which has `columnas` columns and names this one `campo`: the select list's
// expression at that place when the list names every column (no "*"), else the
// one of the item whose alias or column is `campo`; without either, `campo`
// itself, in brackets when it is no plain name.
QString ExpresionDeColumna(const QString& sentencia, int columna, const QString& campo, int columnas);

// Where a clause of the statement's outermost query begins (the offset of its
// first word); -1 when it has none. Only the statement's own words outside
// parentheses count: a quoted text, a comment or a sub-query holds no clause.
enum class Clausula { Where, GroupBy, OrderBy };
qsizetype InicioClausula(const QString& sentencia, Clausula clausula);

}  // namespace lookup
