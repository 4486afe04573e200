#include "data/sql_text.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstdlib>

#include "platform/ado/ado.h"
#include "platform/vb/regional.h"

namespace data {
namespace {

bool esBlanco(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

// The end of the quoted run opened at `abre`, where the closer doubled stands
// for itself; the end of the text when it is never closed.
qsizetype finCitado(const QString& texto, qsizetype abre, QChar cierre) {
    const qsizetype n = texto.size();
    for (qsizetype i = abre + 1; i < n; ++i) {
        if (texto[i] != cierre) continue;
        if (i + 1 < n && texto[i + 1] == cierre) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return n;
}

// The end of the comment that starts at `desde` ("--" or "/*").
qsizetype finComentario(const QString& texto, qsizetype desde) {
    const qsizetype n = texto.size();
    qsizetype i = desde + 2;
    if (texto[desde] == QLatin1Char('-')) {
        while (i < n && texto[i] != QLatin1Char('\n') && texto[i] != QLatin1Char('\r')) ++i;
        return i;
    }
    for (int nivel = 1; i < n && nivel > 0;) {
        const QChar c = texto[i];
        const QChar siguiente = i + 1 < n ? texto[i + 1] : QChar();
        if (c == QLatin1Char('/') && siguiente == QLatin1Char('*')) {
            ++nivel;
            i += 2;
        } else if (c == QLatin1Char('*') && siguiente == QLatin1Char('/')) {
            --nivel;
            i += 2;
        } else {
            ++i;
        }
    }
    return i;
}

}  // namespace

QString CodigoSentencia(const QString& sentencia) {
    QString codigo = sentencia;
    const qsizetype n = sentencia.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = sentencia[i];
        const QChar siguiente = i + 1 < n ? sentencia[i + 1] : QChar();
        qsizetype fin = i + 1;
        bool oculto = true;
        if (c == QLatin1Char('\''))
            fin = finCitado(sentencia, i, c);
        else if ((c == QLatin1Char('-') && siguiente == QLatin1Char('-')) ||
                 (c == QLatin1Char('/') && siguiente == QLatin1Char('*')))
            fin = finComentario(sentencia, i);
        else {
            oculto = false;
            if (c == QLatin1Char('[')) fin = finCitado(sentencia, i, QLatin1Char(']'));
            else if (c == QLatin1Char('"')) fin = finCitado(sentencia, i, c);
        }
        if (oculto) std::fill(codigo.begin() + i, codigo.begin() + fin, QChar(u'\0'));
        i = fin;
    }
    return codigo;
}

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

}  // namespace data
