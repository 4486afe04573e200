#pragma once
// A small synchronous HTTP client over QNetworkAccessManager. Each call runs a
// local event loop until the reply is complete, so callers stay synchronous; user
// input is held back meanwhile, unless the caller shows a wait of its own. Every
// request has a time-out (no data moving for that long ends it) and a limit on the
// size of the reply.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkReply;

namespace http {

// The source and the numbers of the errors that the client raises (result codes
// read as negative numbers).
inline const QString kOrigen = QStringLiteral("ClienteHttp");
inline constexpr long kNoResuelto = -2147012889;       // the host name does not resolve
inline constexpr long kNoConecta = -2147012867;        // the connection cannot be made
inline constexpr long kTiempoAgotado = -2147012894;
inline constexpr long kDemasiadoGrande = -2147024882;
inline constexpr long kRespuestaInvalida = -2147012866; // the server's answer is not HTTP
inline constexpr long kFallaGeneral = -2147467259;

struct Respuesta {
    int estado = 0;           // the HTTP status code
    QByteArray cuerpo;        // the body as received
    QByteArray tipoContenido; // the Content-Type header
    // The body decoded as text: by the charset of the Content-Type, else by a byte
    // order mark, else as UTF-8.
    QString Texto() const;
};

class ClienteHttp {
public:
    static constexpr int kTiempoPorDefecto = 30000;          // milliseconds
    static constexpr qint64 kTamanoMaximo = 16 * 1024 * 1024;  // bytes

    explicit ClienteHttp(int tiempoMaximoMs = kTiempoPorDefecto, qint64 tamanoMaximo = kTamanoMaximo);

    // A wait that the caller shows while a request runs: called with the reply when
    // the wait begins, it returns what it showed, which is destroyed when the reply
    // ends. It may abort the reply. The operator's input is processed meanwhile, so
    // the wait must be modal.
    using Espera = std::function<std::unique_ptr<QObject>(QNetworkReply& reply)>;
    void PonerEspera(Espera espera) { espera_ = std::move(espera); }

    // GET of the address. The status is not judged here. A failure of the
    // transport (no connection, unknown host, time-out, a reply over the size
    // limit, an address that is not http or https) raises vb::VbError.
    Respuesta Get(const QUrl& direccion) const;

    // Downloads the address into the file `nombre` of the folder `carpeta`: the
    // body is written under a temporary name in that folder and takes the file's
    // name only when it is complete. True when the file was written. A name that
    // is not a plain file name, a failed transfer or an HTTP status of 400 or
    // more writes nothing and gives False.
    bool DescargarArchivo(const QUrl& direccion, const QString& carpeta, const QString& nombre) const;

private:
    int tiempoMaximoMs_;
    qint64 tamanoMaximo_;
    Espera espera_;
};

// True for a name that stays inside its folder: not empty, not "." or "..", and
// without "/" or "\".
bool EsNombreDeArchivo(const QString& nombre);

}  // namespace http
