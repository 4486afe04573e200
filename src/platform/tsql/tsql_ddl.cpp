// Data definition: CREATE TABLE, ALTER TABLE ... ADD, CREATE INDEX and CREATE VIEW
// in the embedded engine's conventions (text columns under the collation,
// declared widths checked, identity columns numbered by SQLite).
#include "platform/tsql/tsql_translator.h"

#include "platform/tsql/tsql_types.h"

namespace ado::tsql {
namespace {

// True only for char, varchar, nchar and nvarchar, compared without case, so
// translateColumnDefinition adds a length CHECK just for these; a single-number size on any other
// type, such as decimal(10), gets none.
bool checkedWidth(const QString& typeName) {
    const QString t = typeName.toLower();
    return t == QLatin1String("char") || t == QLatin1String("varchar") || t == QLatin1String("nchar") ||
           t == QLatin1String("nvarchar");
}

}  // namespace

// Dispatches on the word after CREATE. TABLE goes to translateCreateTable. Otherwise UNIQUE is
// stepped over and CLUSTERED or NONCLUSTERED is removed before looking for INDEX or VIEW. An index
// is cut at its column list. A view has its SELECT parsed for the query rewrites. Anything else
// passes through whole, up to end - 1.
void Translator::translateCreate(int begin, int end, std::vector<Statement>& out) {
    int q = begin + 1;
    if (kw(q) == Keyword::Table) {
        translateCreateTable(begin, end, out);
        return;
    }
    if (kw(q) == Keyword::Unique) ++q;
    if (kw(q) == Keyword::Clustered || kw(q) == Keyword::Nonclustered) remove(q++);
    if (kw(q) == Keyword::Index) {
        // CREATE INDEX name ON table (columns): storage options after the list go.
        while (q < end && !isKind(q, TokenKind::LParen)) ++q;
        // The statement ends at the bracket matching the first "(" after INDEX, so options written
        // after the column list, such as WITH (...) or ON a filegroup, are left out. With no
        // bracket it falls through to the whole-range output below.
        if (q < end) {
            out.push_back(sqlStatement(begin, matching(q)));
            return;
        }
    } else if (kw(q) == Keyword::View) {
        while (q < end && kw(q) != Keyword::As) ++q;
        // Parsing the view body places the query rewrites (collations, TOP as LIMIT, literal
        // conversions) on its tokens before sqlStatement renders them.
        if (kw(q + 1) == Keyword::Select) parseQuery(q + 1, end, nullptr);
    }
    out.push_back(sqlStatement(begin, end - 1));
}

// Splits the bracketed body into elements at top-level commas and finds the table-level PRIMARY
// KEY. It then translates each column definition and decides how an IDENTITY column is numbered:
// as SQLite's INTEGER PRIMARY KEY AUTOINCREMENT when it is or may be the key, otherwise through an
// AFTER INSERT trigger emitted as a second statement.
void Translator::translateCreateTable(int begin, int end, std::vector<Statement>& out) {
    int name = begin + 2;
    // The name follows CREATE TABLE. IF EXISTS moves it on by two tokens, IF NOT EXISTS by three.
    if (kw(name) == Keyword::If) name += kw(name + 1) == Keyword::Not ? 3 : 2;  // IF NOT EXISTS
    QString table;
    // Unless a bracket follows the table name, the statement is passed through as written.
    const int open = isName(name) ? parseTableName(name, &table) : end;
    if (!isKind(open, TokenKind::LParen)) {
        out.push_back(sqlStatement(begin, end - 1));
        return;
    }
    const int close = matching(open);
    // The elements between the brackets, each with the comma before it.
    struct Element {
        int comma;  // -1 for the first
        int first;
        int last;
    };
    std::vector<Element> elements;
    // skipParens steps over a whole bracketed group, so commas inside numeric(12,2) or a CHECK
    // (...) do not split elements. Example: (a int, b numeric(12,2)) gives [a int] with comma -1
    // and [b numeric(12,2)] with the first comma.
    for (int q = open + 1, start = open + 1; q <= close; q = skipParens(q)) {
        if (q == close || isKind(q, TokenKind::Comma)) {
            // An empty element, as left by a trailing comma, is dropped. The recorded comma lets a
            // later removal take its separator along with the element.
            if (q > start) elements.push_back({start == open + 1 ? -1 : start - 1, start, q - 1});
            start = q + 1;
        }
        if (q == close) break;
    }
    // An element that starts with one of these words is a table constraint; every other element is
    // read as a column definition.
    auto isConstraint = [&](const Element& e) {
        const Keyword k = kw(e.first);
        return k == Keyword::Constraint || k == Keyword::Primary || k == Keyword::Unique || k == Keyword::Foreign ||
               k == Keyword::Check;
    };
    // The table's own primary key: which columns, and which element says it.
    QStringList keyColumns;
    int keyElement = -1;
    // Every constraint element is scanned. CLUSTERED and NONCLUSTERED are removed wherever they
    // appear. A PRIMARY KEY (...) adds its column names to keyColumns and records the element's
    // index in keyElement.
    for (size_t i = 0; i < elements.size(); ++i) {
        const Element& e = elements[i];
        if (!isConstraint(e)) continue;
        for (int q = e.first; q < e.last; ++q) {
            if (kw(q) == Keyword::Clustered || kw(q) == Keyword::Nonclustered) remove(q);
            if (kw(q) == Keyword::Primary && kw(q + 1) == Keyword::Key) {
                int list = q + 2;
                if (kw(list) == Keyword::Clustered || kw(list) == Keyword::Nonclustered) remove(list++);
                // A PRIMARY KEY with no bracketed list ends the scan of this element.
                if (!isKind(list, TokenKind::LParen)) break;
                for (int c = list + 1; c < matching(list); ++c)
                    if (isName(c)) keyColumns << nameOf(c);
                keyElement = static_cast<int>(i);
            }
        }
    }
    // Columns are translated in declaration order. inlineKey notes whether any column carries its
    // own PRIMARY KEY.
    std::vector<ColumnDefinition> columns;
    bool inlineKey = false;
    for (const Element& e : elements) {
        if (isConstraint(e)) continue;
        columns.push_back(translateColumnDefinition(e.first, e.last + 1));
        inlineKey = inlineKey || columns.back().primaryKey;
    }
    QString trigger;
    for (const ColumnDefinition& c : columns) {
        if (!c.identity) continue;
        // The identity column is the table key only when the key lists exactly this one column,
        // compared without case; a composite key never qualifies.
        const bool tableKey = keyColumns.size() == 1 && keyColumns.front().compare(c.name, Qt::CaseInsensitive) == 0;
        // The identity becomes the numbered key when it is declared the key inline, when it is the
        // single table-key column, or when the table has no key at all. Example: (id int IDENTITY,
        // name varchar(10)) has no key, so id becomes INTEGER PRIMARY KEY AUTOINCREMENT.
        if (c.primaryKey || tableKey || (keyColumns.isEmpty() && !inlineKey)) {
            // The key: SQLite numbers it.
            replace(c.typeFirst, QStringLiteral("INTEGER"));
            // The whole declared type, size brackets included, gives way to INTEGER. SQLite
            // accepts AUTOINCREMENT only on an INTEGER PRIMARY KEY.
            for (int q = c.typeFirst + 1; q <= c.typeLast; ++q) remove(q);
            if (c.primaryKey) {
                edit(c.keyAt).after += QStringLiteral(" AUTOINCREMENT");
            } else {
                edit(c.typeLast).after += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
                // The separate PRIMARY KEY element is removed together with the comma before it.
                // When it is the first element, the comma after it goes instead, so the column
                // list stays well formed.
                if (tableKey) {
                    const Element& k = elements[static_cast<size_t>(keyElement)];
                    const int from = k.comma >= 0 ? k.comma : k.first;
                    int to = k.last;
                    if (k.comma < 0 && isKind(to + 1, TokenKind::Comma)) ++to;
                    for (int q = from; q <= to; ++q) remove(q);
                }
            }
        } else {
            // Another column is the key: number the identity after each insert
            // that leaves it empty.
            const QString t = QLatin1Char('[') + table + QLatin1Char(']');
            const QString col = QLatin1Char('[') + c.name + QLatin1Char(']');
            // The trigger fills an identity left NULL with ifnull(max, seed - increment) +
            // increment. Example: seed 1 and increment 1 give 1 on an empty table, then 2, 3. Seed
            // and increment are spliced in as their text from the IDENTITY clause.
            trigger = QStringLiteral(
                          "CREATE TRIGGER [%1_%2_identity] AFTER INSERT ON %3 FOR EACH ROW WHEN NEW.%4 IS NULL "
                          "BEGIN UPDATE %3 SET %4 = (SELECT ifnull(max(%4), %5 - %6) + %6 FROM %3) "
                          "WHERE rowid = NEW.rowid; END")
                          .arg(table, c.name, t, col, c.seed, c.increment);
        }
    }
    // The table statement is rendered after all the edits above, so it carries them. The trigger
    // follows it and shares its source text.
    out.push_back(sqlStatement(begin, close));
    if (!trigger.isEmpty()) {
        Statement st;
        st.sql = trigger;
        st.source = out.back().source;
        out.push_back(st);
    }
}

// One column: its type stays as declared (the engine reads it), text types get
// the collation, widths get their check, identity and storage words go.
Translator::ColumnDefinition Translator::translateColumnDefinition(int begin, int end) {
    ColumnDefinition d;
    d.name = nameOf(begin);
    int q = begin + 1;
    QString typeName;
    int width = -1;
    // A type is present when the token after the column name is a name or any keyword. A bracketed
    // type such as [int] is written back bare. typeFirst and typeLast span the type, size brackets
    // included.
    if (q < end && (isName(q) || kw(q) != Keyword::None)) {
        d.typeFirst = d.typeLast = q;
        typeName = nameOf(q);
        if (isKind(q, TokenKind::QuotedName)) replace(q, typeName);
        ++q;
        if (isKind(q, TokenKind::LParen)) {
            d.typeLast = matching(q);
            // CheckTypeSize validates the whole type text. A width is taken only from a single
            // number in brackets: varchar(20) gives 20, while numeric(12,2) or varchar(max) leave
            // -1.
            CheckTypeSize(QStringView(text_).mid(tok(d.typeFirst).begin, tok(d.typeLast).end - tok(d.typeFirst).begin));
            if (d.typeLast == q + 2 && isKind(q + 1, TokenKind::Number)) width = textOf(q + 1).toInt();
            q = d.typeLast + 1;
        }
    }
    // NOT NULL positions are collected while scanning and removed at the end only if the column
    // turns out to be an identity; IDENTITY may be written after them.
    std::vector<int> notNull;
    while (q < end) {
        switch (kw(q)) {
        case Keyword::Identity:
            d.identity = true;
            remove(q);
            // Seed and increment are read only from the exact form ( seed , increment ), five
            // tokens. A signed seed such as -1 is two tokens and leaves them as they were. The
            // bracket group is removed either way.
            if (isKind(q + 1, TokenKind::LParen)) {
                const int close = matching(q + 1);
                if (close == q + 5 && isKind(q + 3, TokenKind::Comma)) {
                    d.seed = textOf(q + 2).toString();
                    d.increment = textOf(q + 4).toString();
                }
                for (int r = q + 1; r <= close; ++r) remove(r);
                q = close + 1;
            } else {
                ++q;
            }
            break;
        // A column-level COLLATE and its collation name are removed. Text types get the engine's
        // collation after their type instead.
        case Keyword::Collate:
            remove(q);
            if (q + 1 < end) remove(q + 1);
            q += 2;
            break;
        case Keyword::Primary:
            // keyAt remembers the KEY token, so that an identity key can get AUTOINCREMENT right
            // after it.
            if (kw(q + 1) == Keyword::Key) {
                d.primaryKey = true;
                d.keyAt = q + 1;
                ++q;
            }
            ++q;
            break;
        case Keyword::Clustered:
        case Keyword::Nonclustered:
            remove(q++);
            break;
        case Keyword::Not:
            // NOT FOR REPLICATION is three words, all removed. Otherwise NOT is taken together
            // with the word after it.
            if (kw(q + 1) == Keyword::For) {  // NOT FOR REPLICATION
                for (int r = q; r < q + 3 && r < end; ++r) remove(r);
                q += 3;
            } else {
                if (kw(q + 1) == Keyword::Null) notNull.push_back(q);
                q += 2;
            }
            break;
        case Keyword::Default:
            ++q;
            if (isOp(q, "-") || isOp(q, "+")) ++q;
            // Example: DEFAULT getdate() is written DEFAULT (getdate()). A sign right after
            // DEFAULT is stepped over first.
            if (q < end && tok(q).kind == TokenKind::Word && isKind(q + 1, TokenKind::LParen)) {
                // A function call needs brackets around it in SQLite.
                wrap(q, matching(q + 1), QStringLiteral("("), QStringLiteral(")"));
                q = matching(q + 1) + 1;
            } else {
                q = skipParens(q);
            }
            break;
        default:
            q = skipParens(q);
            break;
        }
    }
    if (d.identity) {
        for (int at : notNull) {
            remove(at);
            remove(at + 1);
        }
    }
    // A text column gets the collation right after its type. Without a type token (typeLast -1)
    // nothing is added.
    if (d.typeLast >= 0 && TypeOfDeclared(typeName) == ValueType::Text) edit(d.typeLast).after += CollateClause();
    // The check goes after the definition's last token and uses the column name as written.
    // Example: name varchar(20) gains CHECK (length(name) <= 20).
    if (width >= 0 && checkedWidth(typeName))
        edit(end - 1).after += QStringLiteral(" CHECK (length(%1) <= %2)").arg(textOf(begin).toString()).arg(width);
    return d;
}

// Only ALTER TABLE t ADD with column definitions is rewritten. Other ALTERs, and ADD of a
// constraint or key, pass through as written. Each added column becomes its own ALTER TABLE ...
// ADD COLUMN statement, and all of them share the full original source text.
void Translator::translateAlter(int begin, int end, std::vector<Statement>& out) {
    if (kw(begin + 1) != Keyword::Table || !isName(begin + 2)) {
        out.push_back(sqlStatement(begin, end - 1));
        return;
    }
    QString table;
    const int add = parseTableName(begin + 2, &table);
    const Keyword what = kw(add + 1);
    if (kw(add) != Keyword::Add || what == Keyword::Constraint || what == Keyword::Primary ||
        what == Keyword::Unique || what == Keyword::Foreign || what == Keyword::Check || add + 1 >= end) {
        out.push_back(sqlStatement(begin, end - 1));
        return;
    }
    // ALTER TABLE t ADD c1 ..., c2 ...: one SQLite statement per column.
    const QString head = QStringLiteral("ALTER TABLE ") + render(begin + 2, add - 1) + QStringLiteral(" ADD COLUMN ");
    const QString source = text_.mid(tok(begin).begin, tok(end - 1).end - tok(begin).begin);
    int start = add + 1;
    if (kw(start) == Keyword::Column) ++start;
    // Columns are split at top-level commas, as in translateCreateTable. An optional COLUMN word
    // after ADD is stepped over first.
    for (int q = start; q <= end; q = skipParens(q)) {
        if (q == end || isKind(q, TokenKind::Comma)) {
            if (q > start) {
                // The definition is translated only for the edits it places on its tokens. Its
                // returned identity and key facts are not used here.
                translateColumnDefinition(start, q);
                Statement st;
                st.sql = head + render(start, q - 1);
                st.source = source;
                out.push_back(st);
            }
            start = q + 1;
        }
        if (q == end) break;
    }
}

}  // namespace ado::tsql
