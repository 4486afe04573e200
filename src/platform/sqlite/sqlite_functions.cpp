// The collation and the SQL functions that translated statements call.
#include "platform/sqlite/sqlite_functions.h"

#include "platform/sqlite/sqlite_builtins.h"
#include "platform/tsql/tsql.h"
#include "platform/tsql/tsql_dates.h"
#include "platform/tsql/tsql_translator.h"
#include "platform/tsql/tsql_types.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace ado::sqlite {

using namespace tsql;

namespace {

// ---------------------------------------------------------------------------
// Characters

char32_t decodeUtf8(std::string_view s, size_t& i) {
    // ASCII bytes are a single code point and advance by one.
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // The lead byte sets the length: 0xF0 and above four bytes, 0xE0 three, 0xC0 two; a stray
    // continuation byte gives 1.
    const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the text is also read byte by byte.
    if (len == 1 || i + len > s.size()) {
        ++i;
        return c;  // not UTF-8: the byte stands for itself
    }
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    char32_t cp = c & (0x7F >> len);
    for (size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // On a bad continuation only the lead byte is consumed, so the next call starts at the
        // byte that broke the sequence.
        if ((b & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += len;
    return cp;
}

// Only a to z are folded; every other character goes through keyOf.
char32_t asciiUpper(char32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Keys of the Latin letters, worked out once from Unicode's decompositions.
const std::array<CollationKey, 0x250>& latinKeys() {
    // Built on first use; C++ makes the initialisation of a function-local static thread-safe.
    static const std::array<CollationKey, 0x250> table = [] {
        std::array<CollationKey, 0x250> t{};
        for (char32_t c = 0; c < 0x250; ++c) {
            const char32_t upper = QChar::toUpper(c);
            char32_t base = c;
            // A canonical decomposition starts with the base letter: é decomposes to e plus a
            // combining accent, giving the primary key E.
            if (QChar::decompositionTag(c) == QChar::Canonical) {
                const QString d = QChar::decomposition(c);
                if (!d.isEmpty()) base = d.at(0).unicode();
            }
            // The primary key is the uppercase base letter and the secondary the uppercase
            // character itself, so é gets {E, É}: case never counts, and accents count only at the
            // secondary level.
            t[c] = {QChar::toUpper(base), upper};
        }
        return t;
    }();
    return table;
}

CollationKey keyOf(char32_t c) {
    if (c < 0x80) {
        const char32_t u = asciiUpper(c);
        return {u, u};
    }
    // Beyond the table no accent folding is done: both keys are the uppercase character.
    if (c < 0x250) return latinKeys()[c];
    const char32_t u = QChar::toUpper(c);
    return {u, u};
}

bool keyLess(const CollationKey& a, const CollationKey& b) {
    // Orders by primary key, and by secondary key only on a tie.
    return a.primary != b.primary ? a.primary < b.primary : a.secondary < b.secondary;
}

std::string_view trimTrailingBlanks(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string_view textOf(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    // sqlite3_value_bytes is called after sqlite3_value_text, so the length is that of the UTF-8
    // form; a NULL value gives an empty view.
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

size_t charCount(std::string_view s) {
    size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

void decodeKeys(std::string_view s, std::vector<CollationKey>& out) {
    out.clear();
    // decodeUtf8 advances i by the length of each character it reads.
    for (size_t i = 0; i < s.size();) out.push_back(keyOf(decodeUtf8(s, i)));
}

void resultText(sqlite3_context* ctx, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because `s` may go away after the call
    // returns.
    sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void resultText(sqlite3_context* ctx, const QString& s) { resultText(ctx, s.toStdString()); }

bool anyNull(int argc, sqlite3_value** argv) {
    // Callers return without setting a result when this is true, and SQLite then yields NULL.
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

// ---------------------------------------------------------------------------
// Functions

int collationCompare(void*, int n1, const void* a, int n2, const void* b) {
    // SQLite passes explicit lengths; the texts are not zero-terminated.
    return CompareText(std::string_view(static_cast<const char*>(a), static_cast<size_t>(n1)),
                       std::string_view(static_cast<const char*>(b), static_cast<size_t>(n2)));
}

// like(pattern, value[, escape]); the compiled pattern is kept while the
// statement's pattern stays the same.
void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // Any NULL argument gives NULL.
    if (anyNull(argc, argv)) return;
    char32_t escape = 0;
    if (argc == 3) {
        const std::string_view e = textOf(argv[2]);
        size_t i = 0;
        // The escape must be exactly one character: an empty text or "ab", which leaves i at 1 of
        // 2, is refused.
        if (e.empty() || (escape = decodeUtf8(e, i), i != e.size())) {
            ResultServerError(ctx, 506, QStringLiteral("The invalid escape character \"%1\" was specified in a LIKE predicate.")
                                            .arg(QString::fromUtf8(e.data(), static_cast<qsizetype>(e.size()))));
            return;
        }
    }
    // Reuse applies only to the two-argument form; with an escape the pattern is compiled on every
    // call and never kept.
    if (const auto* kept = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0)); kept && argc == 2) {
        sqlite3_result_int(ctx, kept->matches(textOf(argv[1])) ? 1 : 0);
        return;
    }
    auto pattern = std::make_unique<LikePattern>(textOf(argv[0]), escape);
    sqlite3_result_int(ctx, pattern->matches(textOf(argv[1])) ? 1 : 0);
    // SQLite may drop the pattern at once: it is not used after this.
    if (argc == 2) sqlite3_set_auxdata(ctx, 0, pattern.release(), [](void* p) { delete static_cast<LikePattern*>(p); });
}

// tsql_like_bound(pattern, upper): the texts that every value the pattern matches
// lies between under the collation (from the first, inclusive, to the second,
// exclusive): the pattern's literal head (up to its first wildcard), and that
// head followed by the highest code point. The translator puts them beside a LIKE
// so that an index of the column is searched over that range.
void likeBoundFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    const std::string_view pattern = textOf(argv[0]);
    // The head runs up to the first %, _ or [, or is the whole pattern when it has none: "ab%c"
    // gives "ab".
    std::string bound(pattern.substr(0, std::min(pattern.find_first_of("%_["), pattern.size())));
    // For the upper bound the head is followed by the highest code point: "ab%" gives the range
    // from "ab" to "ab" plus U+10FFFF.
    if (sqlite3_value_int(argv[1]) != 0) bound += "\xF4\x8F\xBF\xBF";  // U+10FFFF
    resultText(ctx, bound);
}

// LEN: characters without the trailing blanks.
void lenFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    // "ab  " gives 2; a text of nothing but spaces gives 0.
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(charCount(trimTrailingBlanks(textOf(argv[0])))));
}

// CHARINDEX(find, in[, start]): 1-based, 0 when absent, letter case ignored.
void charindexFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return;
    // Thread-local buffers are reused, so no new vectors are allocated for every row.
    thread_local std::vector<CollationKey> needle, hay;
    decodeKeys(textOf(argv[0]), needle);
    decodeKeys(textOf(argv[1]), hay);
    sqlite3_int64 start = argc == 3 ? sqlite3_value_int64(argv[2]) : 1;
    // A start below 1 searches from the first character.
    if (start < 1) start = 1;
    // An empty text to find gives 0, at whatever start.
    if (needle.empty()) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // Positions count characters; a start past the end never enters the loop, so the result is 0.
    for (size_t i = static_cast<size_t>(start - 1); i + needle.size() <= hay.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && needle[k].secondary == hay[i + k].secondary) ++k;
        if (k == needle.size()) {
            // 1-based: a match at the first character gives 1.
            sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(i + 1));
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

// SUBSTRING(text, start, length) with T-SQL's reading of a start below 1.
void substringFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (anyNull(argc, argv)) return;
    const sqlite3_int64 start = sqlite3_value_int64(argv[1]);
    const sqlite3_int64 length = sqlite3_value_int64(argv[2]);
    // Only a negative length is an error; a length of 0 gives an empty text.
    if (length < 0) {
        ResultServerError(ctx, 537, QStringLiteral("Invalid length parameter passed to the LEFT or SUBSTRING function."));
        return;
    }
    const std::string_view s = textOf(argv[0]);
    // `to` comes from the unclamped start, so start 0 with length 3 covers characters 1 and 2, and
    // start -2 with length 3 gives an empty text.
    const sqlite3_int64 from = start < 1 ? 1 : start;
    const sqlite3_int64 to = start + length;  // exclusive, 1-based
    size_t begin = std::string_view::npos, end = s.size();
    // Walks character positions: `begin` takes the byte offset of position `from` and `end` that
    // of `to`; when the text runs out first, `end` stays at its size.
    for (size_t i = 0, pos = 1; to > from; ++pos) {
        if (static_cast<sqlite3_int64>(pos) == from) begin = i;
        if (static_cast<sqlite3_int64>(pos) == to) {
            end = i;
            break;
        }
        if (i >= s.size()) break;
        decodeUtf8(s, i);
    }
    // A start beyond the text yields an empty text, not NULL.
    if (begin == std::string_view::npos) {
        sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
        return;
    }
    sqlite3_result_text(ctx, s.data() + begin, static_cast<int>(end - begin), SQLITE_TRANSIENT);
}

void caseFunction(sqlite3_context* ctx, sqlite3_value** argv, bool upper) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
    const std::string_view s = textOf(argv[0]);
    // Qt maps case over all of Unicode, not only ASCII.
    const QString q = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    resultText(ctx, upper ? q.toUpper() : q.toLower());
}

void getdateFunction(sqlite3_context* ctx, int, sqlite3_value**) {
    // Local time of the machine running the program.
    const QDateTime now = QDateTime::currentDateTime();
    // Returned in the same text form as stored dates, so it compares with them.
    resultText(ctx, FormatStoredDate(now.date(), now.time()));
}

// "+" whose operand types were not known when the statement was translated:
// text and text concatenate, anything else adds.
void addFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (anyNull(2, argv)) return;
    // Two TEXT values concatenate even when they look like numbers: '1' + '2' gives '12'.
    if (sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        std::string s(textOf(argv[0]));
        s += textOf(argv[1]);
        resultText(ctx, s);
        return;
    }
    bool real = false;
    for (int i = 0; i < 2; ++i) {
        // sqlite3_value_numeric_type converts text that looks like a number, so '5' + 1 gives 6;
        // text that does not convert is refused.
        const int t = sqlite3_value_numeric_type(argv[i]);
        if (t == SQLITE_TEXT || t == SQLITE_BLOB) {
            const std::string_view v = textOf(argv[i]);
            ResultServerError(ctx, 245, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type int.")
                                            .arg(QString::fromUtf8(v.data(), static_cast<qsizetype>(v.size()))));
            return;
        }
        // One floating-point operand makes the whole sum a double.
        real = real || t == SQLITE_FLOAT;
    }
    if (real) sqlite3_result_double(ctx, sqlite3_value_double(argv[0]) + sqlite3_value_double(argv[1]));
    else sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]) + sqlite3_value_int64(argv[1]));
}

// ---------------------------------------------------------------------------
// CONVERT and CAST

using TargetType = TypeParts;
TargetType parseTargetType(QStringView text) { return SplitTypeText(text, 0x7fffffff); }

QString quotedValue(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

void conversionFailed(sqlite3_context* ctx, std::string_view value, const QString& type) {
    ResultServerError(ctx, 245, QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                                    .arg(quotedValue(value), type));
}

void overflowFrom(sqlite3_context* ctx, const QString& source, const QString& type) {
    ResultServerError(ctx, 8115, QStringLiteral("Arithmetic overflow error converting %1 to data type %2.").arg(source, type));
}

void overflowTo(sqlite3_context* ctx, const QString& type, bool expression = true) {
    overflowFrom(ctx, expression ? QStringLiteral("expression") : QStringLiteral("numeric"), type);
}

std::string numberText(sqlite3_value* v) {
    // Integers keep every digit through to_string; other values go through ShortestText of the
    // double.
    if (sqlite3_value_type(v) == SQLITE_INTEGER) return std::to_string(sqlite3_value_int64(v));
    return ShortestText(sqlite3_value_double(v));
}

QString dateText(const QDate& d, const QTime& t, int style) {
    // Each listed style gives a fixed layout; any other style, including 0, gives the stored date
    // form.
    switch (style) {
    case 103: return d.toString(QStringLiteral("dd/MM/yyyy"));
    case 3: return d.toString(QStringLiteral("dd/MM/yy"));
    case 108: return t.toString(QStringLiteral("HH:mm:ss"));
    case 112: return d.toString(QStringLiteral("yyyyMMdd"));
    case 120: return d.toString(QStringLiteral("yyyy-MM-dd")) + t.toString(QStringLiteral(" HH:mm:ss"));
    default: return FormatStoredDate(d, t);
    }
}

// The range of the integer types.
bool integerRange(const QString& base, qint64* low, qint64* high) {
    // An unknown type gives false, and the caller then treats it as a non-integer number.
    if (base == QLatin1String("tinyint")) *low = 0, *high = 255;
    else if (base == QLatin1String("smallint")) *low = -32768, *high = 32767;
    else if (base == QLatin1String("int") || base == QLatin1String("integer")) *low = -2147483648LL, *high = 2147483647LL;
    else if (base == QLatin1String("bigint")) *low = std::numeric_limits<qint64>::min(), *high = std::numeric_limits<qint64>::max();
    else return false;
    return true;
}

// A number of a decimal or money type as the server writes it in a text: with
// the places of its type (money: two, or four with style 2).
std::string exactText(sqlite3_value* v, const TargetType& source, int style) {
    const bool money = source.base.contains(QLatin1String("money"));
    // Money gets two places, or four with style 2; a decimal gets its own scale, with a negative
    // scale read as 0.
    const int places = money ? (style == 2 ? 4 : 2) : std::max(source.scale, 0);
    std::string rounded;
    // A precision of -1 is passed; when rounding fails, the unrounded text is returned.
    if (!RoundDecimalText(numberText(v), places, -1, &rounded)) return numberText(v);
    if (money && style == 1) {
        // Thousands separated by commas.
        const size_t point = rounded.find('.');
        // A leading minus is skipped, so no comma is ever put right after it.
        const size_t start = rounded[0] == '-' ? 1 : 0;
        // Commas go in from the point leftward, every three digits: "1234567.89" becomes
        // "1,234,567.89"; going right to left keeps the earlier positions valid.
        for (long k = static_cast<long>(point == std::string::npos ? rounded.size() : point) - 3;
             k > static_cast<long>(start); k -= 3)
            rounded.insert(static_cast<size_t>(k), 1, ',');
    }
    return rounded;
}

void convertToText(sqlite3_context* ctx, const TargetType& type, sqlite3_value* v, int style,
                   const TargetType* source = nullptr) {
    // nchar and nvarchar use the national maximum length in the check below.
    const bool national = type.base == QLatin1String("nchar") || type.base == QLatin1String("nvarchar");
    const bool fixed = type.base == QLatin1String("char") || type.base == QLatin1String("nchar");
    const bool sized = fixed || national || type.base == QLatin1String("varchar");
    // Without a length the server gives these types 30 characters here.
    int length = type.length >= 0 ? type.length : sized ? 30 : -1;
    // For the national types the size limit is kMaxNationalLength, and for the others
    // kMaxTextLength.
    if (sized && length != 0x7fffffff && length > (national ? kMaxNationalLength : kMaxTextLength)) {
        ResultServerError(ctx, 131, QStringLiteral("The size (%1) given to the type '%2' exceeds the maximum allowed for any "
                                                   "data type (%3).")
                                        .arg(length)
                                        .arg(type.base)
                                        .arg(national ? kMaxNationalLength : kMaxTextLength));
        return;
    }
    const int vt = sqlite3_value_type(v);
    const std::string_view text = textOf(v);
    const QString value = quotedValue(text);
    QString out;
    QDate d;
    QTime t;
    // Date text is reformatted only when a style is given and the text parses as a date; otherwise
    // it is copied as written.
    if (vt == SQLITE_TEXT && style != 0 && ParseDateParts(value, &d, &t)) {
        out = dateText(d, t, style);
    } else if (vt == SQLITE_INTEGER || vt == SQLITE_FLOAT) {
        // With a source type, the number is written with that type's places.
        out = QString::fromStdString(source ? exactText(v, *source, style) : numberText(v));
        // A number never loses digits: an integer too long shows "*" in a
        // single-byte text, any other case fails.
        if (length >= 0 && out.size() > length) {
            // CONVERT(varchar(3), 12345) gives "*"; with nvarchar(3) it fails as "expression", and
            // a too-long float fails as "numeric".
            if (vt == SQLITE_INTEGER && !national) out = QStringLiteral("*");
            else return overflowTo(ctx, type.base, vt == SQLITE_INTEGER);
        }
    } else {
        out = value;
    }
    // Truncation also applies to dates and copied text; fixed types are padded with blanks, so
    // char(5) of 'ab' gives 'ab   '.
    if (length >= 0 && length != 0x7fffffff) {
        out.truncate(length);
        if (fixed) out = out.leftJustified(length, QLatin1Char(' '));
    }
    resultText(ctx, out);
}

void convertToNumber(sqlite3_context* ctx, const TargetType& type, sqlite3_value* v) {
    const int vt = sqlite3_value_type(v);
    const std::string_view text = textOf(v);
    qint64 low = 0, high = 0;
    // Integer targets: the value must end up within the type's range.
    if (integerRange(type.base, &low, &high)) {
        qint64 n = 0;
        if (vt == SQLITE_TEXT) {
            const QString s = quotedValue(text).trimmed();
            // An empty or all-blank text converts to 0.
            bool ok = s.isEmpty();
            if (!ok) n = s.toLongLong(&ok);
            if (!ok) {
                // Digits beyond 64 bits overflow; anything else is no integer.
                bool number = false;
                const double d = s.toDouble(&number);
                // '99999999999999999999' is reported as an overflow, while '1.5' or 'abc' is
                // reported as a failed conversion.
                if (number && !s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e'), Qt::CaseInsensitive) &&
                    std::abs(d) >= 9.2e18)
                    return overflowTo(ctx, type.base);
                return conversionFailed(ctx, text, type.base);
            }
        } else if (vt == SQLITE_INTEGER) {
            n = sqlite3_value_int64(v);
        } else {
            // Truncation is toward zero: 2.9 gives 2 and -2.9 gives -2.
            const double d = std::trunc(sqlite3_value_double(v));
            // NaN fails both comparisons and is reported as an overflow too.
            if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return overflowTo(ctx, type.base);
            n = static_cast<qint64>(d);
        }
        // Example: tinyint of 256 or of -1 overflows.
        if (n < low || n > high) return overflowTo(ctx, type.base);
        sqlite3_result_int64(ctx, n);
        return;
    }
    const bool money = type.base.contains(QLatin1String("money"));
    const bool exact = type.base == QLatin1String("decimal") || type.base == QLatin1String("numeric");
    std::string digits;
    if (vt == SQLITE_TEXT) {
        const QString s = quotedValue(text).trimmed();
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (s.isEmpty() && !exact) {
            // One character assigned as such: GCC 12 warns of an overlapping copy
            // (-Wrestrict) in the inlined assignment of a literal, which cannot overlap.
            digits.assign(1, '0');
        } else if (!ok || (exact && s.contains(QLatin1Char('e'), Qt::CaseInsensitive))) {
            if (money)
                return ResultServerError(ctx, 235, QStringLiteral("Cannot convert a char value to money. The char value "
                                                                  "has incorrect syntax."));
            return ResultServerError(ctx, 8114, QStringLiteral("Error converting data type varchar to %1.")
                                                    .arg(exact ? QStringLiteral("numeric") : type.base));
        } else if (exact || money) {
            // Text is kept as written and rounded from its digits, so it does not go through a
            // double first.
            digits = s.toStdString();  // the decimal digits as written
        } else {
            // float and real targets take the parsed double as it is.
            sqlite3_result_double(ctx, d);
            return;
        }
    } else if (!exact && !money) {
        sqlite3_result_double(ctx, sqlite3_value_double(v));
        return;
    } else {
        digits = numberText(v);
    }
    // Money uses scale 4 and precision 19; a decimal without them uses scale 0 and precision 18,
    // the precision coming from the type's length.
    const int scale = money ? 4 : type.scale >= 0 ? type.scale : 0;
    const int precision = money ? 19 : type.length > 0 ? type.length : 18;
    std::string rounded;
    // A false return from RoundDecimalText is reported as an overflow, whose source is named
    // varchar or numeric according to the value.
    if (!RoundDecimalText(digits, scale, precision, &rounded))
        return money ? overflowTo(ctx, type.base)
                     : overflowFrom(ctx, vt == SQLITE_TEXT ? QStringLiteral("varchar") : QStringLiteral("numeric"),
                                    QStringLiteral("numeric"));
    // The rounded decimal text is returned as a double.
    sqlite3_result_double(ctx, std::strtod(rounded.c_str(), nullptr));
}

void convertFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A NULL value gives NULL whatever the target type.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return;
    const std::string_view typeText = textOf(argv[0]);
    const TargetType type = parseTargetType(QString::fromUtf8(typeText.data(), static_cast<qsizetype>(typeText.size())));
    // With no style argument the style is 0, the default layouts.
    const int style = argc >= 3 ? sqlite3_value_int(argv[2]) : 0;
    // A fourth argument: the value's own type, when it is a decimal or money.
    TargetType source;
    // A NULL or non-text fourth argument leaves `source` empty, which is passed on as no source
    // type.
    if (argc == 4 && sqlite3_value_type(argv[3]) == SQLITE_TEXT) {
        const std::string_view sourceText = textOf(argv[3]);
        source = parseTargetType(QString::fromUtf8(sourceText.data(), static_cast<qsizetype>(sourceText.size())));
    }
    sqlite3_value* v = argv[1];
    const int vt = sqlite3_value_type(v);
    const std::string_view text = textOf(v);
    const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    switch (TypeOfDeclared(type.base)) {
    case ValueType::Text:
        return convertToText(ctx, type, v, style, source.base.isEmpty() ? nullptr : &source);
    case ValueType::Date: {
        QDate d;
        QTime t;
        const bool number = vt == SQLITE_INTEGER || vt == SQLITE_FLOAT;
        if (number) {
            // Days from 1 January 1900, a fraction being part of a day.
            const double days = sqlite3_value_double(v);
            // Day counts of 3000000 or more in magnitude, and NaN, are refused as overflow.
            if (!(std::abs(days) < 3000000)) return overflowTo(ctx, type.base);
            constexpr qint64 kDay = 86400000;
            // Milliseconds are rounded, and `whole` is a floor division: -0.25 days gives whole
            // -1, that is 31 December 1899 at 18:00.
            const qint64 ms = std::llround(days * static_cast<double>(kDay));
            const qint64 whole = ms >= 0 ? ms / kDay : -((-ms + kDay - 1) / kDay);
            d = QDate(1900, 1, 1).addDays(whole);
            t = QTime(0, 0).addMSecs(static_cast<int>(ms - whole * kDay));
        } else if (value.trimmed().isEmpty()) {
            d = QDate(1900, 1, 1);  // an empty text is the first day, as the server reads it
            t = QTime(0, 0);
        } else if (!ParseDateParts(value, &d, &t)) {
            return ResultServerError(ctx, 241, QStringLiteral("Conversion failed when converting date and/or time from "
                                                              "character string."));
        }
        // The date type keeps no time of day.
        if (type.base == QLatin1String("date")) t = QTime(0, 0);
        const bool small = type.base == QLatin1String("smalldatetime");
        if (small) {
            // To the minute: 29.999 seconds and more go up to the next one.
            const bool up = t.second() * 1000 + t.msec() >= 29999;
            t = QTime(t.hour(), t.minute());
            if (up) {
                if (t == QTime(23, 59)) d = d.addDays(1);
                t = t.addSecs(60);
            }
        }
        // The ranges of datetime and smalldatetime.
        if ((small && (d < QDate(1900, 1, 1) || d > QDate(2079, 6, 6))) ||
            (type.base == QLatin1String("datetime") && (d < QDate(1753, 1, 1) || d > QDate(9999, 12, 31)))) {
            if (number) return overflowTo(ctx, type.base);
            return ResultServerError(ctx, 242, QStringLiteral("The conversion of a varchar data type to a %1 data type "
                                                              "resulted in an out-of-range value.")
                                                   .arg(type.base));
        }
        resultText(ctx, FormatStoredDate(d, t));
        return;
    }
    case ValueType::Bit: {
        if (vt == SQLITE_TEXT) {
            const QString s = value.trimmed();
            // After trimming, "true" and "false" are accepted in any case; other text must parse
            // as a number, so '0.0' gives 0 and '2' gives 1.
            if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                sqlite3_result_int(ctx, 1);
                return;
            }
            if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                sqlite3_result_int(ctx, 0);
                return;
            }
            bool ok = false;
            const double n = s.toDouble(&ok);
            if (!ok) return conversionFailed(ctx, text, type.base);
            sqlite3_result_int(ctx, n != 0 ? 1 : 0);
            return;
        }
        // Every non-text value is compared as a double: any nonzero value gives 1.
        sqlite3_result_int(ctx, sqlite3_value_double(v) != 0 ? 1 : 0);
        return;
    }
    case ValueType::Number:
        return convertToNumber(ctx, type, v);
    default:
        // Targets of any other type get the value back unchanged.
        sqlite3_result_value(ctx, v);
        return;
    }
}

}  // namespace

// ---------------------------------------------------------------------------

int CompareText(std::string_view a, std::string_view b) {
    // Trailing spaces do not count: 'a' and 'a  ' compare equal.
    a = trimTrailingBlanks(a);
    b = trimTrailingBlanks(b);
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    // Plain ASCII is compared byte by byte, ignoring case, until the first byte at or above 0x80
    // in either text.
    for (; i < n; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        if ((ca | cb) & 0x80) break;
        const char32_t ua = asciiUpper(ca), ub = asciiUpper(cb);
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter comes first: 'ab' sorts before 'abc'.
    if (i == n) return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
    // Beyond plain ASCII: base letters first, then accents.
    for (const bool primary : {true, false}) {
        size_t x = i, y = i;
        while (x < a.size() && y < b.size()) {
            const CollationKey ka = keyOf(decodeUtf8(a, x));
            const CollationKey kb = keyOf(decodeUtf8(b, y));
            const char32_t va = primary ? ka.primary : ka.secondary;
            const char32_t vb = primary ? kb.primary : kb.secondary;
            if (va != vb) return va < vb ? -1 : 1;
        }
        // After equal keys, the text with characters left over is the greater.
        if (x < a.size()) return 1;
        if (y < b.size()) return -1;
    }
    return 0;
}

LikePattern::LikePattern(std::string_view pattern, char32_t escape) {
    std::vector<char32_t> p;
    // The pattern is decoded to code points first, so the escape, brackets and ranges work per
    // character.
    for (size_t i = 0; i < pattern.size();) p.push_back(decodeUtf8(pattern, i));
    for (size_t i = 0; i < p.size(); ++i) {
        Element e;
        const char32_t c = p[i];
        // An escape makes the next character literal; an escape that is the last character is read
        // by the branches below like any other character.
        if (escape != 0 && c == escape && i + 1 < p.size()) {
            e.key = keyOf(p[++i]);
        } else if (c == '%') {
            // Consecutive % signs collapse into a single Any element.
            if (!elements_.empty() && elements_.back().kind == Element::Any) continue;
            e.kind = Element::Any;
        } else if (c == '_') {
            e.kind = Element::One;
        } else if (c == '[') {
            // Searches for the closing bracket, skipping a leading ^ and the first member.
            size_t close = i + 1;
            if (close < p.size() && p[close] == '^') ++close;
            if (close < p.size()) ++close;  // a "]" right after "[" belongs to the set
            while (close < p.size() && p[close] != ']') ++close;
            if (close >= p.size()) {
                // A [ with no closing bracket is matched as a literal [.
                e.key = keyOf(c);  // no closing bracket: a plain "["
            } else {
                e.kind = Element::Set;
                size_t k = i + 1;
                if (p[k] == '^') {
                    e.negated = true;
                    ++k;
                }
                for (; k < close; ++k) {
                    const CollationKey lo = keyOf(p[k]);
                    // A range needs a character after the dash and before the bracket: '[a-]'
                    // gives a and - as single members.
                    if (k + 2 < close && p[k + 1] == '-') {
                        e.ranges.emplace_back(lo, keyOf(p[k + 2]));
                        k += 2;
                    } else {
                        e.ranges.emplace_back(lo, lo);
                    }
                }
                // Jumps to the closing bracket; the loop's ++i then moves past it.
                i = close;
            }
        } else {
            e.key = keyOf(c);
        }
        elements_.push_back(std::move(e));
    }
}

bool LikePattern::matchesOne(const Element& e, const CollationKey& c) const {
    switch (e.kind) {
    case Element::One: return true;
    // Secondary keys are compared, so case is ignored but accents count.
    case Element::Char: return e.key.secondary == c.secondary;
    case Element::Set: {
        bool in = false;
        for (const auto& [lo, hi] : e.ranges) {
            // A single member compares secondary keys, while a range compares whole keys, so
            // '[a-c]' admits 'á' (primary A is within A..C).
            if (lo.secondary == hi.secondary ? c.secondary == lo.secondary : !keyLess(c, lo) && !keyLess(hi, c)) {
                in = true;
                break;
            }
        }
        // A negated set matches every character outside its members.
        return in != e.negated;
    }
    // Any elements are handled in matches and never reach here.
    case Element::Any: return false;
    }
    return false;
}

bool LikePattern::matches(std::string_view value) const {
    thread_local std::vector<CollationKey> v;
    // The value's trailing spaces are ignored; the pattern keeps its own.
    decodeKeys(trimTrailingBlanks(value), v);
    const size_t np = elements_.size();
    size_t pi = 0, vi = 0;
    // starP holds the last % seen and starV the value position it was tried from; starP equal to
    // np means none yet.
    size_t starP = np, starV = 0;
    while (vi < v.size()) {
        if (pi < np && elements_[pi].kind == Element::Any) {
            // A % first tries to match nothing.
            starP = pi++;
            starV = vi;
        } else if (pi < np && matchesOne(elements_[pi], v[vi])) {
            ++pi;
            ++vi;
        } else if (starP != np) {
            pi = starP + 1;
            vi = ++starV;
        } else {
            return false;
        }
    }
    while (pi < np && elements_[pi].kind == Element::Any) ++pi;
    return pi == np;
}

void RegisterFunctions(sqlite3* db) {
    // SQLITE_DETERMINISTIC tells SQLite that equal arguments always give equal results, which
    // expressions in indexes require.
    const int pure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_collation_v2(db, kCollation, SQLITE_UTF8, nullptr, collationCompare, nullptr);
    // Two- and three-argument like replace SQLite's own, so LIKE uses these rules and the escape.
    sqlite3_create_function_v2(db, "like", 2, pure, nullptr, likeFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "like", 3, pure, nullptr, likeFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_like_bound", 2, pure, nullptr, likeBoundFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "len", 1, pure, nullptr, lenFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "charindex", 2, pure, nullptr, charindexFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "charindex", 3, pure, nullptr, charindexFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "substring", 3, pure, nullptr, substringFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        db, "upper", 1, pure, nullptr, [](sqlite3_context* c, int, sqlite3_value** v) { caseFunction(c, v, true); },
        nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(
        db, "lower", 1, pure, nullptr, [](sqlite3_context* c, int, sqlite3_value** v) { caseFunction(c, v, false); },
        nullptr, nullptr, nullptr);
    // getdate is not marked deterministic, since its result changes from call to call.
    sqlite3_create_function_v2(db, "getdate", 0, SQLITE_UTF8 | SQLITE_INNOCUOUS, nullptr, getdateFunction, nullptr,
                               nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_add", 2, pure, nullptr, addFunction, nullptr, nullptr, nullptr);
    // tsql_convert is registered with 2, 3 and 4 arguments: the type and value, the style, and the
    // source type.
    sqlite3_create_function_v2(db, "tsql_convert", 2, pure, nullptr, convertFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_convert", 3, pure, nullptr, convertFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "tsql_convert", 4, pure, nullptr, convertFunction, nullptr, nullptr, nullptr);
    RegisterBuiltins(db);
}

}  // namespace ado::sqlite
