#pragma once
// A live database file held under SQLite's own exclusive locks while the tool
// decides and writes, with the folder that holds it and its journal files, each
// opened once.
#include "platform/db_tool/recovery_files.h"
#include "platform/sqlite/sqlite_admin_handle.h"

#include <QByteArray>
#include <QString>
#include <span>
#include <sys/stat.h>

namespace ado::sqlite::recovery {

[[noreturn]] void refuseInUse(const QString& file);

// A file that a program would open by the name `file` has more than one name:
// what is written into it changes the file under its other names too.
[[noreturn]] void refuseNames(const QString& file, nlink_t names);

// The folder `folder` opened, for a restore into `file` there; refused when it
// cannot be.
int OpenFolderToRestore(const QString& folder, const QString& file);

// The name `file` from the root, as the current folder is named now (nothing
// in it resolved): the name that a restore's last look follows again.
QString WholeName(const QString& file);

// Refuses a restore into `file` when the name leads to anything but a plain file
// or nothing (a device, a named pipe, a socket or a folder, itself or through a
// symbolic link), with words that name what it is.
void RequirePlainFileOrNone(const QString& file);

// A journal file beside the held database, opened with it.
struct HeldJournal {
    const char* suffix;
    int fd = -1;  // -1: there was none
    struct stat st {};
};

// An existing database file and its index (-shm), held under SQLite's exclusive
// locks as a connection that writes holds them, until the object goes: no
// program reads or writes the database meanwhile. One that has it open, idle,
// waits at its next statement, as does one that opens it; one that holds a lock
// of it (a connection that has read it in write-ahead mode holds one while open)
// makes the hold refused. A further lock, of a byte that SQLite never locks,
// tells other programs that a restore holds the file.
//
// The name given is resolved once (a symbolic link leads to the file it names);
// from then on the folder is held open, and the file and its journal files
// (-wal, -shm, -journal) are opened once, by their names in that folder, as the
// hold begins: what the tool reads, keeps, empties or removes is these, never a
// file found again under a name. A file with more than one name, the database
// or a journal file, is refused.
class HeldDatabase {
public:
    explicit HeldDatabase(const QString& file);
    ~HeldDatabase();
    HeldDatabase(const HeldDatabase&) = delete;
    HeldDatabase& operator=(const HeldDatabase&) = delete;

    int fd() const { return file_fd_; }
    int folder() const { return folder_fd_; }
    // The held file's path (its links resolved), the name it was given as (from
    // the root, WholeName), and its name in its folder.
    const QString& file() const { return file_; }
    const QString& given() const { return given_; }
    const QByteArray& name() const { return name_; }
    // The journal files as they were when the hold began.
    const HeldJournal* begin() const { return journals_; }
    const HeldJournal* end() const { return journals_ + kJournalCount; }

    // Refuses when a name in the folder no longer leads to the file that was
    // opened by it (another file was put under it, or the held file got a
    // second name), or a journal file appeared that was not there as the hold
    // began: SQLite would read it, not the held one, beside the database.
    void requireStillHeld() const;

    // The same look once the restore of `copy` is written into the held file
    // and on the disk (RequireStillNamed).
    void requireStillNamed(const QString& copy) const;

    // Whether a name `name` (without its folder) is free in the held folder.
    bool freeName(const QByteArray& name) const;

    // Writes the folder's entries to the disk: the system's error, or 0.
    int syncFolder() const;

private:
    static constexpr int kJournalCount = 3;
    int openIn(const QByteArray& name, bool required) const;
    [[noreturn]] void refuseLock(int error) const;
    void closeAll();

    QString given_;
    QString file_;
    QByteArray name_;
    int folder_fd_ = -1;
    int file_fd_ = -1;
    struct stat held_ {};
    HeldJournal journals_[kJournalCount] = {{"-wal"}, {"-shm"}, {"-journal"}};
};

// Once a restore of `copy` has written the file open as `fd`, and it is on the
// disk, the names are looked at again: refused, with words that say where the
// restored database is and what now lies under the name, when the name `name`
// in the folder open as `folder` (the path `file`) no longer leads to that
// file, or a journal name there leads to a file other than the one of
// `journals` (those held beside it, each by its suffix) held under it; when the
// file has got another name; or when the whole name `given`, as the operator
// gave it, no longer leads to that file in that folder (the folder, or one
// above it, was moved, swapped or replaced by a link).
void RequireStillNamed(const QString& copy, const QString& given, int folder, const QString& file,
                       const QByteArray& name, int fd, std::span<const HeldJournal> journals);

// The journal files (by their suffixes) that lie under `name` + suffix in the
// folder open as `folder`, each as the path `path` + suffix.
QStringList JournalsIn(int folder, const QByteArray& name, const QString& path);

// Whether a restore holds `fd`'s file (its own lock, besides SQLite's).
bool RestoreHolds(int fd);

}  // namespace ado::sqlite::recovery
