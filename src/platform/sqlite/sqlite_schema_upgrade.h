#pragma once
// What the engine adds to the schema of db/schema.sql, and how a database made
// before an addition gets it: when a connection opens it, in one transaction,
// rows untouched. What is added is only read by the program that knows it, so a
// program made before it reads and writes the database as it did.
//
// The own cheques of the ledger: an index of MV_ASIENTOS on the account and a
// key of NroComprobanteBancario, over the lines that V_ChequesFirmados shows
// (ChPropio not 0, NroComprobanteBancario not empty). Each connection reads them
// through a view of its own (kOwnChequesView, platform/ado/stored_schema.h), a
// temporary one that no other program sees, drops or has to drop to rebuild
// the ledger; without the index the view reads the whole ledger and answers
// the same. The key is an expression of SQLite's built-in functions alone, so
// that SQLite keeps the index on every write of every program, and a program
// without the engine's functions writes the ledger as before. The key of a text
// is its letters and its digits other than 0, the blanks and signs that
// separate a series from a number left out (" -./_\,:#", and the en and em
// dashes, the minus sign, the no-break spaces and the degree sign), "º" and "ª"
// read as "o" and "a", after blanks, control characters and apostrophes around
// the text are dropped: "'A-01 021\r" gives "A121". Keys compare without regard
// to the case of their letters. A text with any other character, a NUL byte or
// bytes that are not UTF-8 has the key "*" (kKeylessCheque).
//
// The indexes that key an order's reads of the ledger and the control rows
// (the numbers a type's branch and letter hold, as numbers: abs(NUMERO); a
// cheque by its bank and number) are added the same way, where their tables
// are there; db/schema.sql has them in the same words.
//
// A database of an earlier version keeps its own cheques in a table of keys
// (MV_CHEQUESPROPIOS) written by three triggers of MV_ASIENTOS, or reads the
// index through a view of its own schema: the table, the triggers and the view
// are dropped. An index that is missing (a ledger rebuilt under its name loses
// its indexes) or that differs from this version's is made again.
//
// The database carries the version of the schema that prepared it in SQLite's
// user_version (kSchemaVersion, platform/ado/stored_schema.h, with the rule for
// raising it): a preparation sets it in its own transaction, and a database of
// a higher number is none of this version's to prepare.
#include "platform/ado/stored_schema.h"

struct sqlite3;

namespace ado::sqlite {

// The version of the schema the database carries (0 when it carries none, or
// cannot be read).
int StoredSchemaVersion(sqlite3* db);

// The version the database's last commit gave it, read before SQLite reads
// anything of it. A rollback journal that a write cut short left beside the file
// is played into it at SQLite's first read: beside one, the number is taken
// without SQLite, from the first page as it was before that write when the
// journal holds it, else from the file, and a newer one than this program's is
// returned so that the database is refused with both files as they were found.
// Otherwise SQLite reads it (and plays the journal back as usual).
int CommittedSchemaVersion(sqlite3* db);

// True when a database holds the tables an addition is made for and lacks it,
// has it in another form, or carries a lower version than this program's; never
// for a database of a higher version.
bool SchemaNeedsUpgrade(sqlite3* db);

// Makes the additions a database lacks, inside the caller's write transaction,
// fills them from the rows already stored and sets the database's version to
// this program's. SQLite's result code; a database of a higher version is left
// as it is.
int UpgradeSchema(sqlite3* db);

// Makes the connection's own view of the ledger's own cheques. SQLite's result code.
int MakeOwnChequesView(sqlite3* db);

}  // namespace ado::sqlite
