#pragma once
// What the benchmarks share: an embedded database in a fresh application folder,
// with a login, open both on the ADO stand-in and on SQLite's C API; the times of
// two sides run in turn; the main.
#include "platform/ado/ado.h"
#include "platform/sqlite/sqlite_admin.h"
#include "platform/sqlite/sqlite_functions.h"
#include "platform/tsql/tsql.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>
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
        ado::sqlite::RegisterFunctions(db_);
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

// The times of sides run in turn (A B A B ...) in one benchmark, so that all meet
// the same moments of a machine shared with other work: the wall-clock and the
// processor time (of the whole process) of each side, summed over the runs. The
// last side is the baseline the others are measured against.
class InTurn {
public:
    explicit InTurn(std::vector<std::string> names)
        : names_(std::move(names)), wall_(names_.size()), cpu_(names_.size()) {}

    // Runs `run` as one run of side `side`, adds its times to that side and returns
    // its wall-clock seconds.
    template <typename Run>
    double time(size_t side, Run&& run) {
        const auto start = std::chrono::steady_clock::now();
        const double cpu = processorSeconds();
        run();
        cpu_[side] += processorSeconds() - cpu;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        wall_[side] += wall;
        return wall;
    }

    // Counters: each side's mean wall-clock and processor time per run in
    // microseconds (NAME_us, NAME_cpu_us) and, for each side but the baseline, the
    // ratios of its summed times to the baseline's: wall-clock (NAME_ratio) and
    // processor (NAME_cpu_ratio). Each side ran `runsPerIteration` times an iteration.
    void report(benchmark::State& state, int runsPerIteration = 1) const {
        const double runs = static_cast<double>(state.iterations()) * runsPerIteration;
        const size_t base = names_.size() - 1;
        for (size_t i = 0; i < names_.size(); ++i) {
            state.counters[names_[i] + "_us"] = wall_[i] * 1e6 / runs;
            state.counters[names_[i] + "_cpu_us"] = cpu_[i] * 1e6 / runs;
            if (i == base) continue;
            state.counters[names_[i] + "_ratio"] = wall_[base] > 0 ? wall_[i] / wall_[base] : 0;
            state.counters[names_[i] + "_cpu_ratio"] = cpu_[base] > 0 ? cpu_[i] / cpu_[base] : 0;
        }
    }

private:
    static double processorSeconds() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }

    std::vector<std::string> names_;
    std::vector<double> wall_, cpu_;
};

// The program's main: runs the benchmarks given on the command line once `setUp`
// has built what they share (outside every timing).
template <typename SetUp>
int RunBenchmarks(int argc, char** argv, SetUp setUp) {
    benchmark::Initialize(&argc, argv);
    setUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
