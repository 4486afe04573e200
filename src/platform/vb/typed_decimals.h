#pragma once
// What a typed number loses when it becomes an amount.
#include <QString>

namespace vb {

// True when the number's text has a digit other than 0 beyond its fourth
// decimal: a Currency keeps four and rounds the rest away. The decimals are the
// digits that end the text after "." or ","; a group of thousands has three
// digits and never counts.
inline bool MoreThanFourDecimals(const QString& text) {
    const QString t = text.trimmed();
    const auto digit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    qsizetype start = t.size();
    while (start > 0 && digit(t[start - 1])) --start;
    if (start == 0 || (t[start - 1] != QLatin1Char('.') && t[start - 1] != QLatin1Char(','))) return false;
    for (qsizetype i = start + 4; i < t.size(); ++i)
        if (t[i] != QLatin1Char('0')) return true;
    return false;
}

// True when the decimals of a number's text, the digits after its one decimal
// `separator`, have a digit other than 0 beyond the first `kept`: the field
// that keeps `kept` would round them away.
inline bool MoreDecimalsThan(const QString& text, int kept, QChar separator) {
    const QString t = text.trimmed();
    const qsizetype at = t.indexOf(separator);
    if (at < 0) return false;
    for (qsizetype i = at + 1 + kept; i < t.size(); ++i)
        if (t[i] != QLatin1Char('0')) return true;
    return false;
}

}  // namespace vb
