#pragma once
// T-SQL as the suite writes it, turned into SQLite statements. The callers keep
// their SQL Server texts; the embedded engine translates them here.
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include <QDateTime>

struct sqlite3;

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
    QString condition;          // Kind::IfExists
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

// Splits a batch into statements and translates each. Throws TranslateError.
std::vector<Statement> TranslateBatch(const QString& tsql, const SchemaInfo& schema);

// Registers the collation and the functions that translated statements use
// (LEN, CHARINDEX, ...). Called on every new SQLite connection.
void RegisterFunctions(sqlite3* db);

// Dates as the suite writes them: "dd/mm/yyyy", "dd/mm/yy hh:mm",
// "dd/mm/yyyy hh:mm:ss", and ISO forms. Two-digit years below 50 are 20xx.
std::optional<QDateTime> ParseSuiteDate(const QString& text);
// ISO text as stored: "yyyy-MM-dd HH:mm:ss" ("yyyy-MM-dd HH:mm:ss.zzz" with milliseconds).
QString ToStoredDate(const QDateTime& value);

}  // namespace ado::tsql
