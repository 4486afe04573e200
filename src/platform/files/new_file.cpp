#include "platform/files/new_file.h"

#include "platform/files/seams.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace files {
namespace {

// A file system without hard links and without files of no name, as a test makes one.
bool noHardLinks() {
    const Seams* s = seams.load(std::memory_order_acquire);
    return s && s->noHardLinks();
}

// What a file system without hard links answers a link (FAT: EPERM; some
// shares: EOPNOTSUPP or ENOSYS).
bool noLinksHere(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS; }

}  // namespace

NewFile::NewFile(const QByteArray& target, bool namedTemporary) : folder_(AT_FDCWD) { make(target, namedTemporary); }

NewFile::NewFile(int folder, const QByteArray& target, bool namedTemporary) : folder_(::fcntl(folder, F_DUPFD_CLOEXEC, 0)) {
    if (folder_ < 0) {
        error_ = errno;
        folder_ = AT_FDCWD;  // nothing is looked up from it: the file is not made
        return;
    }
    make(target, namedTemporary);
}

void NewFile::make(const QByteArray& target, bool namedTemporary) {
    const QByteArray folder = folder_ == AT_FDCWD ? FolderOf(target) : QByteArray(".");
    if (!namedTemporary) {
        if (noHardLinks())
            errno = EOPNOTSUPP;
        else
            fd_ = ::openat(folder_, folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    }
    if (fd_ < 0 && (namedTemporary || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        errno = EEXIST;
        for (int attempt = 0; attempt < 100 && fd_ < 0 && errno == EEXIST; ++attempt) {
            QByteArray name = target + '.';
            for (int i = 0; i < 6; ++i) name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
            name += ".part";
            fd_ = ::openat(folder_, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ >= 0) temporary_ = name;
        }
    }
    if (fd_ < 0) error_ = errno;
    else if (::fstat(fd_, &made_) != 0) error_ = errno;
    if (error_ != 0 && fd_ >= 0) {
        if (!temporary_.isEmpty()) ::unlinkat(folder_, temporary_.constData(), 0);
        ::close(fd_);
        fd_ = -1;
        temporary_.clear();
    }
}

NewFile::~NewFile() {
    if (!named_) dropTemporary();
    if (fd_ >= 0) ::close(fd_);
    if (folder_ >= 0) ::close(folder_);
}

bool NewFile::stillNamed(const QByteArray& path) const {
    struct stat st {};
    return ::fstatat(folder_, path.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == made_.st_dev &&
           st.st_ino == made_.st_ino;
}

int NewFile::link(const QByteArray& name) {
    if (fd_ < 0) return error_;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    int rc = -1;
    if (noHardLinks())
        errno = EPERM;
    else
        rc = ::linkat(AT_FDCWD, self.constData(), folder_, name.constData(), AT_SYMLINK_FOLLOW);
    // Without /proc, the descriptor itself (which needs the right to open by handle).
    if (rc != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
        rc = ::linkat(fd_, "", folder_, name.constData(), AT_EMPTY_PATH);
    if (rc != 0) {
        const int error = errno;
        // Without hard links the file has a temporary name (there are no files
        // without one either): that name is moved instead.
        return noLinksHere(error) && !temporary_.isEmpty() ? moveTemporary(name, error) : error;
    }
    named_ = true;
    return 0;
}

int NewFile::moveTemporary(const QByteArray& name, int linkError) {
    if (!stillNamed(temporary_)) return ENOENT;
    if (::renameat2(folder_, temporary_.constData(), folder_, name.constData(), RENAME_NOREPLACE) != 0) {
        const int error = errno;
        // Nor a rename that never replaces: the link's refusal stands.
        return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ? linkError : error;
    }
    if (!stillNamed(name)) {
        // Another file was put under the temporary name between the look and the
        // move: it goes back, and this file has lost its name.
        ::renameat2(folder_, name.constData(), folder_, temporary_.constData(), RENAME_NOREPLACE);
        return ENOENT;
    }
    temporary_.clear();
    named_ = true;
    return 0;
}

int NewFile::replace(const QByteArray& name) {
    if (fd_ < 0) return error_;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const bool wasNamed = named_;
    QByteArray fresh;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        fresh = name + '.';
        for (int i = 0; i < 6; ++i) fresh += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters - 1))];
        error = link(fresh);
    }
    if (error == 0 && ::renameat(folder_, fresh.constData(), folder_, name.constData()) != 0) {
        error = errno;
        if (stillNamed(fresh)) ::unlinkat(folder_, fresh.constData(), 0);
    }
    if (error != 0) {
        named_ = wasNamed;
        return error;
    }
    dropTemporary();
    if (folder_ != AT_FDCWD) return ::fsync(folder_) == 0 ? 0 : errno;
    return SyncFolder(FolderOf(name));
}

int NewFile::dropTemporary() {
    if (temporary_.isEmpty() || !stillNamed(temporary_)) return 0;
    if (::unlinkat(folder_, temporary_.constData(), 0) != 0) return errno;
    temporary_.clear();
    return 0;
}

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

int SyncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

}  // namespace files
