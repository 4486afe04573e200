// The change in place of the files that every program and user of an
// installation reads and writes (the settings INI, the column widths): the
// readers' and the writers' side of one protocol. What holds at every step:
//
// What a writer holds. Within the process, readers() for the whole change, so
// that the process has one descriptor of a file at a time (and never opens a
// file it already holds open: closing that descriptor would drop its locks).
// The writers' turn is a write lock on `<file>.TURNO` beside the file, through
// its own open file description (dropped when the program ends however it
// ends). The writer that finds no such file makes it, open to those who may
// write the file and to no one else; the turn counts only once that name still
// leads to the locked file, and its holder removes it before letting go. No
// reader opens it, so no reader's lock, of this program or of another, lets two
// writers in or refuses a write. Where the writer may make no file in the
// folder and none is there (an INI in a folder of root's that its users may
// write), the turn is a write lock on the file's first byte, kept only while no
// turn file has appeared; there, and only there, another program's read lock
// on the file holds a write up. Every writer with a turn file locks the file's
// first byte as well where no reader's lock is on it, and waits while a writer
// holds it (one without a turn file, or one that came through another hard
// link, whose turn file is another). No writer waits more than two seconds on
// the monotonic clock for another, whatever that one's state (stopped, blocked
// on a disk, running): the write is then refused.
//
// What a reader does. It takes no lock: it reads the file, looks at its copy,
// and reads the file again, until a writer changed nothing in between (a file
// read half written, whose copy was removed before it was looked at, is read
// again) or a fifth of a second has gone by.
//
// In what order a writer writes and syncs. Under the turn ("turno"): the file
// is read; a copy left by a cut write is applied into the file or removed (see
// below); `change` gets the content less the NUL bytes at its end; nothing
// larger than the limit goes further. Then `<file>.AUX` is made (O_EXCL, no
// link followed), holding a first line that names the file (device, inode,
// birth) with the sizes and SHA-256 of the old and the new content, then both
// contents; it is synced, and so is its folder ("copia"). Then the file's room
// is taken without changing its size ("lugar"), the new bytes are written over
// the old from the start, those over the old content first and the rest in one
// write, the file is cut to their length and synced ("escrito"). Last the copy
// is removed and the folder synced.
//
// What a reader finds after a cut at any step. Before the copy is whole on the
// disk the file is untouched and a part of a copy fails its first line: the
// old content. From then until the file is written, the file holds the old
// content, or has its length with each byte the old one or the new one, and
// the whole copy gives the new content (but for a write that grows the file,
// cut while it writes the bytes past the old end, in one write that a kill cuts
// only where they span pages: the beginning of the new content stands). Once
// the file is written it holds the new content, which the copy, no longer of
// use, does not change. The next
// writer finds the same and puts the new content into the file before its own
// change. Where no copy can be made (the folder is not the writer's, or
// something else has the copy's name), a cut leaves the old content, the new,
// or a mix of the two: never NUL bytes, since the room is taken first, and
// those at the end of the file are no content.
//
// Which copy is trusted, and why. Only a plain file with one name, owned by
// root, by the file's owner or by the reading user, that no one but its owner
// may write (no write bit for its group or others, no ACL), whose first line
// names this very file (not one removed and made again on the same inode) and
// matches both contents it holds; and only while the file holds exactly the
// content the copy replaces, or has that content's length with each byte the
// old one or the new one (an in-place write keeps the size until the bytes
// over the old content are written), and is not yet the new. Root and the
// file's owner may write the file as they like anyway, and the reader's own
// copy changes only what he reads; a copy of anyone else's would let him
// choose what the reader reads. A shorter or otherwise different file is an
// edit (an administrator's, after the cut) and stands. Anything else under the
// copy's name is neither read, nor followed, nor written through, refuses and
// holds up no write (the writer removes it where it may, or writes without a
// copy), and is told once for what it is. The price: the cut write of a user
// who is none of the three (a member of the file's group) is put right by his
// own next read or write, not by the others'.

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
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <utility>
#include <cerrno>
#include <cstdlib>
#include <climits>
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

// How long a writer waits for another writer, whatever that one does; how long
// a reader reads again a file that a writer keeps changing before it takes it
// as it stands.
constexpr qint64 kWriterWaitMs = 2000;
constexpr qint64 kReaderWaitMs = 200;

// The file's first byte (never any of a database's locks), which writers lock
// while they change the file.
constexpr off_t kFirstByte = 0;

struct flock LockOf(short type, off_t at, off_t length = 1) {
    struct flock l{};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    l.l_start = at;
    l.l_len = length;
    return l;
}

bool Lock(int fd, short type, off_t at, off_t length = 1) {
    struct flock l = LockOf(type, at, length);
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

bool Busy() { return errno == EAGAIN || errno == EACCES || errno == EINTR; }

// Whether another open file of the file holds a write lock on its first byte
// (a writer's: a reader's lock is a read lock).
bool WriterOn(int fd) {
    struct flock l = LockOf(F_RDLCK, kFirstByte);
    return ::fcntl(fd, F_OFD_GETLK, &l) == 0 && l.l_type != F_UNLCK;
}

const QString& ReasonBusy() {
    static const QString reason = QStringLiteral("otro programa lo está escribiendo y no terminó");
    return reason;
}

// The whole content of the file of `fd`, from its start; false on a read error.
bool ReadWhole(int fd, qint64 limit, QByteArray& bytes) {
    return ::lseek(fd, 0, SEEK_SET) == 0 && ReadUpTo(fd, limit, bytes);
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

// Gives the new turn file `fd` to those who may write the file `c`, and to no
// one else: its group, read and write where the file's group may write, others
// where others may, and the users and groups of the file's ACL that may write it.
void ShareTurn(int fd, const SharedFile& c) {
    const mode_t mode = c.st.st_mode;
    ::fchown(fd, static_cast<uid_t>(-1), c.st.st_gid);
    ::fremovexattr(fd, "system.posix_acl_access");  // a folder's default ACL
    ::fchmod(fd, 0600 | ((mode & 0020) ? 0060 : 0) | ((mode & 0002) ? 0006 : 0));
    // An access ACL: a version, then entries of a tag, permissions and an id (16, 16, 32 bits).
    char acl[4096];
    const ssize_t n = ::fgetxattr(c.fd, "system.posix_acl_access", acl, sizeof acl);
    if (n < 4 || (n - 4) % 8 != 0) return;
    for (ssize_t at = 4; at < n; at += 8) {
        const quint16 tag = qFromLittleEndian<quint16>(acl + at);
        const quint16 perm = qFromLittleEndian<quint16>(acl + at + 2);
        qToLittleEndian<quint16>(tag == 0x01 || (perm & 2) ? 6 : 0, acl + at + 2);  // its owner, and writers
    }
    ::fsetxattr(fd, "system.posix_acl_access", acl, static_cast<size_t>(n), 0);
}

// What became of opening or making the turn file.
enum class TurnFile { Open, Again, NoFolder, Refused };

// Opens `name`, the turn file of `c`, for reading and writing, or makes it:
// only a plain file with one name that this process does not hold open. Again
// when another writer made or removed it meanwhile; NoFolder when it is missing
// and may not be made here; Refused, with why, for anything else under its name.
TurnFile OpenTurn(const QByteArray& name, const SharedFile& c, int& fd) {
    const auto refused = [&name](const QString& what) {
        Fail(QStringLiteral("no se puede usar %1, el turno de sus escritores: %2")
                 .arg(QDir::toNativeSeparators(QFile::decodeName(name)), what),
             EPERM);
        return TurnFile::Refused;
    };
    struct stat seen{};
    const int named = LookAt(name, seen);
    if (named < 0) {
        if (errno != ENOENT) return refused(Reason());
        fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ShareTurn(fd, c);
            return TurnFile::Open;
        }
        if (errno == EACCES || errno == EPERM || errno == EROFS) return TurnFile::NoFolder;
        return errno == EEXIST ? TurnFile::Again : refused(ReasonOfError(errno));
    }
    QString what;
    if (!S_ISREG(seen.st_mode)) what = ReasonOfType(seen);
    else if (seen.st_nlink == 0) errno = ENOENT;  // removed by its holder since it was named
    else if (seen.st_nlink != 1) what = ReasonOfNames(seen);
    // One that this process holds open is not opened again (closing that
    // descriptor would drop the process's locks on it): without /proc, a turn
    // file that took the name while it was opened is kept open (Reopen), and is
    // waited on until its holder removes it.
    else if (!OpenInProcess(seen, named) &&
             (fd = Reopen(named, name, seen, O_RDWR)) < 0 && errno != EAGAIN && errno != ENOENT)
        what = Reason();
    ::close(named);
    if (fd >= 0) return TurnFile::Open;
    return what.isEmpty() ? TurnFile::Again : refused(what);
}

// The writers' turn on a file, from Take to the end of the change.
class WritersTurn {
public:
    WritersTurn() = default;
    WritersTurn(const WritersTurn&) = delete;
    WritersTurn& operator=(const WritersTurn&) = delete;
    ~WritersTurn() { Release(); }

    // Takes the turn on the file `c` and its first byte; false, with why, when
    // another writer kept it for kWriterWaitMs or the turn file may not be used.
    bool Take(const SharedFile& c) {
        name_ = c.real + ".TURNO";
        QElapsedTimer waited;
        waited.start();
        const auto late = [&waited] { return waited.elapsed() >= kWriterWaitMs; };
        for (;;) {
            // The turn file is looked for again each time: the one waited on may
            // be removed by its holder, and another made.
            switch (OpenTurn(name_, c, fd_)) {
            case TurnFile::Refused: return false;
            case TurnFile::Again: break;
            case TurnFile::Open:
                if (Lock(fd_, F_WRLCK, 0, 0)) {
                    struct stat named{}, locked{};
                    if (::lstat(name_.constData(), &named) == 0 && ::fstat(fd_, &locked) == 0 &&
                        SameFile(named, locked))
                        break;
                } else if (!Busy()) {
                    return Fail(ReasonOfError(errno), errno) == 0;
                }
                ::close(std::exchange(fd_, -1));
                break;
            case TurnFile::NoFolder:
                // The file's first byte is the turn while no turn file is there.
                if (Lock(c.fd, F_WRLCK, kFirstByte)) {
                    struct stat st{};
                    if (::lstat(name_.constData(), &st) != 0 && errno == ENOENT) return true;
                    Lock(c.fd, F_UNLCK, kFirstByte);
                    continue;
                }
                if (!Busy()) return Fail(ReasonOfError(errno), errno) == 0;
                break;
            }
            if (fd_ >= 0) break;
            if (late()) return Fail(ReasonBusy(), EWOULDBLOCK) == 0;
            QThread::msleep(1);
        }
        // The file's first byte too: a writer there (one that found no turn
        // file, or came through another name of the file) is waited on as on
        // the turn; readers' locks are not.
        while (!Lock(c.fd, F_WRLCK, kFirstByte) && Busy() && WriterOn(c.fd)) {
            if (late()) return Fail(ReasonBusy(), EWOULDBLOCK) == 0;
            QThread::msleep(1);
        }
        return true;
    }

    // Lets the turn go; its file is removed while still held.
    void Release() {
        if (fd_ < 0) return;
        struct stat named{}, locked{};
        if (::lstat(name_.constData(), &named) == 0 && ::fstat(fd_, &locked) == 0 && SameFile(named, locked))
            ::unlink(name_.constData());
        ::close(std::exchange(fd_, -1));
    }

private:
    QByteArray name_;
    int fd_ = -1;
};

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

// Whether `file` is what a write of `updated` over `old` in place leaves until
// it is done: the old content, or the old content's length with each byte the
// old one or the new one.
bool OldOrBetween(const QByteArray& file, const QByteArray& old, const QByteArray& updated) {
    if (file.size() != old.size()) return false;
    for (qsizetype i = 0; i < file.size(); ++i)
        if (file[i] != old[i] && (i >= updated.size() || file[i] != updated[i])) return false;
    return true;
}

// What `<file>.AUX` beside the file `c` is, for the file's content `file`:
// missing; a whole copy of a write of `file` (Applies: its new content in
// `updated`); a trusted copy that is of no use (Stale: of another content, cut,
// emptied); or anything else (Foreign, with what it is in `what`), which is
// neither read nor followed.
enum class Copy { Missing, Applies, Stale, Foreign };

// Room enough for a copy's first line.
constexpr qint64 kCopyLine = 1024;

Copy LookAtCopy(const QByteArray& aux, const SharedFile& c, const QByteArray& file, qint64 limit,
                QByteArray& updated, QString& what) {
    struct stat seen{};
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
    } else if (seen.st_uid != 0 && seen.st_uid != c.st.st_uid && seen.st_uid != ::geteuid()) {
        what = QStringLiteral("es de un usuario que no es ni el dueño del archivo, ni root, ni quien lo lee");
    } else if (seen.st_mode & 0022) {
        what = QStringLiteral("pueden modificarlo otros usuarios además de su dueño");
    } else if (seen.st_size > 2 * limit + kCopyLine) {
        what = ReasonOfSize(2 * limit + kCopyLine);
    } else if (OpenInProcess(seen, named)) {
        what = ReasonOpenHere();
    } else if (const int fd = Reopen(named, aux, seen, O_RDONLY); fd < 0) {
        what = QStringLiteral("el usuario no puede leerlo");
    } else {
        QByteArray all, old;
        if (::fgetxattr(fd, "system.posix_acl_access", nullptr, 0) > 0) {
            what = QStringLiteral("tiene permisos de acceso (ACL) propios");
        } else if (ReadUpTo(fd, 2 * limit + kCopyLine, all) && ParseCopy(all, c, old, updated) &&
                   updated.size() <= limit && updated != file && OldOrBetween(file, old, updated)) {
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
// no use: left there, it could apply again once the file came back to the
// content it replaces.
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

// Writes the copy of a write of `updated` over `old` into `aux`, readable by
// whoever may read the file `c` and written by no one else; Done once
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
    // Read where the file is read, and written by its owner alone: the file's
    // group where the writer may give it, otherwise its group reads nothing.
    const bool grouped = ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0;
    ::fremovexattr(fd, "system.posix_acl_access");  // a folder's default ACL: the mode alone says who
    bool ok = ::fchmod(fd, ((st.st_mode & 0644) | 0600) & (grouped ? 0644 : 0604)) == 0 &&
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
    // The bytes over the old content first, the file keeping its size; then the
    // rest, in one write where the system allows.
    const qsizetype over = std::min<qsizetype>(bytes.size(), length);
    for (qsizetype done = 0; done < bytes.size();) {
        const qsizetype upTo = done < over ? over : bytes.size();
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, static_cast<size_t>(upTo - done), done);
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
    // The file, then its copy, then the file again: read until a writer
    // changed nothing in between (so that a copy removed after the file was
    // written is not missed), or kReaderWaitMs have gone by.
    QElapsedTimer timer;
    timer.start();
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
        // A write cut while its copy was whole: the new content is the copy's.
        QByteArray updated;
        QString what;
        const QByteArray aux = c.real + ".AUX";
        const Copy copy = LookAtCopy(aux, c, reading.bytes, limit, updated, what);
        if (copy == Copy::Foreign) NotifyForeign(aux, what);
        // Up to one byte more than read before: enough to tell a change.
        const bool changed = !ReadWhole(c.fd, reading.bytes.size(), again) || again != reading.bytes;
        if (copy == Copy::Applies) reading.bytes = updated;
        if (!changed || timer.elapsed() >= kReaderWaitMs) break;
    }
    if (reading.wasRead()) reading.bytes = WithoutCutEnd(std::move(reading.bytes));
    if (!reading.wasRead()) reading.bytes.clear();
    return reading;
}

bool ChangeShared(const QString& fileName, qint64 limit, bool followLinks, const Change& change) {
    const QByteArray path = QFile::encodeName(fileName);
    if (!followLinks && !SeparateTelling(fileName, limit)) return false;
    QMutexLocker lock(&readers());
    SharedFile c;
    WritersTurn turn;  // let go before the file is closed
    for (int round = 0;; ++round) {
        for (int attempt = 0; !OpenShared(path, followLinks, true, limit, c); ++attempt) {
            if (errno != ENOENT || attempt > 0) return false;
            // Missing: made, empty, unless the name is a link that leads nowhere.
            struct stat st{};
            if (::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode))
                return Fail(ReasonOfError(ELOOP), ENOENT) == 0;
            if (!MakeShared(path)) return false;
        }
        if (!turn.Take(c)) return false;
        // The turn is that of the file the name leads to now: another file may
        // have taken the name meanwhile (a copy of its own, an editor's save).
        struct stat now{};
        const int seen = followLinks ? ::stat(path.constData(), &now) : ::lstat(path.constData(), &now);
        if (seen == 0 && SameFile(now, c.st)) break;
        if (round == 10) return Fail(QStringLiteral("cambió mientras se abría"), EAGAIN) == 0;
        turn.Release();
        ::close(std::exchange(c.fd, -1));
    }
    Step("turno");
    QByteArray file;
    if (!ReadUpTo(c.fd, limit, file)) return Fail(ReasonOfError(errno), errno) == 0;
    if (file.size() > limit) return Fail(ReasonOfSize(limit), EFBIG) == 0;
    // A write cut before: the file gets the new content of a whole copy of it;
    // a copy of no use goes; anything else is left aside, and the file is
    // written without a copy unless it may be removed.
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
            // whole on the disk. Where every reader takes it (root's, or the
            // file's owner's) the change is made; otherwise what was there is
            // put back where it can be, and the copy goes with it.
            const uid_t writer = ::geteuid();
            if (writer == 0 || writer == c.st.st_uid) return true;
            if (WriteInPlace(c.fd, file, updated.size(), touched)) RemoveCopy(aux);
        }
        Fail(writeReason, error);
        return false;
    }
    Step("escrito");
    if (written == Written::Done) RemoveCopy(aux);
    return true;
}

}  // namespace files
