#pragma once
// The translator of one batch: splits it into statements by grammar and rewrites
// each for SQLite by editing its tokens, so that whatever it does not touch
// (literals, bracketed names, spacing) reaches SQLite as written.
#include "platform/tsql/tsql.h"
#include "platform/tsql/tsql_lexer.h"

#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ado::tsql {

// A schema answer the translation depended on; a cached translation is reused
// only while every answer still holds.
struct SchemaProbe {
    QString table;
    QString column;  // empty: the probe asked for the table's column list
    QString answer;  // the type, or the column list joined by ","
};

enum class ValueType { Unknown, Null, Text, Number, Date, Bit };

// The server's number types, in its order of precedence (a result takes the
// higher of its operands'). None: not known here.
enum class NumKind { None, Int, BigInt, Money, Decimal, Float };

// The number type of a declared type ("smallint" -> Int, "numeric(12,2)" -> Decimal).
NumKind NumKindOfDeclared(QStringView declared);

// Asks the schema once per table and column during one translation and keeps
// what it asked.
class SchemaLookup {
public:
    explicit SchemaLookup(const SchemaInfo& schema) : schema_(schema) {}
    // The declared type's family ("varchar(25)" -> Text).
    ValueType type(QStringView table, QStringView column);
    NumKind numKind(QStringView table, QStringView column);
    // The declared type as the schema gives it ("" when unknown).
    const QString& declared(QStringView table, QStringView column);
    QStringList columns(QStringView table);
    std::vector<SchemaProbe> takeProbes() { return {probes_.begin(), probes_.end()}; }

private:
    // Names compared without regard to case; the views point into probes_.
    struct Key {
        QStringView table;
        QStringView column;
        bool columnList;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct KeyEqual {
        bool operator()(const Key& a, const Key& b) const;
    };
    size_t probe(QStringView table, QStringView column, bool columnList);

    const SchemaInfo& schema_;
    std::deque<SchemaProbe> probes_;  // a deque: the keys' views stay valid
    std::vector<ValueType> types_;    // by probe
    std::unordered_map<Key, size_t, KeyHash, KeyEqual> seen_;
};

// True when the probes answer the same today.
bool ProbesHold(const std::vector<SchemaProbe>& probes, const SchemaInfo& schema);

// " COLLATE CI_AS"
QString CollateClause();

// The type family of a declared column type ("varchar(25)" -> Text).
ValueType TypeOfDeclared(QStringView declared);

class Translator {
public:
    // With `parameterize`, literals that stand only as values become the
    // statements' parameters (Statement::params, by Literal::source).
    Translator(const QString& text, SchemaLookup& schema, bool parameterize = false);
    std::vector<Statement> run();
    // False when the batch defines data (its translation is not kept).
    bool cacheable() const { return cacheable_; }

private:
    // An expression as parsed: its type and the live tokens it spans.
    struct Expr {
        ValueType type = ValueType::Unknown;
        int first = -1;
        int last = -1;
        bool column = false;         // a plain column reference
        bool stringLiteral = false;  // a single string literal
        bool numberLiteral = false;  // a number, perhaps signed
        NumKind num = NumKind::None;  // with type Number: which one
        QString declared;             // the server's type of the value, when known ("varchar(2)", "numeric(5,2)")
        bool empty() const { return first < 0; }
        // Becomes the truth value of a logical operator or a comparison on it: a
        // number, no longer a column, a literal or of a declared type.
        void becomeTruth() {
            type = ValueType::Number;
            column = stringLiteral = numberLiteral = false;
            declared.clear();
        }
    };
    struct Source {
        QString table;  // empty for a derived table
        QString alias;
        std::vector<std::pair<QString, ValueType>> columns;  // derived tables only
        std::vector<NumKind> kinds;                           // of those columns
        std::vector<QString> declared;                        // of those columns
    };
    struct Scope {
        std::vector<Source> sources;
        const Scope* parent = nullptr;
    };
    struct SelectItem {
        Expr expr;
        QString name;
    };
    struct Edit {
        QString before;
        QString after;
        QString text;
        bool replaced = false;
    };

    // Tokens and edits.
    const Token& tok(int p) const { return tokens_[static_cast<size_t>(live_[static_cast<size_t>(p)])]; }
    QStringView textOf(int p) const;
    QString nameOf(int p) const;  // a name's text without brackets or quotes
    QStringView nameView(int p) const;  // the same, without a copy where it can
    Keyword kw(int p) const;
    bool isKind(int p, TokenKind kind) const { return p < end_ && tok(p).kind == kind; }
    bool isOp(int p, const char* op) const;
    bool isName(int p) const;  // a word usable as a name, or a quoted name
    Edit& edit(int p) { return rawEdit(live_[static_cast<size_t>(p)]); }
    Edit& rawEdit(int raw);
    const Edit* editAt(int raw) const {
        const int e = editOf_[static_cast<size_t>(raw)];
        return e < 0 ? nullptr : &edits_[static_cast<size_t>(e)];
    }
    void replace(int p, const QString& text);
    void remove(int p) { replace(p, QString(QLatin1String(""))); }
    void wrap(int first, int last, const QString& open, const QString& close);
    // The text of live tokens first..last; with `params`, the literals that
    // are parameters are written "?N" and appended to it.
    QString render(int first, int last, std::vector<Literal>* params = nullptr) const;
    // Literals whose value decides the translation stay written in it.
    void markValue(int p);
    void pin(int p) {
        if (parameterize_) pinned_[static_cast<size_t>(live_[static_cast<size_t>(p)])] = 1;
    }
    void pinRange(int first, int last) {
        for (int q = first; q >= 0 && q <= last; ++q) pin(q);
    }
    bool isParameter(int raw) const;
    std::vector<Literal>* paramsOf(Statement& st) const { return parameterize_ && !noParams_ ? &st.params : nullptr; }
    int matching(int p) const { return match_[static_cast<size_t>(p)]; }
    int skipParens(int p) const { return isKind(p, TokenKind::LParen) ? matching(p) + 1 : p + 1; }
    [[noreturn]] void syntaxError(int p) const;

    void cleanUp();
    void matchParens();

    // Batch level.
    int statementEnd(int begin) const;
    int parseStatement(int p, std::vector<Statement>& out);
    void translateRange(int begin, int end, std::vector<Statement>& out);
    Statement sqlStatement(int first, int last) const;

    // Statements.
    std::vector<SelectItem> parseQuery(int begin, int end, const Scope* parent);
    std::vector<SelectItem> parseSelectCore(const Scope* parent, bool allowTop, QString* limit);
    void parseFrom(int begin, int end, Scope& scope);
    void parseTableSource(Scope& scope);
    void parseInsert(int begin, int end);
    void parseUpdate(int begin, int end);
    void parseDelete(int begin);
    int parseTableName(int p, QString* table) const;

    // Data definition (tsql_ddl.cpp).
    void translateCreate(int begin, int end, std::vector<Statement>& out);
    void translateCreateTable(int begin, int end, std::vector<Statement>& out);
    void translateAlter(int begin, int end, std::vector<Statement>& out);
    struct ColumnDefinition {
        QString name;
        bool identity = false;
        bool primaryKey = false;
        int typeFirst = -1;
        int typeLast = -1;
        int keyAt = -1;  // the KEY of an inline PRIMARY KEY
        QString seed = QStringLiteral("1");
        QString increment = QStringLiteral("1");
    };
    ColumnDefinition translateColumnDefinition(int begin, int end);

    // Expressions.
    Expr parseExpr();
    // Operands of parseOperand joined by the keyword `joiner` (OR, AND).
    Expr parseJoined(Keyword joiner, Expr (Translator::*parseOperand)());
    Expr parseAnd();
    Expr parseNot();
    Expr parsePredicate();
    Expr parseAdditive();
    Expr parseMultiplicative();
    Expr parseUnary();
    Expr parsePrimary();
    // Enters the parentheses of the call named at `nameAt`: `e` spans the call,
    // parsing goes on inside them; returns the end in force before, which the
    // caller puts back.
    int enterCall(int nameAt, Expr& e);
    Expr parseFunction(int nameAt);
    Expr parseConversion(int nameAt, const QString& name);
    Expr parseColumnRef();
    Expr parseCase();
    void parseList(int begin, int end, const std::vector<SelectItem>* order);
    std::vector<SelectItem> parseSelectList(int begin, int end);
    ValueType columnType(const QString& qualifier, const QString& column, NumKind* num = nullptr,
                         QString* declared = nullptr) const;
    ValueType typeInSource(const Source& source, const QString& column, NumKind* num, QString* declared) const;
    // The type of a result combined from `types` by the server's precedence
    // (CASE, COALESCE); "" when one of them is not known.
    static QString combinedType(const std::vector<QString>& types);
    // The combined type of CASE's or COALESCE's results (a text literal counts
    // as a varchar of its length): when it is a number type, bit, datetime or
    // smalldatetime, the results of another type convert to it when they are
    // taken, as on the server; "" when not known.
    QString combineResults(const std::vector<Expr>& results);
    // The type of an arithmetic result; "" when not known.
    static QString arithmeticType(const QString& a, const QString& b, QStringView op);

    // Rewrites driven by types.
    void compare(const Expr& left, const Expr& right);
    void compareList(const Expr& left, const std::vector<Expr>& items);
    void assign(ValueType columnType, const Expr& value, NumKind kind = NumKind::None);
    void collate(const Expr& e);
    // `column LIKE 'abc%'` on a text column keeps its LIKE and gains the range of
    // texts that can match (tsql_like_bound), so that an index of the column is
    // searched over that range instead of walked whole.
    void likePrefixRange(const Expr& column, const Expr& pattern);
    void collateText(const Expr& e);
    void convertDateLiteral(int p);
    void convertNumberLiteral(int p, NumKind kind, bool keepNumbers);
    void combinePlus(Expr& left, int op, const Expr& right);
    void arithmetic(Expr& left, int op, const Expr& right);
    void coerceToNumber(const Expr& e, NumKind kind);

    const QString& text_;
    SchemaLookup& schema_;
    std::vector<Token> tokens_;
    std::vector<int> editOf_;  // for each token, its entry in edits_ or -1
    std::deque<Edit> edits_;   // only the tokens that change
    std::vector<int> live_;   // indices of the tokens that the clean-up kept
    std::vector<int> match_;  // for each live "(", the live position of its ")"
    mutable std::deque<QString> scratch_;  // names that needed unquoting, for nameView
    int p_ = 0;               // parse cursor (live position)
    int end_ = 0;             // parse limit (live position, exclusive)
    const Scope* scope_ = nullptr;
    int depth_ = 0;           // nesting of the constructs being parsed
    bool sawStar_ = false;    // the select list just parsed has a "*"
    std::vector<QString>* resultTypes_ = nullptr;  // where the statement's select list leaves its types
    std::vector<char>* unnamed_ = nullptr;         // and which of its columns have no name
    bool parameterize_ = false;
    bool noParams_ = false;   // a statement that defines data: no parameters
    bool cacheable_ = true;
    std::vector<int> literalOrdinal_;  // for each token: which literal of the text it is, or -1
    std::vector<char> valueLiteral_;   // for each token: a literal parsed as a value
    std::vector<char> pinned_;         // for each token: a literal whose value decided something

    // One level of nesting (a bracket, a subquery, a function's arguments, a
    // prefix operator, an IF's body), refused past kMaxNesting before the
    // parser's stack can run out.
    class Nest {
    public:
        explicit Nest(Translator& t);
        ~Nest() { --t_.depth_; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        Translator& t_;
    };
};

// How deep statements may nest: brackets, subqueries, function calls, prefix
// operators and IF bodies all count.
inline constexpr int kMaxNesting = 128;

}  // namespace ado::tsql
