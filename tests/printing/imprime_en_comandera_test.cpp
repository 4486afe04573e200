/*
 * Tests ImprimeEnComandera end to end over a pseudo-terminal pair. The environment variable
 * MVPAGOS_COM5 points the program's port 5 at the pair's writing end, and lector_ reads what
 * arrives at the other end. SetUp loads the configuration, a seller, the articles, the voucher and
 * its items, fixes comma decimals so amounts print as "1800,00", and writes Comanderas.cfg with a
 * kitchen printer and a bar printer, both on port 5. Verificar compares the bytes received with
 * tickets assembled from M, L, E and kCorte. The failure tests check the operator boxes, that
 * MSComm1 is closed afterwards, and, through PtySinLector, how a printer that disappears or stops
 * reading is handled.
 */
#include "printing/imprime_en_comandera.h"
#include "app/testing/reset.h"
#include "data/testing/reset.h"
#include "printing/testing/reset.h"
#include "shared_library/testing/reset.h"
#include "platform/vb/testing/regional.h"

#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "app/db_test_fixture.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "printing/comanderas_test_file.h"
#include "printing/frm_mv_ventas.h"
#include "printing/par_pty_test_helper.h"
#include "testsupport/test_support.h"

#include <QFile>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>

namespace {

using comanderatest::Bytes;
using comanderatest::EscribirComanderas;
using comanderatest::Registro;
using ModImprimeEnComandera::ImprimeEnComandera;

// Each section of a ticket starts with this: the ESC/POS print-mode command ESC '!' with its mode
// byte, a carriage return, then the justification command ESC 'a' with its alignment byte.
QByteArray M(char modo, char alineacion) { return QByteArray("\x1b!") + modo + '\r' + "\x1b" "a" + alineacion; }
QByteArray L(const QByteArray& texto) { return texto + '\n'; }
const QByteArray E("\n");
// The sequence holds a NUL, so its length is given explicitly; built from the C string alone it
// would stop before the NUL.
const QByteArray kCorte("\x1dV\x00", 3);
// These are the two mode bytes the expected tickets pass to M.
constexpr char N = 0x00, D = 0x20;

// The bytes as readable text: control and high bytes as <hex>.
std::string Visible(const QByteArray& bytes) {
    std::string texto;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // A line feed shows as "\n" followed by a real line break, so a failing comparison prints
        // one ticket line per line. Other control bytes and bytes above 0x7e show as hex, so ESC
        // appears as "<1b>".
        texto += b == '\n' ? std::string("\\n\n") : b < 0x20 || b > 0x7e ? "<" + QByteArray(1, c).toHex().toStdString() + ">" : std::string(1, c);
    }
    return texto;
}

// Port 5 is the one named by both printer records, "COM5 " and "com5".
constexpr int kPuerto = 5;
const QString kIdComprobante = QStringLiteral("0001000012345");

class ImprimeEnComanderaTest : public datatest::DatabaseTest {
protected:
    // The separators are set before any print, so the amounts on the expected tickets use a comma.
    // The printer records are written only after the pseudo-terminal pair is ready and port 5 is
    // mapped to it.
    void SetUp() override {
        datatest::DatabaseTest::SetUp();
        vb::RegionalSettings r;
        r.decimalSeparator = QLatin1Char(',');
        r.thousandsSeparator = QLatin1Char('.');
        vb::RegionalSettings::Set(r);
        CargarDatos();

        ASSERT_TRUE(par_.listo());
        // Port 5 of the program now opens the pair's writing end instead of a real serial device.
        qputenv(Variable(kPuerto).constData(), par_.escritura().toLocal8Bit());
        lector_.setPortName(par_.lectura());
        // The reader is opened in SetUp, before any print, and the error string says why an open
        // failed.
        ASSERT_TRUE(lector_.open(QIODevice::ReadOnly)) << lector_.errorString().toStdString();

        EscribirImpresoras();
    }

    // The reader is closed and the port mapping removed before the base tear-down, so no later
    // test finds port 5 bound to this test's terminal.
    void TearDown() override {
        lector_.close();
        qunsetenv(Variable(kPuerto).constData());
        datatest::DatabaseTest::TearDown();
    }

    void ResetState() override {
        // The FrmMvVentas global holds MSComm1, the port each test checks as closed after
        // printing.
        shared_library::testing::ResetGlobal<FrmMvVentas>();
        data::testing::resetDataGlobals();
        ModGlobal::testing::ResetGlobalsConfiguracion();
        ModGlobal::testing::ResetGlobalsComanderas();
        vb::testing::ResetRegionalSettings();
    }

    static QByteArray Variable(int puerto) { return "MVPAGOS_COM" + QByteArray::number(puerto); }

    // The kitchen printer with every section, and the bar printer, both on port 5.
    static void EscribirImpresoras() {
        // The port field here has a trailing blank and the bar's is lower case. Both tickets still
        // reach the reader, so the field is read ignoring case and outer blanks.
        RegistroComandera cocina = Registro(QStringLiteral("COCINA"), QStringLiteral("COM5 "));
        cocina.ImprimeEncabezado = QStringLiteral("S");
        cocina.ImprimeDireccion = QStringLiteral("s");
        cocina.ImprimeComprobante = QStringLiteral("S");
        cocina.ImprimeCliente = QStringLiteral("S");
        cocina.ImprimePie = QStringLiteral("S");
        // The blanks around the footer don't reach the ticket, which prints "Gracias".
        cocina.Pie = QStringLiteral(" Gracias ");
        cocina.ImprimeDetalle = QStringLiteral("S");
        RegistroComandera barra = Registro(QStringLiteral("BARRA"), QStringLiteral("com5"));
        barra.Encabezado = QStringLiteral("BAR DE LA FONDA");
        barra.ImprimeEncabezado = QStringLiteral("S");
        // The bar record is filled with NULs, so its empty fields are read the same way as
        // blank-filled ones.
        EscribirComanderas({Bytes(cocina), Bytes(barra, '\0')});
    }

    // Port 5 becomes the program's end of `impresora`.
    static void Conectar(const ptytest::PtySinLector& impresora) {
        // This replaces the mapping set in SetUp, so the next print writes to `impresora` and
        // lector_ receives nothing.
        qputenv(Variable(kPuerto).constData(), impresora.dispositivo().toLocal8Bit());
    }

    // The one box of a ticket that did not go out whole on the kitchen printer.
    static void EsAvisoDeTicketIncompleto(const vb::ShownBox& box) {
        EXPECT_EQ(box.prompt, QStringLiteral("Se perdió la comunicación con la comandera COCINA (puerto COM5) durante la "
                                             "impresión: verifíquela y vuelva a imprimir el comprobante. EL COMPROBANTE "
                                             "NO SE HA IMPRESO COMPLETO"));
        EXPECT_EQ(box.buttons, vb::vbCritical);
        EXPECT_EQ(box.title, QStringLiteral("Aviso al operador!!"));
    }

    // NOMBRE, CALLE, NUMERO and LOCALIDAD make the header "LA FONDA" and the address "San Martín
    // 120 - Salta". The talledefault codes send BIFE to the kitchen, CERV to the bar and PIC, with
    // "cb", to both. The 'SINART' item has no article row and only appears on the normal ticket.
    // The expected kitchen and bar tickets print 1,00 Bife and 2,00 Cerveza, which for these rows
    // equals CANTIDAD minus Cantidadpreparada minus CANTIDADAFACTURAR.
    void CargarDatos() {
        Exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, VALOR) VALUES ('NOMBRE', 'LA FONDA'), "
                            "('CALLE', 'San Martín'), ('NUMERO', '120'), ('LOCALIDAD', 'Salta')"));
        Exec(QStringLiteral("INSERT INTO V_TA_VENDEDORES (IDVENDEDOR, NOMBRE) VALUES ('0003', 'Ana María Gutiérrez')"));
        Exec(QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, Descripcion, Pesable, talledefault) VALUES "
                            "('BIFE', 'Bife', 0, 'C'), ('CERV', 'Cerveza', 0, 'B'), ('PIC', 'Picada', 1, 'cb')"));
        Comprobante(kIdComprobante);
        Exec(QStringLiteral(
            "INSERT INTO V_MV_CpteInsumos (TC, IDCOMPROBANTE, IDARTICULO, DESCRIPCION, CANTIDAD, Cantidadpreparada, "
            "CANTIDADAFACTURAR, IMPORTE_S_IVA, IMPORTE) VALUES "
            "('PE', '0001000012345', 'BIFE', 'Bife de chorizo', 2, 1, 0, 800, 900), "
            "('PE', '0001000012345', 'CERV', 'Cerveza', 3, 0, 1, 400, 500.5), "
            "('PE', '0001000012345', 'PIC', 'Picada', 1, 0, 0, 700, 800), "
            "('PE', '0001000012345', 'SINART', 'Pan', 1, 0, 0, 100, 100)"));
    }

    // The voucher's Importe of 3201.5 is what the ticket prints as TOTAL, not the sum of the items
    // (1800 + 1501.5 + 800 + 100 = 4201.5). The transporte ' 12' prints trimmed as "MESA:12". The
    // id is quoted with SQLValue, so an id with an apostrophe can be stored.
    void Comprobante(const QString& id) {
        Exec(QStringLiteral("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, Nombre, Importe, transporte, IdVendedor) "
                            "VALUES ('PE', %1, 'Consumidor Final', 3201.5, ' 12', '0003')")
                 .arg(DB_Dll::SQLValue(id, QStringLiteral("'"))));
    }

    // Prints, then checks that exactly the expected bytes reached the printer,
    // and gives what it received. `esperado` builds them for a date-and-time
    // text; the ticket's minute is the one before or the one after the print.
    QByteArray Verificar(const std::function<void()>& imprimir, const std::function<QList<QByteArray>(const QByteArray&)>& esperado) {
        // The ticket's time can change minute during the print, so one expected ticket is built
        // for the time before the print and one for the time after.
        const QDateTime antes = QDateTime::currentDateTime();
        imprimir();
        const QDateTime despues = QDateTime::currentDateTime();
        EXPECT_FALSE(frmMvVentas().MSComm1.PortOpen());
        const auto fecha = [](const QDateTime& t) { return t.toString(QStringLiteral("dd/MM/yy HH:mm")).toLatin1(); };
        const QByteArray conAntes = esperado(fecha(antes)).join();
        const QByteArray conDespues = esperado(fecha(despues)).join();
        // Both variants have the same length because the date format is fixed-width, so exactly
        // that many bytes are read from the terminal.
        const QByteArray recibido = ptytest::LeerBytes(lector_, conAntes.size());
        // A match with the later minute passes. Anything else is compared with the earlier minute
        // in readable form, so a real mismatch shows as a line diff.
        if (recibido != conDespues) {
            EXPECT_EQ(Visible(recibido), Visible(conAntes));
        }
        return recibido;
    }

    // Each item prints as quantity and unit price in brackets, then its description padded to 24
    // columns ("Bife de chorizo" is 15 characters plus 9 blanks), "$ " and the line amount
    // right-aligned in 7. The total is right-aligned in 8 after "$ ". The waiter's name is cut to
    // 15 characters, "Ana María Gutié".
    static QList<QByteArray> TicketNormalCompleto(const QByteArray& fecha) {
        QList<QByteArray> t{M(D, 1), L("LA FONDA"), M(N, 1), L("San Mart\xedn 120 - Salta")};
        t << M(N, 2) << E << L(fecha) << L("MESA:12  Mozo:Ana Mar\xed" "a Guti\xe9");
        t << M(N, 2) << L("PE 0001000012345") << M(N, 0) << L("Consumidor Final") << E << E;
        t << M(N, 0) << L("[2,00 X $ 900,00]") << L("Bife de chorizo         $ 1800,00");
        t << M(N, 0) << L("[3,00 X $ 500,50]") << L("Cerveza                 $ 1501,50");
        t << M(N, 0) << L("[1,00 X $ 800,00]") << L("Picada                  $  800,00");
        t << M(N, 0) << L("[1,00 X $ 100,00]") << L("Pan                     $  100,00");
        t << E << E << M(D, 2) << L("TOTAL $  3201,50") << E << E << E;
        t << M(N, 1) << L("Gracias") << E << E << E << kCorte;
        return t;
    }

    // par_ is the pseudo-terminal pair: the program writes to one end and lector_ reads the other.
    ptytest::ParPty par_;
    QSerialPort lector_;
};

TEST_F(ImprimeEnComanderaTest, NormalTicketGoesOutOnTheSerialPort) {
    // The header and address come from the configuration when the record leaves them blank.
    Verificar([] { ImprimeEnComandera(QStringLiteral("PE"), kIdComprobante, QStringLiteral("Comandera : COCINA"), false, false); },
              TicketNormalCompleto);
    // On failure, every box prompt is printed, joined by '|'.
    EXPECT_TRUE(operator_.shown().isEmpty()) << Prompts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ImprimeEnComanderaTest, KitchenAndBarTicketsOnTheirPrinters) {
    // The fourth argument asks for the kitchen ticket: quantities without prices, no total, and
    // the printer's name between asterisks. The bar call uses the fifth argument and a lower-case
    // name after the colon.
    Verificar([] { ImprimeEnComandera(QStringLiteral("PE"), kIdComprobante, QStringLiteral("Comandera : COCINA"), true, false); },
              [](const QByteArray& fecha) {
                  QList<QByteArray> t{M(D, 1), L("LA FONDA"), M(N, 1), L("San Mart\xedn 120 - Salta")};
                  t << M(N, 2) << E << L(fecha) << L("MESA:12  Mozo:Ana Mar\xed" "a Guti\xe9");
                  t << M(N, 2) << L("PE 0001000012345") << M(N, 0) << L("Consumidor Final") << E << E;
                  t << M(N, 0) << L("1,00  Bife de chorizo") << M(N, 0) << L("1,00  Picada");
                  t << E << E << M(D, 2) << E << E << L("** COCINA **") << E << E;
                  t << M(N, 1) << L("Gracias") << E << E << E << kCorte;
                  return t;
              });
    // The bar printer's record has its own header and no other section.
    Verificar([] { ImprimeEnComandera(QStringLiteral("PE"), kIdComprobante, QStringLiteral("comandera : barra"), false, true); },
              [](const QByteArray& fecha) {
                  // The bar record only turns on its header, so the configuration's address, the
                  // voucher line, the customer and the footer are all missing. Blank lines stand
                  // where the footer would be.
                  QList<QByteArray> t{M(D, 1), L("BAR DE LA FONDA")};
                  t << M(N, 2) << E << L(fecha) << L("MESA:12  Mozo:Ana Mar\xed" "a Guti\xe9");
                  t << L("2,00  Cerveza") << L("1,00  Picada");
                  t << E << E << M(D, 2) << E << E << L("** BARRA **") << E << E << E << E << E << kCorte;
                  return t;
              });
    EXPECT_TRUE(operator_.shown().isEmpty()) << Prompts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ImprimeEnComanderaTest, WithoutPrinterRecordNothingIsSent) {
    ImprimeEnComandera(QStringLiteral("PE"), kIdComprobante, QStringLiteral("Comandera : PATIO"), false, false);
    // An unknown printer name gets a box of its own, and nothing is written to the port.
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown()[0].prompt,
              QStringLiteral("No se ha configurado una comandera en este equipo, verifiquelo y vuelva a intentarlo!!!"));
    EXPECT_EQ(operator_.shown()[0].buttons, vb::vbCritical);
    EXPECT_EQ(operator_.shown()[0].title, QStringLiteral("Aviso al operador!!! - 7"));
    // The next ticket is the first thing the printer receives.
    Verificar([] { ImprimeEnComandera(QStringLiteral("PE"), kIdComprobante, QStringLiteral("Comandera : COCINA"), false, false); },
              TicketNormalCompleto);
}

TEST_F(ImprimeEnComanderaTest, PortThatDoesNotOpenIsReportedAndNothingIsSent) {
    // The mapping for port 6 names a device that does not exist, so opening it fails. The mapping
    // is removed right after the call, before any check can end the test.
    qputenv(Variable(6).constData(), "no-such-order-printer");
    EscribirComanderas({Bytes(Registro(QStringLiteral("COCINA"), QStringLiteral("COM6 ")))});
    ImprimeEnComandera(QStringLiteral("PE"), kIdComprobante, QStringLiteral("Comandera : COCINA"), false, false);
    qunsetenv(Variable(6).constData());
    ASSERT_EQ(operator_.shown().size(), 1);
    // The box shows the port field raw, with its trailing blank.
    EXPECT_EQ(operator_.shown()[0].prompt,
              QStringLiteral("Error de Comunicacion con el Puerto seleccionado (COM6 ) verifiquelo y vuelva a intentarlo. "
                             "EL COMPROBANTE NO SE HA IMPRESO"));
    EXPECT_EQ(operator_.shown()[0].buttons, vb::vbCritical);
    EXPECT_EQ(operator_.shown()[0].title, QStringLiteral("Aviso al operador!!"));
    EXPECT_FALSE(frmMvVentas().MSComm1.PortOpen());
}

// Each port field that does not name a COM port from 1 up is refused before anything opens. The
// box shows the field trimmed, and a NUL-filled field shows as empty quotes.
TEST_F(ImprimeEnComanderaTest, PortFieldThatNamesNoPortSaysWhatToFixAndNothingIsSent) {
    const struct {
        QByteArray registro;
        const char* puerto;  // as the box shows it
    } casos[] = {
        {Bytes(Registro(QStringLiteral("COCINA"), QStringLiteral("COMX "))), "COMX"},
        {Bytes(Registro(QStringLiteral("COCINA"), QStringLiteral("COM0 "))), "COM0"},
        {Bytes(Registro(QStringLiteral("COCINA"), QStringLiteral("COM-1"))), "COM-1"},
        {Bytes(Registro(QStringLiteral("COCINA"), QStringLiteral(" 300 "))), "300"},
        {Bytes(Registro(QStringLiteral("COCINA"), QStringLiteral("     "))), ""},
        {Bytes(Registro(QStringLiteral("COCINA"), QString()), '\0'), ""},  // never set by the set-up program
    };
    for (const auto& c : casos) {
        EscribirComanderas({c.registro});
        ImprimeEnComandera(QStringLiteral("PE"), kIdComprobante, QStringLiteral("Comandera : COCINA"), false, false);
        EXPECT_FALSE(frmMvVentas().MSComm1.PortOpen()) << c.puerto;
    }
    // Exactly one box per case, so no case raised a second box.
    ASSERT_EQ(operator_.shown().size(), std::size(casos)) << Prompts().join(QLatin1Char('|')).toStdString();
    for (size_t i = 0; i < std::size(casos); ++i) {
        const vb::ShownBox& box = operator_.shown()[static_cast<qsizetype>(i)];
        EXPECT_EQ(box.prompt, QStringLiteral("La comandera COCINA tiene un puerto no válido en Comanderas.cfg (\"") +
                                  QLatin1String(casos[i].puerto) +
                                  QStringLiteral("\"): indique en la configuración de la comandera su puerto serie "
                                                 "(COM1, COM2, ...) y vuelva a intentarlo. EL COMPROBANTE NO SE HA IMPRESO"));
        EXPECT_EQ(box.buttons, vb::vbCritical);
        EXPECT_EQ(box.title, QStringLiteral("Aviso al operador!!"));
    }
    // The next ticket is the first thing the printer receives.
    EscribirImpresoras();
    Verificar([] { ImprimeEnComandera(QStringLiteral("PE"), kIdComprobante, QStringLiteral("Comandera : COCINA"), false, false); },
              TicketNormalCompleto);
}

// The voucher 0001999999999 is not in the database, so the first box comes from the missing
// voucher. The filter closes the printer's terminal as that box appears, and the fallback answer
// Ignore goes on printing. Exactly two boxes: the loss of the printer is reported once, not for
// each later write.
TEST_F(ImprimeEnComanderaTest, PrinterGoneWhileABoxIsUpIsToldOnceAndNothingMoreIsSent) {
    ptytest::PtySinLector impresora;
    ASSERT_TRUE(impresora.listo());
    Conectar(impresora);
    // The voucher is not there: the printer goes away while that box is up, and
    // the operator goes on past it and past any other box.
    vb::BoxFilter alMostrar([&](const vb::ShownBox&) {
        impresora.cerrar();
        return true;
    });
    operator_.fallback(vb::vbIgnore);
    ImprimeEnComandera(QStringLiteral("PE"), QStringLiteral("0001999999999"), QStringLiteral("Comandera : COCINA"), false, false);
    alMostrar.restore();
    ASSERT_EQ(operator_.shown().size(), 2) << Prompts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(operator_.shown()[0].title.contains(QStringLiteral("ImprimeEnComandera")));
    EsAvisoDeTicketIncompleto(operator_.shown()[1]);
    EXPECT_FALSE(frmMvVentas().MSComm1.PortOpen());
}

TEST_F(ImprimeEnComanderaTest, PrinterThatStopsTakingBytesIsToldOnceAndTheTicketIsNeverCut) {
    // An order far longer than a terminal's buffers (tens of kilobytes) on a
    // printer nobody reads: it takes the start of the ticket, then the write
    // waiting on it times out.
    const QString id = QStringLiteral("0001000054321");
    Comprobante(id);
    Exec(QStringLiteral("INSERT INTO V_MV_CpteInsumos (TC, IDCOMPROBANTE, DESCRIPCION, CANTIDAD, IMPORTE) "
                        "VALUES ('PE', '0001000054321', 'Empanada', 1, 100)"));
    // Each pass doubles the voucher's rows, so 12 passes turn the one 'Empanada' row into 2^12 =
    // 4096 rows.
    for (int vez = 0; vez < 12; ++vez)  // 4096 rows
        Exec(QStringLiteral("INSERT INTO V_MV_CpteInsumos (TC, IDCOMPROBANTE, DESCRIPCION, CANTIDAD, IMPORTE) "
                            "SELECT TC, IDCOMPROBANTE, DESCRIPCION, CANTIDAD, IMPORTE FROM V_MV_CpteInsumos "
                            "WHERE IDCOMPROBANTE = '0001000054321'"));
    ptytest::PtySinLector impresora;
    ASSERT_TRUE(impresora.listo());
    Conectar(impresora);
    ImprimeEnComandera(QStringLiteral("PE"), id, QStringLiteral("Comandera : COCINA"), false, false);
    // A write that times out raises exactly one box, with the same wording as a printer that went
    // away.
    ASSERT_EQ(operator_.shown().size(), 1) << Prompts().join(QLatin1Char('|')).toStdString();
    EsAvisoDeTicketIncompleto(operator_.shown()[0]);
    EXPECT_FALSE(frmMvVentas().MSComm1.PortOpen());
    const QByteArray recibido = impresora.LeerTodo();
    EXPECT_TRUE(recibido.startsWith(M(D, 1) + L("LA FONDA")));
    // The cut command never arrives, so the partial ticket is not cut off as if it were complete.
    EXPECT_EQ(recibido.count("\x1dV"), 0);
    // The box says what to do; the error log keeps the port's own words.
    QFile log(ModGlobal::RutaLogErrores());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lineas = log.readAll().split('\n');
    // Splitting on '\n' gives two parts: one logged line plus the empty text after its line break.
    // That line names the function and the code in parentheses that the test expects.
    ASSERT_EQ(lineas.size(), 2);
    EXPECT_TRUE(lineas[0].contains("ImprimeEnComandera")) << lineas[0].toStdString();
    EXPECT_TRUE(lineas[0].contains("(8020)")) << lineas[0].toStdString();
}

TEST_F(ImprimeEnComanderaTest, ControlCharactersInTheDataPrintAsBlanks) {
    // Printer commands hidden in a description and in the customer's name: a
    // second paper cut and a printer reset.
    Exec(QStringLiteral("UPDATE V_MV_CpteInsumos SET DESCRIPCION = 'Bife' || char(29, 86, 0) WHERE IDARTICULO = 'BIFE'"));
    Exec(QStringLiteral("UPDATE V_MV_CPTE SET Nombre = 'Consumidor' || char(27, 64) || 'Final'"));
    const QByteArray recibido = Verificar(
        [] { ImprimeEnComandera(QStringLiteral("PE"), kIdComprobante, QStringLiteral("Comandera : COCINA"), false, false); },
        [](const QByteArray& fecha) {
            QList<QByteArray> t = TicketNormalCompleto(fecha);
            // Each control byte becomes a blank and the printable bytes stay. ESC then '@' gives "
            // @". In the description, GS V NUL gives " V " whose last blank merges into the
            // padding: "Bife V" plus 18 blanks fills 24 columns.
            t.replace(t.indexOf(L("Consumidor Final")), L("Consumidor @Final"));
            t.replace(t.indexOf(L("Bife de chorizo         $ 1800,00")), L("Bife V                  $ 1800,00"));
            return t;
        });
    // The only cut command left is the ticket's own final one, and the reset sequence never
    // arrives.
    EXPECT_EQ(recibido.count("\x1dV"), 1);
    EXPECT_EQ(recibido.count("\x1b@"), 0);
    EXPECT_TRUE(operator_.shown().isEmpty()) << Prompts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ImprimeEnComanderaTest, MissingVoucherIsReportedAndIgnoringPrintsWhatIsThere) {
    // Abort: the port is closed and nothing is sent.
    operator_.answers({vb::vbAbort});
    // "Comandera :" names no printer, and a blank name takes the first record with a printer name,
    // COCINA. Answering Abort at the missing-voucher box closes the port. The Verificar below
    // proves nothing was sent, since its ticket is the first thing read.
    ImprimeEnComandera(QStringLiteral("PE"), QStringLiteral("0001999999999"), QStringLiteral("Comandera :"), false, false);
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_TRUE(operator_.shown()[0].title.contains(QStringLiteral("ImprimeEnComandera")));
    EXPECT_FALSE(frmMvVentas().MSComm1.PortOpen());

    // Ignore: the ticket goes on without the header's values.
    operator_.answers({vb::vbIgnore});
    // After Ignore, the header fields are empty ("MESA:  Mozo:"), the customer line is blank, no
    // items print and the total is 0,00. The second box is this run's own missing-voucher box.
    Verificar([] { ImprimeEnComandera(QStringLiteral("PE"), QStringLiteral("0001999999999"), QStringLiteral("Comandera :"), false, false); },
              [](const QByteArray& fecha) {
                  QList<QByteArray> t{M(D, 1), L("LA FONDA"), M(N, 1), L("San Mart\xedn 120 - Salta")};
                  t << M(N, 2) << E << L(fecha) << L("MESA:  Mozo:");
                  t << M(N, 2) << L("PE 0001999999999") << M(N, 0) << E << E << E;
                  t << E << E << M(D, 2) << L("TOTAL $     0,00") << E << E << E;
                  t << M(N, 1) << L("Gracias") << E << E << E << kCorte;
                  return t;
              });
    EXPECT_EQ(operator_.shown().size(), 2);
}

TEST_F(ImprimeEnComanderaTest, ApostropheInTheVoucherIdentifierIsQuoted) {
    const QString id = QStringLiteral("0001O'BRIEN01");
    Comprobante(id);
    Exec(QStringLiteral("INSERT INTO V_MV_CpteInsumos (TC, IDCOMPROBANTE, DESCRIPCION, CANTIDAD, IMPORTE) "
                        "VALUES ('PE', '0001O''BRIEN01', 'Cafe', 1, 3201.5)"));
    // The lookups that use the quoted id find both the voucher and its one item, so the header and
    // the total of 3201,50 print as usual.
    Verificar([&] { ImprimeEnComandera(QStringLiteral("PE"), id, QStringLiteral("Comandera : COCINA"), false, false); },
              [](const QByteArray& fecha) {
                  QList<QByteArray> t{M(D, 1), L("LA FONDA"), M(N, 1), L("San Mart\xedn 120 - Salta")};
                  t << M(N, 2) << E << L(fecha) << L("MESA:12  Mozo:Ana Mar\xed" "a Guti\xe9");
                  t << M(N, 2) << L("PE 0001O'BRIEN01") << M(N, 0) << L("Consumidor Final") << E << E;
                  t << M(N, 0) << L("[1,00 X $ 3201,50]") << L("Cafe                    $ 3201,50");
                  t << E << E << M(D, 2) << L("TOTAL $  3201,50") << E << E << E;
                  t << M(N, 1) << L("Gracias") << E << E << E << kCorte;
                  return t;
              });
    EXPECT_TRUE(operator_.shown().isEmpty()) << Prompts().join(QLatin1Char('|')).toStdString();
}

}  // namespace
