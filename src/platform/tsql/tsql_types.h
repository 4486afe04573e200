#pragma once
// The server's types as a statement declares them: their largest sizes, their
// text taken apart, and the checks the server makes of their sizes.
#include <QString>
#include <QStringView>

namespace ado::tsql {

// The largest length of a char, varchar, binary or varbinary type, and of an
// nchar or nvarchar type.
inline constexpr int kMaxTextLength = 8000;
inline constexpr int kMaxNationalLength = 4000;

// A type's text taken apart: "numeric(12,2)" -> numeric, 12, 2 (the base in lower
// case, without brackets); -1 for a length or scale it does not give, and
// `maxLength` for a length written "max".
struct TypeParts {
    QString base;
    int length = -1;  // or precision
    int scale = -1;
};
TypeParts SplitTypeText(QStringView text, int maxLength = -1);

// Checks the lengths, precisions and scales of a declared type ("char(10)",
// "decimal(12,2)"), as the server does before it runs a statement. Throws
// TranslateError (131, 1001, 2750, 183) for a size it refuses.
void CheckTypeSize(QStringView declared);

}  // namespace ado::tsql
