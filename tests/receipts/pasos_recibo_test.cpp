// The receipt builder's failure handling: which failures pass silently, what
// the operator's answers do, and what a stop or a skipped step leaves behind.
#include "receipts/pasos_recibo.h"
#include "platform/vb/testing/scripted_operator.h"
#include "app/testing/seams.h"

#include "receipts/recibos_test_fixture.h"

#include <optional>

namespace {

using recibostest::Fila;
using recibostest::RecibosTest;

const QString kRutina = QStringLiteral("GeneraAuxiliarRecibo_PagoCobranza");

TEST(PasosReciboTest, AnswersAndSilentNumbers) {
    enum class Fin { Completo, Salteado, Detenido };
    struct Caso {
        const char* caso;
        std::vector<long> errores;  // what the step throws on each run; 0 = it completes
        std::initializer_list<int> respuestas;
        int corridas;
        int cuadros;
        Fin fin;
    };
    const Caso casos[] = {
        {"401 passes over silently", {401}, {}, 1, 0, Fin::Salteado},
        {"a rejected command passes over silently", {-2147217900}, {}, 1, 0, Fin::Salteado},
        {"Ignore goes on", {13}, {vb::vbIgnore}, 1, 1, Fin::Salteado},
        {"Retry runs the step again", {13, 0}, {vb::vbRetry}, 2, 1, Fin::Completo},
        {"three retries, then Abort", {13, 13, 13, 13}, {vb::vbRetry, vb::vbRetry, vb::vbRetry, vb::vbAbort}, 4, 4,
         Fin::Detenido},
        {"a retried step that now fails with 401 passes over", {13, 401}, {vb::vbRetry}, 2, 1, Fin::Salteado},
        {"any other answer stops", {6}, {vb::vbCancel}, 1, 1, Fin::Detenido},
        {"a step without failure", {0}, {}, 1, 0, Fin::Completo},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        testsupport::AppHome home;
        ModGlobal::testing::SetCarpetaLogErrores(home.path());
        vb::testing::ScriptedOperator operador;
        operador.answers(c.respuestas);
        int corridas = 0;
        const IMP_Recibos::PasosRecibo paso(kRutina);
        std::optional<Fin> fin;
        try {
            fin = paso([&] {
                const long numero = c.errores[static_cast<size_t>(corridas++)];
                if (numero != 0) throw vb::VbError(numero, QStringLiteral("falla de prueba"));
            })
                      ? Fin::Completo
                      : Fin::Salteado;
        } catch (const IMP_Recibos::PasosRecibo::Abandono&) {
            fin = Fin::Detenido;
        }
        EXPECT_EQ(corridas, c.corridas);
        EXPECT_EQ(*fin, c.fin);
        ASSERT_EQ(operador.shown().size(), c.cuadros);
        for (const vb::ShownBox& cuadro : operador.shown()) {
            EXPECT_TRUE(cuadro.prompt.startsWith(QStringLiteral("Ha ocurrido el Siguiente Error (")));
            EXPECT_TRUE(cuadro.title.contains(kRutina));
        }
        ModGlobal::testing::SetCarpetaLogErrores(QString());
    }
}

// Receipt rows that the database refuses: a cheque row and every blank row
// are rejected as commands; a card row fails otherwise.
class RecibosConRechazosTest : public RecibosTest {
protected:
    RecibosConRechazosTest()
        : RecibosTest(QStringLiteral(
              "CREATE TRIGGER TR_AUX_RECHAZO BEFORE INSERT ON AUX_MV_CPTE\n"
              "  WHEN NEW.COLUMNA4 IN ('Cheques de terceros', '  ')\n"
              "  BEGIN SELECT json('no es json'); END;\n"
              "CREATE TRIGGER TR_AUX_FALLA BEFORE INSERT ON AUX_MV_CPTE\n"
              "  WHEN NEW.COLUMNA4 = 'Tarjeta Visa(Propio)'\n"
              "  BEGIN SELECT RAISE(ABORT, 'fila rechazada'); END;\n")) {}
};

TEST_F(RecibosConRechazosTest, RejectedRowsAndBlankRowsAreMissingWithoutAWord) {
    Linea("1101001", "1");
    Linea("1101002", "2");
    Linea("1101001", "3");
    const QStringList formulas = Generar(QStringLiteral("OPG"), recibostest::kProveedor, 1, 8);
    const std::vector<Fila> filas = Filas();
    ASSERT_EQ(filas.size(), 2u);
    EXPECT_EQ(filas[0].columna(8), "1,00");
    EXPECT_EQ(filas[1].columna(8), "3,00");
    EXPECT_TRUE(operator_.shown().isEmpty());
    EXPECT_EQ(formulas.size(), 12);
    EXPECT_EQ(Formula(formulas, "Prm_ImporteMP"), "6,00");  // the total keeps what it summed
}

TEST_F(RecibosConRechazosTest, TheOperatorDecidesAfterAFailedRowSave) {
    struct Caso {
        const char* caso;
        std::initializer_list<int> respuestas;
        QStringList importes;  // COLUMNA8 of the rows written
        int cuadros;
        int formulas;
    };
    const Caso casos[] = {
        {"Abort keeps the rows saved so far", {vb::vbAbort}, {"1,00", "2,00", "3,00"}, 1, 1},
        {"Retry, then Abort", {vb::vbRetry, vb::vbAbort}, {"1,00", "2,00", "3,00"}, 2, 1},
        {"Ignore drops the row and goes on", {vb::vbIgnore}, {"1,00", "2,00", "3,00", "5,00"}, 1, 12},
    };
    for (const char* importe : {"1", "2", "3"}) Linea("1101001", QString::fromLatin1(importe));
    Linea("1104001", "4");
    Linea("1101001", "5");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        vb::testing::ScriptedOperator operador;
        operador.answers(c.respuestas);
        const QStringList formulas = Generar();
        QStringList importes;
        for (const Fila& f : Filas()) importes << f.columna(8);
        EXPECT_EQ(importes, c.importes);
        EXPECT_EQ(operador.shown().size(), c.cuadros);
        EXPECT_EQ(formulas.size(), c.formulas);
    }
}

// While the operator reads the error of a refused row, another workstation
// saves: no write transaction of the builder is open behind the box.
TEST_F(RecibosConRechazosTest, NoBoxWaitsWhileTheBuilderHoldsTheWriteLock) {
    for (const char* importe : {"1", "2", "3"}) Linea("1101001", QString::fromLatin1(importe));
    Linea("1104001", "4");
    Linea("1101001", "5");
    QStringList otroPuesto;  // what another workstation's write met at each box
    const vb::BoxFilter mientras([&](const vb::ShownBox&) {
        ado::Connection otro;
        otro.Open(db_.connectionString());
        otro.setCommandTimeout(1);
        try {
            otro.Execute(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = VALOR"));
            otroPuesto << QStringLiteral("grabado");
        } catch (const vb::VbError& e) {
            otroPuesto << e.Description;
        }
        otro.Close();
        return true;
    });
    operator_.answers({vb::vbIgnore});
    const QStringList formulas = Generar();
    EXPECT_EQ(otroPuesto, QStringList{QStringLiteral("grabado")});
    // The operator's answer acts as before: the refused row is left out.
    QStringList importes;
    for (const Fila& f : Filas()) importes << f.columna(8);
    EXPECT_EQ(importes, (QStringList{"1,00", "2,00", "3,00", "5,00"}));
    EXPECT_EQ(formulas.size(), 12);
}

TEST_F(RecibosTest, AStepAnsweredIgnoreLeavesItsColumnOrFormulaEmpty) {
    // Money texts cannot be made with a negative number of decimals: every
    // money column and money formula fails, and each is answered Ignore.
    ModGlobal::gCantidadDecimales = QStringLiteral("-5");
    operator_.fallback(vb::vbIgnore);
    Aplicacion("FC", "0001", "00000010", "A", "30");
    Linea("1101001", "30", {{"Detalle", "'Pago'"}});

    const QStringList formulas = Generar();

    const std::vector<Fila> filas = Filas();
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0].columna(2), "FC-000100000010A");
    EXPECT_EQ(filas[0].columna(3), "<null>");
    EXPECT_EQ(filas[0].columna(8), "30,00");
    EXPECT_FALSE(operator_.shown().isEmpty());
    ASSERT_EQ(formulas.size(), 12);
    for (int i : {1, 2, 3, 5, 6, 7, 8, 9, 10}) EXPECT_EQ(formulas[i], "") << i;
    EXPECT_EQ(formulas[4], "Prm_ImporteEnLetras = 'Treinta Pesos Con 00/100'");
    EXPECT_EQ(formulas[11], "Prm_Concepto = 'Pago'");
}

}  // namespace
