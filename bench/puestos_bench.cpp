// Workstations saving payment orders at once on one embedded database: saves per
// second with 1, 8 and 32 workstation processes (mvpagos-puesto), each saving 100
// generated orders through the word GRABAR, the share of orders written more
// than once (renumbered), the p50/p95/p99 of one GRABAR, and the crash run: workstations
// killed at random moments until 1,000 saves were started, the database checked
// after every kill. A run whose database breaks a rule is reported as an error.
#include "tools/carga.h"

#include "platform/ado/ado.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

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
