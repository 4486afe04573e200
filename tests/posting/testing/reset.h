#pragma once
// Puts the posting folder's globals back to their state at program start, for
// the next test.
#include "posting/inciertas_del_programa.h"
#include "posting/numeracion.h"
#include "posting/tooltip.h"

#include <unistd.h>

namespace ast::testing {

inline void ResetGlobalsNumeracion() { gTalonario = 0; }

}  // namespace ast::testing

namespace Tooltip::testing {

// No tip window, and the pointer position back to its start value.
inline void ResetGlobalsTooltip() {
    delete frmToolTip::actual;
    gPuntoCursor = QPoint();
}

}  // namespace Tooltip::testing

namespace posting::testing {

// Forgets the uncertain orders this program keeps and the kept files it told,
// as a new start does (their files stay).
inline void OlvidarInciertas() {
    InciertasDelPrograma& p = inciertasDelPrograma();
    for (const OrdenPropia& o : p.propias)
        if (o.fd >= 0) ::close(o.fd);
    p.propias.clear();
    p.avisados.clear();
    p.ajenas.clear();
}

}  // namespace posting::testing
