#include "platform/ado/sqlite_admin.h"

#include "platform/ado/tsql.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

namespace ado::sqlite {
namespace {

constexpr int kAdminBusyMilliseconds = 30000;

// One database file opened for administration.
class AdminHandle {
public:
    AdminHandle(const QString& file, bool create) {
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, flags, nullptr) != SQLITE_OK)
            fail(QStringLiteral("Cannot open the database file \"%1\"").arg(file));
        sqlite3_extended_result_codes(db_, 1);
        sqlite3_busy_timeout(db_, kAdminBusyMilliseconds);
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
    if (!QFileInfo(file).isFile())
        throw vb::VbError(vb::E_FAIL, QStringLiteral("The database file \"%1\" does not exist.").arg(file));
    AdminHandle h(file, false);
    h.exec(QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("Cannot change the logins"));
    StoreLogin(h.db(), name.trimmed(), password, cost);
    h.exec(QStringLiteral("COMMIT"), QStringLiteral("Cannot save the login"));
}

}  // namespace ado::sqlite
