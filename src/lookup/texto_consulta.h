#pragma once
// Small text routines of the lookups. Comparisons and searches ignore letter case;
// trimming removes blanks only, as the platform's Trim did.
#include "platform/tsql/tsql_lexer.h"

#include <QString>

namespace lookup {

// The statement's own words, at their places: what its quoted texts and comments
// hold (the operator's searches among them) is blanked out. Every decision the
// lookups take from a statement's text reads this.
inline QString PalabrasSentencia(const QString& sentencia) { return ado::tsql::StatementWords(sentencia); }

inline QString Recortar(const QString& texto) {
    qsizetype inicio = 0;
    qsizetype fin = texto.size();
    while (inicio < fin && texto.at(inicio) == QLatin1Char(' ')) ++inicio;
    while (fin > inicio && texto.at(fin - 1) == QLatin1Char(' ')) --fin;
    return texto.mid(inicio, fin - inicio);
}

inline bool EstaEnBlanco(const QString& texto) { return Recortar(texto).isEmpty(); }

// A condition of a definition as one condition of the statement it joins: in
// parentheses, so that an OR inside it never binds to the conditions around it.
// Nothing for a blank condition.
inline QString EntreParentesis(const QString& condicion) {
    return EstaEnBlanco(condicion) ? QString() : QLatin1Char('(') + condicion + QLatin1Char(')');
}

inline bool Contiene(const QString& texto, const QString& buscado) {
    return texto.contains(buscado, Qt::CaseInsensitive);
}

inline bool Iguales(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Every occurrence of `buscado` (any letter case) replaced.
inline QString Reemplazar(QString texto, const QString& buscado, const QString& nuevo) {
    return texto.replace(buscado, nuevo, Qt::CaseInsensitive);
}

}  // namespace lookup
