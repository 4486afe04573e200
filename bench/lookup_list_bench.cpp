// The list lookup window over 100,000 suppliers: its load and each keystroke of
// the incremental search, against the same query run directly on the engine.
// Targets: load under 300 ms, a keystroke under 30 ms, memory under 150 MB.
//
// Counters: "rows" listed, "vs_engine" (the window's load over the engine's time
// for the same statement), "rss_MB" and "peak_MB" (resident memory of the process).
#include "data/db_dll.h"
#include "lookup/lib_cls_cons3.h"
#include "lookup/lib_frm_cons3.h"
#include "platform/ado/ado.h"
#include "platform/ado/sqlite_admin.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kProveedores = 100000;
const QString kBase = QStringLiteral("bench");
const QString kLogin = QStringLiteral("bench");
const QString kClave = QStringLiteral("bench-lookup-2e7f");

double g_segundosMotor = 0;  // the engine's time for the statement, for the ratio

QString Fuente(const char* relativo) {
    QFile f(QStringLiteral(MV_SOURCE_DIR "/") + QString::fromLatin1(relativo));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Supplier names made of a few words, so that prefixes match many rows.
QString Proveedores() {
    static const char* primeras[] = {"Aceros", "Aberturas", "Bulonera", "Cañerías", "Distribuidora", "Ferretería",
                                     "Maderera", "Metalúrgica", "Pinturería", "Sanitarios", "Transportes", "Vidriería"};
    static const char* segundas[] = {"Andina", "Austral", "Central", "del Plata", "del Sur", "Litoral",
                                     "Norte", "Pampeana", "Patagónica", "Río", "San Martín", "Unión"};
    QString sql;
    sql.reserve(kProveedores * 110);
    for (int i = 1; i <= kProveedores; ++i) {
        if (i % 500 == 1) {
            sql += QStringLiteral(";\nINSERT INTO MA_CUENTASADIC (Codigo, RAZON_SOCIAL, Localidad, Proveedor) VALUES ");
        } else {
            sql += QLatin1Char(',');
        }
        const QString nombre = QStringLiteral("%1 %2 %3")
                                   .arg(QString::fromUtf8(primeras[(i * 7) % 12]), QString::fromUtf8(segundas[(i / 12) % 12]))
                                   .arg(i, 6, 10, QLatin1Char('0'));
        sql += QStringLiteral("('3%1', '%2', 'Rosario', 1)").arg(i, 6, 10, QLatin1Char('0')).arg(nombre);
    }
    return sql + QStringLiteral(";\n");
}

QString CadenaConexion() {
    return QStringLiteral("PROVIDER=SQLOLEDB;Server=(localdb);Database =%1;UId=%2;Pwd=%3;").arg(kBase, kLogin, kClave);
}

// The statement the driver lists for the suppliers' default definition, without
// the row limit getting in the way.
QString Sentencia() {
    QString campoBusqueda;
    return *Lib_ClsCons3::SentenciaDefinicion(
        ModGlobal::RegistroConsulta::Nuevo("PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|", ""), kProveedores,
        QString(), campoBusqueda);
}

double MegasDe(const char* clave) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& linea : f.readAll().split('\n')) {
        if (linea.startsWith(clave)) return linea.mid(qstrlen(clave)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

void ContarMemoria(benchmark::State& state) {
    state.counters["rss_MB"] = MegasDe("VmRSS:");
    state.counters["peak_MB"] = MegasDe("VmHWM:");
}

std::unique_ptr<Lib_FrmCons3> Cargar() {
    auto frm = std::make_unique<Lib_FrmCons3>();
    frm->SQL = Sentencia();
    frm->Form_Load();
    return frm;
}

void BM_EngineQuery(benchmark::State& state) {
    ado::Connection cn;
    cn.Open(CadenaConexion());
    long filas = 0;
    double total = 0;
    for (auto _ : state) {
        const auto inicio = std::chrono::steady_clock::now();
        auto rs = cn.Execute(Sentencia());
        filas = 0;
        for (; !rs->Eof(); rs->MoveNext(), ++filas) benchmark::DoNotOptimize(rs->value(0));
        const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        state.SetIterationTime(segundos);
        total += segundos;
    }
    g_segundosMotor = total / static_cast<double>(state.iterations());
    state.counters["rows"] = static_cast<double>(filas);
}
BENCHMARK(BM_EngineQuery)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ListLoad(benchmark::State& state) {
    double total = 0;
    int filas = 0;
    for (auto _ : state) {
        const auto inicio = std::chrono::steady_clock::now();
        auto frm = Cargar();
        const double segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        state.SetIterationTime(segundos);
        total += segundos;
        filas = frm->Filas();
        ContarMemoria(state);
    }
    state.counters["rows"] = filas;
    if (g_segundosMotor > 0) state.counters["vs_engine"] = total / static_cast<double>(state.iterations()) / g_segundosMotor;
}
BENCHMARK(BM_ListLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// One keystroke typed into the first search box, as the operator types a name
// (the text grows letter by letter, then starts again), and one that matches no
// row, which scans the whole list.
void Teclear(benchmark::State& state, const QString& texto) {
    auto frm = Cargar();
    QComboBox* combo = frm->findChild<QComboBox*>(QStringLiteral("CmbSearch0"));
    int i = 0;
    for (auto _ : state) {
        if (i == texto.size()) {
            state.PauseTiming();
            combo->clearEditText();
            i = 0;
            state.ResumeTiming();
        }
        const QChar c = texto.at(i++);
        QKeyEvent tecla(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(combo, &tecla);
    }
    state.counters["rows"] = frm->Filas();
    ContarMemoria(state);
}

void BM_KeystrokeTypingAName(benchmark::State& state) { Teclear(state, QStringLiteral("vidriería unión 0999")); }
BENCHMARK(BM_KeystrokeTypingAName)->Unit(benchmark::kMillisecond);

void BM_KeystrokeWithoutMatch(benchmark::State& state) { Teclear(state, QStringLiteral("zzzzzzzzzzzzzzzzzzzz")); }
BENCHMARK(BM_KeystrokeWithoutMatch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir carpeta;
    setenv("MVPAGOS_HOME", carpeta.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);

    const QString archivo = carpeta.filePath(kBase + QStringLiteral(".db"));
    ado::sqlite::CreateDatabase(archivo, Fuente("db/schema.sql") + QLatin1Char('\n') +
                                             Fuente("src/lookup/lookup_test_data.sql") + Proveedores());
    ado::sqlite::SetLogin(archivo, kLogin, kClave);
    DB_Dll& db = gDB();
    db.gServidor = QStringLiteral("(localdb)");
    db.gDBName = kBase;
    db.gUsuario = kLogin;
    db.gUserPassWord = kClave;
    db.gConnString = CadenaConexion();
    db.gEsAdmin = true;
    db.gCnn.Open(CadenaConexion());
    db.gOpenFlag = true;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
