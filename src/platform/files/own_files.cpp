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
#include <sys/xattr.h>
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

// How long a writer waits on another writer's turn in which that writer neither
// runs nor changes the file (a program stopped while it writes); how long a
// reader waits on a writer's turn before it reads the file as it stands; and
// how long a writer lets readers' locks hold its turn (a read takes far less)
// before it takes the other turn.
constexpr qint64 kWaitMs = 1000;
constexpr qint64 kReaderWaitMs = 200;
constexpr qint64 kReadersWaitMs = 100;

// The locks on a shared file, on its first bytes (never any of a database's
// locks): byte 0 is the writers' turn, which readers share while they read, as
// programs before this one did; byte 1 is the writers' turn while readers'
// locks hold byte 0 longer than a read takes (a program that keeps the file
// locked for reading), and whoever holds either makes sure no writer holds the
// other; byte 2 holds, in a lock of the process, who is in the turn.
constexpr off_t kTurn = 0;
constexpr off_t kOtherTurn = 1;
constexpr off_t kWho = 2;

struct flock LockOf(short type, off_t at) {
    struct flock l{};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = at;
    l.l_len = 1;
    return l;
}

bool Lock(int fd, short type, off_t at) {
    struct flock l = LockOf(type, at);
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

// Whether another open file of the file holds a writer's lock on byte `at`.
bool WriterOn(int fd, off_t at) {
    struct flock l = LockOf(F_RDLCK, at);
    return ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

// Whether the writer in the turn of the file of `fd` is a program of this system
// that runs (stopped, or unknown, it is not).
bool WriterRuns(int fd) {
    struct flock l = LockOf(F_RDLCK, kWho);
    if (NoProc() || ::fcntl(fd, F_GETLK, &l) != 0 || l.l_type == F_UNLCK || l.l_pid <= 0) return false;
    const int stat = ::open(("/proc/" + QByteArray::number(l.l_pid) + "/stat").constData(), O_RDONLY | O_CLOEXEC);
    if (stat < 0) return false;
    char text[512];
    const ssize_t n = ::read(stat, text, sizeof text - 1);
    ::close(stat);
    if (n <= 0) return false;
    text[n] = '\0';
    // "pid (name) state ...", the name holding any character.
    const char* end = std::strrchr(text, ')');
    return end && end[1] == ' ' && std::strchr("RSD", end[2]) != nullptr;
}

// The file's state that a write changes.
auto StateOf(int fd) {
    struct stat st{};
    ::fstat(fd, &st);
    return std::make_tuple(st.st_size, st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
}

const QString& ReasonStopped() {
    static const QString reason = QStringLiteral("otro programa lo está escribiendo y no terminó");
    return reason;
}

// A reader's share of the turn, taken when no writer is in it, or once the
// writer in it has not changed the file for kReaderWaitMs: the file is then read
// as it stands.
void TakeReadersTurn(int fd) {
    auto seen = StateOf(fd);
    QElapsedTimer timer;
    timer.start();
    while (!Lock(fd, F_RDLCK, kTurn) && (errno == EAGAIN || errno == EACCES || errno == EINTR)) {
        if (const auto now = StateOf(fd); now != seen) {
            seen = now;
            timer.restart();
        } else if (timer.elapsed() >= kReaderWaitMs) {
            return;
        }
        QThread::msleep(1);
    }
}

// Takes a writer's turn on the file of `fd`. Only writers hold it up: false, with
// why, once the writer in it has neither run nor changed the file for kWaitMs.
// Readers' locks that hold it longer than a read takes leave the writer the
// other turn, or none when they hold both (no writer being in one).
bool TakeWritersTurn(int fd) {
    auto seen = StateOf(fd);
    QElapsedTimer still, readers;
    still.start();
    readers.start();
    for (;;) {
        bool writer = true;
        if (Lock(fd, F_WRLCK, kTurn)) {
            if (!WriterOn(fd, kOtherTurn)) break;
            // One in the other turn goes on, or sees this one and steps back.
        } else if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            return Fail(ReasonOfError(errno), errno) == 0;
        } else if (!WriterOn(fd, kTurn)) {
            writer = false;
            if (readers.elapsed() >= kReadersWaitMs) {
                if (Lock(fd, F_WRLCK, kOtherTurn)) {
                    if (!WriterOn(fd, kTurn)) break;
                    Lock(fd, F_UNLCK, kOtherTurn);
                    writer = true;
                } else if (!WriterOn(fd, kOtherTurn)) {
                    break;
                } else {
                    writer = true;
                }
            }
        }
        if (const auto now = StateOf(fd); !writer || now != seen) {
            seen = now;
            still.restart();
        } else if (still.elapsed() >= kWaitMs) {
            if (!WriterRuns(fd)) return Fail(ReasonStopped(), EWOULDBLOCK) == 0;
            Step("espera");
            still.restart();
        }
        QThread::msleep(1);
    }
    struct flock who = LockOf(F_WRLCK, kWho);
    ::fcntl(fd, F_SETLK, &who);  // where others' read locks leave it
    return true;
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

// Makes the missing file `fileName`, empty, with 0666 less the umask; in a folder
// that its group may write, the group may read and write it too (unless the
// folder's default ACL says who may), or the operator is told that it may not.
// True when it is made, by this program or another; false, with why, when not.
bool MakeShared(const QByteArray& fileName) {
    const int fd = ::open(fileName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) return true;
        if (errno == ENOENT) return Fail(QStringLiteral("no existe su carpeta"), ENOENT) == 0;
        return Fail(ReasonOfError(errno), errno) == 0;
    }
    const QByteArray folder = files::FolderOf(fileName);
    struct stat dir{}, st{};
    if (::stat(folder.constData(), &dir) == 0 && (dir.st_mode & 0020) && ::fstat(fd, &st) == 0 &&
        ::getxattr(folder.constData(), "system.posix_acl_default", nullptr, 0) <= 0) {
        const bool grouped = st.st_gid == dir.st_gid || ::fchown(fd, static_cast<uid_t>(-1), dir.st_gid) == 0;
        if (!grouped || ::fchmod(fd, (st.st_mode & 07777) | 0060) != 0)
            Notify(QFile::decodeName(fileName),
                   QStringLiteral("El archivo %1 es nuevo y los demás usuarios de su carpeta no pueden escribirlo: "
                                  "no se le pudo dar el grupo de la carpeta.")
                       .arg(QDir::toNativeSeparators(QFile::decodeName(fileName))));
    }
    ::close(fd);
    return true;
}

// `<file>.AUX`, the copy of a write of the file `c`, holds the file's content
// that the write replaces and the new one, after a first line that tells the
// file (its birth tells it from a file made later with the same inode number)
// and their sizes and hashes:
//     MVPAGOS-AUX3 <device> <inode> <birth> <old size> <old sha256> <new size> <new sha256>
QByteArray CopyOf(const SharedFile& c, const QByteArray& old, const QByteArray& updated) {
    const auto told = [](const QByteArray& bytes) {
        return QByteArray::number(bytes.size()) + ' ' +
               QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    };
    return "MVPAGOS-AUX3 " + QByteArray::number(quint64(c.st.st_dev)) + ' ' +
           QByteArray::number(quint64(c.st.st_ino)) + ' ' + c.birth + ' ' + told(old) + ' ' + told(updated) + '\n' +
           old + updated;
}

// The old and the new content of a whole copy of a write of the file `c`; false
// for anything else (a copy cut while it was written, another file's, or an
// earlier program's).
bool ParseCopy(const QByteArray& all, const SharedFile& c, QByteArray& old, QByteArray& updated) {
    const qsizetype end = all.indexOf('\n');
    const QList<QByteArray> fields = all.left(std::max<qsizetype>(end, 0)).split(' ');
    if (end < 0 || fields.size() != 8) return false;
    bool ok1 = false, ok2 = false;
    const qsizetype oldSize = fields[4].toLongLong(&ok1), newSize = fields[6].toLongLong(&ok2);
    if (!ok1 || !ok2 || oldSize < 0 || newSize < 0 || all.size() - end - 1 != oldSize + newSize) return false;
    old = all.mid(end + 1, oldSize);
    updated = all.mid(end + 1 + oldSize);
    return CopyOf(c, old, updated).left(end + 1) == all.left(end + 1);
}

// Whether `file` is what a write of `updated` over `old` in place leaves when it
// is cut, by a stop or a power cut: each byte the old one or the new one, some
// of them (a power cut may tear it), no more than the larger of the two.
bool CutBetween(const QByteArray& file, const QByteArray& old, const QByteArray& updated) {
    if (file.isEmpty() || file.size() > std::max(old.size(), updated.size())) return false;
    for (qsizetype i = 0; i < file.size(); ++i)
        if (!((i < old.size() && file[i] == old[i]) || (i < updated.size() && file[i] == updated[i]))) return false;
    return true;
}

// Whether the user `uid` is one who may write the file `st` by its mode: root,
// its owner, this process's user (whose own copy it is), anyone where anyone
// may; a member of its group where the group may, known by a copy `copy` of his
// that he gave the file's group (not the folder `dir`'s setgid bit, where
// someone outside the group may make files).
bool WriterOfTheFile(const struct stat& copy, const struct stat& st, const struct stat& dir) {
    const uid_t uid = copy.st_uid;
    if (uid == 0 || uid == st.st_uid || uid == ::geteuid() || (st.st_mode & 0002)) return true;
    const bool inherited = (dir.st_mode & S_ISGID) && dir.st_gid == copy.st_gid &&
                           (dir.st_uid == uid || (dir.st_mode & 0002));
    return (st.st_mode & 0020) && copy.st_gid == st.st_gid && !inherited;
}

// Whether someone who may not write the file `st` may write its copy `copy`.
bool OthersWrite(const struct stat& copy, const struct stat& st) {
    if ((copy.st_mode & 0002) && !(st.st_mode & 0002)) return true;
    return (copy.st_mode & 0020) && !(st.st_mode & 0002) && !((st.st_mode & 0020) && copy.st_gid == st.st_gid);
}

// What `<file>.AUX` beside the file `c` is, for the file's content `file`:
// missing; a whole copy of a write of `file` (Applies: its new content in
// `updated`); a copy of a writer of the file that is of no use (Stale: of
// another content, cut, emptied); or anything else (Foreign, with what it is in
// `what`), which is neither read nor followed.
enum class Copy { Missing, Applies, Stale, Foreign };

// Room enough for a copy's first line.
constexpr qint64 kCopyLine = 1024;

Copy LookAtCopy(const QByteArray& aux, const SharedFile& c, const QByteArray& file, qint64 limit,
                QByteArray& updated, QString& what) {
    struct stat seen{}, dir{};
    const int named = LookAt(aux, seen);
    if (named < 0) {
        what = ReasonOfError(errno);
        return errno == ENOENT ? Copy::Missing : Copy::Foreign;
    }
    Copy copy = Copy::Foreign;
    if (!S_ISREG(seen.st_mode)) {
        what = ReasonOfType(seen);
    } else if (seen.st_nlink != 1) {
        what = ReasonOfNames(seen);
    } else if (::stat(files::FolderOf(aux).constData(), &dir) != 0 || !WriterOfTheFile(seen, c.st, dir)) {
        what = QStringLiteral("es de otro usuario, que no puede escribir el archivo");
    } else if (OthersWrite(seen, c.st)) {
        what = QStringLiteral("pueden modificarlo usuarios que no pueden escribir el archivo");
    } else if (seen.st_size > 2 * limit + kCopyLine) {
        what = ReasonOfSize(2 * limit + kCopyLine);
    } else if (OpenInProcess(seen, named)) {
        what = ReasonOpenHere();
    } else if (const int fd = Reopen(named, aux, seen, O_RDONLY); fd < 0) {
        what = QStringLiteral("el usuario no puede leerlo");
    } else {
        QByteArray all, old;
        if (::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) > 0) {
            what = QStringLiteral("tiene permisos de acceso (ACL) para otros usuarios");
        } else if (ReadUpTo(fd, 2 * limit + kCopyLine, all) && ParseCopy(all, c, old, updated) &&
                   updated.size() <= limit && updated != file && CutBetween(file, old, updated)) {
            copy = Copy::Applies;
        } else {
            copy = Copy::Stale;
        }
        ::close(fd);
    }
    ::close(named);
    return copy;
}

// Tells once that `aux`, which is not a copy of a write of `fileName`, is left
// aside, and what it is.
void NotifyForeign(const QByteArray& aux, const QString& what) {
    Notify(QFile::decodeName(aux), QStringLiteral("No se usa %1 como copia de una escritura de %2: %3.")
                                       .arg(QDir::toNativeSeparators(QFile::decodeName(aux)),
                                            QDir::toNativeSeparators(QFile::decodeName(aux.chopped(4))), what));
}

// Removes the copy `aux` of a writer of the file, once applied or when it is of
// no use. A user who may not remove it (the folder is not his) empties it
// through its own descriptor: it is then of no use to anyone.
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

// Writes the copy of a write of `updated` over `old` into `aux`, readable by
// whoever may read the file `c` and written by whoever may write it; Done once
// it is on the disk, NoFolder when the folder may not be written or the name is
// taken (the file is then written without it), Error (with why) otherwise.
enum class Written { Done, NoFolder, Error };

Written WriteCopy(const QByteArray& aux, const SharedFile& c, const QByteArray& old, const QByteArray& updated) {
    const struct stat& st = c.st;
    const int fd = ::open(aux.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == EEXIST) return Written::NoFolder;
        Fail(ReasonOfError(errno), errno);
        return Written::Error;
    }
    // The file's group where the writer may give it; otherwise its group gets nothing.
    const bool grouped = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
    ::fremovexattr(fd, "system.posix_acl_access");  // a folder's default ACL: the mode alone says who
    bool ok = ::fchmod(fd, ((st.st_mode & 0666) | 0600) & (grouped ? 0666 : 0606)) == 0 &&
              WriteAll(fd, CopyOf(c, old, updated)) && ::fsync(fd) == 0;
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
// Its room is taken first, its size kept (a write cut then leaves the file as
// it was): a full disk or the size limit fails before anything is written, and
// `touched` tells, on a failure, whether the file may no longer be as it was.
bool WriteInPlace(int fd, const QByteArray& bytes, qint64 length, bool& touched) {
    touched = false;
    if (bytes.size() > length) {
        struct rlimit limits{};
        if (::getrlimit(RLIMIT_FSIZE, &limits) == 0 && limits.rlim_cur != RLIM_INFINITY &&
            rlim_t(bytes.size()) > limits.rlim_cur)
            return Fail(ReasonOfError(EFBIG), EFBIG) == 0;
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, bytes.size()) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            return Fail(ReasonOfError(errno), errno) == 0;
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

// The content of a text file, without the NUL bytes at its end that a write cut
// by a power cut (or by a program before this one) left.
QByteArray WithoutCutEnd(QByteArray bytes) {
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] == '\0') --end;
    bytes.truncate(end);
    return bytes;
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
    TakeReadersTurn(c.fd);
    if (!ReadUpTo(c.fd, limit, reading.bytes)) {
        reading.state = Reading::Refused;
        reading.reason = ReasonOfError(errno);
    } else if (reading.bytes.size() > limit) {
        reading.state = Reading::Refused;
        reading.reason = ReasonOfSize(limit);
    } else {
        reading.state = Reading::Read;
        // A write cut while its copy was whole: the new content is the copy's.
        QByteArray updated;
        QString what;
        const QByteArray aux = c.real + ".AUX";
        switch (LookAtCopy(aux, c, reading.bytes, limit, updated, what)) {
        case Copy::Applies: reading.bytes = updated; break;
        case Copy::Foreign: NotifyForeign(aux, what); break;
        case Copy::Missing:
        case Copy::Stale: break;
        }
        reading.bytes = WithoutCutEnd(std::move(reading.bytes));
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
            if (!MakeShared(path)) return false;
        }
        if (!TakeWritersTurn(c.fd)) return false;
        // The turn is that of the file the name leads to now: another file may
        // have taken the name meanwhile (a copy of its own, an editor's save).
        struct stat now{};
        const int seen = followLinks ? ::stat(path.constData(), &now) : ::lstat(path.constData(), &now);
        if (seen == 0 && SameFile(now, c.st)) break;
        if (round == 10) return Fail(QStringLiteral("cambió mientras se abría"), EAGAIN) == 0;
        ::close(std::exchange(c.fd, -1));
    }
    Step("turno");
    QByteArray file;
    if (!ReadUpTo(c.fd, limit, file)) return Fail(ReasonOfError(errno), errno) == 0;
    if (file.size() > limit) return Fail(ReasonOfSize(limit), EFBIG) == 0;
    // A write cut before: the file gets the new content of a whole copy of it;
    // a copy of no use goes; anything else is left aside, and the file is
    // written without a copy.
    const QByteArray aux = c.real + ".AUX";
    QByteArray current;
    QString what;
    bool touched = false;
    bool withCopy = true;
    switch (LookAtCopy(aux, c, file, limit, current, what)) {
    case Copy::Applies:
        if (!WriteInPlace(c.fd, current, file.size(), touched) || !RemoveCopy(aux)) return false;
        file = current;
        break;
    case Copy::Stale:
        if (!RemoveCopy(aux)) return false;
        break;
    case Copy::Foreign:
        NotifyForeign(aux, what);
        withCopy = ::unlink(aux.constData()) == 0;
        break;
    case Copy::Missing: break;
    }
    current = WithoutCutEnd(file);
    QByteArray updated;
    QString reason;
    if (!change(current, updated, reason)) return Fail(reason, EPERM) == 0;
    if (updated == file) return true;
    // A reader takes no more than the limit.
    if (updated.size() > limit)
        return Fail(QStringLiteral("pasaría de %1 bytes, más de lo que se lee").arg(limit), EFBIG) == 0;
    const Written written = withCopy ? WriteCopy(aux, c, file, updated) : Written::NoFolder;
    if (written == Written::Error) return false;
    Step("copia");
    if (!WriteInPlace(c.fd, updated, file.size(), touched)) {
        const QString writeReason = tReason;
        const int error = errno;
        if (written == Written::NoFolder) {
            // Without a copy, what was there is put back where it can be.
            WriteInPlace(c.fd, file, updated.size(), touched);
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
