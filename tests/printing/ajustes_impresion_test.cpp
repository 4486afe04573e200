/*
 * Tests how the print settings of a voucher are looked up: the printer row chosen by
 * ObtieneImpresoraComprobante, how its copy count is read, where ObtenerRazonSocialCuit takes the
 * company name and tax number from, and how NombreReporte and ObtenerRutaReporte turn a report
 * name into a file path. Each test first arranges rows through the fixture's Exec and creates
 * empty files with Archivo in the program folder. It then calls one ModGlobal function and checks
 * its result, its output parameters and the boxes the scripted operator saw. Rows for this
 * workstation are keyed by Puesto(), the machine name and Windows user joined by '|'.
 */
#include "printing/ajustes_impresion.h"

#include "printing/impresion_test_fixture.h"
#include "printing/seleccion_reporte.h"

namespace {

using impresiontest::ImpresionTest;
using impresiontest::Q;

// In the three cases the row of this workstation beats the row whose USUARIO is NULL. Rows of
// another workstation never count. When the NULL row has the wrong letter there is nothing to
// read, and the printer comes back empty with zero copies.
TEST_F(ImpresionTest, PrinterSettingsPreferThisWorkstationThenTheDefaultRow) {
    struct Caso {
        const char* nombre;
        QStringList filas;  // TC, LETRA, USUARIO ("" = Null, "*" = this workstation), Impresora, CantCopias
        QString impresora;
        int copias;
    } casos[] = {
        {"own row wins", {"OPG|X|*|Propia|3", "OPG|X||General|1"}, "Propia", 3},
        {"default when only others", {"OPG|X|OTRA|PC|Ajena|5", "OPG|X||General|2"}, "General", 2},
        {"nothing at all", {"OPG|X|OTRA|PC|Ajena|5", "OPG|A||General|2"}, "", 0},
    };
    for (const Caso& c : casos) {
        Exec("DELETE FROM TA_CONFIG_IMP_CPTE");
        for (const QString& fila : c.filas) {
            QStringList v = fila.split('|');
            // Workstation names contain a '|' themselves, so "OPG|X|OTRA|PC|Ajena|5" splits into
            // six pieces, and the third and fourth are joined back: {OPG, X, OTRA|PC, Ajena, 5}.
            if (v.size() == 6) v = {v[0], v[1], v[2] + "|" + v[3], v[4], v[5]};
            // An empty field becomes the bare SQL NULL, not a quoted value; "*" is replaced by
            // this workstation's name before quoting.
            const QString usuario = v[2].isEmpty() ? QStringLiteral("NULL") : Q(v[2] == "*" ? Puesto() : v[2]);
            // Every row gets CantLineas '40' and a DestinoDefault with blanks around it, so the
            // expectations below can tell a row that was read from outputs that were left alone.
            Exec("INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, Impresora, CantCopias, CantLineas, DestinoDefault) "
                 "VALUES (" + Q(v[0]) + ", " + Q(v[1]) + ", " + usuario + ", " + Q(v[3]) + ", " + Q(v[4]) +
                 ", '40', ' Impresora ')");
        }
        // The outputs start with marker values, so the checks can show which ones the call
        // overwrites: the printer and copies always, the lines and destination only when a row
        // matched. An empty usuario comes back as this workstation.
        QString impresora = "antes", destino = "previo", usuario;
        int16_t copias = 9, lineas = 7;
        ModGlobal::ObtieneImpresoraComprobante("OPG", "X", impresora, copias, lineas, destino, usuario);
        EXPECT_EQ(impresora, c.impresora) << c.nombre;
        EXPECT_EQ(copias, c.copias) << c.nombre;
        EXPECT_EQ(usuario, Puesto()) << c.nombre;
        // Every case that finds a row has a nonzero copy count, so c.copias doubles as the "row
        // found" flag. Without a row, lineas keeps its 7 and destino keeps "previo". With a row,
        // the destination comes back trimmed.
        EXPECT_EQ(lineas, c.copias ? 40 : 7) << c.nombre;
        EXPECT_EQ(destino, c.copias ? "Impresora" : "previo") << c.nombre;
    }
}

// CantCopias is text. Only its leading number is read, and halves round to the even neighbour:
// "2.5" gives 2 and "3.5" gives 4. "3,5" stops at the comma and gives 3. Empty text or a word
// gives 0.
TEST_F(ImpresionTest, CopyCountsReadTheLeadingNumberRoundingHalvesToEven) {
    const struct {
        const char* texto;
        int copias;
    } casos[] = {{"2", 2}, {"2.5", 2}, {"3.5", 4}, {"3,5", 3}, {"", 0}, {"dos", 0}};
    for (const auto& c : casos) {
        Exec("DELETE FROM TA_CONFIG_IMP_CPTE");
        Exec("INSERT INTO TA_CONFIG_IMP_CPTE (TC, LETRA, USUARIO, CantCopias) VALUES ('FC', 'A', NULL, " + Q(c.texto) + ")");
        // A usuario that is not empty on entry comes back unchanged, which is what the check after
        // the call relies on.
        QString impresora, destino, usuario = "PUESTO|X";
        int16_t copias = -1, lineas = -1;
        ModGlobal::ObtieneImpresoraComprobante("FC", "A", impresora, copias, lineas, destino, usuario);
        EXPECT_EQ(copias, c.copias) << c.texto;
        EXPECT_EQ(usuario, "PUESTO|X");
    }
}

// The unit's own name and tax number are used only when its CUIT is not NULL. Unit 8, which has no
// CUIT, an unknown unit 9 and an empty code all fall back to NOMBRE and cuit from the
// configuration.
TEST_F(ImpresionTest, CompanyDataComeFromTheUnitOnlyWhenItHasATaxNumber) {
    Config("NOMBRE", "Empresa Central");
    Config("cuit", "30-11111111-1");
    // The stored codes carry leading blanks ('   7'), while the calls pass "7"; the lookup still
    // finds the row.
    Exec("INSERT INTO V_TA_UNIDADNEGOCIO (Codigo, razon_social, CUIT) VALUES ('   7', 'Sucursal Siete', '30-7'), "
         "('   8', 'Sin CUIT', NULL)");
    const struct {
        const char* unidad;
        const char* razon;
        const char* cuit;
    } casos[] = {
        {"7", "Sucursal Siete", "30-7"},
        {"8", "Empresa Central", "30-11111111-1"},
        {"9", "Empresa Central", "30-11111111-1"},
        {"", "Empresa Central", "30-11111111-1"},
    };
    for (const auto& c : casos) {
        QString razon, cuit;
        ModGlobal::ObtenerRazonSocialCuit(c.unidad, razon, cuit);
        EXPECT_EQ(razon, c.razon) << c.unidad;
        EXPECT_EQ(cuit, c.cuit) << c.unidad;
    }
    // With no configuration rows at all, both outputs become a single blank rather than an empty
    // string.
    Exec("DELETE FROM TA_CONFIGURACION");
    QString razon, cuit;
    ModGlobal::ObtenerRazonSocialCuit("", razon, cuit);
    EXPECT_EQ(razon, " ");
    EXPECT_EQ(cuit, " ");
}

// Three TA_REPORTES rows are laid out here: one for this workstation with an empty Archivo3, a
// general 'OPG-X' row with an empty Archivo2, and a 'PG-X' row. Each case's four expected copies
// show which column or default fills each slot.
TEST_F(ImpresionTest, ReportFilesFollowTheReportTableAndItsFallbacks) {
    const QString dir = ModGlobal::CarpetaPrograma();
    for (const char* f : {"Propio.rpt", "Uno.rpt", "Dos.rpt", "OPG.RPT", "Pagos.rpt", "FC.RPT"}) Archivo(f);
    Exec("INSERT INTO TA_REPORTES (NOMBRE, Archivo, Archivo2, Archivo3) VALUES (" + Q(Puesto() + "|OPG-X") +
         ", 'Propio', 'Dos', ''), ('OPG-X', 'Uno', '', 'Dos'), ('PG-X', 'Pagos', '', '')");
    struct Caso {
        const char* nombre;
        const char* puesto;
        QStringList archivos;  // the four copies; the result is the first
    } casos[] = {
        {"OPG-X", "", {"Propio", "Dos", "OPG", "OPG"}},   // workstation row: empty columns take the name's default
        {"OPG-X", "PC", {"Uno", "OPG", "Dos", "OPG"}},    // read as a workstation row by the first query
        {"liqOPG", "PC", {"Uno", "liqOPG", "Dos", "liqOPG"}},  // the substitute row of the payments
        {"FC-A", "PC", {"FC", "FC", "FC", "FC"}},          // the voucher type's own file
    };
    // The voucher types' own files were created as OPG.RPT and FC.RPT, so their expected paths
    // keep the upper-case extension; every other name ends in .rpt.
    const auto ruta = [&](const QString& archivo) {
        return dir + archivo + (archivo == "OPG" || archivo == "FC" ? ".RPT" : ".rpt");
    };
    for (const Caso& c : casos) {
        ModGlobal::ArchivosCopias copias;
        // The call's result is checked against the first copy, and the four-slot ArchivosCopias
        // array receives every copy path.
        const QString resultado = ModGlobal::NombreReporte(c.nombre, c.puesto, &copias, "");
        EXPECT_EQ(resultado, ruta(c.archivos[0])) << c.nombre << c.puesto;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(copias[i], ruta(c.archivos[i])) << c.nombre << c.puesto << i;
    }
    // "OPG-X" under the second query with puesto: plain rule (empty Archivo2 copies Archivo).
    Exec("DELETE FROM TA_REPORTES WHERE NOMBRE = " + Q(Puesto() + "|OPG-X"));
    ModGlobal::ArchivosCopias copias;
    ModGlobal::NombreReporte("OPG-X", "", &copias, "");
    // Once the workstation row is gone, the general row is read by the query that takes a
    // workstation: the empty Archivo2 repeats Archivo ("Uno"), and the fourth slot repeats
    // Archivo3 ("Dos").
    EXPECT_EQ(copias[1], dir + "Uno.rpt");
    EXPECT_EQ(copias[2], dir + "Dos.rpt");
    EXPECT_EQ(copias[3], dir + "Dos.rpt");
    // With only the "PG-X" row, "liqOPG" takes its files; "OPG-X" gets no such substitute.
    Exec("DELETE FROM TA_REPORTES WHERE NOMBRE = 'OPG-X'");
    // Without an 'OPG-X' row, "liqOPG" still takes Archivo from the 'PG-X' row ("Pagos"), while
    // its empty fourth slot falls back on the name's own liqOPG.rpt.
    EXPECT_EQ(ModGlobal::NombreReporte("liqOPG", "PC", &copias, ""), dir + "Pagos.rpt");
    EXPECT_EQ(copias[3], dir + "liqOPG.rpt");
    // "OPG-X" has no row left and no substitute, so it gets the file named by the part before the
    // dash, OPG.RPT.
    EXPECT_EQ(ModGlobal::NombreReporte("OPG-X", "PC", &copias, ""), dir + "OPG.RPT");
    // Every file named in this test exists, so none of these lookups warned the operator.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// The suite names report files for a case-blind file system: "LiqOPG" is the
// deployed liqOPG.rpt, and a table that says LIQOPG names it too.
TEST_F(ImpresionTest, ReportFileNamesMatchWithoutLetterCase) {
    // No Archivo call here: the file found is the one SetUp copies from the project's reports
    // folder, whatever letter case the table or the call uses.
    const QString dir = ModGlobal::CarpetaPrograma();
    // Archivo3 is NULL here and the other copy columns are empty; both kinds fall back to the
    // name's own spelling on the lines below.
    Exec("INSERT INTO TA_REPORTES (NOMBRE, Archivo, Archivo2, Archivo3, Archivo4) VALUES ('PG-X', 'LIQOPG', '', NULL, '')");
    ModGlobal::ArchivosCopias copias;
    // The first copy keeps the table's spelling LIQOPG.rpt, while slots 1 to 3 use the caller's
    // spelling LiqOPG.rpt.
    EXPECT_EQ(ModGlobal::NombreReporte("LiqOPG", "PC", &copias, ""), dir + "LIQOPG.rpt");
    EXPECT_EQ(copias[0], dir + "LIQOPG.rpt");
    for (int i = 1; i < 4; ++i) EXPECT_EQ(copias[i], dir + "LiqOPG.rpt") << i;
    QString ruta = dir + "LIQopg.RPT";
    // A given path whose file exists under another letter case is returned exactly as it was
    // spelled.
    EXPECT_EQ(ModGlobal::ObtenerRutaReporte(ruta, "LiqOPG"), dir + "LIQopg.RPT");
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(ImpresionTest, AMissingReportFileWarnsAndFallsBackOnTheNamesOwnFile) {
    const QString dir = ModGlobal::CarpetaPrograma();
    Exec("INSERT INTO V_TA_CPTE (CODIGO, SISTEMA) VALUES ('FCC', 'Compras')");
    Archivo("CpteCompras.RPT");
    QString vacio;
    // An empty path for "FCC-A" leads to the voucher type's system in V_TA_CPTE and to
    // Cpte<system>.RPT, which exists, so there is no warning.
    EXPECT_EQ(ModGlobal::ObtenerRutaReporte(vacio, "FCC-A"), dir + "CpteCompras.RPT");
    EXPECT_TRUE(operator_.shown().isEmpty());

    QString ausente = "NoEsta";
    // "NoEsta" has no file. The operator is warned about the missing file, and the result falls
    // back on the name's own file, "ZZ-A.rpt".
    EXPECT_EQ(ModGlobal::ObtenerRutaReporte(ausente, "ZZ-A"), dir + "ZZ-A.rpt");
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown()[0].title, "Aviso al Operador");
    // The warning names the given path with ".rpt" added, with the report name in parentheses
    // after it.
    EXPECT_TRUE(operator_.shown()[0].prompt.startsWith("No se encuentra el Archivo " + dir + "NoEsta.rpt (ZZ-A)"));
    // The path argument is written back with the fallback, so a caller that passes a variable sees
    // the new path.
    EXPECT_EQ(ausente, dir + "ZZ-A.rpt");

    // A name with an apostrophe reaches the table as a value.
    Exec("INSERT INTO TA_REPORTES (NOMBRE, Archivo) VALUES ('D''Angelo', 'Uno')");
    Archivo("Uno.rpt");
    // This is the two-argument form of NombreReporte.
    EXPECT_EQ(ModGlobal::NombreReporte("D'Angelo", "PC"), dir + "Uno.rpt");
}

}  // namespace
