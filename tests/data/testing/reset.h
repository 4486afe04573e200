#pragma once
// Puts the data folder's globals back to their state at program start, for the
// next test.
#include "data/bases_txt.h"
#include "data/db_dll.h"
#include "data/db_dll_globales.h"
#include "shared_library/base_danada.h"

namespace data::testing {

// Drops the program-wide data-access objects (gDB() and its kin) and the
// damage met so far.
inline void resetDataGlobals() {
    globales() = Globales{};
    ModGlobal::gConfidencialidad = false;
    BaseDanada::Empezar();
}

}  // namespace data::testing

namespace LBM_Common::testing {

inline void ResetGlobals() {
    gArchivoBases.clear();
    gPuertoBases.clear();
}

}  // namespace LBM_Common::testing
