/*
 * Reads declared column type text the way the server does. SplitTypeText breaks it into a
 * lowercase base name and its numeric arguments. CheckTypeSize refuses sizes the server would
 * refuse, throwing TranslateError with the server's error number and message. The two functions
 * share no state.
 */
#include "platform/tsql/tsql_types.h"

#include "platform/tsql/tsql.h"

#include <QStringList>
#include <limits>

namespace ado::tsql {

// The base loses its brackets, and the arguments are read after all ")" are removed: "NUMERIC(12,
// 2)" gives base "numeric", length 12, scale 2. A scale that is not a number reads as 0.
TypeParts SplitTypeText(QStringView text, int maxLength) {
    TypeParts t;
    const QString s = text.toString().trimmed().toLower();
    const qsizetype open = s.indexOf(QLatin1Char('('));
    t.base = (open < 0 ? s : s.left(open)).trimmed();
    t.base.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    if (open >= 0) {
        const QStringList args = s.mid(open + 1).remove(QLatin1Char(')')).split(QLatin1Char(','));
        bool ok = false;
        t.length = args.value(0).trimmed().toInt(&ok);
        // "max" becomes the caller's maxLength; any other non-number argument gives length -1.
        if (!ok) t.length = args.value(0).trimmed() == QLatin1String("max") ? maxLength : -1;
        if (args.size() > 1) t.scale = args[1].trimmed().toInt();
    }
    return t;
}

// Types without parentheses, and types other than the sized text and binary types or decimal and
// numeric, pass unchecked.
void CheckTypeSize(QStringView declared) {
    const QString s = declared.trimmed().toString().toLower();
    const qsizetype open = s.indexOf(QLatin1Char('('));
    if (open < 0) return;
    QString base = s.left(open).trimmed();
    base.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const qsizetype close = s.indexOf(QLatin1Char(')'), open);
    const QStringList args = s.mid(open + 1, close < 0 ? -1 : close - open - 1).split(QLatin1Char(','));
    const bool national = base == QLatin1String("nchar") || base == QLatin1String("nvarchar");
    const bool sized = national || base == QLatin1String("char") || base == QLatin1String("varchar") ||
                       base == QLatin1String("binary") || base == QLatin1String("varbinary");
    const bool exact = base == QLatin1String("decimal") || base == QLatin1String("numeric");
    if (!sized && !exact) return;
    // Only an unsigned integer is accepted. A numeral longer than 18 characters that reads as a
    // positive double becomes the largest qlonglong, so it fails the size limit rather than the
    // syntax. Anything else, such as "-5" or "x", is a syntax error near its first character, or
    // near ")" when empty.
    auto number = [&](const QString& arg, qlonglong* value) {
        const QString a = arg.trimmed();
        bool ok = false;
        *value = a.toLongLong(&ok);
        if (ok && !a.startsWith(QLatin1Char('-')) && !a.startsWith(QLatin1Char('+'))) return;
        if (a.size() > 18 && a.toDouble(&ok) > 0 && ok) {  // beyond 64 bits: the size is too large
            *value = std::numeric_limits<qlonglong>::max();
            return;
        }
        throw TranslateError{102, QStringLiteral("Incorrect syntax near '%1'.").arg(a.isEmpty() ? QStringLiteral(")") : a.left(1))};
    };
    qlonglong first = 0;
    // "max" passes only for varchar, varbinary and nvarchar. "char(max)" reaches number() and
    // fails near 'm'.
    if (sized && args.size() == 1 && args.front().trimmed() == QLatin1String("max")) {
        if (base.startsWith(QLatin1String("var")) || base == QLatin1String("nvarchar")) return;
    }
    number(args.front(), &first);
    // Zero is refused for lengths and precisions alike.
    if (first == 0)
        throw TranslateError{1001, QStringLiteral("Line 1: Length or precision specification 0 is invalid.")};
    if (sized) {
        const int limit = national ? kMaxNationalLength : kMaxTextLength;
        if (args.size() > 1) throw TranslateError{102, QStringLiteral("Incorrect syntax near ','.")};
        if (first > limit)
            throw TranslateError{131, QStringLiteral("The size (%1) given to the type '%2' exceeds the maximum allowed for "
                                                     "any data type (%3).")
                                          .arg(args.front().trimmed(), base)
                                          .arg(limit)};
        return;
    }
    if (first > 38)
        throw TranslateError{2750, QStringLiteral("Column or parameter #0: Specified column precision %1 is greater than "
                                                  "the maximum precision of 38.")
                                       .arg(args.front().trimmed())};
    // The scale may run from 0 to the precision: "decimal(5,6)" throws 183.
    if (args.size() > 1) {
        qlonglong scale = 0;
        number(args[1], &scale);
        if (scale > first)
            throw TranslateError{183, QStringLiteral("The scale (%1) for column '' must be within the range 0 to %2.")
                                          .arg(scale)
                                          .arg(first)};
    }
}

}  // namespace ado::tsql
