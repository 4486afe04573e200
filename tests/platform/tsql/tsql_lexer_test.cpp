// The tokenizer: quotes, brackets, comments and national literals.
#include "platform/tsql/tsql_lexer.h"

#include "platform/tsql/tsql.h"

#include <gtest/gtest.h>

namespace {

using ado::tsql::Token;
using ado::tsql::TokenKind;

// Tokens written back as "kind:text", one per token.
QStringList tokens(const QString& text) {
    QStringList out;
    for (const Token& t : ado::tsql::Tokenize(text)) {
        // An empty kind remains for any TokenKind the switch does not list, so such a token prints
        // as ":text".
        const char* kind = "";
        switch (t.kind) {
        case TokenKind::Word: kind = "w"; break;
        case TokenKind::QuotedName: kind = "q"; break;
        // String tokens split on the national flag, so N'x' and n'x' both print as "n:" while a
        // plain 'N' prints as "s:".
        case TokenKind::String: kind = t.national ? "n" : "s"; break;
        case TokenKind::Number: kind = "#"; break;
        case TokenKind::Variable: kind = "@"; break;
        case TokenKind::Operator: kind = "o"; break;
        // All five punctuation kinds print as "p", so the cases tell them apart only by their
        // text.
        case TokenKind::LParen: case TokenKind::RParen: case TokenKind::Comma: case TokenKind::Dot:
        case TokenKind::Semicolon: kind = "p"; break;
        }
        // The text is cut from the input by the token's begin and length, so each case also checks
        // the span, with quotes and doubled quotes included; comments yield no token and leave
        // nothing here.
        out << QLatin1String(kind) + QLatin1Char(':') + text.mid(t.begin, t.length());
    }
    return out;
}

TEST(TsqlLexer, KeepsLiteralsNamesAndOperatorsWhole) {
    const struct {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"'it''s -- not a comment'", {"s:'it''s -- not a comment'"}},
        {"N'ñandú' n'x' 'N'", {QString::fromUtf8("n:N'ñandú'"), "n:n'x'", "s:'N'"}},
        {"[NUMERO ASIENTO] [a]]b] \"x\"\"y\"", {"q:[NUMERO ASIENTO]", "q:[a]]b]", "q:\"x\"\"y\""}},
        {"a<>b<=c>=d!=e!<f", {"w:a", "o:<>", "w:b", "o:<=", "w:c", "o:>=", "w:d", "o:!=", "w:e", "o:!<", "w:f"}},
        {"1 12.5 .5 1e3 0x1F", {"#:1", "#:12.5", "#:.5", "#:1e3", "#:0x1F"}},
        {"@@@@9999 @x @@rowcount", {"@:@@@@9999", "@:@x", "@:@@rowcount"}},
        {"dbo.T.[c];", {"w:dbo", "p:.", "w:T", "p:.", "q:[c]", "p:;"}},
        {"x--c\r\ny/*a/*b*/c*/z", {"w:x", "w:y", "w:z"}},
        {"Año_1 #tmp", {QString::fromUtf8("w:Año_1"), "w:#tmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tokens(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(TsqlLexer, ReportsWhatIsLeftOpen) {
    const struct {
        const char* text;
        long native;
    } cases[] = {
        {"'abc", 105},
        {"'ab''", 105},
        {"[abc", 105},
        {"\"abc", 105},
        {"/* a /* b */", 113},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ado::tsql::Tokenize(QString::fromUtf8(c.text));
            // Reached only when Tokenize returns without throwing.
            ADD_FAILURE() << "no error";
        } catch (const ado::tsql::TranslateError& e) {
            EXPECT_EQ(e.nativeError, c.native);
        }
    }
}

// Unquote drops the delimiters and any N prefix and halves doubled closing characters, and text
// without delimiters comes back unchanged; QuoteLiteral goes the other way by doubling the quote
// and wrapping the text.
TEST(TsqlLexer, UnquoteUndoesDoubledQuotes) {
    EXPECT_EQ(ado::tsql::Unquote(u"'it''s'"), QStringLiteral("it's"));
    EXPECT_EQ(ado::tsql::Unquote(u"N'x'"), QStringLiteral("x"));
    EXPECT_EQ(ado::tsql::Unquote(u"[a]]b]"), QStringLiteral("a]b"));
    EXPECT_EQ(ado::tsql::Unquote(u"plain"), QStringLiteral("plain"));
    EXPECT_EQ(ado::tsql::QuoteLiteral(QStringLiteral("it's")), QStringLiteral("'it''s'"));
}

// The statement's own words keep their places; what quoted texts and comments
// hold is blanked out ("~" stands for the NUL that replaces it here).
TEST(TsqlLexer, TheStatementsOwnWords) {
    const struct {
        const char* sentencia;
        const char* codigo;
    } casos[] = {
        {"SELECT 'a''b' FROM T", "SELECT ~~~~~~ FROM T"},
        {"X = N'MV' AND Y", "X = ~~~~~ AND Y"},
        {"X = n'@Admin_' + 'a@Admin_'", "X = ~~~~~~~~~~ + ~~~~~~~~~~"},
        {"A -- B 'C\nD", "A ~~~~~~~\nD"},
        {"A /* x /* y */ z */ B", "A ~~~~~~~~~~~~~~~~~ B"},
        {"SELECT [a'b], \"c--d\" FROM T", "SELECT [a'b], \"c--d\" FROM T"},
        {"A 'abierta", "A ~~~~~~~~"},
        {"A /* abierto", "A ~~~~~~~~~~"},
        {"A [abierto 'x'", "A [abierto 'x'"},
        {"A\x01'x' B", "A\x01~~~ B"},
    };
    // The result is as long as the input, so blanked spans keep every position: "'a''b'" is six
    // characters and becomes six NULs, and N'MV' loses its prefix too. Bracketed and double-quoted
    // names stay as written, and so does everything after an unclosed bracket. An unclosed string
    // or block comment is blanked to the end, and a line comment stops before its line break.
    for (const auto& c : casos) {
        const QString codigo = ado::tsql::StatementWords(QString::fromUtf8(c.sentencia));
        // QString(codigo) makes a copy because replace works in place and codigo is const; NUL is
        // shown as ~ so it can be compared with readable expectations.
        EXPECT_EQ(QString(codigo).replace(QChar(u'\0'), QLatin1Char('~')), QString::fromUtf8(c.codigo)) << c.sentencia;
    }
}

}  // namespace
