#pragma once
// Voucher types in statements and report selections. The suite stores a type
// right-aligned in 4 characters (" OPG"), while this program's save writes it as
// the operator knows it ("OPG"), and other programs have left it after tabs or
// no-break spaces, or followed by one: every reader and every check of a type
// column finds the rows in any of those forms, through the one rule below.
#include <QString>
#include <QStringList>

namespace ModGlobal {

// SQL condition: `columna` holds one of the voucher types `tipos` in any form a
// program may have written it in a column of 4 characters: the trimmed code,
// alone or after 1 to 4 - length blanks, tabs or no-break spaces (one kind of
// filler at a time), or followed by one tab or no-break space. Trailing blanks
// count for nothing in the columns' comparisons, and letter case counts as
// their collation says. The column stands bare beside a list of constants, so
// an index on it serves the read. CondicionTC("TC", "OPG") lists 'OPG', ' OPG',
// then the code after a tab and after a no-break space, then followed by each.
QString CondicionTC(const QString& columna, const QString& tc);
QString CondicionTC(const QString& columna, const QStringList& tipos);

// Report selection clause: `campo` ("{V_MV_CPTE.TC}") holds `tc` in one of the
// forms of CondicionTC, for example
// "({V_MV_CPTE.TC} = 'OPG' OR {V_MV_CPTE.TC} = ' OPG' OR ...)"; a type of 4
// characters, which has one form, without the parentheses.
QString SeleccionTC(const QString& campo, const QString& tc);

}  // namespace ModGlobal
