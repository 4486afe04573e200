// The program's start-up on the demo database against a plain Qt program that
// shows an empty window (bench/ventana_vacia.cpp), both timed the same way: from
// starting the process to its first painted window, the first damage the X
// server reports on a top-level window of the display. The bench starts an X
// server of its own (Xvfb, on a display it picks free) and skips when there is
// none; the two programs start in turn, after one untimed start of each.
//
// Counters: "ventana_vacia_ms" (the empty window's time) and "razon" (MvPagos
// over the empty window).
//
// A window the server told of may be gone before the bench asks for its damage:
// the server's error for it is passed over. The X server and each program
// started end with the bench, however it ends (they are told at its death).
#include "platform/ado/engine.h"
#include "platform/sqlite/sqlite_admin.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kEsperaMaximaMs = 30000;
const QString kBase = QStringLiteral("demo");
const QString kLogin = QStringLiteral("mvdemo");
const QString kClave = QStringLiteral("bench-inicio-5c1d");

QString Fuente(const char* relativo) {
    QFile f(QStringLiteral(MV_SOURCE_DIR "/") + QString::fromLatin1(relativo));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The demo database as scripts/run makes it: the schema, the demo company and
// the demo login with the engine's usual work factor; the report files beside it.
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

// In a child just forked: it is ended with SIGKILL when the bench ends, or
// ends at once if the bench has already ended.
void MorirConElBanco(pid_t banco) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != banco) _exit(1);
}

// The errors of requests about windows that are gone meanwhile (a window
// destroyed between its creation's notice and the request for its damage):
// nothing to watch there. Xlib's own handler would end the bench.
int PasarPorAlto(Display*, XErrorEvent*) { return 0; }

// An X server of the bench's own (Xvfb), on the first free display it finds, and a
// connection to it that is told of every top-level window created and of the
// first drawing on each.
class ServidorX {
public:
    ServidorX() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        int tubo[2];
        if (pipe(tubo) != 0) return;
        const pid_t banco = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            MorirConElBanco(banco);
            close(tubo[0]);
            const std::string fd = std::to_string(tubo[1]);
            const QByteArray ruta = QFile::encodeName(xvfb);
            execl(ruta.constData(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                  "1280x1024x24", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(tubo[1]);
        // Xvfb writes the display's number once it takes connections.
        std::string numero;
        char c;
        while (pid_ > 0 && read(tubo[0], &c, 1) == 1 && c != '\n') numero += c;
        close(tubo[0]);
        if (numero.empty()) return;
        display_ = QStringLiteral(":") + QString::fromStdString(numero);
        XSetErrorHandler(&PasarPorAlto);
        dpy_ = XOpenDisplay(display_.toLatin1().constData());
        int error = 0;
        if (!dpy_ || !XDamageQueryExtension(dpy_, &eventoDamage_, &error)) return;
        XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
        XSync(dpy_, False);
    }
    ~ServidorX() {
        if (dpy_) XCloseDisplay(dpy_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    ServidorX(const ServidorX&) = delete;
    ServidorX& operator=(const ServidorX&) = delete;

    bool Listo() const { return dpy_ != nullptr && eventoDamage_ != 0; }

    // Starts the process and returns the seconds until a top-level window of the
    // display is first drawn on; then ends the process. Negative: it never was.
    double Medir(const QString& programa, const QStringList& argumentos, QProcessEnvironment entorno) {
        entorno.insert(QStringLiteral("DISPLAY"), display_);
        entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        entorno.remove(QStringLiteral("WAYLAND_DISPLAY"));
        Descartar();
        QProcess proceso;
        const pid_t banco = getpid();
        proceso.setChildProcessModifier([banco] { MorirConElBanco(banco); });
        proceso.setProcessEnvironment(entorno);
        proceso.setStandardOutputFile(QProcess::nullDevice());
        proceso.setStandardErrorFile(QProcess::nullDevice());
        const auto inicio = std::chrono::steady_clock::now();
        const auto transcurridos = [&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        };
        proceso.start(programa, argumentos);
        double segundos = -1;
        while (segundos < 0 && transcurridos() * 1000 < kEsperaMaximaMs) {
            if (!XPending(dpy_)) {
                if (proceso.state() == QProcess::NotRunning) break;
                pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
                poll(&p, 1, 10);
                continue;
            }
            XEvent e;
            XNextEvent(dpy_, &e);
            if (e.type == CreateNotify) {
                // Damage reported once, at the first drawing after it is asked for:
                // asked for as the window is created, before it is mapped and drawn.
                XDamageCreate(dpy_, e.xcreatewindow.window, XDamageReportNonEmpty);
                XFlush(dpy_);
            } else if (e.type == eventoDamage_ + XDamageNotify) {
                segundos = transcurridos();
            }
        }
        proceso.kill();
        proceso.waitForFinished();
        XSync(dpy_, False);
        Descartar();
        return segundos;
    }

private:
    // Drops the events of windows that are gone.
    void Descartar() {
        while (XPending(dpy_)) {
            XEvent e;
            XNextEvent(dpy_, &e);
        }
    }

    pid_t pid_ = -1;
    QString display_;
    Display* dpy_ = nullptr;
    int eventoDamage_ = 0;
};

void BM_InicioSobreLaDemo(benchmark::State& state) {
    ServidorX x;
    if (!x.Listo()) {
        state.SkipWithError("no X server: Xvfb (with the DAMAGE extension) could not be started");
        return;
    }
    Demo demo;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("MVPAGOS_HOME"), demo.carpeta.path());
    const QString parametros = QStringLiteral(" ; @server=(localdb); @dbname=%1; @usuario=%2; @Password=%3; "
                                              "@ParametroAdicional=; mvpg@ ; @UsuarioLogeado = %2; @Caja=1;")
                                   .arg(kBase, kLogin, kClave);

    // One start of each first, untimed, so that neither is timed while the files the
    // two share (the Qt libraries, the fonts) are read from the disk for the first time.
    if (x.Medir(QStringLiteral(MV_MVPAGOS), {parametros}, entorno) < 0 ||
        x.Medir(QStringLiteral(MV_VENTANA_VACIA), {}, QProcessEnvironment::systemEnvironment()) < 0) {
        state.SkipWithError("a program painted no window");
        return;
    }
    double totalPrograma = 0, totalVacia = 0;
    for (auto _ : state) {
        const int filas = demo.FilasAcceso();
        const double programaS = x.Medir(QStringLiteral(MV_MVPAGOS), {parametros}, entorno);
        // The window painted is the payment window: start-up wrote its access-log row.
        if (demo.FilasAcceso() <= filas) {
            state.SkipWithError("MvPagos painted a window without starting on the demo database");
            return;
        }
        const double vaciaS = x.Medir(QStringLiteral(MV_VENTANA_VACIA), {}, QProcessEnvironment::systemEnvironment());
        if (programaS < 0 || vaciaS < 0) {
            state.SkipWithError("a program painted no window");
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
