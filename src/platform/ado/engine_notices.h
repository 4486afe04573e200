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
// under it; see FileFailure) met by the connections the calling thread used
// since it started. Each thread counts its own: damage that a report or a
// connection on another thread meets is not counted here. A caller that notes
// the count before a piece of work knows afterwards whether the file failed
// under it, even where the error itself was passed over.
quint64 FailedFiles();
// The last of them on the calling thread: the database file, SQLite's words (and
// the system's, for a disk) and what failed.
// `uncertain`: it failed a commit after the transaction's pages were written
// into the journal, so that whether the transaction is stored is known only to
// the next opening of the database.
struct FailedFile {
    QString file;
    QString detail;
    FileFailure failure = FileFailure::Damaged;
    bool uncertain = false;
};
FailedFile LastFailedFile();

// Commits that failed on the calling thread's connections after their pages
// were written into the journal (a sync of it refused, its index not updated):
// the transaction may be stored all the same, as the next opening of the
// database finds. A caller that notes the count before a commit knows
// afterwards whether its failure leaves that unknown.
quint64 UncertainCommits();

// Errors the database engines (embedded and ODBC) reported on the connections the
// calling thread used, and the last of them ("native : description"). A caller that
// notes the count before a piece of work knows afterwards whether a statement
// failed inside it, even where the failure was passed over.
quint64 EngineErrors();
QString LastEngineError();

// Called, on the thread that installed it, while a statement waits for a lock held by
// another connection: the milliseconds waited so far and those left before the
// command time-out refuses the statement. First called after about a second of
// waiting, then about ten times a second. It must not use the waiting connection.
using WaitNotice = std::function<void(qint64 waitedMs, qint64 remainingMs)>;

// Installs the notice of the calling thread (an empty function removes it) and
// returns the one it replaces. Each thread has its own: waits on other threads do
// not call it.
WaitNotice SetWaitNotice(WaitNotice notice);

// Called, on the thread that installed it, while the opening of an embedded
// database prepares it for this version of the program (what the engine adds
// to its schema, made once): `workstation` is empty while this connection
// prepares it, or names the workstation that does while this connection waits
// for it; `elapsedMs`, the milliseconds so far. First called at once, then about
// ten times a second. It must not use the connection.
using PreparationNotice = std::function<void(const QString& workstation, qint64 elapsedMs)>;

// Installs the notice of the calling thread (an empty function removes it) and
// returns the one it replaces.
PreparationNotice SetPreparationNotice(PreparationNotice notice);

// Called, on the thread that installed it, while the opening of an embedded
// database checks it after a crash (a journal that no program owned was played
// into it): a check that takes as long as the database's size asks, never cut
// by a time-out. `elapsedMs`, the milliseconds so far. First called at once,
// then about ten times a second. It must not use the connection.
using CheckNotice = std::function<void(qint64 elapsedMs)>;

// Installs the notice of the calling thread (an empty function removes it) and
// returns the one it replaces.
CheckNotice SetCheckNotice(CheckNotice notice);

namespace detail {
// Counts a failure of a file for the calling thread; `failure` is Damaged, Disk
// or DiskFull.
void NoteFailedFile(const QString& file, const QString& detail, FileFailure failure, bool uncertain = false);
void NoteUncertainCommit();
void NoteEngineError(long native, const QString& description);
// The engine's side of the wait notice; throttled here.
void NotifyWait(qint64 waitedMs, qint64 remainingMs);
// The engine's side of the preparation notice; throttled here but for the first call.
void NotifyPreparation(const QString& workstation, qint64 elapsedMs);
// The engine's side of the check notice; throttled here but for the first call.
void NotifyCheck(qint64 elapsedMs);
}  // namespace detail

}  // namespace ado
