/*
 * Classifies a QVariant by its Qt type id, and reads texts as numbers or bits. Every parser trims
 * first, takes a blank text as 0, and returns nullopt when the text does not read. ParseBit builds
 * on ParseDecimal, so a blank text is false.
 */
#include "platform/ado/value_conversion.h"

#include "platform/vb/currency.h"
#include "platform/vb/regional.h"

#include <cmath>

namespace ado::values {

bool IsCurrency(const QVariant& v) { return v.typeId() == qMetaTypeId<vb::Currency>(); }

bool IsInteger(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool IsChar(const QVariant& v) { return v.typeId() == QMetaType::Char || v.typeId() == QMetaType::UChar; }

bool IsFloating(const QVariant& v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

std::optional<double> ParseDecimal(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0.0;
    bool ok = false;
    const double d = t.toDouble(&ok);
    // The C-locale reading is used only when finite. Otherwise, for example "3,5" with a comma as
    // the workstation's decimal separator, the text goes to Currency::TryParse.
    if (ok && std::isfinite(d)) return d;
    vb::Currency c;
    if (vb::Currency::TryParse(t, vb::RegionalSettings::Current().decimalSeparator, c)) return c.toDouble();
    return std::nullopt;
}

std::optional<qint64> ParseWhole(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // There is no fallback, so "1.5" or "1e3" gives nullopt rather than a rounded value.
    if (ok) return n;
    return std::nullopt;
}

std::optional<bool> ParseBit(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    // "2" or "-0.5" reads as true, "0.00" as false, and any other word as nullopt unless the
    // currency parse accepts it.
    if (const auto d = ParseDecimal(t)) return *d != 0.0;
    return std::nullopt;
}

}  // namespace ado::values
