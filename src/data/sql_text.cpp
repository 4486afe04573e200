/*
 * Text helpers for SQL and connection strings. Val scans a leading number by hand and passes the
 * ASCII text it gathered to strtod. NumeroSQL writes a double back with 15 significant digits.
 * ValorConexion quotes a connection value only when it needs it, and OcultarClave masks password
 * values with one regular expression.
 */
#include "data/sql_text.h"

#include <QRegularExpression>
#include <cstdlib>

#include "platform/ado/ado.h"
#include "platform/vb/regional.h"

namespace data {
namespace {

bool esBlanco(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

}  // namespace

double Val(const QString& text) {
    QByteArray number;
    bool digits = false, dot = false, exponent = false;
    // Blanks anywhere are skipped, and a sign is kept only at the start or right after the
    // exponent. "d" or "D" is read like "e", and the first other character ends the scan. For
    // example, " 1 2.5d2x" gathers "12.5e2", which is 1250.
    for (const QChar c : text) {
        if (esBlanco(c)) continue;
        const char last = number.isEmpty() ? '\0' : number.back();
        if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && (number.isEmpty() || last == 'e')) {
            number += c.toLatin1();
        } else if (c.isDigit() && c.unicode() < 128) {
            number += c.toLatin1();
            digits = true;
        } else if (c == QLatin1Char('.') && !dot && !exponent) {
            number += '.';
            dot = true;
        } else if (QStringLiteral("eEdD").contains(c) && digits && !exponent) {
            number += 'e';
            exponent = true;
        } else {
            break;
        }
    }
    // A text with no digit, such as "-" or ".", never reaches strtod and gives 0.
    if (!digits) return 0;
    return std::strtod(number.constData(), nullptr);
}

QString NumeroSQL(double value) { return QString::number(value, 'g', 15); }

QString ValorConexion(const QString& value) {
    const QString inicio = value.trimmed().left(1);
    const bool abreComillas =
        inicio == QLatin1String("\"") || inicio == QLatin1String("'") || inicio == QLatin1String("{");
    return value.contains(QLatin1Char(';')) || abreComillas ? ado::QuoteConnectionValue(value) : value;
}

QString OcultarClave(const QString& text) {
    static const QRegularExpression clave(
        QStringLiteral("((?:pwd|password)\\s*=\\s*)(\\{(?:[^}]|\\}\\})*\\}|\"[^\"]*\"|'[^']*'|[^;\\r\\n]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // The first group keeps the attribute name and "=" as written. The masked value is a braced
    // value (with "}}" inside), a quoted value, or the rest of the text up to ";" or a line end.
    return out.replace(clave, QStringLiteral("\\1****"));
}

}  // namespace data
