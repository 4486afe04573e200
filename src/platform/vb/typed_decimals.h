#pragma once
// What a typed number loses when it becomes an amount.
#include <QString>

namespace vb {

// True when the number's text has a digit other than 0 beyond its fourth
// decimal: a Currency keeps four and rounds the rest away. The decimals are the
// digits that end the text after "." or ","; a group of thousands has three
// digits and never counts.
inline bool MasDeCuatroDecimales(const QString& texto) {
    const QString t = texto.trimmed();
    const auto cifra = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype inicio = t.size();
    while (inicio > 0 && cifra(t[inicio - 1])) --inicio;
    if (inicio == 0 || (t[inicio - 1] != QLatin1Char('.') && t[inicio - 1] != QLatin1Char(','))) return false;
    for (qsizetype i = inicio + 4; i < t.size(); ++i)
        if (t[i] != QLatin1Char('0')) return true;
    return false;
}

}  // namespace vb
