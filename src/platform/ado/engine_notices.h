#pragma once
// What the embedded engine tells the program beyond a statement's errors: that
// it met a damaged database file, and that it is waiting for a lock held by
// another connection.
#include "platform/ado/ado.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace ado {

// Failures of an embedded database's file (a damaged file, or a disk that failed
// under it; see FallaArchivo) met by the connections the calling thread used
// since it started. Each thread counts its own: damage that a report or a
// connection on another thread meets is not counted here. A caller that notes
// the count before a piece of work knows afterwards whether the file failed
// under it, even where the error itself was passed over.
quint64 ErroresBaseDanada();
// The last of them on the calling thread: the database file, SQLite's words (and
// the system's, for a disk) and what failed.
// `incierta`: it failed a commit after the transaction's pages were written
// into the journal, so that whether the transaction is stored is known only to
// the next opening of the database.
struct BaseDanada {
    QString archivo;
    QString detalle;
    FallaArchivo falla = FallaArchivo::Danada;
    bool incierta = false;
};
BaseDanada UltimaBaseDanada();

// Commits that failed on the calling thread's connections after their pages
// were written into the journal (a sync of it refused, its index not updated):
// the transaction may be stored all the same, as the next opening of the
// database finds. A caller that notes the count before a commit knows
// afterwards whether its failure leaves that unknown.
quint64 GrabacionesInciertas();

// Errors the database engines (embedded and ODBC) reported on the connections the
// calling thread used, and the last of them ("native : description"). A caller that
// notes the count before a piece of work knows afterwards whether a statement
// failed inside it, even where the failure was passed over.
quint64 ErroresMotor();
QString UltimoErrorMotor();

// Called, on the thread that installed it, while a statement waits for a lock held by
// another connection: the milliseconds waited so far and those left before the
// command time-out refuses the statement. First called after about a second of
// waiting, then about ten times a second. It must not use the waiting connection.
using AvisoEspera = std::function<void(qint64 esperadoMs, qint64 restanteMs)>;

// Installs the notice of the calling thread (an empty function removes it) and
// returns the one it replaces. Each thread has its own: waits on other threads do
// not call it.
AvisoEspera PonerAvisoEspera(AvisoEspera aviso);

namespace detail {
// Counts a failure of a file for the calling thread; `falla` is Danada, Disco
// or DiscoLleno.
void NotarBaseDanada(const QString& archivo, const QString& detalle, FallaArchivo falla, bool incierta = false);
void NotarGrabacionIncierta();
void NotarErrorMotor(long nativo, const QString& descripcion);
// The engine's side of the wait notice; throttled here.
void AvisarEspera(qint64 esperadoMs, qint64 restanteMs);
}  // namespace detail

}  // namespace ado
