#pragma once
#include "platform/db_tool/descriptor_vfs.h"
#include "platform/db_tool/held_database.h"
#include "platform/db_tool/recovery_files.h"
#include "platform/ado/shell_words.h"
#include "platform/files/new_file.h"
#include "platform/sqlite/sqlite_admin_handle.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ado::sqlite::recovery {

// A new file of the tool's own in the folder of `target`, which gets that name
// only once it is whole. Where the file system allows it, the file has no name
// at all until then; elsewhere it has a new name of its own beside `target`
// ("<target>.XXXXXX.part"). Either way SQLite writes it through its descriptor,
// so a name swapped meanwhile (a link to another file) is never written through.
class NewFile {
public:
    // `like`: the file whose permissions and group the new one gets. `announced`:
    // the test's hook hears of it.
    NewFile(const QString& target, const struct stat& like, bool announced = true)
        : target_(target), link_(QFile::encodeName(target)), file_(link_, namedTemporary()), fd_(file_.fd()),
          temporary_(QFile::decodeName(file_.temporary())) {
        prepare(like, announced);
    }
    // The same in the folder open as `folder` (its path `folderPath`, for the
    // words), for the name `name` there: every name is looked up from that
    // descriptor.
    // The folder's descriptor stays the caller's, and open while the object lives.
    NewFile(int folder, const QString& folderPath, const QByteArray& name, const struct stat& like, bool announced = true)
        : target_(folderPath + QLatin1Char('/') + QFile::decodeName(name)), link_(name), folder_(folder),
          file_(folder, name, namedTemporary()), fd_(file_.fd()),
          temporary_(file_.temporary().isEmpty() ? QString() : folderPath + QLatin1Char('/') + QFile::decodeName(file_.temporary())) {
        prepare(like, announced);
    }
    ~NewFile() { DropDescriptor(name_.toStdString()); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    int fd() const { return fd_; }
    const QString& target() const { return target_; }
    // The name that opens the file through the descriptor VFS.
    QByteArray vfsName() const { return name_.toUtf8(); }

private:
    static bool namedTemporary() {
        const Seams* s = seams.load(std::memory_order_acquire);
        return s && s->namedTemporary();
    }
    void prepare(const struct stat& like, bool announced) {
        const QString& target = target_;
        if (fd_ < 0)
            Refuse(QStringLiteral("Cannot create a file in the folder of \"%1\": %2").arg(target, SystemText(file_.error())));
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
        name_ = QStringLiteral("mvpagos-new-%1-%2").arg(::getpid()).arg(quintptr(this));
        AddDescriptor(name_.toStdString(), fd_);
        if (const Seams* s = seams.load(std::memory_order_acquire); s && announced) s->fileMade(temporary_);
    }

public:
    // Gives the file the name `target`: never over a file, nor beside journal
    // files of that name (looked at right before and again after). The file is
    // held under SQLite's exclusive lock from before it has the name until the
    // object goes: a program that opens it meanwhile waits at its first statement.
    void name() {
        if (const QStringList journals = journalsBeside(); !journals.isEmpty()) refuseJournals(target_, journals);
        if (const Seams* s = seams.load(std::memory_order_acquire)) s->beforeNaming();
        if (const int error = lockExclusively(fd_, kPendingByte, kDatabaseLocks))
            Refuse(QStringLiteral("Cannot lock the file made for \"%1\": %2. Nothing was given the name.").arg(target_, SystemText(error)));
        if (const int error = give()) failToName(error);
        if (const Seams* s = seams.load(std::memory_order_acquire)) s->named();
        // Never taken back: a program may have opened the name already.
        if (const QStringList journals = journalsBeside(); !journals.isEmpty())
            Refuse(QStringLiteral("\"%1\" was written and given its name, but then the journal file%2 %3 of another "
                                  "database appeared beside it, and SQLite would play %4 into it. \"%1\" stays as it "
                                  "is; move %4 out of this folder before any program opens \"%1\", then run "
                                  "mvpagos-db check %5.")
                       .arg(target_, journals.size() == 1 ? QString() : QStringLiteral("s"), quotedList(journals),
                            journals.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"), ShellQuoted(target_)));
        if (const int error = syncOwnFolder())
            Refuse(QStringLiteral("\"%1\" was written and given its name, but its folder could not be written to the "
                                  "disk (%2): after a power cut the name may be gone. %3Then run mvpagos-db check %4.")
                       .arg(target_, SystemText(error),
                            error == EIO ? QStringLiteral("Have the disk checked. ") : QString(), ShellQuoted(target_)));
    }

    // Gives the file the target's name as a link of its own descriptor, never
    // over a file, and drops its temporary name: the system's error, or 0.
    // Whatever lies under the temporary name meanwhile, only this file gets the
    // name (without hard links, its temporary name is moved, never over a file).
    int give() {
        if (const int error = file_.link(link_)) return error;
        // A second name of the file would have journal files of its own.
        if (const int error = file_.dropTemporary())
            Refuse(QStringLiteral("\"%1\" was given its name, but its temporary name \"%2\" could not be removed "
                                  "(%3): remove \"%2\" before any program opens the database; it is a second name "
                                  "of the same file.")
                       .arg(target_, temporary_, SystemText(error)));
        return 0;
    }

private:
    // Journal files under the target's name, in the folder held when there is one.
    QStringList journalsBeside() const {
        return folder_ >= 0 ? JournalsIn(folder_, link_, target_) : JournalsBeside(target_);
    }
    int syncOwnFolder() const {
        if (folder_ < 0) return syncFolder(folderOf(target_));
        int error = ::fsync(folder_) == 0 ? 0 : errno;
        if (const int injected = failing("fsync")) error = injected;
        return error;
    }
    bool stillOurs(const QString& path) const {
        struct stat st;
        return lookAt(path, st) && sameFile(st, file_.made());
    }
    [[noreturn]] void failToName(int error) {
        // A file with no name left is linked only where it was made without one.
        if (error == ENOENT && !temporary_.isEmpty() && !stillOurs(temporary_))
            Refuse(QStringLiteral("The file made for \"%1\" was removed from its temporary name \"%2\" by another "
                                  "program: nothing was given the name. Make sure that no one else writes in that "
                                  "folder and run the command again.")
                       .arg(target_, temporary_));
        if (error == EEXIST) Refuse(QStringLiteral("The file \"%1\" already exists.").arg(target_));
        if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS)
            Refuse(QStringLiteral("Cannot name the file \"%1\" (%2): the file system of its folder can neither give "
                                  "a file a second name (a hard link) nor rename one without replacing what has the "
                                  "name. Nothing was given the name. Make the file in a folder of this computer's own "
                                  "disk, then copy it there with cp.")
                       .arg(target_, SystemText(error)));
        Refuse(QStringLiteral("Cannot name the file \"%1\": %2").arg(target_, SystemText(error)));
    }

    QString target_;
    QByteArray link_;  // the name given, as looked up from the file's folder
    int folder_ = -1;  // the folder held by the caller, or -1: names are paths
    files::NewFile file_;
    int fd_;
    QString temporary_;
    QString name_;
};

}  // namespace ado::sqlite::recovery
