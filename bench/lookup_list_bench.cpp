// The list lookup window over the suppliers and the articles of a large business:
// 1,000,000 suppliers and 1,000,000 articles in one database, built once per run
// in a temporary folder. The lists of 100,000 are the driver's statement with a
// row limit of 100,000 over the same tables.
//
// For each list:
//   FirstRows   the load until the window has painted its first rows
//               (target at 1,000,000: 100 ms);
//   FullLoad    the load until every row is in the list, read while the window
//               is shown (counters rss_MB and peak_MB: resident memory of the
//               process, target under 400 MB);
//   F5Search    (articles) the list narrowed on the server by a description
//               typed in the first search box (F5), until its first rows are
//               painted: the query walks the description index until it meets them;
//   Keystroke*  one key typed into the first search box of the loaded list, as
//               the operator types a name, and one that matches no row, until the
//               search box and the list have painted again (counters p50_ms,
//               p99_ms; target for p99: 16 ms);
//   SideBySide  the list's statement on the engine, every value of every row
//               read: through Connection::Execute (the whole result at once) and
//               through a forward-only recordset (the window's way), against the
//               translated statement on SQLite's C API reading every column as
//               text, prepared once; the three in turn, three rounds after an
//               untimed one: the engine's ratios to the C API (target: at most
//               1.5 times the C API, for the whole result 1.2).
// Everything runs on the program's own connection, the one start-up opens
// (ModGlobal::IniciarAplicacion, client cursor location), as the payment window
// has it; the window reads forward only on a cursor of its own there.
// The query plan of each statement is printed first.
#include "app/inicio.h"
#include "app/lanzador.h"
#include "bench_support.h"
#include "data/db_dll.h"
#include "platform/vb/interaction.h"
#include "lookup/lib_cls_cons3.h"
#include "lookup/lib_frm_cons3.h"
#include "platform/sqlite/sqlite_engine.h"
#include "platform/tsql/tsql.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace {

using bench::check;

constexpr int kFilasTablas = 1000000;
const QString kLogin = QStringLiteral("bench");
const QString kClave = QStringLiteral("bench-password");

QString Fuente(const char* relativo) {
    QFile f(QStringLiteral(MV_SOURCE_DIR "/") + QString::fromLatin1(relativo));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bench::EmbeddedDatabase& Base() {
    static bench::EmbeddedDatabase base(Fuente("db/schema.sql") + QLatin1Char('\n') +
                                        Fuente("tests/lookup/lookup_test_data.sql"));
    return base;
}

// Suppliers named by a few words and a number, so that prefixes match many rows;
// articles described the same way.
void LlenarTablas(sqlite3* db) {
    static const char* primeras[] = {"Aceros", "Aberturas", "Bulonera", "Cañerías", "Distribuidora", "Ferretería",
                                     "Maderera", "Metalúrgica", "Pinturería", "Sanitarios", "Transportes", "Vidriería"};
    static const char* segundas[] = {"Andina", "Austral", "Central", "del Plata", "del Sur", "Litoral",
                                     "Norte", "Pampeana", "Patagónica", "Río", "San Martín", "Unión"};
    static const char* articulos[] = {"Tornillo", "Tuerca", "Arandela", "Bulón", "Caño", "Codo", "Válvula",
                                      "Pintura", "Látex", "Cemento", "Ladrillo", "Cerámica", "Grifería", "Cable"};
    static const char* medidas[] = {"1/4\"", "3/8\"", "1/2\"", "3/4\"", "1\"", "2 m", "4 m", "10 kg", "20 l", "50 kg"};
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* proveedor = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO MA_CUENTASADIC (Codigo, RAZON_SOCIAL, Localidad, Proveedor) "
                             "VALUES (?1, ?2, 'Rosario', 1)",
                             -1, &proveedor, nullptr),
          db);
    sqlite3_stmt* articulo = nullptr;
    check(sqlite3_prepare_v2(db,
                             "INSERT INTO V_MA_ARTICULOS (IDARTICULO, Descripcion, IDUNIDAD, PRECIO) "
                             "VALUES (?1, ?2, 'UN', ?3)",
                             -1, &articulo, nullptr),
          db);
    for (int i = 1; i <= kFilasTablas; ++i) {
        const QByteArray numero = QByteArray::number(i).rightJustified(7, '0');
        const QByteArray codigo = "3" + numero;
        const QByteArray nombre = QByteArray(primeras[(i * 7) % 12]) + ' ' + segundas[(i / 12) % 12] + ' ' + numero;
        sqlite3_bind_text(proveedor, 1, codigo.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(proveedor, 2, nombre.constData(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(proveedor), db);
        sqlite3_reset(proveedor);
        const QByteArray id = QByteArray::number(i).rightJustified(25, ' ');
        const QByteArray descripcion =
            QByteArray(articulos[(i * 5) % 14]) + ' ' + medidas[(i / 14) % 10] + ' ' + segundas[(i / 140) % 12] + ' ' + numero;
        sqlite3_bind_text(articulo, 1, id.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(articulo, 2, descripcion.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(articulo, 3, 10.0 + i % 1000);
        check(sqlite3_step(articulo), db);
        sqlite3_reset(articulo);
    }
    sqlite3_finalize(proveedor);
    sqlite3_finalize(articulo);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

enum class Lista { Proveedores100k, Proveedores1M, Articulos1M };

struct Caso {
    const char* nombre;
    const char* tabla;
    const char* campos;
    int filas;
    const char* tecleado;
};

const Caso& CasoDe(Lista lista) {
    static const std::map<Lista, Caso> casos = {
        {Lista::Proveedores100k, {"PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|", 100000, "vidriería unión 0099"}},
        {Lista::Proveedores1M, {"PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|", kFilasTablas, "vidriería unión 0999"}},
        {Lista::Articulos1M, {"ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|", kFilasTablas, "válvula 3/4\" río 09"}},
    };
    return casos.at(lista);
}

// The statement the driver lists for the definition, with the case's row limit.
QString Sentencia(Lista lista) {
    const Caso& c = CasoDe(lista);
    QString campoBusqueda;
    return *Lib_ClsCons3::SentenciaDefinicion(
        ModGlobal::RegistroConsulta::Nuevo(QString::fromLatin1(c.nombre), QString::fromLatin1(c.tabla),
                                           QString::fromUtf8(c.campos), QString()),
        c.filas, QString(), campoBusqueda);
}

QByteArray Traducida(Lista lista) {
    return ado::tsql::TranslateBatch(Sentencia(lista), *ado::MakeSchemaInfo(Base().db())).front().sql.toUtf8();
}

void MostrarPlan(Lista lista) {
    sqlite3* db = Base().db();
    const QByteArray sql = "EXPLAIN QUERY PLAN " + Traducida(lista);
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), db);
    std::cerr << Traducida(lista).constData() << '\n';
    while (sqlite3_step(st) == SQLITE_ROW) std::cerr << "  " << sqlite3_column_text(st, 3) << '\n';
    sqlite3_finalize(st);
}

// The plan of the articles narrowed by F5 on a description's first letters.
void MostrarPlanF5() {
    sqlite3* db = Base().db();
    QString base, cola, texto = QString::fromUtf8(CasoDe(Lista::Articulos1M).tecleado).left(12);
    const QString f5 = Lib_FrmCons3::SentenciaNuevaBusqueda(Sentencia(Lista::Articulos1M), base, cola,
                                                           QStringLiteral("DESCRIPCION"), texto, false);
    const QByteArray sql =
        "EXPLAIN QUERY PLAN " + ado::tsql::TranslateBatch(f5, *ado::MakeSchemaInfo(db)).front().sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr), db);
    std::cerr << f5.toStdString() << '\n';
    while (sqlite3_step(st) == SQLITE_ROW) std::cerr << "  " << sqlite3_column_text(st, 3) << '\n';
    sqlite3_finalize(st);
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

double Segundos(std::chrono::steady_clock::time_point desde) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - desde).count();
}

// ---- The window ---------------------------------------------------------------------

std::unique_ptr<Lib_FrmCons3> Abrir(Lista lista) {
    auto frm = std::make_unique<Lib_FrmCons3>();
    frm->SQL = Sentencia(lista);
    frm->Form_Load();
    frm->show();
    frm->repaint();
    return frm;
}

void Completar(Lib_FrmCons3& frm) {
    while (frm.LeyendoFilas()) QCoreApplication::processEvents();
}

void BM_FirstRows(benchmark::State& state, Lista lista) {
    bool leyendo = true;
    for (auto _ : state) {
        const auto inicio = std::chrono::steady_clock::now();
        auto frm = Abrir(lista);
        state.SetIterationTime(Segundos(inicio));
        state.PauseTiming();
        leyendo = leyendo && frm->LeyendoFilas();
        frm.reset();
        state.ResumeTiming();
    }
    // 1: the rest of the rows were still to read when the window showed.
    state.counters["streamed"] = leyendo ? 1 : 0;
}

void BM_F5Search(benchmark::State& state, Lista lista) {
    for (auto _ : state) {
        state.PauseTiming();
        auto frm = Abrir(lista);
        QComboBox* combo = frm->findChild<QComboBox*>(QStringLiteral("CmbSearch0"));
        combo->setEditText(QString::fromUtf8(CasoDe(lista).tecleado).left(12));
        state.ResumeTiming();
        const auto inicio = std::chrono::steady_clock::now();
        QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
        QCoreApplication::sendEvent(combo->lineEdit(), &f5);
        frm->repaint();
        state.SetIterationTime(Segundos(inicio));
        state.counters["rows_shown"] = frm->findChild<QTreeView*>(QStringLiteral("ListView1"))->model()->rowCount();
    }
}

void BM_FullLoad(benchmark::State& state, Lista lista) {
    int filas = 0;
    for (auto _ : state) {
        const auto inicio = std::chrono::steady_clock::now();
        auto frm = Abrir(lista);
        Completar(*frm);
        state.SetIterationTime(Segundos(inicio));
        filas = frm->Filas();
        ContarMemoria(state);
    }
    state.counters["rows"] = filas;
}

// Counts the paint events a widget receives.
class Pintadas : public QObject {
public:
    int cuenta = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++cuenta;
        return false;
    }
};

// One keystroke typed into the first search box of the loaded list, until the
// search box and the list have painted again: the text grows letter by letter,
// then starts again.
// Counters: p50_ms and p99_ms over the keystrokes, and the list's paints per
// keystroke (1: the list was painted each time).
void Teclear(benchmark::State& state, Lista lista, const QString& texto) {
    auto frm = Abrir(lista);
    Completar(*frm);
    QComboBox* combo = frm->findChild<QComboBox*>(QStringLiteral("CmbSearch0"));
    QWidget* vista = frm->findChild<QTreeView*>(QStringLiteral("ListView1"))->viewport();
    Pintadas pintadas;
    vista->installEventFilter(&pintadas);
    std::vector<double> tiempos;
    int i = 0;
    for (auto _ : state) {
        if (i == texto.size()) {
            combo->clearEditText();
            QCoreApplication::processEvents();
            i = 0;
        }
        const QChar c = texto.at(i++);
        const auto inicio = std::chrono::steady_clock::now();
        QKeyEvent tecla(QEvent::KeyPress, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(combo, &tecla);
        // What the key posted, then the paint of the search box and of the list,
        // which Qt would otherwise leave to a timer.
        QCoreApplication::processEvents();
        combo->lineEdit()->repaint();
        vista->repaint();
        tiempos.push_back(Segundos(inicio));
        state.SetIterationTime(tiempos.back());
    }
    vista->removeEventFilter(&pintadas);
    std::sort(tiempos.begin(), tiempos.end());
    const auto percentil = [&](double p) { return tiempos[static_cast<size_t>(p * (tiempos.size() - 1))] * 1000; };
    state.counters["p50_ms"] = percentil(0.50);
    state.counters["p99_ms"] = percentil(0.99);
    state.counters["paints"] = double(pintadas.cuenta) / tiempos.size();
    state.counters["rows"] = frm->Filas();
}

void BM_KeystrokeTypingAName(benchmark::State& state, Lista lista) {
    Teclear(state, lista, QString::fromUtf8(CasoDe(lista).tecleado));
}

void BM_KeystrokeWithoutMatch(benchmark::State& state, Lista lista) {
    Teclear(state, lista, QStringLiteral("zzzzzzzzzzzzzzzzzzzz"));
}

// ---- The engine against the C API ---------------------------------------------------

// The translated statement on the C API, every column read as text: the rows read.
// The statement is prepared once per list and reset after each read, as the engine
// takes up the statement it prepared for a text it read before.
long LeerCApi(Lista lista) {
    static std::map<Lista, sqlite3_stmt*> preparadas;
    sqlite3* db = Base().db();
    sqlite3_stmt*& st = preparadas[lista];
    if (!st) check(sqlite3_prepare_v2(db, Traducida(lista).constData(), -1, &st, nullptr), db);
    const int n = sqlite3_column_count(st);
    long filas = 0;
    int rc;
    for (; (rc = sqlite3_step(st)) == SQLITE_ROW; ++filas)
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(sqlite3_column_text(st, i));
    check(rc, db);
    sqlite3_reset(st);
    return filas;
}

// The whole result through Connection::Execute, every value read: the rows read.
long LeerEntero(ado::Connection& cn, Lista lista) {
    auto rs = cn.Execute(Sentencia(lista));
    const int n = rs->Fields().Count();
    long filas = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++filas)
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(rs->value(i));
    return filas;
}

// A forward-only recordset on a server cursor, as the list window opens it, every
// value read: the rows read.
long LeerAdelante(ado::Connection& cn, Lista lista) {
    ado::Recordset rs;
    rs.setCursorLocation(ado::adUseServer);
    rs.Open(Sentencia(lista), &cn, ado::adOpenForwardOnly, ado::adLockReadOnly);
    const int n = rs.Fields().Count();
    long filas = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++filas)
        for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(rs.value(i));
    return filas;
}

// Connection::Execute, the forward-only recordset and the C API in turn: one round
// untimed, so that every side finds the memory and the pages a read before it left,
// then three timed rounds. Counters: each side's mean times and the engine's ratios
// to the C API (execute_ratio, forward_ratio; processor time: *_cpu_ratio).
void BM_SideBySide(benchmark::State& state, Lista lista) {
    ado::Connection& cn = gDB().gCnn;
    constexpr int kRondas = 3;
    bench::InTurn lados({"execute", "forward", "capi"});
    long filas[3] = {LeerEntero(cn, lista), LeerAdelante(cn, lista), LeerCApi(lista)};
    for (auto _ : state) {
        double total = 0;
        for (int ronda = 0; ronda < kRondas; ++ronda) {
            total += lados.time(0, [&] { filas[0] = LeerEntero(cn, lista); });
            total += lados.time(1, [&] { filas[1] = LeerAdelante(cn, lista); });
            total += lados.time(2, [&] { filas[2] = LeerCApi(lista); });
        }
        state.SetIterationTime(total / kRondas);
    }
    if (filas[0] != filas[2] || filas[1] != filas[2]) state.SkipWithError("the sides read different numbers of rows");
    state.counters["rows"] = static_cast<double>(filas[2]);
    lados.report(state, kRondas);
}

void Registrar() {
    const std::pair<Lista, const char*> listas[] = {{Lista::Proveedores100k, "Suppliers100k"},
                                                    {Lista::Proveedores1M, "Suppliers1M"},
                                                    {Lista::Articulos1M, "Articles1M"}};
    for (const auto& [lista, nombre] : listas) {
        const std::string n(nombre);
        benchmark::RegisterBenchmark(("SideBySide/" + n).c_str(), BM_SideBySide, lista)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark(("FirstRows/" + n).c_str(), BM_FirstRows, lista)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
        if (lista == Lista::Articulos1M)
            benchmark::RegisterBenchmark(("F5Search/" + n).c_str(), BM_F5Search, lista)
                ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
        benchmark::RegisterBenchmark(("FullLoad/" + n).c_str(), BM_FullLoad, lista)
            ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
        benchmark::RegisterBenchmark(("KeystrokeTypingAName/" + n).c_str(), BM_KeystrokeTypingAName, lista)
            ->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("KeystrokeWithoutMatch/" + n).c_str(), BM_KeystrokeWithoutMatch, lista)
            ->UseManualTime()->MinTime(2)->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QElapsedTimer reloj;
    reloj.start();
    LlenarTablas(Base().db());
    std::cerr << "database built in " << reloj.elapsed() / 1000.0 << " s\n";
    Base().connect();
    for (Lista lista : {Lista::Proveedores100k, Lista::Articulos1M}) MostrarPlan(lista);
    MostrarPlanF5();

    // The program's connection, as start-up opens it.
    vb::SetMsgBoxHandler([](const QString& texto, int, const QString& titulo) {
        std::cerr << titulo.toStdString() << ": " << texto.toStdString() << '\n';
        return int(vb::vbOK);
    });
    QString cadena;
    long cursor = ado::adUseClient;
    ModGlobal::IniciarAplicacion(false,
                                 ModGlobal::ArmarParametros(QStringLiteral("(localdb)"), QStringLiteral("bench"), kLogin,
                                                            kClave, QString(), kLogin, QStringLiteral("1")),
                                 cadena, cursor);
    if (!gDB().gOpenFlag) {
        std::cerr << "start-up did not open the bench database\n";
        return 1;
    }
    std::cerr << "connection: as start-up opens it, cursor location "
              << (gDB().gCnn.CursorLocation() == ado::adUseClient ? "client" : "server") << '\n';

    Registrar();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
