#pragma once
// What the benchmarks that compare the ADO stand-in with SQLite's C API share: an
// embedded database in a fresh application folder, with a login, open on both sides.
#include "platform/ado/ado.h"
#include "platform/ado/sqlite_admin.h"
#include "platform/ado/tsql.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <iostream>
#include <sqlite3.h>

namespace bench {

// Ends the program with SQLite's message when a call failed.
inline void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::cerr << "sqlite: " << sqlite3_errmsg(db) << '\n';
        std::exit(1);
    }
}

class EmbeddedDatabase {
public:
    // Creates "bench" from `schema` and opens it on the C API, with the suite's
    // SQL functions.
    explicit EmbeddedDatabase(const QString& schema) {
        qputenv("MVPAGOS_HOME", folder_.path().toLocal8Bit());
        const QString file = folder_.filePath(QStringLiteral("bench.db"));
        ado::sqlite::CreateDatabase(file, schema);
        ado::sqlite::SetLogin(file, QString::fromLatin1(kLogin), kPassword);
        check(sqlite3_open(QFile::encodeName(file).constData(), &db_), db_);
        ado::tsql::RegisterFunctions(db_);
    }
    ~EmbeddedDatabase() { sqlite3_close(db_); }
    EmbeddedDatabase(const EmbeddedDatabase&) = delete;
    EmbeddedDatabase& operator=(const EmbeddedDatabase&) = delete;

    // Opens the stand-in's connection, once the C API side is set up.
    void connect() {
        connection_.Open(QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =bench;UId=%1;Pwd=%2;")
                             .arg(QString::fromLatin1(kLogin), kPassword));
    }

    sqlite3* db() const { return db_; }
    ado::Connection& connection() { return connection_; }

private:
    static constexpr const char* kLogin = "bench";
    inline static const QString kPassword = QStringLiteral("bench-password");

    QTemporaryDir folder_;
    sqlite3* db_ = nullptr;
    ado::Connection connection_;
};

// The program's main: runs the benchmarks given on the command line with
// `reporter`, once `setUp` has built what they share (outside every timing).
template <typename SetUp>
int RunBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter& reporter, SetUp setUp) {
    benchmark::Initialize(&argc, argv);
    setUp();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
