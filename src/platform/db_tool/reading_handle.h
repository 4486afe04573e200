#pragma once
// A database file read as it stands, by the tool alone: its state of one
// reading, or a refusal; nothing is written to it or beside it.
#include "platform/db_tool/descriptor_vfs.h"
#include "platform/db_tool/held_database.h"
#include "platform/db_tool/recovery_files.h"
#include "platform/ado/shell_words.h"
#include "platform/sqlite/sqlite_admin_handle.h"
#include "platform/sqlite/sqlite_files.h"
#include "platform/sqlite/sqlite_functions.h"
#include "platform/sqlite/sqlite_vfs.h"
#include "platform/tsql/tsql.h"

#include <QFile>
#include <QString>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace ado::sqlite::recovery {

// A file whose start is no database's, or whose start the disk failed to give.
[[noreturn]] inline void refuseForeign(const ServerError& foreign, const QString& file) {
    const int read = TakeFailedRead();
    if (ClassifyFailure(int(foreign.native), read) == FileFailure::Disk) RefuseFailingDisk(file, read);
    Refuse(foreign);
}

// Thrown when a file read as it stands changed while it was read: what was read
// is not used, and the file is read again.
struct SourceChanged {};

inline constexpr int kReadPasses = 3;

// A database file that is only read: opened read-only, so that nothing is written
// to it or beside it. Without a -wal its state is the file alone, read as it
// stands without locks or journal files, through the descriptor that was looked
// at (its name is not opened again); with one, SQLite reads the journal through
// its index (-shm), which it may have to make beside it.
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
        if (const Seams* s = seams.load(std::memory_order_acquire)) s->sourceOpened();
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
        if (!descriptorName_.empty()) DropDescriptor(std::exchange(descriptorName_, {}));
        if (hold_ >= 0) ::close(std::exchange(hold_, -1));
    }

    // Waits while a restore holds the file, up to the reading's deadline, as
    // long as for any program that writes it; refused past that.
    void waitForRestore() const {
        bool told = false;
        while (RestoreHolds(hold_)) {
            if (!std::exchange(told, true))
                if (const Seams* s = seams.load(std::memory_order_acquire)) s->waitingForRestore();
            if (waitClock() >= deadline_) refuseRestoring();
            pause(kLook);
        }
    }
    [[noreturn]] void refuseRestoring() const {
        Refuse(QStringLiteral("A restore into \"%1\" (mvpagos-db restore) is running, and it did not end in %2 "
                              "seconds: nothing was read. Run the command again once it has ended.")
                   .arg(file_)
                   .arg(secondsWaited()));
    }
    // The whole seconds that passed since the reading began.
    qint64 secondsWaited() const {
        return std::chrono::duration_cast<std::chrono::seconds>(waitClock() - (deadline_ - kWait)).count();
    }
    // SQLite's lock held elsewhere, waited for as long as a lock of the file
    // before it is read, from the first look on.
    static int onBusy(void* self, int count) {
        auto* reading = static_cast<ReadingHandle*>(self);
        const auto now = waitClock();
        if (count == 0) reading->busySince_ = now;
        if (now - reading->busySince_ >= kWait) return 0;
        pause(kLook);
        return 1;
    }

    // A file that a restore marked: one at work is waited for, and then read;
    // one cut short is refused. Without a lock of the file, the mark is read
    // again once no restore holds it: one may have ended since it was read.
    void refuseMarked() const {
        const auto markedCopy = [&] {
            QByteArray start(kRestoreMarkSize, '\0');
            // A start that cannot be read is told by SQLite's own read.
            return ::pread(hold_, start.data(), size_t(start.size()), 0) < 0 ? std::nullopt : RestoreMarkCopy(start);
        };
        while (markedCopy()) {
            if (RestoreHolds(hold_)) {
                waitForRestore();
                continue;
            }
            if (const auto copy = markedCopy()) Refuse(RestoreCutShortError(file_, *copy));
        }
    }

    void holdShared() {
        struct flock shared {};
        shared.l_type = F_RDLCK;
        shared.l_whence = SEEK_SET;
        shared.l_start = kPendingByte + 2;
        shared.l_len = 510;
        while (::fcntl(hold_, F_OFD_SETLK, &shared) != 0) {
            const int error = errno;
            const bool held = error == EAGAIN || error == EACCES;
            const bool late = waitClock() >= deadline_;
            if (held && late && RestoreHolds(hold_)) refuseRestoring();
            if (!held || late)
                Refuse(QStringLiteral("Cannot read the database file \"%1\": another program is writing it (%2); close "
                                      "the program on every workstation and try again.")
                           .arg(file_, SystemText(error)));
            pause(kLook);
        }
        if (::stat(QFile::encodeName(file_).constData(), &noted_) != 0)
            Refuse(QStringLiteral("Cannot read the database file \"%1\": %2").arg(file_, SystemText(errno)));
        asItStands_ = true;
    }

    // Opened without waiting (a named pipe put under the name would block an
    // opening for reading until a writer came), and looked at on its descriptor.
    static int openPlain(const QString& path) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return fd;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            Refuse(QStringLiteral("\"%1\" is not a plain file (it is a device, a named pipe, a socket or a folder): "
                                  "nothing was read.")
                       .arg(path));
        }
        return fd;
    }

    void open() {
        hold_ = openPlain(file_);
        if (hold_ < 0) Refuse(QStringLiteral("Cannot read the database file \"%1\": %2").arg(file_, SystemText(errno)));
        if (const Seams* s = seams.load(std::memory_order_acquire)) s->sourceLooked(file_);
        // One deadline for every wait before the file is read.
        deadline_ = waitClock() + kWait;
        waitForRestore();
        const bool withJournal = AnyFileAt(file_ + QStringLiteral("-wal"));
        if (!withJournal) {
            holdShared();
            refuseRollbackJournal();
        }
        refuseMarked();
        // As it stands, the file is read through the descriptor looked at: a
        // name swapped meanwhile (a named pipe would block SQLite's opening) is
        // never opened.
        if (!withJournal) {
            descriptorName_ = QStringLiteral("mvpagos-reading-%1-%2").arg(::getpid()).arg(quintptr(this)).toStdString();
            AddReadOnlyDescriptor(descriptorName_, hold_, file_);
        }
        const QByteArray name = withJournal ? QFile::encodeName(file_)
                                            : "file:" + QByteArray::fromStdString(descriptorName_) + "?immutable=1";
        TakeFailedRead();
        const int rc = sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                                       withJournal ? ReadNotingVfs() : DescriptorVfs());
        if (rc != SQLITE_OK)
            FailOn(db_, rc, TakeFailedRead(), file_, QStringLiteral("Cannot open the database file \"%1\"").arg(file_));
        if (const auto foreign = ForeignDatabaseFile(db_, file_)) refuseForeign(*foreign, file_);
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_handler(db_, &ReadingHandle::onBusy, this);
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
        FailOn(db_, read, TakeFailedRead(), file_, QStringLiteral("Cannot read the database file \"%1\"").arg(file_));
    }

    // A rollback journal beside the file holds the pages of a save that was cut
    // short, which SQLite plays back before anything is read; read as it stands
    // the file would mix two states. It is no such journal while it starts with
    // a zero byte, or while the program that writes it is at work (it holds the
    // reserved lock, and cannot write the file while the shared one is held here).
    void refuseRollbackJournal() const {
        const QString journal = file_ + QStringLiteral("-journal");
        const int fd = openPlain(journal);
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
                              "Open it once, with the program closed on every workstation: mvpagos-db sql %3 < "
                              "/dev/null (SQLite plays the journal back then), and run the command again. Where \"%1\" "
                              "may not be written, copy \"%1\" and \"%2\" together to a folder you may write and do "
                              "that with the copy.")
                   .arg(file_, journal, ShellQuoted(file_)));
    }

    // How long a reading waits for a lock held elsewhere, and how often it looks.
    static constexpr std::chrono::steady_clock::duration kWait = std::chrono::seconds(kAdminBusySeconds);
    static constexpr std::chrono::steady_clock::duration kLook = std::chrono::milliseconds(10);

    QString file_;
    std::chrono::steady_clock::time_point deadline_;   // of every wait before the file is read
    std::chrono::steady_clock::time_point busySince_;  // of SQLite's lock waited for
    sqlite3* db_ = nullptr;
    int hold_ = -1;  // the file, read for its mark; without a journal, holds the shared lock
    std::string descriptorName_;  // without a journal, the name SQLite opens `hold_` by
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

}  // namespace ado::sqlite::recovery
