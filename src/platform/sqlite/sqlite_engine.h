#pragma once
// The embedded engine: SQLite databases named by the "(localdb)" server.
#include "platform/ado/engine.h"

#include <memory>

struct sqlite3;

namespace ado {

namespace tsql {
class SchemaInfo;
}

// A new engine for an embedded connection, as CreateEngine makes it.
std::unique_ptr<Engine> MakeSqliteEngine();

// The declared column types of the tables and views of an open database, read
// on first use, as the engine hands them to the translation of its statements.
std::unique_ptr<tsql::SchemaInfo> MakeSchemaInfo(sqlite3* db);

// The embedded engine as a program names it among its engines
// (ado::kProgramEngines, platform/ado/engine.h): MakeSqliteEngine and its
// database files (platform/sqlite/sqlite_admin.h, sqlite_files.h).
extern const EmbeddedEngine kSqliteEngine;

}  // namespace ado
