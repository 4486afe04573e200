#pragma once
// Puts the lookups' globals back to their state at program start, for the next
// test.
#include "lookup/subconsulta_like.h"

namespace ModGlobal::testing {

inline void ResetGlobalsSubConsultaLike() { gTopConsArt = 0; }

}  // namespace ModGlobal::testing
