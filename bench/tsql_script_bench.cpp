// A payment order's transaction script through the ADO stand-in against the same
// statements written for SQLite and run directly on its C API, each prepared once
// and bound with each run's values, as the engine keeps its own. The script is the
// transaction runner's: "BEGIN TRANSACTION " and the statements joined by carriage
// returns in one Execute call, "COMMIT TRANSACTION" in a second one; 60 statements:
// 56 entry lines, the voucher header, two audit rows and the book's numbering row.
// Every run writes a new voucher, so no text repeats: the engine keeps the
// script's translation by its shape and binds each run's values. The two sides
// run in turn; the figure is the ratio of their times, processor and wall-clock
// (target: at most 1.15).
#include "bench_support.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

using bench::check;

constexpr int kEntryLines = 56;

// The four tables, as the embedded engine declares them.
const char* const kSchema = R"sql(
CREATE TABLE MV_ASIENTOS (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Fecha datetime, MES_OPERATIVO int,
  UNegocio varchar(4) COLLATE CI_AS CHECK (length(UNegocio) <= 4),
  [NUMERO ASIENTO] int,
  Cuenta varchar(20) COLLATE CI_AS CHECK (length(Cuenta) <= 20),
  Secuencia int, CABImporte money,
  [DEBE-HABER] varchar(1) COLLATE CI_AS CHECK (length([DEBE-HABER]) <= 1),
  Importe money,
  Periodo varchar(10) COLLATE CI_AS CHECK (length(Periodo) <= 10),
  TC varchar(4) COLLATE CI_AS CHECK (length(TC) <= 4),
  Sucursal varchar(4) COLLATE CI_AS CHECK (length(Sucursal) <= 4),
  Numero varchar(8) COLLATE CI_AS CHECK (length(Numero) <= 8),
  Letra varchar(1) COLLATE CI_AS CHECK (length(Letra) <= 1),
  Tipo_Reg varchar(4) COLLATE CI_AS CHECK (length(Tipo_Reg) <= 4),
  Detalle varchar(255) COLLATE CI_AS CHECK (length(Detalle) <= 255),
  Moneda varchar(4) COLLATE CI_AS CHECK (length(Moneda) <= 4),
  Cotizacion money,
  IdCajas varchar(4) COLLATE CI_AS CHECK (length(IdCajas) <= 4),
  ChPropio bit, Vencimiento datetime, FechaSubDiario datetime,
  USUARIO_LOGEADO varchar(50) COLLATE CI_AS CHECK (length(USUARIO_LOGEADO) <= 50)
);
CREATE INDEX IX_MV_ASIENTOS_CPTE ON MV_ASIENTOS (TC, Sucursal, Numero, Letra);
CREATE TABLE V_MV_CPTE (
  TC varchar(4) NOT NULL COLLATE CI_AS CHECK (length(TC) <= 4),
  IDCOMPROBANTE varchar(13) NOT NULL COLLATE CI_AS CHECK (length(IDCOMPROBANTE) <= 13),
  Fecha datetime,
  Cuenta varchar(20) COLLATE CI_AS CHECK (length(Cuenta) <= 20),
  Nombre varchar(100) COLLATE CI_AS CHECK (length(Nombre) <= 100),
  COMENTARIOS varchar(255) COLLATE CI_AS CHECK (length(COMENTARIOS) <= 255),
  Finalizada bit NOT NULL DEFAULT 0,
  Importe money,
  UNegocio varchar(4) COLLATE CI_AS CHECK (length(UNegocio) <= 4),
  CONSTRAINT PK_V_MV_CPTE PRIMARY KEY (TC, IDCOMPROBANTE)
);
CREATE TABLE V_MV_CpteAcciones (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  TC varchar(4) COLLATE CI_AS CHECK (length(TC) <= 4),
  IdComprobante varchar(13) COLLATE CI_AS CHECK (length(IdComprobante) <= 13),
  Tipo_accion varchar(1) COLLATE CI_AS CHECK (length(Tipo_accion) <= 1),
  FECHAHORA datetime,
  Usuario varchar(50) COLLATE CI_AS CHECK (length(Usuario) <= 50),
  PC varchar(50) COLLATE CI_AS CHECK (length(PC) <= 50)
);
CREATE TABLE V_TA_CPTE (
  CODIGO varchar(4) NOT NULL COLLATE CI_AS CHECK (length(CODIGO) <= 4),
  TALONARIO int NOT NULL,
  L_ULTIMO_NRO int,
  CONSTRAINT PK_V_TA_CPTE PRIMARY KEY (CODIGO, TALONARIO)
);
INSERT INTO V_TA_CPTE (CODIGO, TALONARIO, L_ULTIMO_NRO) VALUES ('  OP', 1, 0);
)sql";

// The statements of one save of voucher `number`, in the suite's dialect.
QStringList saveStatements(int number) {
    const QString numero = QString::number(number).rightJustified(8, QLatin1Char('0'));
    const QString id = QStringLiteral("0001") + numero + QLatin1Char('X');
    QStringList out;
    for (int line = 1; line <= kEntryLines; ++line) {
        out << QStringLiteral(
                   "INSERT INTO MV_ASIENTOS (Fecha,MES_OPERATIVO,UNegocio,[numero asiento],Cuenta,Secuencia,CABImporte,"
                   "[DEBE-HABER],Importe,Periodo,TC,Sucursal,Numero,Letra,Tipo_Reg,Detalle,Moneda,Cotizacion,IdCajas,"
                   "ChPropio,Vencimiento,FechaSubDiario,USUARIO_LOGEADO) VALUES ('05/03/2024',3,'  01',%1,'%2',%3,12500.5,"
                   "'%4',%5,'2024','  OP','0001','%6','X','1','Pago a proveedor %1','   1',1,'   1',-1,'04/04/2024',"
                   "'05/03/2024','operador')")
                   .arg(QString::number(number), QStringLiteral("1.1.%1").arg(line % 40, 2, 10, QLatin1Char('0')),
                        QString::number(line), line == 1 ? QStringLiteral("H") : QStringLiteral("D"),
                        QString::number(12500.5 / kEntryLines, 'f', 2), numero);
    }
    out << QStringLiteral("INSERT INTO V_MV_CPTE (TC,IDCOMPROBANTE,Fecha,Cuenta,Nombre,COMENTARIOS,Finalizada,Importe,UNegocio) "
                          "VALUES ('  OP','%1','05/03/2024','2.1.01','Proveedor de prueba SA','Orden de pago',-1,12500.5,'  01')")
               .arg(id);
    for (const char* action : {"A", "I"})
        out << QStringLiteral("INSERT INTO V_MV_CpteAcciones (TC,IdComprobante,Tipo_accion,FECHAHORA,Usuario,PC) "
                              "VALUES ('  OP','%1','%2','05/03/2024 10:30:15','operador','PC-CAJA-1')")
                   .arg(id, QLatin1String(action));
    out << QStringLiteral(" UPDATE V_TA_CPTE SET L_ULTIMO_NRO = %1 WHERE CODIGO = '  OP' AND TALONARIO=1").arg(number);
    return out;
}

// The same statements written for SQLite (dates in the stored form, a boolean as
// 1), each prepared once; a run binds the values of its voucher.
struct CApiStatements {
    explicit CApiStatements(sqlite3* db) : db(db) {
        begin = prepare("BEGIN IMMEDIATE");
        line = prepare(
            "INSERT INTO MV_ASIENTOS (Fecha,MES_OPERATIVO,UNegocio,[numero asiento],Cuenta,Secuencia,CABImporte,"
            "[DEBE-HABER],Importe,Periodo,TC,Sucursal,Numero,Letra,Tipo_Reg,Detalle,Moneda,Cotizacion,IdCajas,"
            "ChPropio,Vencimiento,FechaSubDiario,USUARIO_LOGEADO) VALUES ('2024-03-05 00:00:00',3,'  01',?1,?2,?3,"
            "12500.5,?4,?5,'2024','  OP','0001',?6,'X','1',?7,'   1',1,'   1',1,'2024-04-04 00:00:00',"
            "'2024-03-05 00:00:00','operador')");
        header = prepare(
            "INSERT INTO V_MV_CPTE (TC,IDCOMPROBANTE,Fecha,Cuenta,Nombre,COMENTARIOS,Finalizada,Importe,UNegocio) "
            "VALUES ('  OP',?1,'2024-03-05 00:00:00','2.1.01','Proveedor de prueba SA','Orden de pago',1,12500.5,'  01')");
        action = prepare(
            "INSERT INTO V_MV_CpteAcciones (TC,IdComprobante,Tipo_accion,FECHAHORA,Usuario,PC) "
            "VALUES ('  OP',?1,?2,'2024-03-05 10:30:15','operador','PC-CAJA-1')");
        book = prepare("UPDATE V_TA_CPTE SET L_ULTIMO_NRO = ?1 WHERE CODIGO = '  OP' AND TALONARIO=1");
        commit = prepare("COMMIT");
    }
    ~CApiStatements() {
        for (sqlite3_stmt* st : {begin, line, header, action, book, commit}) sqlite3_finalize(st);
    }
    CApiStatements(const CApiStatements&) = delete;
    CApiStatements& operator=(const CApiStatements&) = delete;

    // The texts that one save binds, made before it runs.
    struct Values {
        explicit Values(int number)
            : number(number), numero(QByteArray::number(number).rightJustified(8, '0')),
              id("0001" + numero + 'X'), detail("Pago a proveedor " + QByteArray::number(number)) {
            for (int line = 1; line <= kEntryLines; ++line)
                accounts.push_back("1.1." + QByteArray::number(line % 40).rightJustified(2, '0'));
        }
        int number;
        QByteArray numero, id, detail;
        std::vector<QByteArray> accounts;
    };

    void run(const Values& v) {
        step(begin);
        const double amount = std::round(12500.5 / kEntryLines * 100) / 100;
        for (int i = 1; i <= kEntryLines; ++i) {
            sqlite3_bind_int(line, 1, v.number);
            text(line, 2, v.accounts[i - 1]);
            sqlite3_bind_int(line, 3, i);
            sqlite3_bind_text(line, 4, i == 1 ? "H" : "D", 1, SQLITE_STATIC);
            sqlite3_bind_double(line, 5, amount);
            text(line, 6, v.numero);
            text(line, 7, v.detail);
            step(line);
        }
        text(header, 1, v.id);
        step(header);
        for (const char* a : {"A", "I"}) {
            text(action, 1, v.id);
            sqlite3_bind_text(action, 2, a, 1, SQLITE_STATIC);
            step(action);
        }
        sqlite3_bind_int(book, 1, v.number);
        step(book);
        step(commit);
    }

private:
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
        return st;
    }
    static void text(sqlite3_stmt* st, int i, const QByteArray& t) {
        sqlite3_bind_text(st, i, t.constData(), static_cast<int>(t.size()), SQLITE_STATIC);
    }
    void step(sqlite3_stmt* st) {
        check(sqlite3_step(st), db);
        sqlite3_reset(st);
    }

    sqlite3* db;
    sqlite3_stmt *begin, *line, *header, *action, *book, *commit;
};

// The four tables, with the engine's own settings on the C API side too.
class Fixture : public bench::EmbeddedDatabase {
public:
    Fixture() : EmbeddedDatabase(QString::fromUtf8(kSchema)) {
        check(sqlite3_exec(db(), "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON",
                           nullptr, nullptr, nullptr),
              db());
        connect();
    }

    int nextNumber() { return ++number_; }

private:
    int number_ = 0;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// The two sides in turn, one save of each per iteration, each writing a voucher of
// its own into the same tables; the figures are the ratios of their summed times.
void SideBySide(benchmark::State& state) {
    ado::Connection& cn = fixture().connection();
    CApiStatements statements(fixture().db());
    bench::InTurn sides({"stand_in", "capi"});
    for (auto _ : state) {
        QString script = QStringLiteral("BEGIN TRANSACTION \r\r");
        for (const QString& s : saveStatements(fixture().nextNumber())) script += QLatin1Char('\r') + s;
        script += QLatin1Char('\r');
        const CApiStatements::Values values(fixture().nextNumber());
        const double standIn = sides.time(0, [&] {
            cn.Execute(script);
            cn.Execute(QStringLiteral("COMMIT TRANSACTION"));
        });
        state.SetIterationTime(standIn + sides.time(1, [&] { statements.run(values); }));
    }
    if (!cn.Errors().isEmpty()) state.SkipWithError(cn.Errors().Item(0).Description.toStdString().c_str());
    sides.report(state);
}

struct BenchSchema : ado::tsql::SchemaInfo {
    QString columnType(const QString&, const QString& column) const override {
        return column.contains(QLatin1String("fecha"), Qt::CaseInsensitive) ? QStringLiteral("datetime")
                                                                           : QStringLiteral("varchar(20)");
    }
    QStringList columns(const QString&) const override { return {}; }
    quint64 generation() const override { return 1; }
};

// The save's statements for voucher `number`, as the transaction runner joins them.
QString saveScript(int number) {
    return QStringLiteral("BEGIN TRANSACTION \r\r\r") + saveStatements(number).join(QLatin1Char('\r'));
}

// A whole translation, as a script of a new shape costs it, against the engine's
// way (the shape found again, the new values taken out as parameters), in turn.
void Translation(benchmark::State& state) {
    const BenchSchema schema;
    bench::InTurn sides({"anew", "kept"});
    int number = 0;
    for (auto _ : state) {
        const QString anew = saveScript(++number), kept = saveScript(++number);
        const double whole = sides.time(0, [&] { benchmark::DoNotOptimize(ado::tsql::TranslateBatch(anew, schema)); });
        state.SetIterationTime(whole + sides.time(1, [&] {
            benchmark::DoNotOptimize(ado::tsql::TranslateForEngine(kept, schema));
        }));
    }
    sides.report(state);
}

BENCHMARK(SideBySide)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(Translation)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunBenchmarks(argc, argv, [] { fixture(); });
}
