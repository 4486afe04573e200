#include "app/mensaje_error.h"

#include "app/seams.h"
#include "data/db_dll.h"
#include "data/sql_text.h"
#include "platform/ado/ado.h"
#include "platform/vb/interaction.h"
#include "shared_library/base_danada.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"
#include "shared_library/vkerr_log.h"

#include <QDateTime>
#include <optional>

namespace ModGlobal {
QString RutaLogErrores() {
    const Seams* s = seams.load(std::memory_order_acquire);
    QString folder = s ? s->carpetaLogErrores().trimmed() : QString();
    if (folder.isEmpty()) folder = libSistema().CarpetaPredeterminada();
    if (folder.isEmpty()) return {};
    return libUtil().RutaConBarra(folder) + QStringLiteral("VKERR.LOG");
}

int MensajeError(const vb::VbError& error, const QVariant& Botones, const QVariant& Rutina) {
    const vb::VbError handed = error;  // read before anything else runs
    const QString path = RutaLogErrores();
    std::optional<VkErrLog::Archivo> log;  // opened, and created when missing, before the box shows
    if (!path.isEmpty()) log.emplace(path);
    const std::optional<QString> rutina = Rutina.isValid() ? std::optional<QString>(Rutina.toString()) : std::nullopt;
    QString mensaje = VkErrLog::TextoMensaje(handed.Number, data::OcultarClave(handed.Description));
    const QString titulo = VkErrLog::Titulo(handed.Source, rutina, 2);
    if (handed.Number == 0) return 0;
    const int botones = Botones.isValid() ? Botones.toInt() : vb::vbAbortRetryIgnore + vb::vbCritical;
    // A damaged file or a failing disk is told in the program's own box, and the
    // procedure left; the log keeps the error in its own words, the first of the
    // action with the file and what failed.
    QString registro = mensaje;
    const bool danada = BaseDanada::Reportar(handed, registro);
    const int respuesta = danada ? int(vb::vbAbort) : vb::MsgBox(mensaje, botones, titulo);
    if (danada) mensaje = registro;
    if (log && !mensaje.isEmpty())
        log->Escribir(VkErrLog::Linea(QDateTime::currentDateTime(), rutina, mensaje, respuesta));
    return respuesta;
}

namespace {
constexpr long kEsperaAgotada = 1222;  // the engine's "Lock request time out period exceeded."
}  // namespace

bool EsEsperaAgotada(const QString& listado) {
    for (const QString& linea : listado.split(QStringLiteral("\r\n")))
        if (linea.startsWith(QString::number(kEsperaAgotada) + QStringLiteral(" :"))) return true;
    return false;
}

QString ListadoErrores(const ado::Errors& errores) {
    QString listado;
    for (const ado::Error& e : errores.items())
        listado += QString::number(e.NativeError) + QStringLiteral(" : ") + e.Description + QStringLiteral("\r\n");
    return listado;
}

void AvisarEsperaAgotada(const QString& consecuencia, const QString& detalle, const QString& rutina) {
    const QString path = RutaLogErrores();
    std::optional<VkErrLog::Archivo> log;
    if (!path.isEmpty()) log.emplace(path);
    const QString texto =
        QStringLiteral("Otro puesto mantiene bloqueada la base de datos y el tiempo de espera (%1 segundos) se agotó.")
            .arg(gDB().gCnn.CommandTimeout()) +
        (consecuencia.isEmpty() ? QString() : QLatin1Char(' ') + consecuencia);
    const int respuesta = vb::MsgBox(texto, vb::vbCritical + vb::vbOKOnly, QStringLiteral("Aviso al Operador!"));
    if (log) log->Escribir(VkErrLog::Linea(QDateTime::currentDateTime(), rutina, texto + QLatin1Char(' ') + detalle.trimmed(), respuesta));
}

}  // namespace ModGlobal
