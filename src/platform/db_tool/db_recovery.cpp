#include "platform/db_tool/db_recovery.h"

#include "platform/sqlite/sqlite_admin_handle.h"
#include "platform/sqlite/sqlite_files.h"
#include "platform/sqlite/sqlite_functions.h"
#include "platform/sqlite/sqlite_reads.h"
#include "platform/sqlite/sqlite_vfs_forwarding.h"
#include "platform/tsql/tsql.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <memory>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace ado::sqlite {
namespace {

constexpr off_t kPendingByte = 0x40000000;  // SQLite's lock bytes start here

ado::testing::AdminHooks& hooks() {
    static ado::testing::AdminHooks installed;
    return installed;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool lookAt(const QString& path, struct stat& st) { return ::lstat(QFile::encodeName(path).constData(), &st) == 0; }

QString quotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& n : names) quoted << QLatin1Char('"') + n + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

// SQLite reads the journal files of a name into whatever file gets that name.
[[noreturn]] void refuseJournals(const QString& target, const QStringList& journals) {
    Refuse(QStringLiteral("\"%1\" was not given that name: the journal file%2 %3 of an earlier database of that name "
                          "lie%4 beside it, and SQLite would play %5 into the new file. If %6 to a database that was "
                          "moved or renamed, move %5 beside it under its new name (a -wal holds the orders saved "
                          "last); otherwise move %5 out of this folder. Then run the command again.")
               .arg(target, journals.size() == 1 ? QString() : QStringLiteral("s"), quotedList(journals),
                    journals.size() == 1 ? QStringLiteral("s") : QString(),
                    journals.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                    journals.size() == 1 ? QStringLiteral("it belongs") : QStringLiteral("they belong")));
}

// The error that a test makes the system call `call` fail with, or 0.
int failing(const char* call) { return hooks().failCall ? hooks().failCall(call) : 0; }

// Writes a folder's entries to the disk, so that a name given there survives a
// power cut: the system's error, or 0.
int syncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int error = ::fsync(fd) == 0 ? 0 : errno;
    if (const int injected = failing("fsync")) error = injected;
    ::close(fd);
    return error;
}

// SQLite's exclusive lock of a database file (its pending, reserved and shared
// bytes) or of its index (every lock byte and the one that each connection
// holds while it has the index open), taken on `fd` as that descriptor's own,
// without waiting: the system's error, or 0. Every connection of SQLite, of this
// process or another, that needs a lock of the file meanwhile waits or is refused.
int lockExclusively(int fd, off_t start, off_t length) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = length;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}
constexpr off_t kDatabaseLocks = 2 + 510;  // from kPendingByte
constexpr off_t kIndexLocks = 120, kIndexLockCount = 9;

// Copies every byte of `from` into `to` from the start and writes `to` to the
// disk: the system's error, or 0; `reading` tells whether it was met reading.
int copyBytes(int from, int to, bool& reading) {
    std::vector<char> buffer(1 << 20);
    for (off_t at = 0;;) {
        reading = true;
        const ssize_t n = ::pread(from, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        reading = false;
        if (n == 0) break;
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(to, buffer.data() + done, size_t(n - done), at + done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return w < 0 ? errno : EIO;
            done += w;
        }
        at += n;
    }
    reading = false;
    return ::fsync(to) == 0 ? 0 : errno;
}

QString folderOf(const QString& file) { return QFileInfo(file).absolutePath(); }

// ---------------------------------------------------------------------------
// A VFS whose files are descriptors the tool made itself: SQLite reads and
// writes a new copy through it and never opens, looks up or removes a name.

struct DescriptorFile {
    sqlite3_file base;
    int fd;
};

constexpr const char* kDescriptorVfs = "mvpagos-descriptor";

std::mutex descriptorsMutex;
std::map<std::string, int>& descriptors() {
    static std::map<std::string, int> registered;
    return registered;
}

int fdOf(sqlite3_file* f) { return reinterpret_cast<DescriptorFile*>(f)->fd; }

int dClose(sqlite3_file* f) {
    ::close(fdOf(f));
    return SQLITE_OK;
}
int dRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    char* at = static_cast<char*>(buffer);
    while (amount > 0) {
        const ssize_t n = ::pread(fdOf(f), at, size_t(amount), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SQLITE_IOERR_READ;
        if (n == 0) break;
        at += n, amount -= int(n), offset += n;
    }
    if (amount == 0) return SQLITE_OK;
    std::memset(at, 0, size_t(amount));
    return SQLITE_IOERR_SHORT_READ;
}
int dWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    const char* at = static_cast<const char*>(buffer);
    while (amount > 0) {
        const ssize_t n = ::pwrite(fdOf(f), at, size_t(amount), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 && errno == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        at += n, amount -= int(n), offset += n;
    }
    return SQLITE_OK;
}
int dTruncate(sqlite3_file* f, sqlite3_int64 size) { return ::ftruncate(fdOf(f), size) == 0 ? SQLITE_OK : SQLITE_IOERR_TRUNCATE; }
int dSync(sqlite3_file* f, int) { return ::fsync(fdOf(f)) == 0 ? SQLITE_OK : SQLITE_IOERR_FSYNC; }
int dFileSize(sqlite3_file* f, sqlite3_int64* size) {
    struct stat st;
    if (::fstat(fdOf(f), &st) != 0) return SQLITE_IOERR_FSTAT;
    *size = st.st_size;
    return SQLITE_OK;
}
// The file has no name that another program could open it by: nothing to lock.
int dLock(sqlite3_file*, int) { return SQLITE_OK; }
int dCheckReservedLock(sqlite3_file*, int* out) {
    *out = 0;
    return SQLITE_OK;
}
int dFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int dSectorSize(sqlite3_file*) { return 4096; }
int dDeviceCharacteristics(sqlite3_file*) { return 0; }

const sqlite3_io_methods kDescriptorMethods = {
    1,       &dClose, &dRead,   &dWrite,   &dTruncate, &dSync,   &dFileSize, &dLock,   &dLock,
    &dCheckReservedLock, &dFileControl, &dSectorSize, &dDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int vOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    file->pMethods = nullptr;
    if (name && (flags & SQLITE_OPEN_MAIN_DB)) {
        int fd = -1;
        {
            const std::lock_guard<std::mutex> lock(descriptorsMutex);
            const auto it = descriptors().find(name);
            if (it != descriptors().end()) fd = ::fcntl(it->second, F_DUPFD_CLOEXEC, 0);
        }
        if (fd < 0) return SQLITE_CANTOPEN;
        reinterpret_cast<DescriptorFile*>(file)->fd = fd;
        file->pMethods = &kDescriptorMethods;
        if (outFlags) *outFlags = flags;
        return SQLITE_OK;
    }
    // Temporary files without a name (sorting, temporary tables) are the system's.
    if (!name) return VfsBeneath(vfs)->xOpen(VfsBeneath(vfs), name, file, flags, outFlags);
    return SQLITE_CANTOPEN;  // no journal is ever opened by name
}
int vDelete(sqlite3_vfs*, const char*, int) { return SQLITE_OK; }
int vAccess(sqlite3_vfs*, const char*, int, int* out) {
    *out = 0;
    return SQLITE_OK;
}
int vFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    sqlite3_snprintf(size, out, "%s", name);
    return SQLITE_OK;
}
int vGetLastError(sqlite3_vfs*, int, char*) { return errno; }

void registerDescriptorVfs() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs vfs{};
        vfs.iVersion = 1;
        vfs.szOsFile = std::max<int>(base->szOsFile, int(sizeof(DescriptorFile)));
        vfs.mxPathname = 512;
        vfs.zName = kDescriptorVfs;
        ForwardToBeneath(vfs, base);
        // Names are neither looked up nor removed, and only the tool's own
        // descriptors opened.
        vfs.xOpen = &vOpen;
        vfs.xDelete = &vDelete;
        vfs.xAccess = &vAccess;
        vfs.xFullPathname = &vFullPathname;
        vfs.xGetLastError = &vGetLastError;
        sqlite3_vfs_register(&vfs, 0);
    });
}

// ---------------------------------------------------------------------------
// A new file of the tool's own in the folder of `target`, which gets that name
// only once it is whole. Where the file system allows it, the file has no name
// at all until then; elsewhere it has a new name of its own beside `target`
// ("<target>.XXXXXX.part"). Either way SQLite writes it through its descriptor,
// so a name swapped meanwhile (a link to another file) is never written through.
class NewFile {
public:
    // `like`: the file whose permissions and group the new one gets. `announced`:
    // the test's hook hears of it.
    NewFile(const QString& target, const struct stat& like, bool announced = true) : target_(target) {
        const QByteArray folder = QFile::encodeName(folderOf(target));
        if (!hooks().namedTemporary) fd_ = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd_ < 0 && (hooks().namedTemporary || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
            QByteArray name = QFile::encodeName(target) + ".XXXXXX.part";
            fd_ = mkostemps(name.data(), 5, O_CLOEXEC);
            if (fd_ >= 0) temporary_ = QFile::decodeName(name);
        }
        if (fd_ < 0)
            Refuse(QStringLiteral("Cannot create a file in the folder of \"%1\": %2").arg(target, SystemText(errno)));
        try {
            if (::fstat(fd_, &made_) != 0) Refuse(QStringLiteral("Cannot read the file made for \"%1\": %2").arg(target, SystemText(errno)));
            // The source's permissions and group; only an owner that the tool may
            // give. The owner keeps reading and writing it (a copy on read-only
            // media is 0444).
            mode_t mode = (like.st_mode & 0777) | 0600;
            if (::fchown(fd_, geteuid() == 0 ? like.st_uid : uid_t(-1), like.st_gid) != 0) {
                if (errno != EPERM)
                    Refuse(QStringLiteral("Cannot give the file made for \"%1\" its owner and group: %2. Nothing was "
                                          "given the name.")
                               .arg(target, SystemText(errno)));
                mode = (mode & ~mode_t(0070)) | ((mode & 0007) << 3);  // a group of its own gets no more than others
            }
            int error = ::fchmod(fd_, mode) == 0 ? 0 : errno;
            if (const int injected = failing("fchmod")) error = injected;
            if (error != 0)
                Refuse(QStringLiteral("Cannot give the file made for \"%1\" its permissions: %2. Nothing was given "
                                      "the name.")
                           .arg(target, SystemText(error)));
        } catch (...) {
            discard();
            throw;
        }
        name_ = QStringLiteral("mvpagos-new-%1-%2").arg(::getpid()).arg(quintptr(this));
        {
            const std::lock_guard<std::mutex> lock(descriptorsMutex);
            descriptors()[name_.toStdString()] = fd_;
        }
        if (announced && hooks().fileMade) hooks().fileMade(temporary_);
    }
    ~NewFile() {
        {
            const std::lock_guard<std::mutex> lock(descriptorsMutex);
            descriptors().erase(name_.toStdString());
        }
        discard();
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int fd() const { return fd_; }
    // The name that opens the file through the descriptor VFS.
    QByteArray vfsName() const { return name_.toUtf8(); }

    // Gives the file the name `target`: never over a file, nor beside journal
    // files of that name (looked at right before and again after). The file is
    // held under SQLite's exclusive lock from before it has the name until the
    // object goes: a program that opens it meanwhile waits at its first statement.
    void name() {
        if (const QStringList journals = JournalsBeside(target_); !journals.isEmpty()) refuseJournals(target_, journals);
        if (hooks().beforeNaming) hooks().beforeNaming();
        if (const int error = lockExclusively(fd_, kPendingByte, kDatabaseLocks))
            Refuse(QStringLiteral("Cannot lock the file made for \"%1\": %2. Nothing was given the name.").arg(target_, SystemText(error)));
        if (const int error = give()) failToName(error);
        if (hooks().named) hooks().named();
        // Never taken back: a program may have opened the name already.
        if (const QStringList journals = JournalsBeside(target_); !journals.isEmpty())
            Refuse(QStringLiteral("\"%1\" was written and given its name, but then the journal file%2 %3 of another "
                                  "database appeared beside it, and SQLite would play %4 into it. \"%1\" stays as it "
                                  "is; move %4 out of this folder before any program opens \"%1\", then run "
                                  "mvpagos-db check on it.")
                       .arg(target_, journals.size() == 1 ? QString() : QStringLiteral("s"), quotedList(journals),
                            journals.size() == 1 ? QStringLiteral("it") : QStringLiteral("them")));
        if (const int error = syncFolder(folderOf(target_)))
            Refuse(QStringLiteral("\"%1\" was written and given its name, but its folder could not be written to the "
                                  "disk (%2): after a power cut the name may be gone. Have the disk checked, then run "
                                  "mvpagos-db check on \"%1\".")
                       .arg(target_, SystemText(error)));
    }

    // Gives the file the name `name` (the target's unless told) as a link of its
    // own descriptor, never over a file, and drops its temporary name: the
    // system's error, or 0. Whatever lies under the temporary name meanwhile,
    // only this file gets the name.
    int give(const QString& name = {}) {
        const QByteArray target = QFile::encodeName(name.isEmpty() ? target_ : name);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
        int rc = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW);
        if (rc != 0 && errno == ENOENT && !AnyFileAt(QStringLiteral("/proc/self/fd")))
            rc = ::linkat(fd_, "", AT_FDCWD, target.constData(), AT_EMPTY_PATH);
        if (rc != 0) return errno;
        named_ = true;
        // A second name of the file would have journal files of its own.
        if (!temporary_.isEmpty() && stillOurs(temporary_) && ::unlink(QFile::encodeName(temporary_).constData()) != 0)
            Refuse(QStringLiteral("\"%1\" was given its name, but its temporary name \"%2\" could not be removed "
                                  "(%3): remove \"%2\" before any program opens the database; it is a second name "
                                  "of the same file.")
                       .arg(QFile::decodeName(target), temporary_, SystemText(errno)));
        return 0;
    }

private:
    bool stillOurs(const QString& path) const {
        struct stat st;
        return lookAt(path, st) && sameFile(st, made_);
    }
    void discard() {
        if (!named_ && !temporary_.isEmpty() && stillOurs(temporary_)) ::unlink(QFile::encodeName(temporary_).constData());
        ::close(fd_);
    }
    [[noreturn]] void failToName(int error) {
        // A file with no name left is linked only where it was made without one.
        if (error == ENOENT && !temporary_.isEmpty() && !stillOurs(temporary_))
            Refuse(QStringLiteral("The file made for \"%1\" was removed from its temporary name \"%2\" by another "
                                  "program: nothing was given the name. Make sure that no one else writes in that "
                                  "folder and run the command again.")
                       .arg(target_, temporary_));
        if (error == EEXIST) Refuse(QStringLiteral("The file \"%1\" already exists.").arg(target_));
        Refuse(QStringLiteral("Cannot name the file \"%1\": %2").arg(target_, SystemText(error)));
    }

    QString target_;
    QString temporary_;
    QString name_;
    int fd_ = -1;
    struct stat made_ {};
    bool named_ = false;
};

// ---------------------------------------------------------------------------

// "file:" URI of `file` for SQLite's query parameters.
QByteArray uriOf(const QString& file) {
    QByteArray uri = "file:";
    for (const char c : QFile::encodeName(file)) {
        if (c == '%' || c == '?' || c == '#')
            uri += '%' + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
        else
            uri += c;
    }
    return uri;
}

// A file whose start is no database's, or whose start the disk failed to give.
[[noreturn]] void refuseForeign(const ServerError& foreign, const QString& file) {
    const int read = TomarLecturaFallida();
    if (ClasificarFalla(int(foreign.native), read) == FallaArchivo::Disco) RefuseFailingDisk(file, read);
    Refuse(foreign);
}

// Thrown when a file read as it stands changed while it was read: what was read
// is not used, and the file is read again.
struct SourceChanged {};

constexpr int kReadPasses = 3;

// A database file that is only read: opened read-only, so that nothing is written
// to it or beside it. Without a -wal its state is the file alone, read as it
// stands without locks or journal files; with one, SQLite reads the journal
// through its index (-shm), which it may have to make beside it.
class ReadingHandle {
public:
    explicit ReadingHandle(const QString& file) : file_(file) {
        if (const auto problem = ProblemWithReadingDatabaseFile(file)) Refuse(*problem);
        try {
            open();
        } catch (const vb::VbError&) {
            const bool moved = changed();
            close();
            if (moved) throw SourceChanged{};
            throw;
        } catch (...) {
            close();
            throw;
        }
        if (hooks().sourceOpened) hooks().sourceOpened();
    }
    ~ReadingHandle() { close(); }
    ReadingHandle(const ReadingHandle&) = delete;
    ReadingHandle& operator=(const ReadingHandle&) = delete;
    sqlite3* db() const { return db_; }
    const QString& file() const { return file_; }

    // Throws SourceChanged when the file, read as it stands, may have changed
    // since it was opened: what was read since may mix two states.
    void requireUnchanged() const {
        if (changed()) throw SourceChanged{};
    }

private:
    // Without a journal no program has the database open in write-ahead mode. A
    // program in rollback mode writes the file only under the exclusive lock,
    // which a shared lock of SQLite's kind, held here while the file is read,
    // keeps it from taking. One that opens the database in write-ahead mode
    // meanwhile makes its journal and may write the journal back into the file
    // without any lock of it; the journal, once made, stays while the shared lock
    // is held (removing it takes the exclusive lock). So the file read as it
    // stands is one state when, at the end, no -wal lies beside it and the file
    // is as it was once the lock was held.
    bool changed() const {
        if (!asItStands_) return false;
        struct stat now {};
        return AnyFileAt(file_ + QStringLiteral("-wal")) || ::stat(QFile::encodeName(file_).constData(), &now) != 0 ||
               !sameFile(now, noted_) || now.st_size != noted_.st_size || now.st_mtim.tv_sec != noted_.st_mtim.tv_sec ||
               now.st_mtim.tv_nsec != noted_.st_mtim.tv_nsec || now.st_ctim.tv_sec != noted_.st_ctim.tv_sec ||
               now.st_ctim.tv_nsec != noted_.st_ctim.tv_nsec;
    }

    void close() {
        sqlite3_close_v2(std::exchange(db_, nullptr));
        if (hold_ >= 0) ::close(std::exchange(hold_, -1));
    }

    void holdShared() {
        hold_ = ::open(QFile::encodeName(file_).constData(), O_RDONLY | O_CLOEXEC);
        if (hold_ < 0) Refuse(QStringLiteral("Cannot read the database file \"%1\": %2").arg(file_, SystemText(errno)));
        struct flock shared {};
        shared.l_type = F_RDLCK;
        shared.l_whence = SEEK_SET;
        shared.l_start = kPendingByte + 2;
        shared.l_len = 510;
        for (int waited = 0; ::fcntl(hold_, F_OFD_SETLK, &shared) != 0; waited += 10) {
            if ((errno != EAGAIN && errno != EACCES) || waited >= kAdminBusySeconds * 1000)
                Refuse(QStringLiteral("Cannot read the database file \"%1\": another program is writing it (%2); close "
                                      "the program on every workstation and try again.")
                           .arg(file_, SystemText(errno)));
            ::usleep(10000);
        }
        if (::stat(QFile::encodeName(file_).constData(), &noted_) != 0)
            Refuse(QStringLiteral("Cannot read the database file \"%1\": %2").arg(file_, SystemText(errno)));
        asItStands_ = true;
    }

    void open() {
        const bool withJournal = AnyFileAt(file_ + QStringLiteral("-wal"));
        if (!withJournal) {
            holdShared();
            refuseRollbackJournal();
        }
        const QByteArray name = withJournal ? QFile::encodeName(file_) : uriOf(file_) + "?immutable=1";
        TomarLecturaFallida();
        const int rc = sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, VfsLecturas());
        if (rc != SQLITE_OK)
            FailOn(db_, rc, TomarLecturaFallida(), file_, QStringLiteral("Cannot open the database file \"%1\"").arg(file_));
        if (const auto foreign = ForeignDatabaseFile(db_, file_)) refuseForeign(*foreign, file_);
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kAdminBusySeconds * 1000);
        RegisterFunctions(db_);
        const int read = sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (read == SQLITE_OK) return;
        const int primary = read & 0xff;
        if (withJournal && (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY))
            Refuse(QStringLiteral("The database file \"%1\" has a journal file, \"%1-wal\", that holds part of its "
                                  "state, and SQLite can read it only by writing its index \"%1-shm\" beside it, which "
                                  "cannot be done here (%2). Nothing was read without it. Copy \"%1\" and \"%1-wal\" "
                                  "together to a folder you may write and use that copy.")
                       .arg(file_, QString::fromUtf8(sqlite3_errmsg(db_))));
        FailOn(db_, read, TomarLecturaFallida(), file_, QStringLiteral("Cannot read the database file \"%1\"").arg(file_));
    }

    // A rollback journal beside the file holds the pages of a save that was cut
    // short, which SQLite plays back before anything is read; read as it stands
    // the file would mix two states. It is no such journal while it starts with
    // a zero byte, or while the program that writes it is at work (it holds the
    // reserved lock, and cannot write the file while the shared one is held here).
    void refuseRollbackJournal() const {
        const QString journal = file_ + QStringLiteral("-journal");
        const int fd = ::open(QFile::encodeName(journal).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) return;
        if (fd < 0) Refuse(QStringLiteral("Cannot read \"%1\", the journal file of \"%2\": %3").arg(journal, file_, SystemText(errno)));
        char first = 0;
        const ssize_t n = ::pread(fd, &first, 1, 0);
        const int error = errno;
        ::close(fd);
        if (n < 0) Refuse(QStringLiteral("Cannot read \"%1\", the journal file of \"%2\": %3").arg(journal, file_, SystemText(error)));
        if (n == 0 || first == 0) return;
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = kPendingByte + 1;
        probe.l_len = 1;
        if (::fcntl(hold_, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) return;
        Refuse(QStringLiteral("The database file \"%1\" has a rollback journal, \"%2\", of a save that was cut short: "
                              "its state is the file with that journal played back, and nothing was read without it. "
                              "Run mvpagos-db check on \"%1\" where it may be written (SQLite plays the journal back "
                              "then), or copy \"%1\" and \"%2\" together to a folder you may write and use that copy.")
                   .arg(file_, journal));
    }

    QString file_;
    sqlite3* db_ = nullptr;
    int hold_ = -1;  // the descriptor that holds the shared lock
    bool asItStands_ = false;  // read without a journal, under the shared lock
    struct stat noted_ {};     // the file once the lock was held
};

// Runs `read`, which opens `file` with a ReadingHandle and reads it, again while
// the file changed as it was read; a later pass finds the -wal of the program
// that wrote it and reads one state through it.
template <typename Read>
auto readSteadily(const QString& file, Read read) {
    for (int pass = 1;; ++pass) {
        try {
            return read();
        } catch (const SourceChanged&) {
            if (pass == kReadPasses)
                Refuse(QStringLiteral("The database file \"%1\" kept changing while it was read: a program wrote to it "
                                      "each time, and nothing that was read was used. Run the command again, or close "
                                      "the program on every workstation first.")
                           .arg(file));
        }
    }
}

// The integrity check's problems; a page that the disk failed to give is no
// problem of the file but the disk's, and is raised as such. The check tells
// such a page as a problem like any other: the read that failed, noted as the
// check ran, tells them apart.
QStringList integrityProblems(sqlite3* db, const QString& file) {
    QStringList problems;
    sqlite3_stmt* st = nullptr;
    TomarLecturaFallida();
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) FailOn(db, rc, TomarLecturaFallida(), file, QStringLiteral("Cannot check \"%1\"").arg(file));
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (line != QLatin1String("ok")) problems << line;
    }
    const int ended = rc;
    sqlite3_finalize(st);
    const int read = TomarLecturaFallida();
    if (ended == SQLITE_DONE ? read != 0 : ClasificarFalla(ended, read) == FallaArchivo::Disco) RefuseFailingDisk(file, read);
    if (ended != SQLITE_DONE) problems << QString::fromUtf8(sqlite3_errmsg(db));
    return problems;
}

// Copies every page of `from` into `to` in one step: the reading holds one
// snapshot, so writers of `from` go on and the copy is of one committed state.
void copyPages(sqlite3* from, const QString& fromFile, sqlite3* to, const QString& toFile, const QString& what) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) throw vb::VbError(vb::E_FAIL, what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(to)));
    TomarLecturaFallida();
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE) return;
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        Refuse(what + QStringLiteral(": another program holds a lock of \"%1\" (%2); close the program on every "
                                     "workstation and try again.")
                          .arg(fromFile, QString::fromUtf8(sqlite3_errstr(rc))));
    // A failed write is the new file's disk; anything else was met reading.
    const bool writing = rc == SQLITE_IOERR_WRITE || rc == SQLITE_IOERR_FSYNC || rc == SQLITE_IOERR_TRUNCATE || rc == SQLITE_FULL;
    if (writing) Refuse(what + QStringLiteral(": cannot write \"%1\": %2").arg(toFile, QString::fromUtf8(sqlite3_errstr(rc))));
    FailOn(from, rc, TomarLecturaFallida(), fromFile, what);
}

// Opens `made` through its descriptor as `db`.
void openMade(NewFile& made, sqlite3** db, const QString& what) {
    registerDescriptorVfs();
    if (sqlite3_open_v2(made.vfsName().constData(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, kDescriptorVfs) != SQLITE_OK) {
        const QString text = QString::fromUtf8(*db ? sqlite3_errmsg(*db) : "out of memory");
        sqlite3_close_v2(*db);
        Refuse(what + QStringLiteral(": ") + text);
    }
    sqlite3_extended_result_codes(*db, 1);
    // The file is the tool's alone until it is named: no journal beside it.
    sqlite3_exec(*db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    RegisterFunctions(*db);
}

// Writes `version` into the header of `made` as the database's read and write
// versions (bytes 18 and 19): 2 says it has a write-ahead journal, which SQLite
// would look for beside it.
void setVersion(NewFile& made, unsigned char version, const QString& target, const QString& what) {
    const unsigned char bytes[2] = {version, version};
    if (::pwrite(made.fd(), bytes, 2, 18) != 2)
        Refuse(what + QStringLiteral(": cannot write \"%1\": %2").arg(target, SystemText(errno)));
}

// Writes the state of `source` into `made` and verifies it there.
void writeCopy(const ReadingHandle& source, NewFile& made, const QString& target, const QString& what) {
    const auto open = [&](sqlite3** db) { openMade(made, db, what); };
    {
        sqlite3* to = nullptr;
        open(&to);
        std::unique_ptr<sqlite3, int (*)(sqlite3*)> closing(to, &sqlite3_close_v2);
        try {
            copyPages(source.db(), source.file(), to, target, what);
        } catch (const vb::VbError&) {
            source.requireUnchanged();
            throw;
        }
    }
    source.requireUnchanged();
    // A write-ahead database says so in its header (bytes 18 and 19), and SQLite
    // would look for its journal beside it: the check reads it as a plain one.
    unsigned char version[2] = {};
    const bool writeAhead = ::pread(made.fd(), version, 2, 18) == 2 && version[0] == 2 && version[1] == 2;
    if (writeAhead) setVersion(made, 1, target, what);
    {
        sqlite3* check = nullptr;
        open(&check);
        std::unique_ptr<sqlite3, int (*)(sqlite3*)> closing(check, &sqlite3_close_v2);
        const QStringList problems = integrityProblems(check, target);
        if (!problems.isEmpty()) Refuse(QStringLiteral("The copy is not whole: ") + problems.join(QStringLiteral("; ")));
    }
    if (writeAhead) setVersion(made, 2, target, what);
    if (::fsync(made.fd()) != 0) Refuse(what + QStringLiteral(": cannot write \"%1\": %2").arg(target, SystemText(errno)));
}

struct stat statOf(const QString& file) {
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        Refuse(QStringLiteral("Cannot read \"%1\": %2").arg(file, SystemText(errno)));
    return st;
}

[[noreturn]] void refuseInUse(const QString& file) {
    Refuse(QStringLiteral("The database \"%1\" is open in a program: close the program on every workstation and restore "
                          "again; nothing was changed.")
               .arg(file));
}

// An existing database file and its index (-shm), held under SQLite's exclusive
// locks as a connection that writes holds them, until the object goes: no
// program reads or writes the database meanwhile. One that has it open, idle,
// waits at its next statement, as does one that opens it; one that holds a lock
// of it (a connection that has read it in write-ahead mode holds one while open)
// makes the hold refused.
class HeldDatabase {
public:
    explicit HeldDatabase(const QString& file) : file_(file) {
        file_fd_ = open(file, true);
        take(file_fd_, kPendingByte, kDatabaseLocks);
        index_fd_ = open(file + QStringLiteral("-shm"), false);
        if (index_fd_ >= 0) {
            try {
                take(index_fd_, kIndexLocks, kIndexLockCount);
            } catch (...) {
                ::close(file_fd_);  // its lock was taken: no connection of this process holds one of the file
                throw;
            }
        }
    }
    ~HeldDatabase() {
        if (index_fd_ >= 0) ::close(index_fd_);
        ::close(file_fd_);
    }
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;
    int fd() const { return file_fd_; }

private:
    int open(const QString& path, bool required) const {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && (required || errno != ENOENT))
            Refuse(QStringLiteral("Cannot open \"%1\" to restore the database: %2. Nothing was changed.").arg(path, SystemText(errno)));
        return fd;
    }
    void take(int fd, off_t start, off_t length) const {
        const int error = lockExclusively(fd, start, length);
        if (error == 0) return;
        // The descriptor stays open: closing it would drop the locks that
        // connections of this process hold on the file.
        if (error == EAGAIN || error == EACCES) refuseInUse(file_);
        Refuse(QStringLiteral("The database \"%1\" cannot be locked to restore it (%2): the restore cannot keep programs "
                              "out of it meanwhile. Close the program on every workstation, copy the copy over \"%1\" "
                              "and its journal files with the tools of the system; nothing was changed.")
                   .arg(file_, SystemText(error)));
    }

    QString file_;
    int file_fd_ = -1;
    int index_fd_ = -1;
};

// Reads the start of the held database `h` (its first page, and its write-ahead
// journal): SQLite's result code.
int readStart(AdminHandle& h) {
    TomarLecturaFallida();
    int rc = sqlite3_exec(h.db(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(h.db(), "COMMIT", nullptr, nullptr, nullptr);
    return rc;
}

// The damaged, held `file` copied with its journal files under a new name beside
// them ("<file>.damaged-YYYYMMDD-HHMMSS"), each a new file of the tool's own
// that gets its name once whole; `file` and its journal files stay as they are.
struct Kept {
    QString name;
    QStringList journals;
};

Kept keepDamaged(const HeldDatabase& held, const QString& file) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    struct stat like {};
    if (::fstat(held.fd(), &like) != 0) Refuse(QStringLiteral("Cannot read \"%1\": %2. Nothing was changed.").arg(file, SystemText(errno)));
    const auto copyInto = [&](int from, NewFile& to, const QString& fromName, const QString& toName) {
        bool reading = false;
        if (const int error = copyBytes(from, to.fd(), reading))
            return QStringLiteral("cannot %1 \"%2\": %3").arg(reading ? QStringLiteral("read") : QStringLiteral("write"),
                                                              reading ? fromName : toName, SystemText(error));
        return QString();
    };
    for (int n = 1; n < 1000; ++n) {
        const QString name = file + QStringLiteral(".damaged-") + stamp + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
        if (AnyFileAt(name) || !JournalsBeside(name).isEmpty()) continue;
        NewFile kept(name, like, false);
        if (const QString failure = copyInto(held.fd(), kept, file, name); !failure.isEmpty())
            Refuse(QStringLiteral("Cannot keep the damaged database \"%1\": %2. Nothing was changed.").arg(file, failure));
        if (const int error = kept.give()) {
            if (error == EEXIST) continue;
            Refuse(QStringLiteral("Cannot keep the damaged database \"%1\" as \"%2\": %3. Nothing was changed.")
                       .arg(file, name, SystemText(error)));
        }
        Kept done{name, {}};
        for (const char* suffix : kJournalSuffixes) {
            const QString journal = file + QString::fromLatin1(suffix), copy = name + QString::fromLatin1(suffix);
            QString failure;
            const int from = ::open(QFile::encodeName(journal).constData(), O_RDONLY | O_CLOEXEC);
            struct stat st {};
            if (from < 0 && errno == ENOENT) continue;
            if (from < 0 || ::fstat(from, &st) != 0) {
                failure = QStringLiteral("cannot read \"%1\": %2").arg(journal, SystemText(errno));
            } else {
                try {
                    NewFile made(copy, st, false);
                    failure = copyInto(from, made, journal, copy);
                    if (failure.isEmpty())
                        if (const int error = made.give())
                            failure = QStringLiteral("cannot name \"%1\": %2").arg(copy, SystemText(error));
                } catch (const vb::VbError& e) {
                    failure = e.Description;
                }
            }
            if (from >= 0) ::close(from);  // no connection locks a journal file
            if (!failure.isEmpty())
                Refuse(QStringLiteral("Cannot keep the journal file \"%1\" of the damaged database: %2. Nothing was "
                                      "written to \"%3\", which lies with its journal files as before; what was "
                                      "kept so far is \"%4\"%5, which can be removed.")
                           .arg(journal, failure, file, name,
                                done.journals.isEmpty() ? QString() : QStringLiteral(" with ") + quotedList(done.journals)));
            done.journals << copy;
        }
        if (const int error = syncFolder(folderOf(file)))
            Refuse(QStringLiteral("Cannot write the folder of \"%1\" to the disk (%2): the damaged database's copy \"%3\" "
                                  "may not survive a power cut. Nothing was written to \"%1\".")
                       .arg(file, SystemText(error), name));
        return done;
    }
    Refuse(QStringLiteral("Cannot find a free name beside \"%1\" to keep the damaged database under.").arg(file));
}

// Writes the state whole in `made` into the held damaged `file` itself, whose
// bytes and journal files are kept in `kept`: its journals are emptied first (a
// program would play them into it), then the pages are written and the file cut
// to their length. Its change counter moves past both files' own, so that a
// program that read the damaged file before reads it anew.
void writeOverDamaged(const HeldDatabase& held, NewFile& made, const QString& copy, const QString& file, const Kept& kept) {
    const auto stopped = [&](const QString& where, int error) {
        Refuse(QStringLiteral("The restore stopped while it wrote \"%1\" (%2): \"%3\" may hold part of the copy. The "
                              "damaged database was kept as \"%4\"%5; the copy \"%6\" is as it was. Run the restore "
                              "again once the disk works.")
                   .arg(where, SystemText(error), file, kept.name,
                        kept.journals.isEmpty() ? QString() : QStringLiteral(" with its journal files ") + quotedList(kept.journals),
                        copy));
    };
    for (const char* suffix : {"-wal", "-journal"}) {
        const QString journal = file + QString::fromLatin1(suffix);
        const int fd = ::open(QFile::encodeName(journal).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) continue;
        if (fd < 0) stopped(journal, errno);
        const int error = ::ftruncate(fd, 0) == 0 && ::fsync(fd) == 0 ? 0 : errno;
        ::close(fd);
        if (error) stopped(journal, error);
    }
    const auto counter = [](int fd) {
        unsigned char b[4] = {};
        return ::pread(fd, b, 4, 24) == 4 ? quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3] : 0u;
    };
    const quint32 next = std::max(counter(held.fd()), counter(made.fd())) + 1;
    bool reading = false;
    if (const int error = copyBytes(made.fd(), held.fd(), reading)) stopped(file, error);
    struct stat st {};
    if (::fstat(made.fd(), &st) != 0 || ::ftruncate(held.fd(), st.st_size) != 0) stopped(file, errno);
    const unsigned char bytes[4] = {uchar(next >> 24), uchar(next >> 16), uchar(next >> 8), uchar(next)};
    // The change counter and the version it is valid for.
    if (::pwrite(held.fd(), bytes, 4, 24) != 4 || ::pwrite(held.fd(), bytes, 4, 92) != 4 || ::fsync(held.fd()) != 0)
        stopped(file, errno);
    if (const int error = syncFolder(folderOf(file)))
        Refuse(QStringLiteral("\"%1\" was restored, but its folder could not be written to the disk (%2). Have the disk "
                              "checked, then run mvpagos-db check on \"%1\".")
                   .arg(file, SystemText(error)));
}

// Writes the state whole in `made` into `to`, the held database `file`, through
// the engine.
void writeMadeInto(NewFile& made, sqlite3* to, const QString& copy, const QString& file, const QString& what) {
    setVersion(made, 1, file, what);  // read without a journal of its own
    sqlite3* from = nullptr;
    openMade(made, &from, what);
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closing(from, &sqlite3_close_v2);
    copyPages(from, copy, to, file, what);
}

}  // namespace


void BackupDatabase(const QString& file, const QString& copy) {
    readSteadily(file, [&] {
        const ReadingHandle source(file);
        if (AnyFileAt(copy)) Refuse(QStringLiteral("The file \"%1\" already exists.").arg(copy));
        if (const QStringList journals = JournalsBeside(copy); !journals.isEmpty()) refuseJournals(copy, journals);
        NewFile made(copy, statOf(file));
        writeCopy(source, made, copy, QStringLiteral("Cannot copy the database"));
        made.name();
    });
}

namespace {
QString restoreOnce(const QString& copy, const QString& file) {
    struct stat copyStat, fileStat;
    const bool fileThere = ::stat(QFile::encodeName(file).constData(), &fileStat) == 0;
    if (fileThere && ::stat(QFile::encodeName(copy).constData(), &copyStat) == 0 && sameFile(copyStat, fileStat))
        Refuse(QStringLiteral("\"%1\" and \"%2\" are the same file: a database cannot be restored onto itself. Nothing "
                              "was changed.")
                   .arg(copy, file));
    const ReadingHandle source(copy);
    if (const QStringList problems = integrityProblems(source.db(), copy); !problems.isEmpty()) {
        source.requireUnchanged();
        Refuse(QStringLiteral("The copy \"%1\" is not whole: %2").arg(copy, problems.join(QStringLiteral("; "))));
    }

    if (!AnyFileAt(file)) {
        if (const QStringList journals = JournalsBeside(file); !journals.isEmpty()) refuseJournals(file, journals);
        NewFile made(file, statOf(copy));
        writeCopy(source, made, file, QStringLiteral("Cannot restore the database"));
        made.name();
        return {};
    }

    // Held before anything is decided, until the folder is on the disk.
    const HeldDatabase held(file);
    const QString what = QStringLiteral("Cannot restore the database");
    QString damage;
    if (const auto problem = ProblemWithDatabaseFile(file); problem && problem->native != kNativeNotADb) {
        Refuse(*problem);
    } else if (problem) {
        damage = QStringLiteral("it is empty");
    } else {
        // Over a database that opens: through the engine, which reads its
        // write-ahead journal as the file's only user.
        AdminHandle target(file, false, 0, true, true);
        if (const auto& foreign = target.foreign(); foreign && foreign->native != kNativeNotADb) {
            refuseForeign(*foreign, file);
        } else if (foreign) {
            damage = QStringLiteral("it does not start as a database does");
        } else if (const int rc = readStart(target); rc == SQLITE_OK) {
            // A damaged database is kept rather than written over; a disk that
            // fails is never written to.
            if (const QStringList problems = integrityProblems(target.db(), file); !problems.isEmpty()) {
                QStringList lines = problems.first().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                lines.removeIf([](const QString& l) { return l.startsWith(QLatin1String("***")); });
                damage = QStringLiteral("its integrity check found: ") + lines.value(0, problems.first().simplified());
            } else {
                {
                    // The copy's state, whole and of one reading, first in a file of the tool's own.
                    NewFile made(file, statOf(copy));
                    writeCopy(source, made, file, what);
                    writeMadeInto(made, target.db(), copy, file, what);
                }
                target.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), QStringLiteral("Cannot write the restored database"));
                return {};
            }
        } else if (const int read = TomarLecturaFallida(); ClasificarFalla(rc, read) == FallaArchivo::Danada) {
            // SQLite refused the file as no database or as damaged when it read it.
            damage = QString::fromUtf8(sqlite3_errmsg(target.db()));
        } else {
            FailOn(target.db(), rc, read, file, QStringLiteral("Cannot read the database"));
        }
    }

    // A damaged file: the copy is made whole beside it first, the damaged bytes
    // are kept with its journal files under a new name, then the copy's state is
    // written into the file itself, which programs may have open.
    NewFile made(file, statOf(file));
    writeCopy(source, made, file, what);
    const Kept kept = keepDamaged(held, file);
    writeOverDamaged(held, made, copy, file, kept);
    return QStringLiteral("The database file \"%1\" is damaged (%2). Its bytes were kept as \"%3\"%4, and the copy was "
                          "restored into it.")
        .arg(file, damage.trimmed(), kept.name,
             kept.journals.isEmpty() ? QString() : QStringLiteral(" with its journal files ") + quotedList(kept.journals));
}
}  // namespace

QString RestoreDatabase(const QString& copy, const QString& file) {
    return readSteadily(copy, [&] { return restoreOnce(copy, file); });
}

QStringList CheckDatabase(const QString& file) {
    return readSteadily(file, [&] {
        const ReadingHandle h(file);
        QStringList problems;
        try {
            problems = integrityProblems(h.db(), file);
        } catch (const vb::VbError&) {
            h.requireUnchanged();
            throw;
        }
        h.requireUnchanged();
        return problems;
    });
}

}  // namespace ado::sqlite

namespace ado::testing {
void SetAdminHooks(AdminHooks installed) { sqlite::hooks() = std::move(installed); }
}  // namespace ado::testing
