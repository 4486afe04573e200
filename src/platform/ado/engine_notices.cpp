#include "platform/ado/engine_notices.h"

#include <QElapsedTimer>
#include <QString>
#include <utility>

namespace ado {
namespace {

// Each thread counts what its own connections met.
thread_local quint64 failedFiles = 0;
thread_local quint64 engineErrors = 0;
thread_local quint64 uncertainCommits = 0;
thread_local QString lastEngineError;
thread_local FailedFile lastFailedFile;

// Each thread waits with its own notice: a connection opened on another thread
// never calls the one the windows' thread installed.
thread_local WaitNotice waitNotice;
thread_local PreparationNotice preparationNotice;
thread_local CheckNotice checkNotice;

}  // namespace

quint64 FailedFiles() { return failedFiles; }

quint64 EngineErrors() { return engineErrors; }

FailedFile LastFailedFile() { return lastFailedFile; }

quint64 UncertainCommits() { return uncertainCommits; }

QString LastEngineError() { return lastEngineError; }

WaitNotice SetWaitNotice(WaitNotice notice) { return std::exchange(waitNotice, std::move(notice)); }

PreparationNotice SetPreparationNotice(PreparationNotice notice) {
    return std::exchange(preparationNotice, std::move(notice));
}

CheckNotice SetCheckNotice(CheckNotice notice) { return std::exchange(checkNotice, std::move(notice)); }

namespace detail {

void NoteFailedFile(const QString& file, const QString& detail, FileFailure failure, bool uncertain) {
    lastFailedFile = {file, detail, failure, uncertain};
    ++failedFiles;
}

void NoteUncertainCommit() { ++uncertainCommits; }

void NoteEngineError(long native, const QString& description) {
    ++engineErrors;
    lastEngineError = QString::number(native) + QStringLiteral(" : ") + description;
}

// Calls the notice, at most about ten times a second unless `now`, and never
// from inside itself. `Tag` gives each kind of notice its own clock.
struct WaitTag;
struct PreparationTag;
struct CheckTag;
template <typename Tag, typename Notice, typename... Args>
void CallThrottled(const Notice& notice, bool now, const Args&... args) {
    static thread_local QElapsedTimer lastShown;
    static thread_local bool inside = false;
    if (inside || (!now && lastShown.isValid() && lastShown.elapsed() < 100)) return;
    if (!notice) return;
    // A copy: the notice may replace itself while it runs.
    const Notice call = notice;
    lastShown.start();
    inside = true;
    call(args...);
    inside = false;
}

void NotifyWait(qint64 waitedMs, qint64 remainingMs) {
    if (waitedMs < 1000) return;
    CallThrottled<WaitTag>(waitNotice, false, waitedMs, remainingMs);
}

void NotifyPreparation(const QString& workstation, qint64 elapsedMs) {
    CallThrottled<PreparationTag>(preparationNotice, elapsedMs == 0, workstation, elapsedMs);
}

void NotifyCheck(qint64 elapsedMs) { CallThrottled<CheckTag>(checkNotice, elapsedMs == 0, elapsedMs); }

}  // namespace detail
}  // namespace ado
