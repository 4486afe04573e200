#include "platform/ado/avisos_motor.h"

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <mutex>

namespace ado {
namespace {

std::atomic<quint64> danos{0};
std::atomic<quint64> errores{0};
thread_local QString ultimoError;
// The last damage met, on whichever thread (a connection opened ahead meets it on
// its own): read and written under a lock.
std::mutex danadaLock;
BaseDanada ultimaDanada;

// The notice is installed on one thread and called on whichever thread waits:
// it is read and replaced under a lock, and called outside it on a copy.
std::mutex avisoLock;
AvisoEspera& aviso() {
    static AvisoEspera a;
    return a;
}

}  // namespace

quint64 ErroresBaseDanada() { return danos.load(); }

quint64 ErroresMotor() { return errores.load(); }

BaseDanada UltimaBaseDanada() {
    const std::lock_guard<std::mutex> lock(danadaLock);
    return ultimaDanada;
}

QString UltimoErrorMotor() { return ultimoError; }

AvisoEspera PonerAvisoEspera(AvisoEspera nuevo) {
    const std::lock_guard<std::mutex> lock(avisoLock);
    AvisoEspera anterior = std::move(aviso());
    aviso() = std::move(nuevo);
    return anterior;
}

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
    AvisoEspera llamar;
    {
        const std::lock_guard<std::mutex> lock(avisoLock);
        llamar = aviso();
    }
    if (!llamar) return;
    ultimo.start();
    dentro = true;
    llamar(esperadoMs, restanteMs);
    dentro = false;
}

}  // namespace detail
}  // namespace ado
