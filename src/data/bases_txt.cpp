#include "data/bases_txt.h"

#include "platform/files/own_files.h"
#include "platform/vb/cp1252.h"
#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_util.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>

namespace {

// The list holds a line per connection: one larger than this is not read, nor
// copied when it has a second name.
constexpr qint64 kMaximoBases = 4 * 1024 * 1024;

// The platform's error 75; the operator is told once which file and why.
vb::VbError ErrorAcceso(const QString& ruta, const QString& motivo, const QString& consecuencia) {
    files::Notify(ruta, QStringLiteral("No se usa el archivo de conexiones %1: %2. %3")
                                    .arg(QDir::toNativeSeparators(ruta), motivo, consecuencia));
    return vb::VbError(75, QStringLiteral("Path/File access error"), ruta);
}

const QString& NoSeRegistra() {
    static const QString texto = QStringLiteral("Las conexiones no se registran en él.");
    return texto;
}

}  // namespace

namespace LBM_Common {

QString gArchivoBases;
QString gPuertoBases;

void GrabarConexion(const QString& nombre, const QString& base1, const QString& base2, const QString& valorCodificar,
                    const QString& servidor, const QString& instancia, bool oracle) {
    QString sufijo;
    if (!instancia.trimmed().isEmpty())
        sufijo = QLatin1Char('/') + instancia + QLatin1Char(':') + gPuertoBases;
    else if (!gPuertoBases.trimmed().isEmpty())
        sufijo = QLatin1Char(':') + gPuertoBases;
    const QString textoServidor = oracle ? QLatin1Char('#') + servidor : servidor;
    if (gArchivoBases.trimmed().isEmpty()) gArchivoBases = data::RutaArchivoBases();

    const QString linea = nombre.trimmed() + QLatin1Char(',') + base1.trimmed() + QLatin1Char(',') + base2.trimmed() +
                          QLatin1Char(',') + libUtil().Codificar(valorCodificar).trimmed() + QLatin1Char(',') +
                          textoServidor.trimmed() + sufijo + QStringLiteral("\r\n");
    // Never written through a link or a second name of another file: a list with a
    // second name first gets a copy of its own.
    QFile archivo;
    const QByteArray bytes = vb::ToCp1252(linea);
    const int fd = files::OpenSeparating(gArchivoBases, O_WRONLY | O_APPEND, 0666, kMaximoBases);
    if (fd < 0) throw ErrorAcceso(gArchivoBases, files::Reason(), NoSeRegistra());
    if (!archivo.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle) ||
        archivo.write(bytes) != bytes.size() || !archivo.flush())
        throw ErrorAcceso(gArchivoBases, archivo.errorString(), NoSeRegistra());
}

}  // namespace LBM_Common

namespace data {

QString RutaArchivoBases() { return libUtil().RutaConBarra(vb::AppPath()) + QStringLiteral("BASES.TXT"); }

namespace {

bool esFinDeLinea(QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); }

// Reads one field from `pos` and moves past its separator. `finDeLinea` tells
// whether the separator was a line end (or the end of the text).
QString leerCampo(const QString& texto, qsizetype& pos, bool& finDeLinea) {
    const qsizetype fin = texto.size();
    while (pos < fin && (texto[pos] == QLatin1Char(' ') || texto[pos] == QLatin1Char('\t'))) ++pos;
    QString campo;
    if (pos < fin && texto[pos] == QLatin1Char('"')) {
        const qsizetype cierre = texto.indexOf(QLatin1Char('"'), pos + 1);
        const qsizetype hasta = cierre < 0 ? fin : cierre;
        campo = texto.mid(pos + 1, hasta - pos - 1);
        pos = cierre < 0 ? fin : cierre + 1;
        while (pos < fin && texto[pos] != QLatin1Char(',') && !esFinDeLinea(texto[pos])) ++pos;
    } else {
        const qsizetype inicio = pos;
        while (pos < fin && texto[pos] != QLatin1Char(',') && !esFinDeLinea(texto[pos])) ++pos;
        campo = texto.mid(inicio, pos - inicio);
        while (campo.endsWith(QLatin1Char(' ')) || campo.endsWith(QLatin1Char('\t'))) campo.chop(1);
    }
    finDeLinea = pos >= fin || esFinDeLinea(texto[pos]);
    if (pos < fin) {
        if (texto[pos] == QLatin1Char('\r') && pos + 1 < fin && texto[pos + 1] == QLatin1Char('\n')) ++pos;
        ++pos;
    }
    return campo;
}

}  // namespace

LecturaBases LeerRegistrosBases(const QByteArray& contenido) {
    const QString texto = vb::FromCp1252(contenido);
    LecturaBases lectura;
    qsizetype pos = 0;
    while (pos < texto.size()) {
        QStringList registro;
        bool finDeLinea = true;
        while (registro.size() < 5) {
            // A field that would begin at the end of the text after a line end is past the end.
            if (pos >= texto.size() && finDeLinea) break;
            registro << leerCampo(texto, pos, finDeLinea);
        }
        if (registro.size() < 5) {
            lectura.incompleto = true;
            break;
        }
        lectura.registros << registro;
    }
    return lectura;
}

LecturaBases LeerArchivoBases(const QString& ruta) {
    const files::Reading lectura = files::Read(ruta, kMaximoBases);
    if (lectura.state == files::Reading::Missing)
        throw vb::VbError(vb::kFileNotFound, QStringLiteral("File not found"), ruta);
    if (!lectura.wasRead())
        throw ErrorAcceso(ruta, lectura.reason, QStringLiteral("La lista de conexiones queda vacía."));
    return LeerRegistrosBases(lectura.bytes);
}

vb::VbError ErrorFinDeArchivo(const QString& ruta) {
    return vb::VbError(62, QStringLiteral("Input past end of file"), ruta);
}

}  // namespace data
