#include "platform/db_tool/held_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <utility>
#include <string_view>
#include <unistd.h>

namespace ado::sqlite::recovery {

[[noreturn]] void refuseInUse(const QString& file) {
    Refuse(QStringLiteral("The database \"%1\" is open in a program: close the program on every workstation and restore "
                          "again; nothing was changed.")
               .arg(file));
}

[[noreturn]] void refuseNames(const QString& file, nlink_t names) {
    Refuse(QStringLiteral("The file \"%1\" has %2 names (hard links): what the restore wrote into it would change the "
                          "file under its other names too. Nothing was changed. Make a real copy of the database "
                          "(mvpagos-db backup) or remove its other names, then run the restore again.")
               .arg(file)
               .arg(qulonglong(names)));
}

bool RestoreHolds(int fd) {
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = kRestoreByte;
    probe.l_len = 1;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

HeldDatabase::HeldDatabase(const QString& given) {
    // A symbolic link is followed here, once: the file it leads to is named in
    // the words from then on.
    const QFileInfo info(given);
    const QString resolved = info.exists() ? info.canonicalFilePath() : given;
    file_ = info.isSymLink() ? resolved : given;
    name_ = QFile::encodeName(QFileInfo(resolved).fileName());
    folder_fd_ = ::open(QFile::encodeName(folderOf(resolved)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd_ < 0)
        Refuse(QStringLiteral("Cannot open the folder of \"%1\" to restore the database: %2. Nothing was changed.")
                   .arg(file_, SystemText(errno)));
    try {
        file_fd_ = openIn(name_, true);
    } catch (...) {
        ::close(folder_fd_);
        throw;
    }
    // Until its lock is taken, a refusal leaves the file's descriptor open:
    // closing it would drop the locks that connections of this process hold on
    // the file.
    const auto refuse = [&](const std::function<void()>& refusal) {
        ::close(folder_fd_);
        refusal();
    };
    if (::fstat(file_fd_, &held_) != 0) {
        const int error = errno;
        refuse([&] { Refuse(QStringLiteral("Cannot read \"%1\": %2. Nothing was changed.").arg(file_, SystemText(error))); });
    }
    if (held_.st_nlink != 1) refuse([&] { refuseNames(file_, held_.st_nlink); });
    if (const int error = lockExclusively(file_fd_, kPendingByte, kDatabaseLocks); error != 0) {
        refuse([&] {
            if ((error == EAGAIN || error == EACCES) && RestoreHolds(file_fd_))
                Refuse(QStringLiteral("A restore into \"%1\" (mvpagos-db restore) is running: wait until it ends. "
                                      "Nothing was changed.")
                           .arg(file_));
            refuseLock(error);
        });
    }
    // Held: no connection of this process holds a lock of the file.
    try {
        if (const int error = lockExclusively(file_fd_, kRestoreByte, 1)) refuseLock(error);
        for (HeldJournal& journal : journals_) {
            const QString path = file_ + QString::fromLatin1(journal.suffix);
            journal.fd = openIn(name_ + journal.suffix, false);
            if (journal.fd < 0) continue;
            if (::fstat(journal.fd, &journal.st) != 0)
                Refuse(QStringLiteral("Cannot read \"%1\": %2. Nothing was changed.").arg(path, SystemText(errno)));
            if (!S_ISREG(journal.st.st_mode))
                Refuse(QStringLiteral("\"%1\" is not a journal file of the database: it is no plain file. Nothing was "
                                      "changed.")
                           .arg(path));
            if (journal.st.st_nlink != 1) refuseNames(path, journal.st.st_nlink);
            if (std::string_view(journal.suffix) == "-shm")
                if (const int error = lockExclusively(journal.fd, kIndexLocks, kIndexLockCount)) refuseLock(error);
        }
    } catch (...) {
        closeAll();
        throw;
    }
}

void HeldDatabase::closeAll() {
    for (HeldJournal& journal : journals_)
        if (journal.fd >= 0) ::close(std::exchange(journal.fd, -1));
    if (file_fd_ >= 0) ::close(std::exchange(file_fd_, -1));
    if (folder_fd_ >= 0) ::close(std::exchange(folder_fd_, -1));
}

HeldDatabase::~HeldDatabase() { closeAll(); }

int HeldDatabase::openIn(const QByteArray& name, bool required) const {
    const QString path = QDir(folderOf(file_)).filePath(QFile::decodeName(name));
    if (installedSeams().opening) installedSeams().opening(path);
    const int fd = ::openat(folder_fd_, name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    if (installedSeams().opened) installedSeams().opened(path);
    if (fd < 0 && (required || error != ENOENT)) {
        if (error == ELOOP)
            Refuse(QStringLiteral("\"%1\" is a symbolic link: the restore writes no file through a link beside the "
                                  "database. Nothing was changed.")
                       .arg(path));
        Refuse(QStringLiteral("Cannot open \"%1\" to restore the database: %2. Nothing was changed.").arg(path, SystemText(error)));
    }
    return fd;
}

void HeldDatabase::refuseLock(int error) const {
    if (error == EAGAIN || error == EACCES) refuseInUse(file_);
    Refuse(QStringLiteral("The database \"%1\" cannot be locked to restore it (%2): the restore cannot keep programs "
                          "out of it meanwhile, and does not write it. Nothing was changed. Run the restore on the "
                          "computer whose own disk holds the folder, where the file system offers these locks.")
               .arg(file_, SystemText(error)));
}

void HeldDatabase::requireStillHeld() const {
    const auto replaced = [&](const QString& path) {
        Refuse(QStringLiteral("\"%1\" was replaced by another file while the restore held \"%2\": nothing was written "
                              "to it. Make sure that no one else changes that folder and run the restore again.")
                   .arg(path, file_));
    };
    struct stat now {}, named {};
    if (::fstat(file_fd_, &now) != 0 || ::fstatat(folder_fd_, name_.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(now, named))
        replaced(file_);
    if (now.st_nlink != 1) refuseNames(file_, now.st_nlink);
    for (const HeldJournal& journal : journals_) {
        const QString path = file_ + QString::fromLatin1(journal.suffix);
        const bool there = ::fstatat(folder_fd_, (name_ + journal.suffix).constData(), &named, AT_SYMLINK_NOFOLLOW) == 0;
        if (journal.fd < 0) {
            if (there) replaced(path);
            continue;
        }
        if (!there || ::fstat(journal.fd, &now) != 0 || !sameFile(now, named)) replaced(path);
        if (now.st_nlink != 1) refuseNames(path, now.st_nlink);
    }
}

bool HeldDatabase::freeName(const QByteArray& name) const {
    struct stat st {};
    return ::fstatat(folder_fd_, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

int HeldDatabase::syncFolder() const {
    int error = ::fsync(folder_fd_) == 0 ? 0 : errno;
    if (const int injected = failing("fsync")) error = injected;
    return error;
}

}  // namespace ado::sqlite::recovery
