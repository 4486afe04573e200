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
thread_local BaseDanada ultimaDanada;

// Each thread waits with its own notice: a connection opened on another thread
// never calls the one the windows' thread installed.
thread_local AvisoEspera aviso;

}  // namespace

quint64 ErroresBaseDanada() { return danos; }

quint64 ErroresMotor() { return errores; }

BaseDanada UltimaBaseDanada() { return ultimaDanada; }

quint64 GrabacionesInciertas() { return inciertas; }

QString UltimoErrorMotor() { return ultimoError; }

AvisoEspera PonerAvisoEspera(AvisoEspera nuevo) { return std::exchange(aviso, std::move(nuevo)); }

namespace detail {

void NotarBaseDanada(const QString& archivo, const QString& detalle, FallaArchivo falla, bool incierta) {
    ultimaDanada = {archivo, detalle, falla, incierta};
    ++danos;
}

void NotarGrabacionIncierta() { ++inciertas; }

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
