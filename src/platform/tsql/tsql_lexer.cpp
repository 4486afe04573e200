/*
 * Turns T-SQL text into tokens with one scanner run in two modes. The strict mode throws
 * TranslateError on an unclosed quote or comment, or on a control character outside a literal. The
 * lenient mode never fails. Each token records its own span and the span of blanks and comments
 * before it, with flags for a newline or comment there. Words carry the keyword found in a fixed
 * table. Tokenize and ReadTokens differ only in mode. StatementWords uses the lenient scan with a
 * callback that blanks comments, then blanks string literals. Unquote and QuoteLiteral undo and
 * apply the doubled-quote convention.
 */
#include "platform/tsql/tsql_lexer.h"

#include "platform/tsql/tsql.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace ado::tsql {
namespace {

// Built once, on first use, as a function-local static shared by every lookup. Its keys are
// upper-case ASCII.
const std::unordered_map<std::string, Keyword>& keywordTable() {
    static const std::unordered_map<std::string, Keyword> table = {
        {"ADD", Keyword::Add}, {"ALL", Keyword::All}, {"ALTER", Keyword::Alter}, {"AND", Keyword::And},
        {"AS", Keyword::As}, {"ASC", Keyword::Asc}, {"BEGIN", Keyword::Begin}, {"BETWEEN", Keyword::Between},
        {"BY", Keyword::By}, {"CASE", Keyword::Case}, {"CAST", Keyword::Cast}, {"CHECK", Keyword::Check},
        {"CLUSTERED", Keyword::Clustered}, {"COLLATE", Keyword::Collate}, {"COLUMN", Keyword::Column},
        {"COMMIT", Keyword::Commit}, {"CONSTRAINT", Keyword::Constraint}, {"CONVERT", Keyword::Convert},
        {"CREATE", Keyword::Create}, {"CROSS", Keyword::Cross}, {"DECLARE", Keyword::Declare},
        {"DEFAULT", Keyword::Default}, {"DELETE", Keyword::Delete}, {"DESC", Keyword::Desc},
        {"DISTINCT", Keyword::Distinct}, {"DROP", Keyword::Drop}, {"ELSE", Keyword::Else}, {"END", Keyword::End},
        {"ESCAPE", Keyword::Escape}, {"EXCEPT", Keyword::Except}, {"EXEC", Keyword::Exec},
        {"EXECUTE", Keyword::Execute}, {"EXISTS", Keyword::Exists}, {"FOR", Keyword::For},
        {"FOREIGN", Keyword::Foreign}, {"FROM", Keyword::From}, {"FULL", Keyword::Full}, {"GO", Keyword::Go},
        {"GRANT", Keyword::Grant}, {"GROUP", Keyword::Group}, {"HAVING", Keyword::Having},
        {"IDENTITY", Keyword::Identity}, {"IF", Keyword::If}, {"IN", Keyword::In}, {"INDEX", Keyword::Index},
        {"INNER", Keyword::Inner}, {"INSERT", Keyword::Insert}, {"INTERSECT", Keyword::Intersect},
        {"INTO", Keyword::Into}, {"IS", Keyword::Is}, {"JOIN", Keyword::Join}, {"KEY", Keyword::Key},
        {"LEFT", Keyword::Left}, {"LIKE", Keyword::Like}, {"NOCOUNT", Keyword::Nocount},
        {"NONCLUSTERED", Keyword::Nonclustered}, {"NOT", Keyword::Not}, {"NULL", Keyword::Null},
        {"OFF", Keyword::Off}, {"ON", Keyword::On}, {"OPTION", Keyword::Option}, {"OR", Keyword::Or},
        {"ORDER", Keyword::Order}, {"OUTER", Keyword::Outer}, {"PERCENT", Keyword::Percent},
        {"PRIMARY", Keyword::Primary}, {"PRINT", Keyword::Print}, {"REFERENCES", Keyword::References},
        {"RETURN", Keyword::Return}, {"RIGHT", Keyword::Right}, {"ROLLBACK", Keyword::Rollback},
        {"SELECT", Keyword::Select}, {"SET", Keyword::Set}, {"TABLE", Keyword::Table},
        {"TEXTIMAGE_ON", Keyword::Textimage_On}, {"THEN", Keyword::Then}, {"TIES", Keyword::Ties},
        {"TOP", Keyword::Top}, {"TRAN", Keyword::Tran}, {"TRANSACTION", Keyword::Transaction},
        {"TRUNCATE", Keyword::Truncate}, {"UNION", Keyword::Union}, {"UNIQUE", Keyword::Unique},
        {"UPDATE", Keyword::Update}, {"VALUES", Keyword::Values}, {"VIEW", Keyword::View},
        {"WHEN", Keyword::When}, {"WHERE", Keyword::Where}, {"WHILE", Keyword::While}, {"WITH", Keyword::With},
        {"WORK", Keyword::Work},
    };
    return table;
}

Keyword lookupKeyword(QStringView word) {
    // No keyword in the table is longer than 12 characters (NONCLUSTERED, TEXTIMAGE_ON), so longer
    // words are rejected before a key is built. Letters are upper-cased by hand. A digit or any
    // other character means no keyword, so TOP1 or SELECT# give None.
    if (word.size() > 12) return Keyword::None;
    std::string upper;
    upper.reserve(static_cast<size_t>(word.size()));
    for (QChar c : word) {
        const char16_t u = c.unicode();
        if (u >= 'a' && u <= 'z') upper.push_back(static_cast<char>(u - 'a' + 'A'));
        else if ((u >= 'A' && u <= 'Z') || u == '_') upper.push_back(static_cast<char>(u));
        else return Keyword::None;
    }
    const auto& table = keywordTable();
    auto it = table.find(upper);
    return it == table.end() ? Keyword::None : it->second;
}

// ASCII is decided here; other characters by Unicode's classes.
bool isAsciiLetter(char16_t u) { return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'); }
// A word may start with a letter, '_' or '#', as in #temp names. '@' starts a variable, which scan
// handles separately.
bool isWordStart(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) return isAsciiLetter(u) || u == '_' || u == '#';
    return c.isLetter();
}
bool isWordChar(QChar c) {
    const char16_t u = c.unicode();
    // Inside a word '$' and '@' are allowed as well, so a@b is one word.
    if (u < 0x80) return isAsciiLetter(u) || (u >= '0' && u <= '9') || u == '_' || u == '#' || u == '$' || u == '@';
    return c.isLetterOrNumber();
}
bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    // CR and LF are not blanks here. scan treats them itself so that it can set leadHasNewline.
    if (u < 0x80) return u == ' ' || u == '\t' || u == '\v' || u == '\f';
    return c.isSpace();
}
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Error 105 quotes everything after the opening quote up to the end of the text.
[[noreturn]] void unclosedQuote(const QString& text, int from) {
    throw TranslateError{105, QStringLiteral("Unclosed quotation mark after the character string '%1'.")
                                  .arg(text.mid(from + 1))};
}

// How a text is read: as a statement to run, where what is left open or a
// control character outside a literal is an error, or for its words alone,
// where a literal, name or comment left open runs to the end of the text and
// a stray control character is an operator.
enum class Reading { Strict, Lenient };

// The end of a quoted run that starts at `open`, where the closer doubled
// stands for itself.
int quotedEnd(const QString& text, int open, QChar closer, Reading reading) {
    // Returns the index just past the closer. Example: for 'it''s' (seven characters) the pair of
    // quotes at 3 and 4 is skipped, and the result is 7.
    const int n = text.size();
    for (int i = open + 1; i < n; ++i) {
        if (text[i] != closer) continue;
        if (i + 1 < n && text[i + 1] == closer) {
            ++i;
            continue;
        }
        return i + 1;
    }
    // In lenient reading an unclosed literal or name runs to the end of the text.
    if (reading == Reading::Lenient) return n;
    unclosedQuote(text, open);
}

// The end of the comment that starts at `i` ("--" or "/*"). Block comments nest.
int commentEnd(const QString& text, int i, Reading reading) {
    const int n = text.size();
    // A line comment stops before the line break. The break is then read as part of the next
    // token's lead and sets its newline flag.
    if (text[i] == QLatin1Char('-')) {
        while (i < n && text[i] != QLatin1Char('\n') && text[i] != QLatin1Char('\r')) ++i;
        return i;
    }
    int depth = 0;
    do {
        if (i + 1 >= n) {
            if (reading == Reading::Lenient) return n;
            throw TranslateError{113, QStringLiteral("Missing end comment mark '*/'.")};
        }
        if (text[i] == QLatin1Char('/') && text[i + 1] == QLatin1Char('*')) {
            ++depth;
            i += 2;
        } else if (text[i] == QLatin1Char('*') && text[i + 1] == QLatin1Char('/')) {
            --depth;
            i += 2;
        } else {
            ++i;
        }
    } while (depth > 0);
    return i;
}

// The one reading of the language: every token of `text`; `comment` is told
// the span of each comment met between them.
template <typename OnComment>
std::vector<Token> scan(const QString& text, Reading reading, OnComment comment) {
    std::vector<Token> tokens;
    tokens.reserve(static_cast<size_t>(text.size() / 4 + 4));
    const int n = text.size();
    int i = 0;
    while (true) {
        // Each lead starts where the previous token ended, so leads and tokens together cover the
        // text without gaps up to the last token.
        Token t;
        t.leadBegin = i;
        // Blanks and comments.
        while (i < n) {
            const QChar c = text[i];
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                t.leadHasNewline = true;
                ++i;
            } else if (isBlank(c)) {
                ++i;
            } else if ((c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) ||
                       (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*'))) {
                t.leadHasComment = true;
                const int end = commentEnd(text, i, reading);
                comment(i, end);
                i = end;
            } else {
                break;
            }
        }
        // Blanks and comments after the last token produce no token.
        if (i >= n) break;
        t.begin = i;
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        // For N'...' the token begins at the N, and quotedEnd starts at the quote after it.
        if ((c == QLatin1Char('N') || c == QLatin1Char('n')) && next == QLatin1Char('\'')) {
            t.kind = TokenKind::String;
            t.national = true;
            i = quotedEnd(text, i + 1, QLatin1Char('\''), reading);
        } else if (c == QLatin1Char('\'')) {
            t.kind = TokenKind::String;
            i = quotedEnd(text, i, QLatin1Char('\''), reading);
        } else if (c == QLatin1Char('[')) {
            t.kind = TokenKind::QuotedName;
            i = quotedEnd(text, i, QLatin1Char(']'), reading);
        } else if (c == QLatin1Char('"')) {
            t.kind = TokenKind::QuotedName;
            i = quotedEnd(text, i, QLatin1Char('"'), reading);
        } else if (isWordStart(c)) {
            t.kind = TokenKind::Word;
            while (i < n && isWordChar(text[i])) ++i;
            // Keywords are looked up only for plain words. A bracketed [SELECT] stays a QuotedName
            // with no keyword.
            t.keyword = lookupKeyword(QStringView(text).mid(t.begin, i - t.begin));
        } else if (c == QLatin1Char('@')) {
            t.kind = TokenKind::Variable;
            ++i;
            while (i < n && isWordChar(text[i])) ++i;
        } else if (isDigit(c) || (c == QLatin1Char('.') && isDigit(next))) {
            // A number may start with a point, as in .5. After 0x any letters or digits are taken,
            // so 0xZZ is one Number token.
            t.kind = TokenKind::Number;
            if (c == QLatin1Char('0') && (next == QLatin1Char('x') || next == QLatin1Char('X'))) {
                i += 2;
                while (i < n && text[i].isLetterOrNumber()) ++i;
            } else {
                while (i < n && isDigit(text[i])) ++i;
                if (i < n && text[i] == QLatin1Char('.')) {
                    ++i;
                    while (i < n && isDigit(text[i])) ++i;
                }
                // An exponent is taken only when a digit follows the e and its optional sign.
                // Otherwise "1e" ends after the 1, and the e starts a word.
                if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
                    int j = i + 1;
                    if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) ++j;
                    if (j < n && isDigit(text[j])) {
                        i = j;
                        while (i < n && isDigit(text[i])) ++i;
                    }
                }
            }
        } else if ((c.unicode() < 0x20 || c.unicode() == 0x7F) && reading == Reading::Strict) {
            // A control character outside a literal (a NUL among them) is no
            // part of the language: refused, never skipped or passed on.
            throw TranslateError{102, QStringLiteral("Incorrect syntax near 'CHAR(%1)'.").arg(c.unicode())};
        } else {
            // Any other character is a one-character token. The exceptions are the two-character
            // operators <>, <=, >=, !=, !< and !>. Brackets, comma, dot and semicolon get their
            // own kinds, and everything else stays an Operator.
            ++i;
            switch (c.unicode()) {
            case '(': t.kind = TokenKind::LParen; break;
            case ')': t.kind = TokenKind::RParen; break;
            case ',': t.kind = TokenKind::Comma; break;
            case '.': t.kind = TokenKind::Dot; break;
            case ';': t.kind = TokenKind::Semicolon; break;
            case '<':
                if (next == QLatin1Char('>') || next == QLatin1Char('=')) ++i;
                break;
            case '>':
            case '!':
                if (next == QLatin1Char('=') || (c == QLatin1Char('!') && (next == QLatin1Char('<') || next == QLatin1Char('>'))))
                    ++i;
                break;
            default: break;
            }
        }
        t.end = i;
        tokens.push_back(t);
    }
    return tokens;
}

}  // namespace

// Strict reading with comments ignored. It throws on the first error.
std::vector<Token> Tokenize(const QString& text) {
    return scan(text, Reading::Strict, [](int, int) {});
}

std::vector<Token> ReadTokens(const QString& text) {
    return scan(text, Reading::Lenient, [](int, int) {});
}

QString StatementWords(const QString& text) {
    QString words = text;
    // Comments are blanked through the callback as the scan meets them. String literals, N prefix
    // included, are blanked afterwards from the token spans, so every position still matches the
    // input.
    const auto blank = [&](int begin, int end) { std::fill(words.begin() + begin, words.begin() + end, QChar(u'\0')); };
    for (const Token& t : scan(text, Reading::Lenient, blank))
        if (t.kind == TokenKind::String) blank(t.begin, t.end);
    return words;
}

QString Unquote(QStringView t) {
    // An empty view gives an empty string. An N prefix is dropped before the opening quote is
    // looked at.
    if (t.isEmpty()) return {};
    if (t.size() >= 2 && (t[0] == QLatin1Char('N') || t[0] == QLatin1Char('n')) && t[1] == QLatin1Char('\''))
        t = t.mid(1);
    QChar closer;
    switch (t[0].unicode()) {
    case '\'': closer = QLatin1Char('\''); break;
    case '"': closer = QLatin1Char('"'); break;
    case '[': closer = QLatin1Char(']'); break;
    default: return t.toString();
    }
    QString out;
    out.reserve(t.size() - 2);
    // The first and last characters are taken as the quotes, and one of each doubled closer is
    // kept. Example: [a]]b] gives a]b.
    for (qsizetype i = 1; i + 1 < t.size(); ++i) {
        out += t[i];
        if (t[i] == closer) ++i;  // doubled closer
    }
    return out;
}

// Every single quote is doubled: it's becomes 'it''s'.
QString QuoteLiteral(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('\'');
    for (QChar c : text) {
        out += c;
        if (c == QLatin1Char('\'')) out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

}  // namespace ado::tsql
