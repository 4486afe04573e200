#pragma once
// Puts the posting folder's globals back to their state at program start, for
// the next test.
#include "posting/numeracion.h"
#include "posting/tooltip.h"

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
