// A key of the settings INI read and written (LibIni) in an application folder
// that holds the INI alone and in one that holds 20,000 other files: the INI is
// looked up by its name, so both cost the same (target for their ratio: at most
// 1.2). The folders are temporary ones, on whatever disk TMPDIR names.
#include "shared_library/lib_ini.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

namespace {

// A fresh application folder with `otros` empty files beside the INI.
QTemporaryDir* Carpeta(int otros) {
    auto* dir = new QTemporaryDir;
    for (int i = 0; i < otros; ++i) QFile(dir->filePath(QStringLiteral("ARCHIVO%1.DAT").arg(i))).open(QIODevice::WriteOnly);
    QFile ini(dir->filePath(QStringLiteral("RX724tm.INI")));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Configuraciones Personales]\r\nPC1|ANAImprimeReciboPago=0\r\n[PC1|ANAStyles]\r\nStyles=2\r\n");
    ::setenv("MVPAGOS_HOME", QFile::encodeName(dir->path()).constData(), 1);
    return dir;
}

void Leer(benchmark::State& state) {
    const std::unique_ptr<QTemporaryDir> dir(Carpeta(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(libIni().LeerIni(QStringLiteral("RX724tm.INI"), QStringLiteral("PC1|ANAStyles"),
                                                  QStringLiteral("Styles")));
}
BENCHMARK(Leer)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);

void Escribir(benchmark::State& state) {
    const std::unique_ptr<QTemporaryDir> dir(Carpeta(static_cast<int>(state.range(0))));
    int valor = 0;
    for (auto _ : state)
        libIni().EscribirIni(QStringLiteral("RX724tm.INI"), QStringLiteral("Configuraciones Personales"),
                             QStringLiteral("PC1|ANAImprimeReciboPago"), QString::number(++valor % 2));
}
BENCHMARK(Escribir)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
