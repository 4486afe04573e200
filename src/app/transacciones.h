#pragma once
// The transaction runner: a statement list sent as one script inside one
// transaction on the main connection, the error table AUX_ERR, and the message
// routine for save errors.
#include "platform/vb/vb_error.h"

#include <QString>
#include <QStringList>
#include <cstdint>

namespace ModGlobal {

// Native numbers of the provider errors that callers act on.
inline constexpr long kClaveDuplicada = 2627;
inline constexpr long kErrorReferencia = 547;

// Builds the script "BEGIN TRANSACTION " CR CR, then CR + statement for every
// entry of `sentencias` that is not blank, then CR. Empty when no entry has text.
QString ArmarScriptTransaccion(const QStringList& sentencias);

// Runs `sentencias` as one transaction. On failure: `error` True, `errorNativo`
// the native number of the first provider error, `textoError` the listing of the
// provider errors (native number " : " description CR LF; with several errors,
// all but the last), the transaction rolled back, one AUX_ERR row written (none
// for a duplicate key the caller expects: `sinMensajeDuplicado` and 2627) and,
// with `mostrarMensaje`, the listing shown. The listing is left out (and
// `textoError` is the first error's description) when `sinMensajeDuplicado` and
// the error is 2627, or `sinMensajeReferencia` and it is 547. After a commit
// `errorNativo` is 0. A list without statements sends nothing and changes
// nothing but `error`. The connection's error collection is cleared before the
// script goes out, and no way out of the routine leaves the transaction open.
void GActualizarDatoScript(const QStringList& sentencias, bool& error, long& errorNativo, bool sinMensajeDuplicado,
                           bool sinMensajeReferencia, QString& script, QString& textoError, bool mostrarMensaje);

// The most of a failed script that an AUX_ERR row keeps, in characters.
inline constexpr int kLargoSqlError = 4000;

// Writes one AUX_ERR row (the description cut to 250 characters, the script to
// kLargoSqlError); never reports. An empty `proceso` stands for the
// program's executable name.
void RegistrarErrorBD(const QString& script, const QString& proceso, long errorNativo, const QString& descripcion);

// Shows the message for an error of a save and returns the operator's answer
// (4, 5 or 3 from the error reporter, otherwise 0).
int16_t TratarErrorGrabacion(const vb::VbError& error, const QString& campo);

}  // namespace ModGlobal
