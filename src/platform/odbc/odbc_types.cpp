/*
 * Converts between ODBC and the recordset's ADO-style types in both directions. ColumnTypeOf maps
 * a driver's column description to an ADO type code and a FetchKind. ReadValue uses that FetchKind
 * to choose how a fetched column is read into a QVariant. MakeParam goes the other way: it
 * converts a QVariant into a Param buffer chosen by the target column's ADO type. A nullopt from
 * MakeParam means the value cannot be converted for that column. SqlTypeName gives a SQL type name
 * for an ADO type code.
 */
#include "platform/odbc/odbc_types.h"

#include "platform/tsql/tsql.h"
#include "platform/ado/value_conversion.h"
#include "platform/vb/currency.h"
#include "platform/vb/regional.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace ado::odbc {
namespace {

// The size reported for long narrow text and long binary columns, which is also the largest size
// any column is given. The wide size is half of it.
constexpr long kLongTextSize = 2147483647;
constexpr long kLongWideTextSize = 1073741823;
// Above these lengths, parameters use the long SQL types instead of the varying ones.
constexpr qsizetype kMaxShortText = 8000;      // bytes of a varchar parameter
constexpr qsizetype kMaxShortWideText = 4000;  // characters of an nvarchar parameter
constexpr qsizetype kMaxShortBinary = 8000;

ColumnType make(int adoType, long size, FetchKind kind, int precision = 0, int scale = 0) {
    return ColumnType{adoType, size, precision, scale, kind};
}

long clampSize(qulonglong size) {
    // Example: a reported size of 4294967296 becomes 2147483647, so the size fits the long field.
    return size > static_cast<qulonglong>(kLongTextSize) ? kLongTextSize : static_cast<long>(size);
}

// Reads a character or binary value in pieces. Returns false when the driver fails.
bool readPieces(SQLHSTMT st, SQLUSMALLINT column, SQLSMALLINT cType, QByteArray& out, bool& isNull) {
    char buffer[4096];
    // The driver ends each character piece with a null byte, so only 4095 of the 4096 bytes carry
    // data. Binary pieces use all 4096.
    const SQLLEN terminator = cType == SQL_C_CHAR ? 1 : 0;
    const SQLLEN room = static_cast<SQLLEN>(sizeof buffer) - terminator;
    out.clear();
    isNull = false;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(st, column, cType, buffer, sizeof buffer, &indicator);
        if (rc == SQL_NO_DATA) return true;
        if (!SQL_SUCCEEDED(rc)) return false;
        // A NULL column is reported on the first call, before any data.
        if (indicator == SQL_NULL_DATA) {
            isNull = true;
            return true;
        }
        // The indicator is the length still to come, so a value that is larger than the buffer, or
        // of unknown length, filled the whole room. Example: 10000 bytes of text arrive as 4095,
        // 4095 and 1810 bytes.
        const bool truncated = indicator == SQL_NO_TOTAL || indicator > room;
        out.append(buffer, truncated ? room : indicator);
        if (rc == SQL_SUCCESS) return true;  // with info means a piece followed by more
    }
}

// For fixed-size C types, the whole value comes back in one call. On NULL, out keeps whatever it
// held before.
template <typename T>
bool readFixed(SQLHSTMT st, SQLUSMALLINT column, SQLSMALLINT cType, T& out, bool& isNull) {
    SQLLEN indicator = 0;
    const SQLRETURN rc = SQLGetData(st, column, cType, &out, sizeof out, &indicator);
    if (!SQL_SUCCEEDED(rc)) return false;
    isNull = indicator == SQL_NULL_DATA;
    return true;
}

// Char-typed values count as whole numbers, so they go through integer conversions.
bool isWholeNumber(const QVariant& v) { return values::IsInteger(v) || values::IsChar(v); }

bool isNumber(const QVariant& v) { return isWholeNumber(v) || values::IsFloating(v); }

// Values are rendered in fixed, locale-free forms: booleans as 1 or 0, dates through
// tsql::ToStoredDate, and doubles with 15 significant digits, so 0.1 gives "0.1".
QString textOf(const QVariant& v) {
    if (values::IsCurrency(v)) return v.value<vb::Currency>().toInvariantString();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDateTime:
        return tsql::ToStoredDate(v.toDateTime());
    case QMetaType::QDate:
        return tsql::ToStoredDate(v.toDate().startOfDay());
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

std::optional<vb::Currency> currencyOf(const QVariant& v) {
    if (values::IsCurrency(v)) return v.value<vb::Currency>();
    if (isWholeNumber(v)) return vb::Currency::FromLong(v.toLongLong());
    if (isNumber(v)) return vb::Currency::FromDouble(v.toDouble());
    if (v.typeId() == QMetaType::Bool) return vb::Currency::FromLong(v.toBool() ? 1 : 0);
    // Text is parsed with a period as the separator first, then with the regional decimal
    // separator. Blank text gives a default Currency.
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return vb::Currency();
    vb::Currency c;
    if (vb::Currency::TryParse(t, QLatin1Char('.'), c) ||
        vb::Currency::TryParse(t, vb::RegionalSettings::Current().decimalSeparator, c))
        return c;
    return std::nullopt;
}

std::optional<double> doubleOf(const QVariant& v) {
    if (values::IsCurrency(v)) return v.value<vb::Currency>().toDouble();
    if (isNumber(v)) return v.toDouble();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1.0 : 0.0;
    return values::ParseDecimal(v.toString());
}

std::optional<qint64> wholeOf(const QVariant& v) {
    // Booleans are handled separately, giving 1 or 0.
    if (isWholeNumber(v)) return v.toLongLong();
    if (v.typeId() == QMetaType::Bool) return v.toBool() ? 1 : 0;
    if (values::IsCurrency(v) || isNumber(v)) {
        // Fractions are truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
        const double d = std::trunc(values::IsCurrency(v) ? v.value<vb::Currency>().toDouble() : v.toDouble());
        // The bound stays below the largest qint64, so the cast cannot overflow. Infinities and
        // NaN are rejected.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return std::nullopt;
        return static_cast<qint64>(d);
    }
    return values::ParseWhole(v.toString());
}

std::optional<bool> bitOf(const QVariant& v) {
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    // doubleOf always has a value on this path. Any nonzero number counts as true.
    if (values::IsCurrency(v) || isNumber(v)) return *doubleOf(v) != 0.0;
    return values::ParseBit(v.toString());
}

std::optional<QDateTime> dateOf(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime();
    case QMetaType::QDate:
        return v.toDate().startOfDay();
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        // An empty text is the server's zero date.
        if (t.isEmpty()) return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        return tsql::ParseSuiteDate(t);
    }
    // Numbers and other non-date types are not taken as dates.
    default:
        return std::nullopt;
    }
}

template <typename T>
QByteArray bytesOf(const T& value) {
    // Copies the value's raw memory into the bytes the Param sends, in the layout the ODBC C types
    // expect.
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

void setType(Param& p, SQLSMALLINT sqlType, SQLULEN size, SQLSMALLINT digits = 0) {
    p.sqlType = sqlType;
    // An empty value still gets a column size of 1.
    p.columnSize = size == 0 ? 1 : size;
    p.decimalDigits = digits;
}

void setData(Param& p, SQLSMALLINT cType, QByteArray data) {
    p.cType = cType;
    p.data = std::move(data);
    // The indicator is the byte length of the data, with no terminator counted.
    p.indicator = p.data.size();
}

bool isWideType(int adoType) { return adoType == adWChar || adoType == adVarWChar || adoType == adLongVarWChar; }

void textParam(Param& p, const QString& text, bool wide) {
    // Text is always sent as UTF-8 bytes through SQL_C_CHAR. Only the declared SQL type differs
    // between wide and narrow.
    QByteArray utf8 = text.toUtf8();
    // Wide sizes count QString characters, while narrow sizes count UTF-8 bytes. Example: a
    // 4001-character text to a wide column is sent as SQL_WLONGVARCHAR.
    if (wide)
        setType(p, text.size() > kMaxShortWideText ? SQL_WLONGVARCHAR : SQL_WVARCHAR, text.size());
    else
        setType(p, utf8.size() > kMaxShortText ? SQL_LONGVARCHAR : SQL_VARCHAR, utf8.size());
    setData(p, SQL_C_CHAR, std::move(utf8));
}

void currencyParam(Param& p, vb::Currency c) {
    // Currency goes as decimal(19,4) text, so its four decimal places are sent exactly rather than
    // through a double.
    setType(p, SQL_DECIMAL, 19, 4);
    setData(p, SQL_C_CHAR, c.toInvariantString().toLatin1());
}

void doubleParam(Param& p, double d) {
    setType(p, SQL_DOUBLE, 15);
    setData(p, SQL_C_DOUBLE, bytesOf(d));
}

void wholeParam(Param& p, qint64 n) {
    setType(p, SQL_BIGINT, 19);
    setData(p, SQL_C_SBIGINT, bytesOf(n));
}

void bitParam(Param& p, bool b) {
    setType(p, SQL_BIT, 1);
    setData(p, SQL_C_BIT, bytesOf(static_cast<unsigned char>(b ? 1 : 0)));
}

void dateParam(Param& p, const QDateTime& d) {
    SQL_TIMESTAMP_STRUCT ts{};
    ts.year = static_cast<SQLSMALLINT>(d.date().year());
    ts.month = static_cast<SQLUSMALLINT>(d.date().month());
    ts.day = static_cast<SQLUSMALLINT>(d.date().day());
    ts.hour = static_cast<SQLUSMALLINT>(d.time().hour());
    ts.minute = static_cast<SQLUSMALLINT>(d.time().minute());
    ts.second = static_cast<SQLUSMALLINT>(d.time().second());
    // ODBC fractions are in nanoseconds: 250 milliseconds gives 250000000. Anything finer than a
    // millisecond is lost.
    ts.fraction = static_cast<SQLUINTEGER>(d.time().msec()) * 1000000u;
    setType(p, SQL_TYPE_TIMESTAMP, 23, 3);
    setData(p, SQL_C_TYPE_TIMESTAMP, bytesOf(ts));
}

void binaryParam(Param& p, const QByteArray& bytes) {
    setType(p, bytes.size() > kMaxShortBinary ? SQL_LONGVARBINARY : SQL_VARBINARY, bytes.size());
    setData(p, SQL_C_BINARY, bytes);
}

// A column of unknown type takes the value's own type.
void paramByValue(Param& p, const QVariant& v) {
    // Currency is tested before the number tests and Bool before the whole-number test, so each
    // takes its own parameter type. Anything unrecognised falls back to wide text.
    if (values::IsCurrency(v))
        currencyParam(p, v.value<vb::Currency>());
    else if (v.typeId() == QMetaType::Bool)
        bitParam(p, v.toBool());
    else if (isWholeNumber(v))
        wholeParam(p, v.toLongLong());
    else if (isNumber(v))
        doubleParam(p, v.toDouble());
    else if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate)
        dateParam(p, *dateOf(v));
    else if (v.typeId() == QMetaType::QByteArray)
        binaryParam(p, v.toByteArray());
    else
        textParam(p, textOf(v), true);
}

// The SQL type of a NULL written to a column.
void nullParam(Param& p, const ColumnInfo& c) {
    switch (c.type) {
    case adTinyInt:
    case adUnsignedTinyInt:
    case adSmallInt:
    case adInteger:
    case adBigInt:
        setType(p, SQL_BIGINT, 19);
        break;
    case adBoolean:
        setType(p, SQL_BIT, 1);
        break;
    case adCurrency:
        setType(p, SQL_DECIMAL, 19, 4);
        break;
    case adNumeric:
    case adDecimal:
    case adDouble:
    case adSingle:
        setType(p, SQL_DOUBLE, 15);
        break;
    case adDate:
    case adDBDate:
    case adDBTimeStamp:
        setType(p, SQL_TYPE_TIMESTAMP, 23, 3);
        break;
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        setType(p, SQL_VARBINARY, 1);
        break;
    default:
        setType(p, isWideType(c.type) ? SQL_WVARCHAR : SQL_VARCHAR, 1);
        break;
    }
    // Only the SQL type tells the driver what the NULL is; no data is sent.
    p.cType = SQL_C_CHAR;
    p.indicator = SQL_NULL_DATA;
}

}  // namespace

ColumnType ColumnTypeOf(int sqlType, const QString& typeName, qulonglong columnSize, int decimalDigits) {
    const QString name = typeName.trimmed().toLower();
    // Money types are recognised by name before the switch, so they become currency whatever SQL
    // type the driver reports.
    if (name == QLatin1String("money")) return make(adCurrency, 8, FetchKind::Currency, 19, 4);
    if (name == QLatin1String("smallmoney")) return make(adCurrency, 4, FetchKind::Currency, 10, 4);
    const long size = clampSize(columnSize);
    switch (sqlType) {
    case SQL_CHAR:
        return make(adChar, size, FetchKind::Text);
    case SQL_VARCHAR:
        return make(adVarChar, size, FetchKind::Text);
    case SQL_LONGVARCHAR:
        return make(adLongVarChar, kLongTextSize, FetchKind::Text);
    case SQL_WCHAR:
        return make(adWChar, size, FetchKind::Text);
    case SQL_WVARCHAR:
        return make(adVarWChar, size, FetchKind::Text);
    case SQL_WLONGVARCHAR:
        return make(adLongVarWChar, kLongWideTextSize, FetchKind::Text);
    case SQL_GUID:
        return make(adGUID, 16, FetchKind::Text);
    case SQL_BIT:
        return make(adBoolean, 2, FetchKind::Boolean);
    case SQL_TINYINT:
        return make(adUnsignedTinyInt, 1, FetchKind::Integer, 3);
    case SQL_SMALLINT:
        return make(adSmallInt, 2, FetchKind::Integer, 5);
    case SQL_INTEGER:
        return make(adInteger, 4, FetchKind::Integer, 10);
    case SQL_BIGINT:
        return make(adBigInt, 8, FetchKind::BigInt, 19);
    case SQL_REAL:
        return make(adSingle, 4, FetchKind::Double, 7);
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return make(adDouble, 8, FetchKind::Double, 15);
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        // Precision comes from the column size, and scale from the decimal digits.
        return make(adNumeric, 19, FetchKind::Decimal, static_cast<int>(size), decimalDigits);
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return make(adDBTimeStamp, 16, FetchKind::Date, 23, 3);
    case SQL_TYPE_DATE:
    case SQL_DATETIME:
        return make(adDBDate, 6, FetchKind::Date, 10);
    case SQL_BINARY:
        return make(adBinary, size, FetchKind::Binary);
    case SQL_VARBINARY:
        return make(adVarBinary, size, FetchKind::Binary);
    case SQL_LONGVARBINARY:
        return make(adLongVarBinary, kLongTextSize, FetchKind::Binary);
    default:
        // Times, offsets, XML and other server types are read as their text.
        return make(adVarWChar, size, FetchKind::Text);
    }
}

bool ReadValue(SQLHSTMT st, SQLUSMALLINT column, FetchKind kind, QVariant& value) {
    bool isNull = false;
    // The value is reset first, so a NULL read leaves an empty QVariant.
    value = QVariant();
    switch (kind) {
    case FetchKind::Integer:
    case FetchKind::BigInt: {
        qint64 n = 0;
        if (!readFixed(st, column, SQL_C_SBIGINT, n, isNull)) return false;
        if (isNull) return true;
        // Integer columns give an int when the value fits; BigInt columns always give a qlonglong.
        const bool small = kind == FetchKind::Integer && n >= std::numeric_limits<int>::min() &&
                           n <= std::numeric_limits<int>::max();
        value = small ? QVariant(static_cast<int>(n)) : QVariant(static_cast<qlonglong>(n));
        return true;
    }
    case FetchKind::Boolean: {
        unsigned char b = 0;
        if (!readFixed(st, column, SQL_C_BIT, b, isNull)) return false;
        if (!isNull) value = b != 0;
        return true;
    }
    case FetchKind::Double: {
        double d = 0;
        if (!readFixed(st, column, SQL_C_DOUBLE, d, isNull)) return false;
        if (!isNull) value = d;
        return true;
    }
    case FetchKind::Date: {
        SQL_TIMESTAMP_STRUCT ts{};
        if (!readFixed(st, column, SQL_C_TYPE_TIMESTAMP, ts, isNull)) return false;
        if (!isNull)
            value = QDateTime(QDate(ts.year, ts.month, ts.day),
                              QTime(ts.hour, ts.minute, ts.second, static_cast<int>(ts.fraction / 1000000u)));
        return true;
    }
    case FetchKind::Binary: {
        QByteArray bytes;
        if (!readPieces(st, column, SQL_C_BINARY, bytes, isNull)) return false;
        if (!isNull) value = bytes;
        return true;
    }
    case FetchKind::Text:
    case FetchKind::Decimal:
    case FetchKind::Currency:
        // These kinds are read as text below and then converted.
        break;
    }
    QByteArray utf8;
    if (!readPieces(st, column, SQL_C_CHAR, utf8, isNull)) return false;
    if (isNull) return true;
    const QString text = QString::fromUtf8(utf8);
    value = text;
    if (kind == FetchKind::Currency) {
        vb::Currency c;
        // Money text is parsed with a period. If that fails, the value stays as the text.
        if (vb::Currency::TryParse(text.trimmed(), QLatin1Char('.'), c)) value = QVariant::fromValue(c);
    } else if (kind == FetchKind::Decimal) {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        // A decimal becomes a double when the text parses; otherwise the value stays as text.
        if (ok) value = d;
    }
    return true;
}

std::optional<Param> MakeParam(const QVariant& value, const ColumnInfo& column) {
    Param p;
    // A missing or null value becomes a typed NULL for the column and never fails.
    if (!value.isValid() || value.isNull()) {
        nullParam(p, column);
        return p;
    }
    switch (column.type) {
    case adTinyInt:
    case adUnsignedTinyInt:
    case adSmallInt:
    case adInteger:
    case adBigInt: {
        const auto n = wholeOf(value);
        if (!n) return std::nullopt;
        wholeParam(p, *n);
        return p;
    }
    case adBoolean: {
        const auto b = bitOf(value);
        if (!b) return std::nullopt;
        bitParam(p, *b);
        return p;
    }
    case adCurrency: {
        const auto c = currencyOf(value);
        if (!c) return std::nullopt;
        currencyParam(p, *c);
        return p;
    }
    case adNumeric:
    case adDecimal:
    case adDouble:
    case adSingle: {
        // A currency value keeps its exact decimal form, even for double and numeric columns.
        if (values::IsCurrency(value)) {
            currencyParam(p, value.value<vb::Currency>());
            return p;
        }
        const auto d = doubleOf(value);
        if (!d) return std::nullopt;
        doubleParam(p, *d);
        return p;
    }
    case adDate:
    case adDBDate:
    case adDBTimeStamp: {
        const auto d = dateOf(value);
        // Dates that parse but are invalid are rejected.
        if (!d || !d->isValid()) return std::nullopt;
        dateParam(p, *d);
        return p;
    }
    case adBinary:
    case adVarBinary:
    case adLongVarBinary:
        // Binary columns accept only byte arrays and reject text.
        if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
        binaryParam(p, value.toByteArray());
        return p;
    case adChar:
    case adVarChar:
    case adLongVarChar:
    case adWChar:
    case adVarWChar:
    case adLongVarWChar:
    case adBSTR:
    case adGUID:
        // GUIDs and BSTR values are sent as text. Only the wide types mark the parameter as wide.
        textParam(p, textOf(value), isWideType(column.type));
        return p;
    default:
        // Columns of unknown type follow the value's own type.
        paramByValue(p, value);
        return p;
    }
}

QString SqlTypeName(int adoType) {
    switch (adoType) {
    case adTinyInt:
    case adUnsignedTinyInt:
        return QStringLiteral("tinyint");
    case adSmallInt:
        return QStringLiteral("smallint");
    case adInteger:
        return QStringLiteral("int");
    case adBigInt:
        return QStringLiteral("bigint");
    case adBoolean:
        return QStringLiteral("bit");
    case adCurrency:
        return QStringLiteral("money");
    case adNumeric:
    case adDecimal:
        return QStringLiteral("numeric");
    case adDouble:
        return QStringLiteral("float");
    case adSingle:
        return QStringLiteral("real");
    case adDate:
    case adDBTimeStamp:
        return QStringLiteral("datetime");
    case adDBDate:
        return QStringLiteral("date");
    case adBinary:
        return QStringLiteral("binary");
    case adVarBinary:
    case adLongVarBinary:
        return QStringLiteral("varbinary");
    case adGUID:
        return QStringLiteral("uniqueidentifier");
    default:
        // All other types, including the text types, fall back to nvarchar or varchar depending on
        // whether the type is wide.
        return isWideType(adoType) ? QStringLiteral("nvarchar") : QStringLiteral("varchar");
    }
}

}  // namespace ado::odbc
