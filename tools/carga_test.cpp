// The save under load: workstation processes saving at once on one database,
// workstations killed in the middle of a save, and every statement of a save's
// transaction failing in turn.
#include "tools/carga.h"

#include "app/db_test_fixture.h"
#include "app/configuracion.h"
#include "app/inicio.h"
#include "cost_centres/sentencias_ccosto.h"
#include "platform/ado/fallas_prueba.h"
#include "platform/vb/regional.h"
#include "posting/posting_db_test.h"
#include "testsupport/test_support.h"

#include <QElapsedTimer>
#include <QSet>
#include <functional>
#include <utility>
#include <gtest/gtest.h>
#include <iostream>

namespace {

using namespace ModMediosDePago;

QString Esquema() { return datatest::SourceText("db/schema.sql"); }

std::string Lineas(const QStringList& lineas) { return lineas.join(QLatin1Char('\n')).toStdString(); }

TEST(Carga, EightWorkstationsSaveEveryOrderOnceUnderItsOwnNumber) {
    testsupport::AppHome home;
    const carga::Base base = carga::CrearBase(home.path(), QStringLiteral("carga"), Esquema());
    const int puestos = 8;
    // 30 orders each keep the run short while the rest of the suite loads the
    // machine (the benchmark saves 100 each, with 8 and 32 workstations).
    const int ordenes = 30;
    const carga::Corrida c = carga::CorrerPuestos(base, QStringLiteral(MV_PUESTO), puestos, ordenes, 20, 90000);
    QStringList problemas;
    for (const QString& p : c.problemas)
        if (!p.contains(QLatin1String("El numero asignado es: "))) problemas << p;
    EXPECT_TRUE(problemas.isEmpty()) << Lineas(problemas);
    EXPECT_EQ(c.guardadas, puestos * ordenes);
    EXPECT_EQ(c.agotadas, 0);
    EXPECT_EQ(c.errores, 0);
    // A collision is resolved by the first renumbered attempt.
    EXPECT_LE(c.maxIntentos, 2);

    ado::Connection cn;
    cn.Open(base.CadenaConexion());
    const carga::Estado e = carga::Verificar(cn);
    EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
    EXPECT_EQ(e.comprobantes, c.guardadas);
    // What the workstations reported saved is what the database holds, once each.
    QStringList reportados = c.numeros;
    reportados.sort();
    QStringList guardados = e.numeros;
    guardados.sort();
    EXPECT_EQ(reportados, guardados);
    EXPECT_EQ(QSet<QString>(reportados.begin(), reportados.end()).size(), reportados.size());
    EXPECT_EQ(e.primero, 1);
    EXPECT_EQ(e.libro, e.ultimo + 1);
    std::cout << c.guardadas << " saves in " << c.milisegundos << " ms, " << c.reintentos << " renumbered\n";
}

TEST(Carga, WorkstationsKilledWhileSavingLeaveEveryOrderWholeOrAbsent) {
    testsupport::AppHome home;
    const carga::Base base = carga::CrearBase(home.path(), QStringLiteral("caidas"), Esquema());
    const carga::Caidas r = carga::CorrerCaidas(base, QStringLiteral(MV_PUESTO), 120, 2, 16);
    EXPECT_TRUE(r.estado.fallas.isEmpty()) << Lineas(r.estado.fallas);
    EXPECT_GE(r.grabaciones, 120);
    EXPECT_GT(r.muertes, 0);
    EXPECT_GT(r.estado.comprobantes, 0);
    std::cout << r.muertes << " kills, " << r.estado.comprobantes << " orders saved\n";
}

// One connection of the program to a database made for the load, as the
// payment window has it, and an operator who answers every box with OK.
class FallaDeSentencia : public ::testing::Test {
protected:
    void SetUp() override {
        postingtest::ResetProgramState();
        ModGlobal::ResetGlobalsCCosto();
        ModGlobal::SetCarpetaLogErrores(home_.path());
        vb::RegionalSettings::Set(vb::RegionalSettings());
        base_ = carga::CrearBase(home_.path(), QStringLiteral("fallas"), Esquema());
        datatest::ConnectAs(gDB(), ado::testing::TestDatabase{base_.nombre, base_.login, base_.clave, base_.Archivo()});
        admin_.Open(base_.CadenaConexion());
        ModGlobal::gUnidadNegocio = QStringLiteral("   1");
        ModGlobal::gUsuarioLogeado = base_.login;
        ModGlobal::gPuestoUsuario = QStringLiteral("PC1|MVCARGA");
        ModGlobal::CargarConfiguracion(home_.path() + QLatin1Char('/'));
    }

    void TearDown() override {
        ado::testing::QuitarFalla();
        admin_.Close();
        ModGlobal::ResetGlobalsCCosto();
        postingtest::ResetProgramState();
        ModGlobal::SetCarpetaLogErrores(QString());
    }

    // What a save writes, table by table, and where the receipt book stands.
    QList<QVariantList> Escrito() {
        QList<QVariantList> filas;
        for (const char* tabla : {"MV_ASIENTOS", "V_MV_CPTE", "MV_ASIENTOSCCOSTO", "V_MV_CpteAcciones", "V_MV_CTROL_CPTE"})
            filas.append(datatest::QueryRows(admin_, QStringLiteral("SELECT '%1', COUNT(*) FROM %1").arg(QLatin1String(tabla))));
        filas.append(datatest::QueryRows(admin_, QStringLiteral("SELECT X_ULTIMO_NRO FROM V_TA_CPTE")));
        return filas;
    }

    static FilaPagos Fila(std::initializer_list<std::pair<int, const char*>> celdas) {
        FilaPagos fila;
        for (int i = 0; i < kColumnasGrillaPagos; ++i) fila.append(QString());
        for (const auto& [columna, texto] : celdas) fila[columna] = QString::fromUtf8(texto);
        return fila;
    }

    testsupport::AppHome home_;
    vb::ScriptedOperator operator_;
    carga::Base base_;
    ado::Connection admin_;
};

TEST_F(FallaDeSentencia, EachStatementOfTheTransactionFailingInTurnLeavesNothingOfTheOrder) {
    // Every kind of row, and a supplier split over three cost centres.
    const carga::Orden orden{
        QStringLiteral("2.1.01.003"),
        QStringLiteral("Transportes Andinos S.A."),
        QStringLiteral("Pago de fletes"),
        {Fila({{kColCpte, "CAJA"}, {kColImporte, "600,10"}}),
         Fila({{kColCpte, "CH3"}, {kColCodBanco, "7"}, {kColSerie, "A"}, {kColNumero, "123"},
               {kColVencimiento, "15/06/2025"}, {kColImporte, "300"}, {kColClearing, "2"},
               {kColAuxCuentaOrigen, "1.3.01.001"}}),
         Fila({{kColCpte, "RGAN"}, {kColImporte, "99,90"}}), Fila({{kColCpte, "GAL"}, {kColImporte, "1000"}})}};
    carga::Puesto v;

    // The statements of one whole save, counted on a save that succeeds.
    ado::testing::FallarSentencia(0);
    const carga::Resultado primero = carga::GrabarOrden(v, orden, {});
    const int sentencias = ado::testing::SentenciasContadas();
    ado::testing::QuitarFalla();
    ASSERT_EQ(primero.resultado, QStringLiteral("guardado"));
    // BEGIN, the book, four payment lines and the supplier's, the header, cost
    // centres, the audit row, COMMIT.
    ASSERT_GE(sentencias, 12);

    for (int k = 1; k <= sentencias; ++k) {
        SCOPED_TRACE(k);
        // Any failure: reported, the order stays in the window, nothing written.
        {
            const QList<QVariantList> antes = Escrito();
            const int mostrados = operator_.shown().size();
            ado::testing::FallarSentencia(k);
            const carga::Resultado r = carga::GrabarOrden(v, orden, {});
            ado::testing::QuitarFalla();
            EXPECT_TRUE(ado::testing::FallaOcurrida());
            EXPECT_EQ(r.resultado, QStringLiteral("error"));
            EXPECT_EQ(r.intentos, 1);
            EXPECT_EQ(Escrito(), antes);
            ASSERT_EQ(operator_.shown().size(), mostrados + 1);
            EXPECT_EQ(operator_.shown().last().title, QStringLiteral("Aviso al Operador!"));
            EXPECT_TRUE(operator_.shown().last().prompt.startsWith(
                QStringLiteral("50000 : Statement %1 of the transaction failed").arg(k)));
            EXPECT_EQ(v.txtFields.Texto(QStringLiteral("CABCUENTA")), orden.cuenta);
            EXPECT_EQ(v.Filas.size(), orden.filas.size());
        }
        // A duplicate key: renumbered and saved once by the next attempt.
        {
            const int comprobantes = carga::Verificar(admin_).comprobantes;
            ado::testing::FallarSentencia(k, 2627);
            const carga::Resultado r = carga::GrabarOrden(v, orden, {});
            ado::testing::QuitarFalla();
            EXPECT_EQ(r.resultado, QStringLiteral("guardado"));
            EXPECT_EQ(r.intentos, 2);
            const carga::Estado e = carga::Verificar(admin_);
            EXPECT_TRUE(e.fallas.isEmpty()) << Lineas(e.fallas);
            EXPECT_EQ(e.comprobantes, comprobantes + 1);
            EXPECT_TRUE(e.numeros.contains(r.numero));
        }
    }
}

TEST_F(FallaDeSentencia, AWaitForAnotherWorkstationsLockEndsWithTheCommandTimeoutAndIsReported) {
    const carga::Orden orden{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                             QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}})}};
    carga::Puesto v;
    const QList<QVariantList> antes = Escrito();
    // Another workstation holds the database's write lock for longer than the
    // command time-out.
    admin_.Execute(QStringLiteral("BEGIN TRANSACTION"));
    admin_.Execute(QStringLiteral("UPDATE V_TA_CPTE SET TALONARIO = TALONARIO"));
    gDB().gCnn.setCommandTimeout(1);
    QElapsedTimer reloj;
    reloj.start();
    const carga::Resultado r = carga::GrabarOrden(v, orden, {});
    const qint64 ms = reloj.elapsed();
    admin_.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
    EXPECT_EQ(r.resultado, QStringLiteral("error"));
    EXPECT_LT(ms, 10000);
    ASSERT_FALSE(operator_.shown().isEmpty());
    EXPECT_EQ(operator_.shown().last().prompt, QStringLiteral("1222 : Lock request time out period exceeded.\r\n"));
    EXPECT_EQ(Escrito(), antes);
    // Once the lock is free the same order saves.
    EXPECT_EQ(carga::GrabarOrden(v, orden, {}).resultado, QStringLiteral("guardado"));
}

// A renumbered attempt saves inside the transaction that holds the receipt
// book: when that transaction's commit fails, the order is not saved.
TEST_F(FallaDeSentencia, ARenumberedOrderWhoseHeldBookDoesNotCommitIsNotSaved) {
    // Runs `alSegundo` when the renumbered attempt starts.
    struct Puesto : carga::Puesto {
        std::function<void()> alSegundo;
        void MostrarTotal(const QString& total) override {
            carga::Puesto::MostrarTotal(total);
            if (grabando && !guardado && intentos == 2 && alSegundo) std::exchange(alSegundo, nullptr)();
        }
    } v;
    const carga::Orden orden{QStringLiteral("2.1.01.001"), QStringLiteral("Distribuidora del Litoral S.A."),
                             QStringLiteral("Pago"), {Fila({{kColCpte, "CAJA"}, {kColImporte, "150"}})}};

    // The statements from the start of the renumbered attempt to the book's commit.
    ado::testing::FallarSentencia(1, 2627);
    v.alSegundo = [] { ado::testing::FallarSentencia(0); };
    ASSERT_EQ(carga::GrabarOrden(v, orden, {}).resultado, QStringLiteral("guardado"));
    const int hastaCommit = ado::testing::SentenciasContadas();
    ado::testing::QuitarFalla();

    const QList<QVariantList> antes = Escrito();
    const int mostrados = operator_.shown().size();
    ado::testing::FallarSentencia(1, 2627);
    v.alSegundo = [hastaCommit] { ado::testing::FallarSentencia(hastaCommit); };
    const carga::Resultado r = carga::GrabarOrden(v, orden, {});
    ado::testing::QuitarFalla();
    EXPECT_TRUE(ado::testing::FallaOcurrida());
    EXPECT_EQ(r.resultado, QStringLiteral("error"));
    EXPECT_EQ(r.intentos, 2);
    EXPECT_EQ(Escrito(), antes);
    // The failed commit is told; no number is announced.
    ASSERT_EQ(operator_.shown().size(), mostrados + 1);
    EXPECT_EQ(operator_.shown().last().title, QStringLiteral("Aviso al Operador!"));
    EXPECT_TRUE(operator_.shown().last().prompt.startsWith(
        QStringLiteral("50000 : Statement %1 of the transaction failed").arg(hastaCommit)));
}

}  // namespace
