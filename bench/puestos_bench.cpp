// Workstations saving payment orders at once on one embedded database: saves per
// second with 1, 8 and 32 workstation processes (mvpagos-puesto), each saving 100
// generated orders through the word GRABAR, the share of orders written more
// than once (renumbered), the p50/p95/p99 of one GRABAR; side by side, 1 against 32
// workstations, 1, 2, 4, 8 and 32 with and without a workstation held back in the
// queue of writers (in its turn, or while it takes its ticket), and 32 with and without the queue (SQLite's own waiting alone); and the
// crash run: workstations killed at random moments until 1,000 saves were started,
// the database checked after every kill. A run whose database breaks a rule is
// reported as an error.
#include "tools/carga.h"

#include "platform/ado/ado.h"
#include "platform/sqlite/sqlite_write_queue.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString Esquema() {
    QFile f(QStringLiteral(MV_SOURCE_DIR "/db/schema.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void Puestos(benchmark::State& state) {
    const int puestos = static_cast<int>(state.range(0));
    const int ordenes = 100;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir carpeta;
        qputenv("MVPAGOS_HOME", carpeta.path().toLocal8Bit());
        const carga::Base base = carga::CrearBase(carpeta.path(), QStringLiteral("carga"), Esquema());
        state.ResumeTiming();
        const carga::Corrida c =
            carga::CorrerPuestos(base, QStringLiteral(MV_PUESTO), puestos, ordenes, 60, 30 * 60 * 1000);
        state.PauseTiming();
        ado::Connection cn;
        cn.Open(base.CadenaConexion());
        const carga::Estado e = carga::Verificar(cn);
        cn.Close();
        state.counters["saves_per_s"] = c.guardadas * 1000.0 / std::max<qint64>(1, c.milisegundos);
        state.counters["saved"] = c.guardadas;
        state.counters["renumbered"] = c.renumeradas;
        state.counters["renumbered_pct"] = 100.0 * c.renumeradas / std::max(1, c.guardadas);
        state.counters["other_number"] = c.otroNumero;
        state.counters["p50_ms"] = static_cast<double>(c.Percentil(50));
        state.counters["p95_ms"] = static_cast<double>(c.Percentil(95));
        state.counters["p99_ms"] = static_cast<double>(c.Percentil(99));
        state.counters["most_attempts"] = c.maxIntentos;
        state.counters["exhausted"] = c.agotadas;
        if (!e.fallas.isEmpty()) state.SkipWithError(e.fallas.first().toStdString().c_str());
        else if (c.guardadas != puestos * ordenes || c.errores > 0)
            state.SkipWithError("not every order was saved");
        state.ResumeTiming();
    }
}
BENCHMARK(Puestos)->Arg(1)->Arg(8)->Arg(32)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Two ways of running the same workstations, run in turns (A B A B) on fresh
// databases so that both meet the same load: saves per second of each way over
// its rounds, its p95 and p99 over all its orders, and the ratio B / A.
struct Lado {
    int guardadas = 0;
    qint64 milisegundos = 0;
    QVector<qint64> ms;
    void Sumar(const carga::Corrida& c) {
        guardadas += c.guardadas;
        milisegundos += c.milisegundos;
        ms += c.msPorOrden;
    }
    double PorSegundo() const { return guardadas * 1000.0 / std::max<qint64>(1, milisegundos); }
    double Percentil(double p) {
        std::sort(ms.begin(), ms.end());
        if (ms.isEmpty()) return 0;
        const auto i = static_cast<qsizetype>(std::ceil(p / 100.0 * ms.size())) - 1;
        return static_cast<double>(ms.at(std::clamp<qsizetype>(i, 0, ms.size() - 1)));
    }
};

// How the workstations of a round take SQLite's write lock: through the queue of
// writers; through it while a writer of this process takes its turn before them
// and keeps it, without SQLite's lock, until they end (as a workstation stopped in
// its turn would); through it while this process holds, until they end, the bytes
// a workstation stopped while it takes its ticket would hold: the counter's, or the
// slot of the ticket it reached, not yet counted; or without it, by SQLite's own
// waiting alone (a folder stands under the queue file's name, as where the file
// cannot be made).
enum class Cola { Normal, Retenida, Contador, Ranura, Ninguna };

// Locks `length` bytes of the queue file from `start`; the lock lasts until the
// descriptor returned is closed (-1 when it could not be taken).
int RetenerBytes(const QString& archivoCola, off_t start, off_t length) {
    const int fd = ::open(QFile::encodeName(archivoCola).constData(), O_RDWR | O_CLOEXEC);
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    if (fd >= 0 && fcntl(fd, F_OFD_SETLK, &fl) == 0) return fd;
    if (fd >= 0) ::close(fd);
    return -1;
}

// One round of `puestos` workstations, each saving 100 orders.
bool Ronda(benchmark::State& state, int puestos, Cola cola, Lado& lado) {
    QTemporaryDir carpeta;
    qputenv("MVPAGOS_HOME", carpeta.path().toLocal8Bit());
    const carga::Base base = carga::CrearBase(carpeta.path(), QStringLiteral("carga"), Esquema());
    ado::sqlite::WriteQueue retenido;
    if (cola == Cola::Retenida && !(retenido.open(base.Archivo()) && retenido.takeTurn([] { return true; }, [] { return false; }))) {
        state.SkipWithError("the queue's turn could not be taken");
        return false;
    }
    const QString archivoCola = ado::sqlite::WriteQueue::FileOf(base.Archivo());
    int bytesRetenidos = -1;
    if (cola == Cola::Contador || cola == Cola::Ranura) {
        ado::sqlite::WriteQueue hecha;  // makes the file
        const bool abierta = hecha.open(base.Archivo());
        hecha.close();
        const off_t inicio = cola == Cola::Contador ? 0 : static_cast<off_t>(8 + ado::sqlite::WriteQueue::TicketsTaken(base.Archivo()));
        bytesRetenidos = abierta ? RetenerBytes(archivoCola, inicio, cola == Cola::Contador ? 8 : 1) : -1;
        if (bytesRetenidos < 0) {
            state.SkipWithError("the queue file's bytes could not be locked");
            return false;
        }
    }
    if (cola == Cola::Ninguna && QFile::exists(archivoCola)) QFile::remove(archivoCola);
    if (cola == Cola::Ninguna && !QDir().mkdir(archivoCola)) {
        state.SkipWithError("the queue file could not be replaced by a folder");
        return false;
    }
    const carga::Corrida c = carga::CorrerPuestos(base, QStringLiteral(MV_PUESTO), puestos, 100, 60, 30 * 60 * 1000);
    retenido.close();
    if (bytesRetenidos >= 0) ::close(bytesRetenidos);
    if (c.guardadas != puestos * 100 || c.errores > 0) {
        state.SkipWithError("not every order was saved");
        return false;
    }
    lado.Sumar(c);
    return true;
}

void LadoALado(benchmark::State& state, int puestosA, Cola colaA, int puestosB, Cola colaB) {
    for (auto _ : state) {
        Lado a, b;
        for (int ronda = 0; ronda < 2; ++ronda)
            if (!Ronda(state, puestosA, colaA, a) || !Ronda(state, puestosB, colaB, b)) return;
        state.counters["a_saves_per_s"] = a.PorSegundo();
        state.counters["b_saves_per_s"] = b.PorSegundo();
        state.counters["b_over_a"] = b.PorSegundo() / std::max(1e-9, a.PorSegundo());
        state.counters["a_p95_ms"] = a.Percentil(95);
        state.counters["b_p95_ms"] = b.Percentil(95);
        state.counters["a_p99_ms"] = a.Percentil(99);
        state.counters["b_p99_ms"] = b.Percentil(99);
    }
}

// A: one workstation; B: 32 (target: B at least 0.9 times A's saves per second, B's p99 at most 1 s).
void UnoContra32(benchmark::State& state) { LadoALado(state, 1, Cola::Normal, 32, Cola::Normal); }
BENCHMARK(UnoContra32)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// A: N workstations; B: the same N while a workstation is held back in the queue
// before them: in its turn (second argument 0), or while it takes its ticket,
// holding the counter's bytes (1) or the slot it reached (2) (target: B at least
// 0.5 times A's saves per second, B's p95 at most 1 s).
void TurnoRetenido(benchmark::State& state) {
    const int puestos = static_cast<int>(state.range(0));
    const Cola retenida[] = {Cola::Retenida, Cola::Contador, Cola::Ranura};
    LadoALado(state, puestos, Cola::Normal, puestos, retenida[state.range(1)]);
}
BENCHMARK(TurnoRetenido)
    ->ArgsProduct({{1, 2, 4, 8, 32}, {0, 1, 2}})
    ->ArgNames({"puestos", "donde"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// A: 32 workstations through the queue; B: the same 32 by SQLite's own waiting alone.
void SinCola(benchmark::State& state) { LadoALado(state, 32, Cola::Normal, 32, Cola::Ninguna); }
BENCHMARK(SinCola)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void Caidas(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir carpeta;
        qputenv("MVPAGOS_HOME", carpeta.path().toLocal8Bit());
        const carga::Base base = carga::CrearBase(carpeta.path(), QStringLiteral("caidas"), Esquema());
        state.ResumeTiming();
        const carga::Caidas r = carga::CorrerCaidas(base, QStringLiteral(MV_PUESTO), 1000, 4, 1);
        state.counters["kills"] = r.muertes;
        state.counters["saves_started"] = r.grabaciones;
        state.counters["orders_saved"] = r.estado.comprobantes;
        if (!r.estado.fallas.isEmpty()) state.SkipWithError(r.estado.fallas.first().toStdString().c_str());
    }
}
BENCHMARK(Caidas)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
