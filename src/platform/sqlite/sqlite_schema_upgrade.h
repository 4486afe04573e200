#pragma once
// What the engine adds to the schema of db/schema.sql, and how a database made
// before an addition gets it: when a connection opens it, in one transaction,
// rows untouched. What is added is only read by the program that knows it, so a
// program made before it reads and writes the database as it did.
//
// The own cheques of the ledger (MV_CHEQUESPROPIOS): each line of MV_ASIENTOS
// that V_ChequesFirmados shows (ChPropio not 0, NroComprobanteBancario not empty)
// by its ID, with its account, its text and a key of the text (Clave), indexed
// on account and key, kept by triggers of MV_ASIENTOS written in plain SQL, so
// that every writer, this program or another, keeps it. The key of a text made
// of ASCII letters and digits and the signs " -./_\,:#" alone is its letters in
// lower case and its digits other than 0, the signs left out ("A-01 021." gives
// "a121"); any other text has the key "*" (kKeylessCheque, platform/ado/stored_schema.h).
#include "platform/ado/stored_schema.h"

struct sqlite3;

namespace ado::sqlite {

// True when a database holds the tables an addition is made for and lacks it.
bool SchemaNeedsUpgrade(sqlite3* db);

// Makes the additions a database lacks, inside the caller's write transaction,
// and fills them from the rows already stored. SQLite's result code.
int UpgradeSchema(sqlite3* db);

}  // namespace ado::sqlite
