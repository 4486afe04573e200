#include "platform/ado/sqlite_admin.h"

#include "platform/ado/sqlite_files.h"
#include "platform/ado/tsql.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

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

void removeDatabaseFiles(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(file + QString::fromLatin1(suffix));
}

}  // namespace

void CreateDatabase(const QString& file, const QString& schemaSql) {
    if (QFileInfo::exists(file))
        throw vb::VbError(vb::E_FAIL, QStringLiteral("The database file \"%1\" already exists.").arg(file));
    try {
        AdminHandle h(file, true);
        h.exec(QStringLiteral("PRAGMA journal_mode = WAL"), QStringLiteral("Cannot use a write-ahead journal"));
        h.exec(QStringLiteral("PRAGMA foreign_keys = ON"), QStringLiteral("Cannot enforce foreign keys"));
        h.exec(QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("Cannot start the schema"));
        EnsureLoginTable(h.db());
        h.exec(schemaSql, QStringLiteral("The schema failed"));
        h.exec(QStringLiteral("COMMIT"), QStringLiteral("Cannot save the schema"));
    } catch (const vb::VbError&) {
        removeDatabaseFiles(file);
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
    const QString part = copy + QStringLiteral(".part");
    removeDatabaseFiles(part);
    try {
        AdminHandle source(file, false);
        {
            AdminHandle target(part, true);
            copyPages(source.db(), target.db(), QStringLiteral("Cannot copy the database"), file, kAdminBusySeconds);
            const QStringList problems = integrityProblems(target.db());
            if (!problems.isEmpty())
                throw vb::VbError(vb::E_FAIL, QStringLiteral("The copy is not whole: ") + problems.join(QStringLiteral("; ")));
        }
        if (!QFile::rename(part, copy))
            throw vb::VbError(vb::E_FAIL, QStringLiteral("Cannot name the copy \"%1\".").arg(copy));
    } catch (const vb::VbError&) {
        removeDatabaseFiles(part);
        throw;
    }
}

void RestoreDatabase(const QString& copy, const QString& file, int busySeconds) {
    const QStringList problems = CheckDatabase(copy);
    if (!problems.isEmpty())
        throw vb::VbError(vb::E_FAIL, QStringLiteral("The copy \"%1\" is not whole: %2").arg(copy, problems.join(QStringLiteral("; "))));
    if (!QFileInfo::exists(file)) {
        BackupDatabase(copy, file);
        return;
    }
    requireDatabaseFile(file);
    AdminHandle source(copy, false);
    AdminHandle target(file, false, busySeconds);
    copyPages(source.db(), target.db(), QStringLiteral("Cannot restore the database"), file, busySeconds);
    target.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"), QStringLiteral("Cannot write the restored database"));
}

QStringList CheckDatabase(const QString& file) {
    requireDatabaseFile(file);
    AdminHandle h(file, false);
    return integrityProblems(h.db());
}

}  // namespace ado::sqlite
