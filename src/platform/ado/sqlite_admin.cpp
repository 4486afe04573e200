#include "platform/ado/sqlite_admin.h"

#include "platform/ado/sqlite_files.h"
#include "platform/ado/tsql.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace ado::sqlite {
namespace {

constexpr int kAdminBusySeconds = 30;

// One database file opened for administration; a lock held elsewhere is waited
// for `busySeconds` at most.
class AdminHandle {
public:
    AdminHandle(const QString& file, bool create, int busySeconds = kAdminBusySeconds) {
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, flags, nullptr) != SQLITE_OK)
            fail(QStringLiteral("Cannot open the database file \"%1\"").arg(file));
        if (const auto foreign = create ? std::nullopt : ForeignDatabaseFile(db_, file)) {
            sqlite3_close_v2(db_);
            throw vb::VbError(vb::E_FAIL, foreign->description);
        }
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, busySeconds * 1000);
        tsql::RegisterFunctions(db_);
    }
    ~AdminHandle() { sqlite3_close_v2(db_); }
    AdminHandle(const AdminHandle&) = delete;
    AdminHandle& operator=(const AdminHandle&) = delete;

    sqlite3* db() const { return db_; }
    void exec(const QString& sql, const QString& what) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            const QString text = QString::fromUtf8(message);
            sqlite3_free(message);
            throw vb::VbError(vb::E_FAIL, what + QStringLiteral(": ") + text);
        }
    }
    [[noreturn]] void fail(const QString& what) {
        throw vb::VbError(vb::E_FAIL, what + QStringLiteral(": ") + QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "out of memory"));
    }

private:
    sqlite3* db_ = nullptr;
};

// A database file that the engine would open, or the engine's error.
void requireDatabaseFile(const QString& file) {
    if (const auto problem = ProblemWithDatabaseFile(file)) throw vb::VbError(vb::E_FAIL, problem->description);
}

QStringList integrityProblems(sqlite3* db) {
    QStringList problems;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) != SQLITE_OK)
        return {QString::fromUtf8(sqlite3_errmsg(db))};
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const QString line = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (line != QLatin1String("ok")) problems << line;
    }
    if (rc != SQLITE_DONE) problems << QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return problems;
}

// Copies every page of `from` into `to` in one step: the reading holds one
// snapshot, so writers of `from` go on and the copy is of one committed state.
// A lock that another program keeps beyond the handles' wait refuses the copy.
void copyPages(sqlite3* from, sqlite3* to, const QString& what, const QString& target, int busySeconds) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) throw vb::VbError(vb::E_FAIL, what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(to)));
    const int rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw vb::VbError(vb::E_FAIL, what + QStringLiteral(": another program holds the write lock of \"%1\" (%2) and did "
                                                            "not let it go within %3 seconds; close the program on every "
                                                            "workstation and try again.")
                                                 .arg(target, QString::fromUtf8(sqlite3_errstr(rc)))
                                                 .arg(busySeconds));
    if (rc != SQLITE_DONE)
        throw vb::VbError(vb::E_FAIL, what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errstr(rc)));
}

bool anyJournalOf(const QString& file) {
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        if (QFileInfo::exists(file + QString::fromLatin1(suffix))) return true;
    return false;
}

// Makes `file`, empty, only when no file has that name: the file that the tool
// later removes when it fails is always one it made. Beside an existing journal
// file of that name SQLite would read the journal: that is refused too.
void createExclusively(const QString& file) {
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (errno == EEXIST)
            throw vb::VbError(vb::E_FAIL, QStringLiteral("The database file \"%1\" already exists.").arg(file));
        throw vb::VbError(vb::E_FAIL, QStringLiteral("Cannot create the file \"%1\": %2").arg(file, QString::fromLocal8Bit(std::strerror(errno))));
    }
    ::close(fd);
    if (anyJournalOf(file)) {
        QFile::remove(file);
        throw vb::VbError(vb::E_FAIL, QStringLiteral("A journal file of \"%1\" already exists.").arg(file));
    }
}

// A new, empty file of the tool's own beside `copy`, under a name no other file
// had ("<copy>.XXXXXX.part") and with no journal file of that name.
QString createTemporaryBeside(const QString& copy) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray name = QFile::encodeName(copy) + ".XXXXXX.part";
        const int fd = mkostemps(name.data(), 5, O_CLOEXEC);
        if (fd < 0)
            throw vb::VbError(vb::E_FAIL, QStringLiteral("Cannot create a file beside \"%1\": %2")
                                              .arg(copy, QString::fromLocal8Bit(std::strerror(errno))));
        ::close(fd);
        const QString made = QFile::decodeName(name);
        if (!anyJournalOf(made)) return made;
        QFile::remove(made);
    }
    throw vb::VbError(vb::E_FAIL, QStringLiteral("Cannot create a file beside \"%1\".").arg(copy));
}

// Gives `from` the name `to` only when no file has that name yet.
bool renameWithoutReplacing(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return true;
    // A file system without the flag: a second name, made only where none is, then
    // the first one removed.
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::link(source.constData(), target.constData()) != 0) return false;
    ::unlink(source.constData());
    return true;
}

// True when no other connection, of this program or of any other, has `h`'s
// database open; `h` then keeps the file to itself until it closes. A
// connection in write-ahead mode holds a shared lock on the database file for
// as long as it is open, idle or not; the exclusive locking mode makes the next
// read take the exclusive lock (refused while anyone holds a shared one) and
// keep it, so that no one opens the file meanwhile: a program that tries waits
// for it or is refused.
bool takeTheFileAlone(AdminHandle& h) {
    h.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"), QStringLiteral("Cannot lock the database"));
    const int rc = sqlite3_exec(h.db(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return false;
    if (rc != SQLITE_OK) h.fail(QStringLiteral("Cannot lock the database"));
    h.exec(QStringLiteral("COMMIT"), QStringLiteral("Cannot lock the database"));
    return true;
}

}  // namespace

void CreateDatabase(const QString& file, const QString& schemaSql) {
    createExclusively(file);
    try {
        AdminHandle h(file, true);
        h.exec(QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("Cannot use a write-ahead journal"));
        h.exec(QStringLiteral("PRAGMA foreign_keys = ON"), QStringLiteral("Cannot enforce foreign keys"));
        h.exec(QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("Cannot start the schema"));
        EnsureLoginTable(h.db());
        h.exec(schemaSql, QStringLiteral("The schema failed"));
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
    if (!QFileInfo(file).isFile())
        throw vb::VbError(vb::E_FAIL, QStringLiteral("The database file \"%1\" does not exist.").arg(file));
    AdminHandle h(file, false);
    h.exec(QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("Cannot change the logins"));
    StoreLogin(h.db(), name.trimmed(), password, cost);
    h.exec(QStringLiteral("COMMIT"), QStringLiteral("Cannot save the login"));
}

void BackupDatabase(const QString& file, const QString& copy) {
    requireDatabaseFile(file);
    if (QFileInfo::exists(copy))
        throw vb::VbError(vb::E_FAIL, QStringLiteral("The file \"%1\" already exists.").arg(copy));
    const QString part = createTemporaryBeside(copy);
    try {
        AdminHandle source(file, false);
        {
            AdminHandle target(part, true);
            copyPages(source.db(), target.db(), QStringLiteral("Cannot copy the database"), file, kAdminBusySeconds);
            const QStringList problems = integrityProblems(target.db());
            if (!problems.isEmpty())
                throw vb::VbError(vb::E_FAIL, QStringLiteral("The copy is not whole: ") + problems.join(QStringLiteral("; ")));
        }
        if (!renameWithoutReplacing(part, copy))
            throw vb::VbError(vb::E_FAIL, QStringLiteral("Cannot name the copy \"%1\": %2")
                                              .arg(copy, QString::fromLocal8Bit(std::strerror(errno))));
    } catch (const vb::VbError&) {
        QFile::remove(part);  // the journal files went with SQLite's connection
        throw;
    }
}

void RestoreDatabase(const QString& copy, const QString& file) {
    const QStringList problems = CheckDatabase(copy);
    if (!problems.isEmpty())
        throw vb::VbError(vb::E_FAIL, QStringLiteral("The copy \"%1\" is not whole: %2").arg(copy, problems.join(QStringLiteral("; "))));
    if (!QFileInfo::exists(file)) {
        BackupDatabase(copy, file);
        return;
    }
    requireDatabaseFile(file);
    AdminHandle source(copy, false);
    AdminHandle target(file, false, 0);
    if (!takeTheFileAlone(target))
        throw vb::VbError(vb::E_FAIL, QStringLiteral("The database \"%1\" is open in a program: close the program on every "
                                                     "workstation and restore again; nothing was changed.")
                                          .arg(file));
    copyPages(source.db(), target.db(), QStringLiteral("Cannot restore the database"), file, kAdminBusySeconds);
    target.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), QStringLiteral("Cannot write the restored database"));
}

QStringList CheckDatabase(const QString& file) {
    requireDatabaseFile(file);
    AdminHandle h(file, false);
    return integrityProblems(h.db());
}

}  // namespace ado::sqlite
