#pragma once
// Small text routines of the data-access object: numbers as the platform read
// and wrote them in SQL, connection-string values, date literals, and the masking
// of passwords in texts that are shown or logged.
#include <QDate>
#include <QString>
#include <optional>

#include "platform/vb/regional.h"

namespace data {

// The leading number of a text, read with "." as decimal point; blanks between
// the digits are skipped and a text that does not begin with a number is 0.
double Val(const QString& text);

// A number written with "." as decimal point and without blanks.
QString NumeroSQL(double value);

// A connection-string value as it goes into the string: unchanged, unless it
// holds ";" or begins with a quote or a brace, in which case it is enclosed so
// that the driver reads it as one value and it cannot add attributes.
QString ValorConexion(const QString& value);

// The text with the value of every password attribute ("Pwd=", "Password=",
// "Database Password=") replaced by "****".
QString OcultarClave(const QString& text);

// A date literal under the regional settings (platform/vb/regional.h).
using vb::LeerFecha;

}  // namespace data
