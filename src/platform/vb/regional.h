#pragma once
// Regional settings of the workstation (decimal and thousands separators, currency
// digits, short date format), read once from the system locale. Tests set them.
#include <QChar>
#include <QString>

namespace vb {

struct RegionalSettings {
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandsSeparator = QLatin1Char('.');
    int currencyDigits = 2;
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");  // Qt date format

    static const RegionalSettings& Current();
    static void Set(const RegionalSettings& settings);
    // Back to the system's values.
    static void Reset();
    static RegionalSettings FromSystem();
};

// The application folder without a trailing separator: MVPAGOS_HOME when set,
// else the executable's folder.
QString AppPath();
// The executable's name without extension ("MvPagos").
QString AppExeName();

}  // namespace vb
