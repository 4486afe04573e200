#include "data/db_dll_connection.h"

#include "platform/ado/engine.h"
#include "platform/ado/sqlite_admin.h"

namespace data {
namespace {

// The lock time-out the server reports.
constexpr long kTiempoDeBloqueo = 1222;

}  // namespace

std::optional<QString> MensajeBaseRetenida(const ado::Errors& errores, const QString& cadena, int espera) {
    const QMap<QString, QString> atributos = ado::ParseConnectionString(cadena);
    if (!ado::IsEmbeddedServer(atributos.value(QStringLiteral("server")))) return std::nullopt;
    bool retenida = false;
    for (const ado::Error& e : errores.items()) {
        retenida = retenida || e.NativeError == kTiempoDeBloqueo || e.Falla == ado::FallaArchivo::Retenida;
    }
    if (!retenida) return std::nullopt;
    const QString base = atributos.value(QStringLiteral("database")).trimmed();
    const QString archivo = ado::sqlite::DatabaseFile(base);
    const QString segundos = espera == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(espera);
    return QStringLiteral("No se pudo abrir la base de datos \"%1\": otro programa la tiene tomada para sí solo, por "
                          "ejemplo una restauración de una copia de seguridad (\"mvpagos-db restore\"), y no la "
                          "liberó en %2.")
               .arg(archivo.isEmpty() ? base : archivo, segundos) +
           QStringLiteral("\r\n\r\nNo es un problema del usuario ni de la contraseña: espere a que ese programa "
                          "termine y vuelva a iniciar el programa.");
}

}  // namespace data
