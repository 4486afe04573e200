#include "data/sql_text.h"

#include <QRegularExpression>
#include <QTime>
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
    return out.replace(clave, QStringLiteral("\\1****"));
}

std::optional<QDate> LeerFecha(const QString& text) {
    const QString t = text.trimmed();
    const int blank = t.indexOf(QLatin1Char(' '));
    const QString fecha = blank < 0 ? t : t.left(blank);
    if (blank >= 0) {
        const QString hora = t.mid(blank + 1).trimmed();
        if (!QTime::fromString(hora, QStringLiteral("H:mm:ss")).isValid() &&
            !QTime::fromString(hora, QStringLiteral("H:mm")).isValid())
            return std::nullopt;
    }
    static const QRegularExpression partes(QStringLiteral("^(\\d{1,4})[/.-](\\d{1,2})[/.-](\\d{1,4})$"));
    const auto m = partes.match(fecha);
    if (!m.hasMatch()) return std::nullopt;
    int dia, mes, anio;
    QString anioTexto;
    if (m.captured(1).size() == 4) {  // ISO: year first
        anioTexto = m.captured(1);
        mes = m.captured(2).toInt();
        dia = m.captured(3).toInt();
    } else {
        if (m.captured(3).size() == 3) return std::nullopt;
        const QString formato = vb::RegionalSettings::Current().shortDateFormat;
        const bool mesPrimero = formato.indexOf(QLatin1Char('M')) < formato.indexOf(QLatin1Char('d'));
        const int a = m.captured(1).toInt(), b = m.captured(2).toInt();
        dia = mesPrimero ? b : a;
        mes = mesPrimero ? a : b;
        anioTexto = m.captured(3);
    }
    anio = anioTexto.toInt();
    if (anioTexto.size() <= 2) anio += anio < 30 ? 2000 : 1900;
    const QDate d(anio, mes, dia);
    if (!d.isValid()) return std::nullopt;
    return d;
}

}  // namespace data
