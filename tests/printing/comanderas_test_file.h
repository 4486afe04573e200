#pragma once
// Test helper (test programs only): order-printer records laid out as the
// suite's set-up program writes them, and the file of the program folder.
#include "platform/vb/cp1252.h"
#include "platform/vb/vb_error.h"
#include "printing/comanderas.h"
#include "shared_library/lib_sistema.h"

#include <QFile>
#include <QList>

namespace comanderatest {

// This workstation as the records name it.
inline QString PuestoActual() { return libSistema().NombreEquipo() + QLatin1Char('|') + libSistema().UsuarioWindows(); }

// A record of this workstation for `impresora` on `puerto`, every flag off.
inline RegistroComandera Registro(const QString& impresora, const QString& puerto = QStringLiteral("COM1")) {
    RegistroComandera r;
    r.Puesto = PuestoActual();
    r.Impresora = impresora;
    r.Puerto = puerto;
    return r;
}

// The 910 bytes of a record; every field filled up with `relleno`.
inline QByteArray Bytes(const RegistroComandera& r, char relleno = ' ') {
    QByteArray bytes;
    for (const CampoComandera& c : kCamposComandera) bytes += vb::ToCp1252Fixed(r.*c.campo, c.ancho, relleno);
    return bytes;
}

// Writes "Comanderas.cfg" in the program folder: the records, then `cola`.
inline void EscribirComanderas(const QList<QByteArray>& registros, const QByteArray& cola = {}) {
    QFile f(ModGlobal::RutaComanderas());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw vb::VbError(vb::E_FAIL, f.fileName());
    for (const QByteArray& r : registros) f.write(r);
    f.write(cola);
}

}  // namespace comanderatest
