/*
 * Get and DescargarArchivo each make their own QNetworkAccessManager and go through Enviar. Enviar
 * sends a GET with the transfer time-out, aborts it when the download passes the size limit, and
 * blocks in a local event loop until the reply ends. Get turns transport failures into vb::VbError
 * numbers through ErrorDeTransporte and returns status, type and body. DescargarArchivo answers
 * only true or false. Respuesta::Texto picks a decoder from the Content-Type's charset.
 */
#include "articles/cliente_http.h"

#include "platform/vb/cp1252.h"
#include "platform/vb/vb_error.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStringDecoder>
#include <memory>
#include <optional>

namespace http {
namespace {

// The size flag is tested first: the abort that the limit causes ends the reply as cancelled,
// which the switch below would otherwise report as a time-out.
vb::VbError ErrorDeTransporte(QNetworkReply::NetworkError error, const QString& detalle, bool excedido) {
    if (excedido) return vb::VbError(kDemasiadoGrande, QStringLiteral("La respuesta del servidor es demasiado grande"), kOrigen);
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return vb::VbError(kNoResuelto, QStringLiteral("No se encontro el servidor (nombre o direccion desconocidos)"),
                           kOrigen);
    case QNetworkReply::ConnectionRefusedError:
        return vb::VbError(kNoConecta, QStringLiteral("No se pudo establecer una conexion con el servidor"), kOrigen);
    // The server was reached: what came back, if anything, was no answer.
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return vb::VbError(kRespuestaInvalida, QStringLiteral("El servidor no dio una respuesta valida"), kOrigen);
    case QNetworkReply::TimeoutError:
    // A cancelled reply reads as a time-out, and so does one that the caller's wait aborted.
    case QNetworkReply::OperationCanceledError:
        return vb::VbError(kTiempoAgotado, QStringLiteral("El servidor no respondio a tiempo"), kOrigen);
    // Any other failure keeps the reply's own error text.
    default: return vb::VbError(kFallaGeneral, detalle, kOrigen);
    }
}

// Owns the reply for the caller. excedido is set by the progress handler when the size limit
// stopped the download.
struct Transferencia {
    std::unique_ptr<QNetworkReply> reply;
    bool excedido = false;
};

// Sends a GET and waits for its end in a local event loop, behind the caller's
// wait when there is one.
Transferencia Enviar(QNetworkAccessManager& red, const QUrl& direccion, int tiempoMaximoMs, qint64 tamanoMaximo,
                     const ClienteHttp::Espera& espera) {
    QNetworkRequest pedido(direccion);
    pedido.setTransferTimeout(tiempoMaximoMs);
    Transferencia t;
    t.reply.reset(red.get(pedido));
    QNetworkReply* reply = t.reply.get();
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&t, reply, tamanoMaximo](qint64 recibidos, qint64 total) {
        // The announced total stops the download before the data arrives. With the 16 MiB default,
        // a reply declaring 20 MiB is aborted at its first progress signal; an unknown total is -1
        // and never trips the check.
        if (recibidos > tamanoMaximo || total > tamanoMaximo) {
            t.excedido = true;
            reply->abort();
        }
    });
    // A reply can already be finished here, and its finished signal will not come again, so
    // waiting on it would never end. The same check is repeated after the wait is shown, because
    // the wait may abort the reply or the reply may end meanwhile.
    if (!reply->isFinished()) {
        QEventLoop bucle;
        QObject::connect(reply, &QNetworkReply::finished, &bucle, &QEventLoop::quit);
        // What the wait showed lives until the end of this block, so it is destroyed once the loop
        // has returned.
        const std::unique_ptr<QObject> visible = espera ? espera(*reply) : nullptr;
        if (!reply->isFinished())
            bucle.exec(visible ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    }
    return t;
}

bool EsDireccionWeb(const QUrl& direccion) {
    const QString esquema = direccion.scheme().toLower();
    return direccion.isValid() && (esquema == QLatin1String("http") || esquema == QLatin1String("https"));
}

// Takes the charset parameter, without quotes and in lower case: "text/html; Charset=\"UTF-8\""
// gives "utf-8". Without the parameter the result is empty.
QByteArray Charset(const QByteArray& tipoContenido) {
    for (const QByteArray& parte : tipoContenido.split(';')) {
        const QByteArray p = parte.trimmed();
        if (p.toLower().startsWith("charset=")) {
            QByteArray valor = p.mid(8).trimmed();
            if (valor.startsWith('"') && valor.endsWith('"') && valor.size() >= 2) valor = valor.mid(1, valor.size() - 2);
            return valor.toLower();
        }
    }
    return {};
}

}  // namespace

QString Respuesta::Texto() const {
    const QByteArray charset = Charset(tipoContenido);
    // These four names are all decoded through the code page 1252 table.
    if (charset == "windows-1252" || charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii")
        return vb::FromCp1252(cuerpo);
    std::optional<QStringConverter::Encoding> codificacion;
    if (!charset.isEmpty()) codificacion = QStringConverter::encodingForName(charset.constData());
    // An empty or unknown charset falls back to a byte order mark; with no mark either, value_or
    // picks UTF-8.
    if (!codificacion) codificacion = QStringConverter::encodingForData(cuerpo);
    QStringDecoder decodificador(codificacion.value_or(QStringConverter::Utf8));
    return decodificador.decode(cuerpo);
}

ClienteHttp::ClienteHttp(int tiempoMaximoMs, qint64 tamanoMaximo)
    : tiempoMaximoMs_(tiempoMaximoMs), tamanoMaximo_(tamanoMaximo) {}

Respuesta ClienteHttp::Get(const QUrl& direccion) const {
    if (!EsDireccionWeb(direccion))
        throw vb::VbError(kFallaGeneral, QStringLiteral("La direccion no es valida: ") + direccion.toString(), kOrigen);
    QNetworkAccessManager red;
    const Transferencia t = Enviar(red, direccion, tiempoMaximoMs_, tamanoMaximo_, espera_);
    if (t.excedido || t.reply->error() != QNetworkReply::NoError) {
        // An HTTP error status still carries its page: only transport failures raise.
        const QVariant estado = t.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An HTTP error such as 404 also sets the reply's error, but it has a status, so the page
        // is returned. Only a reply without any status, or one stopped by the size limit, raises.
        if (t.excedido || !estado.isValid()) throw ErrorDeTransporte(t.reply->error(), t.reply->errorString(), t.excedido);
    }
    Respuesta respuesta;
    // A reply without a status gives 0.
    respuesta.estado = t.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    respuesta.tipoContenido = t.reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    respuesta.cuerpo = t.reply->readAll();
    return respuesta;
}

bool ClienteHttp::DescargarArchivo(const QUrl& direccion, const QString& carpeta, const QString& nombre) const {
    // Both the name and the address are checked before any request goes out.
    if (!EsNombreDeArchivo(nombre) || !EsDireccionWeb(direccion)) return false;
    QNetworkAccessManager red;
    const Transferencia t = Enviar(red, direccion, tiempoMaximoMs_, tamanoMaximo_, espera_);
    const int estado = t.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any transport failure, an oversize reply or a status of 400 or more leaves nothing on disk.
    if (t.excedido || t.reply->error() != QNetworkReply::NoError || estado >= 400) return false;
    QSaveFile archivo(QDir(carpeta).filePath(nombre));
    if (!archivo.open(QIODevice::WriteOnly)) return false;
    const QByteArray datos = t.reply->readAll();
    // A short write or a failed commit gives false, and QSaveFile then leaves the target file
    // untouched.
    return archivo.write(datos) == datos.size() && archivo.commit();
}

bool EsNombreDeArchivo(const QString& nombre) {
    // "." and ".." would name the folder or its parent, and a separator would leave the folder.
    return !nombre.isEmpty() && nombre != QLatin1String(".") && nombre != QLatin1String("..") &&
           !nombre.contains(QLatin1Char('/')) && !nombre.contains(QLatin1Char('\\'));
}

}  // namespace http
