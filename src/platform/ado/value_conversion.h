#pragma once
// Conversions shared by the engines for the values a program writes: what kind of
// value a QVariant holds, and how a text reads as a number or a bit.
#include <QString>
#include <QVariant>
#include <optional>

namespace ado::values {

bool IsCurrency(const QVariant& v);

// int, unsigned, long long, short, long and their unsigned forms; not char.
bool IsInteger(const QVariant& v);

bool IsChar(const QVariant& v);  // char or unsigned char

bool IsFloating(const QVariant& v);  // double or float

// A decimal text in the invariant form or with the workstation's decimal
// separator; a blank text is 0.
std::optional<double> ParseDecimal(const QString& text);

// A whole number; a blank text is 0.
std::optional<qint64> ParseWhole(const QString& text);

// "true" or "false" in any case, or a decimal text (anything but 0 is true).
std::optional<bool> ParseBit(const QString& text);

}  // namespace ado::values
