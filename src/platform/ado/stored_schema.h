#pragma once
// Values that the stored schema holds and that both the engine that writes them
// and the program that reads them back know.

namespace ado {

// The embedded database's own cheques of the ledger: the lines of MV_ASIENTOS
// that V_ChequesFirmados shows, with their account (CUENTA), their text
// (NroComprobanteBancario) and a key of the text (Clave), which an index of
// MV_ASIENTOS keeps. Every connection of the engine has this view of its own,
// made as it opens: a lookup of an account's cheques under a key is a seek of
// the index, or, where another program dropped the index, a reading of the
// ledger that answers the same.
inline constexpr const char* kOwnChequesView = "V_ChequesPropios";

// The key of an own cheque whose text the key cannot read (a character other
// than ASCII letters, digits and the signs that separate a series from a number,
// a NUL byte, bytes that are no UTF-8, whatever its folds would join them into):
// such a text is compared as a whole.
inline constexpr const char* kKeylessCheque = "*";

}  // namespace ado
