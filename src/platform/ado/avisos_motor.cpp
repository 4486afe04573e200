#include "platform/ado/avisos_motor.h"

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <mutex>
#include <utility>

namespace ado {
namespace {

std::atomic<quint64> danos{0};
std::atomic<quint64> errores{0};
thread_local QString ultimoError;
// The last damage met, on whichever thread (a connection opened ahead meets it on
// its own): read and written under a lock.
std::mutex danadaLock;
BaseDanada ultimaDanada;

// Each thread waits with its own notice: a connection opened on another thread
// never calls the one the windows' thread installed.
thread_local AvisoEspera aviso;

}  // namespace

quint64 ErroresBaseDanada() { return danos.load(); }

quint64 ErroresMotor() { return errores.load(); }

BaseDanada UltimaBaseDanada() {
    const std::lock_guard<std::mutex> lock(danadaLock);
    return ultimaDanada;
}

QString UltimoErrorMotor() { return ultimoError; }

AvisoEspera PonerAvisoEspera(AvisoEspera nuevo) { return std::exchange(aviso, std::move(nuevo)); }

namespace detail {

void NotarBaseDanada(const QString& archivo, const QString& detalle) {
    {
        const std::lock_guard<std::mutex> lock(danadaLock);
        ultimaDanada = {archivo, detalle};
    }
    ++danos;
}

void NotarErrorMotor(long nativo, const QString& descripcion) {
    ++errores;
    ultimoError = QString::number(nativo) + QStringLiteral(" : ") + descripcion;
}

void AvisarEspera(qint64 esperadoMs, qint64 restanteMs) {
    if (esperadoMs < 1000) return;
    static thread_local QElapsedTimer ultimo;
    static thread_local bool dentro = false;
    if (dentro || (ultimo.isValid() && ultimo.elapsed() < 100)) return;
    if (!aviso) return;
    // A copy: the notice may replace itself while it runs.
    const AvisoEspera llamar = aviso;
    ultimo.start();
    dentro = true;
    llamar(esperadoMs, restanteMs);
    dentro = false;
}

}  // namespace detail
}  // namespace ado
