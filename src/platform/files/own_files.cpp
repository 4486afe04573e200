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

QString ReasonOfSize(qint64 limit) { return QStringLiteral("mide más de %1 bytes").arg(limit); }

const QString& ReasonOpenHere() {
    static const QString reason = QStringLiteral("es el mismo archivo que otro que el programa tiene abierto");
    return reason;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `fd` is a descriptor of the file `st` through which a lock can be held
// (a path-only descriptor, such as another reader's name, holds none).
bool OfThatFile(int fd, const struct stat& st) {
    struct stat other{};
    if (::fstat(fd, &other) != 0 || !SameFile(other, st)) return false;
    const int flags = ::fcntl(fd, F_GETFL);
    return flags == -1 || !(flags & O_PATH);
}

// Whether a descriptor of this process other than `except` is of the file `st`.
bool OpenInProcess(const struct stat& st, int except) {
    if (!NoProc()) {
        if (DIR* folder = ::opendir("/proc/self/fd")) {
            const int own = ::dirfd(folder);
            bool isOpen = false;
            while (const dirent* entry = ::readdir(folder)) {
                char* end = nullptr;
                const long fd = std::strtol(entry->d_name, &end, 10);
                if (end == entry->d_name || *end != '\0' || fd == own || fd == except) continue;
                if (OfThatFile(static_cast<int>(fd), st)) {
                    isOpen = true;
                    break;
                }
            }
            ::closedir(folder);
            return isOpen;
        }
    }
    // Without /proc: every descriptor number the process may use.
    struct rlimit limits{};
    rlim_t upTo = 1 << 16;
    if (::getrlimit(RLIMIT_NOFILE, &limits) == 0 && limits.rlim_cur != RLIM_INFINITY)
        upTo = std::min<rlim_t>(limits.rlim_cur, upTo);
    // One poll tells which of them are open (the others answer POLLNVAL).
    std::vector<pollfd> fds(upTo);
    for (rlim_t i = 0; i < upTo; ++i) fds[i] = {static_cast<int>(i), 0, 0};
    const bool polled = ::poll(fds.data(), fds.size(), 0) >= 0;
    for (const pollfd& p : fds) {
        if (polled && (p.revents & POLLNVAL)) continue;
        if (p.fd != except && OfThatFile(p.fd, st)) return true;
    }
    return false;
}

// A descriptor, opened with `flags`, of the file `seen` that the path-only
// descriptor `named` of `fileName` names. Through /proc it is that very file;
// without /proc the name is opened again (following no link unless `follow`,
// and waiting on no FIFO) and must still be that file.
int Reopen(int named, const QByteArray& fileName, const struct stat& seen, int flags, bool follow = false) {
    flags &= ~(O_CREAT | O_EXCL);
    if (!NoProc()) {
        const int fd = ::open(("/proc/self/fd/" + QByteArray::number(named)).constData(), flags | O_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno != ENOENT) return Fail(ReasonOfError(errno), errno);
    }
    const int fd =
        ::open(fileName.constData(), (flags & ~O_TRUNC) | (follow ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail(ReasonOfError(errno), errno);
    struct stat now{};
    if (::fstat(fd, &now) != 0 || !SameFile(now, seen)) {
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
int LookAt(const QByteArray& fileName, struct stat& st) {
    const int named = ::open(fileName.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (named < 0) return Fail(ReasonOfError(errno), errno);
    if (::fstat(named, &st) != 0) {
        const int error = errno;
        ::close(named);
        return Fail(ReasonOfError(error), error);
    }
    return named;
}

// Reads up to `limit` + 1 bytes; false on a read error.
bool ReadUpTo(int fd, qint64 limit, QByteArray& bytes) {
    constexpr qint64 kChunk = 64 * 1024;
    bytes.clear();
    for (;;) {
        const qint64 left = limit + 1 - bytes.size();
        if (left <= 0) return true;
        const qint64 before = bytes.size();
        bytes.resize(before + std::min(left, kChunk));
        const ssize_t n = ::read(fd, bytes.data() + before, static_cast<size_t>(bytes.size() - before));
        if (n < 0 && errno == EINTR) {
            bytes.resize(before);
            continue;
        }
        bytes.resize(before + std::max<ssize_t>(n, 0));
        if (n < 0) return false;
        if (n == 0) return true;
    }
}

// Reads up to `limit` + 1 bytes of the plain file `seen`, named by `named`,
// unless the process holds a descriptor of it: closing the one opened here would
// drop the locks taken through that one. False, with Reason(), when not read.
bool ReadClosingNoOtherDescriptor(int named, const QByteArray& fileName, const struct stat& seen, qint64 limit,
                         QByteArray& bytes) {
    QMutexLocker lock(&readers());
    if (OpenInProcess(seen, named)) {
        Fail(ReasonOpenHere(), EPERM);
        return false;
    }
    const int fd = Reopen(named, fileName, seen, O_RDONLY);
    if (fd < 0) return false;
    const bool wasRead = ReadUpTo(fd, limit, bytes);
    const int error = errno;
    ::close(fd);
    if (!wasRead) Fail(ReasonOfError(error), error);
    return wasRead;
}

// Gives `fileName` in one step a new file of `bytes` with the mode `mode`, written
// whole and on the disk first; on any failure nothing changes.
bool Place(const QByteArray& fileName, const QByteArray& bytes, mode_t mode) {
    files::NewFile fresh(fileName);
    int error = fresh.error();
    if (error == 0 && (::fchmod(fresh.fd(), mode) != 0 || !WriteAll(fresh.fd(), bytes) || ::fsync(fresh.fd()) != 0))
        error = errno;
    if (error == 0) error = fresh.replace(fileName);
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
bool SeparateTelling(const QString& fileName, qint64 limit) {
    struct stat st{};
    if (::lstat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink <= 1) return true;
    if (!Separate(fileName, limit)) return false;
    Notify(fileName, QStringLiteral("El archivo %1 tenía %2 nombres (enlaces duros): tiene desde ahora una copia "
                                "propia, y el otro nombre queda como estaba.")
                     .arg(QDir::toNativeSeparators(fileName))
                     .arg(st.st_nlink));
    return true;
}

// ---- Files that several programs and users change ----

void Step(const char* step) {
    if (const files::Seams* s = files::seams.load(std::memory_order_acquire)) s->writeStep(step);
}

// How long a writer, and a reader, wait on another program's turn in which the
// file does not change (a program stopped while it writes); a reader then reads
// the file as it stands.
constexpr qint64 kWaitMs = 1000;
constexpr qint64 kReaderWaitMs = 200;

// Takes the turn (F_RDLCK shared among readers, F_WRLCK a writer's own) on the
// file of `fd`; false, with why, when the file has not changed for `waitMs`
// while another program held it. Others' writes in between restart the wait.
bool TakeTurn(int fd, short type, qint64 waitMs) {
    struct flock turn{};
    turn.l_type = type;
    turn.l_whence = SEEK_SET;
    turn.l_len = 1;  // the first byte: never one of a database's locks
    const auto state = [fd] {
        struct stat st{};
        ::fstat(fd, &st);
        return std::make_tuple(st.st_size, st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    };
    auto seen = state();
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &turn) == 0) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return Fail(ReasonOfError(errno), errno) == 0;
        if (const auto now = state(); now != seen) {
            seen = now;
            timer.restart();
        } else if (timer.elapsed() >= waitMs) {
            return Fail(QStringLiteral("otro programa lo está escribiendo y no terminó"), EWOULDBLOCK) == 0;
        }
        QThread::msleep(1);
    }
}

// A file opened for a shared read or write, and where it is.
struct SharedFile {
    int fd = -1;
    struct stat st{};
    QByteArray birth;  // when it was made, "-" where the file system does not tell
    QByteArray real;  // its path, every link resolved
    SharedFile() = default;
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;
    ~SharedFile() {
        if (fd >= 0) ::close(fd);
    }
};

// The path of the file `st` that the path-only descriptor `named` of `fileName`
// names, every link resolved by the system.
QByteArray RealPath(int named, const QByteArray& fileName, const struct stat& st) {
    char real[PATH_MAX + 1];
    if (!NoProc()) {
        const ssize_t n = ::readlink(("/proc/self/fd/" + QByteArray::number(named)).constData(), real, PATH_MAX);
        if (n > 0 && real[0] == '/') return QByteArray(real, n);
    }
    struct stat seen{};
    if (::realpath(fileName.constData(), real) && ::stat(real, &seen) == 0 && SameFile(seen, st)) return real;
    return fileName;
}

// Opens the file `fileName` for a shared read or write (a writer's descriptor is
// read and write); false, with why and errno, when it is not to be used.
bool OpenShared(const QByteArray& fileName, bool follow, bool forWriting, qint64 limit, SharedFile& c) {
    const int named = ::open(fileName.constData(), O_PATH | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (named < 0) return Fail(ReasonOfError(errno), errno) == 0;
    if (::fstat(named, &c.st) != 0) {
        Fail(ReasonOfError(errno), errno);
    } else if (!S_ISREG(c.st.st_mode)) {
        Fail(ReasonOfType(c.st), EPERM);
    } else if (c.st.st_size > limit) {
        Fail(ReasonOfSize(limit), EFBIG);
    } else if (forWriting && (c.st.st_mode & 0222) == 0) {
        // Its mode lets no one write it: an administrator froze it, for root too.
        Fail(QStringLiteral("es de solo lectura"), EACCES);
    } else if (OpenInProcess(c.st, named)) {
        Fail(ReasonOpenHere(), EPERM);
    } else {
        c.fd = Reopen(named, fileName, c.st, forWriting ? O_RDWR : O_RDONLY, follow);
        if (c.fd >= 0) {
            c.real = RealPath(named, fileName, c.st);
            struct statx sx{};
            c.birth = ::statx(c.fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)
                          ? QByteArray::number(qint64(sx.stx_btime.tv_sec)) + '.' +
                                QByteArray::number(sx.stx_btime.tv_nsec)
                          : QByteArray("-");
        }
    }
    const int error = errno;
    ::close(named);
    errno = error;
    return c.fd >= 0;
}

// The first line of a whole copy of the new content of the file `c`. Its birth
// tells it from a file made later with the same inode number (the file removed
// and made again); where the file system tells no birth, the other fields do.
QByteArray Header(const SharedFile& c, const QByteArray& bytes) {
    return "MVPAGOS-AUX2 " + QByteArray::number(quint64(c.st.st_dev)) + ' ' +
           QByteArray::number(quint64(c.st.st_ino)) + ' ' + c.birth + ' ' + QByteArray::number(bytes.size()) + ' ' +
           QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + '\n';
}

// The first line that programs before the birth was recorded wrote; such a copy,
// left by a write of theirs that was cut, is still taken by what it tells.
QByteArray HeaderWithoutBirth(const struct stat& st, const QByteArray& bytes) {
    return "MVPAGOS-AUX " + QByteArray::number(quint64(st.st_dev)) + ' ' + QByteArray::number(quint64(st.st_ino)) +
           ' ' + QByteArray::number(bytes.size()) + ' ' +
           QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() + '\n';
}

// What `<file>.AUX` beside the file `st` is: missing, the whole new content of
// this very file (Whole, in `bytes`), anything else (Broken: cut while it was
// written, or not one of ours), or one this user may not read.
enum class Copy { Missing, Whole, Broken, Unreadable };

Copy ReadCopy(const QByteArray& aux, const SharedFile& c, qint64 limit, QByteArray& bytes) {
    struct stat seen{};
    const int named = LookAt(aux, seen);
    if (named < 0) return errno == ENOENT ? Copy::Missing : Copy::Unreadable;
    Copy copy = Copy::Broken;
    QByteArray all;
    if (S_ISREG(seen.st_mode) && seen.st_nlink == 1 && seen.st_size <= limit + 256 &&
        !OpenInProcess(seen, named)) {
        if (const int fd = Reopen(named, aux, seen, O_RDONLY); fd < 0) {
            copy = Copy::Unreadable;
        } else {
            if (ReadUpTo(fd, limit + 256, all)) {
                const qsizetype end = all.indexOf('\n');
                bytes = all.mid(end + 1);
                const QByteArray first = all.left(end + 1);
                if (end > 0 && (first == Header(c, bytes) || first == HeaderWithoutBirth(c.st, bytes)))
                    copy = Copy::Whole;
            }
            ::close(fd);
        }
    }
    ::close(named);
    if (copy == Copy::Unreadable)
        Fail(QStringLiteral("queda %1, de una escritura que se cortó, y el usuario no puede leerlo")
                   .arg(QFile::decodeName(aux)),
               EACCES);
    return copy;
}

// Removes the copy `aux`, once applied or when it is not the file's. A user who
// may not write the folder cannot remove it: emptied through its own descriptor,
// it is no copy of anything, and no reader or writer takes it.
bool RemoveCopy(const QByteArray& aux) {
    if (::unlink(aux.constData()) != 0 && errno != ENOENT) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            const int fd = ::open(aux.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            struct stat st{};
            const bool emptied = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
                                 !OpenInProcess(st, fd) && (st.st_size == 0 || ::ftruncate(fd, 0) == 0) &&
                                 ::fsync(fd) == 0;
            if (fd >= 0) ::close(fd);
            if (emptied) return true;
        }
        errno = error;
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

Written WriteCopy(const QByteArray& aux, const SharedFile& c, const QByteArray& bytes) {
    const struct stat& st = c.st;
    const int fd = ::open(aux.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        // EEXIST: a copy this user could not remove and emptied (RemoveCopy).
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == EEXIST) return Written::NoFolder;
        Fail(ReasonOfError(errno), errno);
        return Written::Error;
    }
    [[maybe_unused]] const int group = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid);  // where the writer may
    bool ok = ::fchmod(fd, (st.st_mode & 0666) | 0600) == 0 && WriteAll(fd, Header(c, bytes) + bytes) &&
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

// Gives the file of `fd`, `length` bytes long, the content `bytes`, on the disk.
// Its room is taken first: a full disk fails before anything is written, and
// `touched` tells, on a failure, whether the file may no longer be as it was.
bool WriteInPlace(int fd, const QByteArray& bytes, qint64 length, bool& touched) {
    touched = false;
    if (bytes.size() > length && ::fallocate(fd, 0, 0, bytes.size()) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
        const int error = errno;
        struct stat st{};
        touched = ::fstat(fd, &st) != 0 || (st.st_size != length && ::ftruncate(fd, length) != 0);
        return Fail(ReasonOfError(error), error) == 0;
    }
    Step("lugar");
    touched = true;
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(ReasonOfError(n < 0 ? errno : EIO), n < 0 ? errno : EIO) == 0;
        done += n;
    }
    if (::ftruncate(fd, bytes.size()) != 0 || ::fsync(fd) != 0) return Fail(ReasonOfError(errno), errno) == 0;
    return true;
}

}  // namespace

QString Reason() { return tReason; }

Reading ReadShared(const QString& fileName, qint64 limit, bool followLinks) {
    Reading reading;
    const QByteArray path = QFile::encodeName(fileName);
    // One descriptor of the file at a time in the process: no reader takes
    // another's for one that the process keeps.
    QMutexLocker lock(&readers());
    SharedFile c;
    if (!OpenShared(path, followLinks, false, limit, c)) {
        if (errno != ENOENT && errno != ENOTDIR) {
            reading.state = Reading::Refused;
            reading.reason = tReason;
        }
        return reading;
    }
    // Without the turn (another program stopped while it writes), the file is
    // read as it stands.
    TakeTurn(c.fd, F_RDLCK, kReaderWaitMs);
    QByteArray copy;
    if (!ReadUpTo(c.fd, limit, reading.bytes)) {
        reading.state = Reading::Refused;
        reading.reason = ReasonOfError(errno);
    } else if (reading.bytes.size() > limit) {
        reading.state = Reading::Refused;
        reading.reason = ReasonOfSize(limit);
    } else {
        reading.state = Reading::Read;
        // A write cut after its copy was whole: the new content is the copy's.
        if (ReadCopy(c.real + ".AUX", c, limit, copy) == Copy::Whole) reading.bytes = copy;
    }
    if (!reading.wasRead()) reading.bytes.clear();
    return reading;
}

bool ChangeShared(const QString& fileName, qint64 limit, bool followLinks, const Change& change) {
    const QByteArray path = QFile::encodeName(fileName);
    if (!followLinks && !SeparateTelling(fileName, limit)) return false;
    QMutexLocker lock(&readers());
    SharedFile c;
    for (int round = 0;; ++round) {
        for (int attempt = 0; !OpenShared(path, followLinks, true, limit, c); ++attempt) {
            if (errno != ENOENT || attempt > 0) return false;
            // Missing: made, empty, unless the name is a link that leads nowhere.
            struct stat st{};
            if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode))
                return Fail(ReasonOfError(ELOOP), ENOENT) == 0;
            const int done = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (done >= 0) ::close(done);
            else if (errno == ENOENT) return Fail(QStringLiteral("no existe su carpeta"), ENOENT) == 0;
            else if (errno != EEXIST) return Fail(ReasonOfError(errno), errno) == 0;
        }
        if (!TakeTurn(c.fd, F_WRLCK, kWaitMs)) return false;
        // The turn is that of the file the name leads to now: another file may
        // have taken the name meanwhile (a copy of its own, an editor's save).
        struct stat now{};
        const int seen = followLinks ? ::stat(path.constData(), &now) : ::lstat(path.constData(), &now);
        if (seen == 0 && SameFile(now, c.st)) break;
        if (round == 10) return Fail(QStringLiteral("cambió mientras se abría"), EAGAIN) == 0;
        ::close(std::exchange(c.fd, -1));
    }
    Step("turno");
    QByteArray current;
    if (!ReadUpTo(c.fd, limit, current)) return Fail(ReasonOfError(errno), errno) == 0;
    if (current.size() > limit) return Fail(ReasonOfSize(limit), EFBIG) == 0;
    // A write cut before: the file gets the copy's content when the copy is whole,
    // and keeps its own when it is not (the file was not touched yet).
    const QByteArray aux = c.real + ".AUX";
    QByteArray copy;
    bool touched = false;
    switch (ReadCopy(aux, c, limit, copy)) {
    case Copy::Unreadable: return false;
    case Copy::Whole:
        if (!WriteInPlace(c.fd, copy, current.size(), touched)) return false;
        current = copy;
        [[fallthrough]];
    case Copy::Broken:
        if (!RemoveCopy(aux)) return false;
        break;
    case Copy::Missing: break;
    }
    QByteArray updated;
    QString reason;
    if (!change(current, updated, reason)) return Fail(reason, EPERM) == 0;
    if (updated == current) return true;
    const Written written = WriteCopy(aux, c, updated);
    if (written == Written::Error) return false;
    Step("copia");
    if (!WriteInPlace(c.fd, updated, current.size(), touched)) {
        const QString writeReason = tReason;
        const int error = errno;
        if (written == Written::NoFolder) {
            // Without a copy, what was there is put back where it can be.
            WriteInPlace(c.fd, current, updated.size(), touched);
        } else if (touched || !RemoveCopy(aux)) {
            // The file may be cut, or the copy stays: the copy is the new content,
            // whole on the disk, that every reader takes and the next writer
            // writes into the file. The change is made.
            return true;
        }
        Fail(writeReason, error);
        return false;
    }
    Step("escrito");
    if (written == Written::Done) RemoveCopy(aux);
    return true;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

int OpenExisting(const QString& fileName, int flags) {
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st{};
    const int named = LookAt(path, st);
    if (named < 0) return -1;
    int fd = -1;
    if (!S_ISREG(st.st_mode))
        Fail(ReasonOfType(st), EPERM);
    else if (st.st_nlink == 0)  // removed since it was named: the name is free
        Fail(ReasonOfError(ENOENT), ENOENT);
    else if (st.st_nlink != 1)
        Fail(ReasonOfNames(st), EPERM);
    else
        fd = Reopen(named, path, st, flags);
    const int error = errno;
    ::close(named);
    errno = error;
    return fd;
}

int Open(const QString& fileName, int flags, mode_t mode) {
    const QByteArray path = QFile::encodeName(fileName);
    flags &= ~(O_CREAT | O_EXCL);
    // Twice at most: a file made by someone else between the two opens is looked at.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = OpenExisting(fileName, flags);
        if (fd >= 0 || errno != ENOENT) return fd;
        const int made = ::open(path.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (made >= 0) return made;
        if (errno != EEXIST) return Fail(ReasonOfError(errno), errno);
    }
    return -1;
}

int OpenSeparating(const QString& fileName, int flags, mode_t mode, qint64 limit) {
    if (!SeparateTelling(fileName, limit)) return -1;
    return Open(fileName, flags, mode);
}

bool Separate(const QString& fileName, qint64 limit) {
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st{};
    const int named = LookAt(path, st);
    if (named < 0) return false;
    bool done = false;
    QByteArray bytes;
    if (!S_ISREG(st.st_mode)) {
        Fail(ReasonOfType(st), EPERM);
    } else if (st.st_nlink == 1) {
        done = true;
    } else if (st.st_size > limit) {
        Fail(ReasonOfNames(st) + QStringLiteral(" y ") + ReasonOfSize(limit), EPERM);
    } else if (ReadClosingNoOtherDescriptor(named, path, st, limit, bytes)) {
        if (bytes.size() > limit) {
            Fail(ReasonOfNames(st) + QStringLiteral(" y ") + ReasonOfSize(limit), EPERM);
        } else {
            done = Place(path, bytes, st.st_mode & 07777);
        }
    }
    const int error = errno;
    ::close(named);
    errno = error;
    return done;
}

Reading Read(const QString& fileName, qint64 limit) {
    Reading reading;
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st{};
    const int named = LookAt(path, st);
    if (named < 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            reading.state = Reading::Refused;
            reading.reason = tReason;
        }
        return reading;
    }
    reading.state = Reading::Refused;
    if (!S_ISREG(st.st_mode)) {
        reading.reason = ReasonOfType(st);
    } else if (st.st_size > limit) {
        reading.reason = ReasonOfSize(limit);
    } else if (!ReadClosingNoOtherDescriptor(named, path, st, limit, reading.bytes)) {
        reading.reason = tReason;
    } else if (reading.bytes.size() > limit) {
        reading.reason = ReasonOfSize(limit);
    } else {
        reading.state = Reading::Read;
    }
    ::close(named);
    if (!reading.wasRead()) {
        reading.bytes.clear();
        tReason = reading.reason;
    }
    return reading;
}

void Notify(const QString& fileName, const QString& text, const QString& subject) {
    Notices& a = notices();
    Notifier notifier;
    {
        QMutexLocker lock(&a.mutex);
        CatchUp(a);
        QString key = QDir::cleanPath(QFileInfo(fileName).absoluteFilePath());
        if (!subject.isEmpty()) key += QChar(0) + subject;
        if (a.told.contains(key)) return;
        a.told.insert(key);
        a.texts.append(text);
        notifier = a.notifier;
    }
    if (notifier) notifier(text);
    else std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void NotifyRefusal(const QString& fileName, const QString& consequence) {
    Notify(fileName, QStringLiteral("No se usa el archivo %1: %2. %3")
                     .arg(QDir::toNativeSeparators(fileName), Reason(), consequence));
}

Notifier SetNotifier(Notifier notifier) {
    Notices& a = notices();
    QStringList texts;
    Notifier previous;
    {
        QMutexLocker lock(&a.mutex);
        CatchUp(a);
        previous = std::exchange(a.notifier, notifier);
        texts = a.texts;
    }
    if (notifier)
        for (const QString& text : texts) notifier(text);
    return previous;
}

}  // namespace files
