/*
 * Reads a statement's first select list with the T-SQL tokenizer, so a lookup can tell which
 * expression stands behind a result column. ListaSeleccion skips SELECT, DISTINCT or ALL, and TOP.
 * It ends the list at the first FROM, INTO, WHERE, GROUP, ORDER or UNION outside parentheses.
 * LeerElementos then splits the list at top-level commas, and LeerElemento parses each item into
 * an expression, a name and an alias flag. ExpresionDeColumna and SinAlias build on these items,
 * while InicioClausula scans its own ReadTokens output.
 */
#include "lookup/columnas_sentencia.h"

#include "platform/tsql/tsql_lexer.h"

#include <QList>
#include <vector>

namespace lookup {
namespace {

using ado::tsql::Keyword;
using ado::tsql::Token;
using ado::tsql::TokenKind;

// One item of a select list: its expression and the name its column takes
// (the alias, or the column's own name; empty for an unnamed expression).
struct Elemento {
    QString expresion;
    QString nombre;
    bool todas = false;     // "*" or "T.*"
    bool conAlias = false;  // the name is an alias
};

// Plain non-keyword words and quoted or bracketed names count as names; a keyword such as FROM
// never does.
bool EsNombre(const Token& t) {
    return (t.kind == TokenKind::Word && t.keyword == Keyword::None) || t.kind == TokenKind::QuotedName;
}

bool EsSimbolo(const QString& texto, const Token& t, char simbolo) {
    return t.kind == TokenKind::Operator && t.length() == 1 && texto[t.begin] == QLatin1Char(simbolo);
}

// The source text from the start of `desde` to the end of `hasta`, including whatever lies between
// them as written.
QString Texto(const QString& texto, const Token& desde, const Token& hasta) {
    return texto.mid(desde.begin, hasta.end - desde.begin);
}

// The item made of tokens [a, b) of `texto`.
Elemento LeerElemento(const QString& texto, const std::vector<Token>& t, size_t a, size_t b) {
    Elemento e;
    const size_t n = b - a;
    const Token& ultimo = t[b - 1];
    // A trailing "*", alone or after a dot, is a whole-table item; it gets no expression or name.
    if (EsSimbolo(texto, ultimo, '*') && (n == 1 || t[b - 2].kind == TokenKind::Dot)) {
        e.todas = true;
        return e;
    }
    const auto nombreDe = [&](const Token& tk) { return ado::tsql::Unquote(QStringView(texto).mid(tk.begin, tk.length())); };
    // Alias forms are tried in this order: "expr AS name" (the alias may be a string), then "name
    // = expr", then "expr name". The last form counts only when the token before the name is no
    // dot, no operator and no keyword but END. So "CASE ... END Alias" counts, but "T.Col" and "a
    // + b" do not.
    if (n >= 3 && t[b - 2].keyword == Keyword::As && (EsNombre(ultimo) || ultimo.kind == TokenKind::String)) {
        e.nombre = nombreDe(ultimo);
        e.conAlias = true;
        e.expresion = Texto(texto, t[a], t[b - 3]);
    } else if (n >= 3 && EsNombre(t[a]) && EsSimbolo(texto, t[a + 1], '=')) {
        e.nombre = nombreDe(t[a]);
        e.conAlias = true;
        e.expresion = Texto(texto, t[a + 2], ultimo);
    } else if (n >= 2 && EsNombre(ultimo) && t[b - 2].kind != TokenKind::Dot &&
               t[b - 2].kind != TokenKind::Operator &&
               (t[b - 2].keyword == Keyword::None || t[b - 2].keyword == Keyword::End)) {
        e.nombre = nombreDe(ultimo);
        e.conAlias = true;
        e.expresion = Texto(texto, t[a], t[b - 2]);
    } else {
        e.expresion = Texto(texto, t[a], ultimo);
        if (EsNombre(ultimo)) e.nombre = nombreDe(ultimo);
    }
    return e;
}

// The items of tokens [desde, hasta), split at the commas outside parentheses.
QList<Elemento> LeerElementos(const QString& texto, const std::vector<Token>& t, size_t desde, size_t hasta) {
    QList<Elemento> lista;
    int nivel = 0;
    size_t inicio = desde;
    // The loop runs one step past `hasta`, so the last item, which no comma closes, is also read.
    // An empty stretch such as ",," adds no item.
    for (size_t i = desde; i <= hasta; ++i) {
        if (i < hasta) {
            if (t[i].kind == TokenKind::LParen) ++nivel;
            else if (t[i].kind == TokenKind::RParen) --nivel;
            if (nivel != 0 || t[i].kind != TokenKind::Comma) continue;
        }
        if (i > inicio) lista.append(LeerElemento(texto, t, inicio, i));
        inicio = i + 1;
    }
    return lista;
}

std::vector<Token> Tokens(const QString& texto) {
    try {
        return ado::tsql::Tokenize(texto);
    } catch (...) {
        return {};  // a text that does not read as a statement tells nothing
    }
}

// The items of the statement's first select list.
QList<Elemento> ListaSeleccion(const QString& sentencia) {
    const std::vector<Token> t = Tokens(sentencia);
    size_t i = 0;
    while (i < t.size() && t[i].keyword != Keyword::Select) ++i;
    if (i == t.size()) return {};
    ++i;
    if (i < t.size() && (t[i].keyword == Keyword::Distinct || t[i].keyword == Keyword::All)) ++i;
    // TOP's count is one token or a parenthesized group. The scan stops on that token or on the
    // closing parenthesis, and the following increment steps past it before PERCENT and WITH TIES
    // are skipped.
    if (i < t.size() && t[i].keyword == Keyword::Top) {
        ++i;
        if (i < t.size() && t[i].kind == TokenKind::LParen) {
            for (int nivel = 0; i < t.size(); ++i) {
                if (t[i].kind == TokenKind::LParen) ++nivel;
                else if (t[i].kind == TokenKind::RParen && --nivel == 0) break;
            }
        }
        ++i;
        if (i < t.size() && t[i].keyword == Keyword::Percent) ++i;
        if (i + 1 < t.size() && t[i].keyword == Keyword::With && t[i + 1].keyword == Keyword::Ties) i += 2;
    }
    // The list ends at the first clause outside parentheses.
    size_t fin = i;
    for (int nivel = 0; fin < t.size(); ++fin) {
        if (t[fin].kind == TokenKind::LParen) ++nivel;
        else if (t[fin].kind == TokenKind::RParen) --nivel;
        else if (nivel == 0 && (t[fin].keyword == Keyword::From || t[fin].keyword == Keyword::Into ||
                                t[fin].keyword == Keyword::Where || t[fin].keyword == Keyword::Group ||
                                t[fin].keyword == Keyword::Order || t[fin].keyword == Keyword::Union))
            break;
    }
    return LeerElementos(sentencia, t, i, fin);
}

bool InicioDeNombre(QChar c) {
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('#') || c == QLatin1Char('@');
}

}  // namespace

bool EsNombreSimple(const QString& nombre) {
    if (nombre.isEmpty() || !InicioDeNombre(nombre.front())) return false;
    for (const QChar c : nombre)
        if (!InicioDeNombre(c) && !c.isDigit() && c != QLatin1Char('$')) return false;
    return true;
}

QString SinAlias(const QString& elemento) {
    const std::vector<Token> t = Tokens(elemento);
    // A text that does not tokenize comes back unchanged, as does one in which LeerElemento finds
    // no alias.
    if (t.empty()) return elemento;
    const Elemento e = LeerElemento(elemento, t, 0, t.size());
    return e.conAlias ? e.expresion : elemento;
}

QString ExpresionDeColumna(const QString& sentencia, int columna, const QString& campo, int columnas) {
    const QList<Elemento> lista = ListaSeleccion(sentencia);
    bool todas = false;
    for (const Elemento& e : lista) todas = todas || e.todas;
    QString expresion;
    // Position is used only when the list has no "*" and exactly as many items as the result has
    // columns. For example, "SELECT A, B AS X FROM T" with 2 columns maps column 1 to "B".
    // Otherwise the item is sought by name, ignoring case.
    if (!todas && lista.size() == columnas && columna >= 0 && columna < columnas) {
        expresion = lista.at(columna).expresion;
    } else {
        for (const Elemento& e : lista) {
            if (!e.todas && !e.nombre.isEmpty() && e.nombre.compare(campo, Qt::CaseInsensitive) == 0) {
                expresion = e.expresion;
                break;
            }
        }
    }
    // A plain column is the field itself, named as the result names it.
    if (!expresion.isEmpty() && !(EsNombreSimple(expresion) && expresion.compare(campo, Qt::CaseInsensitive) == 0))
        return expresion;
    // A field named "Precio Final" becomes "[Precio Final]", and any "]" inside it is doubled.
    if (campo.isEmpty() || EsNombreSimple(campo)) return campo;
    return QLatin1Char('[') + QString(campo).replace(QLatin1Char(']'), QStringLiteral("]]")) + QLatin1Char(']');
}

qsizetype InicioClausula(const QString& sentencia, Clausula clausula) {
    const Keyword palabra = clausula == Clausula::Where     ? Keyword::Where
                            : clausula == Clausula::GroupBy ? Keyword::Group
                                                            : Keyword::Order;
    // WHERE matches by itself, while GROUP and ORDER match only when BY follows.
    const bool conBy = clausula != Clausula::Where;
    const std::vector<Token> t = ado::tsql::ReadTokens(sentencia);
    int nivel = 0;
    // The depth count skips anything inside parentheses; the first match at depth zero is
    // returned.
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i].kind == TokenKind::LParen) ++nivel;
        else if (t[i].kind == TokenKind::RParen) --nivel;
        else if (nivel == 0 && t[i].keyword == palabra && (!conBy || (i + 1 < t.size() && t[i + 1].keyword == Keyword::By)))
            return t[i].begin;
    }
    return -1;
}

}  // namespace lookup
