#include "platform/db_tool/held_database.h"

#include "platform/ado/shell_words.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <optional>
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

int OpenFolderToRestore(const QString& folder, const QString& file) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        Refuse(QStringLiteral("Cannot open the folder of \"%1\" to restore the database: %2. Nothing was changed.")
                   .arg(file, SystemText(errno)));
    return fd;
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
    folder_fd_ = OpenFolderToRestore(folderOf(resolved), file_);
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

namespace {

// The first name in `folder` that no longer leads to what was opened by it:
// the file's own `name` (suffix null) or a journal's, and what it leads to now.
struct Changed {
    const char* suffix;
    bool held;     // a journal was held under the name
    bool nothing;  // the name leads to no file
};
std::optional<Changed> changedName(int folder, const QByteArray& name, int fd, std::span<const HeldJournal> journals,
                                   bool heldJournalsStay) {
    struct stat now {}, named {};
    if (::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) return Changed{nullptr, true, true};
    if (::fstat(fd, &now) != 0 || !sameFile(now, named)) return Changed{nullptr, true, false};
    for (const char* suffix : kJournalSuffixes) {
        int held = -1;
        for (const HeldJournal& journal : journals)
            if (std::string_view(journal.suffix) == suffix) held = journal.fd;
        const bool there = ::fstatat(folder, (name + suffix).constData(), &named, AT_SYMLINK_NOFOLLOW) == 0;
        if (!there) {
            // A journal that was held and is gone holds nothing SQLite would
            // read; before the restore writes, it is no longer the one to empty.
            if (held >= 0 && !heldJournalsStay) return Changed{suffix, true, true};
            continue;
        }
        if (held < 0 || ::fstat(held, &now) != 0 || !sameFile(now, named)) return Changed{suffix, held >= 0, false};
    }
    return std::nullopt;
}

// Where the file open as `fd` lies now: its path when a name in `folder` (the
// path `folderPath`) leads to it, or "".
QString pathNow(int folder, const QString& folderPath, int fd) {
    struct stat written {};
    if (::fstat(fd, &written) != 0 || written.st_nlink == 0) return {};
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return {};
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return {};
    }
    QString found;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(st, written)) {
            found = QDir(folderPath).filePath(QFile::decodeName(entry->d_name));
            break;
        }
    }
    ::closedir(dir);
    return found;
}

}  // namespace

void HeldDatabase::requireStillHeld() const {
    if (const auto changed = changedName(folder_fd_, name_, file_fd_, journals_, false)) {
        const QString path = file_ + QString::fromLatin1(changed->suffix ? changed->suffix : "");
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

void HeldDatabase::requireStillNamed(const QString& copy) const {
    RequireStillNamed(copy, folder_fd_, file_, name_, file_fd_, journals_);
}

void RequireStillNamed(const QString& copy, int folder, const QString& file, const QByteArray& name, int fd,
                       std::span<const HeldJournal> journals) {
    const auto changed = changedName(folder, name, fd, journals, true);
    if (!changed) return;
    const QString check = QStringLiteral("mvpagos-db check %1").arg(ShellQuoted(file));
    if (changed->suffix) {
        const QString journal = file + QString::fromLatin1(changed->suffix);
        Refuse(QStringLiteral("The copy \"%1\" was restored into \"%2\", but meanwhile %3 that the restore did not "
                              "hold, and SQLite would play it into the restored database. Move \"%4\" out of this "
                              "folder before any program opens \"%2\", then run %5.")
                   .arg(copy, file,
                        changed->held ? QStringLiteral("\"%1\" was replaced by another file").arg(journal)
                                      : QStringLiteral("the journal file \"%1\" appeared beside it, a file").arg(journal),
                        journal, check));
    }
    const QString now = pathNow(folder, folderOf(file), fd);
    const QString where =
        now.isEmpty() ? QStringLiteral("the restored database was moved out of its folder or removed meanwhile, and "
                                       "lies under no name there")
                      : QStringLiteral("the restored database was moved meanwhile, and is now \"%1\"").arg(now);
    const QString under = changed->nothing ? QStringLiteral("no file has the name \"%1\"").arg(file)
                                           : QStringLiteral("\"%1\" is now another file, which the restore did not "
                                                            "write")
                                                 .arg(file);
    Refuse(QStringLiteral("The copy \"%1\" was restored into the file that was \"%2\", but %3; %4. Make sure that "
                          "no one else changes that folder, then put the restored database back under its name, or run "
                          "%5 again.")
               .arg(copy, file, where, under,
                    QStringLiteral("mvpagos-db restore %1 %2").arg(ShellQuoted(copy), ShellQuoted(file))));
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
