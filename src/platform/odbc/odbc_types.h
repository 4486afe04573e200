#pragma once
// Column types and values between ODBC and the ADO stand-in: a result column's
// SQL type (and the server's type name, which tells money from other decimals)
// gives ADO's type code, size and the way its values are read; a value given to
// a row change becomes a bound parameter of the column's type.
#include "platform/ado/ado.h"

#include <QByteArray>
#include <optional>
#include <sql.h>
#include <sqlext.h>

namespace ado::odbc {

// How the values of a result column are fetched.
enum class FetchKind { Text, Integer, BigInt, Boolean, Double, Decimal, Currency, Date, Binary };

struct ColumnType {
    int adoType = adVarChar;
    long definedSize = 0;  // characters for text, bytes otherwise
    int precision = 0;
    int numericScale = 0;
    FetchKind kind = FetchKind::Text;
};

// `sqlType` as SQLDescribeCol reports it, `typeName` as SQL_DESC_TYPE_NAME.
ColumnType ColumnTypeOf(int sqlType, const QString& typeName, qulonglong columnSize, int decimalDigits);

// Reads column `column` (1-based) of the current row. NULL is an invalid QVariant.
// Returns false when the driver fails; its records are then on the statement.
bool ReadValue(SQLHSTMT statement, SQLUSMALLINT column, FetchKind kind, QVariant& value);

// One input parameter, ready for SQLBindParameter; it owns its buffer.
struct Param {
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 1;
    SQLSMALLINT decimalDigits = 0;
    QByteArray data;
    SQLLEN indicator = 0;
};

// The parameter for `value` written to a column of type `column`. Returns
// nullopt when the value cannot become that type (letters for a number, a text
// that is no date).
std::optional<Param> MakeParam(const QVariant& value, const ColumnInfo& column);

// SQL Server's name of an ADO type, for conversion messages ("int", "datetime"...).
QString SqlTypeName(int adoType);

}  // namespace ado::odbc
