#pragma once
// The server's built-in functions, in SQLite, that translated statements call
// besides the text rules (LEFT, RIGHT, DATEADD, DATEDIFF, ...), the checked
// arithmetic of its integer, money and division operators, and the way a
// function's failure carries the server's native number out of SQLite.
#include <QString>
#include <string>

struct sqlite3;
struct sqlite3_context;

namespace ado::sqlite {

// Registers the functions of this file on a connection.
void RegisterBuiltins(sqlite3* db);

// Fails the running function with the server's number and text. The number
// travels after the text, behind a separator that none of SQLite's own
// messages contains; SplitServerError takes it out again.
void ResultServerError(sqlite3_context* ctx, long native, const QString& text);
bool SplitServerError(const QString& message, long* native, QString* text);

// Decimal text rounding as the server's conversions round: half away from
// zero on the decimal digits of the value (a double is read through its
// shortest exact text, so 1.005 stays 1.005). Returns false when the value
// needs more than `precision` digits at `scale`; `precision` < 0: no limit.
bool RoundDecimalText(const std::string& number, int scale, int precision, std::string* rounded);

// The shortest text that reads back as the same double.
std::string ShortestText(double value);

}  // namespace ado::sqlite
