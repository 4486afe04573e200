#pragma once
// The embedded engine: SQLite databases named by the "(localdb)" server.
#include "platform/ado/engine.h"

#include <memory>

namespace ado {

// A new engine for an embedded connection, as CreateEngine makes it.
std::unique_ptr<Engine> MakeSqliteEngine();

// The embedded engine as a program names it among its engines
// (ado::kProgramEngines, platform/ado/engine.h): MakeSqliteEngine and its
// database files (platform/sqlite/sqlite_admin.h, sqlite_files.h).
extern const EmbeddedEngine kSqliteEngine;

}  // namespace ado
