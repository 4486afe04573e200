/*
 * Opens database files for administration and makes or changes them: a new database with its
 * schema, or a login added or changed. Every failure is thrown as vb::VbError, with messages that
 * tell a failing disk, a damaged file, a file with several hard links and a file that is no
 * database apart. AdminHandle opens through the read-noting file layer, so the read error noted
 * during a failed open can be taken and passed to FailOn, which chooses the message.
 * CreateDatabase makes the file itself before SQLite opens it and removes it on any failure;
 * SetLogin checks the schema version both before and after taking the write lock.
 */
#include "platform/sqlite/sqlite_admin.h"
#include "platform/sqlite/sqlite_admin_handle.h"
#include "platform/sqlite/sqlite_files.h"
#include "platform/sqlite/sqlite_functions.h"
#include "platform/sqlite/sqlite_schema_upgrade.h"
#include "platform/sqlite/sqlite_vfs.h"
#include "platform/tsql/tsql.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ado::sqlite {

QString SystemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

[[noreturn]] void Refuse(const QString& text) { throw vb::VbError(vb::E_FAIL, text); }

[[noreturn]] void Refuse(const ServerError& error) { Refuse(error.description); }

// lstat rather than stat, so a symbolic link whose target is gone still counts as a file at that
// name.
bool AnyFileAt(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Each suffix of kJournalSuffixes is tried in turn; a name that exists is returned whole, e.g.
// "x.db-wal" for "x.db".
QStringList JournalsBeside(const QString& file) {
    QStringList found;
    for (const char* suffix : kJournalSuffixes)
        if (AnyFileAt(file + QString::fromLatin1(suffix))) found << file + QString::fromLatin1(suffix);
    return found;
}

// The detail is SQLite's text for SQLITE_IOERR, followed by the system's text only when a system
// error was noted.
[[noreturn]] void RefuseFailingDisk(const QString& file, int systemError) {
    QString detail = QString::fromUtf8(sqlite3_errstr(SQLITE_IOERR));
    if (systemError != 0) detail += QStringLiteral("; the system said: ") + SystemText(systemError);
    Refuse(QStringLiteral("The disk failed while the database file \"%1\" was read or written (%2): a read or write "
                          "error of the device, not known damage of the file. The file was left as it is. Have the "
                          "disk checked before restoring a copy over it: a restore onto a failing disk can lose every "
                          "order saved since the copy.")
               .arg(file, detail));
}

// The hard-link refusal is checked before the failure code, so it wins over whatever rc says.
[[noreturn]] void FailOn(sqlite3* db, int rc, int read, const QString& file, const QString& what) {
    // A file to be written that has another name is refused as it opens.
    if (const MultiNamedFile names = TakeMultiNamedFile(); names.names > 1)
        Refuse(QStringLiteral("The file \"%1\" has %2 names (hard links): what is written into it would change the file "
                              "under its other names too, so it is not written. Make a copy of its own (cp without -l, "
                              "or mvpagos-db backup) and use that.")
                   .arg(names.file)
                   .arg(names.names));
    // Refuse never returns, so no case needs a break and no case falls into the next.
    switch (ClassifyFailure(rc, read)) {
    case FileFailure::Disk:
        RefuseFailingDisk(file, read);
    case FileFailure::Damaged:
        // A short read is worded as the file ending before its last page; the damage text is
        // reworded because this path may come from a read and not a write.
        Refuse(DamagedDatabase(file, rc == SQLITE_IOERR_SHORT_READ ? QStringLiteral("it ends before its last page")
                                                                   : QString::fromUtf8(sqlite3_errstr(rc)))
                   .description.replace(QLatin1String("Nothing was written to it."), QLatin1String("It was left as it is.")));
    default:
        // db is null when the open failed before SQLite made a handle; the generic text of rc is
        // used then.
        Refuse(what + QStringLiteral(": ") + QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
    }
}

AdminHandle::AdminHandle(const QString& file, bool create, int busySeconds) {
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    // This discards any read failure noted before, so the one taken after a failed open belongs to
    // this open.
    TakeFailedRead();
    if (const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, flags, ReadNotingVfs()); rc != SQLITE_OK) {
        // The extended code is read while the failed handle still exists, since closing it frees
        // what holds the code.
        const int code = db_ ? sqlite3_extended_errcode(db_) : rc;
        // The half-made handle is closed as the stack unwinds when FailOn throws, and db_ is left
        // null.
        const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closing(std::exchange(db_, nullptr), &sqlite3_close_v2);
        FailOn(closing.get(), code, TakeFailedRead(), file,
               QStringLiteral("Cannot open the database file \"%1\"").arg(file));
    }
    // Only an existing file is checked for being a database. A foreign file leaves the object
    // constructed with db_ null and the reason kept, so callers must call requireDatabase before
    // using db().
    if (const auto foreign = create ? std::nullopt : ForeignDatabaseFile(db_, file)) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        foreign_ = foreign;
        return;
    }
    // Extended codes let FailOn tell cases such as SQLITE_IOERR_SHORT_READ from a plain I/O error.
    sqlite3_extended_result_codes(db_, 1);
    busyFor_ = std::chrono::seconds(busySeconds);
    // The handle passes itself to the callback; the class can be neither copied nor moved, so the
    // pointer stays valid while the handle lives.
    sqlite3_busy_handler(db_, &AdminHandle::onBusy, this);
    RegisterFunctions(db_);
}

AdminHandle::~AdminHandle() { sqlite3_close_v2(db_); }

// count 0 marks the first call for a lock, which restarts the clock. The handler returns 0, giving
// up with SQLITE_BUSY, once busyFor_ has passed; otherwise it sleeps 10 ms and asks SQLite to
// retry. With 30 seconds that is at most about 3000 retries.
int AdminHandle::onBusy(void* self, int count) {
    auto* handle = static_cast<AdminHandle*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (count == 0) handle->busySince_ = now;
    if (now - handle->busySince_ >= handle->busyFor_) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 1;
}

// sqlite3_exec runs every statement in sql; the error text is copied into a QString before
// SQLite's buffer is freed.
void AdminHandle::exec(const QString& sql, const QString& what) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
        const QString text = QString::fromUtf8(message);
        sqlite3_free(message);
        throw vb::VbError(vb::E_FAIL, what + QStringLiteral(": ") + text);
    }
}

namespace {

// Refuses a database that a newer version of the program prepared, leaving it
// as it was found: the handle then closes without writing its write-ahead
// journal into it.
void RefuseNewer(sqlite3* db, const QString& file) {
    // Checkpointing on close is turned off before the check so that the close during unwinding,
    // after Refuse throws, leaves the newer database's WAL unmerged. It is turned on again only
    // when the version passes.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (const int version = CommittedSchemaVersion(db); version > kSchemaVersion) Refuse(NewerDatabase(file, version));
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
}

}  // namespace

void CreateDatabase(const QString& file, const QString& schemaSql) {
    // The file that the tool removes when it fails is always one it made; beside
    // an existing journal file of that name SQLite would read the journal.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST) Refuse(QStringLiteral("The database file \"%1\" already exists.").arg(file));
        Refuse(QStringLiteral("Cannot create the file \"%1\": %2").arg(file, SystemText(errno)));
    }
    ::close(fd);
    // The journal check comes after the file exists. A leftover journal would be read by SQLite as
    // if it belonged to the new file, so the empty file is removed and creation refused.
    if (!JournalsBeside(file).isEmpty()) {
        QFile::remove(file);
        Refuse(QStringLiteral("A journal file of \"%1\" already exists.").arg(file));
    }
    // The journal mode and foreign keys are set outside the transaction. BEGIN IMMEDIATE then
    // makes the login table, the schema and the upgrade commit together or not at all.
    try {
        AdminHandle h(file, true);
        h.exec(QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("Cannot use a write-ahead journal"));
        h.exec(QStringLiteral("PRAGMA foreign_keys = ON"), QStringLiteral("Cannot enforce foreign keys"));
        h.exec(QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("Cannot start the schema"));
        EnsureLoginTable(h.db());
        h.exec(schemaSql, QStringLiteral("The schema failed"));
        // UpgradeSchema reports failure as a result code; it goes through FailOn with no read
        // error.
        if (UpgradeSchema(h.db()) != SQLITE_OK)
            FailOn(h.db(), sqlite3_extended_errcode(h.db()), 0, file, QStringLiteral("The schema failed"));
        h.exec(QStringLiteral("COMMIT"), QStringLiteral("Cannot save the schema"));
    } catch (const vb::VbError&) {
        QFile::remove(file);  // the journal files went with SQLite's connection
        throw;
    }
}

void SetLogin(const QString& file, const QString& name, const QString& password, LoginCost cost) {
    if (name.trimmed().isEmpty()) throw vb::VbError(vb::E_FAIL, QStringLiteral("A login needs a name."));
    if (password.isEmpty()) throw vb::VbError(vb::E_FAIL, QStringLiteral("A login needs a password."));
    // The suite's parameter string ends a value at ";" and drops every "=".
    if (password.contains(QLatin1Char('=')) || password.contains(QLatin1Char(';')))
        throw vb::VbError(vb::E_FAIL, QStringLiteral("A password cannot hold \"=\" or \";\": the parameter string "
                                                     "that starts the program could not carry it."));
    // Both the parameter string and the connection dialog drop blanks at the ends
    // of what they read: such a password could never be given whole.
    if (password != password.trimmed())
        throw vb::VbError(vb::E_FAIL, QStringLiteral("A password cannot begin or end with a blank: the parameter "
                                                     "string that starts the program and the connection dialog "
                                                     "drop blanks at its ends, so it could never be given whole."));
    // The handle is opened without SQLITE_OPEN_CREATE, so a missing file would fail anyway; this
    // check gives a plainer message first.
    if (!QFileInfo(file).isFile())
        throw vb::VbError(vb::E_FAIL, QStringLiteral("The database file \"%1\" does not exist.").arg(file));
    AdminHandle h(file, false);
    // A file that is no database is refused before anything is read from it as one.
    h.requireDatabase();
    // The logins of a newer version's database are that version's to change:
    // its number is read before anything is written, and again under the lock.
    RefuseNewer(h.db(), file);
    // BEGIN IMMEDIATE takes the write lock, waiting up to kAdminBusySeconds through onBusy.
    h.exec(QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("Cannot change the logins"));
    RefuseNewer(h.db(), file);
    // The trimmed name is stored, so " ann " and "ann" set the same login.
    StoreLogin(h.db(), name.trimmed(), password, cost);
    h.exec(QStringLiteral("COMMIT"), QStringLiteral("Cannot save the login"));
}

}  // namespace ado::sqlite
