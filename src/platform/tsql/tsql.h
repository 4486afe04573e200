#pragma once
// T-SQL as the suite writes it, turned into SQLite statements. The callers keep
// their SQL Server texts; the embedded engine translates them here.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include <QDateTime>

namespace ado::tsql {

// The collation of every text column: case-insensitive (accented letters too),
// accent-sensitive, trailing blanks ignored.
inline constexpr const char* kCollation = "CI_AS";

// What the translator needs to know of the database.
class SchemaInfo {
public:
    virtual ~SchemaInfo() = default;
    // Declared type of a column, lower-case ("varchar(25)", "datetime", "money"),
    // or "" when the table or column is unknown.
    virtual QString columnType(const QString& table, const QString& column) const = 0;
    // Columns of a table in their order (empty when unknown).
    virtual QStringList columns(const QString& table) const = 0;
    // A number that changes whenever the answers above may have changed, never
    // the same for two schemas of the program; 0 when it is not known (the
    // answers a kept translation was built on are then asked again each time).
    virtual quint64 generation() const { return 0; }
};

// A literal of the batch that reaches SQLite as a bound parameter ("?N" in the
// statement's text, N counted from 1 in the order of `Statement::params`).
struct Literal {
    enum class Kind { Integer, Real, Text };
    int source = -1;  // which literal of the batch, in the order of its text
    Kind kind = Kind::Text;
    qint64 integer = 0;
    double real = 0;
    QString text;
};

struct Statement {
    enum class Kind {
        Sql,       // run `sql`
        Begin,     // BEGIN TRANSACTION: start an immediate write transaction
        Commit,    // COMMIT TRANSACTION
        Rollback,  // ROLLBACK TRANSACTION
        IfExists,  // run `body` only when `condition` (a SELECT) returns a row (or none, when negated)
    };
    Kind kind = Kind::Sql;
    QString sql;                // SQLite text (Kind::Sql)
    std::vector<Literal> params;  // the values of its parameters
    // The server's type of each result column that is an expression ("" where
    // not known, or where the column is a table's); empty when not known at all.
    std::vector<QString> resultTypes;
    // For each result column: an expression without an alias, which has no name.
    std::vector<char> unnamed;
    QString condition;          // Kind::IfExists
    std::vector<Literal> conditionParams;
    bool negated = false;       // IF NOT EXISTS
    std::vector<Statement> body;  // Kind::IfExists
    QString source;             // the T-SQL text this came from (empty for an IF
                                // inside another IF's body)
    int sourceBegin = -1;       // where that text starts in the batch; the statements
                                // made from one statement of the batch share it
};

// A text the translator refuses (unfilled placeholders, unbalanced quotes...).
struct TranslateError {
    long nativeError = 102;  // SQL Server's number for the message
    QString message;
};

// Splits a batch into statements and translates each, its literals written in
// the statements' texts. Throws TranslateError.
std::vector<Statement> TranslateBatch(const QString& tsql, const SchemaInfo& schema);

// The same, for the engine: literals whose value does not change the
// translation become parameters, and the translation is kept by the batch's
// shape (its text with those literals left out), so that a batch seen before
// with other values is neither translated nor, by the engine, prepared again.
std::vector<Statement> TranslateForEngine(const QString& tsql, const SchemaInfo& schema);

// Dates as the suite writes them: "dd/mm/yyyy", "dd/mm/yy hh:mm",
// "dd/mm/yyyy hh:mm:ss", and ISO forms. Two-digit years below 50 are 20xx.
std::optional<QDateTime> ParseSuiteDate(const QString& text);
// ISO text as stored: "yyyy-MM-dd HH:mm:ss" ("yyyy-MM-dd HH:mm:ss.zzz" with milliseconds).
QString ToStoredDate(const QDateTime& value);

}  // namespace ado::tsql
