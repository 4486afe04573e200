#pragma once
// A live database file held under SQLite's own exclusive locks while the tool
// decides and writes.
#include "platform/db_tool/recovery_files.h"
#include "platform/sqlite/sqlite_admin_handle.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ado::sqlite::recovery {

[[noreturn]] inline void refuseInUse(const QString& file) {
    Refuse(QStringLiteral("The database \"%1\" is open in a program: close the program on every workstation and restore "
                          "again; nothing was changed.")
               .arg(file));
}

// A file that a program would open by the name `file` has more than one name:
// what is written into it changes the file under its other names too.
[[noreturn]] inline void refuseNames(const QString& file, nlink_t names) {
    Refuse(QStringLiteral("The file \"%1\" has %2 names (hard links): what the restore wrote into it would change the "
                          "file under its other names too. Nothing was changed. Make a real copy of the database "
                          "(mvpagos-db backup) or remove its other names, then run the restore again.")
               .arg(file)
               .arg(qulonglong(names)));
}

// An existing database file and its index (-shm), held under SQLite's exclusive
// locks as a connection that writes holds them, until the object goes: no
// program reads or writes the database meanwhile. One that has it open, idle,
// waits at its next statement, as does one that opens it; one that holds a lock
// of it (a connection that has read it in write-ahead mode holds one while open)
// makes the hold refused. A file with more than one name is refused.
class HeldDatabase {
public:
    explicit HeldDatabase(const QString& file) : file_(file) {
        file_fd_ = open(file, true);
        struct stat st {};
        if (::fstat(file_fd_, &st) != 0)
            Refuse(QStringLiteral("Cannot read \"%1\": %2. Nothing was changed.").arg(file, SystemText(errno)));
        // Refused before it is locked: the descriptor stays open (see take()).
        if (st.st_nlink != 1) refuseNames(file, st.st_nlink);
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

    // Refuses when the name no longer leads to the held file alone (another
    // file was put under it, or the file got a second name): what was opened by
    // the name since was not the held file.
    void requireStillHeld() const {
        struct stat held {}, named {};
        if (::fstat(file_fd_, &held) != 0 || ::stat(QFile::encodeName(file_).constData(), &named) != 0 ||
            !sameFile(held, named))
            Refuse(QStringLiteral("\"%1\" was replaced by another file while the restore held it: nothing was written "
                                  "to it. Make sure that no one else changes that folder and run the restore again.")
                       .arg(file_));
        if (held.st_nlink != 1) refuseNames(file_, held.st_nlink);
    }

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
                              "out of it meanwhile, and does not write it. Nothing was changed. Run the restore on the "
                              "computer whose own disk holds the folder, where the file system offers these locks.")
                   .arg(file_, SystemText(error)));
    }

    QString file_;
    int file_fd_ = -1;
    int index_fd_ = -1;
};

}  // namespace ado::sqlite::recovery
