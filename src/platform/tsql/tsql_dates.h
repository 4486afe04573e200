#pragma once
// Date texts: the forms the suite writes and the ISO form the embedded engine
// stores. Dates are handled as plain calendar values, without time zones.
#include <QDate>
#include <QString>
#include <QStringView>
#include <QTime>

namespace ado::tsql {

// Reads "dd/mm/yyyy", "dd/mm/yy", "d/m/yyyy" (also with "-" or "."), ISO
// "yyyy-mm-dd", "yyyymmdd", each with an optional time "hh:mm[:ss[.fff]]" and
// AM/PM, or a time alone (on 1 January 1900). Two-digit years below 50 are 20xx.
bool ParseDateParts(QStringView text, QDate* date, QTime* time);

// "yyyy-MM-dd HH:mm:ss", with ".zzz" when there are milliseconds.
QString FormatStoredDate(const QDate& date, const QTime& time);

// The stored form of a date text, or a null QString when it is not a date.
QString StoredFormOf(QStringView text);

}  // namespace ado::tsql
