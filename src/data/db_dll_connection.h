#pragma once
// DB_Dll's connection: what the operator is told when the database refuses to
// open for a reason that no user, password or server name mends.
#include "platform/ado/ado.h"

#include <QString>
#include <optional>

namespace data {

// The refusal of an embedded database whose disk failed under it or is full,
// whose files the system refused otherwise (a lock, the journal's index), or
// whose file has more than one name, as the engine marked its errors: no user
// or password mends that, so the text gives no login advice. Nothing for any other failure. `cadena` is the
// connection string that was opened.
std::optional<QString> MensajeFallaDisco(const ado::Errors& errores, const QString& cadena);

// The refusal of a database that a newer version of the program prepared (it
// carries a higher schema version than this program's), as the engine marked
// the open's errors: the versions, that nothing was written, and that this
// workstation must be updated. Nothing for any other failure. `cadena` is the
// connection string that was opened.
std::optional<QString> MensajeBaseMasNueva(const ado::Errors& errores, const QString& cadena);

// The title of that refusal's box.
QString TituloBaseMasNueva();

// The refusal of an embedded database that another program holds to itself (a
// restore writing into it keeps every other program out until it ends), when
// the engine marked the open's errors as given up waiting for the file's lock:
// whose the file is and what to do, in the program's words. Nothing for any
// other failure. `cadena` is the connection string that was opened, `espera`
// the seconds the open waited.
std::optional<QString> MensajeBaseRetenida(const ado::Errors& errores, const QString& cadena, int espera);

// The refusal of an embedded database that a restore cut short left as no
// database (its file starts with the restore's mark), when the open failed on
// it: what happened and what to do, in the program's words. Nothing otherwise.
std::optional<QString> MensajeRestauracionCortada(const ado::Errors& errores, const QString& cadena);

}  // namespace data
