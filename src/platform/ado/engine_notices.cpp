#include "platform/ado/engine_notices.h"

#include <QElapsedTimer>
#include <QString>
#include <utility>

namespace ado {
namespace {

// Each thread counts what its own connections met.
thread_local quint64 danos = 0;
thread_local quint64 errores = 0;
thread_local quint64 inciertas = 0;
thread_local QString ultimoError;
thread_local FailedFile ultimaDanada;

// Each thread waits with its own notice: a connection opened on another thread
// never calls the one the windows' thread installed.
thread_local WaitNotice aviso;

}  // namespace

quint64 FailedFiles() { return danos; }

quint64 EngineErrors() { return errores; }

FailedFile LastFailedFile() { return ultimaDanada; }

quint64 UncertainCommits() { return inciertas; }

QString LastEngineError() { return ultimoError; }

WaitNotice SetWaitNotice(WaitNotice nuevo) { return std::exchange(aviso, std::move(nuevo)); }

namespace detail {

void NoteFailedFile(const QString& file, const QString& detail, FileFailure failure, bool uncertain) {
    ultimaDanada = {file, detail, failure, uncertain};
    ++danos;
}

void NoteUncertainCommit() { ++inciertas; }

void NoteEngineError(long native, const QString& description) {
    ++errores;
    ultimoError = QString::number(native) + QStringLiteral(" : ") + description;
}

void NotifyWait(qint64 waitedMs, qint64 remainingMs) {
    if (waitedMs < 1000) return;
    static thread_local QElapsedTimer ultimo;
    static thread_local bool dentro = false;
    if (dentro || (ultimo.isValid() && ultimo.elapsed() < 100)) return;
    if (!aviso) return;
    // A copy: the notice may replace itself while it runs.
    const WaitNotice llamar = aviso;
    ultimo.start();
    dentro = true;
    llamar(waitedMs, remainingMs);
    dentro = false;
}

}  // namespace detail
}  // namespace ado
