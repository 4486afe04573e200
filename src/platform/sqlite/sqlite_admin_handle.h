#pragma once
// One database file opened for administration outside any engine, and the
// refusals that tell what went wrong with such a file: what creating a database
// and setting a login use, and the administration tool besides. Everything here
// throws vb::VbError on failure.
#include "platform/ado/provider_errors.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <sqlite3.h>

namespace ado::sqlite {

// How long an administration handle waits for a lock held elsewhere.
inline constexpr int kAdminBusySeconds = 30;

// The journal files a database file may have beside it.
inline constexpr const char* kJournalSuffixes[] = {"-wal", "-shm", "-journal"};

// The system's text of the error `error` (an errno).
QString SystemText(int error);

// Fails with `text` as the error's description.
[[noreturn]] void Refuse(const QString& text);
[[noreturn]] void Refuse(const ServerError& error);

// Whether anything, a dangling link included, has the name `path`.
bool AnyFileAt(const QString& path);

// The journal files that lie beside `file`, links and all.
QStringList JournalsBeside(const QString& file);

// The disk failed under `file` (a read or write that the device refused, even
// where SQLite called the file malformed after it); `systemError` is the
// system's error of the read that failed, or 0. The file is not known to be
// damaged and is left as it is.
[[noreturn]] void RefuseFailingDisk(const QString& file, int systemError);

// The failure `rc` of `db` on `file`, told by what failed: `read` is the system's
// error of a read of the file that failed in the same work
// (TakeFailedRead()), or 0.
[[noreturn]] void FailOn(sqlite3* db, int rc, int read, const QString& file, const QString& what);

// One database file opened for administration, read and written; a lock held
// elsewhere is waited for `busySeconds` at most, on the monotonic clock.
class AdminHandle {
public:
    AdminHandle(const QString& file, bool create, int busySeconds = kAdminBusySeconds);
    ~AdminHandle();
    AdminHandle(const AdminHandle&) = delete;
    AdminHandle& operator=(const AdminHandle&) = delete;

    // Why the file is no database (its start is not a database's, or could not be read).
    const std::optional<ServerError>& foreign() const { return foreign_; }
    void requireDatabase() const {
        if (foreign_) Refuse(*foreign_);
    }
    sqlite3* db() const { return db_; }
    void exec(const QString& sql, const QString& what);

private:
    static int onBusy(void* self, int count);

    sqlite3* db_ = nullptr;
    std::optional<ServerError> foreign_;
    std::chrono::steady_clock::duration busyFor_{};
    std::chrono::steady_clock::time_point busySince_{};  // of the lock waited for
};

}  // namespace ado::sqlite
