#pragma once
// For tests: the uncertain orders' folder put elsewhere, and the program started
// again as far as its uncertain orders go.
#include "posting/inciertas_del_programa.h"

#include <unistd.h>

namespace posting::prueba {

// Forgets the orders this program keeps, as a new start does (their files stay).
inline void OlvidarInciertas() {
    InciertasDelPrograma& p = inciertasDelPrograma();
    for (const OrdenPropia& o : p.propias)
        if (o.fd >= 0) ::close(o.fd);
    p.propias.clear();
    p.avisados.clear();
}

// The folder of the orders' files instead of the user's (empty: the user's again).
inline void PonerCarpeta(const QString& carpeta) {
    InciertasDelPrograma& p = inciertasDelPrograma();
    p.carpeta = carpeta;
    p.vistazo = {};
}

}  // namespace posting::prueba
