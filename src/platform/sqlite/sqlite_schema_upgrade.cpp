#include "platform/sqlite/sqlite_schema_upgrade.h"

#include <sqlite3.h>
#include <string>

namespace ado::sqlite {
namespace {

// The signs that a keyed text may hold besides letters and digits: those that
// separate a cheque's series and number as it is written (SQLite's parser takes
// a few nested calls only, so not every sign of ASCII has its own).
constexpr char kSigns[] = " -./_\\,:#";

// The key of the text `x` (an SQL expression) in plain SQL: a text holding any
// other character is keyless; the others lose their signs and zeros, and their
// letters are put in lower case.
std::string KeyOf(const std::string& x) {
    std::string kept = x;
    for (const char c : std::string(kSigns) + '0') kept = "replace(" + kept + ", '" + c + "', '')";
    std::string others;  // the signs in a GLOB set, "-" first, where it stands for itself
    for (const char c : std::string(kSigns))
        if (c != '-') others += c;
    return "CASE WHEN " + x + " GLOB '*[^-A-Za-z0-9" + others + "]*' THEN '" + kKeylessCheque + "' ELSE lower(" +
           kept + ") END";
}

// The own cheque of the line `row` (NEW, or the alias of MV_ASIENTOS in `from`)
// as a row of MV_CHEQUESPROPIOS, when the line is one.
std::string OwnChequeOf(const std::string& row, const std::string& from = {}) {
    const std::string text = row + ".NroComprobanteBancario";
    return "SELECT " + row + ".ID, " + row + ".Cuenta, " + text + ", " + KeyOf(text) + from + " WHERE COALESCE(" +
           row + ".ChPropio, 0) <> 0 AND COALESCE(" + text + ", '') <> ''";
}

std::string OwnChequesSql() {
    const std::string insert = "INSERT INTO MV_CHEQUESPROPIOS (ID, Cuenta, NroComprobanteBancario, Clave) ";
    return "CREATE TABLE MV_CHEQUESPROPIOS (\n"
           "  ID INTEGER PRIMARY KEY,\n"
           "  Cuenta varchar(20) COLLATE CI_AS CHECK (length(Cuenta) <= 20),\n"
           "  NroComprobanteBancario varchar(30) COLLATE CI_AS CHECK (length(NroComprobanteBancario) <= 30),\n"
           "  Clave varchar(30) NOT NULL COLLATE CI_AS CHECK (length(Clave) <= 30)\n"
           ");\n" +
           // Filled before it is indexed: one sort instead of an index grown row by row.
           insert + OwnChequeOf("a", " FROM MV_ASIENTOS a") +
           ";\n"
           "CREATE INDEX IX_MV_CHEQUESPROPIOS_Clave ON MV_CHEQUESPROPIOS (Cuenta, Clave, NroComprobanteBancario);\n"
           // A line replaced under its ID (INSERT OR REPLACE) leaves no key of the line before.
           "CREATE TRIGGER TR_MV_ASIENTOS_ChequesPropios_Alta AFTER INSERT ON MV_ASIENTOS BEGIN\n"
           "  DELETE FROM MV_CHEQUESPROPIOS WHERE ID = NEW.ID;\n  " +
           insert + OwnChequeOf("NEW") +
           ";\nEND;\n"
           "CREATE TRIGGER TR_MV_ASIENTOS_ChequesPropios_Cambio\n"
           "  AFTER UPDATE OF ID, Cuenta, ChPropio, NroComprobanteBancario ON MV_ASIENTOS BEGIN\n"
           "  DELETE FROM MV_CHEQUESPROPIOS WHERE ID = OLD.ID;\n  " +
           insert + OwnChequeOf("NEW") +
           ";\nEND;\n"
           "CREATE TRIGGER TR_MV_ASIENTOS_ChequesPropios_Baja AFTER DELETE ON MV_ASIENTOS BEGIN\n"
           "  DELETE FROM MV_CHEQUESPROPIOS WHERE ID = OLD.ID;\n"
           "END;\n";
}

// The answer of a query of one number (0 when it fails).
int Count(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    int count = 0;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        count = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return count;
}

}  // namespace

bool SchemaNeedsUpgrade(sqlite3* db) {
    // A schema of another shape (a test's own) is left alone.
    return Count(db, "SELECT COUNT(*) FROM pragma_table_info('MV_ASIENTOS') "
                     "WHERE name IN ('ID', 'Cuenta', 'ChPropio', 'NroComprobanteBancario') COLLATE NOCASE") == 4 &&
           Count(db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'MV_CHEQUESPROPIOS' COLLATE NOCASE") == 0;
}

int UpgradeSchema(sqlite3* db) {
    if (!SchemaNeedsUpgrade(db)) return SQLITE_OK;
    return sqlite3_exec(db, OwnChequesSql().c_str(), nullptr, nullptr, nullptr);
}

}  // namespace ado::sqlite
