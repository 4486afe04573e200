#include "shared_library/vkerr_log.h"

#include "platform/files/own_files.h"
#include "platform/vb/cp1252.h"

#include <fcntl.h>
#include <unistd.h>

namespace VkErrLog {

QString TextoMensaje(long numero, const QString& descripcion) {
    return QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(numero) + QStringLiteral(") ") +
           descripcion.trimmed();
}

QString Titulo(const QString& origen, const std::optional<QString>& rutina, int aviso) {
    QString title = origen;
    if (rutina) title += QStringLiteral(" - ") + *rutina;
    return title + QStringLiteral(" Aviso al operador!!! - ") + QString::number(aviso) + QLatin1Char(' ');
}

QString PalabraRespuesta(int respuesta) {
    switch (respuesta) {
        case 4: return QStringLiteral("Reintentar");
        case 5: return QStringLiteral("Ignorar");
        case 3: return QStringLiteral("Abortar");
        case 2: return QStringLiteral("Cancelar");
        case 6: return QStringLiteral("Sí");
        case 7: return QStringLiteral("No");
        default: return {};
    }
}

namespace {
// A field of a line: every line break in it (CR LF, CR, LF, and the other
// characters that end a line) read as one blank, so that a report is one line
// whatever its words hold.
QString EnUnaLinea(const QString& campo) {
    QString out;
    out.reserve(campo.size());
    for (qsizetype i = 0; i < campo.size(); ++i) {
        const char16_t c = campo[i].unicode();
        const bool fin = c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
        if (!fin) {
            out += campo[i];
            continue;
        }
        if (c == u'\r' && i + 1 < campo.size() && campo[i + 1] == QLatin1Char('\n')) ++i;
        out += QLatin1Char(' ');
    }
    return out;
}
}  // namespace

QString Linea(const QDateTime& momento, const std::optional<QString>& rutina, const QString& mensaje, int respuesta) {
    const QString routinePart = rutina ? EnUnaLinea(QStringLiteral(" - ") + *rutina).trimmed() : QString();
    return momento.toString(QStringLiteral("MM-dd-yyyy HH:mm:ss")) + QStringLiteral(" Rutina: ") + routinePart +
           QStringLiteral(" Mensaje ") + EnUnaLinea(mensaje).trimmed() + QStringLiteral(" Respondió : ") +
           PalabraRespuesta(respuesta);
}

namespace {
// A log with a second name gets a copy of its own up to this size.
constexpr qint64 kMaximoCopia = 64 * 1024 * 1024;
}  // namespace

Archivo::Archivo(const QString& ruta, mode_t modo)
    : fd_(files::OpenSeparating(ruta, O_WRONLY | O_APPEND, modo, kMaximoCopia)) {
    if (fd_ < 0) files::NotifyRefusal(ruta, QStringLiteral("Los errores no se anotan en él."));
}

Archivo::~Archivo() {
    if (fd_ >= 0) ::close(fd_);
}

bool Archivo::Escribir(const QString& linea) {
    if (fd_ < 0) return false;
    return files::WriteAll(fd_, vb::ToCp1252(linea) + "\r\n");
}

}  // namespace VkErrLog
