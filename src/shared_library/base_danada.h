#pragma once
// A damaged database file, told to the operator in the program's own box: the
// file, SQLite's words and the check that finds the damage. The error reporters
// (LibUtil::MostrarError, DB_Dll::TratamientoErrores, ModGlobal::MensajeError)
// and the connection's opening ask here first, so that the damage is told in
// this box and no generic error box comes before it or follows from it.
#include "platform/vb/vb_error.h"

namespace BaseDanada {

// Shows the program's box about the damaged file the embedded engine met last;
// the damage met so far counts as told.
void Avisar();

// Shows the box when the embedded engine met a damaged database file that no
// box has told yet (met where errors pass in silence).
void AvisarPendiente();

// For a reporter, before its own box: true when `error` comes of a damaged
// database file, that is, the embedded engine met one since a reporter last
// asked here (the error is the damage itself, or was raised after it), or the
// error is an operation on an object closed (3704, 3709) once damage has been
// met (a recordset that the damage left unopened). The program's box is then
// shown, once per damage met, and the reporter leaves the procedure (answer
// vbAbort) without a box of its own.
bool Reportar(const vb::VbError& error);

// For tests: forgets the damage met so far.
void Reset();

}  // namespace BaseDanada
