#pragma once
// Puts the printing folder's globals back to their state at program start, for
// the next test.
#include "printing/comanderas.h"

namespace ModGlobal::testing {

inline void ResetGlobalsComanderas() { gComandera = RegistroComandera(); }

}  // namespace ModGlobal::testing
