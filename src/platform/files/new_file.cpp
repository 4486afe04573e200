#include "platform/files/new_file.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace files {

NewFile::NewFile(const QByteArray& target, bool namedTemporary) {
    if (!namedTemporary) fd_ = ::open(FolderOf(target).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ < 0 && (namedTemporary || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        QByteArray name = target + ".XXXXXX.part";
        fd_ = ::mkostemps(name.data(), 5, O_CLOEXEC);
        if (fd_ >= 0) temporary_ = name;
    }
    if (fd_ < 0) error_ = errno;
    else if (::fstat(fd_, &made_) != 0) error_ = errno;
    if (error_ != 0 && fd_ >= 0) {
        if (!temporary_.isEmpty()) ::unlink(temporary_.constData());
        ::close(fd_);
        fd_ = -1;
        temporary_.clear();
    }
}

NewFile::~NewFile() {
    if (!named_) dropTemporary();
    if (fd_ >= 0) ::close(fd_);
}

bool NewFile::stillNamed(const QByteArray& path) const {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && st.st_dev == made_.st_dev && st.st_ino == made_.st_ino;
}

int NewFile::link(const QByteArray& name) {
    if (fd_ < 0) return error_;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    int rc = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW);
    // Without /proc, the descriptor itself (which needs the right to open by handle).
    if (rc != 0 && errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0)
        rc = ::linkat(fd_, "", AT_FDCWD, name.constData(), AT_EMPTY_PATH);
    if (rc != 0) return errno;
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
    if (error == 0 && ::rename(fresh.constData(), name.constData()) != 0) {
        error = errno;
        if (stillNamed(fresh)) ::unlink(fresh.constData());
    }
    if (error != 0) {
        named_ = wasNamed;
        return error;
    }
    dropTemporary();
    return SyncFolder(FolderOf(name));
}

int NewFile::dropTemporary() {
    if (temporary_.isEmpty() || !stillNamed(temporary_)) return 0;
    if (::unlink(temporary_.constData()) != 0) return errno;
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
