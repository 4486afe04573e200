#pragma once
// Column types of the embedded engine: the declared SQL Server type of a column
// ("varchar(25)", "money", "datetime", "bit", ...) gives ADO's type code and size and
// decides how stored values are read and written.
#include "platform/ado/ado.h"

#include <QDateTime>
#include <optional>

struct sqlite3_stmt;

namespace ado::sqlite {

enum class ValueKind { Untyped, Text, Integer, BigInt, Boolean, Currency, Double, Date, Blob };

struct ColumnType {
    int adoType = adVarChar;
    long definedSize = 0;
    int precision = 0;
    int numericScale = 0;
    ValueKind kind = ValueKind::Untyped;
};

// The type of a declared column type; an empty or unknown text is Untyped.
ColumnType TypeOfDeclared(const QString& declared);

// The value of a result column, converted for its kind. NULL is an invalid QVariant.
QVariant ReadValue(sqlite3_stmt* statement, int column, ValueKind kind);

// Binds a value for a column of the given kind. Returns false when the value
// cannot become that kind (letters for a number, a text that is no date).
bool BindValue(sqlite3_stmt* statement, int index, const QVariant& value, ValueKind kind);

// A date as stored: "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss" or with ".zzz".
std::optional<QDateTime> ParseStoredDate(QStringView text);

// Settles the type of a column without a declared type (an expression) from the
// values read: whole numbers, other numbers, stored dates or texts.
void SettleExpressionColumn(ColumnInfo& info, Rows& rows, int column);

}  // namespace ado::sqlite
