#pragma once
// Regional settings of the workstation (decimal and thousands separators, currency
// digits, short date format), read once from the system locale.
#include <QChar>
#include <QDate>
#include <QString>
#include <optional>

namespace vb {

struct RegionalSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandsSeparator = QLatin1Char('.');
    int currencyDigits = 2;
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");  // Qt date format

    // The settings in use: those kept, read from the system at first use.
    static const RegionalSettings& Current();
    static void Set(const RegionalSettings& settings);
    static RegionalSettings FromSystem();
    // The short date format taken from a locale's: kept when it writes the day,
    // month and year as numbers, else "dd/MM/yyyy" (a month name, as the C
    // locale writes it, cannot travel inside the statements the program builds).
    static QString NumericShortDate(const QString& localeFormat);
};

// A date as the operator types it and the statements carry it: day, month and
// year in the short date format's order (a year of one or two digits below 30
// is 20xx, else 19xx; one of four digits as it is), or ISO year-month-day, with
// "/", "-" or "." between them whatever the format writes, and an optional
// time after a blank. Empty when the text is no such date.
std::optional<QDate> LeerFecha(const QString& text);

// The application folder without a trailing separator: MVPAGOS_HOME when set,
// else the executable's folder.
QString AppPath();
// The executable's name without extension ("MvPagos").
QString AppExeName();

}  // namespace vb
