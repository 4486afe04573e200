// The receipt-book selection and the next free voucher number.
#include "app/acceso.h"
#include "posting/numeracion.h"
#include "posting/posting_db_test.h"

namespace {

using postingtest::Libro;

// In/out arguments for the numbering procedures: each call receives these fields by reference and
// rewrites them, and the tests read the proposal back from them.
struct Propuesta {
    QString sucursal;
    QString numero;
    QString letra;
    bool modifica = false;
    QString hasta;
};

class ProximoNumero : public postingtest::DatabaseTest {
protected:
    // Seeds the branch and letter from the arguments, the number empty and the book's end at
    // "99999999", so each value the test checks is one the procedure wrote; the date and business
    // unit default to empty.
    Propuesta Seleccion(const char* tc, const char* sucursal, const char* letra, const char* fecha = "",
                        const char* unidad = "") {
        Propuesta p{QLatin1String(sucursal), QString(), QLatin1String(letra), false, QStringLiteral("99999999")};
        ast::Obtener_Nro_Comprobante_Contable(QLatin1String(tc), p.sucursal, p.numero, p.letra, p.modifica,
                                              QLatin1String(fecha), QLatin1String(unidad), p.hasta);
        return p;
    }
    // Starts with no branch or number and letter "X" by default, so the proposal comes only from
    // the books and the number search.
    Propuesta Proximo(const char* tc, const char* letra = "X") {
        Propuesta p{QString(), QString(), QLatin1String(letra), false, QString()};
        ast::Obtener_Nro_Comprobante(QLatin1String(tc), p.sucursal, p.numero, p.letra, p.modifica, true, QString(),
                                     QString());
        return p;
    }
};

// The last number 0 yields "00000001", and 57 yields 57 itself. The book's branch 3 comes back as
// "0003", its end 500 as "00000500", and Modificanumeracion = 1 as modifica true.
TEST_F(ProximoNumero, ProposesTheBookNextNumberItself) {
    const struct {
        QVariant ultimo;
        const char* numero;
    } casos[] = {{0, "00000001"}, {57, "00000057"}};
    for (const auto& c : casos) {
        // Clears the previous case's book so that only the book just added can answer.
        Exec(QStringLiteral("DELETE FROM V_TA_CPTE"));
        AddLibro({QStringLiteral(" OPG"), 4, QStringLiteral("X"), 3, 1, 500, c.ultimo,
                  QStringLiteral(", Modificanumeracion = 1")});
        const Propuesta p = Seleccion("OPG", "", "X");
        EXPECT_EQ(p.numero, QLatin1String(c.numero));
        EXPECT_EQ(p.sucursal, QStringLiteral("0003"));
        EXPECT_EQ(p.letra, QStringLiteral("X"));
        EXPECT_EQ(p.hasta, QStringLiteral("00000500"));
        EXPECT_TRUE(p.modifica);
        EXPECT_EQ(ast::gTalonario, 4);
    }
}

// Book 1 (1..100, last 100) is at its end and is skipped, so book 2 gives 150 without a box;
// raising book 2's last to its end 200 leaves no book.
TEST_F(ProximoNumero, SkipsUsedUpBooksAndWarnsWhenAllAre) {
    AddLibro({QStringLiteral(" OPG"), 1, QStringLiteral("X"), 1, 1, 100, 100, QString()});
    AddLibro({QStringLiteral(" OPG"), 2, QStringLiteral("X"), 1, 101, 200, 150, QString()});
    EXPECT_EQ(Seleccion("OPG", "", "X").numero, QStringLiteral("00000150"));
    EXPECT_EQ(ast::gTalonario, 2);
    EXPECT_TRUE(operator_.shown().isEmpty());

    Exec(QStringLiteral("UPDATE V_TA_CPTE SET X_ULTIMO_NRO = 200 WHERE TALONARIO = 2"));
    // A marker value: the check below shows that a failed selection leaves the chosen book
    // untouched.
    ast::gTalonario = 9;
    const Propuesta p = Seleccion("OPG", "", "X");
    EXPECT_EQ(p.numero, QString());
    EXPECT_EQ(ast::gTalonario, 9);
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown()[0].prompt,
              QStringLiteral("Todos los talonarios del comprobante OPG se encuentran utilizados, debe dar de alta un "
                             "nuevo talonario para el comprobante OPG"));
}

// With no book, the fallback is unpadded ("1", "1") and the asked-for letter A is replaced.
TEST_F(ProximoNumero, TypeWithoutBooksGetsOneOneX) {
    const Propuesta p = Seleccion("OPG", "", "A");
    EXPECT_EQ(p.sucursal, QStringLiteral("1"));
    EXPECT_EQ(p.numero, QStringLiteral("1"));
    EXPECT_EQ(p.letra, QStringLiteral("X"));
}

// Types are stored right-aligned in four characters ("  FC") while callers pass the bare type;
// both FC books list only letter A.
TEST_F(ProximoNumero, BranchAndLetterRules) {
    AddLibro({QStringLiteral("  FC"), 1, QStringLiteral("A"), 1, 1, 100, 10, QStringLiteral(", Letras = 'A'")});
    AddLibro({QStringLiteral("  FC"), 2, QStringLiteral("A"), 2, 1, 100, 20, QStringLiteral(", Letras = 'A'")});
    // Branch "0002" matches book 2 (last 20); with no branch, book 1 answers with 10.
    EXPECT_EQ(Seleccion("FC", "0002", "A").numero, QStringLiteral("00000020"));
    EXPECT_EQ(Seleccion("FC", "", "A").numero, QStringLiteral("00000010"));
    // A starred branch that no book has drops the filter; "FC" then still wants its branch.
    EXPECT_EQ(Seleccion("FC", "*0009", "A").numero, QString());
    AddLibro({QStringLiteral("  NC"), 1, QStringLiteral("A"), 1, 1, 100, 30, QStringLiteral(", Letras = 'A'")});
    EXPECT_EQ(Seleccion("NC", "*0009", "A").numero, QStringLiteral("00000030"));
    // A starred branch and letter together filter on the branch alone.
    EXPECT_EQ(Seleccion("FC", "*2", "*A").numero, QStringLiteral("00000020"));
    // A letter the book does not list becomes the book's first letter, except for "OT".
    EXPECT_EQ(Seleccion("FC", "", "B").letra, QStringLiteral("A"));
    // The OT book keeps its numbers under letter B although Letras lists only A, and B is kept.
    AddLibro({QStringLiteral("  OT"), 1, QStringLiteral("B"), 1, 1, 100, 5, QStringLiteral(", Letras = 'A'")});
    const Propuesta ot = Seleccion("OT", "", "B");
    EXPECT_EQ(ot.letra, QStringLiteral("B"));
    EXPECT_EQ(ot.numero, QStringLiteral("00000005"));
}

// The logged user's row gives branch "0002" and letter A, overriding the empty branch and the
// letter X the caller passes; book 2 is the one with branch 2.
TEST_F(ProximoNumero, UserDefaultsBranchAndLetter) {
    ModGlobal::gUsuarioLogeado = QStringLiteral("ana");
    Exec(QStringLiteral("INSERT INTO TA_USUARIOS (NOMBRE, sucot, letot) VALUES ('ana', '0002', 'A')"));
    AddLibro({QStringLiteral("  FC"), 1, QStringLiteral("A"), 1, 1, 100, 10, QStringLiteral(", Letras = 'A'")});
    Exec(QStringLiteral("UPDATE V_TA_CPTE SET A_SUC_DEFAULT = 1"));
    AddLibro({QStringLiteral("  FC"), 2, QStringLiteral("A"), 2, 1, 100, 20, QStringLiteral(", Letras = 'A'")});
    const Propuesta p = Seleccion("FC", "", "X");
    EXPECT_EQ(p.sucursal, QStringLiteral("0002"));
    EXPECT_EQ(p.numero, QStringLiteral("00000020"));
    EXPECT_EQ(p.letra, QStringLiteral("A"));
}

// Units are stored padded ("   7", "   8"); unit 8 picks book 2 (20), and unit 5, matching none,
// falls back to all books, where book 1 gives 10.
TEST_F(ProximoNumero, BusinessUnitFallsBackToEveryBook) {
    AddLibro({QStringLiteral(" OPG"), 1, QStringLiteral("X"), 1, 1, 100, 10, QStringLiteral(", UNEGOCIO = '   7'")});
    AddLibro({QStringLiteral(" OPG"), 2, QStringLiteral("X"), 1, 1, 100, 20, QStringLiteral(", UNEGOCIO = '   8'")});
    EXPECT_EQ(Seleccion("OPG", "", "X", "", "8").numero, QStringLiteral("00000020"));
    EXPECT_EQ(Seleccion("OPG", "", "X", "", "5").numero, QStringLiteral("00000010"));
}

TEST_F(ProximoNumero, ExpiredBooksAreSkippedByDate) {
    AddLibro({QStringLiteral(" OPG"), 1, QStringLiteral("X"), 1, 1, 100, 10, QStringLiteral(", VenceX = '2026-12-14'")});
    AddLibro({QStringLiteral(" OPG"), 2, QStringLiteral("X"), 1, 1, 100, 20, QString()});
    // The expiry day itself still counts as valid, so book 1 answers.
    EXPECT_EQ(Seleccion("OPG", "", "X", "14/12/2026").numero, QStringLiteral("00000010"));
    // Compared as dates: 01/01/2027 is after 14/12/2026 although its text sorts first.
    EXPECT_EQ(Seleccion("OPG", "", "X", "01/01/2027").numero, QStringLiteral("00000020"));
}

// A control row holds number 5, the book's next, and another holds 4, which is not the proposal.
TEST_F(ProximoNumero, SearchMovesPastPostedNumbers) {
    AddLibro({QStringLiteral("  XX"), 1, QStringLiteral("X"), 1, 1, 100, 5, QString()});
    Exec(QStringLiteral("INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES "
                        "('XX', '0001', '00000005', 'X'), ('XX', '0001', '00000004', 'X')"));
    // Not posted: the stale control row of the proposal goes away.
    EXPECT_EQ(Proximo("XX").numero, QStringLiteral("00000005"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT NUMERO FROM V_MV_CTROL_CPTE")),
              (QList<QVariantList>{{QStringLiteral("00000004")}}));

    // Posted: the highest posted number of the branch and letter plus one.
    Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA) VALUES ('  XX', '0001', '00000005', 'X'), "
                        "('XX', '0001', '00000005', 'X'), ('XX', '0001', '00000009', 'X')"));
    // The posted rows reach 9, so the proposal is 9 + 1 = 10.
    EXPECT_EQ(Proximo("XX").numero, QStringLiteral("00000010"));
}

// The search passes held numbers up to the book's last only: a book whose free
// numbers are all held, whatever form of the type holds them, counts as used
// up; the next book of the type gives the number, and with none left the
// used-up box is shown once. Numbers posted beyond a book's end never push its
// proposal past it.
TEST_F(ProximoNumero, ABookWhoseFreeNumbersAreAllHeldGivesWayToTheNext) {
    // Book 1 covers 1..3 with last 2, so only 2 and 3 are free.
    AddLibro({QStringLiteral(" OPG"), 1, QStringLiteral("X"), 1, 1, 3, 2, QString()});
    // An annulled voucher in lower case "opg" holds 2: its IdComprobante is branch, number and
    // letter run together, 0001 + 00000002 + X.
    Exec(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Anulada) VALUES "
                        "('opg', '000100000002X', 0, 1)"));
    // The space-padded control row holds 3, the last free number.
    Exec(QStringLiteral("INSERT INTO V_MV_CTROL_CPTE (TC, SUCURSAL, NUMERO, LETRA) VALUES (' OPG', '0001', '00000003', 'X')"));
    Proximo("OPG");
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown()[0].prompt,
              QStringLiteral("Todos los talonarios del comprobante OPG se encuentran utilizados, debe dar de alta un "
                             "nuevo talonario para el comprobante OPG"));

    // A second book in branch 2 (500..600) clears the shortage and the box is not shown again.
    AddLibro({QStringLiteral(" OPG"), 2, QStringLiteral("X"), 2, 500, 600, 500, QString()});
    Propuesta p = Proximo("OPG");
    EXPECT_EQ(p.sucursal + p.numero + p.letra, QStringLiteral("000200000500X"));
    EXPECT_EQ(ast::gTalonario, 2);
    EXPECT_EQ(operator_.shown().size(), 1);

    // 900 lies beyond the book's end 600 and is ignored, while the posted 500 moves the proposal
    // to 501.
    Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA) VALUES (' OPG', '0002', '00000500', 'X'), "
                        "('OPG', '0002', '00000900', 'X')"));
    p = Proximo("OPG");
    EXPECT_EQ(p.sucursal + p.numero + p.letra, QStringLiteral("000200000501X"));
    EXPECT_EQ(operator_.shown().size(), 1);
}

// Each type is searched in its own table: travels, stock or purchase vouchers.
TEST_F(ProximoNumero, SearchOfTravelStockAndPurchaseKinds) {
    AddLibro({QStringLiteral("  VJ"), 1, QStringLiteral("X"), 1, 1, 100, 5, QString()});
    AddLibro({QStringLiteral("  VS"), 1, QStringLiteral("X"), 1, 1, 100, 5, QString()});
    AddLibro({QStringLiteral("  OC"), 1, QStringLiteral("X"), 1, 1, 100, 5, QString()});
    Exec(QStringLiteral("INSERT INTO MV_VIAJES (TC, IDCOMPROBANTE) VALUES ('VJ', '000100000005X'), ('VJ', '000100000011X')"));
    Exec(QStringLiteral("INSERT INTO V_MV_STOCK (TC, IDCOMPROBANTE) VALUES ('VS', '000100000003X')"));
    Exec(QStringLiteral("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, SUCURSAL, NUMERO, LETRA) VALUES "
                        "('OC', '000100000005X', '0001', '00000005', 'X'), ('OC', '000100000030X', '0001', '00000030', 'X')"));
    // The travel rows reach 11, so the proposal is 12.
    EXPECT_EQ(Proximo("VJ").numero, QStringLiteral("00000012"));
    // The stock row holds 3, below the last number 5, which therefore stands.
    EXPECT_EQ(Proximo("VS").numero, QStringLiteral("00000005"));  // its own number is not used
    // The purchase rows reach 30, so the proposal is 31.
    EXPECT_EQ(Proximo("OC").numero, QStringLiteral("00000031"));
}

TEST_F(ProximoNumero, EmptyTypeChangesNothing) {
    // Marker texts that would show any write the procedure made.
    Propuesta p{QStringLiteral("s"), QStringLiteral("n"), QStringLiteral("l"), false, QString()};
    ast::Obtener_Nro_Comprobante(QString(), p.sucursal, p.numero, p.letra, p.modifica, true, QString(), QString());
    EXPECT_EQ(p.sucursal + p.numero + p.letra, QStringLiteral("snl"));
}

}  // namespace
