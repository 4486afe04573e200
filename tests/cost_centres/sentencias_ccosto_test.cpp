// The MV_ASIENTOSCCOSTO statement, the last-first join, the position lookup and
// the reading of a statement back into its values.
#include "cost_centres/sentencias_ccosto.h"
#include "platform/vb/testing/regional.h"

#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"
#include "testsupport/test_support.h"

#include <gtest/gtest.h>

namespace {

using ModCCosto::FilaCCosto;

// A split row whose entry number and sequence hold placeholder text and whose key month is 0; its
// percentage and amount use a comma, the decimal separator SetUp installs.
FilaCCosto Fila() {
    return {{QStringLiteral("2025"), 0, QStringLiteral("PG"), QStringLiteral("@@@@9999"), QStringLiteral("5.1"),
             QStringLiteral("D"), QStringLiteral("@@@@8888")},
            QStringLiteral("   1"),
            QStringLiteral("15/02/2025"),
            QStringLiteral("A1"),
            QStringLiteral("33,3333"),
            QStringLiteral("12,50")};
}

// Each test runs with a comma as the decimal separator, so numbers that come out with a point show
// they were read under the regional setting; TearDown restores the regional settings.
class SentenciasTest : public ::testing::Test {
protected:
    void SetUp() override {
        vb::RegionalSettings regional;
        regional.decimalSeparator = QLatin1Char(',');
        vb::RegionalSettings::Set(regional);
    }
    void TearDown() override { vb::testing::ResetRegionalSettings(); }
};

TEST_F(SentenciasTest, StatementWritesTheTwelveColumnsWithPlaceholdersBareAndNumbersWithAPoint) {
    // Text values go in quotes, the placeholders and numbers go bare. The month is 2 although the
    // key's is 0, so it comes from the date; '33,3333' becomes 33.3333 and '12,50' becomes 12.5.
    EXPECT_EQ(ModCCosto::SentenciaCCosto(Fila()),
              QStringLiteral("INSERT INTO MV_ASIENTOSCCOSTO (PERIODO,[NUMERO ASIENTO],[DEBE-HABER],Tipo_Reg,Moneda,Fecha,"
                             "MES_OPERATIVO,CUENTA,SECUENCIA,CCosto,Porcentaje,Importe) VALUES ('2025',@@@@9999,'D',"
                             "'PG','   1','15/02/2025',2,'5.1',@@@@8888,'A1',33.3333,12.5)"));
}

TEST_F(SentenciasTest, TheMonthOfTheEntryLineWinsOverTheMonthOfTheDate) {
    // With month 7 set, the unreadable date is not read for its month and nothing is raised,
    // unlike the type-mismatch test below, where month 0 forces the date to be read.
    FilaCCosto fila = Fila();
    fila.clave.mesOperativo = 7;
    fila.fecha = QStringLiteral("sin fecha");
    EXPECT_TRUE(ModCCosto::SentenciaCCosto(fila).contains(QStringLiteral("'sin fecha',7,'5.1',")));
}

// The split rows of a line are found, and joined, by the same seven keys.
TEST_F(SentenciasTest, TheKeysOfALinePickAndJoinItsSplitRows) {
    const ModCCosto::ClaveLineaAsiento clave{QStringLiteral("2026"), 6, QStringLiteral("OP"), QStringLiteral("3"),
                                             QStringLiteral("2.1.01.003"), QStringLiteral("D"), QStringLiteral("1")};
    // The condition follows the key's order: text parts quoted, month, entry number and sequence
    // bare.
    EXPECT_EQ(ModCCosto::CondicionFilasDeLinea(clave),
              QStringLiteral("PERIODO = '2026' AND MES_OPERATIVO = 6 AND TIPO_REG = 'OP' AND [NUMERO ASIENTO] = 3 AND "
                             "CUENTA = '2.1.01.003' AND [DEBE-HABER] = 'D' AND SECUENCIA = 1"));
    ModCCosto::ClaveLineaAsiento sinLado = clave;
    // With the side cleared and false passed, the condition ends at CUENTA, leaving out both side
    // and sequence.
    sinLado.debeHaber.clear();
    EXPECT_EQ(ModCCosto::CondicionFilasDeLinea(sinLado, false),
              QStringLiteral("PERIODO = '2026' AND MES_OPERATIVO = 6 AND TIPO_REG = 'OP' AND [NUMERO ASIENTO] = 3 AND "
                             "CUENTA = '2.1.01.003'"));
    EXPECT_EQ(ModCCosto::UnionConLineaAsiento(QStringLiteral("C"), QStringLiteral("A")),
              QStringLiteral("C.PERIODO = A.PERIODO AND C.MES_OPERATIVO = A.MES_OPERATIVO AND C.TIPO_REG = A.TIPO_REG "
                             "AND C.[NUMERO ASIENTO] = A.[NUMERO ASIENTO] AND C.CUENTA = A.CUENTA AND "
                             "C.[DEBE-HABER] = A.[DEBE-HABER] AND C.SECUENCIA = A.SECUENCIA"));
}

TEST_F(SentenciasTest, QuotedValuesCannotLeaveTheirQuotes) {
    FilaCCosto fila = Fila();
    // A quote inside a value is doubled, so the value stays within its own quotes.
    fila.ccosto = QStringLiteral("A'1");
    EXPECT_TRUE(ModCCosto::SentenciaCCosto(fila).contains(QStringLiteral(",'A''1',")));
}

TEST_F(SentenciasTest, ADateThatCannotBeReadRaisesTypeMismatch) {
    FilaCCosto fila = Fila();
    // Month 0 makes the date the month's source, and text that is not a date raises
    // vb::kTypeMismatch.
    fila.fecha = QStringLiteral("sin fecha");
    try {
        ModCCosto::SentenciaCCosto(fila);
        FAIL() << "no error";
    } catch (const vb::VbError& error) {
        EXPECT_EQ(error.Number, vb::kTypeMismatch);
    }
}

TEST_F(SentenciasTest, JoinPutsTheLastStatementFirstEachEndingInCrLf) {
    // Three statements come back as C, B, A, each ended by CR LF; an empty list gives an empty
    // QString.
    EXPECT_EQ(ModCCosto::UnirUltimaPrimero({"A", "B", "C"}), QStringLiteral("C\r\nB\r\nA\r\n"));
    EXPECT_EQ(ModCCosto::UnirUltimaPrimero({}), QString());
}

TEST_F(SentenciasTest, PositionLookup) {
    struct Caso {
        const char* texto;
        const char* buscado;
        int posicion;
    };
    // Items are compared ignoring case and surrounding blanks, counting from 1. The last item is
    // never compared, so an unfound name returns the item count: 'z' in 'a,b,c' gives 3; 'a,b,'
    // gives 2; empty text gives 0.
    const Caso casos[] = {
        {"PERIODO, [NUMERO ASIENTO] ,CCosto,Porcentaje", "ccosto", 3},
        {"PERIODO,[NUMERO ASIENTO]", "[numero asiento]", 2},
        {"a,b,c", "a", 1},
        {"a,b,c", "z", 3},    // the last item is not compared
        {"a,b,", "z", 2},     // a list ending with the separator: its number of items
        {"", "a", 0},
        {"solo", "otro", 1},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ModCCosto::PosicionEnLista(QString::fromLatin1(c.texto), QString::fromLatin1(c.buscado),
                                             QStringLiteral(",")),
                  c.posicion)
            << c.texto << " / " << c.buscado;
}

TEST_F(SentenciasTest, AStatementIsReadBackIntoItsValues) {
    // ValorDeColumna finds a value by column name in any case, returning it unquoted as the
    // statement wrote it: the point in the percentage, the placeholder's bare text.
    const auto partes = ModCCosto::PartirSentencia(QStringLiteral("\n") + ModCCosto::SentenciaCCosto(Fila()));
    EXPECT_EQ(ModCCosto::ValorDeColumna(partes, QStringLiteral("ccosto")), QStringLiteral("A1"));
    EXPECT_EQ(ModCCosto::ValorDeColumna(partes, QStringLiteral("Porcentaje")), QStringLiteral("33.3333"));
    EXPECT_EQ(ModCCosto::ValorDeColumna(partes, QStringLiteral("[numero asiento]")), QStringLiteral("@@@@9999"));
}

}  // namespace
