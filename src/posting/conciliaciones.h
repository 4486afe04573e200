#pragma once
// The guard of finished bank reconciliations: before a statement list is sent,
// the entry lines it inserts or deletes are looked up among the finished
// reconciliations (VT_CUENTAS_CONC), and a line of a reconciled account dated
// inside a reconciled range stops the list.
#include "cost_centres/sentencias_ccosto.h"

#include <QStringList>

namespace ModConciliaciones {

// The 1-based position of a name in a separated list (the cost-centre routine:
// the last item is counted but not compared; "" gives 0).
using ModCCosto::PosicionEnLista;

// True when the list may run; False when a finished reconciliation blocks it
// (the operator has been told which one) or when a lookup failed and the
// operator chose to leave. `Alta`: the list adds entry lines; `Modificacion`:
// it replaces the lines of a changed voucher; neither: it deletes them.
// `Baja` is not read.
bool VerificaConciliaciones(const QStringList& ListaDeSentencias, bool Alta, bool Modificacion, bool Baja);

// The values of an INSERT value list that starts after its "(": cut at the
// commas outside apostrophes and outside nested parentheses, up to the closing
// ")"; each item trimmed, its apostrophes removed ('' inside a text stands for
// one apostrophe).
QStringList PartirValores(const QString& texto);

}  // namespace ModConciliaciones
