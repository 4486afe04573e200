#pragma once
// Puts the cost centres' globals back to their state at program start, for the
// next test.
#include "cost_centres/sentencias_ccosto.h"

namespace ModGlobal::testing {

inline void ResetGlobalsCCosto() { gSecuenciaCC = 0; }

}  // namespace ModGlobal::testing
