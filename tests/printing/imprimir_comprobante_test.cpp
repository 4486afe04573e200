/*
 * Tests the printing of vouchers. ImprimirComprobante builds a record selection, a sort and
 * formulas for a voucher type and id. It reads this workstation's printer, copies and destination
 * from TA_CONFIG_IMP_CPTE and drives the global MotorReportes engine, which writes PDFs into a
 * mail folder or shows a preview. The Comprobantes fixture seeds a company, an 'OPG' payment order
 * with receipt rows from two workstations, and a report mapping. Each test then calls the printer
 * and checks the selection, the engine's state, the prompts the operator saw and the text of the
 * PDFs. Tests that print several times reset the global engine between calls so that one case's
 * printer or folder does not carry into the next.
 */
#include "printing/imprimir_comprobante.h"
#include "shared_library/testing/reset.h"

#include "app/tipo_comprobante.h"

#include "printing/imprime_asiento.h"
#include "printing/impresion_test_fixture.h"
#include "printing/pie_y_asientos.h"

#include <QAction>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using impresiontest::ImpresionTest;
using impresiontest::Q;
using ModGlobal::SeleccionTC;

// Entry selection and report choice are pure functions, so this test needs no fixture or database.
TEST(ImprimeAsiento, SelectionAndReportOfAnEntry) {
    // The type in every form it is written in: the code, after a blank, a tab or
    // a no-break space, or followed by a tab or a no-break space.
    const QString opg = QString::fromUtf8("({MV_ASIENTOS.TC} = 'OPG' OR {MV_ASIENTOS.TC} = ' OPG' OR "
                                          "{MV_ASIENTOS.TC} = '\tOPG' OR {MV_ASIENTOS.TC} = '\u00a0OPG' OR "
                                          "{MV_ASIENTOS.TC} = 'OPG\t' OR {MV_ASIENTOS.TC} = 'OPG\u00a0')");
    // A type given with a leading blank still yields the same six-way clause as "OPG". Period "0"
    // drops the period, month and entry-number terms altogether.
    EXPECT_EQ(ModMediosDePago::SeleccionAsiento(" OPG", "0001", "00000012", "X", "3", " 57 ", QString("0")),
              opg + " AND {MV_ASIENTOS.SUCURSAL} = '0001' AND {MV_ASIENTOS.NUMERO} = '00000012' AND "
              "{MV_ASIENTOS.LETRA} = 'X'");
    // With a real period the PERIODO term comes first, and month "3" and entry " 57 " are appended
    // unquoted, the entry trimmed to 57.
    EXPECT_EQ(ModMediosDePago::SeleccionAsiento("OPG", "0001", "00000012", "X", "3", " 57 ", QString("2021")),
              "{MV_ASIENTOS.PERIODO} = '2021' AND " + opg + " AND "
              "{MV_ASIENTOS.SUCURSAL} = '0001' AND "
              "{MV_ASIENTOS.NUMERO} = '00000012' AND {MV_ASIENTOS.LETRA} = 'X' AND {MV_ASIENTOS.MES_OPERATIVO} = 3 AND "
              "{MV_ASIENTOS.NUMERO ASIENTO} = 57");
    // The cost-centre flag wins over width: both cc rows expect "AsientoCCosto", and only without
    // it does the narrow flag pick the 80 mm report.
    const struct {
        bool cc, angosto;
        const char* reporte;
    } casos[] = {{true, true, "AsientoCCosto"}, {true, false, "AsientoCCosto"}, {false, true, "Asientos_80mm"},
                 {false, false, "Asientos"}};
    for (const auto& c : casos) EXPECT_EQ(ModMediosDePago::ReporteAsiento(c.cc, c.angosto), c.reporte);
}

// Fixture whose SetUp gives every test the same company, payment order and receipt rows. Tests add
// printer settings through Ajustes and print through Imprimir.
class Comprobantes : public ImpresionTest {
protected:
    void SetUp() override {
        ImpresionTest::SetUp();
        // The apostrophe in the name is kept: the expected formula later carries it unescaped
        // inside its quotes.
        Config("NOMBRE", "Ferretería D'Angelo");
        Config("cuit", "30-70000000-1");
        Config("CALLE", "Mitre");
        Config("NUMERO", "120");
        Config("CONDIVA", "1");
        Exec("INSERT INTO TA_CONDIVA (Codigo, DESCRIPCION) VALUES ('1', 'Responsable Inscripto')");
        // Maps report name 'OPG-X', the type joined to the voucher's letter, to the file liqOPG.
        Exec("INSERT INTO TA_REPORTES (NOMBRE, Archivo) VALUES ('OPG-X', 'liqOPG')");
        // The id packs branch 0001, number 00000012 and letter X, which the PDF prints as
        // "0001-00000012 X".
        Exec("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, Fecha, Cuenta, Nombre) VALUES "
             "('OPG', '000100000012X', 0, '2024-05-06 00:00:00', '2110001', 'Proveedor Sur SA')");
        // Only the first row is this workstation's. The second, with an invoice number no other
        // data uses, must never reach the printout.
        Recibo("PC1|ANA", "FC 0001-00000077", "Caja pesos", "1500,50");
        Recibo("PC2|LUIS", "FC 9999-99999999", "Ajeno", "999,99");
    }
    // Adds one receipt row for the payment order under the given workstation. The amount fills
    // both COLUMNA3 and COLUMNA8.
    void Recibo(const QString& usuario, const QString& cancelado, const QString& medio, const QString& importe) {
        Exec("INSERT INTO AUX_MV_CPTE (TC, USUARIO, TIPO, IDCOMPROBANTE, IDCOMPLEMENTO, COLUMNA2, COLUMNA3, COLUMNA4, "
             "COLUMNA8) VALUES ('OPG', " + Q(usuario) + ", '1', '000100000012X', 0, " + Q(cancelado) + ", " +
             Q(importe) + ", " + Q(medio) + ", " + Q(importe) + ")");
    }
    // Stores this workstation's settings for 'OPG' letter X. The printer text is later split at
    // its first bar into name and complement.
    void Ajustes(const QString& impresora, const QString& copias, const QString& destino) {
        Exec("INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, Impresora, CantCopias, DestinoDefault) VALUES "
             "('OPG', 'X', " + Q(Puesto()) + ", " + Q(impresora) + ", " + Q(copias) + ", " + Q(destino) + ")");
    }
    // Prints the payment order as the save does.
    QString Imprimir(int16_t destino = -1, bool copiaUnica = false) {
        // One empty sort entry. The call may replace it, as the per-type test shows for other
        // vouchers.
        QStringList orden{QString()};
        QString seleccion;
        bool contable = false;
        // Destination -1 asks for the workstation's setting. The call writes the chosen code back
        // into destino, which is why it is copied out afterwards.
        ModGlobal::ImprimirComprobante("OPG", "000100000012X", "0", "liqOPG", orden, seleccion,
                                       {QString(), "Prm_Concepto = 'Pago de mayo'"}, destino, false, {}, {}, contable,
                                       copiaUnica);
        destino_ = destino;
        return seleccion;
    }
    // Destination code from the last Imprimir: 1 screen, 2 printer, 3 e-mail, 0 when no
    // destination is chosen.
    int16_t destino_ = 0;
};

TEST_F(Comprobantes, PaymentOrderReceiptGoesToPdfWithHeaderSelectionAndThisWorkstationsRows) {
    Ajustes("", "1", "E-M@ail");
    const QString seleccion = Imprimir();
    // The selection ends with this workstation's user, so the PC2|LUIS row is excluded. The
    // doubled blank after AND is part of the expected text.
    EXPECT_EQ(seleccion, SeleccionTC("{V_MV_CPTE.TC}", "OPG") +
                             " AND  {V_MV_CPTE.IDCOMPROBANTE} = '000100000012X' and {AUX_MV_CPTE.USUARIO} = 'PC1|ANA'");
    MotorReportes& m = gMotorReportes();
    EXPECT_EQ(destino_, m.DestinoCorreo());
    // The seven company formulas come first. Unconfigured locality, postal code and phone stay
    // blank, and the address is street, number and padding. The caller's concept formula follows.
    EXPECT_EQ(m.Formulas(), (QStringList{"NombreEmpresa = 'Ferretería D'Angelo'", "Direccion = 'Mitre 120     '",
                                        "Localidad= ' '", "CodigoPostal= ' '", "Telefono= 'Telefono:'",
                                        "Condicion IVA= 'IVA:Responsable Inscripto'", "CUIT= 'CUIT:30-70000000-1'",
                                        "", "Prm_Concepto = 'Pago de mayo'", ""}));
    const QString texto = TextoPdf(m.UltimoArchivo());
    for (const char* esperado : {"Ferretería D'Angelo", "CUIT:30-70000000-1", "IVA:Responsable Inscripto",
                                 "0001-00000012 X", "Proveedor Sur SA", "FC 0001-00000077", "Caja pesos", "Pago de mayo"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    // The other workstation's cancelled invoice must not be printed.
    EXPECT_FALSE(texto.contains("FC 9999-99999999"));
    // The connection's password must never end up in the rendered text.
    EXPECT_FALSE(texto.contains(db_.password));
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// The first and second form file names differ in case from liqOPG on disk. Two copies must still
// give two PDFs and no missing-form notice.
TEST_F(Comprobantes, AReportFileNamedInAnotherLetterCaseIsPrinted) {
    Exec("UPDATE TA_REPORTES SET Archivo = 'LIQOPG', Archivo2 = 'LiqOpg' WHERE NOMBRE = 'OPG-X'");
    Ajustes("", "2", "E-M@ail");
    Imprimir();
    EXPECT_TRUE(operator_.shown().isEmpty());
    EXPECT_EQ(QDir(Carpeta("correo")).entryList({"*.pdf"}).size(), 2);
}

// Each row sets the workstation's printer, copies and destination, then checks the resolved code,
// the printer name and how many e-mail PDFs were written.
TEST_F(Comprobantes, DestinationPrinterAndCopiesComeFromTheWorkstationSettings) {
    struct Caso {
        const char* impresora;
        const char* copias;
        const char* destino;
        int16_t pedido;
        bool unica;
        int codigo;  // 1 screen, 2 printer, 3 e-mail
        const char* nombre;
        const char* complemento;
        int pdfs;  // e-mail files written
    } casos[] = {
        {" HP Laser | LPT1: ", "2", "Impresora", 3, false, 3, "", "", 2},  // the caller's destination stands
        {"HP|X", "3", "E-M@ail", -1, false, 3, "", "", 3},
        {"HP|X", "3", "E-M@ail", -1, true, 3, "", "", 1},
        {"HP|X", "0", "E-M@ail", -1, false, 3, "", "", 1},
        {"HP|X", "2", "Selectivo", -1, false, 0, "", "", 0},
    };
    for (const Caso& c : casos) {
        Exec("DELETE FROM TA_CONFIG_IMP_CPTE");
        Ajustes(c.impresora, c.copias, c.destino);
        // Without the reset, the previous case's printer name and mail folder would still be set.
        shared_library::testing::ResetGlobal<MotorReportes>();
        // Each case gets its own folder, indexed by its position in the table (&c - casos), so PDF
        // counts do not add up across cases.
        gMotorReportes().CarpetaCorreo(Carpeta(QString("correo%1").arg(&c - casos)));
        Imprimir(c.pedido, c.unica);
        EXPECT_EQ(destino_, c.codigo) << c.destino;
        EXPECT_EQ(gMotorReportes().NombreImpresora(), c.nombre) << c.destino;
        const int pdfs = QDir(Carpeta(QString("correo%1").arg(&c - casos))).entryList({"*.pdf"}).size();
        EXPECT_EQ(pdfs, c.pdfs) << c.destino << c.copias;
    }
}

// Checks how the printer text is split. With a single form file that does not exist, only the
// printer assignment can be observed.
TEST_F(Comprobantes, ThePrinterTextSplitsAtItsFirstBarAndANameAloneIsAName) {
    const struct {
        const char* texto;
        const char* nombre;
        const char* complemento;
    } casos[] = {{" HP Laser | LPT1: | x", "HP Laser", "LPT1: | x"}, {"|", "", ""}, {"  ", "", ""}, {"Epson", "Epson", ""}};
    for (const auto& c : casos) {
        Exec("DELETE FROM TA_CONFIG_IMP_CPTE");
        Ajustes(c.texto, "1", "Impresora");
        shared_library::testing::ResetGlobal<MotorReportes>();
        // A single form that is not on disk: the printer is set, nothing is printed.
        QStringList orden{QString()};
        QString seleccion;
        bool contable = false;
        int16_t destino = -1;
        // "Uno.rpt" is passed as the single form. Both the configured and the active printer must
        // take the parsed name.
        ModGlobal::ImprimirComprobante("OPG", "000100000012X", "0", "liqOPG", orden, seleccion, {}, destino, false, {},
                                       "Uno.rpt", contable, false);
        EXPECT_EQ(gMotorReportes().NombreImpresora(), c.nombre) << c.texto;
        EXPECT_EQ(gMotorReportes().ImpresoraActiva(), c.nombre) << c.texto;
        EXPECT_EQ(gMotorReportes().ComplementoImpresora(), c.complemento) << c.texto;
    }
}

// Footer test. An invoice's payment is summed from the receipts applied to it, split into cash and
// card by each account's MedioDePago.
TEST_F(Comprobantes, InvoiceFooterSumsTheSettlingReceiptsCashAndCardLines) {
    // EF marks cash, TJ a card and CH a cheque. The cheque account's 999 never reaches a footer.
    Exec("INSERT INTO MA_CUENTAS (Codigo, Descripcion, MedioDePago) VALUES ('1', 'Caja A', 'EF'), ('2', 'Caja B', 'EF'), "
         "('3', 'Visa', 'TJ'), ('4', 'Banco', 'CH')");
    // Receipt 0002-00000009 X settles invoice 0001-00000005 A, CBFP 00000010 settles 00000006, and
    // CBCT 00000011 settles 00000007.
    Exec("INSERT INTO MV_APLICACION (TC, SUCURSAL_ORIGEN, NUMERO_ORIGEN, LETRA_ORIGEN, Sucursal, Numero, letra) VALUES "
         "('CBCT', '0001', '00000005', 'A', '0002', '00000009', 'X'), ('CBFP', '0001', '00000006', 'A', '0002', '00000010', 'X'), "
         "('CBCT', '0001', '00000007', 'A', '0002', '00000011', 'X')");
    const auto linea = [&](const char* tc, const char* numero, const char* cuenta, const char* dh, const char* importe) {
        Exec(QString("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, Cuenta, [DEBE-HABER], Importe) VALUES "
                     "('%1', '0002', '%2', 'X', '%3', '%4', %5)").arg(tc, numero, cuenta, dh, importe));
    };
    // For invoice 5, cash is 100 + 50 - 20 = 130, because the H line on Caja A is subtracted. The
    // card total is Visa's 250.5.
    linea("CBCT", "00000009", "1", "D", "100");
    linea("CBCT", "00000009", "2", "D", "50");
    linea("CBCT", "00000009", "1", "H", "20");
    linea("CBCT", "00000009", "4", "D", "999");
    linea("CBCT", "00000009", "3", "D", "250.5");
    // Both CBFP lines are cash on Caja A: 70 + 30 = 100, found only when the type asked for is
    // "fp".
    linea("CBFP", "00000010", "1", "D", "70");
    linea("CBFP", "00000010", "1", "D", "30");
    linea("CBCT", "00000011", "1", "D", "10");
    linea("CBCT", "00000011", "2", "D", "5");
    // A comma decimal separator makes 250.5 print as "250,5" in the footer.
    vb::RegionalSettings regional = vb::RegionalSettings::Current();
    regional.decimalSeparator = QLatin1Char(',');
    vb::RegionalSettings::Set(regional);
    const struct {
        const char* tc;
        const char* id;
        const char* pie;
    } casos[] = {
        // Cash on accounts A, B and A again: the last line sets A's description back.
        {"FC", "000100000005A", "PieDePagina = 'Su pago: Caja A 130 Visa 250,5'"},
        // Cash on A, then B: "EFECTIVO".
        {"FC", "000100000007A", "PieDePagina = 'Su pago: EFECTIVO 15  '"},
        {"fp", "000100000006A", "PieDePagina = 'Su pago: Caja A 100  '"},
        {"FC", "000100000006A", "PieDePagina = 'Su pago:  0  '"},
    };
    for (const auto& c : casos) {
        vb::Currency efectivo, tarjeta;
        // The "x" and "y" seeds show that the call overwrites both descriptions, clearing them
        // when nothing is found.
        QString descEfectivo = "x", descTarjeta = "y";
        ModGlobal::ObtieneMediosCobroAplicados(c.tc, c.id, efectivo, tarjeta, descEfectivo, descTarjeta);
        EXPECT_EQ(ModGlobal::FormulaPieDePagina(descEfectivo, efectivo, descTarjeta, tarjeta), c.pie) << c.tc << c.id;
    }
}

// An accounting voucher opens one screen preview per entry. A non-accounting type opens none, even
// when the caller passes contable already set.
TEST_F(Comprobantes, AccountingVouchersPrintEachEntryOnTheScreen) {
    // SISTEMA 'CONTABLE' is what marks 'AST' as an accounting voucher here.
    Exec("INSERT INTO V_TA_CPTE (CODIGO, SISTEMA) VALUES ('AST', 'CONTABLE')");
    Exec("INSERT INTO MA_CUENTAS (Codigo, Descripcion) VALUES ('2110001', 'Proveedores')");
    // Two entries, 41 and 42, under the same voucher number, so two previews are expected.
    for (int asiento : {41, 42})
        Exec(QString("INSERT INTO MV_ASIENTOS (TC, SUCURSAL, NUMERO, LETRA, FECHA, [NUMERO ASIENTO], PERIODO, "
                     "MES_OPERATIVO, Cuenta, [DEBE-HABER], Importe, Secuencia, TIPO_REG) VALUES ('AST', '0001', "
                     "'00000012', 'X', '2024-05-06 00:00:00', %1, '2024', 5, '2110001', 'D', 10, 1, 'AS')")
                 .arg(asiento));
    QStringList vistos;
    // Records each modal's title and closes it at once, so the count equals the previews opened.
    operator_.modal([&](QDialog& d) {
        vistos.append(d.windowTitle());
        return 0;
    });
    for (const char* tc : {"AST", "OPG"}) {
        vistos.clear();
        QStringList orden{QString()};
        QString seleccion;
        // contable is in/out. It starts false for AST, and the call must set it.
        bool contable = QString(tc) == "OPG";
        int16_t destino = -1;
        ModGlobal::ImprimirComprobante(tc, "000100000012X", "0", "", orden, seleccion, {}, destino, false,
                                       "2024-05-06 00:00:00", "Asientos con Centro de Costo", contable, false);
        // Holds for both types: AST had it set by the call, OPG kept the true it was given.
        EXPECT_TRUE(contable);
        EXPECT_EQ(vistos.size(), QString(tc) == "AST" ? 2 : 0) << tc;
        EXPECT_EQ(gMotorReportes().Destino(), gMotorReportes().DestinoPantalla());
    }

    // The entry itself, rendered to PDF with its cost-centre report: the split
    // row carries the keys of the line it splits.
    Exec("INSERT INTO MV_ASIENTOSCCOSTO (PERIODO, Fecha, MES_OPERATIVO, TIPO_REG, [NUMERO ASIENTO], SECUENCIA, CUENTA, "
         "[DEBE-HABER], CCosto, Porcentaje, Importe) VALUES ('2024', '2024-05-06 00:00:00', 5, 'AS', 41, 1, '2110001', "
         "'D', 'ADM', 100, 10)");
    const QString pdf = Carpeta("asiento.pdf");
    // Renders the cost-centre entry report for entry 41 only, with the AsientoSueldosCC
    // sub-report. The expected text shows the split row matched on period, month, type, entry,
    // sequence, account and debit/credit.
    gMotorReportes().GenerarPdf(pdf, ModMediosDePago::ReporteAsiento(true, false), {QString()},
                                ModMediosDePago::SeleccionAsiento("AST", "0001", "00000012", "X", "5", "41", "2024"),
                                ModGlobal::gConexionReportes, {"EMPRESA = 'Ferretería D'Angelo'", "ENQUEMONEDA = '1'"},
                                {"AsientoSueldosCC"});
    const QString texto = TextoPdf(pdf);
    for (const char* esperado : {"Ferretería D'Angelo", "41", "Proveedores", "Centros de costo", "ADM"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(esperado))) << esperado << "\n" << texto.toStdString();
    // Entry 42 shares everything but its number, so its absence proves the entry-number term
    // filters.
    EXPECT_FALSE(texto.contains("42"));
}

// A receipt shown on the screen is kept as a PDF from its preview: the save
// dialog opens in the clerk's documents folder (her home folder while she has
// none), or in the last folder she kept one in during this run, and proposes a
// name that carries the voucher: the report's name, the voucher's type, branch,
// number and letter.
TEST_F(Comprobantes, ThePreviewProposesItsPdfInTheClerksFolderUnderTheVouchersNumber) {
    QTemporaryDir casa;
    // HOME points at an empty temporary folder, so the documents folder starts missing.
    const testsupport::EnvVar home("HOME", QFile::encodeName(casa.path()));
    const QDir c(casa.path());
    Ajustes("", "1", "Pantalla");
    QString guardarComo;  // what the clerk keeps it as; empty: she cancels
    QStringList propuestas;
    // A file dialog records the path it proposes, then cancels or accepts guardarComo. Any other
    // modal is taken as the preview, and its ExportarPdf action opens that dialog.
    operator_.modal([&](QDialog& d) {
        if (auto* guardar = qobject_cast<QFileDialog*>(&d)) {
            propuestas << guardar->selectedFiles().value(0);
            if (guardarComo.isEmpty()) return int(QDialog::Rejected);
            guardar->selectFile(guardarComo);
            return int(QDialog::Accepted);
        }
        d.findChild<QAction*>(QStringLiteral("ExportarPdf"))->trigger();
        return 0;
    });
    // Report, type, then branch-number and letter: "liqOPG", "OPG", "0001-00000012X".
    const QString nombre = QStringLiteral("liqOPG_OPG_0001-00000012X.pdf");
    const struct {
        const char* name;
        const char* folderMade;  // in the home folder before the receipt is shown
        const char* keptAs;      // in the home folder; none: the clerk cancels
        QString proposed;
    } pasos[] = {
        {"no documents folder, cancelled", nullptr, nullptr, c.filePath(nombre)},
        {"the documents folder, kept elsewhere", "Documents", "recibos/mayo.pdf", c.filePath("Documents/" + nombre)},
        {"the folder last kept in", nullptr, nullptr, c.filePath("recibos/" + nombre)},
    };
    // The steps must run in order. The third proposal relies on the second step having kept its
    // PDF in "recibos" during this run.
    for (const auto& paso : pasos) {
        SCOPED_TRACE(paso.name);
        if (paso.folderMade) {
            ASSERT_TRUE(c.mkpath(paso.folderMade));
        }
        guardarComo = paso.keptAs ? c.filePath(paso.keptAs) : QString();
        if (paso.keptAs) {
            // The target folder is created first, so accepting the dialog can write the file
            // there.
            ASSERT_TRUE(c.mkpath(QFileInfo(guardarComo).path()));
        }
        propuestas.clear();
        Imprimir();
        EXPECT_EQ(propuestas, QStringList{paso.proposed});
        if (paso.keptAs) {
            // The kept file must be the voucher itself, not an empty export.
            EXPECT_TRUE(TextoPdf(guardarComo).contains("0001-00000012 X")) << guardarComo.toStdString();
        }
    }
}

// The rules of the other voucher types: the selection, the first sort entry
// and the report looked up, which the missing-form notice names.
TEST_F(Comprobantes, EachVoucherTypeGetsItsSelectionSortAndReport) {
    // With no report mapping, every type falls back to a file name that the missing-form notice
    // ends with, such as "FC-X.rpt" built from type and letter.
    Exec("DELETE FROM TA_REPORTES");
    const QString id = "000100000012X";
    const QString puesto = Puesto();
    struct Caso {
        QString tc, reporte;
        bool sinFiltro;
        QString seleccion, orden, archivo;
    };
    // The type's clause, as every selection writes it.
    const auto cpte = [](const char* tc) { return SeleccionTC("{V_MV_CPTE.TC}", tc); };
    // sinFiltro trims FC and OT to the type clause alone, while LQ, CB and FCC keep their id
    // filters. OP replaces the sort with its supplies id, and IR and CB clear it.
    const Caso casos[] = {
        {"FC", "", false,
         " " + cpte("FC") + " AND {V_MV_CPTE.IDCOMPROBANTE} = '" + id +
             "' AND {V_MV_CPTE.IDCOMPLEMENTO} = 0 AND {Aux_MV_CPte.USUARIO} = '" + puesto + "'",
         "x", "FC-X.rpt"},
        {"FC", "", true, " " + cpte("FC"), "x", "FC-X.rpt"},
        {"OT", "OT2", true, " " + cpte("OT"), "x", "OT-X2.rpt"},
        {"OP", "", false, " " + cpte("OP") + " AND {V_MV_CPTE.IDCOMPROBANTE} = '" + id + "' ",
         "+{V_Mv_CpteInsumos.Id}", "OP-X.rpt"},
        {"IR", "", false, " " + SeleccionTC("{V_MV_STOCK.TC}", "IR") + " AND {V_MV_STOCK.IDCOMPROBANTE} = '" + id + "' ",
         "", "IR-OC.rpt"},
        {"PECO", "", false, "{V_MV_CPTE.IDCOMPROBANTE} = '" + id + "' AND " + cpte("PE"), "x",
         "COMANDA_COCINA.rpt"},
        {"LQ", "", true, "{V_MV_CPTE.IDCOMPROBANTE} = '" + id + "' AND " + cpte("OT"), "x", "RP_Liq_Com.rpt"},
        {"PGFP", "", false,
         "{AUX_MV_CPTE.TC} = 'PGFP' AND {AUX_MV_CPTE.USUARIO} = 'PC1|ANA' AND  {AUX_MV_CPTE.IDCOMPROBANTE} = '" + id +
             "' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = 0",
         "x", ""},  // "LiqOPG" is the deployed liqOPG.rpt: no notice, the engine reads it
        {"PG", "RETIVA", false,
         cpte("PG") + " AND  {V_MV_CPTE.IDCOMPROBANTE} = '" + id + "'", "x",
         "RETIVA.rpt"},
        {"CB", "", true,
         " " + SeleccionTC("{AUX_MV_CPTE.TC}", "CB") + " AND  {AUX_MV_CPTE.IDCOMPROBANTE} = '" + id +
             "' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = 0 AND  {AUX_MV_CPTE.USUARIO} = 'PC1|ANA'",
         "", "CB-X.rpt"},
        {"FCC", "", true, "{C_MV_CPTE.IDCOMPROBANTE} = '" + id + "' AND " + SeleccionTC("{C_MV_CPTE.TC}", "FCC"),
         "x", "FCC-X.rpt"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE((c.tc + " " + c.reporte).toStdString());
        const int antes = operator_.shown().size();
        // The sort starts as "x", so an unchanged first entry stays "x" and each replacement can
        // be told apart.
        QStringList orden{"x"};
        QString seleccion;
        bool contable = false;
        int16_t destino = -1;
        ModGlobal::ImprimirComprobante(c.tc, id, "0", c.reporte, orden, seleccion, {}, destino, c.sinFiltro, {}, {},
                                       contable, false);
        EXPECT_EQ(seleccion, c.seleccion);
        EXPECT_EQ(orden.value(0), c.orden);
        const QString aviso = operator_.shown().isEmpty() ? QString() : operator_.shown().last().prompt;
        // Every type shows at least one prompt, even PGFP, whose prompt is not a missing-form
        // notice.
        EXPECT_GT(operator_.shown().size(), antes);
        if (c.archivo.isEmpty()) {
            EXPECT_FALSE(aviso.startsWith("No se encuentra")) << aviso.toStdString();
        } else {
            EXPECT_TRUE(aviso.startsWith("No se encuentra el Formulario ") && aviso.endsWith("/" + c.archivo))
                << aviso.toStdString();
        }
    }
}

// SegundaFormaReporte puts "2" before the last four characters: "/r/OT-A.rpt" gives
// "/r/OT-A2.rpt". A name shorter than four characters raises VbError number 5.
TEST(SegundaFormaReporte, ReplacesTheExtensionAndRefusesAShortName) {
    EXPECT_EQ(ModGlobal::SegundaFormaReporte("/r/OT-A.rpt"), "/r/OT-A2.rpt");
    EXPECT_EQ(ModGlobal::SegundaFormaReporte(".rpt"), "2.rpt");
    try {
        ModGlobal::SegundaFormaReporte("rpt");
        ADD_FAILURE() << "no error";
    } catch (const vb::VbError& e) {
        EXPECT_EQ(e.Number, 5);
    }
}

// Each copy of a voucher carries its label: in the header formula of an
// ordinary voucher, among the five formulas of an electronic one; the payment
// receipt prints its sub-report only when the configuration asks for it.
TEST_F(Comprobantes, CopyLabelsAndThePaymentSubReport) {
    // A minimal report whose header prints the Encabezado, CodigoPostal and Localidad formulas, so
    // each copy's label can be read back from the PDF text.
    QFile etiqueta(Carpeta("Etiqueta.rpt"));
    ASSERT_TRUE(etiqueta.open(QIODevice::WriteOnly));
    etiqueta.write("[Reporte]\nPapel = A4\nMargen = 12\nFuente = DejaVu Sans\nTablas = V_MV_CPTE, AUX_MV_CPTE\n"
                   "Origen = V_MV_CPTE LEFT JOIN AUX_MV_CPTE ON AUX_MV_CPTE.IDCOMPROBANTE = V_MV_CPTE.IDCOMPROBANTE\n"
                   "[Encabezado]\nAlto = 30\nTexto = 0, 0, 186, 10, - | E[{@Encabezado}] C[{@CodigoPostal}]\n"
                   "Texto = 0, 10, 186, 10, - | L[{@Localidad}]\n");
    etiqueta.close();
    // All four form columns name the same file, so every copy uses it.
    Exec("INSERT INTO TA_REPORTES (NOMBRE, Archivo, Archivo2, Archivo3, Archivo4) VALUES "
         "('FC-A', 'Etiqueta', 'Etiqueta', 'Etiqueta', 'Etiqueta')");
    // The voucher's type is stored with leading blanks, so the print must still match it.
    Exec("INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO) VALUES ('  FC', '000100000007A', 0)");
    Exec("INSERT INTO AUX_MV_CPTE (TC, USUARIO, IDCOMPROBANTE, IDCOMPLEMENTO) VALUES ('FC', " + Q(Puesto()) +
         ", '000100000007A', 0)");
    Config("NROINGRESOSBRUTOS", "921-000111");
    // An electronic voucher prints five copies, and an ordinary one the workstation's three.
    Config("copias_efactura", "5");
    Exec("INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, Impresora, CantCopias, DestinoDefault) VALUES "
         "('FC', 'A', " + Q(Puesto()) + ", '', '3', 'E-M@ail')");
    // Each print gets a fresh engine and folder. The test relies on the PDF names listing in copy
    // order.
    const auto copias = [&](const QString& carpeta) {
        shared_library::testing::ResetGlobal<MotorReportes>();
        gMotorReportes().CarpetaCorreo(Carpeta(carpeta));
        QStringList orden{QString()};
        QString seleccion;
        bool contable = false;
        int16_t destino = -1;
        ModGlobal::ImprimirComprobante("FC", "000100000007A", "0", "", orden, seleccion, {}, destino, false, {}, {},
                                       contable, false);
        QStringList textos;
        for (const QString& pdf : QDir(Carpeta(carpeta)).entryList({"*.pdf"}))
            textos.append(TextoPdf(QDir(Carpeta(carpeta)).filePath(pdf)).simplified());
        return textos;
    };
    const QStringList comunes = copias("comun");
    ASSERT_EQ(comunes.size(), 3);
    const char* etiquetas[] = {"ORIGINAL", "DUPLICADO", "TRIPLICADO", "TRIPLICADO", "TRIPLICADO"};
    for (int i = 0; i < 3; ++i) {
        // The company header's own postal code and locality stand (blank here).
        EXPECT_EQ(comunes[i], QString("E[%1] C[ ] L[ ]").arg(etiquetas[i]));
    }
    Exec("INSERT INTO V_MV_CPTE_ELECTRONICOS (TC, IDCOMPROBANTE) VALUES ('FC', '000100000007A')");
    const QStringList electronicas = copias("electronica");
    // Past the third copy the labels repeat TRIPLICADO. On an electronic voucher the label moves
    // into CodigoPostal, and Localidad carries the gross-income number.
    ASSERT_EQ(electronicas.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(electronicas[i].contains(QString("C[%1]").arg(etiquetas[i]))) << electronicas[i].toStdString();
        EXPECT_TRUE(electronicas[i].contains("L[Ingresos Brutos: 921-000111]")) << electronicas[i].toStdString();
    }

    // The payment receipt, with and without its sub-report.
    Ajustes("", "1", "E-M@ail");
    for (const char* valor : {"NO", "SI"}) {
        // The old row is deleted before Config writes the new value.
        Exec("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'ImpresionPagosConSubReporte'");
        Config("ImpresionPagosConSubReporte", valor);
        shared_library::testing::ResetGlobal<MotorReportes>();
        gMotorReportes().CarpetaCorreo(Carpeta(QString("pago") + valor));
        Imprimir();
        const QString texto = TextoPdf(gMotorReportes().UltimoArchivo());
        // The sub-report's heading appears only when the setting is "SI".
        EXPECT_EQ(texto.contains("Detalle de valores entregados"), QString(valor) == "SI") << valor;
    }
}

}  // namespace
