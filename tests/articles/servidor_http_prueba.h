#pragma once
// Test helper (for test programs only): an HTTP server on 127.0.0.1 and a port
// the system picks. It runs on the test's thread and is served by the client's
// own wait loop. Every request gets the reply set last; the request targets are
// recorded.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

namespace articlestest {

class ServidorHttpPrueba {
public:
    struct Respuesta {
        int estado = 200;
        QByteArray tipo = "application/json; charset=utf-8";
        QByteArray cuerpo;
        bool callar = false;  // accept the request and never answer
        QByteArray crudo;     // when set, these bytes are sent instead of an HTTP answer
    };

    ServidorHttpPrueba() {
        servidor_.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&servidor_, &QTcpServer::newConnection, &servidor_, [this] {
            while (QTcpSocket* socket = servidor_.nextPendingConnection()) Atender(socket);
        });
    }

    bool escuchando() const { return servidor_.isListening(); }
    // "http://127.0.0.1:<port>" followed by the path.
    QString Direccion(const QString& ruta = {}) const {
        return QStringLiteral("http://127.0.0.1:%1").arg(servidor_.serverPort()) + ruta;
    }
    void Responder(Respuesta respuesta) { respuesta_ = std::move(respuesta); }
    // The request targets (path and query, as sent) in order.
    const QList<QByteArray>& pedidos() const { return pedidos_; }

private:
    void Atender(QTcpSocket* socket) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto recibido = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, recibido] {
            recibido->append(socket->readAll());
            if (!recibido->contains("\r\n\r\n")) return;
            const QList<QByteArray> linea = recibido->left(recibido->indexOf("\r\n")).split(' ');
            pedidos_.append(linea.value(1));
            recibido->clear();
            if (respuesta_.callar) return;
            if (!respuesta_.crudo.isEmpty()) {
                socket->write(respuesta_.crudo);
                socket->disconnectFromHost();
                return;
            }
            socket->write("HTTP/1.1 " + QByteArray::number(respuesta_.estado) + " X\r\nContent-Type: " +
                          respuesta_.tipo + "\r\nContent-Length: " + QByteArray::number(respuesta_.cuerpo.size()) +
                          "\r\nConnection: close\r\n\r\n" + respuesta_.cuerpo);
            socket->disconnectFromHost();
        });
    }

    QTcpServer servidor_;
    Respuesta respuesta_;
    QList<QByteArray> pedidos_;
};

}  // namespace articlestest
