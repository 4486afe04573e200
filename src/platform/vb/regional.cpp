#include "platform/vb/regional.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <cstdlib>
#include <optional>

namespace vb {
namespace {

std::optional<RegionalSettings>& current() {
    static std::optional<RegionalSettings> s;
    return s;
}

}  // namespace

RegionalSettings RegionalSettings::FromSystem() {
    RegionalSettings r;
    const QLocale loc = QLocale::system();
    const QString dec = loc.decimalPoint();
    const QString grp = loc.groupSeparator();
    if (!dec.isEmpty()) r.decimalSeparator = dec.at(0);
    if (!grp.isEmpty()) r.thousandsSeparator = grp.at(0);
    if (r.thousandsSeparator == r.decimalSeparator)
        r.thousandsSeparator = r.decimalSeparator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    r.currencyDigits = 2;
    QString fmt = loc.dateFormat(QLocale::ShortFormat);
    if (!fmt.isEmpty()) r.shortDateFormat = fmt;
    return r;
}

const RegionalSettings& RegionalSettings::Current() {
    if (!current()) current() = FromSystem();
    return *current();
}

void RegionalSettings::Set(const RegionalSettings& settings) { current() = settings; }

void RegionalSettings::Reset() { current().reset(); }

QString AppPath() {
    if (const char* home = std::getenv("MVPAGOS_HOME"); home && *home) {
        QString p = QDir::cleanPath(QString::fromLocal8Bit(home));
        return p;
    }
    QString dir = QCoreApplication::applicationDirPath();
    if (dir.isEmpty()) dir = QDir::currentPath();
    return QDir::cleanPath(dir);
}

QString AppExeName() {
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return name.isEmpty() ? QStringLiteral("MvPagos") : name;
}

}  // namespace vb
