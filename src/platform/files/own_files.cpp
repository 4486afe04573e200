#include "platform/files/own_files.h"

#include "platform/files/seams.h"
#include "platform/files/new_file.h"
#include "platform/files/open_guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>
#include <cerrno>
#include <optional>
#include <cstdio>
#include <cstdlib>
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

}  // namespace

namespace guard {

// Held by a reader from the moment it looks for other descriptors of its file
// until it has closed its own: two threads reading the same file do not take
// each other's descriptor for one the process keeps.
QMutex& readers() {
    static QMutex m;
    return m;
}

qint64 NowMs() {
    if (const files::Seams* s = files::seams.load(std::memory_order_acquire)) return s->clockMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

qint64 BoundMs() {
    if (const files::Seams* s = files::seams.load(std::memory_order_acquire); s && s->waitBoundMs)
        if (const long long ms = s->waitBoundMs(); ms > 0) return ms;
    return Bound::kMs;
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

const QString& ReasonReserved() {
    static const QString reason = QStringLiteral(
        "otro programa lo tiene reservado (un lease del sistema, como los que toma un servidor de archivos) y no lo "
        "soltó");
    return reason;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

namespace {

// Whether `fd` is a descriptor of the file `st` through which a lock can be held
// (a path-only descriptor, such as another reader's name, holds none).
bool OfThatFile(int fd, const struct stat& st) {
    // The flags first: a number listed in /proc may be another thread's, closed
    // since (its path-only descriptor of the same file, say); a descriptor that
    // is gone keeps nothing of the file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags == -1 || (flags & O_PATH)) return false;
    struct stat other{};
    return ::fstat(fd, &other) == 0 && SameFile(other, st);
}

}  // namespace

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

namespace {

// One try of Reopen, without waiting: `reserved` tells a file that another
// program reserved (the system answers EWOULDBLOCK to an open that does not
// wait for the lease to be let go, and asks that program to let go).
int ReopenOnce(int named, const QByteArray& fileName, const struct stat& seen, int flags, bool follow, bool& reserved) {
    reserved = false;
    const auto refused = [&](int error) {
        reserved = error == EWOULDBLOCK;
        return Fail(reserved ? ReasonReserved() : ReasonOfError(error), error);
    };
    int fd = -1;
    if (!NoProc()) {
        fd = ::open(("/proc/self/fd/" + QByteArray::number(named)).constData(), flags | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno != ENOENT) return refused(errno);
    }
    if (fd < 0) {
        fd = ::open(fileName.constData(),
                    (flags & ~O_TRUNC) | (follow ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return refused(errno);
        struct stat now{};
        if (::fstat(fd, &now) != 0 || !SameFile(now, seen)) {
            // Another file took the name in between. It may be one whose locks
            // this process holds, which closing this descriptor would drop: it
            // stays open.
            return Fail(QStringLiteral("cambió mientras se abría"), EAGAIN);
        }
        if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
            const int error = errno;
            ::close(fd);
            return Fail(ReasonOfError(error), error);
        }
    }
    if (!(flags & O_NONBLOCK)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

namespace {

// The files that another program reserved and kept reserved through a whole
// wait, by identity (a file made later under a reused number is another). The
// program has waited on that holder once: a later open of such a file tries
// once, without waiting, until one gets through (the holder let go, or the
// system took the lease away), and the next holder is waited on again. So a
// held file costs one wait, not one at every open of it. Forgotten with the
// notices when a test asks (files::Seams::noticesRound).
struct Reserved {
    QMutex mutex;
    QSet<QByteArray> files;
    unsigned round = 0;
};

QByteArray IdentityOf(const struct stat& st) {
    return QByteArray::number(quint64(st.st_dev)) + ':' + QByteArray::number(quint64(st.st_ino)) + ':' +
           QByteArray::number(qint64(st.st_ctim.tv_sec)) + '.' + QByteArray::number(qint64(st.st_ctim.tv_nsec));
}

// Whether `st` is known to be kept reserved; `now`: it is (true) or it is let go (false).
bool KeptReserved(const struct stat& st, std::optional<bool> now = std::nullopt) {
    static Reserved reserved;
    const int error = errno;
    QMutexLocker lock(&reserved.mutex);
    const files::Seams* s = files::seams.load(std::memory_order_acquire);
    if (const unsigned round = s ? s->noticesRound() : 0; round != reserved.round) {
        reserved.round = round;
        reserved.files.clear();
    }
    const QByteArray identity = IdentityOf(st);
    const bool known = reserved.files.contains(identity);
    if (now == true) reserved.files.insert(identity);
    if (now == false && known) reserved.files.remove(identity);
    errno = error;
    return known;
}

}  // namespace

// A descriptor, opened with `flags`, of the file `seen` that the path-only
// descriptor `named` of `fileName` names. Through /proc it is that very file;
// without /proc the name is opened again (following no link unless `follow`,
// and waiting on no FIFO) and must still be that file. No open waits on a
// program that reserved the file: it is tried again until the bound is over,
// or once alone when that program already kept it through a whole wait.
int Reopen(int named, const QByteArray& fileName, const struct stat& seen, int flags, bool follow, const Bound& bound) {
    flags &= ~(O_CREAT | O_EXCL);
    const bool waitedOn = KeptReserved(seen);
    for (;; QThread::msleep(1)) {
        bool reserved = false;
        const int fd = ReopenOnce(named, fileName, seen, flags, follow, reserved);
        if (fd >= 0 && waitedOn) KeptReserved(seen, false);
        if (fd >= 0 || !reserved) return fd;
        if (waitedOn || bound.Over()) {
            KeptReserved(seen, true);
            return fd;
        }
    }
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

// As Separate, for a name that is a plain file with other names, telling the
// operator once; true when there is nothing to separate.
bool SeparateTelling(const QString& fileName, qint64 limit, const Bound& bound) {
    struct stat st{};
    if (::lstat(QFile::encodeName(fileName).constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink <= 1) return true;
    if (!SeparateWithin(fileName, limit, bound)) return false;
    Notify(fileName, QStringLiteral("El archivo %1 tenía %2 nombres (enlaces duros): tiene desde ahora una copia "
                                "propia, y el otro nombre queda como estaba.")
                     .arg(QDir::toNativeSeparators(fileName))
                     .arg(st.st_nlink));
    return true;
}

}  // namespace guard

using namespace guard;

namespace {

// Reads up to `limit` + 1 bytes of the plain file `seen`, named by `named`,
// unless the process holds a descriptor of it: closing the one opened here would
// drop the locks taken through that one. False, with Reason(), when not read.
bool ReadClosingNoOtherDescriptor(int named, const QByteArray& fileName, const struct stat& seen, qint64 limit,
                         QByteArray& bytes, const Bound& bound = Bound()) {
    QMutexLocker lock(&readers());
    if (OpenInProcess(seen, named)) {
        Fail(ReasonOpenHere(), EPERM);
        return false;
    }
    const int fd = Reopen(named, fileName, seen, O_RDONLY, false, bound);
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

}  // namespace

QString Reason() { return tReason; }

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

int OpenIn(int folder, const QByteArray& name, const QString& path, int flags) {
    const int named = ::openat(folder, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (named < 0) return Fail(ReasonOfError(errno), errno);
    struct stat st{};
    int fd = -1;
    if (::fstat(named, &st) != 0)
        Fail(ReasonOfError(errno), errno);
    else if (S_ISLNK(st.st_mode))
        Fail(ReasonOfType(st), ELOOP);
    else
        fd = Reopen(named, QFile::encodeName(path), st, flags);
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

bool Separate(const QString& fileName, qint64 limit) { return guard::SeparateWithin(fileName, limit, Bound()); }

bool guard::SeparateWithin(const QString& fileName, qint64 limit, const Bound& bound) {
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
    } else if (ReadClosingNoOtherDescriptor(named, path, st, limit, bytes, bound)) {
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
