#include "platform/files/own_files.h"

#include "platform/files/file_seams.h"
#include "platform/files/new_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QMutex>
#include <QCryptographicHash>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <tuple>
#include <utility>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {
namespace {

thread_local QString tReason;

// Held by a reader from the moment it looks for other descriptors of its file
// until it has closed its own: two threads reading the same file do not take
// each other's descriptor for one the process keeps.
QMutex& readers() {
    static QMutex m;
    return m;
}
// Whether a test asked to behave as without /proc.
bool NoProc() {
    const files::Seams* s = files::seams.load(std::memory_order_acquire);
    return s && s->noProc();
}

int Fail(const QString& reason, int error) {
    tReason = reason;
    errno = error;
    return -1;
}

// Why a call failed, in the program's words.
QString ReasonOfError(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("el usuario no tiene permiso");
    case ENOENT: return QStringLiteral("no existe");
    case ENOTDIR: return QStringLiteral("una parte de su ruta no es una carpeta");
    case EISDIR: return QStringLiteral("es una carpeta");
    case ELOOP: return QStringLiteral("es un enlace simbólico que no lleva a ningún archivo");
    case ENAMETOOLONG: return QStringLiteral("su nombre es demasiado largo");
    case EROFS: return QStringLiteral("está en un disco de solo lectura");
    case ENOSPC: return QStringLiteral("el disco está lleno");
    case EDQUOT: return QStringLiteral("el usuario no tiene más lugar en el disco (cuota)");
    case EFBIG: return QStringLiteral("el archivo no puede crecer más (el límite de tamaño de archivo)");
    case EIO: return QStringLiteral("falló el disco al leerlo o escribirlo");
    case EMFILE:
    case ENFILE: return QStringLiteral("hay demasiados archivos abiertos");
    case ETXTBSY:
    case EBUSY: return QStringLiteral("está en uso");
    case ENXIO:
    case ENODEV: return QStringLiteral("es un dispositivo que no está");
    default: return QStringLiteral("error %1 del sistema").arg(error);
    }
}

QString ReasonOfType(const struct stat& st) {
    if (S_ISLNK(st.st_mode)) return QStringLiteral("es un enlace simbólico");
    if (S_ISDIR(st.st_mode)) return QStringLiteral("es una carpeta");
    if (S_ISFIFO(st.st_mode)) return QStringLiteral("es una tubería (FIFO)");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return QStringLiteral("es un dispositivo");
    if (S_ISSOCK(st.st_mode)) return QStringLiteral("es un socket");
    return QStringLiteral("no es un archivo común");
}

QString ReasonOfNames(const struct stat& st) {
    return QStringLiteral("tiene %1 nombres (enlaces duros)").arg(st.st_nlink);
}

QString ReasonOfSize(qint64 maximo) { return QStringLiteral("mide más de %1 bytes").arg(maximo); }

const QString& ReasonOpenHere() {
    static const QString reason = QStringLiteral("es el mismo archivo que otro que el programa tiene abierto");
    return reason;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `fd` is a descriptor of the file `st` through which a lock can be held
// (a path-only descriptor, such as another reader's name, holds none).
bool OfThatFile(int fd, const struct stat& st) {
    struct stat otro{};
    if (::fstat(fd, &otro) != 0 || !SameFile(otro, st)) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    return flags == -1 || !(flags & O_PATH);
}

// Whether a descriptor of this process other than `excepto` is of the file `st`.
bool OpenInProcess(const struct stat& st, int excepto) {
    if (!NoProc()) {
        if (DIR* carpeta = ::opendir("/proc/self/fd")) {
            const int propio = ::dirfd(carpeta);
            bool abierto = false;
            while (const dirent* entrada = ::readdir(carpeta)) {
                char* fin = nullptr;
                const long fd = std::strtol(entrada->d_name, &fin, 10);
                if (fin == entrada->d_name || *fin != '\0' || fd == propio || fd == excepto) continue;
                if (OfThatFile(static_cast<int>(fd), st)) {
                    abierto = true;
                    break;
                }
            }
            ::closedir(carpeta);
            return abierto;
        }
    }
    // Without /proc: every descriptor number the process may use.
    struct rlimit limite{};
    rlim_t hasta = 1 << 16;
    if (::getrlimit(RLIMIT_NOFILE, &limite) == 0 && limite.rlim_cur != RLIM_INFINITY)
        hasta = std::min<rlim_t>(limite.rlim_cur, hasta);
    // One poll tells which of them are open (the others answer POLLNVAL).
    std::vector<pollfd> fds(hasta);
    for (rlim_t i = 0; i < hasta; ++i) fds[i] = {static_cast<int>(i), 0, 0};
    const bool sondeado = ::poll(fds.data(), fds.size(), 0) >= 0;
    for (const pollfd& p : fds) {
        if (sondeado && (p.revents & POLLNVAL)) continue;
        if (p.fd != excepto && OfThatFile(p.fd, st)) return true;
    }
    return false;
}

// A descriptor, opened with `flags`, of the file `visto` that the path-only
// descriptor `nombrado` of `ruta` names. Through /proc it is that very file;
// without /proc the name is opened again (following no link unless `seguir`,
// and waiting on no FIFO) and must still be that file.
int Reopen(int nombrado, const QByteArray& ruta, const struct stat& visto, int flags, bool seguir = false) {
    flags &= ~(O_CREAT | O_EXCL);
    if (!NoProc()) {
        const int fd = ::open(("/proc/self/fd/" + QByteArray::number(nombrado)).constData(), flags | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != ENOENT) return Fail(ReasonOfError(errno), errno);
    }
    const int fd =
        ::open(ruta.constData(), (flags & ~O_TRUNC) | (seguir ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail(ReasonOfError(errno), errno);
    struct stat ahora{};
    if (::fstat(fd, &ahora) != 0 || !SameFile(ahora, visto)) {
        // Another file took the name in between. It may be one whose locks this
        // process holds, which closing this descriptor would drop: it stays open.
        return Fail(QStringLiteral("cambió mientras se abría"), EAGAIN);
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(ReasonOfError(error), error);
    }
    return fd;
}

// The name looked at without opening what it names: a path-only descriptor, whose
// closing drops no lock, and what it is.
int LookAt(const QByteArray& ruta, struct stat& st) {
    const int nombrado = ::open(ruta.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (nombrado < 0) return Fail(ReasonOfError(errno), errno);
    if (::fstat(nombrado, &st) != 0) {
        const int error = errno;
        ::close(nombrado);
        return Fail(ReasonOfError(error), error);
    }
    return nombrado;
}

// Reads up to `maximo` + 1 bytes; false on a read error.
bool ReadUpTo(int fd, qint64 maximo, QByteArray& bytes) {
    constexpr qint64 kTrozo = 64 * 1024;
    bytes.clear();
    for (;;) {
        const qint64 falta = maximo + 1 - bytes.size();
        if (falta <= 0) return true;
        const qint64 antes = bytes.size();
        bytes.resize(antes + std::min(falta, kTrozo));
        const ssize_t n = ::read(fd, bytes.data() + antes, static_cast<size_t>(bytes.size() - antes));
        if (n < 0 && errno == EINTR) {
            bytes.resize(antes);
            continue;
        }
        bytes.resize(antes + std::max<ssize_t>(n, 0));
        if (n < 0) return false;
        if (n == 0) return true;
    }
}

// Reads up to `maximo` + 1 bytes of the plain file `visto`, named by `nombrado`,
// unless the process holds a descriptor of it: closing the one opened here would
// drop the locks taken through that one. False, with Reason(), when not read.
bool ReadClosingNoOtherDescriptor(int nombrado, const QByteArray& ruta, const struct stat& visto, qint64 maximo,
                         QByteArray& bytes) {
    QMutexLocker lock(&readers());
    if (OpenInProcess(visto, nombrado)) {
        Fail(ReasonOpenHere(), EPERM);
        return false;
    }
    const int fd = Reopen(nombrado, ruta, visto, O_RDONLY);
    if (fd < 0) return false;
    const bool wasRead = ReadUpTo(fd, maximo, bytes);
    const int error = errno;
    ::close(fd);
    if (!wasRead) Fail(ReasonOfError(error), error);
    return wasRead;
}

// Gives `ruta` in one step a new file of `bytes` with the mode `modo`, written
// whole and on the disk first; on any failure nothing changes.
bool Place(const QByteArray& ruta, const QByteArray& bytes, mode_t modo) {
    files::NewFile nueva(ruta);
    int error = nueva.error();
    if (error == 0 && (::fchmod(nueva.fd(), modo) != 0 || !WriteAll(nueva.fd(), bytes) || ::fsync(nueva.fd()) != 0))
        error = errno;
    if (error == 0) error = nueva.replace(ruta);
    if (error != 0) return Fail(ReasonOfError(error), error) == 0;
    return true;
}

struct Notices {
    QMutex mutex;
    QSet<QString> told;
    QStringList texts;
    Notifier notifier;
    unsigned round = 0;
};

// Forgets the notices told when a test asked to (files::Seams::noticesRound);
// under the mutex.
void CatchUp(Notices& a) {
    const files::Seams* s = files::seams.load(std::memory_order_acquire);
    const unsigned round = s ? s->noticesRound() : 0;
    if (round == a.round) return;
    a.round = round;
    a.told.clear();
    a.texts.clear();
}

Notices& notices() {
    static Notices a;
    return a;
}

// As Separate, for a name that is a plain file with other names, telling the
// operator once; true when there is nothing to separate.
bool SeparateTelling(const QString& ruta, qint64 maximo) {
    struct stat st{};
    if (::lstat(QFile::encodeName(ruta).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink <= 1) return true;
    if (!Separate(ruta, maximo)) return false;
    Notify(ruta, QStringLiteral("El archivo %1 tenía %2 nombres (enlaces duros): tiene desde ahora una copia "
                                "propia, y el otro nombre queda como estaba.")
                     .arg(QDir::toNativeSeparators(ruta))
                     .arg(st.st_nlink));
    return true;
}

// ---- Files that several programs and users change ----

void Step(const char* paso) {
    if (const files::Seams* s = files::seams.load(std::memory_order_acquire)) s->writeStep(paso);
}

// How long a writer, and a reader, wait on another program's turn in which the
// file does not change (a program stopped while it writes); a reader then reads
// the file as it stands.
constexpr qint64 kWaitMs = 1000;
constexpr qint64 kReaderWaitMs = 200;

// Takes the turn (F_RDLCK shared among readers, F_WRLCK a writer's own) on the
// file of `fd`; false, with why, when the file has not changed for `esperaMs`
// while another program held it. Others' writes in between restart the wait.
bool TakeTurn(int fd, short tipo, qint64 esperaMs) {
    struct flock turno{};
    turno.l_type = tipo;
    turno.l_whence = SEEK_SET;
    turno.l_len = 1;  // the first byte: never one of a database's locks
    const auto state = [fd] {
        struct stat st{};
        ::fstat(fd, &st);
        return std::make_tuple(st.st_size, st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    };
    auto visto = state();
    QElapsedTimer reloj;
    reloj.start();
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &turno) == 0) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return Fail(ReasonOfError(errno), errno) == 0;
        if (const auto ahora = state(); ahora != visto) {
            visto = ahora;
            reloj.restart();
        } else if (reloj.elapsed() >= esperaMs) {
            return Fail(QStringLiteral("otro programa lo está escribiendo y no terminó"), EWOULDBLOCK) == 0;
        }
        QThread::msleep(1);
    }
}

// A file opened for a shared read or write, and where it is.
struct SharedFile {
    int fd = -1;
    struct stat st{};
    QByteArray real;  // its path, every link resolved
    SharedFile() = default;
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;
    ~SharedFile() {
        if (fd >= 0) ::close(fd);
    }
};

// The path of the file `st` that the path-only descriptor `nombrado` of `ruta`
// names, every link resolved by the system.
QByteArray RealPath(int nombrado, const QByteArray& ruta, const struct stat& st) {
    char real[PATH_MAX + 1];
    if (!NoProc()) {
        const ssize_t n = ::readlink(("/proc/self/fd/" + QByteArray::number(nombrado)).constData(), real, PATH_MAX);
        if (n > 0 && real[0] == '/') return QByteArray(real, n);
    }
    struct stat visto{};
    if (::realpath(ruta.constData(), real) && ::stat(real, &visto) == 0 && SameFile(visto, st)) return real;
    return ruta;
}

// Opens the file `ruta` for a shared read or write (a writer's descriptor is
// read and write); false, with why and errno, when it is not to be used.
bool OpenShared(const QByteArray& ruta, bool seguir, bool escribir, qint64 maximo, SharedFile& c) {
    const int nombrado = ::open(ruta.constData(), O_PATH | O_CLOEXEC | (seguir ? 0 : O_NOFOLLOW));
    if (nombrado < 0) return Fail(ReasonOfError(errno), errno) == 0;
    if (::fstat(nombrado, &c.st) != 0) {
        Fail(ReasonOfError(errno), errno);
    } else if (!S_ISREG(c.st.st_mode)) {
        Fail(ReasonOfType(c.st), EPERM);
    } else if (c.st.st_size > maximo) {
        Fail(ReasonOfSize(maximo), EFBIG);
    } else if (escribir && (c.st.st_mode & 0222) == 0) {
        // Its mode lets no one write it: an administrator froze it, for root too.
        Fail(QStringLiteral("es de solo lectura"), EACCES);
    } else if (OpenInProcess(c.st, nombrado)) {
        Fail(ReasonOpenHere(), EPERM);
    } else {
        c.fd = Reopen(nombrado, ruta, c.st, escribir ? O_RDWR : O_RDONLY, seguir);
        if (c.fd >= 0) c.real = RealPath(nombrado, ruta, c.st);
    }
    const int error = errno;
    ::close(nombrado);
    errno = error;
    return c.fd >= 0;
}

// The first line of a whole copy of the new content of the file `st`.
QByteArray Header(const struct stat& st, const QByteArray& bytes) {
    return "MVPAGOS-AUX " + QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) +
           ' ' + QByteArray::number(bytes.size()) + ' ' +
           QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + '\n';
}

// What `<file>.AUX` beside the file `st` is: missing, the whole new content of
// this very file (Whole, in `bytes`), anything else (Broken: cut while it was
// written, or not one of ours), or one this user may not read.
enum class Copy { Missing, Whole, Broken, Unreadable };

Copy ReadCopy(const QByteArray& aux, const struct stat& st, qint64 maximo, QByteArray& bytes) {
    struct stat visto{};
    const int nombrado = LookAt(aux, visto);
    if (nombrado < 0) return errno == ENOENT ? Copy::Missing : Copy::Unreadable;
    Copy copia = Copy::Broken;
    QByteArray todo;
    if (S_ISREG(visto.st_mode) && visto.st_nlink == 1 && visto.st_size <= maximo + 256 &&
        !OpenInProcess(visto, nombrado)) {
        if (const int fd = Reopen(nombrado, aux, visto, O_RDONLY); fd < 0) {
            copia = Copy::Unreadable;
        } else {
            if (ReadUpTo(fd, maximo + 256, todo)) {
                const qsizetype fin = todo.indexOf('\n');
                bytes = todo.mid(fin + 1);
                if (fin > 0 && todo.left(fin + 1) == Header(st, bytes)) copia = Copy::Whole;
            }
            ::close(fd);
        }
    }
    ::close(nombrado);
    if (copia == Copy::Unreadable)
        Fail(QStringLiteral("queda %1, de una escritura que se cortó, y el usuario no puede leerlo")
                   .arg(QFile::decodeName(aux)),
               EACCES);
    return copia;
}

bool RemoveCopy(const QByteArray& aux) {
    if (::unlink(aux.constData()) != 0 && errno != ENOENT) {
        Fail(QStringLiteral("queda %1, de una escritura que se cortó, y no se puede borrar: %2")
                   .arg(QFile::decodeName(aux), ReasonOfError(errno)),
               errno);
        return false;
    }
    files::SyncFolder(files::FolderOf(aux));
    return true;
}

// Writes the whole copy of `bytes`, the new content of the file `st`, into
// `aux`, readable by whoever may read the file; Done once it is on the disk,
// NoFolder when the folder may not be written (the file is then written
// without it), Error (with why) otherwise.
enum class Written { Done, NoFolder, Error };

Written WriteCopy(const QByteArray& aux, const struct stat& st, const QByteArray& bytes) {
    const int fd = ::open(aux.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS) return Written::NoFolder;
        Fail(ReasonOfError(errno), errno);
        return Written::Error;
    }
    [[maybe_unused]] const int grupo = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);  // where the writer may
    bool ok = ::fchmod(fd, (st.st_mode & 0666) | 0600) == 0 && WriteAll(fd, Header(st, bytes) + bytes) &&
              ::fsync(fd) == 0;
    const int error = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        ::unlink(aux.constData());
        Fail(ReasonOfError(error), error);
        return Written::Error;
    }
    files::SyncFolder(files::FolderOf(aux));
    return Written::Done;
}

// Gives the file of `fd`, `largo` bytes long, the content `bytes`, on the disk.
// Its room is taken first: a full disk fails before anything is written.
bool WriteInPlace(int fd, const QByteArray& bytes, qint64 largo) {
    if (bytes.size() > largo && ::fallocate(fd, 0, 0, bytes.size()) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        return Fail(ReasonOfError(errno), errno) == 0;
    for (qsizetype hecho = 0; hecho < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + hecho, static_cast<size_t>(bytes.size() - hecho), hecho);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(ReasonOfError(n < 0 ? errno : EIO), n < 0 ? errno : EIO) == 0;
        hecho += n;
    }
    if (::ftruncate(fd, bytes.size()) != 0 || ::fsync(fd) != 0) return Fail(ReasonOfError(errno), errno) == 0;
    return true;
}

}  // namespace

QString Reason() { return tReason; }

Reading ReadShared(const QString& ruta, qint64 maximo, bool followLinks) {
    Reading lectura;
    const QByteArray path = QFile::encodeName(ruta);
    // One descriptor of the file at a time in the process: no reader takes
    // another's for one that the process keeps.
    QMutexLocker lock(&readers());
    SharedFile c;
    if (!OpenShared(path, followLinks, false, maximo, c)) {
        if (errno != ENOENT && errno != ENOTDIR) {
            lectura.state = Reading::Refused;
            lectura.reason = tReason;
        }
        return lectura;
    }
    // Without the turn (another program stopped while it writes), the file is
    // read as it stands.
    TakeTurn(c.fd, F_RDLCK, kReaderWaitMs);
    QByteArray copia;
    if (!ReadUpTo(c.fd, maximo, lectura.bytes)) {
        lectura.state = Reading::Refused;
        lectura.reason = ReasonOfError(errno);
    } else if (lectura.bytes.size() > maximo) {
        lectura.state = Reading::Refused;
        lectura.reason = ReasonOfSize(maximo);
    } else {
        lectura.state = Reading::Read;
        // A write cut after its copy was whole: the new content is the copy's.
        if (ReadCopy(c.real + ".AUX", c.st, maximo, copia) == Copy::Whole) lectura.bytes = copia;
    }
    if (!lectura.wasRead()) lectura.bytes.clear();
    return lectura;
}

bool ChangeShared(const QString& ruta, qint64 maximo, bool followLinks, const Change& change) {
    const QByteArray path = QFile::encodeName(ruta);
    if (!followLinks && !SeparateTelling(ruta, maximo)) return false;
    QMutexLocker lock(&readers());
    SharedFile c;
    for (int vuelta = 0;; ++vuelta) {
        for (int intento = 0; !OpenShared(path, followLinks, true, maximo, c); ++intento) {
            if (errno != ENOENT || intento > 0) return false;
            // Missing: made, empty, unless the name is a link that leads nowhere.
            struct stat st{};
            if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode))
                return Fail(ReasonOfError(ELOOP), ENOENT) == 0;
            const int hecho = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (hecho >= 0) ::close(hecho);
            else if (errno == ENOENT) return Fail(QStringLiteral("no existe su carpeta"), ENOENT) == 0;
            else if (errno != EEXIST) return Fail(ReasonOfError(errno), errno) == 0;
        }
        if (!TakeTurn(c.fd, F_WRLCK, kWaitMs)) return false;
        // The turn is that of the file the name leads to now: another file may
        // have taken the name meanwhile (a copy of its own, an editor's save).
        struct stat ahora{};
        const int visto = followLinks ? ::stat(path.constData(), &ahora) : ::lstat(path.constData(), &ahora);
        if (visto == 0 && SameFile(ahora, c.st)) break;
        if (vuelta == 10) return Fail(QStringLiteral("cambió mientras se abría"), EAGAIN) == 0;
        ::close(std::exchange(c.fd, -1));
    }
    Step("turno");
    QByteArray actual;
    if (!ReadUpTo(c.fd, maximo, actual)) return Fail(ReasonOfError(errno), errno) == 0;
    if (actual.size() > maximo) return Fail(ReasonOfSize(maximo), EFBIG) == 0;
    // A write cut before: the file gets the copy's content when the copy is whole,
    // and keeps its own when it is not (the file was not touched yet).
    const QByteArray aux = c.real + ".AUX";
    QByteArray copia;
    switch (ReadCopy(aux, c.st, maximo, copia)) {
    case Copy::Unreadable: return false;
    case Copy::Whole:
        if (!WriteInPlace(c.fd, copia, actual.size())) return false;
        actual = copia;
        [[fallthrough]];
    case Copy::Broken:
        if (!RemoveCopy(aux)) return false;
        break;
    case Copy::Missing: break;
    }
    QByteArray nuevo;
    QString reason;
    if (!change(actual, nuevo, reason)) return Fail(reason, EPERM) == 0;
    if (nuevo == actual) return true;
    const Written escrita = WriteCopy(aux, c.st, nuevo);
    if (escrita == Written::Error) return false;
    Step("copia");
    if (!WriteInPlace(c.fd, nuevo, actual.size())) {
        // Without a copy, what was there is put back where it can be; with one,
        // the copy holds the new content for the next reader and writer.
        if (escrita == Written::NoFolder) {
            const QString motivoEscrito = tReason;
            const int error = errno;
            WriteInPlace(c.fd, actual, nuevo.size());
            Fail(motivoEscrito, error);
        }
        return false;
    }
    Step("escrito");
    if (escrita == Written::Done) RemoveCopy(aux);
    return true;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype hecho = 0;
    while (hecho < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + hecho, static_cast<size_t>(bytes.size() - hecho));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        hecho += n;
    }
    return true;
}

int OpenExisting(const QString& ruta, int flags) {
    const QByteArray path = QFile::encodeName(ruta);
    struct stat st{};
    const int nombrado = LookAt(path, st);
    if (nombrado < 0) return -1;
    int fd = -1;
    if (!S_ISREG(st.st_mode))
        Fail(ReasonOfType(st), EPERM);
    else if (st.st_nlink == 0)  // removed since it was named: the name is free
        Fail(ReasonOfError(ENOENT), ENOENT);
    else if (st.st_nlink != 1)
        Fail(ReasonOfNames(st), EPERM);
    else
        fd = Reopen(nombrado, path, st, flags);
    const int error = errno;
    ::close(nombrado);
    errno = error;
    return fd;
}

int Open(const QString& ruta, int flags, mode_t modo) {
    const QByteArray path = QFile::encodeName(ruta);
    flags &= ~(O_CREAT | O_EXCL);
    // Twice at most: a file made by someone else between the two opens is looked at.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = OpenExisting(ruta, flags);
        if (fd >= 0 || errno != ENOENT) return fd;
        const int made = ::open(path.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modo);
        if (made >= 0) return made;
        if (errno != EEXIST) return Fail(ReasonOfError(errno), errno);
    }
    return -1;
}

int OpenSeparating(const QString& ruta, int flags, mode_t modo, qint64 maximo) {
    if (!SeparateTelling(ruta, maximo)) return -1;
    return Open(ruta, flags, modo);
}

bool Separate(const QString& ruta, qint64 maximo) {
    const QByteArray path = QFile::encodeName(ruta);
    struct stat st{};
    const int nombrado = LookAt(path, st);
    if (nombrado < 0) return false;
    bool hecho = false;
    QByteArray bytes;
    if (!S_ISREG(st.st_mode)) {
        Fail(ReasonOfType(st), EPERM);
    } else if (st.st_nlink == 1) {
        hecho = true;
    } else if (st.st_size > maximo) {
        Fail(ReasonOfNames(st) + QStringLiteral(" y ") + ReasonOfSize(maximo), EPERM);
    } else if (ReadClosingNoOtherDescriptor(nombrado, path, st, maximo, bytes)) {
        if (bytes.size() > maximo) {
            Fail(ReasonOfNames(st) + QStringLiteral(" y ") + ReasonOfSize(maximo), EPERM);
        } else {
            hecho = Place(path, bytes, st.st_mode & 07777);
        }
    }
    const int error = errno;
    ::close(nombrado);
    errno = error;
    return hecho;
}

Reading Read(const QString& ruta, qint64 maximo) {
    Reading lectura;
    const QByteArray path = QFile::encodeName(ruta);
    struct stat st{};
    const int nombrado = LookAt(path, st);
    if (nombrado < 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            lectura.state = Reading::Refused;
            lectura.reason = tReason;
        }
        return lectura;
    }
    lectura.state = Reading::Refused;
    if (!S_ISREG(st.st_mode)) {
        lectura.reason = ReasonOfType(st);
    } else if (st.st_size > maximo) {
        lectura.reason = ReasonOfSize(maximo);
    } else if (!ReadClosingNoOtherDescriptor(nombrado, path, st, maximo, lectura.bytes)) {
        lectura.reason = tReason;
    } else if (lectura.bytes.size() > maximo) {
        lectura.reason = ReasonOfSize(maximo);
    } else {
        lectura.state = Reading::Read;
    }
    ::close(nombrado);
    if (!lectura.wasRead()) {
        lectura.bytes.clear();
        tReason = lectura.reason;
    }
    return lectura;
}

void Notify(const QString& ruta, const QString& texto, const QString& asunto) {
    Notices& a = notices();
    Notifier notifier;
    {
        QMutexLocker lock(&a.mutex);
        CatchUp(a);
        QString clave = QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
        if (!asunto.isEmpty()) clave += QChar(0) + asunto;
        if (a.told.contains(clave)) return;
        a.told.insert(clave);
        a.texts.append(texto);
        notifier = a.notifier;
    }
    if (notifier) notifier(texto);
    else std::fprintf(stderr, "%s\n", texto.toLocal8Bit().constData());
}

void NotifyRefusal(const QString& ruta, const QString& consecuencia) {
    Notify(ruta, QStringLiteral("No se usa el archivo %1: %2. %3")
                     .arg(QDir::toNativeSeparators(ruta), Reason(), consecuencia));
}

Notifier SetNotifier(Notifier notifier) {
    Notices& a = notices();
    QStringList texts;
    Notifier anterior;
    {
        QMutexLocker lock(&a.mutex);
        CatchUp(a);
        anterior = std::exchange(a.notifier, notifier);
        texts = a.texts;
    }
    if (notifier)
        for (const QString& texto : texts) notifier(texto);
    return anterior;
}

}  // namespace files
