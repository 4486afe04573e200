// Opening a recordset through the ADO stand-in against the same query on SQLite's
// C API: 50 suppliers found by an indexed name prefix among 100,000. Every value
// of every row is read on both sides, each keeping its prepared statement. The
// figure is the ratio of the two times (target: at most 1.3), the two in turn
// within each iteration.
#include "bench_support.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <iostream>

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

// One open through the stand-in, every value of every row read; the rows read.
long OpenStandIn(ado::Connection& cn) {
    long rows = 0;
    ado::Recordset rs;
    rs.Open(kStandInQuery, &cn);
    const int fields = rs.Fields().Count();
    for (; !rs.Eof(); rs.MoveNext(), ++rows)
        for (int i = 0; i < fields; ++i) benchmark::DoNotOptimize(rs.Fields()[i].Value());
    rs.Close();
    return rows;
}

// The same on the C API, on a statement prepared once and reset after each run, as
// the engine takes up the statement it prepared the first time.
long OpenCApi(sqlite3_stmt* st) {
    long rows = 0;
    const int columns = sqlite3_column_count(st);
    for (; sqlite3_step(st) == SQLITE_ROW; ++rows) {
        for (int i = 0; i < columns; ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(st, i)); break;
            case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(st, i)); break;
            case SQLITE_NULL: break;
            default: benchmark::DoNotOptimize(sqlite3_column_text(st, i)); break;
            }
        }
    }
    sqlite3_reset(st);
    return rows;
}

// The two sides in turn, one open of each per iteration; the figure is the ratio
// of their summed times (counters stand_in_ratio and stand_in_cpu_ratio).
void SideBySide(benchmark::State& state) {
    ado::Connection& cn = fixture().connection();
    sqlite3* db = fixture().db();
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, kCApiQuery, -1, &st, nullptr), db);
    bench::InTurn sides({"stand_in", "capi"});
    long standInRows = 0, cApiRows = 0;
    for (auto _ : state) {
        sides.time(0, [&] { standInRows += OpenStandIn(cn); });
        sides.time(1, [&] { cApiRows += OpenCApi(st); });
    }
    sqlite3_finalize(st);
    if (standInRows != cApiRows) state.SkipWithError("the two sides read different numbers of rows");
    sides.report(state);
}

// Repeated, so that a busy moment of the machine weighs little (target for the
// ratio: at most 1.3).
BENCHMARK(SideBySide)->Unit(benchmark::kMicrosecond)->Repetitions(7)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, [] { fixture(); });
}
