#pragma once
// Administration of the embedded engine's database files: what the server's own
// tools do (create a database, add a login) and the trusted connection of the
// administration tool. Everything here throws vb::VbError on failure.
#include "platform/ado/engine.h"
#include "platform/ado/sqlite_logins.h"

namespace ado::sqlite {

// The file that holds a database of the application folder: "<name>.db" (an
// existing file whose name differs only in letter case counts as the same).
// Empty when the name is blank or could reach outside the folder.
QString DatabaseFile(const QString& databaseName);

// Makes a new database file from a schema (SQLite statements): WAL journal, the
// collation and functions of the T-SQL translation, an empty login table. Refuses
// a file, or a journal file of it, that already exists.
void CreateDatabase(const QString& file, const QString& schemaSql);

// Adds a login to a database file or changes its password. A blank name, an
// empty password and a password holding "=" or ";" (which the program's parameter
// string cannot carry) are refused.
void SetLogin(const QString& file, const QString& name, const QString& password,
              LoginCost cost = CurrentLoginCost());

// Copies the database `file` to the new file `copy` while other connections go on
// using it: the copy holds one committed state, whole, and is verified before it
// is given its name. It is made under a name of its own beside `copy`, created
// for it; a `copy` that already exists is refused, and no file the copy did not
// make is removed or written.
void BackupDatabase(const QString& file, const QString& copy);

// Puts the state held in `copy` (a file that BackupDatabase made) into `file`
// through the engine, so that `file`'s own journal files stay consistent with it.
// `copy` is verified first; nothing is written when it fails, nor while any other
// connection, of this process or another, has `file` open. Meanwhile the file is
// the restore's alone: a program that opens it waits or is refused.
void RestoreDatabase(const QString& copy, const QString& file);

// SQLite's integrity check of `file`: the problems it found, none when whole.
QStringList CheckDatabase(const QString& file);

// An engine on `file` that checks no login: the administration tool's connection,
// whose user owns the file (the server's trusted connection). Connection strings
// cannot ask for it; only code that installs it with SetEngineOverride gets it.
std::unique_ptr<Engine> MakeTrustedEngine(const QString& file);

// The embedded engine on `file` instead of the database file of the connection
// string's database (which it still reports as its name); the login is checked
// as on any other open.
std::unique_ptr<Engine> MakeEngineOnFile(const QString& file);

}  // namespace ado::sqlite
