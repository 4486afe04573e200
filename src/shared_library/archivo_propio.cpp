/*
 * Opens a file for writing only when the given name is its one and only name, and creates it when
 * the name is missing. Each try first looks at the name without following or opening it.
 */
#include "shared_library/archivo_propio.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ArchivoPropio {

int Abrir(const QString& ruta, int flags, mode_t modo) {
    const QByteArray path = QFile::encodeName(ruta);
    // The caller's O_CREAT and O_EXCL are dropped; creation is added back only when the name is
    // missing.
    flags &= ~(O_CREAT | O_EXCL);
    // Twice at most: a file made by someone else between the two opens is looked at.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int named = ::open(path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (named >= 0) {
            struct stat st{};
            int fd = -1;
            // Any name that is not a regular file with a single link gives -1.
            if (::fstat(named, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1)
                fd = ::open(("/proc/self/fd/" + QByteArray::number(named)).constData(), flags | O_CLOEXEC);
            ::close(named);
            return fd;
        }
        if (errno != ENOENT) return -1;
        const int fd = ::open(path.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo);
        // EEXIST means the file appeared between the two opens, so the loop looks at it again.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace ArchivoPropio
