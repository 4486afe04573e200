// The change in place of the files that every program and user of an
// installation reads and writes (the settings INI, the column widths): the
// readers' and the writers' side of one protocol. What holds at every step:
//
// What a writer holds. Within the process, readers() for the whole change, so
// that the process has one descriptor of a file at a time (and never opens a
// file it already holds open: closing that descriptor would drop its locks).
// Between processes, the writers' lock: a write lock on one byte of the file
// itself, far past any content it may have (kWritersByte), through the
// writer's own open file description. It is the file's, whatever name or link
// led to it (every hard link, every path), nothing beside the file stands in
// for it, it ends with the program however the program ends, and only a
// descriptor open for writing can take it. No reader of this program locks
// anything, and a reader's lock on the file's content (its first byte, its
// first bytes) is not where writers lock: it neither lets two writers in nor
// holds one up. Only a read lock that reaches that byte (one on the whole
// file, to its end however it grows) holds writers up, since no write lock may
// stand beside it; it lets none in. No writer waits more than two seconds on
// the monotonic clock, whatever the holder does (stopped, blocked on a disk,
// running): the write is then refused, told for what held it, another writer
// or another program's lock by its kind and the bytes it covers.
//
// What no open waits on. A program that reserved the file (a lease, as a file
// server takes for its clients) holds up every open that conflicts with it for
// the system's lease-break time; here every open answers at once, and is
// tried again until that program lets go, within the same two seconds as the
// writers' turn; then the read or write is refused, told as such.
//
// What a reader does. It takes no lock: it reads the file and reads it again,
// until a writer changed nothing in between or a fifth of a second has gone by.
//
// In what order a writer writes and syncs. Under the lock ("turno") the file is
// read; `change` gets the content less the NUL bytes at its end and the line
// feeds that a cut write left after its last line; nothing larger
// than the limit goes further. A file that grows gets its room first, its size
// kept ("lugar"; a full disk fails here, before anything is written). Each
// step after that is one write, truncation or sync, and between any two of
// them the file reads as its old content or as its new one:
//   - growing: the old content is followed by line ends up to the new length,
//     and that is synced ("alargado": still the old content, blank lines after
//     it, and already of the new length on the disk); then the whole new
//     content is written over it in one write and synced ("escrito");
//   - not growing: the whole new content, followed by line ends up to the old
//     length, is written in one write and synced ("escrito": the new content,
//     blank lines after it); then the file is cut to the new length
//     ("acortado") and synced.
// No step writes the beginning of the new content over the old at the old
// length, so no reader, of any identity, and no later writer ever finds a part
// of one with a part of the other; a power cut leaves what a stop at the last
// sync before it does, since each length change is synced apart from the
// content written over it. The one write of the content is cut by a kill only
// where it spans pages of the system's cache (a settings file of more than
// 4 kB), and by a power cut only while the disk writes it, on a disk that does
// not write a block whole; readers read the file again while it changes.

#include "platform/files/own_files.h"

#include "platform/files/seams.h"
#include "platform/files/new_file.h"
#include "platform/files/open_guard.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <utility>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace files {

using namespace guard;

namespace {

void Step(const char* step) {
    if (const files::Seams* s = files::seams.load(std::memory_order_acquire)) s->writeStep(step);
}

// How long a reader reads again a file that a writer keeps changing before it
// takes it as it stands. A writer waits on other programs for Bound::kMs.
constexpr qint64 kReaderWaitMs = 200;

// The byte of the file that its writers lock: far past the 4 MB that is read
// of it, where no program that reads or writes the file's content locks it
// (a lock makes the file no larger). Where and how writers lock is a contract
// with the other versions of the program that share the file: a later version
// keeps this byte and this kind of lock, and takes any lock of its own
// besides it, never instead (docs/configuration.md).
constexpr off_t kWritersByte = off_t(1) << 40;

struct flock LockOf(short type) {
    struct flock l{};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = kWritersByte;
    l.l_len = 1;
    return l;
}

// The lock of another program that holds up this writer (l_type F_UNLCK when
// none does any longer), as the system tells it: its kind and the bytes it
// covers.
struct flock HolderOf(int fd) {
    struct flock l = LockOf(F_WRLCK);
    if (::fcntl(fd, F_OFD_GETLK, &l) != 0) l.l_type = F_UNLCK;
    return l;
}

// What the lock `l` covers, in the words of a refusal.
QString Covered(const struct flock& l) {
    if (l.l_start == 0 && l.l_len == 0) return QStringLiteral("entero");
    if (l.l_len == 0) return QStringLiteral("desde su byte %1 hasta el final").arg(l.l_start);
    if (l.l_start == kWritersByte && l.l_len == 1)
        return QStringLiteral("en el byte donde se turnan los que lo escriben (el %1)").arg(kWritersByte);
    if (l.l_len == 1) return QStringLiteral("en su byte %1").arg(l.l_start);
    return QStringLiteral("en sus bytes %1 a %2").arg(l.l_start).arg(l.l_start + l.l_len - 1);
}

// Why a writer held up by the lock `l` gave up: another writer of these files
// (a write lock on the writers' byte alone), or another program's lock, told
// by its kind and what it covers.
QString ReasonOfHolder(const struct flock& l) {
    if (l.l_type == F_WRLCK && l.l_start == kWritersByte && l.l_len == 1)
        return QStringLiteral("otro programa lo está escribiendo y no terminó");
    return QStringLiteral("otro programa lo tiene bloqueado %1 para %2 y no lo soltó")
        .arg(Covered(l), l.l_type == F_WRLCK ? QStringLiteral("escribirlo") : QStringLiteral("leerlo"));
}

// Takes the writers' lock on the file of `fd` (open for writing), waiting
// within `bound`; false, with why, when it is held all that time. It is let go
// when the file's descriptor is closed.
bool TakeWritersLock(int fd, const Bound& bound) {
    struct flock holder = LockOf(F_WRLCK);
    for (;; QThread::msleep(1)) {
        struct flock l = LockOf(F_WRLCK);
        if (::fcntl(fd, F_OFD_SETLK, &l) == 0) return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return Fail(ReasonOfError(errno), errno) == 0;
        if (const struct flock now = HolderOf(fd); now.l_type != F_UNLCK) holder = now;
        if (!bound.Over()) continue;
        return Fail(ReasonOfHolder(holder), EWOULDBLOCK) == 0;
    }
}

void LetGoWritersLock(int fd) {
    struct flock l = LockOf(F_UNLCK);
    ::fcntl(fd, F_OFD_SETLK, &l);
}

// The whole content of the file of `fd`, from its start; false on a read error.
bool ReadWhole(int fd, qint64 limit, QByteArray& bytes) {
    return ::lseek(fd, 0, SEEK_SET) == 0 && ReadUpTo(fd, limit, bytes);
}

// A file opened for a shared read or write.
struct SharedFile {
    int fd = -1;
    struct stat st{};
    SharedFile() = default;
    SharedFile(const SharedFile&) = delete;
    SharedFile& operator=(const SharedFile&) = delete;
    ~SharedFile() {
        if (fd >= 0) ::close(fd);
    }
};

// Opens the file `fileName` for a shared read or write (a writer's descriptor is
// read and write); false, with why and errno, when it is not to be used.
bool OpenShared(const QByteArray& fileName, bool follow, bool forWriting, qint64 limit, SharedFile& c,
                const Bound& bound) {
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
        c.fd = Reopen(named, fileName, c.st, forWriting ? O_RDWR : O_RDONLY, follow, bound);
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

// Writes all of `bytes` into `fd` at `at`, one write where the system takes
// it whole; false, with why, on an error.
bool WriteAt(int fd, const QByteArray& bytes, off_t at) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done), at + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Fail(ReasonOfError(n < 0 ? errno : EIO), n < 0 ? errno : EIO) == 0;
        done += n;
    }
    return true;
}

bool Synced(int fd) { return ::fsync(fd) == 0 || Fail(ReasonOfError(errno), errno) == 0; }

// Gives the file of `fd`, whose bytes are `file` and its content `old` (`file`
// less the NUL bytes at its end that a cut write of a program before this one
// left), the content `bytes`, on the disk, in the order told at the head of
// this file. False, with why, when it is not done: the file then reads as its
// old content wherever that can be put back.
bool WriteInPlace(int fd, const QByteArray& file, const QByteArray& old, const QByteArray& bytes) {
    const qint64 size = bytes.size(), length = file.size(), kept = old.size();
    if (size > length) {
        struct rlimit limits{};
        if (::getrlimit(RLIMIT_FSIZE, &limits) == 0 && limits.rlim_cur != RLIM_INFINITY &&
            rlim_t(size) > limits.rlim_cur)
            return Fail(ReasonOfError(EFBIG), EFBIG) == 0;
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            return Fail(ReasonOfError(errno), errno) == 0;
    }
    Step("lugar");
    if (size > length) {
        // The old content, then blank lines up to the new length.
        if (!WriteAt(fd, QByteArray(size - kept, '\n'), kept) || !Synced(fd)) {
            const QString reason = Reason();
            const int error = errno;
            ::ftruncate(fd, length);
            return Fail(reason, error) == 0;
        }
        Step("alargado");
    }
    // The new content whole, then blank lines up to the length the file has.
    const QByteArray padded = size < length ? bytes + QByteArray(length - size, '\n') : bytes;
    if (!WriteAt(fd, padded, 0) || !Synced(fd)) {
        const QString reason = Reason();
        const int error = errno;
        if (WriteAt(fd, old + QByteArray(std::max(size, length) - kept, '\n'), 0)) ::ftruncate(fd, length);
        ::fsync(fd);
        return Fail(reason, error) == 0;
    }
    Step("escrito");
    if (size < length) {
        // Cut where it cannot be, it holds the new content and blank lines.
        if (::ftruncate(fd, size) != 0) return true;
        Step("acortado");
        if (!Synced(fd)) return false;
    }
    return true;
}

// The content of a text file, without what a cut write left at its end: the
// NUL bytes of a write cut by a power cut (or by a program before this one),
// and the line feeds that a write of these files cut before its content was
// whole left after the content's last line end.
QByteArray WithoutCutEnd(QByteArray bytes) {
    qsizetype end = bytes.size();
    while (end > 0 && bytes[end - 1] == '\0') --end;
    qsizetype content = end;
    while (content > 0 && bytes[content - 1] == '\n') --content;
    // The first of the line feeds ends the last line, where the file's lines
    // end in CR LF or LF.
    if (content > 0 && content < end && (bytes[content - 1] == '\r' || bytes.left(content).contains('\n'))) ++content;
    bytes.truncate(content);
    return bytes;
}

}  // namespace

Reading ReadShared(const QString& fileName, qint64 limit, bool followLinks) {
    Reading reading;
    const QByteArray path = QFile::encodeName(fileName);
    // One descriptor of the file at a time in the process: no reader takes
    // another's for one that the process keeps.
    QMutexLocker lock(&readers());
    SharedFile c;
    if (!OpenShared(path, followLinks, false, limit, c, Bound())) {
        if (errno != ENOENT && errno != ENOTDIR) {
            reading.state = Reading::Refused;
            reading.reason = Reason();
        }
        return reading;
    }
    // The file, then the file again: read until a writer changed nothing in
    // between, or kReaderWaitMs have gone by.
    const qint64 start = NowMs();
    for (QByteArray again;; QThread::msleep(1)) {
        if (!ReadWhole(c.fd, limit, reading.bytes)) {
            reading.state = Reading::Refused;
            reading.reason = ReasonOfError(errno);
            break;
        }
        if (reading.bytes.size() > limit) {
            reading.state = Reading::Refused;
            reading.reason = ReasonOfSize(limit);
            break;
        }
        reading.state = Reading::Read;
        // Up to one byte more than read before: enough to tell a change.
        const bool changed = !ReadWhole(c.fd, reading.bytes.size(), again) || again != reading.bytes;
        if (!changed || NowMs() - start >= kReaderWaitMs) break;
    }
    if (reading.wasRead()) reading.bytes = WithoutCutEnd(std::move(reading.bytes));
    if (!reading.wasRead()) reading.bytes.clear();
    return reading;
}

bool ChangeShared(const QString& fileName, qint64 limit, bool followLinks, const Change& change) {
    const QByteArray path = QFile::encodeName(fileName);
    // Every wait on another program, to open the file or to take the writers'
    // turn, falls within the one bound.
    const Bound bound;
    if (!followLinks && !SeparateTelling(fileName, limit, bound)) return false;
    QMutexLocker lock(&readers());
    SharedFile c;
    for (int round = 0;; ++round) {
        for (int attempt = 0; !OpenShared(path, followLinks, true, limit, c, bound); ++attempt) {
            if (errno != ENOENT || attempt > 0) return false;
            // Missing: made, empty, unless the name is a link that leads nowhere.
            struct stat st{};
            if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode))
                return Fail(ReasonOfError(ELOOP), ENOENT) == 0;
            if (!MakeShared(path)) return false;
        }
        if (!TakeWritersLock(c.fd, bound)) return false;
        // The lock is that of the file the name leads to now: another file may
        // have taken the name meanwhile (a copy of its own, an editor's save).
        struct stat now{};
        const int seen = followLinks ? ::stat(path.constData(), &now) : ::lstat(path.constData(), &now);
        if (seen == 0 && SameFile(now, c.st)) break;
        if (round == 10) return Fail(QStringLiteral("cambió mientras se abría"), EAGAIN) == 0;
        LetGoWritersLock(c.fd);
        ::close(std::exchange(c.fd, -1));
    }
    Step("turno");
    QByteArray file;
    if (!ReadWhole(c.fd, limit, file)) return Fail(ReasonOfError(errno), errno) == 0;
    if (file.size() > limit) return Fail(ReasonOfSize(limit), EFBIG) == 0;
    const QByteArray current = WithoutCutEnd(file);
    QByteArray updated;
    QString reason;
    if (!change(current, updated, reason)) return Fail(reason, EPERM) == 0;
    if (updated == file) return true;
    // A reader takes no more than the limit.
    if (updated.size() > limit)
        return Fail(QStringLiteral("pasaría de %1 bytes, más de lo que se lee").arg(limit), EFBIG) == 0;
    return WriteInPlace(c.fd, file, current, updated);
}

}  // namespace files
