/*
 * Translates one T-SQL batch into SQLite statements by editing tokens in place rather than
 * rebuilding them. A token may carry an Edit (replacement text, text before and after), and render
 * writes a token range back with those edits. run first cleans the raw tokens, dropping table
 * hints and the dbo prefix and rewriting N'...' literals; it keeps the surviving raw indices in
 * live_ and matches brackets. It then splits the batch into statements and dispatches each one on
 * its first keyword. A recursive-descent parser infers each operand's value type, number kind and
 * declared type. Column names are resolved through nested scopes and a SchemaLookup that records
 * every schema answer as a probe. Those types drive rewrites such as collations, literal
 * conversions, '+' as concatenation and checked arithmetic.
 */
#include "platform/tsql/tsql_translator.h"

#include "platform/tsql/tsql_types.h"
#include "platform/tsql/tsql_dates.h"

#include <QHash>

namespace ado::tsql {
namespace {

// True when one side is text and the other is text or unknown. Two unknowns do not count, so they
// get no collation.
bool textual(ValueType a, ValueType b) {
    return (a == ValueType::Text && (b == ValueType::Text || b == ValueType::Unknown)) ||
           (b == ValueType::Text && a == ValueType::Unknown);
}

// bit counts as a number for arithmetic and literal conversion.
bool numeric(ValueType t) { return t == ValueType::Number || t == ValueType::Bit; }

// Words that may stand as names although the translator knows them.
bool softKeyword(Keyword k) {
    // Keyword::None is included, so every plain identifier passes. isName and the call test in
    // parsePrimary rely on this to let names such as Key, Index or Column through.
    switch (k) {
    case Keyword::None: case Keyword::Go: case Keyword::Nocount: case Keyword::Tran: case Keyword::Work:
    case Keyword::Ties: case Keyword::Percent: case Keyword::Key: case Keyword::Index: case Keyword::View:
    case Keyword::Column: case Keyword::Identity: case Keyword::Textimage_On: case Keyword::Clustered:
    case Keyword::Nonclustered: case Keyword::Add: case Keyword::Off: case Keyword::Escape:
        return true;
    default:
        return false;
    }
}

// Matched without case. cleanUp drops a WITH (...) group only when every word in it is one of
// these.
bool isTableHint(QStringView word) {
    static const char* const hints[] = {"NOLOCK", "READUNCOMMITTED", "READCOMMITTED", "READCOMMITTEDLOCK",
                                        "REPEATABLEREAD", "SERIALIZABLE", "ROWLOCK", "PAGLOCK", "TABLOCK",
                                        "TABLOCKX", "UPDLOCK", "XLOCK", "HOLDLOCK", "READPAST", "NOWAIT"};
    for (const char* h : hints)
        if (word.compare(QLatin1String(h), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The server's built-in functions that the engine offers: how SQLite knows
// them, how many arguments they take and what they give.
struct FunctionRule {
    // Fixed: the rule's own type. FirstArgument: the first argument whose type is known. Highest:
    // the argument ranked highest by typeRank, refined afterwards from the combined declared
    // types.
    enum Result { Fixed, FirstArgument, Highest };
    const char* name;  // the server's name
    const char* sql;   // SQLite's name for it
    int minArgs;
    int maxArgs;       // -1: any number
    Result result;
    ValueType type;    // Fixed
    NumKind num;       // Fixed, Number: None follows the first argument's
    bool datePart;     // the first argument names a date part
    // Example: DATEDIFF's (1u << 1) | (1u << 2) marks its second and third arguments, so string
    // literals written there become stored dates.
    unsigned dateArgs; // bit i: argument i is a date
};

// Expects an upper-cased name; parseFunction upper-cases before calling. The hash of pointers into
// the static array is built once.
const FunctionRule* functionRule(const QString& upperName) {
    using R = FunctionRule;
    constexpr auto T = ValueType::Text, N = ValueType::Number, D = ValueType::Date, U = ValueType::Unknown;
    constexpr auto I = NumKind::Int, F = NumKind::None;
    static const FunctionRule rules[] = {
        {"ISNULL", "ifnull", 2, 2, R::FirstArgument, U, F, false, 0},
        {"COALESCE", "coalesce", 2, -1, R::Highest, U, F, false, 0},
        {"NULLIF", "nullif", 2, 2, R::FirstArgument, U, F, false, 0},
        {"MIN", "min", 1, 1, R::FirstArgument, U, F, false, 0},
        {"MAX", "max", 1, 1, R::FirstArgument, U, F, false, 0},
        {"COUNT", "count", 1, 1, R::Fixed, N, I, false, 0},
        {"SUM", "sum", 1, 1, R::Fixed, N, F, false, 0},
        {"AVG", "avg", 1, 1, R::Fixed, N, F, false, 0},
        {"ABS", "abs", 1, 1, R::Fixed, N, F, false, 0},
        {"ROUND", "tsql_round", 2, 3, R::Fixed, N, F, false, 0},
        {"FLOOR", "tsql_floor", 1, 1, R::Fixed, N, F, false, 0},
        {"CEILING", "tsql_ceiling", 1, 1, R::Fixed, N, F, false, 0},
        {"SIGN", "tsql_sign", 1, 1, R::Fixed, N, F, false, 0},
        {"LEN", "len", 1, 1, R::Fixed, N, I, false, 0},
        {"DATALENGTH", "tsql_datalength", 1, 1, R::Fixed, N, I, false, 0},
        {"CHARINDEX", "charindex", 2, 3, R::Fixed, N, I, false, 0},
        {"ASCII", "unicode", 1, 1, R::Fixed, N, I, false, 0},
        {"UNICODE", "unicode", 1, 1, R::Fixed, N, I, false, 0},
        {"SUBSTRING", "substring", 3, 3, R::Fixed, T, F, false, 0},
        {"LEFT", "tsql_left", 2, 2, R::Fixed, T, F, false, 0},
        {"RIGHT", "tsql_right", 2, 2, R::Fixed, T, F, false, 0},
        {"UPPER", "upper", 1, 1, R::Fixed, T, F, false, 0},
        {"LOWER", "lower", 1, 1, R::Fixed, T, F, false, 0},
        {"LTRIM", "ltrim", 1, 1, R::Fixed, T, F, false, 0},
        {"RTRIM", "rtrim", 1, 1, R::Fixed, T, F, false, 0},
        {"REPLACE", "replace", 3, 3, R::Fixed, T, F, false, 0},
        {"REPLICATE", "tsql_replicate", 2, 2, R::Fixed, T, F, false, 0},
        {"SPACE", "tsql_space", 1, 1, R::Fixed, T, F, false, 0},
        {"CHAR", "char", 1, 1, R::Fixed, T, F, false, 0},
        {"GETDATE", "getdate", 0, 0, R::Fixed, D, F, false, 0},
        {"DATEADD", "tsql_dateadd", 3, 3, R::Fixed, D, F, true, 1u << 2},
        {"DATEDIFF", "tsql_datediff", 3, 3, R::Fixed, N, I, true, (1u << 1) | (1u << 2)},
        {"DATEPART", "tsql_datepart", 2, 2, R::Fixed, N, I, true, 1u << 1},
        {"YEAR", "tsql_year", 1, 1, R::Fixed, N, I, false, 1u},
        {"MONTH", "tsql_month", 1, 1, R::Fixed, N, I, false, 1u},
        {"DAY", "tsql_day", 1, 1, R::Fixed, N, I, false, 1u},
    };
    static const QHash<QString, const FunctionRule*> table = [] {
        QHash<QString, const FunctionRule*> t;
        for (const FunctionRule& r : rules) t.insert(QLatin1String(r.name), &r);
        return t;
    }();
    return table.value(upperName, nullptr);
}

// A date part as the server spells it, or its abbreviations; "" when unknown.
QString datePartName(QStringView word) {
    // Every name and abbreviation maps to its group's first, full name. Lookup lower-cases the
    // word, so YY, yyyy and Year all give year. The nullptr entries pad groups shorter than four
    // and are skipped.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> t;
        const char* const groups[][4] = {
            {"year", "yy", "yyyy", nullptr},  {"quarter", "qq", "q", nullptr}, {"month", "mm", "m", nullptr},
            {"dayofyear", "dy", "y", nullptr}, {"day", "dd", "d", nullptr},    {"week", "wk", "ww", nullptr},
            {"weekday", "dw", "w", nullptr},   {"hour", "hh", nullptr, nullptr}, {"minute", "mi", "n", nullptr},
            {"second", "ss", "s", nullptr},   {"millisecond", "ms", nullptr, nullptr},
        };
        for (const auto& g : groups)
            for (const char* n : g)
                if (n) t.insert(QLatin1String(n), QLatin1String(g[0]));
        return t;
    }();
    return names.value(word.toString().toLower());
}

// Precedence used by COALESCE: date above number and bit, above text, above anything else
// (unknown, NULL). Example: COALESCE(textCol, 5) is typed as a number.
int typeRank(ValueType t) {
    switch (t) {
    case ValueType::Date: return 3;
    case ValueType::Number: case ValueType::Bit: return 2;
    case ValueType::Text: return 1;
    default: return 0;
    }
}

const char* numKindName(NumKind k) {
    switch (k) {
    case NumKind::Int: return "int";
    case NumKind::BigInt: return "bigint";
    case NumKind::Money: return "money";
    case NumKind::Decimal: return "numeric";
    case NumKind::Float: return "float";
    case NumKind::None: break;
    }
    return "";
}

// None on either side gives None. Otherwise the larger enumerator wins.
NumKind higher(NumKind a, NumKind b) {
    if (a == NumKind::None || b == NumKind::None) return NumKind::None;
    return a > b ? a : b;
}

// A number literal's type: int when it fits, numeric with a point or beyond
// int, float with an exponent.
NumKind literalKind(QStringView text) {
    // A hexadecimal literal has no number kind. Example: 42 is Int, 3000000000 is beyond int and
    // so Decimal, 1.5 is Decimal and 1e3 is Float.
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) return NumKind::None;
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return NumKind::Float;
    if (text.contains(QLatin1Char('.'))) return NumKind::Decimal;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    // A digit string too long even for long long also gives Decimal.
    return ok && v <= 2147483647LL ? NumKind::Int : NumKind::Decimal;
}

// A declared type taken apart: "numeric(12,2)" -> numeric, 12, 2.
using DeclaredType = TypeParts;
DeclaredType splitDeclared(QStringView declared) { return SplitTypeText(declared); }

// bit counts as an integer base here; integerRank ranks it lowest.
bool isIntegerBase(const QString& b) {
    return b == QLatin1String("int") || b == QLatin1String("integer") || b == QLatin1String("smallint") ||
           b == QLatin1String("tinyint") || b == QLatin1String("bigint") || b == QLatin1String("bit");
}
bool isDecimalBase(const QString& b) { return b == QLatin1String("decimal") || b == QLatin1String("numeric"); }
bool isMoneyBase(const QString& b) { return b == QLatin1String("money") || b == QLatin1String("smallmoney"); }
bool isFloatBase(const QString& b) {
    return b == QLatin1String("float") || b == QLatin1String("real") || b == QLatin1String("double");
}
bool isTextBase(const QString& b) {
    return b == QLatin1String("varchar") || b == QLatin1String("char") || b == QLatin1String("nvarchar") ||
           b == QLatin1String("nchar");
}

// The date and time types in the server's order of precedence; 0 for any other.
int dateRank(const QString& b) {
    if (b == QLatin1String("datetime2")) return 5;
    if (b == QLatin1String("datetime")) return 4;
    if (b == QLatin1String("smalldatetime")) return 3;
    if (b == QLatin1String("date")) return 2;
    if (b == QLatin1String("time")) return 1;
    return 0;
}

// The date types that numbers convert to (days from 1 January 1900) as well as texts.
bool isDateTimeBase(const QString& b) { return b == QLatin1String("datetime") || b == QLatin1String("smalldatetime"); }

// A result type of CASE or COALESCE whose results of another type convert to
// it here: the numbers, bit, datetime and smalldatetime.
bool convertsResults(const QString& b) {
    return isIntegerBase(b) || isDecimalBase(b) || isMoneyBase(b) || isFloatBase(b) || isDateTimeBase(b);
}

// The precision and scale of an exact number type, as the server widens it
// into a decimal.
bool exactDigits(const DeclaredType& t, int* p, int* s) {
    // Missing sizes take the server's numeric default of precision 18 and scale 0. The integer and
    // money types have fixed digits. Float, text and date types have none, and the function
    // returns false for them.
    if (isDecimalBase(t.base)) {
        *p = t.length > 0 ? t.length : 18;
        *s = t.scale > 0 ? t.scale : 0;
    } else if (t.base == QLatin1String("money")) {
        *p = 19, *s = 4;
    } else if (t.base == QLatin1String("smallmoney")) {
        *p = 10, *s = 4;
    } else if (t.base == QLatin1String("bigint")) {
        *p = 19, *s = 0;
    } else if (t.base == QLatin1String("int") || t.base == QLatin1String("integer")) {
        *p = 10, *s = 0;
    } else if (t.base == QLatin1String("smallint")) {
        *p = 5, *s = 0;
    } else if (t.base == QLatin1String("tinyint")) {
        *p = 3, *s = 0;
    } else if (t.base == QLatin1String("bit")) {
        *p = 1, *s = 0;
    } else {
        return false;
    }
    return true;
}

// Example: p 40 and s 10 give whole 30, so s = max(min(10, 8), min(10, 6)) = 8 and the result is
// numeric(38,8). With p 60 and s 10, whole 50 leaves s = max(-12, 6) = 6, so numeric(38,6).
QString numericType(int p, int s) {
    if (p > 38) {
        // The server keeps the whole digits and gives up places, down to 6.
        const int whole = p - s;
        s = std::max(std::min(s, 38 - whole), std::min(s, 6));
        p = 38;
    }
    return QStringLiteral("numeric(%1,%2)").arg(p).arg(s);
}

// Also an index into the name tables of combinedType and arithmeticType. Any base not listed, bit
// included, gives 0.
int integerRank(const QString& b) {
    if (b == QLatin1String("bigint")) return 4;
    if (b == QLatin1String("int") || b == QLatin1String("integer")) return 3;
    if (b == QLatin1String("smallint")) return 2;
    if (b == QLatin1String("tinyint")) return 1;
    return 0;  // bit
}

// A number literal's type: int, numeric of its digits, float.
QString literalDeclared(QStringView text) {
    switch (literalKind(text)) {
    case NumKind::Int: return QStringLiteral("int");
    case NumKind::Float: return QStringLiteral("float");
    case NumKind::Decimal: {
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        QStringView whole = point < 0 ? text : text.left(point);
        while (!whole.isEmpty() && whole.front() == QLatin1Char('0')) whole = whole.mid(1);
        const int s = point < 0 ? 0 : static_cast<int>(text.size() - point - 1);
        return numericType(std::max<int>(1, static_cast<int>(whole.size()) + s), s);
    }
    default: return QString();
    }
}

}  // namespace

// The declared type of a result built from several values (CASE, COALESCE), by the server's
// precedence. Any date wins with its highest date type, then float, then decimal wide enough for
// every operand's whole digits and places, then money, then the widest integer, then text at the
// longest length. An empty list or any unknown member gives an empty result. Types that are all
// the same, ignoring case, come back unchanged.
QString Translator::combinedType(const std::vector<QString>& types) {
    if (types.empty()) return {};
    std::vector<DeclaredType> ts;
    for (const QString& t : types) {
        if (t.isEmpty()) return {};
        ts.push_back(splitDeclared(t));
    }
    bool same = true;
    for (const QString& t : types) same = same && t.compare(types.front(), Qt::CaseInsensitive) == 0;
    if (same) return types.front();
    bool anyDate = false, anyFloat = false, anyDecimal = false, anyMoney = false, anyInteger = false, allText = true,
         national = false;
    int rank = 0, length = 0;
    for (const DeclaredType& t : ts) {
        anyDate = anyDate || TypeOfDeclared(t.base) == ValueType::Date;
        anyFloat = anyFloat || isFloatBase(t.base);
        anyDecimal = anyDecimal || isDecimalBase(t.base);
        anyMoney = anyMoney || isMoneyBase(t.base);
        if (isIntegerBase(t.base)) {
            anyInteger = true;
            rank = std::max(rank, integerRank(t.base));
        }
        // Text combines only when every member is a character type with a positive length.
        allText = allText && isTextBase(t.base) && t.length > 0;
        // Any base starting with n sets national, numeric included. It matters only when all
        // members are text.
        national = national || t.base.startsWith(QLatin1Char('n'));
        length = std::max(length, t.length);
    }
    // date starts empty, which dateRank ranks 0, so the first date type seen replaces it. Example:
    // date and datetime2 give datetime2.
    if (anyDate) {
        QString date;
        for (const DeclaredType& t : ts)
            if (dateRank(t.base) > dateRank(date)) date = t.base;
        return date;
    }
    if (anyFloat) return QStringLiteral("float");
    // Example: int and numeric(5,2) give whole max(10, 3) = 10 and scale 2, so numeric(12,2).
    if (anyDecimal) {
        int whole = 0, scale = 0;
        for (const DeclaredType& t : ts) {
            int p = 0, s = 0;
            if (!exactDigits(t, &p, &s)) continue;
            whole = std::max(whole, p - s);
            scale = std::max(scale, s);
        }
        return numericType(whole + scale, scale);
    }
    if (anyMoney) return QStringLiteral("money");
    if (anyInteger) {
        static const char* const names[] = {"bit", "tinyint", "smallint", "int", "bigint"};
        // Example: tinyint and bigint give rank 4, bigint. Only bits alone give bit.
        return QLatin1String(names[rank]);
    }
    // Example: varchar(5) and nvarchar(10) give nvarchar(10).
    if (allText) return QStringLiteral("%1(%2)").arg(national ? QStringLiteral("nvarchar") : QStringLiteral("varchar")).arg(length);
    return {};
}

// Types each result, then makes the values agree with the combined type. A text literal without a
// declared type counts as varchar(n) or nvarchar(n) of its unquoted length, at least 1. Text
// results pin their literals. Number and datetime results of another type are wrapped in
// tsql_convert. Other date types fall back to the declared types alone.
QString Translator::combineResults(const std::vector<Expr>& results) {
    std::vector<QString> types;
    types.reserve(results.size());
    for (const Expr& r : results) {
        if (r.stringLiteral && r.declared.isEmpty()) {
            const Token& t = tok(r.first);
            const auto length = std::max<qsizetype>(1, Unquote(textOf(r.first)).size());
            types.push_back(QStringLiteral("%1(%2)").arg(t.national ? QStringLiteral("nvarchar") : QStringLiteral("varchar")).arg(length));
        } else {
            types.push_back(r.declared);
        }
    }
    const QString declared = combinedType(types);
    const DeclaredType t = splitDeclared(declared);
    // Pinned literals are never bound as parameters, so their text, whose length went into the
    // result type, stays in the SQL.
    if (isTextBase(t.base)) {
        // A text literal's length may decide the result's.
        for (const Expr& r : results)
            if (r.stringLiteral) pin(r.first);
        return declared;
    }
    if (!convertsResults(t.base)) {
        // The other date and time types: a text literal among them leaves the
        // type unknown and the values as they come.
        std::vector<QString> declaredOnly;
        for (const Expr& r : results) declaredOnly.push_back(r.declared);
        return combinedType(declaredOnly);
    }
    for (size_t i = 0; i < results.size(); ++i) {
        const Expr& r = results[i];
        // Empty results, and results already of the combined type (ignoring case), stay as they
        // are. Example: THEN 1 ELSE 2.5 combines int and numeric(2,1) into numeric(11,1), so both
        // are wrapped in tsql_convert('numeric(11,1)', ...).
        if (r.empty() || types[i].compare(declared, Qt::CaseInsensitive) == 0) continue;
        wrap(r.first, r.last, QStringLiteral("tsql_convert(%1, ").arg(QuoteLiteral(declared)), QStringLiteral(")"));
    }
    return declared;
}

// The declared type of a number operation by the server's rules. It is empty when either side is
// unknown or is no number. Float wins, then decimal with the operator's precision and scale, then
// money, then int or bigint.
QString Translator::arithmeticType(const QString& a, const QString& b, QStringView op) {
    if (a.isEmpty() || b.isEmpty()) return {};
    const DeclaredType x = splitDeclared(a), y = splitDeclared(b);
    const auto number = [](const DeclaredType& t) {
        return isIntegerBase(t.base) || isDecimalBase(t.base) || isMoneyBase(t.base) || isFloatBase(t.base);
    };
    if (!number(x) || !number(y)) return {};
    if (isFloatBase(x.base) || isFloatBase(y.base)) return QStringLiteral("float");
    if (isDecimalBase(x.base) || isDecimalBase(y.base)) {
        int p1 = 0, s1 = 0, p2 = 0, s2 = 0;
        exactDigits(x, &p1, &s1);
        exactDigits(y, &p2, &s2);
        // Example: numeric(5,2) * numeric(4,1) gives numeric(10,3).
        if (op == QLatin1String("*")) return numericType(p1 + p2 + 1, s1 + s2);
        // Example: numeric(10,2) / int (10,0) gives s = max(6, 2 + 10 + 1) = 13 and p = 8 + 0 + 13
        // = 21, so numeric(21,13).
        if (op == QLatin1String("/")) {
            const int s = std::max(6, s1 + p2 + 1);
            return numericType(p1 - s1 + s2 + s, s);
        }
        if (op == QLatin1String("%")) {
            const int s = std::max(s1, s2);
            return numericType(std::min(p1 - s1, p2 - s2) + s, s);
        }
        // Addition and subtraction take the wider whole part plus one carry digit. Example:
        // numeric(5,2) + int gives numeric(2 + 10 + 1, 2) = numeric(13,2).
        const int s = std::max(s1, s2);
        return numericType(s + std::max(p1 - s1, p2 - s2) + 1, s);
    }
    if (isMoneyBase(x.base) || isMoneyBase(y.base)) return QStringLiteral("money");
    // Integer ranks 0 to 3 (bit up to int) all give int; only bigint stays bigint.
    static const char* const names[] = {"int", "int", "int", "int", "bigint"};
    return QLatin1String(names[std::max(integerRank(x.base), integerRank(y.base))]);
}

// ---------------------------------------------------------------------------
// Schema

QString CollateClause() { return QStringLiteral(" COLLATE ") + QLatin1String(kCollation); }

namespace {

// ASCII is lower-cased directly, anything else by Unicode case folding. sameName compares code
// unit by code unit with this folding, so the lengths must match exactly.
char16_t foldName(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80) return u >= 'A' && u <= 'Z' ? static_cast<char16_t>(u + 32) : u;
    return c.toCaseFolded().unicode();
}

bool sameName(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && foldName(a[i]) != foldName(b[i])) return false;
    return true;
}

}  // namespace

size_t SchemaLookup::KeyHash::operator()(const Key& k) const {
    // The column decides; tables are few and only their length is mixed in.
    size_t h = static_cast<size_t>(k.table.size()) * 0x9e3779b9u + (k.columnList ? 1 : 0);
    // Folded characters give equal hashes to names that KeyEqual finds equal, as the unordered map
    // requires.
    for (QChar c : k.column) h = h * 31 + foldName(c);
    return h;
}

bool SchemaLookup::KeyEqual::operator()(const Key& a, const Key& b) const {
    return a.columnList == b.columnList && sameName(a.column, b.column) && sameName(a.table, b.table);
}

// Returns the index of the probe for (table, column), or for the table's column list. The schema
// is asked only the first time. probes_ and types_ grow together, so one index serves both.
size_t SchemaLookup::probe(QStringView table, QStringView column, bool columnList) {
    auto it = seen_.find(Key{table, column, columnList});
    if (it != seen_.end()) return it->second;
    SchemaProbe& p = probes_.emplace_back();
    p.table = table.toString();
    if (columnList) {
        // The column list is kept as one comma-joined string. columns() splits it again, and
        // ProbesHold compares it as a whole.
        p.answer = schema_.columns(p.table).join(QLatin1Char(','));
    } else {
        p.column = column.toString();
        p.answer = schema_.columnType(p.table, p.column);
    }
    // A column list has no value type. A column's type comes from its declared type text, so
    // varchar(20) gives Text.
    types_.push_back(columnList ? ValueType::Unknown : TypeOfDeclared(p.answer));
    seen_.emplace(Key{p.table, p.column, columnList}, probes_.size() - 1);
    return probes_.size() - 1;
}

ValueType SchemaLookup::type(QStringView table, QStringView column) { return types_[probe(table, column, false)]; }

const QString& SchemaLookup::declared(QStringView table, QStringView column) {
    return probes_[probe(table, column, false)].answer;
}

NumKind SchemaLookup::numKind(QStringView table, QStringView column) {
    return NumKindOfDeclared(probes_[probe(table, column, false)].answer);
}

// The base is the leading run of letters, digits and '_' after an optional '[', lower-cased. So
// [Decimal](10,2) reads as decimal and gives Decimal. Unknown bases give None.
NumKind NumKindOfDeclared(QStringView declared) {
    declared = declared.trimmed();
    if (declared.startsWith(QLatin1Char('['))) declared = declared.mid(1);
    qsizetype n = 0;
    while (n < declared.size() && (declared[n].isLetterOrNumber() || declared[n] == QLatin1Char('_'))) ++n;
    const QString base = declared.left(n).toString().toLower();
    if (base == QLatin1String("int") || base == QLatin1String("integer") || base == QLatin1String("smallint") ||
        base == QLatin1String("tinyint") || base == QLatin1String("bit"))
        return NumKind::Int;
    if (base == QLatin1String("bigint")) return NumKind::BigInt;
    if (base == QLatin1String("money") || base == QLatin1String("smallmoney")) return NumKind::Money;
    if (base == QLatin1String("decimal") || base == QLatin1String("numeric")) return NumKind::Decimal;
    if (base == QLatin1String("float") || base == QLatin1String("real") || base == QLatin1String("double")) return NumKind::Float;
    return NumKind::None;
}

// SkipEmptyParts makes an empty answer give an empty list.
QStringList SchemaLookup::columns(QStringView table) {
    return probes_[probe(table, QStringView(), true)].answer.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// True only when `schema` now gives every recorded probe the same answer, the column list as its
// joined text. With no probes it is true.
bool ProbesHold(const std::vector<SchemaProbe>& probes, const SchemaInfo& schema) {
    for (const SchemaProbe& p : probes) {
        const QString now = p.column.isEmpty() ? schema.columns(p.table).join(QLatin1Char(','))
                                               : schema.columnType(p.table, p.column);
        if (now != p.answer) return false;
    }
    return true;
}

// Same base extraction as NumKindOfDeclared. sysname, text and ntext count as text, and bit is
// kept apart from the numbers. Anything else, an empty text included, is Unknown.
ValueType TypeOfDeclared(QStringView declared) {
    declared = declared.trimmed();
    if (declared.startsWith(QLatin1Char('['))) declared = declared.mid(1);
    qsizetype n = 0;
    while (n < declared.size() && (declared[n].isLetterOrNumber() || declared[n] == QLatin1Char('_'))) ++n;
    const QString base = declared.left(n).toString().toLower();
    static const QHash<QString, ValueType> table = [] {
        QHash<QString, ValueType> t;
        for (const char* n : {"char", "varchar", "nchar", "nvarchar", "text", "ntext", "sysname"})
            t.insert(QLatin1String(n), ValueType::Text);
        for (const char* n : {"datetime", "smalldatetime", "date", "datetime2", "time"})
            t.insert(QLatin1String(n), ValueType::Date);
        for (const char* n : {"int", "integer", "bigint", "smallint", "tinyint", "money", "smallmoney", "decimal",
                              "numeric", "float", "real", "double"})
            t.insert(QLatin1String(n), ValueType::Number);
        t.insert(QStringLiteral("bit"), ValueType::Bit);
        return t;
    }();
    return table.value(base, ValueType::Unknown);
}

// ---------------------------------------------------------------------------
// Tokens and edits

Translator::Nest::Nest(Translator& t) : t_(t) {
    // Each parse level holds one Nest. When the limit is passed, the count is undone before
    // throwing, since a constructor that throws leaves no guard to undo it.
    if (++t_.depth_ > kMaxNesting) {
        --t_.depth_;
        throw TranslateError{191, QStringLiteral("Some part of your SQL statement is nested too deeply. Rewrite the "
                                                 "query or break it up into smaller queries.")};
    }
}

// Tokenizing here is strict, so a malformed batch throws at construction. editOf_ maps a raw token
// to its edit, -1 for none. With parameterize, every string and number token gets an ordinal in
// text order. This happens before cleanUp, so ordinals number the literals of the original text.
Translator::Translator(const QString& text, SchemaLookup& schema, bool parameterize)
    : text_(text), schema_(schema), tokens_(Tokenize(text)), editOf_(tokens_.size(), -1), parameterize_(parameterize) {
    if (!parameterize_) return;
    literalOrdinal_.assign(tokens_.size(), -1);
    valueLiteral_.assign(tokens_.size(), 0);
    pinned_.assign(tokens_.size(), 0);
    int ordinal = 0;
    for (size_t i = 0; i < tokens_.size(); ++i)
        if (tokens_[i].kind == TokenKind::String || tokens_[i].kind == TokenKind::Number) literalOrdinal_[i] = ordinal++;
}

// Takes a live position and flags the raw token. Only flagged literals that are neither pinned nor
// replaced become parameters when rendered.
void Translator::markValue(int p) {
    if (!parameterize_) return;
    const Token& t = tok(p);
    // A hexadecimal number is bytes, not a value SQLite reads the same bound.
    if (t.kind == TokenKind::Number && textOf(p).startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) return;
    valueLiteral_[static_cast<size_t>(live_[static_cast<size_t>(p)])] = 1;
}

// Takes a raw index. A literal that a rewrite replaced, such as a converted date, is written as
// its replacement and not bound.
bool Translator::isParameter(int raw) const {
    const auto i = static_cast<size_t>(raw);
    if (!parameterize_ || !valueLiteral_[i] || pinned_[i]) return false;
    const Edit* e = editAt(raw);
    return !e || !e->replaced;
}

// Edits are created on first use. editOf_ keeps their index, so every rewrite that touches a token
// shares one edit.
Translator::Edit& Translator::rawEdit(int raw) {
    int& e = editOf_[static_cast<size_t>(raw)];
    if (e < 0) {
        e = static_cast<int>(edits_.size());
        edits_.emplace_back();
    }
    return edits_[static_cast<size_t>(e)];
}

QStringView Translator::textOf(int p) const {
    const Token& t = tok(p);
    return QStringView(text_).mid(t.begin, t.length());
}

// Without a closer inside, the view points into the text. With one (a doubled quote), the unquoted
// copy is stored in scratch_ and the view points at that copy.
QStringView Translator::nameView(int p) const {
    const Token& t = tok(p);
    const QStringView text = textOf(p);
    if (t.kind != TokenKind::QuotedName) return text;
    const QStringView inner = text.mid(1, text.size() - 2);
    if (!inner.contains(text.back())) return inner;
    return scratch_.emplace_back(Unquote(text));  // a doubled quote inside: unquoted once
}

// String tokens are unquoted too, so an alias written as 'total' becomes total.
QString Translator::nameOf(int p) const {
    const Token& t = tok(p);
    return t.kind == TokenKind::QuotedName || t.kind == TokenKind::String ? Unquote(textOf(p)) : textOf(p).toString();
}

// Outside [0, end_) every position reads as no keyword, so look-ahead past a statement or bracket
// needs no bounds checks of its own.
Keyword Translator::kw(int p) const {
    if (p < 0 || p >= end_) return Keyword::None;
    const Token& t = tok(p);
    return t.kind == TokenKind::Word ? t.keyword : Keyword::None;
}

bool Translator::isOp(int p, const char* op) const {
    return isKind(p, TokenKind::Operator) && textOf(p) == QLatin1String(op);
}

// Positions at or beyond end_ are never names. Variables, literals and the keywords that
// softKeyword rejects are not names either.
bool Translator::isName(int p) const {
    if (p >= end_) return false;
    const Token& t = tok(p);
    return t.kind == TokenKind::QuotedName || (t.kind == TokenKind::Word && softKeyword(t.keyword));
}

// Text before and after on the same edit is kept. A replacement by empty text, with nothing before
// or after, is what render treats as a removed token.
void Translator::replace(int p, const QString& text) {
    Edit& e = edit(p);
    e.text = text;
    e.replaced = true;
}

// The opening is prepended and the closing appended, so wraps applied inside-out nest correctly.
// Example: wrapping in tsql_div, then tsql_round, then tsql_int gives
// tsql_int(tsql_round(tsql_div(a, b), s)).
void Translator::wrap(int first, int last, const QString& open, const QString& close) {
    Edit& a = edit(first);
    a.before.prepend(open);
    edit(last).after += close;
}

// first and last are live positions, mapped here to raw indices. The loop walks the raw tokens, so
// dropped tokens between them are seen too.
QString Translator::render(int first, int last, std::vector<Literal>* params) const {
    const QStringView source(text_);
    const int a = live_[static_cast<size_t>(first)];
    const int b = live_[static_cast<size_t>(last)];
    QString out;
    out.reserve(tokens_[static_cast<size_t>(b)].end - tokens_[static_cast<size_t>(a)].begin + 64);
    // Unedited stretches are copied whole. A removed token takes its blanks
    // along; one blank stays where it separated two tokens.
    int from = tokens_[static_cast<size_t>(a)].begin;
    bool separate = false;
    for (int i = a; i <= b; ++i) {
        const Token& t = tokens_[static_cast<size_t>(i)];
        const Edit* edited = editAt(i);
        const bool parameter = params && isParameter(i);
        // A token needs attention only when it is edited, bound, preceded by a comment, or follows
        // a removed token. Otherwise it stays in the stretch still to be copied from `from`.
        if (!edited && !parameter && !t.leadHasComment && !separate) continue;
        static const Edit none;
        const Edit& e = edited ? *edited : none;
        if (t.leadBegin > from) out += source.mid(from, t.leadBegin - from);
        from = t.end;
        // The first token's lead is never written, so the output starts at the first token.
        const bool hasLead = i > a && t.begin > t.leadBegin;
        // A removed token writes nothing. separate notes that it had blanks, so one blank can go
        // before the next written token. Example: FROM dbo.t renders as FROM t.
        if (e.replaced && e.text.isEmpty() && e.before.isEmpty() && e.after.isEmpty()) {
            separate = separate || hasLead;
            continue;
        }
        // A lead holding a comment becomes a single newline or blank, so comments never reach the
        // SQL.
        if (hasLead) {
            if (t.leadHasComment) out += t.leadHasNewline ? QLatin1Char('\n') : QLatin1Char(' ');
            else out += source.mid(t.leadBegin, t.begin - t.leadBegin);
        } else if (separate && t.kind != TokenKind::Comma && t.kind != TokenKind::RParen && t.kind != TokenKind::Dot &&
                   t.kind != TokenKind::Semicolon) {
            // No blank is added before ',', ')', '.' or ';'.
            out += QLatin1Char(' ');
        }
        separate = false;
        out += e.before;
        if (parameter) {
            Literal literal;
            literal.source = literalOrdinal_[static_cast<size_t>(i)];
            params->push_back(std::move(literal));
            // Parameters are numbered ?1, ?2 and so on in render order. Each one records the
            // ordinal of its literal in the original text.
            out += QLatin1Char('?') + QString::number(params->size());
        } else if (e.replaced) {
            out += e.text;
        } else {
            out += source.mid(t.begin, t.length());
        }
        out += e.after;
    }
    // The text after the last handled token, up to the end of `last`, is copied as it stands.
    const int end = tokens_[static_cast<size_t>(b)].end;
    if (end > from) out += source.mid(from, end - from);
    return out;
}

// A position outside the live tokens reports an empty "near" text.
void Translator::syntaxError(int p) const {
    const QString near = p < static_cast<int>(live_.size()) ? textOf(p).toString() : QString();
    throw TranslateError{102, QStringLiteral("Incorrect syntax near '%1'.").arg(near)};
}

// Drops table hints and the owner prefix, and the N of national literals.
void Translator::cleanUp() {
    const int n = static_cast<int>(tokens_.size());
    auto rawText = [&](int i) {
        return QStringView(text_).mid(tokens_[static_cast<size_t>(i)].begin, tokens_[static_cast<size_t>(i)].length());
    };
    auto isRaw = [&](int i, TokenKind k) { return i < n && tokens_[static_cast<size_t>(i)].kind == k; };
    auto drop = [&](int i) {
        Edit& e = rawEdit(i);
        e.replaced = true;
        e.text = QLatin1String("");
    };
    // live_ lists the raw indices that stay. Dropped tokens get an empty replacement and are left
    // out of live_, but render still passes over them within a raw range.
    live_.clear();
    live_.reserve(tokens_.size());
    for (int i = 0; i < n; ++i) {
        const Token& t = tokens_[static_cast<size_t>(i)];
        if (t.kind == TokenKind::Word && t.keyword == Keyword::With && isRaw(i + 1, TokenKind::LParen)) {
            // Only WITH followed by a bracket of known hints, separated by commas and nothing
            // else, is dropped. WITH (NOLOCK, foo) stays.
            int j = i + 2;  // WITH ( hint [, hint ...] )
            while (isRaw(j, TokenKind::Word) && isTableHint(rawText(j))) {
                ++j;
                if (!isRaw(j, TokenKind::Comma)) break;
                ++j;
            }
            if (j > i + 2 && isRaw(j, TokenKind::RParen)) {
                for (int k = i; k <= j; ++k) drop(k);
                i = j;
                continue;
            }
        }
        // Only a first part named dbo, bare or bracketed, followed by a dot and a name, is
        // dropped. Any other qualifier, such as an alias, stays.
        if ((t.kind == TokenKind::Word || t.kind == TokenKind::QuotedName) && isRaw(i + 1, TokenKind::Dot) &&
            (isRaw(i + 2, TokenKind::Word) || isRaw(i + 2, TokenKind::QuotedName)) &&
            (t.kind == TokenKind::Word ? rawText(i) : QStringView(Unquote(rawText(i))))
                    .compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0) {
            drop(i);
            drop(i + 1);
            ++i;
            continue;
        }
        // Example: a literal holding a, NUL, b becomes CAST(X'610062' AS TEXT) from its UTF-8
        // bytes.
        if (t.kind == TokenKind::String && rawText(i).contains(QChar(0))) {
            // SQLite's text ends at a NUL: such a literal travels as bytes.
            Edit& e = rawEdit(i);
            e.replaced = true;
            e.text = QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(Unquote(rawText(i)).toUtf8().toHex()));
        } else if (t.kind == TokenKind::String && t.national) {
            // The N is dropped: N'abc' is written 'abc'.
            Edit& e = rawEdit(i);
            e.replaced = true;
            e.text = rawText(i).mid(1).toString();
        } else if (t.kind == TokenKind::QuotedName && rawText(i).contains(QChar(0))) {
            // A bracketed or quoted name containing a NUL is refused. The message shows it with
            // each NUL as a blank.
            throw TranslateError{1055, QStringLiteral("'%1' is an invalid name because it contains a NULL character or an "
                                                      "invalid unicode character.")
                                           .arg(Unquote(rawText(i)).replace(QChar(0), QLatin1Char(' ')))};
        }
        live_.push_back(i);
    }
}

// A stack pairs each live '(' with its ')', both as live positions. A stray ')' is a syntax error
// there; an unclosed '(' is reported at the last token.
void Translator::matchParens() {
    const int n = static_cast<int>(live_.size());
    match_.assign(static_cast<size_t>(n), -1);
    std::vector<int> open;
    for (int p = 0; p < n; ++p) {
        const TokenKind k = tok(p).kind;
        if (k == TokenKind::LParen) {
            open.push_back(p);
        } else if (k == TokenKind::RParen) {
            if (open.empty()) syntaxError(p);
            match_[static_cast<size_t>(open.back())] = p;
            open.pop_back();
        }
    }
    if (!open.empty()) syntaxError(n - 1);
}

// ---------------------------------------------------------------------------
// Batches

std::vector<Statement> Translator::run() {
    // Text that contains either of these two variable names is refused before any parsing.
    for (const char* placeholder : {"@@@@9999", "@@@@8888"}) {
        if (text_.contains(QLatin1String(placeholder)))
            throw TranslateError{137, QStringLiteral("Must declare the scalar variable \"%1\".").arg(QLatin1String(placeholder))};
    }
    // The order matters: cleanUp builds live_, which matchParens and every positional helper
    // index. end_ then covers all live tokens.
    cleanUp();
    matchParens();
    end_ = static_cast<int>(live_.size());
    std::vector<Statement> out;
    int p = 0;
    while (p < end_) p = parseStatement(p, out);
    return out;
}

// Where the statement that starts at `begin` ends (exclusive): at a ";" or at the
// word that starts the next statement.
int Translator::statementEnd(int begin) const {
    const Keyword first = kw(begin);
    bool insertBody = false;
    // GO separates only on its own line: a newline before it, and a newline or the end of the text
    // after it.
    auto isSeparatorGo = [&](int p) {
        return tok(p).leadHasNewline && (p + 1 >= end_ || tok(p + 1).leadHasNewline);
    };
    // The scan starts after the first token, so the statement's own opening word never ends it.
    // Brackets are stepped over whole, so words inside subqueries never end it either.
    for (int p = skipParens(begin); p < end_; p = skipParens(p)) {
        if (tok(p).kind == TokenKind::Semicolon) return p;
        const Keyword prev = kw(p - 1);
        switch (kw(p)) {
        case Keyword::Insert:
        case Keyword::Update:
        case Keyword::Delete:
            // After ON or FOR these words stay part of the current statement.
            if (prev == Keyword::On || prev == Keyword::For) break;
            return p;
        case Keyword::If:
            // DROP TABLE IF EXISTS t, CREATE INDEX IF NOT EXISTS ...: part of the statement.
            if (prev == Keyword::Table || prev == Keyword::View || prev == Keyword::Index) break;
            return p;
        case Keyword::Create: case Keyword::Truncate: case Keyword::Commit:
        case Keyword::Rollback: case Keyword::Declare: case Keyword::Exec: case Keyword::Execute:
        case Keyword::Print: case Keyword::Return: case Keyword::While: case Keyword::Grant:
            return p;
        case Keyword::Begin:
            if (kw(p + 1) == Keyword::Tran || kw(p + 1) == Keyword::Transaction) return p;
            break;
        case Keyword::Alter:
        case Keyword::Drop:
            // Within an ALTER, ALTER and DROP (as in ALTER TABLE t DROP COLUMN c) continue the
            // statement. After any other first word they start a new one.
            if (first != Keyword::Alter) return p;
            break;
        case Keyword::Set:
            if (kw(p + 1) == Keyword::Nocount) return p;
            break;
        case Keyword::Go:
            if (isSeparatorGo(p)) return p;
            break;
        case Keyword::Select:
            if (prev == Keyword::Union || prev == Keyword::All || prev == Keyword::Except || prev == Keyword::Intersect)
                break;
            // In an INSERT the first SELECT is its source. After VALUES, or after that first
            // SELECT, a SELECT starts a new statement.
            if (first == Keyword::Insert && !insertBody) {
                insertBody = true;
                break;
            }
            // CREATE VIEW v AS SELECT keeps its SELECT.
            if (first == Keyword::Create && prev == Keyword::As) break;
            return p;
        case Keyword::Values:
            insertBody = true;
            break;
        default:
            break;
        }
    }
    return end_;
}

// Returns the position after the statement. A bare ';', a GO on its own line and SET NOCOUNT
// produce no statement. BEGIN/COMMIT/ROLLBACK become control statements carrying their source
// text. IF [NOT] EXISTS (SELECT ...) takes its condition and then one following statement as its
// body. Anything else is bounded by statementEnd and translated.
int Translator::parseStatement(int p, std::vector<Statement>& out) {
    const Nest nest(*this);
    auto control = [&](Statement::Kind kind, int first, int last) {
        Statement st;
        st.kind = kind;
        st.source = text_.mid(tok(first).begin, tok(last).end - tok(first).begin);
        st.sourceBegin = tok(first).begin;
        out.push_back(std::move(st));
        return last + 1;
    };
    if (tok(p).kind == TokenKind::Semicolon) return p + 1;
    switch (kw(p)) {
    case Keyword::Go:
        // A GO followed by more on the same line is no separator and is translated as an ordinary
        // statement.
        if (p + 1 >= end_ || tok(p + 1).leadHasNewline) return p + 1;
        break;
    case Keyword::Set:
        if (kw(p + 1) == Keyword::Nocount)
            return kw(p + 2) == Keyword::On || kw(p + 2) == Keyword::Off ? p + 3 : p + 2;
        break;
    case Keyword::Begin:
        if (kw(p + 1) == Keyword::Tran || kw(p + 1) == Keyword::Transaction)
            return control(Statement::Kind::Begin, p, p + 1);
        // syntaxError always throws, so BEGIN without TRAN never falls into the next case.
        syntaxError(p);
    case Keyword::Commit:
    case Keyword::Rollback: {
        const Keyword k = kw(p + 1);
        // COMMIT WORK, COMMIT TRAN and COMMIT TRANSACTION span two tokens; a bare COMMIT or
        // ROLLBACK spans one.
        const int last = k == Keyword::Tran || k == Keyword::Transaction || k == Keyword::Work ? p + 1 : p;
        return control(kw(p) == Keyword::Commit ? Statement::Kind::Commit : Statement::Kind::Rollback, p, last);
    }
    case Keyword::If: {
        Statement st;
        st.kind = Statement::Kind::IfExists;
        int q = p + 1;
        if (kw(q) == Keyword::Not) {
            st.negated = true;
            ++q;
        }
        if (kw(q) != Keyword::Exists || !isKind(q + 1, TokenKind::LParen)) syntaxError(q < end_ ? q : p);
        const int open = q + 1;
        const int close = matching(open);
        if (kw(open + 1) != Keyword::Select) syntaxError(open + 1);
        parseQuery(open + 1, close, nullptr);
        // The condition is the rendered SELECT, with its own parameter list when parameterizing.
        st.condition = render(open + 1, close - 1, parameterize_ ? &st.conditionParams : nullptr);
        // The body loop stops after the first statement that adds anything. Statements that add
        // nothing, such as ';' or SET NOCOUNT, are stepped over.
        q = close + 1;
        while (st.body.empty() && q < end_) q = parseStatement(q, st.body);
        if (st.body.empty()) syntaxError(close);
        // Only a statement of the batch itself keeps its text: an IF inside
        // another's body would copy the rest of the batch once per level.
        if (depth_ == 1) st.source = text_.mid(tok(p).begin, tok(q - 1).end - tok(p).begin);
        st.sourceBegin = tok(p).begin;
        out.push_back(std::move(st));
        return q;
    }
    default:
        break;
    }
    const int end = statementEnd(p);
    const size_t first = out.size();
    translateRange(p, end, out);
    // Every statement of the range shares one source position, extras included, such as a trigger
    // or the per-column ALTERs.
    for (size_t i = first; i < out.size(); ++i) out[i].sourceBegin = tok(p).begin;
    return end;
}

// Renders the inclusive range, trimmed, with parameters collected wherever paramsOf(st) points.
// source is the untouched original text of the range.
Statement Translator::sqlStatement(int first, int last) const {
    Statement st;
    st.sql = render(first, last, paramsOf(st)).trimmed();
    st.source = text_.mid(tok(first).begin, tok(last).end - tok(first).begin);
    return st;
}

// Confines kw, isName and the parsers to [begin, end) through end_, and restores it afterwards. A
// SELECT collects its own list's result types and unnamed flags. CREATE and ALTER are rendered
// with noParams_ set and clear cacheable_, as do statements of any unknown kind.
void Translator::translateRange(int begin, int end, std::vector<Statement>& out) {
    const int savedEnd = end_;
    end_ = end;
    p_ = begin;
    switch (kw(begin)) {
    case Keyword::Select: {
        std::vector<QString> types;
        std::vector<char> unnamed;
        resultTypes_ = &types;
        unnamed_ = &unnamed;
        parseQuery(begin, end, nullptr);
        resultTypes_ = nullptr;
        unnamed_ = nullptr;
        Statement st = sqlStatement(begin, end - 1);
        bool any = false;
        for (const QString& t : types) any = any || !t.isEmpty();
        // Empty vectors mean nothing is known, so a statement whose types are all unknown carries
        // none.
        if (any) st.resultTypes = std::move(types);
        any = false;
        for (char u : unnamed) any = any || u;
        if (any) st.unnamed = std::move(unnamed);
        out.push_back(std::move(st));
        break;
    }
    case Keyword::Insert:
        parseInsert(begin, end);
        out.push_back(sqlStatement(begin, end - 1));
        break;
    case Keyword::Update:
        parseUpdate(begin, end);
        out.push_back(sqlStatement(begin, end - 1));
        break;
    case Keyword::Delete:
        parseDelete(begin);
        out.push_back(sqlStatement(begin, end - 1));
        break;
    case Keyword::Create:
    case Keyword::Alter:
        noParams_ = true;
        cacheable_ = false;
        if (kw(begin) == Keyword::Create) translateCreate(begin, end, out);
        else translateAlter(begin, end, out);
        noParams_ = false;
        break;
    case Keyword::Truncate:
        // TRUNCATE TABLE t becomes DELETE FROM t. Other TRUNCATE forms pass through.
        if (kw(begin + 1) == Keyword::Table) {
            replace(begin, QStringLiteral("DELETE"));
            replace(begin + 1, QStringLiteral("FROM"));
        }
        out.push_back(sqlStatement(begin, end - 1));
        break;
    default:
        cacheable_ = false;
        out.push_back(sqlStatement(begin, end - 1));
        break;
    }
    end_ = savedEnd;
}

// ---------------------------------------------------------------------------
// Queries

std::vector<Translator::SelectItem> Translator::parseQuery(int begin, int end, const Scope* parent) {
    // Parses one query and its UNION/EXCEPT/INTERSECT tail within [begin, end), and returns the
    // first query's select items. A row-limiting TOP on the first query becomes a LIMIT at the end
    // of the range. Such a TOP is refused anywhere in a compound query.
    const Nest nest(*this);
    const int savedEnd = end_;
    end_ = end;
    p_ = begin;
    QString limit;
    // Taken before parseSelectCore clears resultTypes_ for subqueries, so the union check below
    // still reaches the caller's vector.
    std::vector<QString>* resultTypes = resultTypes_;
    std::vector<SelectItem> items = parseSelectCore(parent, true, &limit);
    bool compound = false;
    while (kw(p_) == Keyword::Union || kw(p_) == Keyword::Except || kw(p_) == Keyword::Intersect) {
        compound = true;
        ++p_;
        if (kw(p_) == Keyword::All) ++p_;
        if (isKind(p_, TokenKind::LParen)) {
            const int close = matching(p_);
            parseQuery(p_ + 1, close, parent);
            p_ = close + 1;
        } else if (kw(p_) == Keyword::Select) {
            QString none;
            parseSelectCore(parent, false, &none);
        } else {
            break;
        }
    }
    // A union's columns are named by its first query; their types are not followed here.
    if (compound && resultTypes) resultTypes->clear();
    if (!limit.isEmpty()) {
        if (compound) throw TranslateError{102, QStringLiteral("TOP is not supported in a query with UNION.")};
        // The LIMIT goes after everything in the range, ORDER BY included. Example: SELECT TOP 5 a
        // FROM t ORDER BY a becomes SELECT a FROM t ORDER BY a LIMIT 5.
        edit(end - 1).after += QStringLiteral(" LIMIT ") + limit;
    }
    end_ = savedEnd;
    return items;
}

// Parses SELECT [ALL|DISTINCT] [TOP ...] list [FROM] [WHERE] [GROUP BY] [HAVING] [ORDER BY] up to
// a set operator or the end of the range. Each clause start is located first at this bracket
// level. FROM is parsed into a scope so that later column references resolve. p_ is left at the
// set operator or the end.
std::vector<Translator::SelectItem> Translator::parseSelectCore(const Scope* parent, bool allowTop, QString* limit) {
    ++p_;  // SELECT
    // Only the statement's own select list; not its subqueries'.
    std::vector<QString>* resultTypes = resultTypes_;
    std::vector<char>* unnamed = unnamed_;
    resultTypes_ = nullptr;
    unnamed_ = nullptr;
    const bool distinct = kw(p_) == Keyword::Distinct;
    if (kw(p_) == Keyword::All || distinct) ++p_;
    // TOP and its count are removed from the SELECT. The count comes back through *limit in the
    // form LIMIT reads.
    if (kw(p_) == Keyword::Top) {
        remove(p_++);
        QString n;      // the count as written
        QString count;  // as SQLite's LIMIT reads it
        if (isKind(p_, TokenKind::LParen)) {
            // TOP (expression): translated like any other, refused at run time
            // when it is no count of rows.
            const int open = p_;
            const int close = matching(open);
            const int savedEnd = end_;
            end_ = close;
            p_ = open + 1;
            parseExpr();
            end_ = savedEnd;
            n = Unquote(textOf(open + 1)).trimmed();
            // A bracketed integer literal is used as written: TOP (5) gives LIMIT (5). Any other
            // expression goes through tsql_top: TOP (@n) gives LIMIT tsql_top(@n).
            count = close == open + 2 && isKind(open + 1, TokenKind::Number) && literalKind(n) == NumKind::Int
                        ? render(open, close)
                        : QStringLiteral("tsql_top") + render(open, close);
            for (int q = open; q <= close; ++q) remove(q);
            p_ = close + 1;
        } else if (isKind(p_, TokenKind::Number) || isKind(p_, TokenKind::Variable)) {
            n = textOf(p_).toString();
            count = isKind(p_, TokenKind::Variable) ? QStringLiteral("tsql_top(%1)").arg(n) : n;
            if (isKind(p_, TokenKind::Number)) {
                // A literal count must be an integer. A fraction is allowed only before PERCENT,
                // and an integer beyond long long is refused. A float or hex literal is a syntax
                // error.
                if (literalKind(n) != NumKind::Int && literalKind(n) != NumKind::Decimal)
                    syntaxError(p_);
                if (n.contains(QLatin1Char('.')) && kw(p_ + 1) != Keyword::Percent)
                    throw TranslateError{1060, QStringLiteral("The number of rows provided for a TOP or FETCH clauses row "
                                                              "count parameter must be an integer.")};
                bool ok = false;
                n.toLongLong(&ok);
                if (!ok && !n.contains(QLatin1Char('.')))
                    throw TranslateError{1014, QStringLiteral("A TOP or FETCH clause contains an invalid value.")};
            }
            remove(p_++);
        } else {
            syntaxError(p_);
        }
        // Only TOP 100 PERCENT is accepted. It limits nothing, so the count is cleared and no
        // LIMIT is added.
        if (kw(p_) == Keyword::Percent) {
            if (n.toDouble() != 100)
                throw TranslateError{102, QStringLiteral("TOP ... PERCENT is supported for 100 percent only.")};
            n.clear();
            remove(p_++);
        }
        if (kw(p_) == Keyword::With && kw(p_ + 1) == Keyword::Ties)
            throw TranslateError{102, QStringLiteral("TOP ... WITH TIES is not supported.")};
        if (!allowTop && !n.isEmpty())
            throw TranslateError{102, QStringLiteral("TOP is not supported in a query with UNION.")};
        *limit = n.isEmpty() ? n : count;
    }
    const int listBegin = p_;
    // The clauses of this query, at its own bracket depth.
    enum { From, Where, Group, Having, Order, ClauseCount };
    // Only the first occurrence of each clause word counts. A subquery's words are skipped along
    // with its brackets.
    int at[ClauseCount] = {-1, -1, -1, -1, -1};
    int coreEnd = end_;
    for (int q = listBegin; q < end_; q = skipParens(q)) {
        const Keyword k = kw(q);
        if (k == Keyword::Union || k == Keyword::Except || k == Keyword::Intersect) {
            coreEnd = q;
            break;
        }
        const int c = k == Keyword::From ? From : k == Keyword::Where ? Where : k == Keyword::Group ? Group
                    : k == Keyword::Having ? Having : k == Keyword::Order ? Order : -1;
        if (c >= 0 && at[c] < 0) at[c] = q;
    }
    // A clause ends at the nearest later clause start, or at the end of the core. Example: WHERE
    // ends where GROUP or ORDER begins.
    auto clauseEnd = [&](int from) {
        int e = coreEnd;
        for (int c : at)
            if (c > from && c < e) e = c;
        return e;
    };
    Scope scope;
    scope.parent = parent;
    const Scope* savedScope = scope_;
    // FROM is parsed before the select list so that the list and the later clauses can see its
    // sources.
    if (at[From] >= 0) parseFrom(at[From] + 1, clauseEnd(at[From]), scope);
    scope_ = &scope;
    sawStar_ = false;
    std::vector<SelectItem> items = parseSelectList(listBegin, clauseEnd(listBegin - 1));
    // A '*' in the list makes the result columns unknowable here, so no types are recorded for it.
    if (resultTypes && !sawStar_) {
        for (const SelectItem& item : items) {
            // A bare column item records an empty type; only computed items record their declared
            // type.
            resultTypes->push_back(item.expr.column ? QString() : item.expr.declared);
            // The server gives an expression without an alias no name.
            unnamed->push_back(!item.expr.column && item.name.isEmpty() ? 1 : 0);
        }
    }
    // DISTINCT compares text values, so every text item that is no column gets the collation.
    if (distinct)
        for (const SelectItem& item : items) collateText(item.expr);
    const int savedEnd = end_;
    if (at[Where] >= 0) {
        p_ = at[Where] + 1;
        end_ = clauseEnd(at[Where]);
        parseExpr();
        end_ = savedEnd;
    }
    // The +2 steps over the two words GROUP BY; ORDER BY below likewise.
    if (at[Group] >= 0) parseList(at[Group] + 2, clauseEnd(at[Group]), nullptr);
    if (at[Having] >= 0) {
        p_ = at[Having] + 1;
        end_ = clauseEnd(at[Having]);
        parseExpr();
        end_ = savedEnd;
    }
    if (at[Order] >= 0) parseList(at[Order] + 2, clauseEnd(at[Order]), &items);
    scope_ = savedScope;
    p_ = coreEnd;
    return items;
}

std::vector<Translator::SelectItem> Translator::parseSelectList(int begin, int end) {
    std::vector<SelectItem> items;
    const int savedEnd = end_;
    end_ = end;
    p_ = begin;
    while (p_ < end_) {
        // * and t.* set sawStar_, which stops result types being recorded for this list.
        if (isOp(p_, "*")) {
            sawStar_ = true;
            ++p_;
        } else if (isName(p_) && isKind(p_ + 1, TokenKind::Dot) && isOp(p_ + 2, "*")) {
            sawStar_ = true;
            p_ += 3;
        } else {
            SelectItem item;
            item.expr = parseExpr();
            // An alias may follow with or without AS, as a name or a string. A bare column item is
            // named after its last part, so t.price gives price.
            if (kw(p_) == Keyword::As) ++p_;
            if (isName(p_) || isKind(p_, TokenKind::String)) item.name = nameOf(p_++);
            else if (item.expr.column) item.name = nameOf(item.expr.last);
            items.push_back(item);
        }
        while (p_ < end_ && !isKind(p_, TokenKind::Comma)) p_ = skipParens(p_);
        // Whatever the expression parser left, up to the next top-level comma, is skipped, and the
        // comma with it.
        ++p_;
    }
    end_ = savedEnd;
    return items;
}

// GROUP BY, or ORDER BY over the select list `order`, whose aliases its terms may name.
void Translator::parseList(int begin, int end, const std::vector<SelectItem>* order) {
    const int savedEnd = end_;
    end_ = end;
    p_ = begin;
    while (p_ < end_) {
        Expr e = parseExpr();
        // ORDER BY 2 names a column by its place; a parameter would be a constant.
        if (e.numberLiteral || e.stringLiteral) pinRange(e.first, e.last);
        // A single name matching the alias of a computed item takes that item's type and loses its
        // column status. Example: ORDER BY full, where full is first + last, gets the collation
        // below.
        if (order && e.column && e.first == e.last) {
            for (const SelectItem& item : *order) {
                if (!item.expr.column && item.name.compare(nameView(e.first), Qt::CaseInsensitive) == 0) {
                    e.type = item.expr.type;
                    e.column = false;
                    break;
                }
            }
        }
        collateText(e);
        if (order && (kw(p_) == Keyword::Asc || kw(p_) == Keyword::Desc)) ++p_;
        while (p_ < end_ && !isKind(p_, TokenKind::Comma)) p_ = skipParens(p_);
        ++p_;
    }
    end_ = savedEnd;
}

// Parses comma-separated table sources and their joins into `scope`. ON conditions are parsed with
// scope_ pointing at it, so they see the sources read so far.
void Translator::parseFrom(int begin, int end, Scope& scope) {
    const Nest nest(*this);
    const int savedEnd = end_;
    const Scope* savedScope = scope_;
    end_ = end;
    p_ = begin;
    scope_ = &scope;
    while (p_ < end_) {
        parseTableSource(scope);
        while (p_ < end_ && !isKind(p_, TokenKind::Comma)) {
            const Keyword k = kw(p_);
            // All join words up to JOIN are skipped, so INNER, LEFT OUTER, CROSS and the like need
            // no separate handling.
            if (k == Keyword::Inner || k == Keyword::Left || k == Keyword::Right || k == Keyword::Full ||
                k == Keyword::Cross || k == Keyword::Outer || k == Keyword::Join) {
                while (kw(p_) != Keyword::Join && p_ < end_) ++p_;
                ++p_;
                parseTableSource(scope);
                if (kw(p_) == Keyword::On) {
                    ++p_;
                    parseExpr();
                }
            } else {
                p_ = skipParens(p_);
            }
        }
        ++p_;
    }
    scope_ = savedScope;
    end_ = savedEnd;
}

// A bracketed SELECT becomes a derived table whose columns carry the items' names, types, kinds
// and declared types. A bracket around anything else is read as a nested join list into the same
// scope. A name is a table. Anything else adds no source.
void Translator::parseTableSource(Scope& scope) {
    Source source;
    if (isKind(p_, TokenKind::LParen)) {
        const int close = matching(p_);
        // The derived query resolves names against the enclosing query's scope, not against its
        // sibling sources.
        if (kw(p_ + 1) == Keyword::Select) {
            // Its text expressions become columns that compare under the collation.
            for (const SelectItem& item : parseQuery(p_ + 1, close, scope.parent)) {
                collateText(item.expr);
                source.columns.emplace_back(item.name, item.expr.type);
                source.kinds.push_back(item.expr.num);
                source.declared.push_back(item.expr.declared);
            }
        } else {
            parseFrom(p_ + 1, close, scope);
        }
        p_ = close + 1;
    } else if (isName(p_)) {
        p_ = parseTableName(p_, &source.table);
    } else {
        return;
    }
    if (kw(p_) == Keyword::As) ++p_;
    if (isName(p_)) source.alias = nameOf(p_++);
    // A hint group that cleanUp left, such as one with an unknown hint, is skipped whole.
    if (kw(p_) == Keyword::With && isKind(p_ + 1, TokenKind::LParen)) p_ = matching(p_ + 1) + 1;
    scope.sources.push_back(source);
}

// The last part of a dotted name is the table: db.owner.t gives t. Returns the position after the
// name.
int Translator::parseTableName(int p, QString* table) const {
    *table = nameOf(p++);
    while (isKind(p, TokenKind::Dot) && isName(p + 1)) {
        *table = nameOf(p + 1);
        p += 2;
    }
    return p;
}

// ---------------------------------------------------------------------------
// Data changes

void Translator::parseInsert(int begin, int end) {
    // Finds the target table and its column list, then types each inserted value against the
    // column in the same place. Values come from the VALUES rows or from the items of an INSERT
    // ... SELECT.
    p_ = begin + 1;
    if (kw(p_) == Keyword::Into) ++p_;
    if (!isName(p_)) return;
    QString table;
    p_ = parseTableName(p_, &table);
    std::vector<QStringView> columns;
    QStringList tableColumns;  // when the statement lists none
    bool listed = false;
    // A bracket that starts with SELECT is the source query, not a column list.
    if (isKind(p_, TokenKind::LParen) && kw(p_ + 1) != Keyword::Select) {
        const int close = matching(p_);
        for (int q = p_ + 1; q < close; ++q) {
            // A name followed by a dot is skipped, so only the last part of a qualified column is
            // kept.
            if (isName(q) && !isKind(q + 1, TokenKind::Dot)) columns.push_back(nameView(q));
        }
        listed = true;
        p_ = close + 1;
    }
    // Without a column list, the table's columns are fetched on first use, in table order. A value
    // past the last column types as Unknown.
    auto typeAt = [&](size_t i) {
        if (!listed) {
            tableColumns = schema_.columns(table);
            for (const QString& c : std::as_const(tableColumns)) columns.push_back(c);
            listed = true;
        }
        return i < columns.size() ? schema_.type(table, columns[i]) : ValueType::Unknown;
    };
    const Scope* savedScope = scope_;
    // With no scope, column names among the values resolve to Unknown.
    scope_ = nullptr;
    if (kw(p_) == Keyword::Values) {
        ++p_;
        while (isKind(p_, TokenKind::LParen)) {
            const int close = matching(p_);
            const int savedEnd = end_;
            end_ = close;
            ++p_;
            // Each VALUES row starts again at column 0.
            for (size_t i = 0; p_ < end_; ++i) {
                const ValueType type = typeAt(i);
                assign(type, parseExpr(), i < columns.size() ? schema_.numKind(table, columns[i]) : NumKind::None);
                while (p_ < end_ && !isKind(p_, TokenKind::Comma)) p_ = skipParens(p_);
                ++p_;
            }
            end_ = savedEnd;
            p_ = close + 1;
            if (!isKind(p_, TokenKind::Comma)) break;
            ++p_;
        }
    } else {
        int queryBegin = p_;
        int queryEnd = end;
        if (isKind(p_, TokenKind::LParen)) {
            queryEnd = matching(p_);
            ++queryBegin;
        }
        if (kw(queryBegin) == Keyword::Select) {
            const std::vector<SelectItem> items = parseQuery(queryBegin, queryEnd, nullptr);
            for (size_t i = 0; i < items.size(); ++i) {
                const ValueType type = typeAt(i);
                assign(type, items[i].expr, i < columns.size() ? schema_.numKind(table, columns[i]) : NumKind::None);
            }
        }
    }
    scope_ = savedScope;
}

// Types the SET assignments against the target table's columns. A FROM clause is parsed first, so
// values and WHERE can refer to the joined sources. SET ends at FROM, or at WHERE when there is no
// FROM.
void Translator::parseUpdate(int begin, int end) {
    p_ = begin + 1;
    if (!isName(p_)) return;
    Scope scope;
    Source target;
    p_ = parseTableName(p_, &target.table);
    const QString table = target.table;
    scope.sources.push_back(target);
    if (kw(p_) != Keyword::Set) return;
    const int setAt = p_;
    int from = -1, where = -1;
    for (int q = setAt + 1; q < end; q = skipParens(q)) {
        // Only a FROM before any WHERE counts as the statement's FROM.
        if (kw(q) == Keyword::From && from < 0 && where < 0) from = q;
        if (kw(q) == Keyword::Where && where < 0) where = q;
    }
    const int setEnd = from >= 0 ? from : where >= 0 ? where : end;
    if (from >= 0) parseFrom(from + 1, where >= 0 ? where : end, scope);
    const Scope* savedScope = scope_;
    scope_ = &scope;
    const int savedEnd = end_;
    end_ = setEnd;
    p_ = setAt + 1;
    while (p_ < end_) {
        if (isName(p_)) {
            QStringView column = nameView(p_++);
            // A qualified target such as t.col types by its last part, always against the target
            // table.
            while (isKind(p_, TokenKind::Dot) && isName(p_ + 1)) {
                column = nameView(p_ + 1);
                p_ += 2;
            }
            if (isOp(p_, "=")) {
                ++p_;
                assign(schema_.type(table, column), parseExpr(), schema_.numKind(table, column));
            }
        }
        while (p_ < end_ && !isKind(p_, TokenKind::Comma)) p_ = skipParens(p_);
        ++p_;
    }
    end_ = savedEnd;
    if (where >= 0) {
        // WHERE is parsed within the statement's bounds, with the same scope as the SET values.
        p_ = where + 1;
        parseExpr();
    }
    scope_ = savedScope;
}

// DELETE t WHERE ... gets FROM inserted before the table name, as SQLite requires. An alias after
// the table is recorded for the WHERE.
void Translator::parseDelete(int begin) {
    p_ = begin + 1;
    if (kw(p_) == Keyword::From) ++p_;
    else if (isName(p_)) edit(p_).before.prepend(QStringLiteral("FROM "));
    if (!isName(p_)) return;
    Scope scope;
    Source target;
    p_ = parseTableName(p_, &target.table);
    if (isName(p_)) target.alias = nameOf(p_++);
    scope.sources.push_back(target);
    if (kw(p_) == Keyword::Where) {
        const Scope* savedScope = scope_;
        scope_ = &scope;
        ++p_;
        parseExpr();
        scope_ = savedScope;
    }
}

// ---------------------------------------------------------------------------
// Expressions

Translator::Expr Translator::parseExpr() {
    // Entry to the precedence chain: OR, AND, NOT, predicate, additive, multiplicative, unary,
    // primary. Each call counts as one nesting level.
    const Nest nest(*this);
    return parseJoined(Keyword::Or, &Translator::parseAnd);
}

// Once joined, the result spans all of its operands and is made a truth value by becomeTruth.
Translator::Expr Translator::parseJoined(Keyword joiner, Expr (Translator::*parseOperand)()) {
    Expr left = (this->*parseOperand)();
    while (kw(p_) == joiner) {
        ++p_;
        const Expr right = (this->*parseOperand)();
        if (!right.empty()) left.last = right.last;
        left.becomeTruth();
    }
    return left;
}

Translator::Expr Translator::parseAnd() { return parseJoined(Keyword::And, &Translator::parseNot); }

// Each NOT in a chain holds its own Nest, so NOT NOT NOT ... is bounded by the nesting limit.
Translator::Expr Translator::parseNot() {
    if (kw(p_) != Keyword::Not) return parsePredicate();
    const Nest nest(*this);
    const int at = p_++;
    Expr e = parseNot();
    e.first = at;
    // When nothing follows NOT, the expression still spans the NOT token.
    if (e.last < at) e.last = at;
    e.becomeTruth();
    return e;
}

// Parses one predicate: EXISTS (subquery), a comparison, [NOT] LIKE, IN, BETWEEN, or IS [NOT]
// NULL. The result spans the whole predicate as a truth value. The operands go to compare or
// compareList, which rewrite literals and collations by their types.
Translator::Expr Translator::parsePredicate() {
    if (kw(p_) == Keyword::Exists && isKind(p_ + 1, TokenKind::LParen)) {
        Expr e;
        e.first = p_;
        e.last = matching(p_ + 1);
        e.type = ValueType::Number;
        // The subquery sees the enclosing scope, so correlated column references resolve.
        parseQuery(p_ + 2, e.last, scope_);
        p_ = e.last + 1;
        return e;
    }
    Expr left = parseAdditive();
    if (left.empty()) return left;
    Expr result = left;
    result.becomeTruth();
    // An operator that is no comparison ends the predicate, and the plain operand is returned.
    if (isKind(p_, TokenKind::Operator)) {
        const QStringView op = textOf(p_);
        static const char* const comparisons[] = {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"};
        for (const char* c : comparisons) {
            if (op != QLatin1String(c)) continue;
            // SQLite has no !< or !>; they become >= and <=.
            if (op == QLatin1String("!<")) replace(p_, QStringLiteral(">="));
            if (op == QLatin1String("!>")) replace(p_, QStringLiteral("<="));
            ++p_;
            const Expr right = parseAdditive();
            compare(left, right);
            if (!right.empty()) result.last = right.last;
            return result;
        }
        return left;
    }
    int q = p_;
    if (kw(q) == Keyword::Not) ++q;
    switch (kw(q)) {
    case Keyword::Like: {
        const bool negated = q != p_;
        p_ = q + 1;
        Expr pattern = parseAdditive();
        // A pattern's text may decide how the comparison is written.
        pinRange(pattern.first, pattern.last);
        const Expr matched = pattern;
        const bool escaped = kw(p_) == Keyword::Escape;
        if (escaped) {
            ++p_;
            pattern = parseAdditive();
            pinRange(pattern.first, pattern.last);
        }
        if (!pattern.empty()) result.last = pattern.last;
        // Only a positive LIKE without ESCAPE gets the range rewrite.
        if (!negated && !escaped) likePrefixRange(left, matched);
        return result;
    }
    case Keyword::In: {
        p_ = q + 1;
        // IN must be followed by a bracket; otherwise the predicate ends there.
        if (!isKind(p_, TokenKind::LParen)) return result;
        const int close = matching(p_);
        // IN (SELECT ...) is parsed in the current scope with no comparison rewrite. A value list
        // has each item compared against the left operand.
        if (kw(p_ + 1) == Keyword::Select) {
            parseQuery(p_ + 1, close, scope_);
        } else {
            const int savedEnd = end_;
            end_ = close;
            ++p_;
            std::vector<Expr> items;
            while (p_ < end_) {
                items.push_back(parseExpr());
                while (p_ < end_ && !isKind(p_, TokenKind::Comma)) p_ = skipParens(p_);
                ++p_;
            }
            end_ = savedEnd;
            compareList(left, items);
        }
        p_ = close + 1;
        result.last = close;
        return result;
    }
    case Keyword::Between: {
        p_ = q + 1;
        const Expr low = parseAdditive();
        // BETWEEN's AND is taken here, so parseJoined never reads it as a logical AND.
        if (kw(p_) == Keyword::And) ++p_;
        const Expr high = parseAdditive();
        compareList(left, {low, high});
        if (!high.empty()) result.last = high.last;
        return result;
    }
    case Keyword::Is:
        // NOT IS is no predicate, so the operand is returned as it stands.
        if (q != p_) return left;
        ++p_;
        if (kw(p_) == Keyword::Not) ++p_;
        if (kw(p_) == Keyword::Null) result.last = p_++;
        return result;
    default:
        return left;
    }
}

// Binary +, -, &, | and ^, left to right. '+' goes to combinePlus and '-' between non-dates to
// arithmetic. The bitwise operators and date subtraction give a Number with no declared type. '-'
// leaves its kind None; the bitwise operators keep the higher kind.
Translator::Expr Translator::parseAdditive() {
    Expr left = parseMultiplicative();
    while (!left.empty() && isKind(p_, TokenKind::Operator)) {
        const QStringView op = textOf(p_);
        if (op != QLatin1String("+") && op != QLatin1String("-") && op != QLatin1String("&") &&
            op != QLatin1String("|") && op != QLatin1String("^"))
            break;
        const int at = p_++;
        const Expr right = parseMultiplicative();
        if (right.empty()) break;
        if (op == QLatin1String("+")) {
            combinePlus(left, at, right);
        } else if (op == QLatin1String("-") && left.type != ValueType::Date && right.type != ValueType::Date) {
            arithmetic(left, at, right);
        } else {
            left.num = op == QLatin1String("-") ? NumKind::None : higher(left.num, right.num);
            left.type = ValueType::Number;
            left.declared.clear();
        }
        left.last = right.last;
        // Once combined, the result is no column and no literal, so later rewrites do not treat it
        // as one.
        left.column = left.stringLiteral = left.numberLiteral = false;
    }
    return left;
}

// T-SQL's "+": concatenation when both operands are text, addition otherwise.
// When the types are not known here the choice is left to the values at run time.
void Translator::combinePlus(Expr& left, int op, const Expr& right) {
    const ValueType a = left.type;
    const ValueType b = right.type;
    // NULL plus anything is NULL, with no rewrite.
    if (a == ValueType::Null || b == ValueType::Null) {
        left.type = ValueType::Null;
        left.declared.clear();
    } else if (a == ValueType::Text && b == ValueType::Text) {
        // Example: varchar(10) + varchar(20) becomes a || concatenation of type varchar(30). The
        // sum of lengths is capped at 8000.
        replace(op, QStringLiteral("||"));
        const DeclaredType x = splitDeclared(left.declared), y = splitDeclared(right.declared);
        left.declared = isTextBase(x.base) && isTextBase(y.base) && x.length > 0 && y.length > 0
                            ? QStringLiteral("varchar(%1)").arg(std::min(x.length + y.length, 8000))
                            : QString();
    } else if (a == ValueType::Date || b == ValueType::Date) {
        // A date plus anything stays a date, with no rewrite.
        left.type = ValueType::Date;
        left.declared.clear();
    } else if (numeric(a) || numeric(b)) {
        arithmetic(left, op, right);
    } else {
        // Both sides unknown here: tsql_add(a, b) decides from the values at run time.
        left.declared.clear();
        wrap(left.first, right.last, QStringLiteral("tsql_add("), QStringLiteral(")"));
        replace(op, QStringLiteral(","));
        left.type = ValueType::Unknown;
    }
}

// Arithmetic as the server does it: a text operand is converted to the other
// operand's number type (failing when it is no number), "/" and "%" fail on a
// zero divisor, and int, bigint and money results are checked for overflow.
void Translator::arithmetic(Expr& left, int op, const Expr& right) {
    // A text operand facing a number is first coerced to that number's kind. The result kind is
    // the higher of the two. Example: int / int becomes tsql_int(tsql_div(a, b)). numeric(10,2) /
    // numeric(5,1) becomes tsql_round(tsql_fdiv(a, b), 8), with the scale from arithmeticType.
    const QStringView o = textOf(op);
    NumKind a = left.num, b = right.num;
    if (left.type == ValueType::Text && numeric(right.type)) {
        coerceToNumber(left, b);
        a = b;
    } else if (right.type == ValueType::Text && numeric(left.type)) {
        coerceToNumber(right, a);
        b = a;
    }
    const NumKind kind = higher(a, b);
    const QString declared = arithmeticType(left.declared, right.declared, o);
    if (o == QLatin1String("/") || o == QLatin1String("%")) {
        // Money, decimal and float quotients and remainders use tsql_fdiv and tsql_fmod. The
        // integer kinds, and None, use tsql_div and tsql_mod.
        const bool exact = kind == NumKind::Money || kind == NumKind::Decimal || kind == NumKind::Float;
        const QString function = QLatin1String(o == QLatin1String("/") ? (exact ? "tsql_fdiv(" : "tsql_div(")
                                                                        : (exact ? "tsql_fmod(" : "tsql_mod("));
        wrap(left.first, right.last, function, QStringLiteral(")"));
        replace(op, QStringLiteral(","));
        // A decimal quotient has the server's scale.
        const DeclaredType t = splitDeclared(declared);
        if (o == QLatin1String("/") && isDecimalBase(t.base))
            wrap(left.first, right.last, QStringLiteral("tsql_round("), QStringLiteral(", %1)").arg(t.scale));
    }
    // Money sums and differences are not wrapped; only its products and quotients are.
    if (kind == NumKind::Int) wrap(left.first, right.last, QStringLiteral("tsql_int("), QStringLiteral(")"));
    else if (kind == NumKind::BigInt) wrap(left.first, right.last, QStringLiteral("tsql_bigint("), QStringLiteral(")"));
    else if (kind == NumKind::Money && (o == QLatin1String("*") || o == QLatin1String("/")))
        wrap(left.first, right.last, QStringLiteral("tsql_money("), QStringLiteral(")"));
    left.type = ValueType::Number;
    left.num = kind;
    left.declared = declared;
}

// A text operand where the server wants a number of `kind`: a literal that
// spells one becomes it, anything else converts at run time and fails there
// when it is no number.
void Translator::coerceToNumber(const Expr& e, NumKind kind) {
    // Example: in '12' + intCol the literal becomes 12. A text column facing an int becomes
    // tsql_tonum(col, 'int').
    if (e.stringLiteral) {
        convertNumberLiteral(e.first, kind, false);
        return;
    }
    wrap(e.first, e.last, QStringLiteral("tsql_tonum("),
         QStringLiteral(", '%1')").arg(QLatin1String(numKindName(kind))));
}

// *, / and % are parsed here, below the additive level, so they bind tighter.
Translator::Expr Translator::parseMultiplicative() {
    Expr left = parseUnary();
    while (!left.empty() && (isOp(p_, "*") || isOp(p_, "/") || isOp(p_, "%"))) {
        const int at = p_++;
        const Expr right = parseUnary();
        if (right.empty()) break;
        arithmetic(left, at, right);
        left.last = right.last;
        left.column = left.stringLiteral = left.numberLiteral = false;
    }
    return left;
}

// A sign or ~ makes the operand a Number. A number keeps its kind and declared type, so -5 stays
// int; anything else loses them. A signed literal is no longer a string literal but keeps
// numberLiteral.
Translator::Expr Translator::parseUnary() {
    if (isOp(p_, "-") || isOp(p_, "+") || isOp(p_, "~")) {
        const Nest nest(*this);
        const int at = p_++;
        Expr e = parseUnary();
        if (e.empty()) return e;
        e.first = at;
        if (e.type != ValueType::Number) {
            e.num = NumKind::None;
            e.declared.clear();
        }
        e.type = ValueType::Number;
        e.column = e.stringLiteral = false;
        return e;
    }
    return parsePrimary();
}

// Parses and types one operand. Literals are marked as possible parameters, variables stay
// untyped, and a bracketed expression or scalar subquery takes the type of its inner expression or
// first item. NULL, CASE, calls, CURRENT_TIMESTAMP and column references follow. Anything else
// returns an empty expression without consuming a token, which callers read as no operand.
Translator::Expr Translator::parsePrimary() {
    Expr e;
    if (p_ >= end_) return e;
    e.first = e.last = p_;
    const Token& t = tok(p_);
    switch (t.kind) {
    case TokenKind::String:
        e.type = ValueType::Text;
        e.stringLiteral = true;
        markValue(p_);
        ++p_;
        break;
    case TokenKind::Number:
        e.type = ValueType::Number;
        e.numberLiteral = true;
        e.num = literalKind(textOf(p_));
        e.declared = literalDeclared(textOf(p_));
        markValue(p_);
        ++p_;
        break;
    case TokenKind::Variable:
        ++p_;
        break;
    case TokenKind::LParen: {
        const int close = matching(p_);
        if (kw(p_ + 1) == Keyword::Select) {
            const std::vector<SelectItem> items = parseQuery(p_ + 1, close, scope_);
            if (!items.empty()) {
                e.type = items.front().expr.type;
                e.num = items.front().expr.num;
                e.declared = items.front().expr.declared;
            }
        } else {
            const int savedEnd = end_;
            end_ = close;
            ++p_;
            const Expr inner = parseExpr();
            end_ = savedEnd;
            e.type = inner.type;
            e.num = inner.num;
            e.declared = inner.declared;
        }
        e.last = close;
        p_ = close + 1;
        break;
    }
    case TokenKind::Word:
        if (t.keyword == Keyword::Null) {
            e.type = ValueType::Null;
            ++p_;
        } else if (t.keyword == Keyword::Case) {
            e = parseCase();
        } else if (isKind(p_ + 1, TokenKind::LParen) &&
                   (softKeyword(t.keyword) || t.keyword == Keyword::Left || t.keyword == Keyword::Right ||
                    t.keyword == Keyword::Convert || t.keyword == Keyword::Cast)) {
            // A word before a bracket is a call only when it is a soft keyword, plain names
            // included, or LEFT, RIGHT, CONVERT or CAST.
            e = parseFunction(p_);
        } else if (t.keyword == Keyword::None && textOf(p_).compare(QLatin1String("CURRENT_TIMESTAMP"), Qt::CaseInsensitive) == 0) {
            replace(p_++, QStringLiteral("getdate()"));
            e.type = ValueType::Date;
            e.declared = QStringLiteral("datetime");
        } else if (isName(p_)) {
            e = parseColumnRef();
        } else {
            return Expr();
        }
        break;
    case TokenKind::QuotedName:
        e = parseColumnRef();
        break;
    default:
        return Expr();
    }
    // A COLLATE after an operand ends its column and literal status. A collation name ending in
    // CI_AS becomes the engine's collation; others stay as written.
    if (kw(p_) == Keyword::Collate && p_ + 1 < end_) {
        if (textOf(p_ + 1).endsWith(QLatin1String("CI_AS"), Qt::CaseInsensitive))
            replace(p_ + 1, QLatin1String(kCollation));
        e.last = p_ + 1;
        p_ += 2;
        e.column = e.stringLiteral = false;
    }
    return e;
}

// For a.b.c the qualifier is the part just before the column (b), and earlier parts are ignored.
// The type comes from columnType through the scopes in force.
Translator::Expr Translator::parseColumnRef() {
    Expr e;
    e.first = p_;
    QString qualifier;
    QString column = nameOf(p_++);
    while (isKind(p_, TokenKind::Dot) && isName(p_ + 1)) {
        qualifier = column;
        column = nameOf(p_ + 1);
        p_ += 2;
    }
    e.last = p_ - 1;
    e.column = true;
    e.type = columnType(qualifier, column, &e.num, &e.declared);
    return e;
}

// The CASE type is the first result with a known type, replaced by the combined declared type when
// that is known. In a simple CASE each WHEN value is compared with the input operand. Bare NULL
// results take no part in typing or conversion.
Translator::Expr Translator::parseCase() {
    Expr e;
    e.first = p_++;
    Expr input;
    if (kw(p_) != Keyword::When) input = parseExpr();
    bool typed = false;
    std::vector<Expr> results;  // the results that are not a bare NULL
    auto take = [&](const Expr& result) {
        if (!typed && result.type != ValueType::Unknown && result.type != ValueType::Null) {
            e.type = result.type;
            typed = true;
        }
        if (result.type != ValueType::Null) results.push_back(result);
    };
    while (kw(p_) == Keyword::When) {
        ++p_;
        const Expr when = parseExpr();
        if (!input.empty()) compareList(input, {when});
        if (kw(p_) == Keyword::Then) {
            ++p_;
            take(parseExpr());
        }
    }
    if (kw(p_) == Keyword::Else) {
        ++p_;
        take(parseExpr());
    }
    // Without END, the expression ends at the last token consumed.
    if (kw(p_) == Keyword::End) e.last = p_++;
    else e.last = p_ - 1;
    e.declared = combineResults(results);
    if (const ValueType t = TypeOfDeclared(e.declared); t != ValueType::Unknown) {
        e.type = t;
        e.num = NumKindOfDeclared(e.declared);
    }
    return e;
}

// Makes e span from the name to its closing bracket, narrows end_ to that bracket and puts p_ on
// the first argument. Returns the old end_ for the caller to restore.
int Translator::enterCall(int nameAt, Expr& e) {
    e.first = nameAt;
    e.last = matching(nameAt + 1);
    const int savedEnd = end_;
    end_ = e.last;
    p_ = nameAt + 2;
    return savedEnd;
}

// Resolves a built-in by its rule, parses and counts the arguments, and renames the call to
// SQLite's function. It rewrites a date-part argument, converts date literals in date positions
// and sets the result type by the rule. The aggregates, ISNULL and COALESCE then get their
// declared types and conversions adjusted.
Translator::Expr Translator::parseFunction(int nameAt) {
    const QString name = textOf(nameAt).toString().toUpper();
    if (name == QLatin1String("CAST") || name == QLatin1String("CONVERT")) return parseConversion(nameAt, name);
    const FunctionRule* rule = functionRule(name);
    // Any name without a rule is refused when translating.
    if (!rule)
        throw TranslateError{195, QStringLiteral("'%1' is not a recognized built-in function name.").arg(textOf(nameAt))};
    Expr e;
    const int savedEnd = enterCall(nameAt, e);
    const int close = e.last;
    std::vector<Expr> args;
    // COUNT(*) counts as one empty argument, so the count check passes.
    const bool countAll = name == QLatin1String("COUNT") && isOp(p_, "*") && p_ + 1 == close;
    const bool distinct = kw(p_) == Keyword::Distinct;
    if (countAll) {
        args.emplace_back();
    } else {
        if (distinct || kw(p_) == Keyword::All) ++p_;
        while (p_ < end_) {
            args.push_back(parseExpr());
            while (p_ < end_ && !isKind(p_, TokenKind::Comma)) p_ = skipParens(p_);
            ++p_;
        }
    }
    end_ = savedEnd;
    p_ = close + 1;
    const int count = static_cast<int>(args.size());
    if (count < rule->minArgs || (rule->maxArgs >= 0 && count > rule->maxArgs)) {
        const QString lower = name.toLower();
        throw TranslateError{174, rule->minArgs == rule->maxArgs
                                      ? QStringLiteral("The %1 function requires %2 argument(s).").arg(lower).arg(rule->minArgs)
                                      : QStringLiteral("The %1 function requires %2 to %3 arguments.")
                                            .arg(lower)
                                            .arg(rule->minArgs)
                                            .arg(rule->maxArgs < 0 ? QStringLiteral("n") : QString::number(rule->maxArgs))};
    }
    // The name is replaced only when it differs, ignoring case, from SQLite's. So LEN stays as
    // written and ISNULL becomes ifnull.
    if (textOf(nameAt).compare(QLatin1String(rule->sql), Qt::CaseInsensitive) != 0) replace(nameAt, QLatin1String(rule->sql));
    if (rule->datePart) {
        const Expr& part = args.front();
        // A date part must be a single word or bracketed name, and is replaced by its full name as
        // a string. Example: DATEADD(dd, 1, d) becomes tsql_dateadd('day', 1, d).
        const QString canonical = part.first == part.last && (isKind(part.first, TokenKind::Word) || isKind(part.first, TokenKind::QuotedName))
                                      ? datePartName(nameView(part.first))
                                      : QString();
        if (canonical.isEmpty())
            throw TranslateError{155, QStringLiteral("'%1' is not a recognized %2 option.")
                                          .arg(part.empty() ? QString() : render(part.first, part.last).trimmed(), name.toLower())};
        replace(part.first, QuoteLiteral(canonical));
    }
    // Bit i of dateArgs marks argument i; only string literals in those places are converted.
    for (int i = 0; i < count; ++i)
        if ((rule->dateArgs >> i) & 1u && args[static_cast<size_t>(i)].stringLiteral) convertDateLiteral(args[static_cast<size_t>(i)].first);
    // Aggregates that compare their values compare texts under the collation.
    if (count == 1 && (distinct || name == QLatin1String("MIN") || name == QLatin1String("MAX")))
        collateText(args.front());
    const QString firstDeclared = count > 0 ? args.front().declared : QString();
    bool converted = false;  // the arguments convert to the result's number type at run time
    switch (rule->result) {
    case FunctionRule::Fixed:
        e.type = rule->type;
        // A Number rule of kind None takes the first argument's kind, so ABS of a money value
        // stays money.
        e.num = rule->type == ValueType::Number && rule->num == NumKind::None && count > 0 ? args.front().num : rule->num;
        if (rule->type == ValueType::Date) e.declared = QStringLiteral("datetime");
        else if (rule->type == ValueType::Number && rule->num == NumKind::Int) e.declared = QStringLiteral("int");
        break;
    case FunctionRule::FirstArgument:
        // ISNULL, NULLIF, MIN, MAX: the first argument's type (the next one's
        // when the first is a bare NULL); the others convert to it.
        for (const Expr& a : args) {
            if (a.type != ValueType::Unknown && a.type != ValueType::Null) {
                e.type = a.type;
                e.num = a.num;
                e.declared = a.declared;
                break;
            }
            // An argument of unknown type ends the search with the result unknown; only bare NULLs
            // are stepped over. Example: ISNULL(NULL, 1) is typed int from its second argument.
            if (a.type == ValueType::Unknown) break;
        }
        break;
    case FunctionRule::Highest:
        // COALESCE: the type of highest precedence among the arguments.
        for (const Expr& a : args) {
            if (typeRank(a.type) > typeRank(e.type)) {
                e.type = a.type;
                e.num = a.num;
            } else if (numeric(a.type) && numeric(e.type)) {
                e.num = higher(e.num, a.num);
            }
        }
        {
            std::vector<Expr> results;
            for (const Expr& a : args)
                if (a.type != ValueType::Null) results.push_back(a);
            e.declared = combineResults(results);
            // converted is true when combineResults has wrapped the other arguments in
            // tsql_convert, which keeps the literal conversion at the end from running as well.
            converted = convertsResults(splitDeclared(e.declared).base);
            if (const ValueType t = TypeOfDeclared(e.declared); t != ValueType::Unknown) {
                e.type = t;
                e.num = NumKindOfDeclared(e.declared);
            }
        }
        break;
    }
    const DeclaredType first = splitDeclared(firstDeclared);
    if (name == QLatin1String("SUM") || name == QLatin1String("AVG")) {
        // The set functions' types: an integer sum or average stays an integer
        // (the average cut towards zero), a decimal one widens.
        const bool average = name == QLatin1String("AVG");
        // Example: SUM of an int column is int, and AVG of it is wrapped in CAST(... AS INTEGER).
        // SUM of numeric(10,2) is numeric(38,2), and AVG of it numeric(38,6).
        if (isIntegerBase(first.base) && first.base != QLatin1String("bit")) {
            e.declared = first.base == QLatin1String("bigint") ? QStringLiteral("bigint") : QStringLiteral("int");
            if (average) wrap(nameAt, close, QStringLiteral("CAST("), QStringLiteral(" AS INTEGER)"));
        } else if (isMoneyBase(first.base)) {
            e.declared = QStringLiteral("money");
        } else if (isDecimalBase(first.base)) {
            int p = 0, sc = 0;
            exactDigits(first, &p, &sc);
            e.declared = numericType(38, average ? std::max(sc, 6) : sc);
        } else if (isFloatBase(first.base)) {
            e.declared = QStringLiteral("float");
        }
    } else if (name == QLatin1String("ABS") || name == QLatin1String("ROUND") || name == QLatin1String("FLOOR") ||
               name == QLatin1String("CEILING") || name == QLatin1String("SIGN")) {
        e.declared = firstDeclared;
    } else if (name == QLatin1String("ISNULL") && count == 2 && args[1].stringLiteral && isTextBase(first.base) &&
               first.base.contains(QLatin1String("var")) &&
               first.length > 0 && Unquote(textOf(args[1].first)).size() <= first.length) {
        pin(args[1].first);  // a text that fits stays as it is
    } else if (name == QLatin1String("ISNULL") && count == 2 && !args[1].empty() && args[1].type != ValueType::Null &&
               !firstDeclared.isEmpty() && args[1].declared.compare(firstDeclared, Qt::CaseInsensitive) != 0 &&
               ((isTextBase(first.base) && first.length > 0) || isIntegerBase(first.base) || isDecimalBase(first.base) ||
                isMoneyBase(first.base) || isDateTimeBase(first.base))) {
        // The replacement takes the first argument's type, length included.
        wrap(args[1].first, args[1].last, QStringLiteral("tsql_convert(%1, ").arg(QuoteLiteral(firstDeclared)),
             QStringLiteral(")"));
        // A text becomes a date or a bit there, when it is taken.
        converted = first.base == QLatin1String("bit") || isDateTimeBase(first.base);
    }
    // For ISNULL, NULLIF, MIN, MAX and COALESCE with more than one argument and no conversion
    // done, string literal arguments take the result type: the stored form for a date, a number
    // for a number type.
    if (rule->result != FunctionRule::Fixed && count > 1 && !converted) {
        for (const Expr& a : args) {
            if (!a.stringLiteral) continue;
            if (e.type == ValueType::Date) convertDateLiteral(a.first);
            else if (numeric(e.type)) convertNumberLiteral(a.first, e.num, false);
        }
    }
    return e;
}

namespace {

// A decimal or money type, whose values are written with their places.
bool exactSource(const QString& declared) {
    // An empty type and a decimal without places (scale 0) do not count.
    if (declared.isEmpty()) return false;
    const DeclaredType t = splitDeclared(declared);
    return isMoneyBase(t.base) || (isDecimalBase(t.base) && t.scale > 0);
}

// The type a conversion gives, as a declared type (a text without a length has 30).
QString declaredOfTarget(const QString& type) {
    // Examples: varchar gives varchar(30), decimal gives numeric(18,0), numeric(12,2) stays
    // numeric(12,2). Anything else is trimmed and lower-cased as written.
    const DeclaredType t = splitDeclared(type);
    if (isTextBase(t.base) && t.length < 0) return t.base + QStringLiteral("(30)");
    if (isDecimalBase(t.base)) return numericType(t.length > 0 ? t.length : 18, t.scale > 0 ? t.scale : 0);
    if (t.base == QLatin1String("varchar") || t.base == QLatin1String("nvarchar")) {
        if (type.contains(QLatin1String("max"), Qt::CaseInsensitive)) return t.base + QStringLiteral("(max)");
    }
    return type.trimmed().toLower();
}

}  // namespace

// CONVERT(type, value[, style]) and CAST(value AS type): the server's sizes are
// checked before anything runs; the conversion itself runs in tsql_convert.
Translator::Expr Translator::parseConversion(int nameAt, const QString& name) {
    Expr e;
    const int savedEnd = enterCall(nameAt, e);
    const int close = e.last;
    // CAST(v AS type) becomes tsql_convert('type', v): AS and the type tokens are removed, and the
    // quoted type goes before the value. Example: CAST(x AS varchar(10)) gives
    // tsql_convert('varchar(10)', x).
    if (name == QLatin1String("CAST")) {
        const Expr value = parseExpr();
        if (kw(p_) != Keyword::As || p_ + 1 >= close) syntaxError(p_ < close ? p_ : close);
        const QString type = render(p_ + 1, close - 1).trimmed();
        CheckTypeSize(type);
        for (int q = p_; q < close; ++q) remove(q);
        replace(nameAt, QStringLiteral("tsql_convert"));
        if (!value.empty()) {
            Edit& first = edit(value.first);
            first.before.prepend(QuoteLiteral(type) + QStringLiteral(", "));
            // A money or scaled decimal value cast to text gets NULL and its declared type added
            // as trailing arguments.
            if (TypeOfDeclared(type) == ValueType::Text && exactSource(value.declared))
                edit(close).before += QStringLiteral(", NULL, ") + QuoteLiteral(value.declared);
        }
        e.type = TypeOfDeclared(type);
        e.num = NumKindOfDeclared(type);
        e.declared = declaredOfTarget(type);
    } else {
        // CONVERT(type, v[, style]): the type tokens collapse into one quoted string in place of
        // the first of them; value and style stay where they are. When text is made from a money
        // or scaled decimal value, its declared type follows the style, or follows a NULL standing
        // in place of a missing style.
        int typeEnd = p_;
        while (typeEnd < close && !isKind(typeEnd, TokenKind::Comma)) typeEnd = skipParens(typeEnd);
        if (typeEnd <= p_ || typeEnd >= close) syntaxError(typeEnd < close ? typeEnd : close);
        const QString type = render(p_, typeEnd - 1).trimmed();
        CheckTypeSize(type);
        replace(nameAt, QStringLiteral("tsql_convert"));
        replace(p_, QuoteLiteral(type));
        for (int q = p_ + 1; q < typeEnd; ++q) remove(q);
        e.type = TypeOfDeclared(type);
        e.num = NumKindOfDeclared(type);
        e.declared = declaredOfTarget(type);
        p_ = typeEnd + 1;
        Expr value;
        int argsAfterType = 0;
        while (p_ < end_) {
            const Expr arg = parseExpr();
            if (argsAfterType++ == 0) value = arg;
            while (p_ < end_ && !isKind(p_, TokenKind::Comma)) p_ = skipParens(p_);
            ++p_;
        }
        // A decimal or money value written as text keeps its places.
        if (TypeOfDeclared(type) == ValueType::Text && exactSource(value.declared))
            edit(close).before += (argsAfterType == 1 ? QStringLiteral(", NULL, ") : QStringLiteral(", ")) +
                                  QuoteLiteral(value.declared);
    }
    end_ = savedEnd;
    p_ = close + 1;
    return e;
}

// A derived table (no table name) is searched by its item names, ignoring case. A table asks the
// schema: the declared type is filled only for a known column, and the kind only for numbers and
// bits (bits as Int).
ValueType Translator::typeInSource(const Source& source, const QString& column, NumKind* num, QString* declared) const {
    if (source.table.isEmpty()) {
        for (size_t i = 0; i < source.columns.size(); ++i) {
            if (source.columns[i].first.compare(column, Qt::CaseInsensitive) != 0) continue;
            if (num && i < source.kinds.size()) *num = source.kinds[i];
            if (declared && i < source.declared.size()) *declared = source.declared[i];
            return source.columns[i].second;
        }
        return ValueType::Unknown;
    }
    const ValueType t = schema_.type(source.table, column);
    if (declared && t != ValueType::Unknown) *declared = schema_.declared(source.table, column);
    if (num && t == ValueType::Number) *num = schema_.numKind(source.table, column);
    if (num && t == ValueType::Bit) *num = NumKind::Int;
    return t;
}

// The innermost scope is searched first, then each parent. An unqualified name takes the first
// source that knows it. A qualified one goes to the source whose alias matches, or whose table
// matches when it has no alias, and stops there even when the column is unknown.
ValueType Translator::columnType(const QString& qualifier, const QString& column, NumKind* num,
                                 QString* declared) const {
    for (const Scope* s = scope_; s; s = s->parent) {
        for (const Source& source : s->sources) {
            if (qualifier.isEmpty()) {
                const ValueType t = typeInSource(source, column, num, declared);
                if (t != ValueType::Unknown) return t;
            } else if (source.alias.compare(qualifier, Qt::CaseInsensitive) == 0 ||
                       (source.alias.isEmpty() && source.table.compare(qualifier, Qt::CaseInsensitive) == 0)) {
                return typeInSource(source, column, num, declared);
            }
        }
    }
    return ValueType::Unknown;
}

// ---------------------------------------------------------------------------
// Rewrites driven by types

// A comparison between two operands: date literals against date operands take
// the stored form; text against text compares under the collation, which a
// column brings by itself and anything else receives explicitly.
void Translator::compare(const Expr& left, const Expr& right) {
    // At most one rewrite is made, the first in this order that applies. Example: dateCol =
    // '20201231' gets the stored date. name = @p (a text column against an unknown) needs nothing,
    // since the column brings its collation.
    if (left.empty() || right.empty()) return;
    if (left.type == ValueType::Date && right.stringLiteral) {
        convertDateLiteral(right.first);
    } else if (right.type == ValueType::Date && left.stringLiteral) {
        convertDateLiteral(left.first);
    } else if (left.type == ValueType::Bit && right.stringLiteral) {
        assign(ValueType::Bit, right);
    } else if (right.type == ValueType::Bit && left.stringLiteral) {
        assign(ValueType::Bit, left);
    } else if (numeric(left.type) && right.stringLiteral) {
        convertNumberLiteral(right.first, left.num, left.column);
    } else if (numeric(right.type) && left.stringLiteral) {
        convertNumberLiteral(left.first, right.num, right.column);
    } else if (!left.column && !right.column && textual(left.type, right.type)) {
        // A single-token right operand takes the COLLATE after it. Otherwise the left operand
        // takes it, in brackets when it spans several tokens.
        collate(right.first == right.last ? right : left);
    }
}

// One operand against several (IN, BETWEEN, a simple CASE): the collation goes
// on the single operand, where SQLite looks for it.
void Translator::compareList(const Expr& left, const std::vector<Expr>& items) {
    if (left.empty()) return;
    bool text = false;
    for (const Expr& item : items) {
        if (item.empty()) continue;
        if (left.type == ValueType::Date && item.stringLiteral) convertDateLiteral(item.first);
        text = text || textual(left.type, item.type);
    }
    // Dates are left alone, and a column on the left brings its own collation.
    if (left.type != ValueType::Date && text && !left.column) collate(left);
}

// A text that brings no collation of its own (anything but a column) gets it.
void Translator::collateText(const Expr& e) {
    if (!e.empty() && e.type == ValueType::Text && !e.column) collate(e);
}

void Translator::collate(const Expr& e) {
    Edit& last = edit(e.last);
    // A second call for the same last token adds nothing, because the clause already ends its
    // after text.
    if (last.after.endsWith(CollateClause())) return;
    if (e.first == e.last) last.after += CollateClause();
    else wrap(e.first, e.last, QStringLiteral("("), QLatin1Char(')') + CollateClause());
}

// For col LIKE 'ab%' the LIKE stays, and two tests under the collation are ANDed to it: col >=
// tsql_like_bound('ab%', 0) and col < tsql_like_bound('ab%', 1). An empty pattern, or one that
// starts with %, _ or [, gets nothing.
void Translator::likePrefixRange(const Expr& column, const Expr& pattern) {
    if (!column.column || column.type != ValueType::Text || !pattern.stringLiteral || pattern.first != pattern.last)
        return;
    const QStringView literal = textOf(pattern.first);
    if (!literal.startsWith(QLatin1Char('\'')) && !literal.startsWith(QLatin1String("N'"), Qt::CaseInsensitive)) return;
    const QString text = Unquote(literal);
    if (text.isEmpty() || text.front() == QLatin1Char('%') || text.front() == QLatin1Char('_') ||
        text.front() == QLatin1Char('['))
        return;
    const QString name = render(column.first, column.last);
    const QString bound = QStringLiteral(" tsql_like_bound(") + render(pattern.first, pattern.last);
    wrap(column.first, pattern.last, QStringLiteral("("),
         QStringLiteral(" AND ") + name + QStringLiteral(" >=") + bound + QStringLiteral(", 0)") + CollateClause() +
             QStringLiteral(" AND ") + name + QStringLiteral(" <") + bound + QStringLiteral(", 1)") + CollateClause() +
             QLatin1Char(')'));
}

// Types a value written into a column (INSERT, UPDATE SET, or a bit comparison). String literals
// become stored dates for date columns and numbers for number columns. A bit column's literal,
// text or number, becomes 1 or 0.
void Translator::assign(ValueType columnType, const Expr& value, NumKind kind) {
    if (value.empty()) return;
    if (columnType == ValueType::Date && value.stringLiteral) {
        convertDateLiteral(value.first);
    } else if (columnType == ValueType::Number && value.stringLiteral) {
        convertNumberLiteral(value.first, kind, true);
    } else if (columnType == ValueType::Bit && (value.stringLiteral || value.numberLiteral)) {
        pinRange(value.first, value.last);
        const QString v = Unquote(textOf(value.last)).trimmed();
        bool isNumber = false;
        const double d = v.toDouble(&isNumber);
        QString bit;
        // Example: 'true' gives 1 and 'FALSE' 0. '2' or -3 give 1 (any non-zero number), 0.0 gives
        // 0. Other text is left as written, but pinned.
        if (v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) bit = QStringLiteral("1");
        else if (v.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) bit = QStringLiteral("0");
        else if (isNumber) bit = d != 0 ? QStringLiteral("1") : QStringLiteral("0");
        if (bit.isEmpty()) return;
        for (int q = value.first; q < value.last; ++q) remove(q);  // a sign
        replace(value.last, bit);
    }
}

// A text literal against a number: the number it spells, as the server
// converts it (against a column, which converts it by its affinity, it may
// stay as written). Text that spells no number converts at run time, where it
// fails as on the server.
void Translator::convertNumberLiteral(int p, NumKind kind, bool keepNumbers) {
    // Pinned first, so the literal is never bound as a parameter, whatever follows.
    pin(p);
    const QString content = Unquote(textOf(p)).trimmed();
    bool ok = false;
    // Integer kinds accept only whole numbers; other kinds accept any double. Example: '12.5'
    // against an int column does not parse and becomes tsql_tonum('12.5', 'int').
    if (kind == NumKind::Int || kind == NumKind::BigInt) content.toLongLong(&ok);
    else content.toDouble(&ok);
    if (ok && keepNumbers) return;
    if (ok) replace(p, content);
    else replace(p, QStringLiteral("tsql_tonum(%1, '%2')").arg(QuoteLiteral(Unquote(textOf(p))), QLatin1String(numKindName(kind))));
}

// An empty or blank text becomes 1 January 1900 at midnight. A text StoredFormOf can read becomes
// its stored form, so '20201231' is written in the yyyy-MM-dd HH:mm:ss form. Anything else is
// converted at run time by tsql_convert('datetime', ...).
void Translator::convertDateLiteral(int p) {
    const QString content = Unquote(textOf(p));
    if (content.trimmed().isEmpty()) {
        replace(p, QStringLiteral("'1900-01-01 00:00:00'"));
        return;
    }
    const QString stored = StoredFormOf(content);
    if (!stored.isNull()) replace(p, QuoteLiteral(stored));
    else replace(p, QStringLiteral("tsql_convert('datetime', %1)").arg(QuoteLiteral(content)));
}

}  // namespace ado::tsql
