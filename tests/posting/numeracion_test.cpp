// Voucher numbers and receipt books: borrowed numbering, letter rule, operative
// range, number validation and the entry-existence test.
#include "posting/numeracion.h"
#include "posting/posting_db_test.h"

#include <QDate>

namespace {

using postingtest::DatabaseTest;
using postingtest::Libro;

const QString kCr = QStringLiteral("\r");
// Suffix of every numbering-validation message: two carriage returns, then the hint to check the
// voucher table.
const QString kVerifique = kCr + kCr + QStringLiteral("Verifique los datos desde la TABLA DE COMPROBANTES y vuelta a Intentarlo");

// Company condition "1" gives A for supplier "1", "2" or empty, and B for "3" or "4 CF". Company
// "2" and an empty company give C. "1 RI" behaves as "1".
TEST(ObtieneLetraComprobante, FollowsTheVatConditions) {
    const struct {
        const char* empresa;
        const char* proveedor;
        const char* letra;
    } casos[] = {{"1", "1", "A"}, {"1", "2", "A"}, {"1", "3", "B"}, {"2", "1", "C"},
                 {"", "", "C"},   {"1", "", "A"},  {"1 RI", "4 CF", "B"}};
    for (const auto& c : casos)
        EXPECT_EQ(ast::ObtieneLetraComprobante(QLatin1String(c.empresa), QLatin1String(c.proveedor)),
                  QLatin1String(c.letra))
            << c.empresa << " / " << c.proveedor;
}

using Numeracion = DatabaseTest;

TEST_F(Numeracion, BorrowedNumberingReadsTheTrimmedConfiguration) {
    // With no NUM_ setting, the type is returned as given.
    EXPECT_EQ(ast::ObtieneTCNumeracion(QStringLiteral("OPG")), QStringLiteral("OPG"));
    SetCfg(QStringLiteral("NUM_OPG"), QStringLiteral("  PG "));
    // The leading blank of " OPG" still finds NUM_OPG, and the setting's value "  PG " comes back
    // trimmed.
    EXPECT_EQ(ast::ObtieneTCNumeracion(QStringLiteral(" OPG")), QStringLiteral("PG"));
}

TEST_F(Numeracion, OperativeRangeIncludesBothBounds) {
    // Bounds are written as day/month/year.
    SetCfg(QStringLiteral("FECHAOPERDESDE"), QStringLiteral("01/03/2026"));
    SetCfg(QStringLiteral("FECHAOPERHASTA"), QStringLiteral("31/03/2026"));
    const struct {
        QDate fecha;
        bool dentro;
    } casos[] = {{QDate(2026, 3, 1), true},   {QDate(2026, 3, 31), true}, {QDate(2026, 3, 15), true},
                 {QDate(2026, 2, 28), false}, {QDate(2026, 4, 1), false}};
    // The first and last days of March are inside the range; the days just before and just after
    // it are outside.
    for (const auto& c : casos) EXPECT_EQ(ast::FechaEnRangoOperativo(c.fecha), c.dentro) << c.fecha.toString().toStdString();
    // Inside a fully configured range, no message is shown.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(Numeracion, MissingUpperBoundWarnsAndRejectsLaterDates) {
    SetCfg(QStringLiteral("FECHAOPERDESDE"), QStringLiteral("01/03/2026"));
    // With no FECHAOPERHASTA, even a date after the lower bound is rejected.
    EXPECT_FALSE(ast::FechaEnRangoOperativo(QDate(2026, 3, 15)));
    // Exactly one box is shown: a critical warning naming the missing upper bound.
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown()[0].prompt,
              QString::fromUtf8("Verifique la configuración FECHA HASTA en Fechas Operativas Posibles"));
    EXPECT_EQ(operator_.shown()[0].title, QStringLiteral("AVISO AL OPERADOR"));
    EXPECT_EQ(operator_.shown()[0].buttons, vb::vbCritical);
}

// One validation case. The letter is passed by reference, so letraFinal is the letter the call
// leaves behind; mensaje is the exact text expected, with empty meaning none.
struct CasoValidacion {
    const char* nombre;
    const char* numero;
    const char* letra;
    const char* fecha;
    bool valido;
    QString mensaje;
    const char* letraFinal;
};

TEST_F(Numeracion, ValidatesTheNumberAgainstItsReceiptBook) {
    // Book with control 3 for " OPG", letter X, branch 1, numbers 1 to 100, last number 10. The
    // trailing fragment adds an expiry of 30 June 2026 to the inserted row.
    AddLibro({QStringLiteral(" OPG"), 3, QStringLiteral("X"), 1, 1, 100, 10, QStringLiteral(", VenceX = '2026-06-30'")});
    const QString hastaMsg = kCr + QStringLiteral("El Número de comprobante (150) no respeta el parametro NRO HASTA del "
                                                  "comprobante (100) , Nro de Control: 3") + kVerifique;
    // A blank letter is filled from the book, while a lower-case letter is accepted and kept as
    // written. Zero yields only the verify suffix. An expiry date is still valid on its own day.
    const CasoValidacion casos[] = {
        {"in range, blank letter", "00000050", "", "", true, QString(), "X"},
        {"lower-case letter", "50", "x", "", true, QString(), "x"},
        {"invalid letter", "50", "Z", "", false,
         QStringLiteral(" La letra Informada no es Valida, la misma debe ser A,B,C,E,R,X,M"), "Z"},
        {"zero", "0", "X", "", false, kVerifique, "X"},
        {"above the range", "150", "X", "", false, hastaMsg, "X"},
        {"valid on the expiry date", "50", "X", "30/06/2026", true, QString(), "X"},
        {"expired", "50", "X", "01/07/2026", false,
         QStringLiteral("El rango de numeracion del comprobante OPG Control nro: 3 se encuenta vencida...! Debe dar de "
                        "alta un nuevo talonario para el comprobante OPG") +
             kVerifique,
         "X"},
    };
    for (const auto& c : casos) {
        // Letter and message are rebuilt per case because the call writes both.
        QString letra = QLatin1String(c.letra);
        QString mensaje;
        EXPECT_EQ(ast::ValidaNumeroComprobante(QStringLiteral("OPG"), QStringLiteral("0001"), QLatin1String(c.numero),
                                               letra, mensaje, QLatin1String(c.fecha)),
                  c.valido)
            << c.nombre;
        EXPECT_EQ(mensaje, c.mensaje) << c.nombre;
        EXPECT_EQ(letra, QLatin1String(c.letraFinal)) << c.nombre;
    }
}

TEST_F(Numeracion, LowerBoundAndMissingBookMessages) {
    // Book with control 2 covers only 200 to 300.
    AddLibro({QStringLiteral(" OPG"), 2, QStringLiteral("X"), 1, 200, 300, 200, QString()});
    QString letra = QStringLiteral("X");
    QString mensaje;
    // No book yet chosen (control 0): the type has no book 0.
    EXPECT_FALSE(ast::ValidaNumeroComprobante(QStringLiteral("OPG"), QStringLiteral("1"), QStringLiteral("50"), letra,
                                              mensaje, QString()));
    // The chosen book number starts at 0, and no book 0 exists, so number 50 gets the
    // configure-numbering message.
    EXPECT_EQ(mensaje, QString::fromUtf8("Debe configurar la numeracióN de Comprobantes"));
    // Once book 2 was chosen, a number outside every range is judged by it.
    EXPECT_TRUE(ast::ValidaNumeroComprobante(QStringLiteral("OPG"), QStringLiteral("1"), QStringLiteral("250"), letra,
                                             mensaje, QString()));
    // gTalonario is global and keeps book 2 for the following call, so the order of these calls
    // matters.
    EXPECT_EQ(ast::gTalonario, 2);
    mensaje.clear();
    EXPECT_FALSE(ast::ValidaNumeroComprobante(QStringLiteral("OPG"), QStringLiteral("1"), QStringLiteral("50"), letra,
                                              mensaje, QString()));
    // Once book 2 is chosen, 50 is reported against its lower bound 200 and control 2.
    EXPECT_EQ(mensaje, kCr + QStringLiteral("El Número de comprobante (50) no respeta el parametro NRO DESDE del "
                                            "comprobante (200) , Nro de Control: 2") +
                           kVerifique);
}

TEST_F(Numeracion, ExternalAndFreeNumberingAcceptAnyNumber) {
    // An external book and one with free numbering. NC's range is all zeros.
    AddLibro({QStringLiteral("  FC"), 1, QStringLiteral("A"), 1, 1, 10, 1, QStringLiteral(", Externo = 1")});
    AddLibro({QStringLiteral("  NC"), 0, QStringLiteral("A"), 1, 0, 0, 0, QStringLiteral(", Modificanumeracion = 1")});
    for (const char* tc : {"FC", "NC"}) {
        for (const char* numero : {"0", "99999"}) {
            QString letra = QStringLiteral("A");
            QString mensaje = QStringLiteral("previo");
            // Both books accept 0 and 99999, and the message preset to "previo" must come back
            // empty.
            EXPECT_TRUE(ast::ValidaNumeroComprobante(QLatin1String(tc), QStringLiteral("1"), QLatin1String(numero),
                                                     letra, mensaje, QString()))
                << tc << " " << numero;
            EXPECT_TRUE(mensaje.isEmpty()) << tc << " " << numero;
        }
    }
}

TEST_F(Numeracion, OverlappingBooksLastReturnedWins) {
    AddLibro({QStringLiteral(" OPG"), 1, QStringLiteral("X"), 1, 1, 100, 1, QString()});
    AddLibro({QStringLiteral(" OPG"), 2, QStringLiteral("X"), 1, 50, 150, 50, QString()});
    // Book 7 covers 1 to 999 but belongs to branch 2. Branch "0001" below never selects it.
    AddLibro({QStringLiteral(" OPG"), 7, QStringLiteral("X"), 2, 1, 999, 1, QString()});  // other branch
    QString letra = QStringLiteral("X");
    QString mensaje;
    // 60 lies in both books 1 and 2, and book 2 is the one chosen.
    EXPECT_TRUE(ast::ValidaNumeroComprobante(QStringLiteral("OPG"), QStringLiteral("0001"), QStringLiteral("60"), letra,
                                             mensaje, QString()));
    EXPECT_EQ(ast::gTalonario, 2);
    // 20 lies only in book 1.
    EXPECT_TRUE(ast::ValidaNumeroComprobante(QStringLiteral("OPG"), QStringLiteral("0001"), QStringLiteral("20"), letra,
                                             mensaje, QString()));
    EXPECT_EQ(ast::gTalonario, 1);
}

TEST_F(Numeracion, LetterThatNamesNoColumnGroupReachesTheCaller) {
    AddLibro(Libro{});
    QString letra = QStringLiteral("A,B");
    QString mensaje;
    // Even with the operator's fallback answer set to abort, the error from the letter "A,B" is
    // expected to leave the call as vb::VbError instead of a false return.
    operator_.fallback(vb::vbAbort);
    EXPECT_THROW(ast::ValidaNumeroComprobante(QStringLiteral("OPG"), QStringLiteral("1"), QStringLiteral("5"), letra,
                                              mensaje, QString()),
                 vb::VbError);
}

// The entry is found whichever form its type has: " OPG" as the suite's other
// programs write it, "OPG" as the payment-order save does (the save's own rows
// are read back in orden_pago_test).
TEST_F(Numeracion, ExisteAsientoReportsMonthAndEntryNumber) {
    // The same entry is stored once with the type " OPG" and once with "OPG"; both must be found
    // by the type "OPG".
    for (const char* forma : {" OPG", "OPG"}) {
        SCOPED_TRACE(forma);
        Exec(QStringLiteral("DELETE FROM MV_ASIENTOS"));
        Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, CUENTA, MES_OPERATIVO, [NUMERO ASIENTO]) "
                            "VALUES (%1, '0001', '00000123', 'X', '2.1.01', 3, 45)").arg(postingtest::Q(QLatin1String(forma))));
        const struct {
            const char* tc;
            const char* numero;
            const char* cuenta;
            bool existe;
        } casos[] = {{"OPG", "00000123", "", true},  {"OPG", "00000123", "2.1.01", true}, {"OPG", "00000123", "9.9", false},
                     {"OPG", "00000124", "", false}, {"oc", "00000123", "", false}};
        for (const auto& c : casos) {
            // The last flag never changes the outcome here.
            for (bool sinBloqueo : {true, false}) {
                // The preset text shows that a miss leaves the output untouched.
                QString texto = QStringLiteral("sin cambio");
                EXPECT_EQ(ast::ExisteAsiento(QLatin1String(c.tc), QStringLiteral("0001"), QLatin1String(c.numero),
                                             QStringLiteral("X"), texto, QLatin1String(c.cuenta), sinBloqueo),
                          c.existe)
                    << c.tc << " " << c.numero << " " << c.cuenta;
                // When found, the text is the month as two digits and the entry number as six, for
                // example 3 and 45 give "03 - 000045".
                EXPECT_EQ(texto, c.existe ? QStringLiteral("03 - 000045") : QStringLiteral("sin cambio"));
            }
        }
    }
}

TEST_F(Numeracion, QuotesInValuesStayInsideTheirLiteral) {
    Exec(QStringLiteral("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, CUENTA) "
                        "VALUES (' OPG', '0001', '00000001', 'X', '1')"));
    QString texto;
    // A number carrying a quote and an OR clause must match nothing. No error box may appear, so
    // it is read as one literal value.
    EXPECT_FALSE(ast::ExisteAsiento(QStringLiteral("OPG"), QStringLiteral("0001"), QStringLiteral("x' OR '1'='1"),
                                    QStringLiteral("X"), texto, QString(), true));
    EXPECT_TRUE(operator_.shown().isEmpty());
}

}  // namespace
