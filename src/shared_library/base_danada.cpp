#include "shared_library/base_danada.h"

#include "platform/ado/avisos_motor.h"
#include "platform/vb/interaction.h"

#include <QString>

namespace BaseDanada {
namespace {

// ado::ErroresBaseDanada() when the damage was last told.
quint64& vistas() {
    static quint64 n = 0;
    return n;
}

// ado::ErroresBaseDanada() when the program started (or a test reset it).
quint64& inicial() {
    static quint64 n = 0;
    return n;
}

}  // namespace

void Avisar() {
    vistas() = ado::ErroresBaseDanada();
    const ado::BaseDanada danada = ado::UltimaBaseDanada();
    vb::MsgBox(QStringLiteral("La base de datos \"%1\" está dañada: una lectura falló con \"%2\".\r\n\r\nNo se ha "
                              "grabado nada. No siga grabando en esta base: avise al administrador para que la "
                              "verifique con \"mvpagos-db check %1\" y, si hace falta, restaure su última copia de "
                              "seguridad.")
                   .arg(danada.archivo, danada.detalle),
               vb::vbCritical + vb::vbOKOnly, QStringLiteral("Base de datos dañada"));
}

void AvisarPendiente() {
    if (ado::ErroresBaseDanada() != vistas()) Avisar();
}

bool Reportar(const vb::VbError& error) {
    const quint64 danos = ado::ErroresBaseDanada();
    if (danos != vistas()) {
        Avisar();
        return true;
    }
    return danos != inicial() &&
           (error.Number == vb::adErrObjectClosed || error.Number == vb::adErrInvalidConnection);
}

void Reset() { vistas() = inicial() = ado::ErroresBaseDanada(); }

}  // namespace BaseDanada
