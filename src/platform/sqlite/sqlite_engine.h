#pragma once
// The embedded engine: SQLite databases named by the "(localdb)" server.
#include "platform/ado/engine.h"

#include <memory>

namespace ado {

// A new engine for an embedded connection, as CreateEngine makes it in a program
// that names it among its engines (ado::kProgramEngines, platform/ado/engine.h).
std::unique_ptr<Engine> MakeSqliteEngine();

}  // namespace ado
