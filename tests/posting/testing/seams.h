#pragma once
// Installs the save's seams (posting/seams.h) for a test.
#include "posting/inciertas_del_programa.h"
#include "posting/seams.h"

namespace posting::testing {

namespace detalle {
// The one Seams object the installers below fill in; installed while any member is set.
inline Seams& Instaladas() {
    static Seams instaladas{nullptr, nullptr};
    return instaladas;
}
inline QString& Carpeta() {
    static QString carpeta;
    return carpeta;
}
inline void Instalar() {
    const Seams& s = Instaladas();
    seams.store(s.pasoDeConfirmacion || s.carpetaDeInciertas ? &s : nullptr, std::memory_order_release);
}
}  // namespace detalle

// The uncertain orders' files in `carpeta` instead of the user's folder (empty:
// the user's again), as if the program had not looked there yet.
inline void PonerCarpetaInciertas(const QString& carpeta) {
    seams.store(nullptr, std::memory_order_release);
    detalle::Carpeta() = carpeta;
    detalle::Instaladas().carpetaDeInciertas =
        carpeta.isEmpty() ? nullptr : +[] { return detalle::Carpeta(); };
    detalle::Instalar();
    inciertasDelPrograma().vistazo = {};
}

// `paso` called at each step of a save's commit (null: none).
inline void PonerPasoDeConfirmacion(void (*paso)(const char*)) {
    seams.store(nullptr, std::memory_order_release);
    detalle::Instaladas().pasoDeConfirmacion = paso;
    detalle::Instalar();
}

}  // namespace posting::testing
