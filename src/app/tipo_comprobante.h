#pragma once
// Voucher types in statements and report selections. The suite stores a type
// right-aligned in 4 characters (" OPG"), while this program's save writes it as
// the operator knows it ("OPG"): every reader of a type column finds the rows in
// either form.
#include <QString>

namespace ModGlobal {

// SQL condition: `columna` holds the voucher type `tc`, in whichever form it is
// written in a column of 4 characters: the trimmed code after 0 to 4 - length
// blanks (trailing blanks count for nothing, and letter case counts as the
// column's collation says). The column stands bare, so an index on it serves the
// read. For example CondicionTC("TC", "OPG") gives "TC IN ('OPG', ' OPG')".
QString CondicionTC(const QString& columna, const QString& tc);

// Report selection clause: `campo` ("{V_MV_CPTE.TC}") holds `tc` trimmed or
// right-aligned in 4 characters, for example
// "({V_MV_CPTE.TC} = 'OPG' OR {V_MV_CPTE.TC} = ' OPG')".
QString SeleccionTC(const QString& campo, const QString& tc);

}  // namespace ModGlobal
