/*
 * Tests how ModImprimeEnComandera::ArmaTicket turns a DatosTicket into the list of byte pieces
 * sent to the order printer. Each test compares the whole list with one built from small helpers:
 * M for a mode sequence with a print mode (N normal, D double width) and an alignment value, L for
 * a text line, E for an empty line, and kCorte for the closing cut. The fixture fills the ticket
 * data and sets a comma decimal separator in SetUp, and Secciones switches the optional sections
 * with S/N flags. TearDown restores the regional settings. Further tests cover the 33-wide amount
 * line, accents and Windows-1252 output, printer names and port numbers.
 */
#include "printing/ticket_comandera.h"
#include "platform/vb/testing/regional.h"

#include "platform/vb/regional.h"
#include "platform/vb/vb_error.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using ModImprimeEnComandera::ArmaLineaImporte;
using ModImprimeEnComandera::ArmaTicket;
using ModImprimeEnComandera::DatosTicket;
using ModImprimeEnComandera::ItemTicket;
using vb::Currency;

// The pieces of the printer's protocol, as the test expects them.
QByteArray M(char modo, char alineacion) { return QByteArray("\x1b!") + modo + '\r' + "\x1b" "a" + alineacion; }
// Every printed line is one piece that ends in a single line feed, so an empty line is just E.
QByteArray L(const QByteArray& texto) { return texto + '\n'; }
const QByteArray E("\n");
// The length 3 is given explicitly because the last byte is NUL, where a constructor taking a
// plain C string would stop.
const QByteArray kCorte("\x1dV\x00", 3);
constexpr char N = 0x00, D = 0x20;  // normal, double width

// Parsing always uses '.', so the literals read the same whatever regional separator a test has
// set. The result of TryParse is ignored, so every literal used here must parse.
Currency C(const char* valor) {
    Currency c;
    Currency::TryParse(QString::fromLatin1(valor), QLatin1Char('.'), c);
    return c;
}

// Arguments go in ItemTicket's brace order: description, price, quantity, prepared and invoiced
// quantities, then section letters (C kitchen, B bar, in either case, as the kitchen and bar test
// shows).
ItemTicket Articulo(const char* descripcion, const char* precio, const char* cantidad, const char* preparada = "0",
                    const char* facturada = "0", const char* talle = "") {
    return {QString::fromUtf8(descripcion), C(precio), C(cantidad), C(preparada), C(facturada), QString::fromLatin1(talle)};
}

void Marcar(QString& flag, bool activa) { flag = activa ? QStringLiteral("S") : QStringLiteral("N"); }

class TicketTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comma decimals with dot thousands, so every expected amount below uses a comma unless a
        // test calls UsarSeparador again.
        UsarSeparador(',');
        d_.tc = QStringLiteral("PE");
        d_.idComprobante = QStringLiteral("0001000012345");
        // The table and customer values are padded with spaces to check that ArmaTicket trims
        // them: " 12 " prints as MESA:12.
        d_.transporte = QStringLiteral(" 12 ");
        d_.mozo = QStringLiteral("Ana");
        d_.nombre = QStringLiteral(" Consumidor Final ");
        // The total is fixed and does not depend on the items (2 × 1250,50 + 100,50 is not
        // 3101,50), so every non-kitchen closing prints TOTAL $  3101,50.
        d_.total = C("3101.5");
        // This prints as 05/03/24 09:07: day, month and two-digit year, with the seconds dropped.
        d_.momento = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 41));
        d_.encabezado = QStringLiteral("LA FONDA");
        // The í must come out as a single Windows-1252 byte in the address line.
        d_.direccion = QStringLiteral("San Martín 120 - Salta");
    }
    // UsarSeparador changes a global setting, so the setting is put back here for the next test.
    void TearDown() override { vb::testing::ResetRegionalSettings(); }

    // The thousands separator is always the other of '.' and ','.
    static void UsarSeparador(char decimal) {
        vb::RegionalSettings r;
        r.decimalSeparator = QLatin1Char(decimal);
        r.thousandsSeparator = QLatin1Char(decimal == ',' ? '.' : ',');
        vb::RegionalSettings::Set(r);
    }

    void Secciones(bool encabezado, bool direccion, bool comprobante, bool cliente, bool pie, bool detalle) {
        RegistroComandera& c = d_.comandera;
        Marcar(c.ImprimeEncabezado, encabezado);
        Marcar(c.ImprimeDireccion, direccion);
        Marcar(c.ImprimeComprobante, comprobante);
        Marcar(c.ImprimeCliente, cliente);
        Marcar(c.ImprimePie, pie);
        Marcar(c.ImprimeDetalle, detalle);
    }

    // The sections every ticket has when no optional section is on.
    static QList<QByteArray> CabeceraMinima() { return {M(N, 2), E, L("05/03/24 09:07"), L("MESA:12  Mozo:Ana")}; }
    // Closing block: two empty lines, the total in double width, an empty line, one line per
    // label, then two more empty lines. Kitchen and bar tickets pass an empty total text, which
    // prints as an empty line.
    static QList<QByteArray> Cierre(const QByteArray& total, const QList<QByteArray>& rotulos = {}) {
        QList<QByteArray> p{E, E, M(D, 2), L(total), E};
        for (const QByteArray& r : rotulos) p << L(r);
        return p << E << E;
    }
    // Every ticket ends with three empty lines and then the cut.
    static QList<QByteArray> Final() { return {E, E, E, kCorte}; }

    DatosTicket d_;
};

// With every section on, the header prints in double width before the address, and the voucher
// line joins type and id with a space. The customer line is followed by two empty lines, and each
// item prints as a detail line plus a description-and-amount line. The footer comes last, in
// normal mode.
TEST_F(TicketTest, NormalTicketWithEverySectionAndDetailLines) {
    Secciones(true, true, true, true, true, true);
    // A footer padded to 150 characters must print trimmed.
    d_.comandera.Pie = QStringLiteral("  Gracias por su visita  ") + QString(125, QLatin1Char(' '));
    d_.items = {Articulo("Milanesa napolitana", "1250.5", "2"), Articulo("Agua", "100.5", "1")};
    QList<QByteArray> esperado{M(D, 1), L("LA FONDA"), M(N, 1), L("San Mart\xedn 120 - Salta")};
    esperado << CabeceraMinima();
    esperado << M(N, 2) << L("PE 0001000012345");
    esperado << M(N, 0) << L("Consumidor Final") << E << E;
    // Each detailed item opens with its own mode sequence, then "[quantity X $ price]", then the
    // 33-wide line with 2 × 1250,50 = 2501,00.
    esperado << M(N, 0) << L("[2,00 X $ 1250,50]") << L("Milanesa napolitana     $ 2501,00");
    esperado << M(N, 0) << L("[1,00 X $ 100,50]") << L("Agua                    $  100,50");
    esperado << Cierre("TOTAL $  3101,50");
    esperado << M(N, 1) << L("Gracias por su visita");
    esperado << Final();
    EXPECT_EQ(ArmaTicket(d_), esperado);
}

// With the detail section off, the bracketed detail goes in front of the description and the text
// is cut to 24 positions. "[2,00 X $ 1250,50] " already takes 19, so only "Milan" fits. 1,50 ×
// 3,00 = 4,50 is right-aligned after the "$".
TEST_F(TicketTest, NormalTicketWithoutDetailPutsTheDetailInFrontOfTheDescription) {
    Secciones(false, false, false, false, false, false);
    d_.items = {Articulo("Milanesa", "1250.5", "2"), Articulo("Pan", "3", "1.5")};
    QList<QByteArray> esperado = CabeceraMinima();
    // The detail takes the first of the 24 positions; no mode sequence before a row.
    esperado << L("[2,00 X $ 1250,50] Milan$ 2501,00") << L("[1,50 X $ 3,00] Pan     $    4,50");
    esperado << Cierre("TOTAL $  3101,50") << Final();
    EXPECT_EQ(ArmaTicket(d_), esperado);
}

// Without items, only the heading, the voucher line and the closing print. A footer made only of
// blanks still prints its mode sequence and an empty line.
TEST_F(TicketTest, VoucherWithoutItemsPrintsHeaderAndClosingOnly) {
    Secciones(false, false, true, false, true, true);
    d_.comandera.Pie = QString(150, QLatin1Char(' '));  // a blank footer prints an empty line
    QList<QByteArray> esperado = CabeceraMinima();
    esperado << M(N, 2) << L("PE 0001000012345");
    esperado << Cierre("TOTAL $  3101,50") << M(N, 1) << E << Final();
    EXPECT_EQ(ArmaTicket(d_), esperado);
}

// A kitchen ticket lists rows whose section letters contain c (either case) and whose quantity
// minus prepared is not zero; a bar ticket uses b and quantity minus invoiced. Hielo gives 1 − 3 =
// −2 and is printed, so only a zero remainder drops a row. With both flags set, only Picada passes
// both filters, and it shows the bar remainder 2 − 0.
TEST_F(TicketTest, KitchenAndBarTicketsListWhatIsStillToPrepareOrServe) {
    Secciones(false, false, false, false, false, false);
    d_.items = {
        Articulo("Bife", "900", "3", "1", "0", "C"),         // kitchen: 2 left
        Articulo("Flan", "300", "2", "2", "0", "c"),         // kitchen: all prepared
        Articulo("Cerveza", "500", "4", "0", "1", "B"),      // bar: 3 left
        Articulo("Trago", "700", "1", "0", "1", "b"),        // bar: all served
        Articulo("Picada", "800", "2", "1", "0", "cb"),      // both
        Articulo("Cubiertos", "50", "2", "0", "0", ""),      // neither
        Articulo("Hielo", "10", "1", "3", "0", "C"),         // more prepared than ordered
    };
    const struct {
        bool cocina;
        bool barra;
        QList<QByteArray> items;
        QList<QByteArray> rotulos;
    } casos[] = {
        {true, false, {L("2,00  Bife"), L("1,00  Picada"), L("-2,00  Hielo")}, {"** COCINA **"}},
        {false, true, {L("3,00  Cerveza"), L("2,00  Picada")}, {"** BARRA **"}},
        // both: the kitchen filter, then the bar filter; the bar quantity is printed
        {true, true, {L("2,00  Picada")}, {"** COCINA **", "** BARRA **"}},
    };
    // d_ is reused across the cases, so each pass sets both flags.
    for (const auto& c : casos) {
        d_.cocina = c.cocina;
        d_.barra = c.barra;
        QList<QByteArray> esperado = CabeceraMinima();
        // Kitchen and bar closings carry no total text, only their labels.
        esperado << c.items << Cierre("", c.rotulos) << Final();
        EXPECT_EQ(ArmaTicket(d_), esperado) << "kitchen " << c.cocina << " bar " << c.barra;
    }
}

// Section filters apply only to kitchen and bar tickets: Flan, fully prepared and invoiced, and
// Cubiertos, with no section, both print on a normal ticket.
TEST_F(TicketTest, NormalTicketPrintsEveryRowWhateverItsSection) {
    Secciones(false, false, false, false, false, true);
    d_.items = {Articulo("Flan", "300", "2", "2", "2", "c"), Articulo("Cubiertos", "50", "2", "0", "0", "")};
    QList<QByteArray> esperado = CabeceraMinima();
    esperado << M(N, 0) << L("[2,00 X $ 300,00]") << L("Flan                    $  600,00");
    esperado << M(N, 0) << L("[2,00 X $ 50,00]") << L("Cubiertos               $  100,00");
    esperado << Cierre("TOTAL $  3101,50") << Final();
    EXPECT_EQ(ArmaTicket(d_), esperado);
}

// A kitchen row prints the quantity and two spaces, then the description in pieces of 27. Each
// following piece is indented by six spaces, the width of "1,00  ", and at most three pieces (81
// characters) are printed.
TEST_F(TicketTest, KitchenDescriptionIsSplitIntoAtMostThreePiecesOf27) {
    Secciones(false, false, false, false, false, true);
    d_.cocina = true;
    // Every 27th character is a digit marker (0, 1, 2), so each cut point shows in the expected
    // lines; 81 + 9 = 90 characters.
    const QString letras = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0abcdefghijklmnopqrstuvwxyz1ABCDEFGHIJKLMNOPQRSTUVWXYZ2abcdefghi");
    const struct {
        int largo;
        QList<QByteArray> lineas;
    } casos[] = {
        {27, {L("1,00  ABCDEFGHIJKLMNOPQRSTUVWXYZ0")}},
        {28, {L("1,00  ABCDEFGHIJKLMNOPQRSTUVWXYZ0"), L("      a")}},
        {54, {L("1,00  ABCDEFGHIJKLMNOPQRSTUVWXYZ0"), L("      abcdefghijklmnopqrstuvwxyz1")}},
        {55,
         {L("1,00  ABCDEFGHIJKLMNOPQRSTUVWXYZ0"), L("      abcdefghijklmnopqrstuvwxyz1"), L("      A")}},
        // characters after the 81st are not printed
        {90,
         {L("1,00  ABCDEFGHIJKLMNOPQRSTUVWXYZ0"), L("      abcdefghijklmnopqrstuvwxyz1"),
          L("      ABCDEFGHIJKLMNOPQRSTUVWXYZ2")}},
    };
    // Guards the literal, since the case lengths depend on it being exactly 90.
    ASSERT_EQ(letras.size(), 90);
    for (const auto& c : casos) {
        d_.items = {ItemTicket{letras.left(c.largo), C("1"), C("1"), C("0"), C("0"), QStringLiteral("C")}};
        QList<QByteArray> esperado = CabeceraMinima();
        esperado << M(N, 0) << c.lineas << Cierre("", {"** COCINA **"}) << Final();
        EXPECT_EQ(ArmaTicket(d_), esperado) << "length " << c.largo;
    }
}

// Amounts are rounded to the cent with ties going to the even cent: 0.125 → 0,12, 0.375 → 0,38,
// and 3 × 1.005 = 3.015 → 3,02. The bracketed price is rounded on its own (1.005 → 1,00), so the
// detail and the line amount can disagree.
TEST_F(TicketTest, LineAmountIsRoundedToTheEvenCent) {
    Secciones(false, false, false, false, false, true);
    const struct {
        const char* precio;
        const char* cantidad;
        QByteArray detalle;
        QByteArray linea;
    } casos[] = {
        {"0.125", "1", "[1,00 X $ 0,12]", "X                       $    0,12"},
        {"0.375", "1", "[1,00 X $ 0,38]", "X                       $    0,38"},
        {"1.005", "3", "[3,00 X $ 1,00]", "X                       $    3,02"},  // 3.015
        {"2.5", "0.333", "[0,33 X $ 2,50]", "X                       $    0,83"},  // 0.8325
        // an amount wider than seven positions is kept whole
        {"12345.67", "1", "[1,00 X $ 12345,67]", "X                       $ 12345,67"},
    };
    for (const auto& c : casos) {
        d_.items = {Articulo("X", c.precio, c.cantidad)};
        QList<QByteArray> esperado = CabeceraMinima();
        esperado << M(N, 0) << L(c.detalle) << L(c.linea) << Cierre("TOTAL $  3101,50") << Final();
        EXPECT_EQ(ArmaTicket(d_), esperado) << c.precio << " x " << c.cantidad;
    }
}

// The waiter name is cut to 15 characters and then trimmed, so "José María Pérez Gómez" prints as
// "José María Pére". An empty table leaves just "MESA:". Accented letters go out as single
// Windows-1252 bytes.
TEST_F(TicketTest, WaiterNameIsCutTo15AndTextsGoOutInWindows1252) {
    Secciones(false, false, false, true, false, false);
    d_.mozo = QStringLiteral("José María Pérez Gómez");
    d_.nombre = QStringLiteral("Peña");
    d_.transporte = QString();
    QList<QByteArray> esperado{M(N, 2), E, L("05/03/24 09:07"), L("MESA:  Mozo:Jos\xe9 Mar\xed" "a P\xe9re")};
    esperado << M(N, 0) << L("Pe\xf1" "a") << E << E << Cierre("TOTAL $  3101,50") << Final();
    EXPECT_EQ(ArmaTicket(d_), esperado);

    d_.mozo = QStringLiteral("Ana            Z");  // trimmed after the cut
    // Piece 3 is the table and waiter line, because the header and address sections are off. The
    // first 15 characters are "Ana" and twelve spaces, which trim to "Ana".
    EXPECT_EQ(ArmaTicket(d_).at(3), L("MESA:  Mozo:Ana"));
}

// With '.' as decimal separator, both the detail and the amount follow it: 1,5 × 100,5 = 150.75.
TEST_F(TicketTest, NumbersUseTheRegionalDecimalSeparator) {
    UsarSeparador('.');
    Secciones(false, false, false, false, false, true);
    d_.items = {Articulo("Agua", "100.5", "1.5")};
    QList<QByteArray> esperado = CabeceraMinima();
    esperado << M(N, 0) << L("[1.50 X $ 100.50]") << L("Agua                    $  150.75");
    esperado << Cierre("TOTAL $  3101.50") << Final();
    EXPECT_EQ(ArmaTicket(d_), esperado);
}

TEST_F(TicketTest, ItemLineIsTextThenAmountInExactWidths) {
    const struct {
        const char* texto;
        const char* importe;
        const char* linea;
    } casos[] = {
        {"Agua", "100.5", "Agua                    $  100,50"},
        {"", "0", "                        $    0,00"},
        {"Exactamente veinticuatro", "9999.99", "Exactamente veinticuatro$ 9999,99"},
        {"Un texto que pasa de las veinticuatro", "1", "Un texto que pasa de las$    1,00"},
        {"Devolucion", "-12.5", "Devolucion              $  -12,50"},
        {"Grande", "10000", "Grande                  $ 10000,00"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ArmaLineaImporte(QString::fromUtf8(c.texto), C(c.importe), 33), QString::fromUtf8(c.linea)) << c.texto;
    EXPECT_EQ(ArmaLineaImporte(QStringLiteral("Agua"), C("1"), 33).size(), 33);
}

// The same text is put in each field in turn. Each control byte and the delete become one blank
// while the other characters pass, so nine characters in give the nine of "A V B  @C".
TEST_F(TicketTest, ControlCharactersOfEveryTextPrintAsBlanks) {
    Secciones(true, true, true, true, true, true);
    // A paper cut, a control character, a delete and a printer reset.
    const QString texto = QStringLiteral("A\x1dV\x01" "B\x7f\x1b@C");
    const QByteArray impreso("A V B  @C");
    const struct {
        const char* campo;
        std::function<void(DatosTicket&)> poner;
    } casos[] = {
        {"header", [&](DatosTicket& d) { d.encabezado = texto; }},
        {"address", [&](DatosTicket& d) { d.direccion = texto; }},
        {"table", [&](DatosTicket& d) { d.transporte = texto; }},
        {"waiter", [&](DatosTicket& d) { d.mozo = texto; }},
        {"voucher", [&](DatosTicket& d) { d.idComprobante = texto; }},
        {"customer", [&](DatosTicket& d) { d.nombre = texto; }},
        {"footer", [&](DatosTicket& d) { d.comandera.Pie = texto; }},
        {"description", [&](DatosTicket& d) { d.items = {ItemTicket{texto, C("1"), C("1"), C("0"), C("0"), QStringLiteral("C")}}; }},
        {"kitchen description",
         [&](DatosTicket& d) {
             d.cocina = true;
             d.items = {ItemTicket{texto, C("1"), C("1"), C("0"), C("0"), QStringLiteral("C")}};
         }},
    };
    for (const auto& c : casos) {
        // Each case works on a copy, so a field set in one case does not carry into the next.
        DatosTicket d = d_;
        c.poner(d);
        const QList<QByteArray> piezas = ArmaTicket(d);
        // The program's own sequences are the only control bytes: a mode, the cut
        // at the end, and the line feed that ends each line.
        EXPECT_EQ(piezas.join().count("\x1dV"), 1) << c.campo;
        EXPECT_EQ(piezas.last(), kCorte) << c.campo;
        bool visto = false;
        // The last piece is the cut, so it is left out of the line checks.
        for (const QByteArray& p : piezas.first(piezas.size() - 1)) {
            // Mode pieces are seven bytes long and start with the mode prefix; they are skipped
            // because they carry control bytes by design.
            if (p.size() == 7 && p.startsWith("\x1b!")) continue;
            ASSERT_TRUE(p.endsWith('\n')) << c.campo;
            // The content before the final line feed must hold no byte below 0x20 and no 0x7f.
            for (const char b : p.chopped(1))
                EXPECT_FALSE(static_cast<unsigned char>(b) < 0x20 || b == 0x7f) << c.campo << ": " << p.toHex().constData();
            // The blanked text must appear in at least one piece, so a field that was dropped
            // fails the case.
            visto = visto || p.contains(impreso);
        }
        EXPECT_TRUE(visto) << c.campo;
    }
}

// Texts stored with their accents apart from their letters ("e" + U+0301) print
// as the accented letters of the code page, and count once in every width.
TEST_F(TicketTest, AccentsStoredApartPrintComposedInTheirWidths) {
    // The detail and customer sections are on, so the description, waiter and customer lines all
    // print.
    Secciones(false, false, false, true, false, true);
    // Combining marks (acute, tilde, grave, and 0x0302 below) follow their base letters, so each
    // letter is two code units.
    const QString agudo = QString(QChar(0x0301)), tilde = QString(QChar(0x0303)), grave = QString(QChar(0x0300));
    QString enes;
    // 28 letters of N plus a tilde make 56 code units, but the kitchen piece must count 27
    // letters, each printed as one composed byte.
    for (int i = 0; i < 28; ++i) enes += QStringLiteral("N") + tilde;
    const struct {
        const char* campo;
        std::function<void(DatosTicket&)> poner;
        QByteArray linea;
    } casos[] = {
        {"description", [&](DatosTicket& d) { d.items = {ItemTicket{QStringLiteral("Cre") + grave + QStringLiteral("me bru") +
                                                                        QString(QChar(0x0302)) + QStringLiteral("le") + agudo + QStringLiteral("e"),
                                                                    C("100"), C("1"), C("0"), C("0"), QString()}}; },
         "Cr\xe8me br\xfbl\xe9" "e            $  100,00"},
        // the kitchen line holds 27 letters, the 28th goes to the next piece
        {"kitchen description",
         [&](DatosTicket& d) {
             d.cocina = true;
             d.items = {ItemTicket{enes, C("1"), C("1"), C("0"), C("0"), QStringLiteral("C")}};
         },
         QByteArray("1,00  ") + QByteArray(27, '\xd1')},
        {"waiter", [&](DatosTicket& d) { d.mozo = QStringLiteral("Jose") + agudo + QStringLiteral(" Mari") + agudo +
                                                  QStringLiteral("a Pe") + agudo + QStringLiteral("rez"); },
         "MESA:12  Mozo:Jos\xe9 Mar\xed" "a P\xe9re"},
        {"customer", [&](DatosTicket& d) { d.nombre = QStringLiteral("Pen") + tilde + QStringLiteral("a"); }, "Pe\xf1" "a"},
    };
    for (const auto& c : casos) {
        DatosTicket d = d_;
        c.poner(d);
        const QList<QByteArray> piezas = ArmaTicket(d);
        // The whole ticket is searched for the expected line, and on failure the pieces are dumped
        // in hex.
        EXPECT_TRUE(piezas.contains(L(c.linea))) << c.campo << ":\n" << piezas.join().toHex(' ').constData();
        // A '?' anywhere fails the case, so no letter may be lost in the conversion.
        EXPECT_FALSE(piezas.join().contains('?')) << c.campo;
    }
    // The composed é counts as one position, so "Café" is followed by 20 spaces.
    EXPECT_EQ(ArmaLineaImporte(QStringLiteral("Cafe") + agudo, C("1"), 33), QStringLiteral("Café                    $    1,00"));
}

// The printer name is what follows the colon after "Comandera" (in any case), trimmed. Without a
// colon, the whole destination is returned trimmed, and "Comandera :" gives an empty name.
TEST(TicketNombresTest, PrinterNameIsWhatRemainsOfTheDestination) {
    const struct {
        const char* destino;
        const char* impresora;
    } casos[] = {
        {"Comandera : COCINA", "COCINA"}, {"comandera : Barra", "Barra"}, {"Comandera :", ""},
        {"Comandera", "Comandera"},       {"  COCINA  ", "COCINA"},       {"COMANDERA :BARRA", "BARRA"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ModImprimeEnComandera::NombreImpresora(QString::fromLatin1(c.destino)), QString::fromLatin1(c.impresora))
            << c.destino;
}

// The field may carry a COM prefix in either case, surrounding spaces or a trailing NUL. Anything
// else that is not a number raises kTypeMismatch, which the loop records as -1.
TEST(TicketNombresTest, PortNumberIsTheFieldWithoutCom) {
    const struct {
        QString puerto;
        int numero;  // -1: not a number
    } casos[] = {
        {QStringLiteral("COM3 "), 3},  {QStringLiteral("com2 "), 2},       {QStringLiteral("COM12"), 12},
        {QStringLiteral(" 4   "), 4},  {QStringLiteral("COM1") + QChar(0), 1}, {QStringLiteral("COMX "), -1},
        {QStringLiteral("COM  "), -1}, {QStringLiteral("     "), -1},
    };
    for (const auto& c : casos) {
        // numero keeps -1 when NumeroPuerto throws; an exception with any other Number fails the
        // check in the catch.
        int numero = -1;
        try {
            numero = ModImprimeEnComandera::NumeroPuerto(c.puerto);
        } catch (const vb::VbError& e) {
            EXPECT_EQ(e.Number, vb::kTypeMismatch);
        }
        EXPECT_EQ(numero, c.numero) << c.puerto.toStdString();
    }
}

}  // namespace
