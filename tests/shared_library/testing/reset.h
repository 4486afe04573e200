#pragma once
// Drops a program-wide object of the shared library's kind
// (shared_library/global_instance.h), so that the next access makes a new one:
// the next test starts from a fresh program state.
#include "shared_library/global_instance.h"

namespace shared_library::testing {

template <class T>
void ResetGlobal() {
    GlobalSlot<T>().reset();
}

}  // namespace shared_library::testing
