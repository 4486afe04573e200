#pragma once
// The T-SQL tokenizer. Tokens point into the text they came from; what lies
// between two tokens (blanks, line breaks, comments) is kept as the lead of the
// following token, so that a statement can be written back as it was.
#include <QString>
#include <QStringView>
#include <vector>

namespace ado::tsql {

enum class TokenKind {
    Word,        // name or keyword
    QuotedName,  // [name] or "name"
    String,      // 'text' or N'text'
    Number,
    Variable,    // @name, @@name
    Operator,    // + - * / % = < > <> <= >= != !< !> & | ^ ~ and anything unknown
    LParen,
    RParen,
    Comma,
    Dot,
    Semicolon,
};

// The words the translator looks at. Everything else is Keyword::None.
enum class Keyword {
    None,
    Add, All, Alter, And, As, Asc, Begin, Between, By, Case, Cast, Check, Clustered, Collate, Column,
    Commit, Constraint, Convert, Create, Cross, Declare, Default, Delete, Desc, Distinct, Drop, Else, End,
    Escape, Except, Exec, Execute, Exists, For, Foreign, From, Full, Go, Grant, Group, Having, Identity, If,
    In, Index, Inner, Insert, Intersect, Into, Is, Join, Key, Left, Like, Nocount, Nonclustered, Not, Null,
    Off, On, Option, Or, Order, Outer, Percent, Primary, Print, References, Return, Right, Rollback,
    Select, Set, Table, Textimage_On, Then, Ties, Top, Tran, Transaction, Truncate, Union, Unique, Update,
    Values, View, When, Where, While, With, Work,
};

struct Token {
    TokenKind kind = TokenKind::Operator;
    Keyword keyword = Keyword::None;
    int begin = 0;      // the token's text is [begin, end) of the source
    int end = 0;
    int leadBegin = 0;  // blanks and comments before the token: [leadBegin, begin)
    bool leadHasComment = false;
    bool leadHasNewline = false;
    bool national = false;  // N'...'

    int length() const { return end - begin; }
};

// Splits `text` into tokens. Throws TranslateError for an unclosed quote,
// bracket or comment, or a control character outside a literal.
std::vector<Token> Tokenize(const QString& text);

// The same tokens, read from any text without failing: a literal, name or
// comment left open runs to the end of the text, and a control character
// outside a literal is an operator. What a program decides from a statement's
// words is read here, with the same reading as the statement is run with.
std::vector<Token> ReadTokens(const QString& text);

// The statement's own words: `text` with every character of its string
// literals ('...', N'...') and comments ("--" to the end of the line, "/* */"
// nested) replaced by a NUL, everything else as it stands, at the same
// positions. Bracketed and double-quoted names are words of the statement.
QString StatementWords(const QString& text);

// The text of a quoted name or string literal without its quotes, doubled
// quotes undone; any other token's text unchanged.
QString Unquote(QStringView tokenText);

// Quotes `text` as a string literal.
QString QuoteLiteral(const QString& text);

}  // namespace ado::tsql
