/*
 * Drives ClienteHttp against ServidorHttpPrueba, a local server whose next answer is set with
 * Responder and which records each requested path and query in pedidos. Get returns the status and
 * the raw body whatever the status, and raises a VbError for transport failures. Respuesta::Texto
 * decodes the body by the charset in its content type. DescargarArchivo writes the body to a named
 * file in a folder. It answers false on an error status, an over-large body, or a name that leaves
 * the folder, keeping any file already there and leaving no other file behind.
 */
#include "articles/cliente_http.h"

#include "articles/servidor_http_prueba.h"
#include "platform/vb/vb_error.h"
#include "testsupport/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using articlestest::ServidorHttpPrueba;
using http::ClienteHttp;

// Returns the number of the VbError that Get raises, or 0 when Get returns.
long ErrorOfGet(const ClienteHttp& client, const QUrl& url) {
    try {
        client.Get(url);
    } catch (const vb::VbError& e) {
        return e.Number;
    }
    return 0;
}

TEST(ClienteHttp, GetGivesStatusAndBodyWhateverTheStatus) {
    ServidorHttpPrueba server;
    ASSERT_TRUE(server.escuchando());
    for (int status : {200, 404, 500}) {
        server.Responder({status, "text/html", "<html>pagina</html>"});
        const http::Respuesta r = ClienteHttp().Get(QUrl(server.Direccion(QStringLiteral("/a/b?c=1"))));
        EXPECT_EQ(r.estado, status);
        EXPECT_EQ(r.cuerpo, QByteArray("<html>pagina</html>"));
    }
    // The path and query reach the server exactly as written.
    EXPECT_EQ(server.pedidos().last(), QByteArray("/a/b?c=1"));
}

TEST(ClienteHttp, BodyTextFollowsTheCharset) {
    struct Case {
        QByteArray type;
        QByteArray body;
        QString text;
    } cases[] = {
        {"application/json; charset=utf-8", "caf\xc3\xa9", QString::fromUtf16(u"caf\u00e9")},
        {"application/json; charset=\"ISO-8859-1\"", "caf\xe9", QString::fromUtf16(u"caf\u00e9")},
        {"text/plain; charset=windows-1252", "\x80", QString::fromUtf16(u"\u20ac")},
        {"application/json", "caf\xc3\xa9", QString::fromUtf16(u"caf\u00e9")},
        {"application/json", "\xef\xbb\xbf{}", QStringLiteral("{}")},
        {"application/json", QByteArray("\xff\xfe{\0}\0", 6), QStringLiteral("{}")},
    };
    // A quoted charset is read without its quotes. With no charset, UTF-8 is used, and a
    // byte-order mark at the start picks the encoding and is dropped from the text.
    for (const Case& c : cases) {
        http::Respuesta r;
        r.tipoContenido = c.type;
        r.cuerpo = c.body;
        EXPECT_EQ(r.Texto(), c.text) << c.type.toStdString();
    }
}

TEST(ClienteHttp, TransportFailuresRaise) {
    // Listening on port 0 gets a free port from the system; the probe closes at the end of the
    // block, so a later connection to that port is refused.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress(QHostAddress::LocalHost), 0));
        closedPort = probe.serverPort();
    }
    ServidorHttpPrueba silent;
    // The fourth field makes this server send no answer, so the client's wait runs out.
    silent.Responder({200, "text/plain", "", true});
    ServidorHttpPrueba large;
    large.Responder({200, "text/plain", QByteArray(5000, 'x')});
    struct Case {
        const char* name;
        QUrl url;
        long error;
    } cases[] = {
        {"refused", QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)), -2147012867},
        {"silent", QUrl(silent.Direccion(QStringLiteral("/"))), -2147012894},
        {"too large", QUrl(large.Direccion(QStringLiteral("/"))), -2147024882},
        {"not http", QUrl(QStringLiteral("file:///etc/hostname")), -2147467259},
        {"relative", QUrl(QStringLiteral("solo-texto")), -2147467259},
    };
    // The limits given to this client are small enough that the silent server and the 5000-byte
    // body each fail; the table pins the number each failure raises, including the ones for a
    // scheme other than http and for a URL with no scheme.
    const ClienteHttp client(300, 1000);
    for (const Case& c : cases) EXPECT_EQ(ErrorOfGet(client, c.url), c.error) << c.name;
}

TEST(ClienteHttp, DownloadWritesTheFileWhole) {
    ServidorHttpPrueba server;
    QTemporaryDir folder;
    const QString file = QDir(folder.path()).filePath(QStringLiteral("TMP_1.jpg"));
    server.Responder({200, "image/png", "imagen nueva"});
    const QUrl url(server.Direccion(QStringLiteral("/UPC/1.png")));
    ASSERT_TRUE(ClienteHttp().DescargarArchivo(url, folder.path(), QStringLiteral("TMP_1.jpg")));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("imagen nueva"));
    written.close();

    // A failed download leaves what was there and no temporary file.
    server.Responder({404, "text/html", "no existe"});
    // A 404 makes the download fail; the earlier file keeps its bytes, and the folder, hidden
    // entries included, holds only that file.
    EXPECT_FALSE(ClienteHttp().DescargarArchivo(url, folder.path(), QStringLiteral("TMP_1.jpg")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("imagen nueva"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("TMP_1.jpg")});

    server.Responder({200, "image/png", QByteArray(5000, 'x')});
    // The 5000-byte body passes this client's limit, so nothing is saved under the new name.
    EXPECT_FALSE(ClienteHttp(1000, 1000).DescargarArchivo(url, folder.path(), QStringLiteral("grande.jpg")));
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("grande.jpg"))));
}

TEST(ClienteHttp, DownloadRefusesNamesThatLeaveTheFolder) {
    ServidorHttpPrueba server;
    server.Responder({200, "image/png", "x"});
    QTemporaryDir parent;
    ASSERT_TRUE(QDir(parent.path()).mkdir(QStringLiteral("imagenes")));
    const QString folder = QDir(parent.path()).filePath(QStringLiteral("imagenes"));
    const QString names[] = {QStringLiteral("../fuera.jpg"), QStringLiteral("..\\fuera.jpg"), QStringLiteral("a/b.jpg"),
                             QStringLiteral(".."), QStringLiteral("."), QString()};
    // Each name would reach the parent folder or a subfolder, or would name no file; all are
    // refused before any request is made, as the empty pedidos list shows, and nothing is written
    // in the folder or in its parent.
    for (const QString& name : names)
        EXPECT_FALSE(ClienteHttp().DescargarArchivo(QUrl(server.Direccion(QStringLiteral("/x"))), folder, name))
            << name.toStdString();
    EXPECT_TRUE(server.pedidos().isEmpty());
    EXPECT_EQ(QDir(parent.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

}  // namespace
