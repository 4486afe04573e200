#include "platform/db_tool/held_database.h"

#include "platform/ado/shell_words.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <dirent.h>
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
    if (const Seams* s = seams.load(std::memory_order_acquire)) s->opening(path);
    const int fd = ::openat(folder_fd_, name.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    const int error = errno;
    if (const Seams* s = seams.load(std::memory_order_acquire)) s->opened(path);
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

std::optional<HeldDatabase::Changed> HeldDatabase::changedName(bool heldJournalsStay) const {
    struct stat now {}, named {};
    if (::fstatat(folder_fd_, name_.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) return Changed{-1, true};
    if (::fstat(file_fd_, &now) != 0 || !sameFile(now, named)) return Changed{-1, false};
    for (int i = 0; i < kJournalCount; ++i) {
        const HeldJournal& journal = journals_[i];
        const bool there = ::fstatat(folder_fd_, (name_ + journal.suffix).constData(), &named, AT_SYMLINK_NOFOLLOW) == 0;
        if (!there) {
            // A journal the hold opened that is gone holds nothing SQLite
            // would read; before the restore writes, it is no longer the one to empty.
            if (journal.fd >= 0 && !heldJournalsStay) return Changed{i, true};
            continue;
        }
        if (journal.fd < 0 || ::fstat(journal.fd, &now) != 0 || !sameFile(now, named)) return Changed{i, false};
    }
    return std::nullopt;
}

void HeldDatabase::requireStillHeld() const {
    if (const auto changed = changedName(false)) {
        const QString path = changed->which < 0 ? file_ : file_ + QString::fromLatin1(journals_[changed->which].suffix);
        Refuse(QStringLiteral("\"%1\" was replaced by another file while the restore held \"%2\": nothing was written "
                              "to it. Make sure that no one else changes that folder and run the restore again.")
                   .arg(path, file_));
    }
    struct stat now {};
    if (::fstat(file_fd_, &now) == 0 && now.st_nlink != 1) refuseNames(file_, now.st_nlink);
    for (const HeldJournal& journal : journals_)
        if (journal.fd >= 0 && ::fstat(journal.fd, &now) == 0 && now.st_nlink != 1)
            refuseNames(file_ + QString::fromLatin1(journal.suffix), now.st_nlink);
}

QString HeldDatabase::heldPathNow() const {
    struct stat held {};
    if (::fstat(file_fd_, &held) != 0 || held.st_nlink == 0) return {};
    const int fd = ::openat(folder_fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {};
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return {};
    }
    QString found;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        if (::fstatat(folder_fd_, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(st, held)) {
            found = QDir(folderOf(file_)).filePath(QFile::decodeName(entry->d_name));
            break;
        }
    }
    ::closedir(dir);
    return found;
}

void HeldDatabase::requireStillNamed(const QString& copy) const {
    const auto changed = changedName(true);
    if (!changed) return;
    const QString check = QStringLiteral("mvpagos-db check %1").arg(ShellQuoted(file_));
    if (changed->which >= 0) {
        const QString journal = file_ + QString::fromLatin1(journals_[changed->which].suffix);
        Refuse(QStringLiteral("The copy \"%1\" was restored into \"%2\", but meanwhile %3 that the restore did not "
                              "hold, and SQLite would play it into the restored database. Move \"%4\" out of this "
                              "folder before any program opens \"%2\", then run %5.")
                   .arg(copy, file_,
                        journals_[changed->which].fd < 0
                            ? QStringLiteral("the journal file \"%1\" appeared beside it, a file").arg(journal)
                            : QStringLiteral("\"%1\" was replaced by another file").arg(journal),
                        journal, check));
    }
    const QString now = heldPathNow();
    const QString where =
        now.isEmpty() ? QStringLiteral("the restored database was moved out of its folder or removed meanwhile, and "
                                       "lies under no name there")
                      : QStringLiteral("the restored database was moved meanwhile, and is now \"%1\"").arg(now);
    const QString under = changed->nothing ? QStringLiteral("no file has the name \"%1\"").arg(file_)
                                           : QStringLiteral("\"%1\" is now another file, which the restore did not "
                                                            "write")
                                                 .arg(file_);
    Refuse(QStringLiteral("The copy \"%1\" was restored into the file that was \"%2\", but %3; %4. Make sure that "
                          "no one else changes that folder, then put the restored database back under its name, or run "
                          "%5 again.")
               .arg(copy, file_, where, under,
                    QStringLiteral("mvpagos-db restore %1 %2").arg(ShellQuoted(copy), ShellQuoted(file_))));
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
