#include "platform/vb/archivo_propio.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ArchivoPropio {

int AbrirExistente(const QString& ruta, int flags) {
    const int named = ::open(QFile::encodeName(ruta).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (named < 0) return -1;
    struct stat st{};
    int fd = -1;
    if (::fstat(named, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1)
        fd = ::open(("/proc/self/fd/" + QByteArray::number(named)).constData(), (flags & ~(O_CREAT | O_EXCL)) | O_CLOEXEC);
    else
        errno = EPERM;
    const int error = errno;
    ::close(named);
    errno = error;
    return fd;
}

int Abrir(const QString& ruta, int flags, mode_t modo) {
    const QByteArray path = QFile::encodeName(ruta);
    flags &= ~(O_CREAT | O_EXCL);
    // Twice at most: a file made by someone else between the two opens is looked at.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = AbrirExistente(ruta, flags);
        if (fd >= 0 || errno != ENOENT) return fd;
        const int made = ::open(path.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo);
        if (made >= 0 || errno != EEXIST) return made;
    }
    return -1;
}

}  // namespace ArchivoPropio
