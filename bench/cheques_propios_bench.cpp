// The issued-own-cheque lookup of the payment grid's cheque cell and of the save
// (ast::ExisteChequeFirmado) on an account that has issued many own cheques:
// MV_ASIENTOS holds Arg own cheques of the account ("A-1" up), as many lines of
// other accounts, and the lookup asks for a cheque that was never issued, so
// that every own cheque of the account is read and compared.
//   Lookup     the lookup as it runs: every own cheque of the account read and
//              each compared by its reading (letters and digits folded);
//   Narrowed   for comparison, the statement the lookup used before, narrowed by
//              the number's digits (LIKE '%digits%'), its few rows read.
// The two in turn on the program's connection (counters lookup_us, narrowed_us
// and lookup_ratio: the lookup's time over the narrowed read's).
#include "bench_support.h"
#include "data/db_dll.h"
#include "payment_means/bancos_cheques.h"
#include "platform/vb/interaction.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <iostream>

namespace {

const QString kCuenta = QStringLiteral("1102003");

QString Esquema() {
    QFile f(QStringLiteral(MV_SOURCE_DIR "/db/schema.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A database whose account has issued `cheques` own cheques, beside as many lines
// of other accounts; the program's connection open on it.
void Preparar(bench::EmbeddedDatabase& base, int cheques) {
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
    base.connect();
}

long LeerAngosto(const QString& numero) {
    ado::Recordset rs;
    QString sql = QStringLiteral("SELECT NroComprobanteBancario FROM V_ChequesFirmados  with(nolock)  Where CUENTA = '") +
                  kCuenta + QStringLiteral("' and NroComprobanteBancario LIKE '%") + numero + QStringLiteral("%'");
    gDB().AbrirRecordset(sql, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, -1, true);
    long filas = 0;
    for (; !rs.Eof(); rs.MoveNext(), ++filas) benchmark::DoNotOptimize(rs.value(0));
    gDB().CierraRecordset(rs);
    return filas;
}

void BM_Lookup(benchmark::State& state) {
    const int cheques = static_cast<int>(state.range(0));
    bench::EmbeddedDatabase base(Esquema());
    Preparar(base, cheques);
    gDB().gCnn.Open(base.connection().ConnectionString());
    // Never issued: every own cheque of the account is compared.
    const QString numero = QString::number(cheques + 1);
    bench::InTurn lados({"lookup", "narrowed"});
    for (auto _ : state) {
        double total = 0;
        total += lados.time(0, [&] {
            if (ast::ExisteChequeFirmado(kCuenta, {QStringLiteral("A"), numero})) state.SkipWithError("found");
        });
        total += lados.time(1, [&] { benchmark::DoNotOptimize(LeerAngosto(numero)); });
        state.SetIterationTime(total);
    }
    gDB().gCnn.Close();
    state.counters["own_cheques"] = cheques;
    lados.report(state);
}

BENCHMARK(BM_Lookup)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    vb::SetMsgBoxHandler([](const QString& texto, int, const QString& titulo) {
        std::cerr << titulo.toStdString() << ": " << texto.toStdString() << '\n';
        return int(vb::vbOK);
    });
    return bench::RunBenchmarks(argc, argv, [] {});
}
