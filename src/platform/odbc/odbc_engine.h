#pragma once
// The ODBC engine: every connection string but the embedded server's.
#include "platform/ado/engine.h"

#include <memory>

namespace ado {

// A new engine for an ODBC connection, as CreateEngine makes it in a program
// that names it among its engines (ado::kProgramEngines, platform/ado/engine.h).
std::unique_ptr<Engine> MakeOdbcEngine();

}  // namespace ado
