#pragma once
// Small text routines of the lookups. Comparisons and searches ignore letter case;
// trimming removes blanks only, as the platform's Trim did.
#include <QString>

namespace lookup {

inline QString Recortar(const QString& texto) {
    qsizetype inicio = 0;
    qsizetype fin = texto.size();
    while (inicio < fin && texto.at(inicio) == QLatin1Char(' ')) ++inicio;
    while (fin > inicio && texto.at(fin - 1) == QLatin1Char(' ')) --fin;
    return texto.mid(inicio, fin - inicio);
}

inline bool EstaEnBlanco(const QString& texto) { return Recortar(texto).isEmpty(); }

inline bool Contiene(const QString& texto, const QString& buscado) {
    return texto.contains(buscado, Qt::CaseInsensitive);
}

inline bool Iguales(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Every occurrence of `buscado` (any letter case) replaced.
inline QString Reemplazar(QString texto, const QString& buscado, const QString& nuevo) {
    return texto.replace(buscado, nuevo, Qt::CaseInsensitive);
}

}  // namespace lookup
