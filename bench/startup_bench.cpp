// The program's start-up on the demo database: the time from starting the
// MvPagos process to its access-log row (the last step of start-up), against a
// Qt program that only opens an empty window (from its start to its window
// being shown), as a ratio.
//
// Counters: "ventana_vacia_ms" (the empty window's time) and "razon" (MvPagos
// over the empty window). Build MvPagos first; it is looked for beside this
// program's build folder (src/payment_order/MvPagos).
#include "platform/ado/engine.h"
#include "platform/ado/sqlite_admin.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstring>
#include <functional>
#include <memory>

namespace {

constexpr const char* kModoVentanaVacia = "--ventana-vacia";
constexpr qint64 kEsperaMaximaMs = 30000;
const QString kBase = QStringLiteral("demo");
const QString kLogin = QStringLiteral("mvdemo");
const QString kClave = QStringLiteral("bench-inicio-5c1d");

QString Fuente(const char* relativo) {
    QFile f(QStringLiteral(MV_SOURCE_DIR "/") + QString::fromLatin1(relativo));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The demo database as scripts/run makes it: the schema, the demo company and
// the demo login with the engine's usual work factor.
struct Demo {
    QTemporaryDir carpeta;
    QString archivo = carpeta.filePath(kBase + QStringLiteral(".db"));
    std::unique_ptr<ado::Engine> motor;  // trusted, to read the access log

    Demo() {
        ado::sqlite::CreateDatabase(archivo, Fuente("db/schema.sql"));
        motor = ado::sqlite::MakeTrustedEngine(archivo);
        ado::Errors errores;
        ado::ConnectionSettings ajustes;
        motor->open(ajustes, errores);
        motor->execute(Fuente("db/demo.sql"), errores);
        ado::sqlite::SetLogin(archivo, kLogin, kClave);
    }

    int FilasAcceso() {
        ado::Errors errores;
        const ado::ExecOutcome r = motor->execute(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso"), errores);
        return r.result.rows.isEmpty() ? 0 : r.result.rows.first().first().toInt();
    }
};

// Starts a process and measures, in seconds, until `listo` holds (polled every
// millisecond); then ends the process. A negative time: it never got there.
double Medir(const QString& programa, const QStringList& argumentos, const QProcessEnvironment& entorno,
             const std::function<bool()>& listo) {
    QProcess proceso;
    proceso.setProcessEnvironment(entorno);
    proceso.setStandardOutputFile(QProcess::nullDevice());
    proceso.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer reloj;
    reloj.start();
    proceso.start(programa, argumentos);
    bool llego = false;
    while (!(llego = listo()) && reloj.elapsed() < kEsperaMaximaMs && proceso.state() != QProcess::NotRunning)
        QThread::usleep(1000);
    const double segundos = reloj.nsecsElapsed() / 1e9;
    if (!llego) llego = listo();
    proceso.kill();
    proceso.waitForFinished();
    return llego ? segundos : -1;
}

void BM_InicioSobreLaDemo(benchmark::State& state) {
    const QString programa = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/payment_order/MvPagos");
    if (!QFileInfo(programa).isExecutable()) {
        state.SkipWithError("MvPagos is not built");
        return;
    }
    Demo demo;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("MVPAGOS_HOME"), demo.carpeta.path());
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString parametros = QStringLiteral(" ; @server=(localdb); @dbname=%1; @usuario=%2; @Password=%3; "
                                              "@ParametroAdicional=; mvpg@ ; @UsuarioLogeado = %2; @Caja=1;")
                                   .arg(kBase, kLogin, kClave);
    const QString marca = demo.carpeta.filePath(QStringLiteral("ventana.lista"));

    double totalPrograma = 0, totalVacia = 0;
    for (auto _ : state) {
        const int filas = demo.FilasAcceso();
        const double programaS =
            Medir(programa, {parametros}, entorno, [&] { return demo.FilasAcceso() > filas; });
        QFile::remove(marca);
        const double vaciaS = Medir(QCoreApplication::applicationFilePath(), {QLatin1String(kModoVentanaVacia), marca},
                                    entorno, [&] { return QFileInfo::exists(marca); });
        if (programaS < 0 || vaciaS < 0) {
            state.SkipWithError("a program did not finish its start-up");
            return;
        }
        state.SetIterationTime(programaS);
        totalPrograma += programaS;
        totalVacia += vaciaS;
    }
    const double vueltas = static_cast<double>(state.iterations());
    state.counters["ventana_vacia_ms"] = totalVacia / vueltas * 1000;
    state.counters["razon"] = totalPrograma / totalVacia;
}
BENCHMARK(BM_InicioSobreLaDemo)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The comparison program: an empty main window; once it is shown, the marker
// file is written and the program ends.
int VentanaVacia(int argc, char** argv, const QString& marca) {
    QApplication app(argc, argv);
    QMainWindow ventana;
    ventana.show();
    QTimer::singleShot(0, &app, [&] {
        QFile f(marca);
        f.open(QIODevice::WriteOnly);
        f.close();
        app.quit();
    });
    return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kModoVentanaVacia) == 0)
        return VentanaVacia(argc, argv, QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
