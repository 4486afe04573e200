// The check that a program runs on a database as it opens it after a crash (a
// journal that no program owned was played into it): SQLite's quick check of
// every page, which no time-out cuts. Its time on a database of Arg vouchers,
// each a header in V_MV_CPTE and two lines in MV_ASIENTOS, with the program's
// indexes:
//   BM_Comprobacion  the check's wall-clock time per run (manual time), its
//                    processor time (cpu_ms) and the database's size (mb).
// Building a database of a million vouchers takes minutes: each size is built
// once, in the folder named by MVPAGOS_BENCH_DATA (the system's temporary folder
// when unset), and used again by later runs while it is there.
#include "bench_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <sqlite3.h>

namespace {

QString schemaText() {
    QFile f(QStringLiteral(MV_SOURCE_DIR "/db/schema.sql"));
    if (!f.open(QIODevice::ReadOnly)) {
        std::cerr << "cannot read db/schema.sql\n";
        std::exit(1);
    }
    return QString::fromUtf8(f.readAll());
}

// The database of `vouchers` vouchers, built when missing.
QString databaseOf(int vouchers) {
    const QString folder = qEnvironmentVariableIsEmpty("MVPAGOS_BENCH_DATA") ? QDir::tempPath()
                                                                             : qEnvironmentVariable("MVPAGOS_BENCH_DATA");
    const QString file = QDir(folder).filePath(QStringLiteral("mvpagos-comprobacion-%1.db").arg(vouchers));
    if (QFileInfo::exists(file)) return file;
    const QString building = file + QStringLiteral(".building");
    QFile::remove(building);
    ado::sqlite::CreateDatabase(building, schemaText());
    sqlite3* db = nullptr;
    bench::check(sqlite3_open(QFile::encodeName(building).constData(), &db), db);
    ado::sqlite::RegisterFunctions(db);
    bench::check(sqlite3_exec(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF", nullptr, nullptr, nullptr), db);
    QByteArray fill =
        QByteArray(
            "BEGIN;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @N@) "
            "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, Fecha, Cuenta, Nombre, Importe, UNegocio) "
            "SELECT 'OP', printf('0001%08d', i), '2026-01-01', printf('2.1.%05d', i % 5000), "
            "printf('Proveedor %d', i % 5000), (i % 100000) / 100.0, '01' FROM n;"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < @N@) "
            "INSERT INTO MV_ASIENTOS (Fecha, MES_OPERATIVO, UNegocio, [NUMERO ASIENTO], Cuenta, Secuencia, "
            "[DEBE-HABER], Importe, PERIODO, TC, SUCURSAL, NUMERO, LETRA, TIPO_REG, Detalle, Moneda) "
            "SELECT '2026-01-01', 1, '01', i, CASE s WHEN 1 THEN printf('2.1.%05d', i % 5000) ELSE '1.1.01' END, s, "
            "CASE s WHEN 1 THEN 'D' ELSE 'H' END, (i % 100000) / 100.0, '2026', 'OP', '0001', "
            "printf('%08d', i), 'X', 'OP', printf('Orden de pago %d', i), 'PES' "
            "FROM n, (SELECT 1 AS s UNION ALL SELECT 2);"
            "COMMIT;");
    fill.replace("@N@", QByteArray::number(vouchers));
    bench::check(sqlite3_exec(db, fill.constData(), nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    if (!QFile::rename(building, file)) {
        std::cerr << "cannot name " << file.toStdString() << '\n';
        std::exit(1);
    }
    return file;
}

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_Comprobacion(benchmark::State& state) {
    const QString file = databaseOf(int(state.range(0)));
    sqlite3* db = nullptr;
    bench::check(sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    ado::sqlite::RegisterFunctions(db);
    double cpu = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const double startCpu = processorSeconds();
        sqlite3_stmt* st = nullptr;
        bench::check(sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &st, nullptr), db);
        if (sqlite3_step(st) != SQLITE_ROW || std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) != "ok") {
            std::cerr << "the check found the bench's database damaged\n";
            std::exit(1);
        }
        sqlite3_finalize(st);
        cpu += processorSeconds() - startCpu;
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    sqlite3_close(db);
    state.counters["cpu_ms"] = cpu * 1e3 / double(state.iterations());
    state.counters["mb"] = double(QFileInfo(file).size()) / (1 << 20);
}

}  // namespace

BENCHMARK(BM_Comprobacion)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Comprobacion)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, [] {}); }
