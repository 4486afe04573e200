#pragma once
// Installs the save's seams (posting/seams.h) for a test.
#include "posting/inciertas_del_programa.h"
#include "posting/seams.h"

namespace posting::testing {

// The uncertain orders' files in `carpeta` instead of the user's folder (empty:
// the user's again, and no seams), as if the program had not looked there yet.
inline void PonerCarpetaInciertas(const QString& carpeta) {
    static QString actual;
    static const Seams conCarpeta{nullptr, [] { return actual; }};
    seams.store(nullptr, std::memory_order_release);
    actual = carpeta;
    if (!carpeta.isEmpty()) seams.store(&conCarpeta, std::memory_order_release);
    inciertasDelPrograma().vistazo = {};
}

}  // namespace posting::testing
