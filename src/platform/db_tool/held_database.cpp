/*
 * Holds a live database file for a restore and checks, later, that its names still lead to what
 * was held. The constructor resolves the name once, opens its folder, then opens the file and each
 * journal by name relative to that folder descriptor, requiring plain files with one name, and
 * takes exclusive locks on the file and the index. requireStillHeld runs before writing, and
 * RequireStillNamed after the write is on the disk. Both compare what the folder's names lead to
 * now with the held descriptors through sameFile. Any refusal out of the constructor first closes
 * the folder and, once locks are taken, every descriptor.
 */
#include "platform/db_tool/held_database.h"

#include "platform/ado/shell_words.h"

#include "platform/files/new_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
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

// nlink_t's width differs between systems, so it is widened to qulonglong for QString::arg.
[[noreturn]] void refuseNames(const QString& file, nlink_t names) {
    Refuse(QStringLiteral("The file \"%1\" has %2 names (hard links): what the restore wrote into it would change the "
                          "file under its other names too. Nothing was changed. Make a real copy of the database "
                          "(mvpagos-db backup) or remove its other names, then run the restore again.")
               .arg(file)
               .arg(qulonglong(names)));
}

namespace {

// What a file that is no plain file is, for the words.
QString kindOf(mode_t mode) {
    // Checked in this order; a mode none of these match falls through to the generic words.
    if (S_ISBLK(mode)) return QStringLiteral("a block device (a disk or a part of one)");
    if (S_ISCHR(mode)) return QStringLiteral("a character device (such as /dev/null or /dev/zero)");
    if (S_ISFIFO(mode)) return QStringLiteral("a named pipe (FIFO)");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISLNK(mode)) return QStringLiteral("a symbolic link");
    return QStringLiteral("no plain file");
}

const QString kOnlyPlainFiles =
    QStringLiteral("the restore writes only into a plain file. Nothing was read or written.");

// `journal` only picks the noun in the words; the path is shown as given.
[[noreturn]] void refuseKind(const QString& path, mode_t mode, bool journal) {
    Refuse(QStringLiteral("\"%1\" is %2, not a %3 file: ")
               .arg(path, kindOf(mode), journal ? QStringLiteral("journal") : QStringLiteral("database")) +
           kOnlyPlainFiles);
}

}  // namespace

// Nothing is resolved or cleaned: "db/x.sqlite" with the current folder "/data" gives
// "/data/db/x.sqlite", and ".." parts stay as written.
QString WholeName(const QString& file) {
    return QDir::isAbsolutePath(file) ? file : QDir::currentPath() + QLatin1Char('/') + file;
}

void RequirePlainFileOrNone(const QString& file) {
    const QByteArray path = QFile::encodeName(file);
    struct stat own {};
    // A name that cannot be looked at at all (missing, or any other lstat error) passes, and so
    // does a plain file; only a link is followed further.
    if (::lstat(path.constData(), &own) != 0 || S_ISREG(own.st_mode)) return;
    if (!S_ISLNK(own.st_mode)) refuseKind(file, own.st_mode, false);
    const QFileInfo link(file);
    struct stat end {};
    // stat follows the link; failing here means the link leads nowhere that can be reached.
    if (::stat(path.constData(), &end) != 0)
        Refuse(QStringLiteral("\"%1\" is a symbolic link to \"%2\", which leads to no file: the restore makes no file "
                              "through a link. Nothing was read or written.")
                   .arg(file, link.symLinkTarget()));
    if (S_ISREG(end.st_mode)) return;
    // canonicalFilePath is empty when the target cannot be fully resolved, so the link's own text
    // is shown instead.
    Refuse(QStringLiteral("\"%1\" is a symbolic link to \"%2\", which is %3, not a database file: ")
               .arg(file, link.canonicalFilePath().isEmpty() ? link.symLinkTarget() : link.canonicalFilePath(),
                    kindOf(end.st_mode)) +
           kOnlyPlainFiles);
}

int OpenFolderToRestore(const QString& folder, const QString& file) {
    // The descriptor anchors every later openat and fstatat, so a folder renamed or replaced
    // afterwards does not redirect them; O_DIRECTORY makes the open fail on anything but a folder.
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
    // A read-lock probe only conflicts with a write lock held through another open file
    // description, so true means someone else holds the restore byte exclusively; a failing fcntl
    // counts as not held.
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

HeldDatabase::HeldDatabase(const QString& given) : given_(WholeName(given)) {
    // A symbolic link is followed here, once: the file it leads to is named in
    // the words from then on.
    const QFileInfo info(given);
    // canonicalFilePath resolves every link on the way; a name that does not exist is kept as
    // given, and openIn then refuses it as required.
    const QString resolved = info.exists() ? info.canonicalFilePath() : given;
    // Only a link as the last part switches the words to the resolved path; a link in a folder
    // above keeps the spelling given, which may be relative.
    file_ = info.isSymLink() ? resolved : given;
    name_ = QFile::encodeName(QFileInfo(resolved).fileName());
    // The folder is that of the resolved path, where the file really lies and where SQLite looks
    // for its journals.
    folder_fd_ = OpenFolderToRestore(folderOf(resolved), file_);
    try {
        // The destructor does not run for a constructor that throws, so the folder is closed here
        // by hand.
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
    // A count of 0, a file removed after it was opened, is refused as well as one above 1.
    if (held_.st_nlink != 1) refuse([&] { refuseNames(file_, held_.st_nlink); });
    // A conflicting lock gives EAGAIN or EACCES; RestoreHolds then tells a running restore apart
    // from a program that has the file open.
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
        // The restore byte is taken only after SQLite's range, so a program that holds the file is
        // reported as in use rather than as a restore.
        if (const int error = lockExclusively(file_fd_, kRestoreByte, 1)) refuseLock(error);
        for (HeldJournal& journal : journals_) {
            const QString path = file_ + QString::fromLatin1(journal.suffix);
            journal.fd = openIn(name_ + journal.suffix, false);
            // openIn returns -1 only for a journal name that does not exist; that journal is
            // skipped and keeps fd -1.
            if (journal.fd < 0) continue;
            if (::fstat(journal.fd, &journal.st) != 0)
                Refuse(QStringLiteral("Cannot read \"%1\": %2. Nothing was changed.").arg(path, SystemText(errno)));
            if (journal.st.st_nlink != 1) refuseNames(path, journal.st.st_nlink);
            // Only the index carries the lock bytes that connections in write-ahead mode take.
            if (std::string_view(journal.suffix) == "-shm")
                if (const int error = lockExclusively(journal.fd, kIndexLocks, kIndexLockCount)) refuseLock(error);
        }
    } catch (...) {
        // Once SQLite's locks are held, no connection of this process holds one, so closing the
        // file's descriptor here loses nothing.
        closeAll();
        throw;
    }
}

void HeldDatabase::closeAll() {
    // std::exchange leaves -1 behind, so a second call closes nothing twice.
    for (HeldJournal& journal : journals_)
        if (journal.fd >= 0) ::close(std::exchange(journal.fd, -1));
    if (file_fd_ >= 0) ::close(std::exchange(file_fd_, -1));
    if (folder_fd_ >= 0) ::close(std::exchange(folder_fd_, -1));
}

HeldDatabase::~HeldDatabase() { closeAll(); }

int HeldDatabase::openIn(const QByteArray& name, bool required) const {
    // This path is only for the words and the seams; every access goes through folder_fd_.
    const QString path = QDir(folderOf(file_)).filePath(QFile::decodeName(name));
    // Nothing but a plain file is opened, let alone read or written: a device
    // or a pipe may answer the opening itself, and is never read to its end.
    struct stat st {};
    // A link passes this look on purpose: O_NOFOLLOW makes the open below fail with ELOOP, which
    // gets its own words; a name that is missing also passes.
    if (::fstatat(folder_fd_, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISLNK(st.st_mode))
        refuseKind(path, st.st_mode, !required);
    // Called before and after the open, when installed.
    if (const Seams* s = seams.load(std::memory_order_acquire)) s->opening(path);
    // O_NONBLOCK keeps a pipe put in place after the look from stalling the open, and O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    const int fd = ::openat(folder_fd_, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // Kept before the seams run, since they may change errno.
    const int error = errno;
    if (const Seams* s = seams.load(std::memory_order_acquire)) s->opened(path);
    // A second look on the open descriptor catches a file swapped in between fstatat and openat.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        // Put there as it was opened.
        ::close(fd);
        refuseKind(path, st.st_mode, !required);
    }
    // A missing journal (ENOENT) is no error; a missing database file, or any other failure, is
    // refused.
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
    // A conflicting lock means a program has the file; any other error means the file system
    // offers no such locks.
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
// The file's own name is looked at first, then each journal suffix in kJournalSuffixes order. For
// example, a "-wal" appearing that was absent at the start gives {"-wal", false, false}, and a
// held "-shm" replaced gives {"-shm", true, false}.
std::optional<Changed> changedName(int folder, const QByteArray& name, int fd, std::span<const HeldJournal> journals,
                                   bool heldJournalsStay) {
    struct stat now {}, named {};
    if (::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0) return Changed{nullptr, true, true};
    if (::fstat(fd, &now) != 0 || !sameFile(now, named)) return Changed{nullptr, true, false};
    for (const char* suffix : kJournalSuffixes) {
        // The held descriptor for this suffix, or -1 when that journal was absent as the hold
        // began.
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
        // An unheld journal that exists, or a held one now under another file, is a change.
        if (held < 0 || ::fstat(held, &now) != 0 || !sameFile(now, named)) return Changed{suffix, held >= 0, false};
    }
    return std::nullopt;
}

// The path that the folder open as `folder` has now, or "" when it has none.
QString folderNow(int folder) {
    char target[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + QByteArray::number(folder)).constData(), target, sizeof target);
    // readlink does not end the text with a NUL; a result filling the whole buffer may be cut off,
    // so it is given up.
    if (n <= 0 || size_t(n) == sizeof target) return {};
    const QByteArray path(target, n);
    struct stat held {}, named {};
    // The path is accepted only while it still leads to the very folder held.
    if (::fstat(folder, &held) != 0 || ::stat(path.constData(), &named) != 0 || !sameFile(held, named)) return {};
    return QFile::decodeName(path);
}

// The names in the folder open as `folder` that lead to the file open as `fd`,
// as paths under the folder's path now (`spelled` while that path leads to it;
// none when it has no path).
QStringList namesOf(int folder, int fd, const QString& spelled) {
    struct stat written {}, held {}, named {};
    // The caller's spelling is kept while it still leads to the held folder, so the words match
    // what the operator knows.
    const bool asSpelled = ::fstat(folder, &held) == 0 && ::stat(QFile::encodeName(spelled).constData(), &named) == 0 &&
                           sameFile(held, named);
    const QString path = asSpelled ? spelled : folderNow(folder);
    // A link count of 0 means the file was removed from every folder, so no name is listed.
    if (path.isEmpty() || ::fstat(fd, &written) != 0 || written.st_nlink == 0) return {};
    // fdopendir takes over the descriptor it is given, so a fresh one is opened for it and
    // folder_fd_ stays open.
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listed < 0) return {};
    DIR* dir = ::fdopendir(listed);
    if (!dir) {
        ::close(listed);
        return {};
    }
    QStringList found;
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        if (::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(st, written))
            found << QDir(path).filePath(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return found;
}

// Whether the name `given` leads, through every folder and link in it as they
// are now, to the file open as `fd`, in the folder open as `folder`: the name
// a program opens, and the folder where SQLite finds its journal files.
bool leadsTo(const QString& given, int folder, int fd) {
    // realpath resolves every folder and link as they are now; both the file and the folder it
    // lies in must be the held ones.
    char* real = ::realpath(QFile::encodeName(given).constData(), nullptr);
    if (!real) return false;
    const QByteArray path(real);
    std::free(real);
    struct stat written {}, named {}, held {}, folderNamed {};
    return ::fstat(fd, &written) == 0 && ::stat(path.constData(), &named) == 0 && sameFile(written, named) &&
           ::fstat(folder, &held) == 0 &&
           ::stat(files::FolderOf(path).constData(), &folderNamed) == 0 && sameFile(held, folderNamed);
}

}  // namespace

void HeldDatabase::requireStillHeld() const {
    // Before writing, a held journal that has vanished is already a change.
    if (const auto changed = changedName(folder_fd_, name_, file_fd_, journals_, false)) {
        const QString path = file_ + QString::fromLatin1(changed->suffix ? changed->suffix : "");
        Refuse(QStringLiteral("\"%1\" was replaced by another file while the restore held \"%2\": nothing was written "
                              "to it. Make sure that no one else changes that folder and run the restore again.")
                   .arg(path, file_));
    }
    struct stat now {};
    // A second name may be added after the hold began, so the counts are looked at again; a
    // failing fstat passes.
    if (::fstat(file_fd_, &now) == 0 && now.st_nlink != 1) refuseNames(file_, now.st_nlink);
    for (const HeldJournal& journal : journals_)
        if (journal.fd >= 0 && ::fstat(journal.fd, &now) == 0 && now.st_nlink != 1)
            refuseNames(file_ + QString::fromLatin1(journal.suffix), now.st_nlink);
}

void HeldDatabase::requireStillNamed(const QString& copy) const {
    RequireStillNamed(copy, given_, folder_fd_, file_, name_, file_fd_, journals_);
}

void RequireStillNamed(const QString& copy, const QString& given, int folder, const QString& file,
                       const QByteArray& name, int fd, std::span<const HeldJournal> journals) {
    // After writing, a held journal that has vanished is ignored; only one that appeared or was
    // replaced matters.
    const auto changed = changedName(folder, name, fd, journals, true);
    const QString check = QStringLiteral("mvpagos-db check %1").arg(ShellQuoted(file));
    // Refused first: SQLite would play that journal into the restored database at its next open.
    if (changed && changed->suffix) {
        const QString journal = file + QString::fromLatin1(changed->suffix);
        Refuse(QStringLiteral("The copy \"%1\" was restored into \"%2\", but meanwhile %3 that the restore did not "
                              "hold, and SQLite would play it into the restored database. Move \"%4\" out of this "
                              "folder before any program opens \"%2\", then run %5.")
                   .arg(copy, file,
                        changed->held ? QStringLiteral("\"%1\" was replaced by another file").arg(journal)
                                      : QStringLiteral("the journal file \"%1\" appeared beside it, a file").arg(journal),
                        journal, check));
    }
    const QStringList names = namesOf(folder, fd, folderOf(file));
    const QString again = QStringLiteral("mvpagos-db restore %1 %2").arg(ShellQuoted(copy), ShellQuoted(given));
    // Here `changed` can only be about the file's own name, since a journal change was refused
    // above.
    if (changed || !leadsTo(given, folder, fd)) {
        // Where the restored database lies now, and what lies under the name.
        const QString where =
            names.isEmpty()
                ? QStringLiteral("the restored database was moved or removed meanwhile, with its folder or out of it, "
                                 "and lies under no name that the restore can find")
            : changed ? QStringLiteral("the restored database was moved meanwhile, and is now \"%1\"").arg(names.first())
                      : QStringLiteral("its folder was moved or replaced meanwhile (or a folder above it), and the "
                                       "restored database is now \"%1\"")
                            .arg(names.first());
        struct stat st {};
        // stat follows links, so a link left under the name counts as another file.
        const QString under = ::stat(QFile::encodeName(given).constData(), &st) != 0
                                  ? QStringLiteral("no file has the name \"%1\"").arg(given)
                                  : QStringLiteral("\"%1\" is now another file, which the restore did not write").arg(given);
        Refuse(QStringLiteral("The copy \"%1\" was restored into the file that was \"%2\", but %3; %4. Make sure that "
                              "no one else changes that folder, then put the restored database back under its name, or "
                              "run %5 again.")
                   .arg(copy, given, where, under, again));
    }
    struct stat written {};
    if (::fstat(fd, &written) == 0 && written.st_nlink > 1) {
        QStringList others = names;
        // The held path itself is taken out, so only its other names are listed; when none lie in
        // the folder, the words say they are outside it.
        others.removeAll(file);
        const QString other = others.isEmpty() ? QStringLiteral("outside its folder")
                                                : QStringLiteral("such as %1").arg(quotedList(others));
        Refuse(QStringLiteral("The copy \"%1\" was restored into \"%2\", but meanwhile the file got another name (it "
                              "has %3 names, hard links, %4): what is written through one name changes it under the "
                              "others, and no program opens it for writing so. Remove its other names, then run %5.")
                   .arg(copy, file, QString::number(qulonglong(written.st_nlink)), other, check));
    }
}

QStringList JournalsIn(int folder, const QByteArray& name, const QString& path) {
    QStringList found;
    for (const char* suffix : kJournalSuffixes) {
        struct stat st {};
        // A journal name counts whatever kind of file it names, a link included, since the look
        // does not follow links.
        if (::fstatat(folder, (name + suffix).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            found << path + QString::fromLatin1(suffix);
    }
    return found;
}

bool HeldDatabase::freeName(const QByteArray& name) const {
    struct stat st {};
    // Free only when the lookup fails with ENOENT; any other failure, or a link that leads
    // nowhere, counts as taken.
    return ::fstatat(folder_fd_, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

int HeldDatabase::syncFolder() const {
    int error = ::fsync(folder_fd_) == 0 ? 0 : errno;
    // A nonzero value from failing replaces the system's own result.
    if (const int injected = failing("fsync")) error = injected;
    return error;
}

}  // namespace ado::sqlite::recovery
