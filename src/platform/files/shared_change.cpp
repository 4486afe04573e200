// The change in place of the files that every program and user of an
// installation reads and writes (the settings INI, the column widths): the
// readers' and the writers' side of one protocol. What holds at every step:
//
// What a writer holds. Within the process, readers() for the whole change, so
// that the process has one descriptor of the file at a time (and never opens a
// file it already holds open: closing that descriptor would drop its locks).
// On the file, through its own open file description (found whatever path led
// to it, dropped when the program ends however it ends): a write lock on byte
// 0, the turn; or, when readers' locks have held byte 0 for longer than a read
// takes and no writer holds it, a write lock on byte 1, the other turn. Whoever
// holds one turn has seen no writer on the other; when readers' locks hold
// both bytes and no writer is in either, the writer goes on without. Byte 2 holds a lock of the
// process, which tells waiting writers who is in the turn and whether he runs.
// The turn is kept only once the name still leads to the locked file.
//
// In what order a writer writes and syncs. Under the turn ("turno"): the file
// is read; a copy left by a cut write is applied into the file or removed (see
// below); `change` gets the content less the NUL bytes at its end; nothing
// larger than the limit goes further. Then `<file>.AUX` is made (O_EXCL, no
// link followed), holding a first line that names the file (device, inode,
// birth) with the sizes and SHA-256 of the old and the new content, then both
// contents; it is synced, and so is its folder ("copia"). Then the file's room
// is taken without changing its size ("lugar"), the new bytes are written over
// the old from the start, the file is cut to their length and synced
// ("escrito"). Last the copy is removed and the folder synced, or, where the
// writer may not remove it, emptied and synced.
//
// What a reader finds after a cut at any step. Before the copy is whole on the
// disk the file is untouched and a part of a copy fails its first line: the
// old content. From then until the file is written, the file holds the old
// content or a mix of old and new bytes, and the whole copy gives the new one
// (a file that was empty and still is reads as it stands: the old content).
// Once the file is written it holds the new content, which the copy, no longer
// of use, does not change. The next writer finds the same and puts the new
// content into the file before its own change. Where no copy can be made (the
// folder is not the writer's, or something else has the copy's name), a cut
// leaves the old content, the new, or a mix of the two: never NUL bytes, since
// the room is taken first, and those at the end of the file are no content.
//
// Which copy is trusted, and why. Only a plain file with one name, made by a
// user who may write the file and writable by no one else who may not, with no
// ACL of its own, whose first line names this very file (not one removed and
// made again on the same inode) and matches both contents it holds; and only
// while the file holds the content the copy replaces, or part of that and part
// of the new, and is not yet the new. The copy is on the disk whole before the
// file is touched, so while the file is between two contents it is the one
// whole record of the new; a copy that anyone else could write, or that a file
// changed since (an administrator's copy over it) no longer matches, would put
// into the file what its writer never wrote. Anything else under the copy's
// name is neither read, nor followed, nor written through, and is told once.
//
// What never holds up a writer. Readers: their locks, held longer than a read
// takes, leave it the other turn. A stale or foreign copy: the first is
// removed, the second left aside and the file written without a copy. A writer
// stopped in its turn: after a second in which it neither ran nor changed the
// file the write gives up with a reason rather than wait. Only a writer that
// runs is waited on, for as long as it runs; a reader waits on a writer a fifth
// of a second at most and then reads the file as it stands.

#include "platform/files/own_files.h"

#include "platform/files/seams.h"
#include "platform/files/new_file.h"
#include "platform/files/open_guard.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QMutex>
#include <QCryptographicHash>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <tuple>
#include <utility>
#include <cerrno>
#include <cstdlib>
#include <climits>
#include <cstring>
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
            reading.reason = Reason();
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
        const QString writeReason = Reason();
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

}  // namespace files
