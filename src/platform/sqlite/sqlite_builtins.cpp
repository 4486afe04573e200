/*
 * Implements the T-SQL built-in functions that translated SQL calls as the tsql_* SQLite
 * functions: text slicing and padding, DATALENGTH, date arithmetic and parts, integer and decimal
 * division, overflow checks on int, bigint and money results, conversion of text operands, TOP
 * counts, ROUND, FLOOR, CEILING and SIGN. A function that returns without setting a result yields
 * SQL NULL, which is how NULL arguments pass through. Errors carry the server's native number:
 * ResultServerError appends it after kNativeSeparator, and SplitServerError takes the message
 * apart again. Decimal rounding works on the shortest decimal text of a double (ShortestText), so
 * binary fractions do not sway the half-up choice. RegisterBuiltins installs them all on one
 * connection.
 */
#include "platform/sqlite/sqlite_builtins.h"

#include "platform/tsql/tsql_dates.h"
#include "platform/tsql/tsql_types.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sqlite3.h>
#include <string_view>

namespace ado::sqlite {

using namespace tsql;

namespace {

// Separates a message from its native number; SplitServerError looks for its last occurrence.
constexpr char kNativeSeparator = '\x1f';

// sqlite3_value_text returns null for NULL, which gives an empty view. The byte count is read
// after the text, so it is the UTF-8 length.
std::string_view textOf(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

QString qtext(sqlite3_value* v) {
    const std::string_view s = textOf(v);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is freed when this returns.
void resultText(sqlite3_context* ctx, const QString& s) {
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// Native error 8115 with the type named, e.g. "...to data type int.".
void overflow(sqlite3_context* ctx, const char* type) {
    ResultServerError(ctx, 8115, QStringLiteral("Arithmetic overflow error converting expression to data type %1.")
                                     .arg(QLatin1String(type)));
}

// ---------------------------------------------------------------------------
// Text

// LEFT and RIGHT: the first or last `n` characters.
void leftRight(sqlite3_context* ctx, sqlite3_value** argv, bool left) {
    // A NULL text or length returns with no result, which gives NULL.
    if (isNull(argv[0]) || isNull(argv[1])) return;
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        ResultServerError(ctx, 536, QStringLiteral("Invalid length parameter passed to the %1 function.")
                                        .arg(left ? QLatin1String("left") : QLatin1String("right")));
        return;
    }
    const QString s = qtext(argv[0]);
    // The count is clamped to the text's length, so LEFT('abc', 10) gives 'abc'.
    const qsizetype take = static_cast<qsizetype>(std::min<sqlite3_int64>(n, s.size()));
    resultText(ctx, left ? s.left(take) : s.right(take));
}

// REPLICATE and SPACE: a text of at most 8000 characters, as for a text that
// is not of a (max) type; a negative count gives NULL.
void replicate(sqlite3_context* ctx, const QString& unit, sqlite3_int64 count) {
    if (count < 0) return;
    // An empty unit gives empty text; this also avoids dividing by its size of zero.
    if (unit.isEmpty()) {
        resultText(ctx, QString());
        return;
    }
    // Whole units that fit come first, then a cut-off piece fills out to the limit. With an 8000
    // limit, 'abc' fits 2666 times, which is 7998 characters, and 'ab' is added.
    const sqlite3_int64 fit = kMaxTextLength / unit.size();
    QString out = unit.repeated(static_cast<qsizetype>(std::min(count, fit)));
    if (count > fit) out += unit.left(kMaxTextLength - out.size());
    resultText(ctx, out);
}

// DATALENGTH: bytes of the value in the server's single-byte code page.
void datalength(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Integers count 4 bytes within int32's range and 8 beyond it, as int and bigint do; floats
    // count 8, blobs their bytes, and text one byte per character (QString code unit).
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL: return;
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
        sqlite3_result_int(ctx, v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max() ? 4 : 8);
        return;
    }
    case SQLITE_FLOAT: sqlite3_result_int(ctx, 8); return;
    case SQLITE_BLOB: sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0])); return;
    default: sqlite3_result_int64(ctx, qtext(argv[0]).size()); return;
    }
}

// ---------------------------------------------------------------------------
// Dates

enum class Part { Year, Quarter, Month, DayOfYear, Day, Week, Weekday, Hour, Minute, Second, Millisecond };

// Names must match exactly as listed; no abbreviation such as "yy" is accepted.
bool readPart(std::string_view name, Part* part) {
    static const struct {
        const char* name;
        Part part;
    } names[] = {
        {"year", Part::Year},        {"quarter", Part::Quarter}, {"month", Part::Month},
        {"dayofyear", Part::DayOfYear}, {"day", Part::Day},     {"week", Part::Week},
        {"weekday", Part::Weekday},  {"hour", Part::Hour},       {"minute", Part::Minute},
        {"second", Part::Second},    {"millisecond", Part::Millisecond},
    };
    for (const auto& n : names) {
        if (name == n.name) {
            *part = n.part;
            return true;
        }
    }
    return false;
}

// A date argument: a stored or suite date text, or a number of days since
// 1 January 1900.
bool readDate(sqlite3_context* ctx, sqlite3_value* v, QDateTime* out) {
    // A number gives whole days after 1 January 1900 plus its fraction as time of day: 1.5 is 2
    // January 1900 at 12:00. More than 3,000,000 days either way is a datetime overflow. Blank
    // text gives 1 January 1900 at midnight. On failure the error is already set and false tells
    // the caller to return.
    QDate d;
    QTime t;
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
        const double days = sqlite3_value_double(v);
        const double whole = std::floor(days);
        if (std::abs(whole) > 3000000) {
            overflow(ctx, "datetime");
            return false;
        }
        d = QDate(1900, 1, 1).addDays(static_cast<qint64>(whole));
        // The fraction of a day is rounded to whole milliseconds: 0.25 gives 21,600,000 ms, 06:00.
        t = QTime(0, 0).addMSecs(static_cast<int>(std::llround((days - whole) * 86400000.0)));
    } else {
        const QString text = qtext(v);
        if (text.trimmed().isEmpty()) {
            d = QDate(1900, 1, 1);
            t = QTime(0, 0);
        } else if (!ParseDateParts(text, &d, &t)) {
            ResultServerError(ctx, 241, QStringLiteral("Conversion failed when converting date and/or time from character string."));
            return false;
        }
    }
    *out = QDateTime(d, t.isValid() ? t : QTime(0, 0), Qt::UTC);
    return true;
}

// An unknown part name fails with native error 155, naming the function.
bool partArgument(sqlite3_context* ctx, sqlite3_value* v, const char* function, Part* part) {
    if (readPart(textOf(v), part)) return true;
    ResultServerError(ctx, 155, QStringLiteral("'%1' is not a recognized %2 option.").arg(qtext(v), QLatin1String(function)));
    return false;
}

// Weeks start on Sunday, as under the server's default first day.
qint64 weekNumber(const QDate& d) { return (d.toJulianDay() + 1) / 7; }

// The part is checked before the NULL test, so a bad part name fails even when the other arguments
// are NULL.
void dateadd(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Part part;
    if (!partArgument(ctx, argv[0], "dateadd", &part)) return;
    if (isNull(argv[1]) || isNull(argv[2])) return;
    QDateTime d;
    if (!readDate(ctx, argv[2], &d)) return;
    const double amount = sqlite3_value_double(argv[1]);
    // The amount must fit int; a fraction is cut toward zero, so 2.9 adds 2.
    if (std::abs(amount) > 2147483647.0) return overflow(ctx, "int");
    const auto n = static_cast<qint64>(std::trunc(amount));
    // For every part but minute, second and millisecond, more than 100,000,000 units is refused at
    // once; this also keeps n * 3 for quarters within int.
    if (std::abs(n) > 100000000LL && part != Part::Second && part != Part::Millisecond && part != Part::Minute)
        return ResultServerError(ctx, 517, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
    switch (part) {
    case Part::Year: d = d.addYears(static_cast<int>(n)); break;
    case Part::Quarter: d = d.addMonths(static_cast<int>(n * 3)); break;
    case Part::Month: d = d.addMonths(static_cast<int>(n)); break;
    case Part::DayOfYear: case Part::Day: case Part::Weekday: d = d.addDays(n); break;
    case Part::Week: d = d.addDays(n * 7); break;
    case Part::Hour: d = d.addSecs(n * 3600); break;
    case Part::Minute: d = d.addSecs(n * 60); break;
    case Part::Second: d = d.addSecs(n); break;
    case Part::Millisecond: d = d.addMSecs(n); break;
    }
    // The result must fall in years 1753 to 9999, datetime's range; an invalid result from Qt is
    // refused as well.
    if (!d.isValid() || d.date().year() < 1753 || d.date().year() > 9999)
        return ResultServerError(ctx, 517, QStringLiteral("Adding a value to a 'datetime' column caused an overflow."));
    resultText(ctx, FormatStoredDate(d.date(), d.time()));
}

// DATEDIFF: the number of the part's boundaries crossed from the first date to
// the second.
void datediff(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Boundaries count, not elapsed time: from 31 December 2023 to 1 January 2024 the year part
    // gives 1. The result is negative when the second date comes first.
    Part part;
    if (!partArgument(ctx, argv[0], "datediff", &part)) return;
    if (isNull(argv[1]) || isNull(argv[2])) return;
    QDateTime a, b;
    if (!readDate(ctx, argv[1], &a) || !readDate(ctx, argv[2], &b)) return;
    const QDate da = a.date(), db = b.date();
    const qint64 days = db.toJulianDay() - da.toJulianDay();
    // Times are cut to whole seconds before subtracting, so 00:00:00.999 to 00:00:01.000 counts 1
    // second.
    const qint64 secondsA = a.time().msecsSinceStartOfDay() / 1000, secondsB = b.time().msecsSinceStartOfDay() / 1000;
    qint64 n = 0;
    switch (part) {
    case Part::Year: n = db.year() - da.year(); break;
    case Part::Quarter: n = (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3); break;
    case Part::Month: n = (db.year() * 12 + db.month()) - (da.year() * 12 + da.month()); break;
    case Part::DayOfYear: case Part::Day: case Part::Weekday: n = days; break;
    // A Saturday to the following Sunday counts one week, as a Sunday boundary is crossed.
    case Part::Week: n = weekNumber(db) - weekNumber(da); break;
    case Part::Hour: n = days * 24 + b.time().hour() - a.time().hour(); break;
    case Part::Minute: n = days * 1440 + (b.time().hour() * 60 + b.time().minute()) - (a.time().hour() * 60 + a.time().minute()); break;
    case Part::Second: n = days * 86400 + secondsB - secondsA; break;
    case Part::Millisecond: n = days * 86400000 + b.time().msecsSinceStartOfDay() - a.time().msecsSinceStartOfDay(); break;
    }
    // The count must fit int32: milliseconds across more than about 24.8 days fail with 535.
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        return ResultServerError(ctx, 535, QStringLiteral("The datediff function resulted in an overflow. The number of "
                                                          "dateparts separating two date/time instances is too large. "
                                                          "Try to use datediff with a less precise datepart."));
    sqlite3_result_int64(ctx, n);
}

// Week is the count of Sundays since the week of 1 January, plus one, so 1 January is always week
// 1. Weekday maps Qt's Monday 1 to Sunday 7 onto Sunday 1 to Saturday 7.
int partOf(const QDateTime& d, Part part) {
    const QDate date = d.date();
    switch (part) {
    case Part::Year: return date.year();
    case Part::Quarter: return (date.month() - 1) / 3 + 1;
    case Part::Month: return date.month();
    case Part::DayOfYear: return date.dayOfYear();
    case Part::Day: return date.day();
    case Part::Week: return static_cast<int>(weekNumber(date) - weekNumber(QDate(date.year(), 1, 1))) + 1;
    case Part::Weekday: return date.dayOfWeek() % 7 + 1;  // Sunday is 1
    case Part::Hour: return d.time().hour();
    case Part::Minute: return d.time().minute();
    case Part::Second: return d.time().second();
    case Part::Millisecond: return d.time().msec();
    }
    // Reached only for a value outside the enum.
    return 0;
}

void datepart(sqlite3_context* ctx, int, sqlite3_value** argv) {
    Part part;
    if (!partArgument(ctx, argv[0], "datepart", &part)) return;
    if (isNull(argv[1])) return;
    QDateTime d;
    if (readDate(ctx, argv[1], &d)) sqlite3_result_int(ctx, partOf(d, part));
}

// One instantiation each backs YEAR, MONTH and DAY.
template <Part P>
void datePartFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) return;
    QDateTime d;
    if (readDate(ctx, argv[0], &d)) sqlite3_result_int(ctx, partOf(d, P));
}

// ---------------------------------------------------------------------------
// Arithmetic

// The numeric value of an operand; text that is no number fails as the
// server's conversion to int does.
int numericType(sqlite3_context* ctx, sqlite3_value* v) {
    // Numeric affinity is applied first, so the text '12' counts as an integer. Text that stays
    // text sets native error 245, and SQLITE_NULL tells the caller to return.
    const int t = sqlite3_value_numeric_type(v);
    if (t == SQLITE_TEXT || t == SQLITE_BLOB) {
        ResultServerError(ctx, 245, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.")
                                        .arg(qtext(v)));
        return SQLITE_NULL;
    }
    return t;
}

// `exact`: the operands are of an exact type with decimals (money, decimal) or
// float, whose quotient keeps its decimals even when both values are whole.
void divideOrModulo(sqlite3_context* ctx, sqlite3_value** argv, bool modulo, bool exact = false) {
    if (isNull(argv[0]) || isNull(argv[1])) return;
    const int ta = numericType(ctx, argv[0]);
    if (ta == SQLITE_NULL) return;
    const int tb = numericType(ctx, argv[1]);
    if (tb == SQLITE_NULL) return;
    // The divisor is compared as a double, so 0, 0.0 and '0' all give native error 8134.
    if (sqlite3_value_double(argv[1]) == 0.0)
        return ResultServerError(ctx, 8134, QStringLiteral("Divide by zero error encountered."));
    // Integer division and modulo cut toward zero as T-SQL's do: -7 / 2 is -3 and -7 % 2 is -1.
    if (ta == SQLITE_INTEGER && tb == SQLITE_INTEGER && !exact) {
        const sqlite3_int64 a = sqlite3_value_int64(argv[0]);
        const sqlite3_int64 b = sqlite3_value_int64(argv[1]);
        // The smallest bigint divided by -1 cannot be represented; the modulo is 0 and the
        // division a bigint overflow.
        if (a == std::numeric_limits<sqlite3_int64>::min() && b == -1) {
            if (modulo) sqlite3_result_int(ctx, 0);
            else overflow(ctx, "bigint");
            return;
        }
        sqlite3_result_int64(ctx, modulo ? a % b : a / b);
        return;
    }
    const double a = sqlite3_value_double(argv[0]);
    const double b = sqlite3_value_double(argv[1]);
    // fmod keeps the dividend's sign: fmod(-7.5, 2) is -1.5.
    sqlite3_result_double(ctx, modulo ? std::fmod(a, b) : a / b);
}

// The result of int arithmetic: an int, or the server's overflow error.
void checkedInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) return;
    const double d = sqlite3_value_double(argv[0]);
    // The range test is on the double value, so 2147483648 overflows; a value in range passes
    // through with its type unchanged.
    if (d < -2147483648.0 || d > 2147483647.0) return overflow(ctx, "int");
    sqlite3_result_value(ctx, argv[0]);
}

// The result of bigint arithmetic: SQLite turns an overflowing integer into a
// real, which the server refuses.
void checkedBigint(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) return;
    if (t == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(argv[0]);
        // A float is accepted only when it is whole and within bigint's range; NaN fails the
        // negated range test. An accepted float is passed on as a float.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || d != std::trunc(d)) return overflow(ctx, "bigint");
    }
    sqlite3_result_value(ctx, argv[0]);
}

// The result of money arithmetic: four decimals, within money's range.
void checkedMoney(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) return;
    // An integer is whole money already and passes unchanged.
    if (t == SQLITE_INTEGER) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    std::string rounded;
    // Rounded to 4 decimals with precision 19, so at most 15 digits before the point: 1.23456
    // gives 1.2346.
    if (!RoundDecimalText(ShortestText(sqlite3_value_double(argv[0])), 4, 19, &rounded)) return overflow(ctx, "money");
    sqlite3_result_double(ctx, std::strtod(rounded.c_str(), nullptr));
}

// A text operand of arithmetic, converted to the other operand's type.
void toNumber(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const int t = sqlite3_value_type(argv[0]);
    if (t == SQLITE_NULL) return;
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    // The second argument names the target type: "int", "bigint", empty, "money" or another name
    // such as "numeric".
    const std::string_view kind = textOf(argv[1]);
    const QString text = qtext(argv[0]);
    const QString s = text.trimmed();
    bool ok = false;
    // Blank text counts as 0 here. With an empty kind, text that is no integer may still be a
    // double; otherwise the error names int unless the kind is bigint.
    if (kind == "int" || kind == "bigint" || kind.empty()) {
        const qlonglong v = s.isEmpty() ? 0 : s.toLongLong(&ok);
        if (ok || s.isEmpty()) {
            // Only "int" has its range checked; "bigint" and the empty kind take any value that
            // toLongLong accepts.
            if (kind == "int" && (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()))
                return overflow(ctx, "int");
            sqlite3_result_int64(ctx, v);
            return;
        }
        if (kind.empty()) {
            const double d = s.toDouble(&ok);
            if (ok) return sqlite3_result_double(ctx, d);
        }
        return ResultServerError(ctx, 245, QStringLiteral("Conversion failed when converting the varchar value '%1' to data "
                                                          "type %2.")
                                               .arg(text, kind == "bigint" ? QStringLiteral("bigint") : QStringLiteral("int")));
    }
    // For money, blank text is 0. For other kinds ok stays false on blank text, so it fails with
    // 8114, as text that is no number does.
    const double d = s.isEmpty() ? 0.0 : s.toDouble(&ok);
    if (kind == "money") {
        if (!ok && !s.isEmpty())
            return ResultServerError(ctx, 235, QStringLiteral("Cannot convert a char value to money. The char value has "
                                                              "incorrect syntax."));
    } else if (!ok || (kind == "numeric" && s.contains(QLatin1Char('e'), Qt::CaseInsensitive))) {
        return ResultServerError(ctx, 8114, QStringLiteral("Error converting data type varchar to %1.").arg(qtext(argv[1])));
    }
    sqlite3_result_double(ctx, d);
}

// TOP (n): a count of rows from 0 up.
void topCount(sqlite3_context* ctx, int, sqlite3_value** argv) {
    // Numeric affinity lets the text '5' count. NULL, other text, negative values and values from
    // 2^63 up fail with 1014; a fraction is cut, so 2.7 gives 2.
    const int t = sqlite3_value_numeric_type(argv[0]);
    const double d = sqlite3_value_double(argv[0]);
    if (t == SQLITE_NULL || t == SQLITE_TEXT || t == SQLITE_BLOB || d < 0 || d >= 9223372036854775808.0)
        return ResultServerError(ctx, 1014, QStringLiteral("A TOP or FETCH clause contains an invalid value."));
    sqlite3_result_int64(ctx, t == SQLITE_INTEGER ? sqlite3_value_int64(argv[0]) : static_cast<sqlite3_int64>(d));
}

// ROUND(value, digits[, truncate]): decimal digits, half away from zero;
// negative digits round to the left of the point.
void roundFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Any NULL argument, digits or truncate flag included, gives NULL.
    for (int i = 0; i < argc; ++i)
        if (isNull(argv[i])) return;
    const int t = numericType(ctx, argv[0]);
    if (t == SQLITE_NULL) return;
    const sqlite3_int64 digits = sqlite3_value_int64(argv[1]);
    const bool truncate = argc == 3 && sqlite3_value_int64(argv[2]) != 0;
    const std::string text = t == SQLITE_INTEGER ? std::to_string(sqlite3_value_int64(argv[0]))
                                                 : ShortestText(sqlite3_value_double(argv[0]));
    // Digits are clamped to -40..40, beyond which every double rounds to itself or to zero.
    const int scale = static_cast<int>(std::clamp<sqlite3_int64>(digits, -40, 40));
    std::string rounded;
    // Truncation divides by a unit of the last place kept: ROUND(2.789, 1, 1) uses unit 0.1, cuts
    // 27.89 to 27 and gives about 2.7; ROUND(1234, -2, 1) gives 1200.
    if (truncate) {
        // Cut the digits instead: round a value moved towards zero by less than a unit of the last place kept.
        const double v = sqlite3_value_double(argv[0]);
        const double unit = std::pow(10.0, -scale);
        const double cut = std::trunc(v / unit) * unit;
        if (t == SQLITE_INTEGER) sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(cut));
        else sqlite3_result_double(ctx, cut);
        return;
    }
    // Precision -1 sets no limit on whole digits. ROUND(2.5, 0) gives 3, ROUND(-2.5, 0) gives -3
    // and ROUND(1234, -2) gives 1200.
    RoundDecimalText(text, scale, -1, &rounded);
    if (t == SQLITE_INTEGER) sqlite3_result_int64(ctx, std::strtoll(rounded.c_str(), nullptr, 10));
    else sqlite3_result_double(ctx, std::strtod(rounded.c_str(), nullptr));
}

void floorCeiling(sqlite3_context* ctx, sqlite3_value** argv, bool up) {
    if (isNull(argv[0])) return;
    const int t = numericType(ctx, argv[0]);
    if (t == SQLITE_NULL) return;
    // Integers are returned as they are; doubles stay doubles, so FLOOR(-1.5) is -2.0.
    if (t == SQLITE_INTEGER) return sqlite3_result_value(ctx, argv[0]);
    const double d = sqlite3_value_double(argv[0]);
    sqlite3_result_double(ctx, up ? std::ceil(d) : std::floor(d));
}

void signFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (isNull(argv[0])) return;
    const int t = numericType(ctx, argv[0]);
    if (t == SQLITE_NULL) return;
    const double d = sqlite3_value_double(argv[0]);
    const int s = d > 0 ? 1 : d < 0 ? -1 : 0;
    // The result's type follows the argument's: SIGN(-7) is -1 and SIGN(-0.3) is -1.0.
    if (t == SQLITE_INTEGER) sqlite3_result_int(ctx, s);
    else sqlite3_result_double(ctx, s);
}

}  // namespace

void ResultServerError(sqlite3_context* ctx, long native, const QString& text) {
    // E.g. the message, the separator, then "8134"; SQLite copies the bytes.
    const QByteArray message = text.toUtf8() + kNativeSeparator + QByteArray::number(static_cast<qlonglong>(native));
    sqlite3_result_error(ctx, message.constData(), static_cast<int>(message.size()));
}

// The last separator is taken, and the text after it must parse as a number; otherwise false is
// returned and neither output is set.
bool SplitServerError(const QString& message, long* native, QString* text) {
    const qsizetype at = message.lastIndexOf(QLatin1Char(kNativeSeparator));
    if (at < 0) return false;
    bool ok = false;
    const long n = message.mid(at + 1).toLong(&ok);
    if (!ok) return false;
    *native = n;
    *text = message.left(at);
    return true;
}

// to_chars without a format gives the shortest text that reads back as the same double: 0.1 gives
// "0.1", and large values come out with an exponent, e.g. "1e+100".
std::string ShortestText(double value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

bool RoundDecimalText(const std::string& number, int scale, int precision, std::string* rounded) {
    // Digits and the place of the point among them.
    size_t i = 0;
    while (i < number.size() && number[i] == ' ') ++i;
    // A leading sign is read, and only the magnitude's digits are rounded, so halves round away
    // from zero once the sign goes back on.
    bool negative = false;
    if (i < number.size() && (number[i] == '-' || number[i] == '+')) negative = number[i++] == '-';
    std::string digits;
    long point = -1;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c >= '0' && c <= '9') digits += c;
        else if (c == '.' && point < 0) point = static_cast<long>(digits.size());
        else break;
    }
    if (point < 0) point = static_cast<long>(digits.size());
    // An exponent moves the point: "1.25e2" gives digits 125 with the point after 3 of them.
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) point += std::strtol(number.c_str() + i + 1, nullptr, 10);
    // Text without digits gives "0" and false.
    if (digits.empty() || std::abs(point) > 400) {
        // One character assigned as such: GCC 12 warns of an overlapping copy
        // (-Wrestrict) in the inlined assignment of a literal, which cannot overlap.
        rounded->assign(1, '0');
        return !digits.empty();
    }
    // One leading zero leaves room for a carry; zeros fill out to the kept places.
    if (point < 1) {
        // A point before the first digit is padded with zeros: "5e-3" becomes digits 0005 with the
        // point after the first.
        digits.insert(0, static_cast<size_t>(1 - point), '0');
        point = 1;
    }
    // The added leading zero takes a final carry, so 999.5 rounded to scale 0 becomes 1000.
    digits.insert(0, 1, '0');
    ++point;
    const long keep = point + scale;
    if (static_cast<long>(digits.size()) < keep) digits.append(static_cast<size_t>(keep - static_cast<long>(digits.size())), '0');
    // Rounding left of every digit gives zero: 5 at scale -3 keeps no digit and gives 0, while 500
    // at scale -3 rounds up to 1000.
    if (keep <= 0) {
        digits.assign(digits.size(), '0');
    } else if (keep < static_cast<long>(digits.size())) {
        // The first digit dropped decides: 5 or more carries one into the kept digits.
        const bool up = digits[static_cast<size_t>(keep)] >= '5';
        digits.replace(static_cast<size_t>(keep), std::string::npos, digits.size() - static_cast<size_t>(keep), '0');
        for (long k = keep - 1; up && k >= 0; --k) {
            if (digits[static_cast<size_t>(k)] == '9') {
                digits[static_cast<size_t>(k)] = '0';
            } else {
                ++digits[static_cast<size_t>(k)];
                break;
            }
        }
    }
    std::string whole = digits.substr(0, static_cast<size_t>(point));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    // With a precision, the whole digits may not exceed precision minus the positive scale;
    // money's 19 and 4 allow 15.
    if (precision >= 0 && static_cast<long>(whole.size()) > precision - std::max(scale, 0)) return false;
    std::string out = whole.empty() ? "0" : whole;
    if (scale > 0) out += '.' + digits.substr(static_cast<size_t>(point), static_cast<size_t>(scale));
    // The minus sign returns only when a non-zero digit remains, so -0.00004 at scale 4 gives
    // 0.0000.
    if (negative && out.find_first_not_of("0.") != std::string::npos) out.insert(0, 1, '-');
    *rounded = out;
    return true;
}

void RegisterBuiltins(sqlite3* db) {
    // Deterministic lets SQLite use the functions in indexes and constant folding; innocuous
    // allows them in schema and triggers when the schema is not trusted.
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    struct Entry {
        const char* name;
        int args;
        void (*function)(sqlite3_context*, int, sqlite3_value**);
    };
    // tsql_round is registered twice, for 2 and 3 arguments; roundFunction reads argc to tell them
    // apart.
    static const Entry entries[] = {
        {"tsql_left", 2, [](sqlite3_context* c, int, sqlite3_value** v) { leftRight(c, v, true); }},
        {"tsql_right", 2, [](sqlite3_context* c, int, sqlite3_value** v) { leftRight(c, v, false); }},
        {"tsql_replicate", 2,
         [](sqlite3_context* c, int, sqlite3_value** v) {
             if (!isNull(v[0]) && !isNull(v[1])) replicate(c, qtext(v[0]), sqlite3_value_int64(v[1]));
         }},
        {"tsql_space", 1,
         [](sqlite3_context* c, int, sqlite3_value** v) {
             if (!isNull(v[0])) replicate(c, QStringLiteral(" "), sqlite3_value_int64(v[0]));
         }},
        {"tsql_datalength", 1, datalength},
        {"tsql_dateadd", 3, dateadd},
        {"tsql_datediff", 3, datediff},
        {"tsql_datepart", 2, datepart},
        {"tsql_year", 1, datePartFunction<Part::Year>},
        {"tsql_month", 1, datePartFunction<Part::Month>},
        {"tsql_day", 1, datePartFunction<Part::Day>},
        {"tsql_div", 2, [](sqlite3_context* c, int, sqlite3_value** v) { divideOrModulo(c, v, false); }},
        {"tsql_mod", 2, [](sqlite3_context* c, int, sqlite3_value** v) { divideOrModulo(c, v, true); }},
        {"tsql_fdiv", 2, [](sqlite3_context* c, int, sqlite3_value** v) { divideOrModulo(c, v, false, true); }},
        {"tsql_fmod", 2, [](sqlite3_context* c, int, sqlite3_value** v) { divideOrModulo(c, v, true, true); }},
        {"tsql_int", 1, checkedInt},
        {"tsql_bigint", 1, checkedBigint},
        {"tsql_money", 1, checkedMoney},
        {"tsql_tonum", 2, toNumber},
        {"tsql_top", 1, topCount},
        {"tsql_round", 2, roundFunction},
        {"tsql_round", 3, roundFunction},
        {"tsql_floor", 1, [](sqlite3_context* c, int, sqlite3_value** v) { floorCeiling(c, v, false); }},
        {"tsql_ceiling", 1, [](sqlite3_context* c, int, sqlite3_value** v) { floorCeiling(c, v, true); }},
        {"tsql_sign", 1, signFunction},
    };
    for (const Entry& e : entries)
        sqlite3_create_function_v2(db, e.name, e.args, pure, nullptr, e.function, nullptr, nullptr, nullptr);
}

}  // namespace ado::sqlite
