// One payment order's save on the demo company:
//   - its transaction as the save sends it (the transaction runner with the
//     save's statement list) against the same statements, as the embedded engine
//     translates them, run directly on SQLite's C API (each statement prepared
//     once, the literals that hold the voucher number as its parameters; every run
//     binds a new number and steps them between BEGIN IMMEDIATE and COMMIT), as
//     the engine keeps its own prepared statements; the two in turn (target for
//     their ratio: at most 1.15);
//   - the word GRABAR with the print toggle pressed, to the receipt's PDF written;
//   - what an F2 reads of the kept orders that other running programs hold;
//   - the word GRABAR without printing with 1,000 and with 100,000 orders saved
//     before, in turn on two copies of the database (target for their ratio: at
//     most 1.2);
//   - the word GRABAR without printing once the company's own orders (same type,
//     branch and letter, numbered below the book's next number) number 1,000,
//     10,000, 100,000 and 1,000,000 (GrabarSegunHistoria; target: flat within
//     1.3 times).
//   - the whole order as the clerk enters it on the payment window, its rules
//     and its save, a third-party cheque among its rows, at the same histories
//     (OrdenSegunHistoria; target: flat within 1.3 times).
// The demo company is db/demo.sql; what the order needs and the demo may lack (the
// record type, the receipt book, the supplier's cost-centre split, this
// workstation's receipt going to a PDF) is added here. The order goes to the save
// alone (carga::Grabador), without the payment window's rules before it, the
// same order again at every save.
#include "tools/carga.h"

#include "bench_support.h"

#include "app/inicio.h"
#include "cost_centres/frm_confirma_ccosto.h"
#include "app/transacciones.h"
#include "data/db_dll.h"
#include "platform/ado/engine.h"
#include "platform/sqlite/sqlite_engine.h"
#include "platform/sqlite/sqlite_admin.h"
#include "platform/sqlite/sqlite_functions.h"
#include "platform/tsql/tsql.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "posting/grabacion_incierta.h"
#include "shared_library/motor_reportes.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#endif
#include <cstdlib>
#include <iostream>
#include <map>
#include <sqlite3.h>

namespace {

using namespace ModMediosDePago;

QString Fuente(const char* relativo) {
    QFile f(QStringLiteral(MV_SOURCE_DIR "/") + QLatin1String(relativo));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void Check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::cerr << "sqlite: " << sqlite3_errmsg(db) << '\n';
        std::exit(1);
    }
}

// The embedded engine of the program's connections, keeping the last transaction
// script it was sent. While `enCopia` is set, a connection to the demo database
// works on the copy of it in the folder `copia`, on an engine of its own opened
// the first time, as the connection opened the first.
class Grabadora : public ado::Engine {
public:
    explicit Grabadora(std::unique_ptr<ado::Engine> motor) : motor_(std::move(motor)) {}
    static inline QString ultimoScript;
    static inline QString copia;
    static inline bool enCopia = false;

    QString providerName() const override { return motor_->providerName(); }
    void open(const ado::ConnectionSettings& s, ado::Errors& e) override {
        ajustes_ = s;
        motor_->open(s, e);
    }
    void close() override {
        motor_->close();
        if (copia_) copia_->close();
    }
    bool isOpen() const override { return motor_->isOpen(); }
    void setCommandTimeout(int s) override {
        ajustes_.commandTimeout = s;
        motor_->setCommandTimeout(s);
        if (copia_) copia_->setCommandTimeout(s);
    }
    void setIsolationLevel(int l, ado::Errors& e) override {
        ajustes_.isolationLevel = l;
        motor_->setIsolationLevel(l, e);
        if (copia_) copia_->setIsolationLevel(l, e);
    }
    void setDefaultDatabase(const QString& n, ado::Errors& e) override { Motor(e).setDefaultDatabase(n, e); }
    ado::ExecOutcome execute(const QString& sql, ado::Errors& e) override {
        if (sql.startsWith(QLatin1String("BEGIN TRANSACTION "))) ultimoScript = sql;
        return Motor(e).execute(sql, e);
    }
    ado::ResultSet openSchema(int s, const QVariantList& c, ado::Errors& e) override { return Motor(e).openSchema(s, c, e); }
    QVector<QVariant> insertRow(const ado::RowChange& r, ado::Errors& e) override { return Motor(e).insertRow(r, e); }
    void updateRow(const ado::RowChange& r, const QVector<QVariant>& o, ado::Errors& e) override {
        Motor(e).updateRow(r, o, e);
    }

private:
    ado::Engine& Motor(ado::Errors& e) {
        if (!enCopia || ajustes_.attributes.value(QStringLiteral("database")).trimmed() != QLatin1String("demo"))
            return *motor_;
        if (!copia_) {
            const QByteArray casa = qgetenv("MVPAGOS_HOME");
            qputenv("MVPAGOS_HOME", copia.toLocal8Bit());
            copia_ = ado::MakeSqliteEngine();
            copia_->open(ajustes_, e);
            qputenv("MVPAGOS_HOME", casa);
        }
        return *copia_;
    }

    std::unique_ptr<ado::Engine> motor_, copia_;
    ado::ConnectionSettings ajustes_;
};

FilaPagos Fila(std::initializer_list<std::pair<int, const char*>> celdas) {
    FilaPagos fila;
    for (int i = 0; i < kColumnasGrillaPagos; ++i) fila.append(QString());
    for (const auto& [columna, texto] : celdas) fila[columna] = QString::fromUtf8(texto);
    return fila;
}

// The demo company, the program started on it, one order saved to learn its statements.
struct Entorno {
    QTemporaryDir carpeta;
    carga::Base base;
    carga::Grabador puesto;
    carga::Orden orden;
    QString cuerpo;                 // the save's statements as the runner joins them
    QString numeroCapturado;        // the voucher number inside them
    // The same statements as the engine runs them, prepared once on the C API: each
    // literal that holds the voucher number is a parameter, bound with the number
    // put in its place.
    struct Preparada {
        sqlite3_stmt* st = nullptr;
        QStringList literales;
    };
    std::vector<Preparada> sentenciasSqlite;
    sqlite3_stmt* empezar = nullptr;
    sqlite3_stmt* confirmar = nullptr;
    sqlite3* db = nullptr;
    int numero = 1000000;
    // The last row of each table after the first save: the history copies that
    // save's rows only, not those that later benchmarks write under the same keys.
    std::map<QString, long long> ultimaFila;

    Entorno() {
        qputenv("MVPAGOS_HOME", carpeta.path().toLocal8Bit());
        for (const QFileInfo& rpt : QDir(QStringLiteral(MV_SOURCE_DIR "/reports")).entryInfoList({QStringLiteral("*.rpt")}))
            QFile::copy(rpt.filePath(), QDir(carpeta.path()).filePath(rpt.fileName()));
        base = carga::Base{carpeta.path(), QStringLiteral("demo"), QStringLiteral("mvdemo"),
                           QStringLiteral("demo-bench-password")};
        ado::sqlite::CreateDatabase(base.Archivo(), Fuente("db/schema.sql"));
        ado::sqlite::SetLogin(base.Archivo(), base.login, base.clave);
        {
            auto motor = ado::sqlite::MakeTrustedEngine(base.Archivo());
            ado::Errors errores;
            ado::ConnectionSettings ajustes;
            motor->open(ajustes, errores);
            motor->execute(Fuente("db/demo.sql"), errores);
            motor->execute(QStringLiteral(R"(
DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'TIPOREGFACTURACION';
INSERT INTO TA_CONFIGURACION (CLAVE, VALOR, valoraux, Grupo) VALUES ('TIPOREGFACTURACION', 'OP', '', 'Contabilidad');
DELETE FROM V_TA_CPTE WHERE CODIGO = ' OPG';
INSERT INTO V_TA_CPTE (CODIGO, DESCRIPCION, TALONARIO, Letras, X_SUC_DEFAULT, X_NRO_DESDE, X_NRO_HASTA, X_ULTIMO_NRO)
  VALUES (' OPG', 'Orden de Pago', 1, 'X', 1, 1, 99999999, 1);
DELETE FROM MA_CUENTASCCOSTO WHERE CODIGO = '2.1.01.001';
INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES ('2.1.01.001', '1', 60, 1);
INSERT INTO MA_CUENTASCCOSTO (CODIGO, CCOSTO, PORCENTAJE, Pideconfirmacion) VALUES ('2.1.01.001', '2', 40, 1);
)"),
                           errores);
            motor->close();
        }
        ado::SetEngineOverride([](const ado::ConnectionSettings& s) -> std::unique_ptr<ado::Engine> {
            if (!s.connectionString.contains(QLatin1String("(localdb)"), Qt::CaseInsensitive)) return nullptr;
            return std::make_unique<Grabadora>(ado::MakeSqliteEngine());
        });
        vb::SetMsgBoxHandler([](const QString& texto, int, const QString& titulo) {
            if (!texto.startsWith(QLatin1String("El numero asignado")))
                std::cerr << titulo.toStdString() << ": " << texto.toStdString() << '\n';
            return int(vb::vbOK);
        });
        vb::RegionalSettings::Set(vb::RegionalSettings());
        QString cadena;
        long cursor = ado::adUseClient;
        ModGlobal::IniciarAplicacion(false, base.Parametros(), cadena, cursor);
        if (!gDB().gOpenFlag) {
            std::cerr << "the demo database did not open\n";
            std::exit(1);
        }
        gDB().gCnn.Execute(QStringLiteral("INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, Impresora, CantCopias, "
                                          "DestinoDefault) VALUES ('OPG', 'X', '%1', '', '1', 'E-M@ail')")
                               .arg(ModGlobal::gPuestoUsuario));
        gMotorReportes().CarpetaCorreo(QDir(carpeta.path()).filePath(QStringLiteral("correo")));

        orden = carga::Orden{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                             QStringLiteral("Pago factura A 0001-00000456"),
                             {Fila({{kColCpte, "CAJA"}, {kColImporte, "600"}}),
                              Fila({{kColCpte, "CH3"}, {kColCodBanco, "7"}, {kColSerie, "A"}, {kColNumero, "123"},
                                    {kColVencimiento, "15/06/2025"}, {kColImporte, "300"}, {kColClearing, "2"},
                                    {kColAuxCuentaOrigen, "1.3.01.001"}}),
                              Fila({{kColCpte, "RGAN"}, {kColImporte, "100"}}),
                              Fila({{kColCpte, "GAL"}, {kColImporte, "250,50"}})}};
        const carga::Resultado r = carga::GrabarOrden(puesto, orden, {});
        if (r.resultado != QLatin1String("guardado") || Grabadora::ultimoScript.isEmpty()) {
            std::cerr << "the first save failed\n";
            std::exit(1);
        }
        numeroCapturado = r.numero.section(QLatin1Char('-'), 1, 1);
        // "BEGIN TRANSACTION " and two carriage returns, then the statements.
        cuerpo = Grabadora::ultimoScript.mid(20).trimmed();

        Check(sqlite3_open(QFile::encodeName(base.Archivo()).constData(), &db), db);
        ado::sqlite::RegisterFunctions(db);
        Check(sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON; "
                               "PRAGMA busy_timeout = 5000",
                           nullptr, nullptr, nullptr),
              db);
        for (const char* tabla : {"MV_ASIENTOS", "MV_ASIENTOSCCOSTO", "V_MV_CPTE", "V_MV_CpteAcciones", "V_MV_CTROL_CPTE"}) {
            sqlite3_stmt* st = nullptr;
            Check(sqlite3_prepare_v2(db, (QStringLiteral("SELECT MAX(rowid) FROM \"%1\"").arg(QLatin1String(tabla))).toUtf8().constData(),
                                     -1, &st, nullptr),
                  db);
            sqlite3_step(st);
            ultimaFila[QLatin1String(tabla)] = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        const std::unique_ptr<ado::tsql::SchemaInfo> esquema = ado::MakeSchemaInfo(db);
        for (const ado::tsql::Statement& s : ado::tsql::TranslateBatch(Grabadora::ultimoScript, *esquema)) {
            if (s.kind == ado::tsql::Statement::Kind::Sql) sentenciasSqlite.push_back(Preparar(s.sql));
            else if (s.kind == ado::tsql::Statement::Kind::IfExists) std::cerr << "a conditional statement is left out\n";
        }
        Check(sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &empezar, nullptr), db);
        Check(sqlite3_prepare_v2(db, "COMMIT", -1, &confirmar, nullptr), db);
    }

    Preparada Preparar(const QString& sql) {
        Preparada p;
        QString texto;
        for (qsizetype i = 0; i < sql.size(); ++i) {
            if (sql[i] != QLatin1Char('\'')) {
                texto += sql[i];
                continue;
            }
            qsizetype fin = i + 1;
            QString literal;
            for (; fin < sql.size(); ++fin) {
                if (sql[fin] != QLatin1Char('\'')) literal += sql[fin];
                else if (fin + 1 < sql.size() && sql[fin + 1] == QLatin1Char('\'')) literal += sql[++fin];
                else break;
            }
            if (literal.contains(numeroCapturado)) {
                texto += QLatin1Char('?');
                p.literales << literal;
            } else {
                texto += sql.mid(i, fin + 1 - i);
            }
            i = fin;
        }
        Check(sqlite3_prepare_v2(db, texto.toUtf8().constData(), -1, &p.st, nullptr), db);
        return p;
    }

    QString SiguienteNumero() { return QString::number(++numero).rightJustified(8, QLatin1Char('0')); }
};

Entorno& entorno() {
    static Entorno e;
    return e;
}

// Steps a prepared statement to its end and resets it for the next run.
void Paso(sqlite3_stmt* st, sqlite3* db) {
    Check(sqlite3_step(st), db);
    sqlite3_reset(st);
}

// The save's transaction through the runner and on the C API in turn, each run with
// a voucher number of its own, its statement texts or bound values made before it
// is timed.
void Transaccion(benchmark::State& state) {
    Entorno& e = entorno();
    bench::InTurn lados({"ado", "api_c"});
    for (auto _ : state) {
        const QStringList lista{QString(), QString(e.cuerpo).replace(e.numeroCapturado, e.SiguienteNumero()), QString()};
        bool error = false;
        long nativo = 0;
        QString script, texto;
        const QString numero = e.SiguienteNumero();
        std::vector<std::vector<QByteArray>> valores;
        for (const Entorno::Preparada& p : e.sentenciasSqlite) {
            valores.emplace_back();
            for (const QString& l : p.literales) valores.back().push_back(QString(l).replace(e.numeroCapturado, numero).toUtf8());
        }
        const double ado = lados.time(0, [&] {
            ModGlobal::GActualizarDatoScript(lista, error, nativo, true, false, script, texto, true);
        });
        if (error) state.SkipWithError(texto.toStdString().c_str());
        state.SetIterationTime(ado + lados.time(1, [&] {
            Paso(e.empezar, e.db);
            for (size_t i = 0; i < valores.size(); ++i) {
                sqlite3_stmt* st = e.sentenciasSqlite[i].st;
                for (size_t j = 0; j < valores[i].size(); ++j)
                    Check(sqlite3_bind_text(st, static_cast<int>(j + 1), valores[i][j].constData(),
                                            static_cast<int>(valores[i][j].size()), SQLITE_STATIC),
                          e.db);
                Paso(st, e.db);
            }
            Paso(e.confirmar, e.db);
        }));
    }
    lados.report(state);
}
BENCHMARK(Transaccion)->UseManualTime()->Unit(benchmark::kMicrosecond);

// GRABAR with the print toggle pressed: the save, the receipt rows and the PDF.
void GrabarHastaPdf(benchmark::State& state) {
    Entorno& e = entorno();
    for (auto _ : state) {
        state.PauseTiming();
        carga::LlenarOrden(e.puesto, e.orden);
        e.puesto.BotonImprimir = true;
        e.puesto.intentos = 0;
        e.puesto.guardado = false;
        e.puesto.grabando = true;
        const QString antes = gMotorReportes().UltimoArchivo();
        state.ResumeTiming();
        e.puesto.Grabar();
        state.PauseTiming();
        e.puesto.grabando = false;
        const QString pdf = gMotorReportes().UltimoArchivo();
        if (!e.puesto.guardado || pdf.isEmpty() || pdf == antes || !QFileInfo(pdf).isFile())
            state.SkipWithError("no receipt PDF was written");
        state.ResumeTiming();
    }
}
BENCHMARK(GrabarHastaPdf)->Unit(benchmark::kMillisecond);

// What an F2 reads of the uncertain orders' folder before its save while other
// running programs of this user hold `n` kept orders of this database: each
// order recorded as a save records it, its lock held by an open file of its own,
// as another program holds it. Run with XDG_DATA_HOME pointing to a folder of
// the run's own.
void ResolverConRetenidas(benchmark::State& state) {
    Entorno& e = entorno();
    carga::LlenarOrden(e.puesto, e.orden);
    std::vector<posting::Anotada> retenidas;
    for (int64_t i = 0; i < state.range(0); ++i) {
        retenidas.push_back(posting::AnotarAntesDeConfirmar(posting::OrdenDeVentana(e.puesto)));
        if (retenidas.back().ruta.isEmpty()) state.SkipWithError("the order could not be recorded");
    }
    for (auto _ : state) posting::ResolverInciertas(nullptr);
    for (posting::Anotada& a : retenidas) posting::OlvidarAnotada(a);
}
BENCHMARK(ResolverConRetenidas)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

// Rows of `tabla` copied from those that `donde` selects, once for every k from
// `desde` + 1 to `hasta`, with the columns of `cambios` given by SQL expressions of k.
void Copiar(sqlite3* db, const char* tabla, const QString& donde, const std::map<QString, QString>& cambios, long desde,
            long hasta) {
    const QString filas = QStringLiteral("(%1) AND \"%2\".rowid <= %3").arg(donde, QLatin1String(tabla)).arg(entorno().ultimaFila.at(QLatin1String(tabla)));
    QStringList columnas, valores;
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, (QStringLiteral("PRAGMA table_info(\"%1\")").arg(QLatin1String(tabla))).toUtf8().constData(),
                             -1, &st, nullptr),
          db);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString nombre = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        const bool clave = sqlite3_column_int(st, 5) > 0 &&
                           QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).compare(
                               QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        if (clave) continue;  // the rowid: numbered anew
        columnas << QLatin1Char('"') + nombre + QLatin1Char('"');
        QString valor = QLatin1Char('"') + nombre + QLatin1Char('"');
        for (const auto& [columna, expresion] : cambios)
            if (columna.compare(nombre, Qt::CaseInsensitive) == 0) valor = expresion;
        valores << valor;
    }
    sqlite3_finalize(st);
    const QString sql = QStringLiteral("WITH RECURSIVE seq(k) AS (SELECT %1 UNION ALL SELECT k + 1 FROM seq WHERE k < %2) "
                                       "INSERT INTO \"%3\" (%4) SELECT %5 FROM seq, \"%3\" WHERE %6")
                            .arg(desde + 1)
                            .arg(hasta)
                            .arg(QLatin1String(tabla), columnas.join(QLatin1Char(',')), valores.join(QLatin1Char(',')), filas);
    Check(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr), db);
}

// The history of the demo company in `db` grown to `vouchers` saved payment orders,
// copies of the first one under branch 0009 and entry numbers of their own in the
// same period, month and record type as the saves.
void Historia(sqlite3* db, long vouchers) {
    const Entorno& e = entorno();
    const QString id = QStringLiteral("0001") + e.numeroCapturado + QStringLiteral("X");
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, "SELECT MAX(\"NUMERO ASIENTO\") FROM MV_ASIENTOS", -1, &st, nullptr), db);
    sqlite3_step(st);
    const long base = sqlite3_column_int64(st, 0) + 1000000;
    sqlite3_finalize(st);
    const QString numero = QStringLiteral("printf('%08d', k)");
    const QString asiento = QStringLiteral("%1 + k").arg(base);
    const QString delVoucher = QStringLiteral("SUCURSAL = '0001' AND NUMERO = '%1' AND LETRA = 'X'").arg(e.numeroCapturado);
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    Copiar(db, "MV_ASIENTOS", QStringLiteral("TC = 'OPG' AND ") + delVoucher,
           {{QStringLiteral("SUCURSAL"), QStringLiteral("'0009'")}, {QStringLiteral("NUMERO"), numero},
            {QStringLiteral("NUMERO ASIENTO"), asiento}},
           0, vouchers);
    Copiar(db, "MV_ASIENTOSCCOSTO",
           QStringLiteral("\"NUMERO ASIENTO\" = (SELECT MIN(\"NUMERO ASIENTO\") FROM MV_ASIENTOS WHERE TC = 'OPG' AND ") +
               delVoucher + QLatin1Char(')'),
           {{QStringLiteral("NUMERO ASIENTO"), asiento}}, 0, vouchers);
    Copiar(db, "V_MV_CPTE", QStringLiteral("TC = 'OPG' AND IDCOMPROBANTE = '%1'").arg(id),
           {{QStringLiteral("IDCOMPROBANTE"), QStringLiteral("'0009' || printf('%08d', k) || 'X'")}}, 0, vouchers);
    Copiar(db, "V_MV_CpteAcciones", QStringLiteral("IdComprobante = '%1'").arg(id),
           {{QStringLiteral("IdComprobante"), QStringLiteral("'0009' || printf('%08d', k) || 'X'")}}, 0, vouchers);
    Copiar(db, "V_MV_CTROL_CPTE", delVoucher,
           {{QStringLiteral("SUCURSAL"), QStringLiteral("'0009'")}, {QStringLiteral("NUMERO"), numero}}, 0, vouchers);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// The word GRABAR without printing, on the demo database or on its copy: false
// when the order was not saved. Only `Grabar` itself is inside `medir`.
template <typename Medir>
bool GrabarSinImprimir(Entorno& e, bool enCopia, Medir&& medir) {
    Grabadora::enCopia = enCopia;
    carga::LlenarOrden(e.puesto, e.orden);
    e.puesto.BotonImprimir = false;
    e.puesto.guardado = false;
    e.puesto.grabando = true;
    medir([&] { e.puesto.Grabar(); });
    e.puesto.grabando = false;
    Grabadora::enCopia = false;
    return e.puesto.guardado;
}

// The demo database copied as it stands into a folder of its own, under the same
// name, and the copy's history grown to 100,000 orders, the database's own to
// 1,000; then one save on each, untimed, so that both sides have their engine open
// and their statements prepared. Once.
void Historias(Entorno& e) {
    static QTemporaryDir carpeta;
    if (!Grabadora::copia.isEmpty()) return;
    sqlite3* copia = nullptr;
    Check(sqlite3_open(QFile::encodeName(QDir(carpeta.path()).filePath(QStringLiteral("demo.db"))).constData(), &copia), copia);
    sqlite3_backup* respaldo = sqlite3_backup_init(copia, "main", e.db, "main");
    if (!respaldo || sqlite3_backup_step(respaldo, -1) != SQLITE_DONE) Check(SQLITE_ERROR, copia);
    sqlite3_backup_finish(respaldo);
    ado::sqlite::RegisterFunctions(copia);
    Historia(copia, 100000);
    sqlite3_close(copia);
    Historia(e.db, 1000);
    Grabadora::copia = carpeta.path();
    for (const bool enCopia : {true, false}) {
        if (!GrabarSinImprimir(e, enCopia, [](auto grabar) { grabar(); })) {
            std::cerr << "the first save with the history failed\n";
            std::exit(1);
        }
    }
}

// The word GRABAR (no print) with 100,000 and with 1,000 orders in the history, in
// turn on the two databases: the save's reads must not grow with it. Counters
// cien_mil_ratio and cien_mil_cpu_ratio: the save at 100,000 over the save at
// 1,000 (target: at most 1.2).
void GrabarConHistoria(benchmark::State& state) {
    Entorno& e = entorno();
    Historias(e);
    bench::InTurn lados({"cien_mil", "mil"});
    for (auto _ : state) {
        double segundos = 0;
        for (const bool cienMil : {true, false}) {
            if (!GrabarSinImprimir(e, cienMil, [&](auto grabar) { segundos += lados.time(cienMil ? 0 : 1, grabar); }))
                state.SkipWithError("the order was not saved");
        }
        state.SetIterationTime(segundos);
    }
    lados.report(state);
}
BENCHMARK(GrabarConHistoria)->UseManualTime()->Unit(benchmark::kMillisecond);

// The demo database's own history grown by `cuantos` saved orders of type OPG,
// branch 0001 and letter X, copies of the bench's first one numbered from the
// receipt book's next number on; the book then gives the number after them, so
// the history lies below every number the saves take, as a company's does.
void CrecerHistoriaPropia(sqlite3* db, long cuantos) {
    const Entorno& e = entorno();
    const auto valor = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        Check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
        sqlite3_step(st);
        const long long v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v;
    };
    const long long siguiente = valor("SELECT MAX(X_ULTIMO_NRO) FROM V_TA_CPTE WHERE CODIGO = ' OPG'");
    const long long asientos = valor("SELECT MAX(\"NUMERO ASIENTO\") FROM MV_ASIENTOS") + 1000000;
    const QString id = QStringLiteral("0001") + e.numeroCapturado + QStringLiteral("X");
    const QString numero = QStringLiteral("printf('%08d', %1 + k)").arg(siguiente - 1);
    const QString asiento = QStringLiteral("%1 + k").arg(asientos);
    const QString delVoucher = QStringLiteral("SUCURSAL = '0001' AND NUMERO = '%1' AND LETRA = 'X'").arg(e.numeroCapturado);
    const QString nuevoId = QStringLiteral("'0001' || ") + numero + QStringLiteral(" || 'X'");
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    Copiar(db, "MV_ASIENTOS", QStringLiteral("TC = 'OPG' AND ") + delVoucher,
           {{QStringLiteral("NUMERO"), numero}, {QStringLiteral("NUMERO ASIENTO"), asiento}}, 0, cuantos);
    Copiar(db, "MV_ASIENTOSCCOSTO",
           QStringLiteral("\"NUMERO ASIENTO\" = (SELECT MIN(\"NUMERO ASIENTO\") FROM MV_ASIENTOS WHERE TC = 'OPG' AND ") +
               delVoucher + QLatin1Char(')'),
           {{QStringLiteral("NUMERO ASIENTO"), asiento}}, 0, cuantos);
    Copiar(db, "V_MV_CPTE", QStringLiteral("TC = 'OPG' AND IDCOMPROBANTE = '%1'").arg(id),
           {{QStringLiteral("IDCOMPROBANTE"), nuevoId}}, 0, cuantos);
    Copiar(db, "V_MV_CpteAcciones", QStringLiteral("IdComprobante = '%1'").arg(id),
           {{QStringLiteral("IdComprobante"), nuevoId}}, 0, cuantos);
    Copiar(db, "V_MV_CTROL_CPTE", delVoucher, {{QStringLiteral("NUMERO"), numero}}, 0, cuantos);
    Check(sqlite3_exec(db,
                       QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = %1 WHERE CODIGO = ' OPG'")
                           .arg(siguiente + cuantos)
                           .toUtf8()
                           .constData(),
                       nullptr, nullptr, nullptr),
          db);
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
}

// The word GRABAR (no print) on the demo database once its own history holds
// at least the argument's number of saved orders below the book's next number
// (the history grows from one argument to the next: run the arguments in
// order). One untimed save first. Counter historia: the orders stored.
// The demo database's own history grown to at least `n` orders (it only grows);
// the orders it holds.
long HistoriaPropia(Entorno& e, long n) {
    static long historia = 0;
    if (historia < n) {
        CrecerHistoriaPropia(e.db, n - historia);
        historia = n;
    }
    return historia;
}

void GrabarSegunHistoria(benchmark::State& state) {
    Entorno& e = entorno();
    const long historia = HistoriaPropia(e, state.range(0));
    // Under callgrind started with --instr-atstart=no, instructions are counted
    // from here on: the growth of the history runs uninstrumented.
    CALLGRIND_START_INSTRUMENTATION;
    if (!GrabarSinImprimir(e, false, [](auto grabar) { grabar(); })) state.SkipWithError("the order was not saved");
    for (auto _ : state) {
        double segundos = 0;
        if (!GrabarSinImprimir(e, false, [&](auto grabar) {
                const auto inicio = std::chrono::steady_clock::now();
                grabar();
                segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
            }))
            state.SkipWithError("the order was not saved");
        state.SetIterationTime(segundos);
    }
    state.counters["historia"] = static_cast<double>(historia);
}
BENCHMARK(GrabarSegunHistoria)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole order as the clerk waits for it, on the payment window with its
// rules (carga::Puesto): the supplier accepted, each row through its rules (the
// third-party cheque looked up in the portfolio), then the word GRABAR, its
// cost-centre window accepted, and the save, once the company's own orders
// number at least the argument (the history only grows: run this family alone,
// --benchmark_filter=OrdenSegunHistoria, its arguments in order). Each order
// pays with a third-party cheque of its own, put in the portfolio before it,
// untimed. One untimed order first. Counter historia: the orders stored.
// Target: flat within 1.3 times from 1,000 to 1,000,000.
void OrdenSegunHistoria(benchmark::State& state) {
    Entorno& e = entorno();
    const long historia = HistoriaPropia(e, state.range(0));
    const vb::ModalHandler anterior = vb::SetModalHandler([](QDialog& d) {
        if (auto* centros = dynamic_cast<FrmConfirmaCCosto*>(&d)) {
            for (int i = 0; i < 2 && d.result() != QDialog::Accepted; ++i) centros->CmdAceptar_Click();
            if (d.result() != QDialog::Accepted) centros->CmdCancelar_Click();
        }
        return d.result();
    });
    static carga::Puesto puesto;
    static int cheque = 5000;
    const auto orden = [] {
        const QByteArray numero = QByteArray::number(++cheque);
        return carga::Orden{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                            QStringLiteral("Pago factura A 0001-00000456"),
                            {Fila({{kColCpte, "CAJA"}, {kColImporte, "600"}}),
                             Fila({{kColCpte, "CH3"}, {kColCodBanco, "7"}, {kColSerie, "B"}, {kColNumero, numero.constData()},
                                   {kColVencimiento, "15/06/2099"}, {kColImporte, "300"}, {kColClearing, "2"},
                                   {kColAuxCuentaOrigen, "1.3.01.001"}}),
                             Fila({{kColCpte, "RGAN"}, {kColImporte, "100"}}),
                             Fila({{kColCpte, "GAL"}, {kColImporte, "250,50"}})}};
    };
    // One order: false when it was not saved.
    const auto una = [&](double& segundos) {
        const carga::Orden o = orden();
        for (const QString& sql : carga::ChequesEnCartera({o})) gDB().gCnn.Execute(sql);
        const auto inicio = std::chrono::steady_clock::now();
        const carga::Resultado r = carga::GrabarOrden(puesto, o, {});
        segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        return r.resultado == QLatin1String("guardado");
    };
    CALLGRIND_START_INSTRUMENTATION;
    double segundos = 0;
    if (!una(segundos)) state.SkipWithError("the order was not saved");
    for (auto _ : state) {
        if (!una(segundos)) state.SkipWithError("the order was not saved");
        state.SetIterationTime(segundos);
    }
    vb::SetModalHandler(anterior);
    state.counters["historia"] = static_cast<double>(historia);
}
BENCHMARK(OrdenSegunHistoria)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    benchmark::Initialize(&argc, argv);
    entorno();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
