/*
 * Formats amounts, yes/no texts, separated fields and dates in the platform's notation. FmtMoneda
 * settles its decimals through Decimales and fixes the amount with "." as the point. It then
 * rebuilds the integer and fraction parts with the regional separators. DecimalesDeImporte and
 * ImporteMaximo reuse the same decimals rule. FormatearFecha first splits the pattern into letter
 * runs and copied characters. It then decides whether each "m" means month or minutes by looking
 * at its neighbours.
 */
#include "app/formatting.h"

#include "app/configuracion.h"
#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_util.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace ModGlobal {
namespace {

// The platform's error number raised when the decimals resolve to a negative count.
constexpr long kInvalidProcedureCall = 5;

// The number at the start of a text, "." as decimal point, 0 when there is none.
double Val(const QString& text) {
    // Examples: " 12.5abc" gives 12.5, "-.5" gives -0.5, and "1.2.3" stops at the second point and
    // gives 1.2. "abc" or a lone "-" leaves nothing that converts, so the result is 0. Only ASCII
    // digits are taken.
    const QString t = text.trimmed();
    qsizetype end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+'))) ++end;
    bool point = false;
    for (; end < t.size(); ++end) {
        if (t[end] == QLatin1Char('.') && !point)
            point = true;
        else if (!(t[end].isDigit() && t[end].unicode() < 0x80))
            break;
    }
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    return ok ? v : 0.0;
}

// Digits with the thousands separator between groups of three.
QString grouped(const QString& digits, QChar separator) {
    QString out;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A separator goes before each index whose remaining count is a multiple of three:
        // "1234567" gives "1,234,567" with a comma separator.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

// The decimals FmtMoneda writes for a decimals code other than -3.
int Decimales(int decimales) {
    // The configured text is rounded to a whole number: "2.5" gives 2 under the default
    // round-to-even mode.
    int n = decimales == -1 ? static_cast<int>(std::nearbyint(Val(gCantidadDecimales))) : decimales;
    // The 0 check comes before the -2 check, so only a code of -2 (given, or configured through
    // -1) means no decimals.
    if (n == 0) n = vb::RegionalSettings::Current().currencyDigits;
    if (n == -2) n = 0;
    // Any other negative code, such as -4, or a configured "-4", ends here.
    if (n < 0) throw vb::VbError(kInvalidProcedureCall, QStringLiteral("Invalid procedure call or argument"));
    return n;
}

}  // namespace

QString FmtMoneda(const QVariant& importe, int decimales, bool separadorMiles) {
    // Code -3 returns before Decimales, so it never raises error 5.
    if (decimales == -3) return libUtil().TextoDeValor(importe);
    const vb::RegionalSettings& regional = vb::RegionalSettings::Current();
    const int n = Decimales(decimales);

    // toFixed keeps at most four decimals while n may be larger. The fraction is padded with zeros
    // to n afterwards: 1.5 with n = 6 gives "1.5000", then "1,500000" with a "," decimal
    // separator.
    const QString fixed = libUtil().TextoAMoneda(importe).toFixed(std::min(n, 4), QLatin1Char('.'));
    // The sign is taken off before grouping, so no thousands separator can follow the "-".
    const bool negative = fixed.startsWith(QLatin1Char('-'));
    const QStringList parts = fixed.mid(negative ? 1 : 0).split(QLatin1Char('.'));
    QString text = negative ? QStringLiteral("-") : QString();
    // Example: -1234.5 with n = 2, "." for thousands and "," for decimals gives "-1.234,50".
    text += separadorMiles ? grouped(parts[0], regional.thousandsSeparator) : parts[0];
    if (n > 0) text += regional.decimalSeparator + parts.value(1).leftJustified(n, QLatin1Char('0'));
    return text;
}

// The same rule as FmtMoneda's -1 path, capped at the four decimals toFixed keeps.
int DecimalesDeImporte() { return std::min(Decimales(-1), 4); }

QString ImporteMaximo() { return FmtMoneda(QVariant::fromValue(vb::Currency::MaxStored()), -1, true); }

bool TextoABooleano(const QString& texto, bool porDefecto) {
    // The text is upper-cased but not trimmed, so " NO" matches nothing and the default decides.
    const QString t = texto.toUpper();
    // An unknown word such as "maybe" gives the default either way.
    if (porDefecto) return !QStringList{"FALSE", "FALSO", "0", "NO", "N"}.contains(t);
    return QStringList{"TRUE", "VERDADERO", "1", "SI", "S"}.contains(t);
}

QString ObtenerCampo(const QString& texto, int posicion, const QString& separador) {
    const QString t = texto.trimmed();
    // Positions count from 1. A blank text gives "" for every position.
    if (t.isEmpty() || posicion < 1) return {};
    // With no separator, the whole trimmed text is field 1.
    if (separador.isEmpty()) return posicion == 1 ? t : QString();
    QStringList fields = t.split(separador, Qt::KeepEmptyParts, Qt::CaseInsensitive);
    // Only one trailing separator is dropped. "a;b;" gives the fields a and b, while "a;;" gives a
    // and an empty second field.
    if (t.endsWith(separador, Qt::CaseInsensitive)) fields.removeLast();
    return posicion <= fields.size() ? fields[posicion - 1].trimmed() : QString();
}

// In FormatearFecha, the "mm" after "hh" here means minutes.
QString FormatoFechaHora() { return QStringLiteral("dd/mm/yy hh:mm"); }
QString FormatoFecha() { return QStringLiteral("dd/mm/yy"); }
QString FormatoHora() { return QStringLiteral("hh:mm"); }

QString FormatearFecha(const QDateTime& momento, const QString& patron) {
    struct Token {
        QChar letter;  // lower case; null for a copied character
        qsizetype length;
        QString text;
    };
    QList<Token> tokens;
    // Each run of one letter, in any case, becomes one token: "dd/MM" gives d×2, "/", m×2.
    for (qsizetype i = 0; i < patron.size();) {
        const QChar c = patron[i].toLower();
        if (QStringLiteral("dmyhns").contains(c)) {
            qsizetype j = i;
            while (j < patron.size() && patron[j].toLower() == c) ++j;
            tokens.append({c, j - i, {}});
            i = j;
        } else {
            // Copied characters are one token each. The "m" look-ahead skips them, so "mm:ss"
            // still sees the "s".
            tokens.append({QChar(), 1, QString(patron[i])});
            ++i;
        }
    }
    const auto twoOrOne = [](int v, qsizetype length) {
        return length >= 2 ? QString::number(v).rightJustified(2, QLatin1Char('0')) : QString::number(v);
    };
    const QDate date = momento.date();
    const QTime time = momento.time();
    QString out;
    QChar previous;  // the last letter token
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const Token& tk = tokens[k];
        if (tk.letter.isNull()) {
            out += tk.text;
            continue;
        }
        QChar letter = tk.letter;
        // Examples: "hh:mm" writes minutes, "dd/mm/yy" writes the month, and "mm:ss" writes
        // minutes.
        if (letter == QLatin1Char('m')) {
            qsizetype next = k + 1;
            while (next < tokens.size() && tokens[next].letter.isNull()) ++next;
            const bool beforeSeconds = next < tokens.size() && tokens[next].letter == QLatin1Char('s');
            if (previous == QLatin1Char('h') || beforeSeconds) letter = QLatin1Char('n');
        }
        switch (letter.toLatin1()) {
            case 'd': out += twoOrOne(date.day(), tk.length); break;
            case 'm': out += twoOrOne(date.month(), tk.length); break;
            case 'y':
                // Any run shorter than four gives two digits, so "y" and "yyy" do too: year 2024
                // gives "24" and year 5 gives "05".
                out += tk.length >= 4 ? QString::number(date.year())
                                      : QString::number(date.year() % 100).rightJustified(2, QLatin1Char('0'));
                break;
            case 'h': out += twoOrOne(time.hour(), tk.length); break;
            case 'n': out += twoOrOne(time.minute(), tk.length); break;
            case 's': out += twoOrOne(time.second(), tk.length); break;
        }
        // The original letter is stored, so an "m" written as minutes counts as "m" for the next
        // token: "hh mm mm" writes hour, minutes, month.
        previous = tk.letter;
    }
    return out;
}

}  // namespace ModGlobal
