#pragma once
// Test helper (for test programs only; needs testsupport): a fresh embedded
// database in the application folder of the running test.
//
//   testsupport::AppHome home;                       // MVPAGOS_HOME for this test
//   auto db = ado::testing::CreateTestDatabase();    // "prueba.db" from db/schema.sql
//   ado::Connection cn;
//   cn.Open(db.connectionString());
//
// TestDatabaseOptions name another database, a schema of the test's own (SQLite
// statements, with the conventions of db/schema.sql: COLLATE CI_AS and the width
// checks), or the sample company of db/demo.sql on top of the schema.
//
// The schema (and the demo data, when asked for) is built once per test program
// into a template file; each call copies the template, so a test pays a file copy.
#include "platform/ado/engine.h"
#include "platform/sqlite/sqlite_admin.h"
#include "platform/sqlite/testing/seams.h"
#include "platform/vb/regional.h"
#include "testsupport/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <memory>

namespace ado::testing {

inline constexpr const char* kTestLogin = "mvtest";
// Logins of test databases use the least work factor so that every open stays fast.
inline constexpr sqlite::LoginCost kTestLoginCost = sqlite::kLeastLoginCost;
inline constexpr sqlite::LoginCost kTestLoginIterations = kTestLoginCost;  // the earlier name

struct TestDatabaseOptions {
    QString name = QStringLiteral("prueba");  // the database name; the file is "<name>.db"
    QString schemaSql;                        // SQLite statements; empty: db/schema.sql
    bool demo = false;                        // also run db/demo.sql (T-SQL) through the stand-in
};

struct TestDatabase {
    QString name;
    QString login;
    QString password;
    QString file;
    QString connectionString() const {
        return QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =%1;UId=%2;Pwd=%3;")
            .arg(name, login, QuoteConnectionValue(password));
    }
};

namespace detail {

inline QString readSource(const QString& relative) {
    QFile f(testsupport::sourcePath(relative));
    if (!f.open(QIODevice::ReadOnly)) throw vb::VbError(vb::E_FAIL, QStringLiteral("Cannot read ") + f.fileName());
    return QString::fromUtf8(f.readAll());
}

inline const QString& testPassword() {
    static const QString password = [] {
        static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
        QString p;
        for (int i = 0; i < 20; ++i) p += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
        return p;
    }();
    return password;
}

// Runs a T-SQL batch on a database file through the stand-in's engine, trusted.
inline void runBatch(const QString& file, const QString& batch) {
    auto engine = sqlite::MakeTrustedEngine(file);
    Errors errors;
    ConnectionSettings settings;
    engine->open(settings, errors);
    engine->execute(batch, errors);
    engine->close();
}

inline QString templateFile(const TestDatabaseOptions& options) {
    static QTemporaryDir folder;
    static QHash<QString, QString> made;  // schema and demo flag -> template file
    const QString schema = options.schemaSql.isEmpty() ? readSource(QStringLiteral("db/schema.sql")) : options.schemaSql;
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash((schema + (options.demo ? QStringLiteral("+demo") : QString())).toUtf8(),
                                 QCryptographicHash::Sha256)
            .toHex());
    if (auto it = made.constFind(key); it != made.constEnd()) return *it;
    const QString file = folder.filePath(key + QStringLiteral(".db"));
    sqlite::CreateDatabase(file, schema);
    // A test program checks its logins at the same cost, so that they are not rehashed.
    SetLoginCost(kTestLoginCost);
    sqlite::SetLogin(file, QString::fromLatin1(kTestLogin), testPassword(), kTestLoginCost);
    if (options.demo) runBatch(file, readSource(QStringLiteral("db/demo.sql")));
    made.insert(key, file);
    return file;
}

}  // namespace detail

// Creates "<name>.db" in vb::AppPath() (replacing an earlier one) with the login
// kTestLogin and a password made for this test program. Throws vb::VbError.
inline TestDatabase CreateTestDatabase(const TestDatabaseOptions& options = {}) {
    TestDatabase db{options.name, QString::fromLatin1(kTestLogin), detail::testPassword(),
                    QDir(vb::AppPath()).filePath(options.name + QStringLiteral(".db"))};
    for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(db.file + QString::fromLatin1(suffix));
    if (!QFile::copy(detail::templateFile(options), db.file))
        throw vb::VbError(vb::E_FAIL, QStringLiteral("Cannot create ") + db.file);
    QFile::setPermissions(db.file, QFile::ReadOwner | QFile::WriteOwner);
    return db;
}

}  // namespace ado::testing
