#pragma once
// The error reporter of the global routines: shows the error being handled,
// appends one line with the operator's answer to VKERR.LOG and returns the answer
// (4 run the failing step again, 5 go on with the next one, anything else leave).
//
// The log lives in a folder of the user's own (LibSistema::CarpetaPredeterminada),
// not in a temporary folder that other users share; the file is created readable
// and writable by its owner only and is never opened through a symbolic link.
#include "platform/vb/vb_error.h"

#include <QString>
#include <QVariant>

namespace ado {
class Errors;
}

namespace ModGlobal {

// Shows "Ha ocurrido el Siguiente Error (<number>) <description>" with the title
// "<source>[ - <routine>] Aviso al operador!!! - 2 " and the buttons `Botones`
// (default 18: Abort, Retry, Ignore, critical icon); logs the answer and returns
// it. An error numbered 0 shows and writes nothing and gives 0. Passwords inside
// the description are shown and logged as "****". Never fails towards its caller.
int MensajeError(const vb::VbError& error, const QVariant& Botones = {}, const QVariant& Rutina = {});

// The provider's errors, one "<native> : <description>" line each.
QString ListadoErrores(const ado::Errors& errores);

// True when the errors listed (as ListadoErrores lists them) include the
// engine's lock time-out (native 1222).
bool EsEsperaAgotada(const QString& listado);

// Tells the operator, in one box of the program's own words, that another
// workstation held the database locked past the command time-out, then
// `consecuencia` (what became of the work). The engine's words (`detalle`) are
// not shown: they go to VKERR.LOG with the routine and the answer.
void AvisarEsperaAgotada(const QString& consecuencia, const QString& detalle, const QString& rutina);

// The log file MensajeError writes; "" when no folder of the user's can be had.
QString RutaLogErrores();

}  // namespace ModGlobal
