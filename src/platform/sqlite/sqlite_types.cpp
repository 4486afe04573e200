/*
 * Converts values between the declared SQL Server types of columns, what SQLite stores and
 * QVariant. TypeOfDeclared turns a declared type text into ADO's type code, size, precision and
 * scale and a ValueKind; ReadValue and BindValue use that kind to read a result column into a
 * QVariant and to bind a QVariant as a parameter. Dates travel as text in the "yyyy-MM-dd
 * HH:mm:ss[.zzz]" form that ParseStoredDate reads back. A column with no declared type is typed
 * afterwards by SettleExpressionColumn, which looks at every value read and rewrites the values in
 * place to fit the type it picks.
 */
#include "platform/sqlite/sqlite_types.h"

#include "platform/tsql/tsql.h"
#include "platform/ado/value_conversion.h"
#include "platform/vb/currency.h"

#include <QRegularExpression>
#include <climits>
#include <cmath>
#include <sqlite3.h>

namespace ado::sqlite {
namespace {

// The size given to max, text, image and long binary columns; the wide long text types
// (nvarchar(max), ntext) take half of it.
constexpr long kLongTextSize = 2147483647;

// The arguments come in a different order from ColumnType's fields: here kind comes before
// precision and scale, there it comes after them.
ColumnType make(int adoType, long size, ValueKind kind, int precision = 0, int scale = 0) {
    return ColumnType{adoType, size, precision, scale, kind};
}

QVariant textValue(const unsigned char* text, int bytes) {
    // The text is moved into the value: QVariant's constructor would copy it in,
    // a reference counted up and down for every text of every row read.
    QVariant value{QString()};
    *static_cast<QString*>(value.data()) = QString::fromUtf8(reinterpret_cast<const char*>(text), bytes);
    return value;
}

// The text is asked for before its byte count because the count SQLite returns is that of the text
// it has just converted the value to.
QVariant textValue(sqlite3_stmt* st, int column) {
    const unsigned char* text = sqlite3_column_text(st, column);
    return textValue(text, sqlite3_column_bytes(st, column));
}

QVariant blobValue(sqlite3_stmt* st, int column) {
    return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, column)), sqlite3_column_bytes(st, column));
}

// The number written by `n` digits at `p`; -1 when they are not all digits.
int digits(QStringView s, int p, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = s[p + i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return -1;
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

// A text qualifies only with a time part (19 characters or more), so a bare "yyyy-MM-dd" column
// settles as text, not as a timestamp.
bool isFullStoredDate(const QVariant& v) {
    if (v.typeId() != QMetaType::QString) return false;
    const QString s = v.toString();
    return s.size() >= 19 && ParseStoredDate(s).has_value();
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, which it needs because utf8 is destroyed when this
// returns, before the statement runs.
void bindText(sqlite3_stmt* st, int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

void bindBlob(sqlite3_stmt* st, int index, const QByteArray& bytes) {
    sqlite3_bind_blob(st, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

bool isNumber(const QVariant& v) { return values::IsInteger(v) || values::IsFloating(v); }

double currencyToDouble(const QVariant& v) { return v.value<vb::Currency>().toDouble(); }

// A bool is taken as it is and any number is true when not zero (0.5 is true); anything else is
// read as text by values::ParseBit.
std::optional<bool> parseBit(const QVariant& value) {
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (isNumber(value)) return value.toDouble() != 0.0;
    return values::ParseBit(value.toString());
}

// The text form is the one BindValue stores for Date columns; a value of any other type, or a text
// that is neither a stored date nor a suite date, gives nullopt, and the bind then fails.
std::optional<QString> storedDate(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return tsql::ToStoredDate(value.toDateTime());
    case QMetaType::QDate:
        return tsql::ToStoredDate(value.toDate().startOfDay());
    case QMetaType::QString: {
        const QString t = value.toString().trimmed();
        // An empty text is the server's zero date.
        if (t.isEmpty()) return QStringLiteral("1900-01-01 00:00:00");
        if (auto d = ParseStoredDate(t)) return tsql::ToStoredDate(*d);
        if (auto d = tsql::ParseSuiteDate(t)) return tsql::ToStoredDate(*d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Seventeen significant digits make a double's text read back as the same double: 0.1 gives
// "0.10000000000000001". Dates dereference storedDate, which always has a value for QDateTime and
// QDate.
QString asText(const QVariant& value) {
    if (values::IsCurrency(value)) return value.value<vb::Currency>().toInvariantString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return *storedDate(value);
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 17);
    default:
        return value.toString();
    }
}

}  // namespace

// Group 1 is the base name, group 2 the width or "max", group 3 the scale: "decimal(18, 2)" gives
// base "decimal", arg "18", scale 2, so adNumeric with precision 18 and scale 2. A text that does
// not match, or an unknown base, gives the default ColumnType, which is Untyped.
ColumnType TypeOfDeclared(const QString& declared) {
    static const QRegularExpression re(QStringLiteral("^\\s*([a-z0-9_ ]*?)\\s*(?:\\(\\s*(\\w+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(declared);
    if (!m.hasMatch()) return {};
    const QString base = m.captured(1).toLower();
    const QString arg = m.captured(2).toLower();
    const bool isMax = arg == QLatin1String("max");
    // With no parenthesis the width is 1, so a bare "char" is one character wide. A word other
    // than a number or "max" reads as 0.
    const long width = arg.isEmpty() ? 1 : arg.toLong();
    const int scale = m.captured(3).toInt();

    if (base == QLatin1String("varchar")) return isMax ? make(adLongVarChar, kLongTextSize, ValueKind::Text) : make(adVarChar, width, ValueKind::Text);
    if (base == QLatin1String("char")) return make(adChar, width, ValueKind::Text);
    if (base == QLatin1String("nvarchar")) return isMax ? make(adLongVarWChar, kLongTextSize / 2, ValueKind::Text) : make(adVarWChar, width, ValueKind::Text);
    if (base == QLatin1String("nchar")) return make(adWChar, width, ValueKind::Text);
    if (base == QLatin1String("text")) return make(adLongVarChar, kLongTextSize, ValueKind::Text);
    if (base == QLatin1String("ntext")) return make(adLongVarWChar, kLongTextSize / 2, ValueKind::Text);
    if (base == QLatin1String("sysname")) return make(adVarWChar, 128, ValueKind::Text);
    if (base == QLatin1String("uniqueidentifier")) return make(adGUID, 16, ValueKind::Text);
    if (base == QLatin1String("int") || base == QLatin1String("integer")) return make(adInteger, 4, ValueKind::Integer, 10);
    if (base == QLatin1String("smallint")) return make(adSmallInt, 2, ValueKind::Integer, 5);
    if (base == QLatin1String("tinyint")) return make(adUnsignedTinyInt, 1, ValueKind::Integer, 3);
    if (base == QLatin1String("bigint")) return make(adBigInt, 8, ValueKind::BigInt, 19);
    if (base == QLatin1String("bit")) return make(adBoolean, 2, ValueKind::Boolean);
    if (base == QLatin1String("money")) return make(adCurrency, 8, ValueKind::Currency, 19, 4);
    if (base == QLatin1String("smallmoney")) return make(adCurrency, 4, ValueKind::Currency, 10, 4);
    if (base == QLatin1String("float") || base == QLatin1String("double") || base == QLatin1String("double precision"))
        return make(adDouble, 8, ValueKind::Double, 15);
    if (base == QLatin1String("real")) return make(adSingle, 4, ValueKind::Double, 7);
    // Precision is the first argument, 18 when none is given; the value is read and bound as a
    // double.
    if (base == QLatin1String("decimal") || base == QLatin1String("numeric"))
        return make(adNumeric, 19, ValueKind::Double, arg.isEmpty() ? 18 : static_cast<int>(width), scale);
    if (base == QLatin1String("datetime") || base == QLatin1String("smalldatetime") || base == QLatin1String("datetime2"))
        return make(adDBTimeStamp, 16, ValueKind::Date, 23, 3);
    if (base == QLatin1String("date")) return make(adDBDate, 6, ValueKind::Date, 10);
    if (base == QLatin1String("image")) return make(adLongVarBinary, kLongTextSize, ValueKind::Blob);
    if (base == QLatin1String("varbinary"))
        return isMax ? make(adLongVarBinary, kLongTextSize, ValueKind::Blob) : make(adVarBinary, width, ValueKind::Blob);
    // With no length these binary types are 8 bytes wide.
    if (base == QLatin1String("binary") || base == QLatin1String("timestamp") || base == QLatin1String("rowversion"))
        return make(adBinary, arg.isEmpty() ? 8 : width, ValueKind::Blob);
    return {};
}

// Only the three stored lengths are accepted, and every separator sits at a fixed position. QDate
// and QTime reject values out of range, so a 30th of February or an hour of 24 gives nullopt.
std::optional<QDateTime> ParseStoredDate(QStringView s) {
    if (s.size() != 10 && s.size() != 19 && s.size() != 23) return std::nullopt;
    if (s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-')) return std::nullopt;
    const int y = digits(s, 0, 4), mo = digits(s, 5, 2), d = digits(s, 8, 2);
    if (y < 0 || mo < 0 || d < 0) return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid()) return std::nullopt;
    if (s.size() == 10) return date.startOfDay();
    if (s[10] != QLatin1Char(' ') || s[13] != QLatin1Char(':') || s[16] != QLatin1Char(':')) return std::nullopt;
    const int h = digits(s, 11, 2), mi = digits(s, 14, 2), sec = digits(s, 17, 2);
    int ms = 0;
    // Milliseconds exist only in the 23-character form; otherwise they stay 0.
    if (s.size() == 23) {
        if (s[19] != QLatin1Char('.')) return std::nullopt;
        ms = digits(s, 20, 3);
    }
    if (h < 0 || mi < 0 || sec < 0 || ms < 0) return std::nullopt;
    const QTime time(h, mi, sec, ms);
    if (!time.isValid()) return std::nullopt;
    return QDateTime(date, time);
}

QVariant ReadValue(sqlite3_stmt* st, int column, ValueKind kind) {
    if (kind == ValueKind::Text) {
        // Whatever is stored, as text. SQLite gives no text for NULL (and for an
        // empty blob, which reads as an empty text).
        const unsigned char* text = sqlite3_column_text(st, column);
        if (!text && sqlite3_column_type(st, column) == SQLITE_NULL) return {};
        return textValue(text, sqlite3_column_bytes(st, column));
    }
    const int storage = sqlite3_column_type(st, column);
    if (storage == SQLITE_NULL) return {};
    switch (kind) {
    case ValueKind::Integer:
        if (storage == SQLITE_INTEGER) {
            const qint64 v = sqlite3_column_int64(st, column);
            // An Integer column gives an int when the value fits and keeps the 64-bit value
            // otherwise, so 3000000000 is not cut.
            if (v >= INT_MIN && v <= INT_MAX) return static_cast<int>(v);
            return v;
        }
        break;
    case ValueKind::BigInt:
        if (storage == SQLITE_INTEGER) return static_cast<qlonglong>(sqlite3_column_int64(st, column));
        break;
    case ValueKind::Boolean:
        // Only numeric storage becomes a bool (anything but zero is true); a text such as "1"
        // falls through and is returned as the stored text.
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) return sqlite3_column_double(st, column) != 0.0;
        break;
    case ValueKind::Currency:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
            const double v = sqlite3_column_double(st, column);
            // Only a finite value below 9.2e14 in magnitude becomes Currency; any other number
            // falls through and is returned as the stored double.
            if (std::isfinite(v) && std::fabs(v) < 9.2e14) return QVariant::fromValue(vb::Currency::FromDouble(v));
        }
        break;
    case ValueKind::Double:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) return sqlite3_column_double(st, column);
        break;
    case ValueKind::Date:
        // A text that is no stored date and no suite date is returned as the text itself; a date
        // stored as a number falls through to its raw value.
        if (storage == SQLITE_TEXT) {
            const QString text = textValue(st, column).toString();
            if (auto d = ParseStoredDate(text)) return *d;
            if (auto d = tsql::ParseSuiteDate(text)) return *d;
            return text;
        }
        break;
    case ValueKind::Blob:
        if (storage == SQLITE_BLOB)
            return blobValue(st, column);
        break;
    case ValueKind::Text:  // read above
    case ValueKind::Untyped:
        break;
    }
    // The value as stored.
    switch (storage) {
    case SQLITE_INTEGER:
        return static_cast<qlonglong>(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, column);
    case SQLITE_BLOB:
        return blobValue(st, column);
    default:
        // Here SQLITE_TEXT is read through textValue.
        return textValue(st, column);
    }
}

bool BindValue(sqlite3_stmt* st, int index, const QVariant& value, ValueKind kind) {
    // A NULL is bound as NULL whatever the kind, so it never fails.
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(st, index);
        return true;
    }
    switch (kind) {
    case ValueKind::Text:
        bindText(st, index, asText(value));
        return true;
    case ValueKind::Integer:
    case ValueKind::BigInt: {
        if (value.typeId() == QMetaType::Bool) {
            sqlite3_bind_int64(st, index, value.toBool() ? 1 : 0);
            return true;
        }
        if (values::IsCurrency(value) || isNumber(value)) {
            const double d = values::IsCurrency(value) ? currencyToDouble(value) : value.toDouble();
            // Truncates toward zero: 2.9 binds 2 and -2.9 binds -2.
            sqlite3_bind_int64(st, index, static_cast<qint64>(std::trunc(d)));
            return true;
        }
        const auto v = values::ParseWhole(value.toString());
        // On false nothing is bound to the parameter; the caller is left to handle the failure.
        if (!v) return false;
        sqlite3_bind_int64(st, index, *v);
        return true;
    }
    case ValueKind::Boolean: {
        const auto b = parseBit(value);
        if (!b) return false;
        sqlite3_bind_int(st, index, *b ? 1 : 0);
        return true;
    }
    case ValueKind::Currency:
    // Currency and Double are both stored as doubles; a bool binds as 0 or 1.
    case ValueKind::Double: {
        std::optional<double> d;
        if (values::IsCurrency(value))
            d = currencyToDouble(value);
        else if (isNumber(value) || value.typeId() == QMetaType::Bool)
            d = value.toDouble();
        else
            d = values::ParseDecimal(value.toString());
        if (!d) return false;
        sqlite3_bind_double(st, index, *d);
        return true;
    }
    case ValueKind::Date: {
        const auto text = storedDate(value);
        if (!text) return false;
        bindText(st, index, *text);
        return true;
    }
    case ValueKind::Blob:
        // Only a QByteArray is accepted; a text is not turned into bytes.
        if (value.typeId() != QMetaType::QByteArray) return false;
        bindBlob(st, index, value.toByteArray());
        return true;
    case ValueKind::Untyped:
        break;
    }
    // An untyped column keeps the variant's own type. Currency is tested first because it is a
    // user type and would not match the built-in checks below.
    if (values::IsCurrency(value)) {
        sqlite3_bind_double(st, index, currencyToDouble(value));
    } else if (value.typeId() == QMetaType::Bool) {
        sqlite3_bind_int(st, index, value.toBool() ? 1 : 0);
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        sqlite3_bind_double(st, index, value.toDouble());
    } else if (isNumber(value)) {
        sqlite3_bind_int64(st, index, value.toLongLong());
    } else if (value.typeId() == QMetaType::QByteArray) {
        bindBlob(st, index, value.toByteArray());
    } else {
        bindText(st, index, asText(value));
    }
    return true;
}

// A first pass sorts the non-NULL values by type. Anything that is not LongLong, Double or
// QByteArray counts as text and widens the longest length.
void SettleExpressionColumn(ColumnInfo& info, Rows& rows, int column) {
    bool anyText = false, anyReal = false, anyBlob = false, anyValue = false, allDates = true, fitsInt = true;
    long longest = 1;
    for (const auto& row : rows) {
        const QVariant& v = row[column];
        if (!v.isValid()) continue;
        anyValue = true;
        switch (v.typeId()) {
        case QMetaType::LongLong: {
            const qlonglong n = v.toLongLong();
            fitsInt = fitsInt && n >= INT_MIN && n <= INT_MAX;
            allDates = false;
            break;
        }
        case QMetaType::Double:
            anyReal = true;
            allDates = false;
            break;
        case QMetaType::QByteArray:
            anyBlob = true;
            allDates = false;
            break;
        default:
            anyText = true;
            allDates = allDates && isFullStoredDate(v);
            longest = std::max<long>(longest, static_cast<long>(v.toString().size()));
            break;
        }
    }
    // Rewrites each non-NULL value of the column in place; NULLs stay invalid.
    auto convertAll = [&](auto convert) {
        for (qsizetype r = 0; r < rows.size(); ++r)
            if (QVariant& v = rows.valueAt(r, column); v.isValid()) v = convert(v);
    };
    // The checks go in order of priority. No values gives adInteger; any blob wins; texts that are
    // all full stored dates give a timestamp; then any text, any real, ints that fit, and 64-bit
    // integers last. For example 1 and 2.5 settle as adDouble, and 5 with "abc" as adVarChar, with
    // 5 rewritten as "5".
    if (!anyValue) {
        info.type = adInteger;
        info.definedSize = 4;
    } else if (anyBlob) {
        info.type = adLongVarBinary;
        info.definedSize = kLongTextSize;
    } else if (anyText && allDates && !anyReal) {
        info.type = adDBTimeStamp;
        info.definedSize = 16;
        convertAll([](const QVariant& v) { return QVariant(*ParseStoredDate(v.toString())); });
    } else if (anyText) {
        info.type = adVarChar;
        convertAll([](const QVariant& v) { return QVariant(asText(v)); });
        // The length is measured again after the conversion because numbers turned into text may
        // be longer than the texts: 123456 and "ab" give 6.
        for (const auto& row : rows)
            if (row[column].isValid()) longest = std::max<long>(longest, static_cast<long>(row[column].toString().size()));
        info.definedSize = longest;
    } else if (anyReal) {
        info.type = adDouble;
        info.definedSize = 8;
        convertAll([](const QVariant& v) { return QVariant(v.toDouble()); });
    } else if (fitsInt) {
        info.type = adInteger;
        info.definedSize = 4;
        convertAll([](const QVariant& v) { return QVariant(v.toInt()); });
    } else {
        // The values stay the qlonglong values they were read as.
        info.type = adBigInt;
        info.definedSize = 8;
    }
}

}  // namespace ado::sqlite
