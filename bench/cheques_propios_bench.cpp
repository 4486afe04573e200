// The issued-own-cheque lookup of the payment grid's cheque cell and of the save
// (ast::ExisteChequeFirmado) on an account that has issued many own cheques:
// MV_ASIENTOS holds Arg own cheques of the account ("A-1" up), as many lines of
// other accounts.
//   BM_Celda   the cell's lookup of a cheque never issued and of one of the
//              history, in turn (counters nuevo_us, emitido_us, with their
//              processor times), and the peak of the heap over the first lookup
//              on a new connection, above what it held before (peak_kb);
//   BM_Grabar  how long a save holds the database's write lock: from BEGIN
//              TRANSACTION to its commit, a save of one own cheque (the lookup
//              under the lock, then its line) against the same save paid in
//              cash (its line alone), in turn (counters cheque_us, efectivo_us,
//              cheque_ratio, ...).
// Both run on the program's connection, on one database per size, which the
// two share (the saves add a few own cheques past the history).
#include "bench_support.h"
#include "data/db_dll.h"
#include "payment_means/bancos_cheques.h"
#include "platform/vb/interaction.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <atomic>
#include <cerrno>
#include <malloc.h>
#include <iostream>
#include <memory>
#include <string>

// The heap the process holds, and its peak: the C library's allocator behind
// functions of the program's own, which every library of the process calls.
namespace memoria {

std::atomic<long> enUso{0};
std::atomic<long> pico{0};

void Sumar(long bytes) {
    const long ahora = enUso.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    long anterior = pico.load(std::memory_order_relaxed);
    while (ahora > anterior && !pico.compare_exchange_weak(anterior, ahora, std::memory_order_relaxed)) {
    }
}

long EnUso() { return enUso.load(); }
long Pico() { return pico.load(); }
// The peak from now on.
void Medir() { pico.store(enUso.load()); }

}  // namespace memoria

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    if (p) memoria::Sumar(static_cast<long>(malloc_usable_size(p)));
    return p;
}
void* calloc(size_t n, size_t tamano) {
    void* p = __libc_calloc(n, tamano);
    if (p) memoria::Sumar(static_cast<long>(malloc_usable_size(p)));
    return p;
}
void* realloc(void* viejo, size_t n) {
    const long antes = viejo ? static_cast<long>(malloc_usable_size(viejo)) : 0;
    void* p = __libc_realloc(viejo, n);
    if (p) memoria::Sumar(static_cast<long>(malloc_usable_size(p)) - antes);
    else if (n == 0) memoria::Sumar(-antes);
    return p;
}
void* memalign(size_t alineacion, size_t n) {
    void* p = __libc_memalign(alineacion, n);
    if (p) memoria::Sumar(static_cast<long>(malloc_usable_size(p)));
    return p;
}
void* aligned_alloc(size_t alineacion, size_t n) { return memalign(alineacion, n); }
int posix_memalign(void** p, size_t alineacion, size_t n) {
    *p = memalign(alineacion, n);
    return *p ? 0 : ENOMEM;
}
void free(void* p) {
    if (p) memoria::Sumar(-static_cast<long>(malloc_usable_size(p)));
    __libc_free(p);
}
}

namespace {

const QString kCuenta = QStringLiteral("1102003");

QString Esquema() {
    QFile f(QStringLiteral(MV_SOURCE_DIR "/db/schema.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A database whose account has issued `cheques` own cheques, beside as many lines
// of other accounts; the program's connection open on it.
void Preparar(bench::EmbeddedDatabase& base, int cheques) {
    // Room for the whole history in the cache while it is written.
    bench::check(sqlite3_exec(base.db(), "PRAGMA cache_size = -1048576", nullptr, nullptr, nullptr), base.db());
    bench::check(sqlite3_exec(base.db(), "BEGIN", nullptr, nullptr, nullptr), base.db());
    sqlite3_stmt* insert = nullptr;
    bench::check(sqlite3_prepare_v2(base.db(),
                                    "INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, "
                                    "NroComprobanteBancario, ChPropio) VALUES (?, 'H', 10, 'OPG', '   3', ?, ?)",
                                    -1, &insert, nullptr),
                 base.db());
    for (int i = 1; i <= cheques; ++i) {
        for (const bool propio : {true, false}) {
            const std::string cuenta = propio ? kCuenta.toStdString() : "1101001";
            const std::string numero = propio ? "A-" + std::to_string(i) : "";
            sqlite3_bind_text(insert, 1, cuenta.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, numero.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 3, propio ? 1 : 0);
            bench::check(sqlite3_step(insert), base.db());
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    bench::check(sqlite3_exec(base.db(), "COMMIT", nullptr, nullptr, nullptr), base.db());
    bench::check(sqlite3_exec(base.db(), "PRAGMA cache_size = -2000", nullptr, nullptr, nullptr), base.db());
    base.connect();
    gDB().gCnn.Open(base.connection().ConnectionString());
}

// The database of `cheques` own cheques, made when the last one had another
// size (-1: none is kept).
void Base(int cheques) {
    static std::unique_ptr<bench::EmbeddedDatabase> base;
    static int hecha = -1;
    if (hecha == cheques) return;
    if (base) gDB().gCnn.Close();
    base.reset();
    hecha = cheques;
    if (cheques < 0) return;
    base = std::make_unique<bench::EmbeddedDatabase>(Esquema());
    Preparar(*base, cheques);
}


bool Emitido(const QString& numero, bool bajoBloqueo = false) {
    return ast::ExisteChequeFirmado(kCuenta, {QStringLiteral("A"), numero}, bajoBloqueo);
}

void BM_Celda(benchmark::State& state) {
    const int cheques = static_cast<int>(state.range(0));
    Base(cheques);
    const QString nuevo = QString::number(cheques * 2 + 1);
    const QString emitido = QString::number(cheques / 2 + 7);
    // The peak of the memory the first lookup on a new connection takes, over
    // what the process held.
    const QString cadena = gDB().gCnn.ConnectionString();
    gDB().gCnn.Close();
    gDB().gCnn.Open(cadena);
    const long antes = memoria::EnUso();
    memoria::Medir();
    if (Emitido(nuevo)) state.SkipWithError("found");
    state.counters["peak_kb"] = static_cast<double>(memoria::Pico() - antes) / 1024;
    bench::InTurn lados({"nuevo", "emitido"});
    for (auto _ : state) {
        double total = 0;
        total += lados.time(0, [&] {
            if (Emitido(nuevo)) state.SkipWithError("found");
        });
        total += lados.time(1, [&] {
            if (!Emitido(emitido)) state.SkipWithError("not found");
        });
        state.SetIterationTime(total);
    }
    state.counters["own_cheques"] = cheques;
    lados.report(state);
}

void BM_Grabar(benchmark::State& state) {
    const int cheques = static_cast<int>(state.range(0));
    Base(cheques);
    const QString linea = QStringLiteral(
        "INSERT INTO MV_ASIENTOS (Cuenta, [DEBE-HABER], Importe, TC, IdBanco, NroComprobanteBancario, ChPropio) "
        "VALUES ('%1', 'H', 10, 'OPG', '%2', '%3', %4)");
    // Past the history and every cheque saved by an earlier run, on this database or another.
    static int guardados = 0;
    bench::InTurn lados({"cheque", "efectivo"});
    for (auto _ : state) {
        double total = 0;
        total += lados.time(0, [&] {
            const QString numero = QString::number(cheques + ++guardados);
            gDB().gCnn.Execute(QStringLiteral("BEGIN TRANSACTION"));
            if (Emitido(numero, true)) state.SkipWithError("found");
            gDB().gCnn.Execute(linea.arg(kCuenta, QStringLiteral("   3"), QStringLiteral("A-") + numero, QStringLiteral("1")));
            gDB().gCnn.Execute(QStringLiteral("COMMIT TRANSACTION"));
        });
        total += lados.time(1, [&] {
            gDB().gCnn.Execute(QStringLiteral("BEGIN TRANSACTION"));
            gDB().gCnn.Execute(linea.arg(QStringLiteral("1101001"), QString(), QString(), QStringLiteral("0")));
            gDB().gCnn.Execute(QStringLiteral("COMMIT TRANSACTION"));
        });
        state.SetIterationTime(total);
    }
    state.counters["own_cheques"] = cheques;
    lados.report(state);
}

// Size by size, so that the two share each database.
BENCHMARK(BM_Celda)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_Grabar)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_Celda)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_Grabar)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_Celda)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_Grabar)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vb::SetMsgBoxHandler([](const QString& texto, int, const QString& titulo) {
        std::cerr << titulo.toStdString() << ": " << texto.toStdString() << '\n';
        return int(vb::vbOK);
    });
    const int resultado = bench::RunBenchmarks(argc, argv, [] {});
    Base(-1);
    return resultado;
}
