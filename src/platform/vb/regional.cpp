/*
 * Keeps one process-wide RegionalSettings: the decimal and thousands separators, the currency
 * digits and a numeric short date format. It is read from the system locale on the first Current()
 * unless Set() installed settings before. LeerFecha reads typed dates in the order of that short
 * date format. AppPath and AppExeName give the program's directory and name, each with a fallback.
 */
#include "platform/vb/regional.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <langinfo.h>
#include <optional>

namespace vb {
namespace {

// Empty until Current() reads the system or Set() fills it. Once filled, Current() returns it
// without reading the system again.
std::optional<RegionalSettings>& current() {
    static std::optional<RegionalSettings> s;
    return s;
}

// The currency digits of the user's monetary locale (LC_MONETARY / LANG), 2 when
// the locale does not say.
int systemCurrencyDigits() {
    int digits = 2;
    // The empty locale name takes LC_MONETARY from the environment. If newlocale fails, digits
    // stay at 2.
    if (locale_t loc = newlocale(LC_MONETARY_MASK, "", static_cast<locale_t>(nullptr))) {
        const char* v = nl_langinfo_l(FRAC_DIGITS, loc);
        // CHAR_MAX means the locale leaves the digits unspecified. Only values from 0 to 9 are
        // taken.
        if (v && *v != CHAR_MAX && *v >= 0 && *v <= 9) digits = *v;
        freelocale(loc);
    }
    return digits;
}

}  // namespace

RegionalSettings RegionalSettings::FromSystem() {
    RegionalSettings r;
    const QLocale loc = QLocale::system();
    const QString dec = loc.decimalPoint();
    const QString grp = loc.groupSeparator();
    if (!dec.isEmpty()) r.decimalSeparator = dec.at(0);
    if (!grp.isEmpty()) r.thousandsSeparator = grp.at(0);
    // The two separators are kept distinct so numbers can be told apart. If both are ',',
    // thousands becomes '.'; otherwise thousands becomes ','.
    if (r.thousandsSeparator == r.decimalSeparator)
        r.thousandsSeparator = r.decimalSeparator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
    r.currencyDigits = systemCurrencyDigits();
    r.shortDateFormat = NumericShortDate(loc.dateFormat(QLocale::ShortFormat));
    return r;
}

QString RegionalSettings::NumericShortDate(const QString& localeFormat) {
    // A format counts as numeric only with day, month and year and no month or day name. For
    // example, "d MMM yyyy" falls back to "dd/MM/yyyy".
    const bool numeric = localeFormat.contains(QLatin1Char('d')) && localeFormat.contains(QLatin1Char('M')) &&
                         localeFormat.contains(QLatin1Char('y')) && !localeFormat.contains(QLatin1String("MMM")) &&
                         !localeFormat.contains(QLatin1String("ddd"));
    return numeric ? localeFormat : QStringLiteral("dd/MM/yyyy");
}

const RegionalSettings& RegionalSettings::Current() {
    if (!current()) current() = FromSystem();
    return *current();
}

void RegionalSettings::Set(const RegionalSettings& settings) { current() = settings; }

QString AppPath() {
    // A non-empty MVPAGOS_HOME replaces the executable's directory.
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

std::optional<QDate> LeerFecha(const QString& text) {
    const QString t = text.trimmed();
    const int blank = t.indexOf(QLatin1Char(' '));
    const QString fecha = blank < 0 ? t : t.left(blank);
    // Text after the first blank must read as H:mm:ss or H:mm, or the whole text is rejected. A
    // valid time is then ignored.
    if (blank >= 0) {
        const QString hora = t.mid(blank + 1).trimmed();
        if (!QTime::fromString(hora, QStringLiteral("H:mm:ss")).isValid() &&
            !QTime::fromString(hora, QStringLiteral("H:mm")).isValid())
            return std::nullopt;
    }
    static const QRegularExpression partes(QStringLiteral("^(\\d{1,4})[/.-](\\d{1,2})[/.-](\\d{1,4})$"));
    const auto m = partes.match(fecha);
    if (!m.hasMatch()) return std::nullopt;
    int dia, mes, anio;
    QString anioTexto;
    // A four-digit first field means year, month, day, whatever the regional format says.
    if (m.captured(1).size() == 4) {  // ISO: year first
        anioTexto = m.captured(1);
        mes = m.captured(2).toInt();
        dia = m.captured(3).toInt();
    } else {
        // A three-digit year is rejected.
        if (m.captured(3).size() == 3) return std::nullopt;
        const QString formato = RegionalSettings::Current().shortDateFormat;
        // The format decides whether the month or the day comes first. "12/03/24" reads as 12
        // March with "dd/MM/yyyy" and as 3 December with "M/d/yyyy".
        const bool mesPrimero = formato.indexOf(QLatin1Char('M')) < formato.indexOf(QLatin1Char('d'));
        const int a = m.captured(1).toInt(), b = m.captured(2).toInt();
        dia = mesPrimero ? b : a;
        mes = mesPrimero ? a : b;
        anioTexto = m.captured(3);
    }
    anio = anioTexto.toInt();
    // One- and two-digit years pivot at 30: "24" gives 2024 and "85" gives 1985. Four-digit years
    // are kept.
    if (anioTexto.size() <= 2) anio += anio < 30 ? 2000 : 1900;
    const QDate d(anio, mes, dia);
    // Impossible dates such as 31/02 are rejected here.
    if (!d.isValid()) return std::nullopt;
    return d;
}

}  // namespace vb
