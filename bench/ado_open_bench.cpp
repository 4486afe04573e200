// Opening a recordset through the ADO stand-in against the same query on SQLite's
// C API: 50 suppliers found by an indexed name prefix among 100,000. Every value
// of every row is read on both sides. The figure is the ratio of the two times
// (target: at most 1.3), measured apart (StandIn, CApi: medians) and side by side
// (SideBySide: the two in turn within each iteration, counter ratio).
#include "bench_support.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>

namespace {

using bench::check;

constexpr int kSuppliers = 100000;

// The lookup as the suite writes it, and the same query for SQLite.
const QString kStandInQuery = QStringLiteral(
    "SELECT TOP 50 * FROM VT_PROVEEDORES with(nolock) WHERE RAZON_SOCIAL >= 'PROVEEDOR 0123' "
    "AND RAZON_SOCIAL < 'PROVEEDOR 0124' ORDER BY RAZON_SOCIAL");
const char* const kCApiQuery =
    "SELECT * FROM VT_PROVEEDORES WHERE RAZON_SOCIAL >= 'PROVEEDOR 0123' "
    "AND RAZON_SOCIAL < 'PROVEEDOR 0124' ORDER BY RAZON_SOCIAL LIMIT 50";

QString suiteSchema() {
    QFile schema(QStringLiteral(MV_SOURCE_DIR "/db/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) std::exit(1);
    return QString::fromUtf8(schema.readAll());
}

// The suite's schema with the suppliers, analysed for the planner.
class Fixture : public bench::EmbeddedDatabase {
public:
    Fixture() : EmbeddedDatabase(suiteSchema()) {
        sqlite3* const handle = db();
        check(sqlite3_exec(handle, "BEGIN", nullptr, nullptr, nullptr), handle);
        sqlite3_stmt* insert = nullptr;
        check(sqlite3_prepare_v2(handle,
                                 "INSERT INTO MA_CUENTASADIC (Codigo, RAZON_SOCIAL, Calle, Numero, Localidad, CPostal, "
                                 "Provincia, Telefono, documento_tipo, NUMERO_DOCUMENTO, IVA, Proveedor) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, '  80', ?9, ?10, 1)",
                                 -1, &insert, nullptr),
              handle);
        // Suppliers as a company has them: unique names, codes, phones and tax
        // numbers; streets, towns and tax conditions repeat.
        const char* const streets[] = {"San Martin", "Belgrano", "Rivadavia", "Mitre", "Sarmiento", "Urquiza", "Moreno"};
        const char* const towns[][3] = {{"Rosario", "2000", "  21"}, {"Cordoba", "5000", "   6"}, {"Mendoza", "5500", "  13"},
                                        {"Santa Fe", "3000", "  21"}, {"La Plata", "1900", "   1"}};
        const char* const conditions[] = {"   1", "   4", "   6"};
        for (int i = 0; i < kSuppliers; ++i) {
            const QByteArray text[] = {
                "P" + QByteArray::number(i).rightJustified(7, '0'),
                "PROVEEDOR " + QByteArray::number((i * 7919) % kSuppliers).rightJustified(6, '0'),
                streets[i % 7],
                QByteArray::number(100 + (i * 37) % 4900),
                towns[i % 5][0],
                towns[i % 5][1],
                towns[i % 5][2],
                "341-4" + QByteArray::number(i).rightJustified(6, '0'),
                "30" + QByteArray::number(i).rightJustified(9, '0'),
                conditions[i % 3],
            };
            for (int k = 0; k < 10; ++k) sqlite3_bind_text(insert, k + 1, text[k].constData(), -1, SQLITE_TRANSIENT);
            check(sqlite3_step(insert), handle);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        check(sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr), handle);
        check(sqlite3_exec(handle, "ANALYZE", nullptr, nullptr, nullptr), handle);
        connect();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void StandIn(benchmark::State& state) {
    ado::Connection& cn = fixture().connection();
    long rows = 0;
    for (auto _ : state) {
        ado::Recordset rs;
        rs.Open(kStandInQuery, &cn);
        const int fields = rs.Fields().Count();
        for (; !rs.Eof(); rs.MoveNext()) {
            for (int i = 0; i < fields; ++i) benchmark::DoNotOptimize(rs.Fields()[i].Value());
            ++rows;
        }
        rs.Close();
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows) / static_cast<double>(state.iterations()));
}

void CApi(benchmark::State& state) {
    sqlite3* db = fixture().db();
    long rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, kCApiQuery, -1, &st, nullptr), db);
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER:
                    benchmark::DoNotOptimize(sqlite3_column_int64(st, i));
                    break;
                case SQLITE_FLOAT:
                    benchmark::DoNotOptimize(sqlite3_column_double(st, i));
                    break;
                case SQLITE_NULL:
                    break;
                default:
                    benchmark::DoNotOptimize(sqlite3_column_text(st, i));
                    break;
                }
            }
            ++rows;
        }
        sqlite3_finalize(st);
    }
    state.counters["rows"] = benchmark::Counter(static_cast<double>(rows) / static_cast<double>(state.iterations()));
}

// The two sides in turn, one open of each per iteration, so that both meet the
// same moments of a machine shared with other work; the figure is the ratio of
// their summed times (counter ratio).
void SideBySide(benchmark::State& state) {
    ado::Connection& cn = fixture().connection();
    sqlite3* db = fixture().db();
    double standIn = 0, cApi = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            ado::Recordset rs;
            rs.Open(kStandInQuery, &cn);
            const int fields = rs.Fields().Count();
            for (; !rs.Eof(); rs.MoveNext())
                for (int i = 0; i < fields; ++i) benchmark::DoNotOptimize(rs.Fields()[i].Value());
            rs.Close();
        }
        auto middle = std::chrono::steady_clock::now();
        {
            sqlite3_stmt* st = nullptr;
            check(sqlite3_prepare_v2(db, kCApiQuery, -1, &st, nullptr), db);
            const int columns = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                for (int i = 0; i < columns; ++i) {
                    switch (sqlite3_column_type(st, i)) {
                    case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, i)); break;
                    case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, i)); break;
                    case SQLITE_NULL: break;
                    default: benchmark::DoNotOptimize(sqlite3_column_text(st, i)); break;
                    }
                }
            }
            sqlite3_finalize(st);
        }
        auto end = std::chrono::steady_clock::now();
        standIn += std::chrono::duration<double>(middle - start).count();
        cApi += std::chrono::duration<double>(end - middle).count();
    }
    state.counters["stand_in_us"] = benchmark::Counter(standIn * 1e6 / static_cast<double>(state.iterations()));
    state.counters["capi_us"] = benchmark::Counter(cApi * 1e6 / static_cast<double>(state.iterations()));
    state.counters["ratio"] = cApi > 0 ? standIn / cApi : 0;
}

// Repeated, so that the ratio compares medians and a busy moment of the machine
// weighs little.
BENCHMARK(StandIn)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(CApi)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(SideBySide)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

// Keeps the median time of each benchmark to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") times_[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (times_.count("StandIn") && times_.count("CApi") && times_["CApi"] > 0)
            std::cout << "ratio stand-in / C API (medians): " << times_["StandIn"] / times_["CApi"] << " (target: at most 1.3)\n";
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    RatioReporter reporter;
    return bench::RunBenchmarks(argc, argv, reporter, [] { fixture(); });
}
