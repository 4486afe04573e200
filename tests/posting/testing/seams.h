#pragma once
// The save's seams (posting/seams.h), for tests and the test-only workstation
// program only.
#include "posting/seams.h"

namespace posting::testing {

// Calls `paso` at each step of a save's COMMIT ("anotada", "confirmada"); null
// takes it away. Set once, before the saves start.
inline void SetPasoDeConfirmacion(void (*paso)(const char* paso)) {
    static Seams instaladas{};
    instaladas.pasoDeConfirmacion = paso;
    seams.store(paso ? &instaladas : nullptr, std::memory_order_release);
}

}  // namespace posting::testing
