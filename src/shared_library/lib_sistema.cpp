/*
 * Answers questions about the machine and its user, and hands documents to the desktop; no method
 * keeps state. The user name comes from the password database, then from the environment. The
 * per-user folder is created on demand with owner-only permissions. Opening goes through
 * QDesktopServices, and the outcome is reported as one of two fixed codes.
 */
#include "shared_library/lib_sistema.h"

#include "shared_library/global_instance.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace {

constexpr int kShellOpened = 33;
constexpr int kShellNoAssociation = 31;

}  // namespace

QString LibSistema::NombreEquipo() const { return QSysInfo::machineHostName(); }

QString LibSistema::UsuarioWindows() const {
    // The account of the real user id comes first. LOGNAME and then USER are used when that
    // account has no entry or an empty name, and "" is returned when all of them fail.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
    for (const char* var : {"LOGNAME", "USER"})
        if (const char* v = std::getenv(var); v && *v) return QString::fromLocal8Bit(v);
    return {};
}

QString LibSistema::CarpetaPredeterminada() const {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty()) return {};
    if (!QDir(folder).exists()) {
        if (!QDir().mkpath(folder)) return {};
        // Permissions are set only when the folder is created here; a folder that already exists
        // keeps its own.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return folder;
}

int LibSistema::EjecutarShell(QWidget*, const QString& verbo, const QString& archivo, const QString&, const QString&,
                              int) const {
    // Any verb other than "open", in any letter case, is refused without touching the desktop.
    if (verbo.compare(QLatin1String("open"), Qt::CaseInsensitive) != 0) return kShellNoAssociation;
    // A bare text is taken as a local file relative to the working folder, so "a.pdf" opens that
    // file there. A text with a scheme stays an address.
    const QUrl url = QUrl::fromUserInput(archivo.trimmed(), QDir::currentPath(), QUrl::AssumeLocalFile);
    if (!url.isValid()) return kShellNoAssociation;
    return QDesktopServices::openUrl(url) ? kShellOpened : kShellNoAssociation;
}

LibSistema& libSistema() { return shared_library::GlobalInstance<LibSistema>(); }
