#pragma once
// The embedded engine's database files by name: the file of a database of the
// application folder, what the server's own tools do to make one (create it, add
// a login) and the engines opened on a file. Everything here throws vb::VbError
// on failure.
#include "platform/ado/engine.h"
#include "platform/sqlite/sqlite_logins.h"

namespace ado::sqlite {

// The file that holds a database of the application folder: "<name>.db" (an
// existing file whose name differs only in letter case counts as the same).
// Empty when the name is blank or could reach outside the folder.
QString DatabaseFile(const QString& databaseName);

// Makes a new database file from a schema (SQLite statements): WAL journal, the
// collation and functions of the T-SQL translation, an empty login table, the
// engine's additions to the schema and this version's number (sqlite_schema_upgrade.h). Refuses
// a file, or a journal file of it, that already exists.
void CreateDatabase(const QString& file, const QString& schemaSql);

// Adds a login to a database file or changes its password. A blank name, an
// empty password, a password holding "=" or ";" (which the program's parameter
// string cannot carry) and a database that a newer version of the program
// prepared are refused.
void SetLogin(const QString& file, const QString& name, const QString& password,
              LoginCost cost = CurrentLoginCost());

// An engine on `file` that checks no login: the administration tool's connection,
// whose user owns the file (the server's trusted connection). Connection strings
// cannot ask for it; only code that installs it with SetEngineOverride gets it.
std::unique_ptr<Engine> MakeTrustedEngine(const QString& file);

// The embedded engine on `file` instead of the database file of the connection
// string's database (which it still reports as its name); the login is checked
// as on any other open.
std::unique_ptr<Engine> MakeEngineOnFile(const QString& file);

}  // namespace ado::sqlite
