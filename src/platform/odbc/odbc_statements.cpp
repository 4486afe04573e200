/*
 * Builds the statement texts for writing one recordset row, and reads table names out of SQL text.
 * Every piece of text goes through the tsql tokenizer, so quoted names, dots and keywords are
 * recognised the same way in every function here. nameParts splits a dotted name for
 * QuoteTableName and PlainTableName. SingleSourceTable scans a SELECT's tokens at parenthesis
 * depth zero. The two builders fill RowStatement.values and RowStatement.columns side by side, in
 * the same order as the "?" marks in the text.
 */
#include "platform/odbc/odbc_statements.h"

#include "platform/tsql/tsql.h"
#include "platform/tsql/tsql_lexer.h"

#include <optional>

namespace ado::odbc {
namespace {

using tsql::Keyword;
using tsql::Token;
using tsql::TokenKind;

// A tokenizer error becomes nullopt, so text that cannot be tokenized counts as no name and no
// table, with no exception.
std::optional<std::vector<Token>> tokens(const QString& text) {
    try {
        return tsql::Tokenize(text);
    } catch (const tsql::TranslateError&) {
        return std::nullopt;
    }
}

// Keywords are excluded, so "FROM T WHERE" never takes WHERE for an alias or a name part.
bool isName(const Token& t) {
    return t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Word && t.keyword == Keyword::None);
}

// The parts of a dotted name, unquoted; empty when the text is no such name.
QStringList nameParts(const QString& name) {
    // Unlike isName, a Word is accepted here even when it is a keyword, so "dbo.[Order]" and
    // "dbo.Order" both split.
    const auto list = tokens(name);
    if (!list || list->empty()) return {};
    QStringList parts;
    bool wantName = true;
    for (const Token& t : *list) {
        const bool expected = wantName ? t.kind == TokenKind::QuotedName || t.kind == TokenKind::Word
                                       : t.kind == TokenKind::Dot;
        if (!expected) return {};
        if (wantName) parts << tsql::Unquote(QStringView(name).mid(t.begin, t.length()));
        wantName = !wantName;
    }
    // A name cannot end on a dot: for "dbo." the loop ends expecting a name, and the result is
    // empty.
    return wantName ? QStringList() : parts;
}

// Long text and binary columns are left out when a row is found by comparing its original values.
bool isLongType(int adoType) {
    return adoType == adLongVarChar || adoType == adLongVarWChar || adoType == adLongVarBinary;
}

}  // namespace

QString QuoteIdentifier(const QString& name, const QString& quote) {
    if (quote.trimmed().isEmpty()) return name;
    // Only "[" has a different closing character. A closing character inside the name is doubled,
    // so "a]b" with "[" gives "[a]]b]".
    const QString close = quote == QLatin1String("[") ? QStringLiteral("]") : quote;
    QString n = name;
    n.replace(close, close + close);
    return quote + n + close;
}

QString QuoteTableName(const QString& table, const QString& quote) {
    QStringList parts = nameParts(table);
    // Text that is not a dotted name, such as "My Table", is quoted whole as a single identifier.
    if (parts.isEmpty()) return QuoteIdentifier(table, quote);
    for (QString& p : parts) p = QuoteIdentifier(p, quote);
    // Example: "dbo.T" with "[" becomes "[dbo].[T]".
    return parts.join(QLatin1Char('.'));
}

QString PlainTableName(const QString& table) {
    const QStringList parts = nameParts(table);
    return parts.isEmpty() ? table : parts.last();
}

QString SingleSourceTable(const QString& select) {
    const auto list = tokens(select);
    if (!list || list->empty() || list->front().keyword != Keyword::Select) return {};
    const std::vector<Token>& t = *list;
    // A trailing semicolon is dropped, but any other semicolon at depth zero rejects the text.
    const size_t n = t.back().kind == TokenKind::Semicolon ? t.size() - 1 : t.size();
    size_t from = 0;
    int depth = 0;
    for (size_t i = 1; i < n; ++i) {
        if (t[i].kind == TokenKind::LParen) ++depth;
        if (t[i].kind == TokenKind::RParen) --depth;
        // Keywords inside parentheses, such as a subquery's FROM or JOIN, are skipped.
        if (depth != 0) continue;
        switch (t[i].keyword) {
        case Keyword::Union:
        case Keyword::Except:
        case Keyword::Intersect:
        case Keyword::Join:
        case Keyword::Into:
        case Keyword::Group:
        case Keyword::Having:
            return {};
        case Keyword::From:
            // Index 0 is the SELECT token, so 0 can stand for "no FROM found". Only the first
            // top-level FROM counts.
            if (from == 0) from = i;
            break;
        default:
            if (t[i].kind == TokenKind::Semicolon) return {};
            break;
        }
    }
    if (from == 0) return {};
    size_t i = from + 1;
    const size_t nameStart = i;
    while (i < n && isName(t[i])) {
        ++i;
        if (i < n && t[i].kind == TokenKind::Dot) ++i;
        else break;
    }
    // A derived table "FROM (" gives no name, and "dbo." ends on a dot; both give an empty result.
    if (i == nameStart || t[i - 1].kind == TokenKind::Dot) return {};
    // The table is cut from the source text, so its quoting stays as written.
    const QString table = select.mid(t[nameStart].begin, t[i - 1].end - t[nameStart].begin);
    if (i < n && t[i].keyword == Keyword::As) ++i;
    if (i < n && isName(t[i])) ++i;  // alias
    if (i + 1 < n && t[i].keyword == Keyword::With && t[i + 1].kind == TokenKind::LParen) {
        int hintDepth = 0;
        // The hint list is skipped to its balanced closing parenthesis. Example: "SELECT * FROM
        // dbo.T t WITH (NOLOCK) WHERE x = 1" gives "dbo.T".
        for (++i; i < n; ++i) {
            if (t[i].kind == TokenKind::LParen) ++hintDepth;
            if (t[i].kind == TokenKind::RParen && --hintDepth == 0) {
                ++i;
                break;
            }
        }
    }
    // Anything else after the table, such as a comma naming a second table, rejects the text.
    if (i == n || t[i].keyword == Keyword::Where || t[i].keyword == Keyword::Order) return table;
    return {};
}

RowStatement BuildInsert(const QString& table, const QVector<ColumnInfo>& columns, const QVector<QVariant>& values,
                         const QVector<bool>& assigned, const QString& quote, bool selectIdentity) {
    RowStatement out;
    QStringList names, marks;
    for (int i = 0; i < columns.size(); ++i) {
        // Columns with no base column cannot be written. The value() call treats a missing flag as
        // not assigned.
        if (!assigned.value(i) || columns[i].baseColumn.isEmpty()) continue;
        names << QuoteIdentifier(columns[i].baseColumn, quote);
        marks << QStringLiteral("?");
        out.values << values.value(i);
        out.columns << columns[i];
    }
    const QString target = QuoteTableName(table, quote);
    // With no assigned column, the row is inserted from the table's defaults.
    out.sql = names.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target)
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(target, names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    if (!selectIdentity) return out;
    QString identity;
    QStringList selected;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].baseColumn.isEmpty()) continue;
        if (columns[i].isAutoIncrement && identity.isEmpty()) identity = QuoteIdentifier(columns[i].baseColumn, quote);
        selected << QuoteIdentifier(columns[i].baseColumn, quote);
        // readBack lists recordset indexes in the same order as the selected columns.
        out.readBack << i;
    }
    // Without an identity column, the stored row cannot be found again, so nothing is selected
    // back.
    if (identity.isEmpty()) {
        out.readBack.clear();
        return out;
    }
    // Example: ID is an identity and only Name is assigned. This gives "INSERT INTO [T] ([Name])
    // VALUES (?); SELECT [ID],[Name] FROM [T] WHERE [ID] = SCOPE_IDENTITY()".
    out.sql += QStringLiteral("; SELECT %1 FROM %2 WHERE %3 = SCOPE_IDENTITY()")
                   .arg(selected.join(QLatin1Char(',')), target, identity);
    return out;
}

RowStatement BuildUpdate(const QString& table, const QVector<ColumnInfo>& columns, const QVector<QVariant>& original,
                         const QVector<QVariant>& values, const QVector<bool>& changed, const QStringList& keyColumns,
                         const QString& quote) {
    RowStatement out;
    QStringList sets;
    for (int i = 0; i < columns.size(); ++i) {
        if (!changed.value(i) || columns[i].baseColumn.isEmpty()) continue;
        sets << QuoteIdentifier(columns[i].baseColumn, quote) + QStringLiteral(" = ?");
        out.values << values.value(i);
        out.columns << columns[i];
    }
    // With no changed column, sql stays empty while locatable stays true.
    if (sets.isEmpty()) return out;

    QVector<int> keyIndex, comparable;
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnInfo& c = columns[i];
        if (c.baseColumn.isEmpty()) continue;
        if (keyColumns.contains(c.baseColumn, Qt::CaseInsensitive)) keyIndex << i;
        if (!isLongType(c.type)) comparable << i;
    }
    // The key is used only when every key column was matched among the recordset's columns.
    const bool byKey = !keyColumns.isEmpty() && keyIndex.size() == keyColumns.size();
    QStringList conditions;
    for (int i : byKey ? keyIndex : comparable) {
        const QString name = QuoteIdentifier(columns[i].baseColumn, quote);
        const QVariant& v = original.value(i);
        // A NULL original value is compared with IS NULL and takes no parameter, because "= NULL"
        // matches no row in SQL.
        if (!v.isValid() || v.isNull()) {
            conditions << name + QStringLiteral(" IS NULL");
        } else {
            conditions << name + QStringLiteral(" = ?");
            out.values << v;
            out.columns << columns[i];
        }
    }
    if (conditions.isEmpty()) {
        // Nothing tells this row from the others: an UPDATE would change them all.
        out.sql.clear();
        out.locatable = false;
        return out;
    }
    // The SET parameters come first, then the WHERE parameters, matching the order of the "?"
    // marks.
    out.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(QuoteTableName(table, quote), sets.join(QLatin1Char(',')), conditions.join(QStringLiteral(" AND ")));
    return out;
}

}  // namespace ado::odbc
