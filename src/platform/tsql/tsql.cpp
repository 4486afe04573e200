// Translation of the suite's T-SQL for the embedded engine, with the
// translations kept by the shape of their text.
#include "platform/tsql/tsql.h"

#include "platform/tsql/tsql_cache.h"
#include "platform/tsql/tsql_lexer.h"
#include "platform/tsql/tsql_translator.h"

namespace ado::tsql {
namespace {

// Shapes are kept for batches up to this length (a save's transaction script
// is some tens of thousands of characters).
constexpr qsizetype kLongestCachedText = 200000;


// The mark that stands for a literal in a shape. A number's mark tells what its
// text makes of it (int, numeric of its precision and scale, float), which
// the translation may depend on.
void appendMark(QString& shape, const Token& t, QStringView text) {
    shape += QChar(1);
    if (t.kind == TokenKind::String) {
        shape += t.national ? QLatin1Char('N') : QLatin1Char('s');
        return;
    }
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive) || text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        shape += QLatin1Char('f');
        shape += text;  // rare: kept whole
        return;
    }
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QStringView whole = point < 0 ? text : text.left(point);
    while (!whole.isEmpty() && whole.front() == QLatin1Char('0')) whole = whole.mid(1);
    if (point < 0 && whole.size() < 10) {
        shape += QLatin1Char('i');
        return;
    }
    if (point < 0 && whole.size() == 10 && whole <= QLatin1String("2147483647")) {
        shape += QLatin1Char('i');
        return;
    }
    shape += QLatin1Char('d');
    shape += QString::number(whole.size());
    shape += QLatin1Char(',');
    shape += QString::number(point < 0 ? 0 : text.size() - point - 1);
}

Literal valueOf(const Token& t, QStringView text, int source) {
    Literal v;
    v.source = source;
    if (t.kind == TokenKind::String) {
        v.kind = Literal::Kind::Text;
        v.text = Unquote(text);
        return v;
    }
    bool ok = false;
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        v.integer = text.toLongLong(&ok);
        if (ok) {
            v.kind = Literal::Kind::Integer;
            return v;
        }
    }
    v.kind = Literal::Kind::Real;
    v.real = text.toDouble();
    return v;
}

struct Scanned {
    std::vector<Token> tokens;
    std::vector<int> literalTokens;  // token index of each literal
    std::vector<QStringView> literals;
};

// The values of the parameters, from this batch's literals.
void fill(std::vector<Literal>& params, const Scanned& s) {
    for (Literal& p : params) {
        const Token& t = s.tokens[static_cast<size_t>(s.literalTokens[static_cast<size_t>(p.source)])];
        p = valueOf(t, s.literals[static_cast<size_t>(p.source)], p.source);
    }
}

void fill(std::vector<Statement>& statements, const Scanned& s) {
    for (Statement& st : statements) {
        fill(st.params, s);
        fill(st.conditionParams, s);
        fill(st.body, s);
    }
}

void collectSources(const std::vector<Statement>& statements, std::vector<char>& used) {
    for (const Statement& st : statements) {
        for (const Literal& p : st.params) used[static_cast<size_t>(p.source)] = 1;
        for (const Literal& p : st.conditionParams) used[static_cast<size_t>(p.source)] = 1;
        collectSources(st.body, used);
    }
}

}  // namespace

std::vector<Statement> TranslateBatch(const QString& tsql, const SchemaInfo& schema) {
    SchemaLookup lookup(schema);
    Translator translator(tsql, lookup);
    return translator.run();
}

std::vector<Statement> TranslateForEngine(const QString& tsql, const SchemaInfo& schema) {
    // Texts the translator refuses as a whole, and marks that could be taken
    // for a literal's, go the plain way.
    if (tsql.size() > kLongestCachedText || tsql.contains(QLatin1String("@@@@")) || tsql.contains(QChar(1)))
        return TranslateBatch(tsql, schema);
    Scanned s;
    s.tokens = Tokenize(tsql);
    QString shape;
    shape.reserve(tsql.size());
    const QStringView text(tsql);
    int from = 0;
    for (size_t i = 0; i < s.tokens.size(); ++i) {
        const Token& t = s.tokens[i];
        if (t.kind != TokenKind::String && t.kind != TokenKind::Number) continue;
        const QStringView literal = text.mid(t.begin, t.length());
        shape += text.mid(from, t.begin - from);
        appendMark(shape, t, literal);
        from = t.end;
        s.literalTokens.push_back(static_cast<int>(i));
        s.literals.push_back(literal);
    }
    shape += text.mid(from);

    if (auto hit = translationCache().find(shape, s.literals, schema)) {
        fill(*hit, s);
        return std::move(*hit);
    }
    SchemaLookup lookup(schema);
    Translator translator(tsql, lookup, true);
    std::vector<Statement> statements = translator.run();
    if (translator.cacheable()) {
        TranslationCache::Variant variant;
        std::vector<char> used(s.literals.size(), 0);
        collectSources(statements, used);
        for (size_t i = 0; i < used.size(); ++i)
            if (!used[i]) variant.written.emplace_back(static_cast<int>(i), s.literals[i].toString());
        variant.statements = statements;
        variant.probes = lookup.takeProbes();
        variant.checked = schema.generation();
        translationCache().store(shape, std::move(variant));
    }
    fill(statements, s);
    return statements;
}

TranslationCache& translationCache() {
    static TranslationCache c(512);
    return c;
}

}  // namespace ado::tsql
