#pragma once
// Values that the stored schema holds and that both the engine that writes them
// and the program that reads them back know.

namespace ado {

// The version of the schema this program prepares and keeps, as the database
// carries it: SQLite's user_version on an embedded database, the row of
// MVPAGOS_VERSION on a server. A database of a lower number (the versions
// before carried none: 0) is prepared as the program opens it and gets this
// number in the same transaction; one of a higher number was prepared by a newer
// program, and this one opens nothing of it for writing, nor changes anything
// the newer one made.
//
// Raise it only with a change that a program of the number before cannot live
// with: an index keyed again, a view dropped or changed, a table or column that
// program reads taken away or changed, a lock that writers take moved. An
// addition that programs of the number before never read (a new index, a new
// table of this program's own) leaves it as it is, so that the office need not
// update every workstation at once.
//   1: the own cheques' index keyed by this version's folds, and their view
//      each connection's own instead of the database's.
inline constexpr int kSchemaVersion = 1;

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
