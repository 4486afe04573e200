/*
 * Checks the system helper against the POSIX host. It compares the computer and user names with
 * gethostname and the passwd entry of the real user id. It checks that the default folder is a
 * writable directory owned by that user. It checks that shell opening of an https address goes
 * through the desktop URL handler.
 */
#include "shared_library/lib_sistema.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace {

TEST(LibSistema, NamesOfThisComputerAndItsUser) {
    char host[256] = {};
    // The buffer is zeroed and its last byte held back, so the name stays null-terminated even if
    // gethostname truncates it.
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(libSistema().NombreEquipo(), QString::fromLocal8Bit(host));
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(libSistema().UsuarioWindows(), QString::fromLocal8Bit(pw->pw_name));
}

TEST(LibSistema, TheDefaultFolderIsTheUsersOwnAndWritable) {
    const QString folder = libSistema().CarpetaPredeterminada();
    ASSERT_FALSE(folder.isEmpty());
    const QFileInfo info(folder);
    EXPECT_TRUE(info.isDir());
    EXPECT_TRUE(info.isWritable());
    EXPECT_EQ(info.ownerId(), getuid());
}

// Receives the addresses that the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // setUrlHandler calls this slot by name, which is why the class needs Q_OBJECT and the moc
    // include at the end.
    void open(const QUrl& url) { urls << url; }
};

TEST(LibSistema, EjecutarShellOpensAddressesWithTheDesktopHandler) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    EXPECT_GT(libSistema().EjecutarShell(nullptr, "open", "https://example.com/articulo?c=779", "", "", 0), 32);
    // Only the open verb reaches the handler: print must return 31 and leave the catcher with just
    // the first address.
    EXPECT_EQ(libSistema().EjecutarShell(nullptr, "print", "https://example.com/", "", "", 0), 31);
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl("https://example.com/articulo?c=779"));
}

}  // namespace

#include "lib_sistema_test.moc"
