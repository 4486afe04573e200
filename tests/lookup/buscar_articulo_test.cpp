// The article search over the demo company: quantity and batch prefixes, the
// minus slip, the barcodes of the article, its packages and further units, and
// the supplier's codes.
#include "lookup/buscar_articulo.h"
#include "lookup/demo_db_test.h"
#include "platform/vb/testing/scripted_operator.h"

namespace {

using lookuptest::DemoDatabaseTest;

// Codes as stored: right-aligned to 25.
QString Id(const char* codigo) { return QString::fromLatin1(codigo).rightJustified(25, QLatin1Char(' ')); }

// Adds nothing to the demo-database fixture; it gives this file's tests their own suite name and
// the fixture's `operator_`.
class ArticleSearchTest : public DemoDatabaseTest {};

// Each case sets the inputs of BuscarArticulo, runs it once and checks every in/out argument plus
// the recordset.
TEST_F(ArticleSearchTest, TheSearchSequenceResolvesEveryKindOfCode) {
    struct Caso {
        const char* nombre;
        QString codigo;
        bool porCodigoBarra;
        bool lotes;
        QString cuenta;
        QString lista;
        bool encontrado;
        QString codigoDespues;
        bool porCodigoBarraDespues;
        // -1 is also the value set before each call at 321, so expecting -1 shows BuscarArticulo
        // did not write the quantity.
        double cantidad;  // -1: untouched
        // "sin" and "previa" are likewise the pre-call values, so expecting them means the
        // argument was left alone.
        QString lote;     // "sin": untouched
        QString unidad;
        QString descripcion;  // "previa": untouched
    };
    // The supplier account whose codes the supplier cases search.
    const QString proveedor = QStringLiteral("2.1.01.002");
    // Example: "5*7790002000078" splits into quantity 5 and a barcode. The code becomes article 5
    // padded to 25, and the unit and description are filled. With "0*…" the quantity 0 is written
    // but the text is kept whole and nothing is found. A missing price-list article still rewrites
    // the code to Id("399") and the unit to "  BL", but reports not found.
    const Caso casos[] = {
        {"a barcode", "7790002000016", true, false, "", "", true, Id("301"), true, -1, "sin", "  UN",
         "Cinta de embalar 48 mm"},
        {"a quantity before the barcode", "5*7790002000078", true, false, "", "", true, Id("5"), true, 5, "sin", "  UN",
         "Broches clip x 100"},
        {"a quantity of 0 leaves the whole text", "0*7790002000078", true, false, "", "", false, "0*7790002000078",
         true, 0, "sin", "", "previa"},
        {"a short text is an article code", "2*5", true, false, "", "", true, Id("5"), false, 2, "sin", "  UN",
         "Broches clip x 100"},
        {"an article code asked by barcode first", "A0902", true, false, "", "", true, Id("A0902"), true, -1, "sin", "",
         "Tuerca hexagonal 8 mm"},
        {"a batch before the code", "123A301", true, true, "", "", true, Id("301"), true, -1, "123", "  UN",
         "Cinta de embalar 48 mm"},
        {"a batch before the code, lower case", "123a301", true, true, "", "", true, Id("301"), true, -1, "123", "  UN",
         "Cinta de embalar 48 mm"},
        {"an empty batch", "A301", true, true, "", "", true, Id("301"), true, -1, "", "  UN", "Cinta de embalar 48 mm"},
        {"a letter before the A is no batch", "X1A301", true, true, "", "", false, "X1A301", true, -1, "sin", "",
         "previa"},
        {"no number after the A is no batch", "12A3X", true, true, "", "", false, "12A3X", true, -1, "sin", "",
         "previa"},
        {"batches off: searched as typed", "123A301", true, false, "", "", false, "123A301", true, -1, "sin", "",
         "previa"},
        {"a minus before a barcode starting with 2", "-2000000000015", true, false, "", "", true, Id("303"), true, -1,
         "sin", "  KG", "Queso de maquina por kilo"},
        {"a minus before a barcode starting with 0", "-012345678905", true, false, "", "", true, Id("304"), true, -1,
         "sin", "  UN", "Yerba mate 1 kg"},
        {"a minus before a short number stays", "-77", true, false, "", "", false, "-77", false, -1, "sin", "",
         "previa"},
        {"a package barcode gives the base unit", "17790002000013", true, false, "", "", true, Id("301"), true, -1, "sin",
         "  UN", "Cinta de embalar 48 mm"},
        {"the first further barcode", "7790002000023", true, false, "", "", true, Id("301"), true, -1, "sin", "  UN",
         "Cinta de embalar 48 mm"},
        {"the second further barcode", "7790002000054", true, false, "", "", true, Id("302"), true, -1, "sin", "  UN",
         "Abrochadora de escritorio"},
        {"the third further barcode", "7790002000030", true, false, "", "", true, Id("301"), true, -1, "sin", "  UN",
         "Cinta de embalar 48 mm"},
        {"the fourth further barcode", "7790002000061", false, false, "", "", true, Id("302"), false, -1, "sin", "  UN",
         "Abrochadora de escritorio"},
        {"the supplier's code", "CE-480", true, false, proveedor, "", true, Id("301"), true, -1, "sin", "  UN",
         "Cinta de embalar 48 mm"},
        {"another supplier's code is not this supplier's", "CE-480", true, false, "2.1.01.001", "", false, "CE-480",
         true, -1, "sin", "", "previa"},
        {"a supplier's code with a dot, stored as typed", "AB.10", true, false, proveedor, "", true, "AB.10", true, -1,
         "sin", "  UN", "Abrochadora de escritorio"},
        {"the supplier's code in a purchase price list", "PL-301", true, false, proveedor, "2", true, Id("301"), true,
         -1, "sin", "  UN", "Cinta de embalar 48 mm"},
        {"a price-list row whose article is missing", "PL-399", true, false, proveedor, "2", false, Id("399"), true, -1,
         "sin", "  BL", "previa"},
        {"a sales price list is no purchase list", "PL-302", true, false, proveedor, "1", false, "PL-302", true, -1,
         "sin", "", "previa"},
        {"without a supplier no supplier step runs", "PL-301", true, false, "  ", "2", false, "PL-301", true, -1, "sin",
         "", "previa"},
        {"an apostrophe stays inside the literal", "O'1*3", true, false, proveedor, "2", false, "O'1*3", true, 0, "sin",
         "", "previa"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Batch prefixes such as "123A301" are parsed only while this global is on, as the
        // "batches off" case shows.
        ModGlobal::gAsignaLoteIng = c.lotes;
        QString codigo = c.codigo;
        bool porCodigoBarra = c.porCodigoBarra;
        QString descripcion = QStringLiteral("previa");
        QString unidad = QStringLiteral("previa");
        double cantidad = -1;
        QString lote = QStringLiteral("sin");
        ado::Recordset rs;
        // A recordset is passed so the found row is left open in it. The third argument is true
        // here and false in the error test.
        EXPECT_EQ(ModGlobal::BuscarArticulo(codigo, &rs, true, porCodigoBarra, descripcion, c.cuenta, unidad, c.lista,
                                            cantidad, lote),
                  c.encontrado);
        EXPECT_EQ(codigo, c.codigoDespues);
        EXPECT_EQ(porCodigoBarra, c.porCodigoBarraDespues);
        EXPECT_EQ(cantidad, c.cantidad);
        EXPECT_EQ(lote, c.lote);
        EXPECT_EQ(unidad, c.unidad);
        EXPECT_EQ(descripcion, c.descripcion);
        // The recordset is open even when nothing was found; it is then at Eof, which is what the
        // next line checks.
        ASSERT_EQ(rs.State(), ado::adStateOpen);
        EXPECT_EQ(!rs.Eof(), c.encontrado);
    }
    // Across all the cases, no message was shown to the operator.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// A blank code returns false before touching anything; the unit and the barcode flag keep their
// values, and a null recordset is accepted.
TEST_F(ArticleSearchTest, ABlankCodeReturnsAtOnce) {
    QString codigo = QStringLiteral("   ");
    bool porCodigoBarra = true;
    QString descripcion;
    QString unidad = QStringLiteral("previa");
    double cantidad = 0;
    QString lote;
    EXPECT_FALSE(ModGlobal::BuscarArticulo(codigo, nullptr, true, porCodigoBarra, descripcion, {}, unidad, {},
                                           cantidad, lote));
    EXPECT_EQ(unidad, QStringLiteral("previa"));
    EXPECT_TRUE(porCodigoBarra);
}

// Article 390 has a NULL description. Its lookup by barcode shows one message, and the scripted
// answer decides the result: Ignore gives found, Abort gives not found. The description stays
// untouched either way, while the code is rewritten to Id("390") in both.
TEST_F(ArticleSearchTest, AnErrorIsReportedAndTheAnswerDecides) {
    Exec("INSERT INTO V_MA_ARTICULOS (IDARTICULO, Descripcion, codigobarra, IDUNIDAD) VALUES "
         "('                      390', NULL, '            7790002000085', '  UN')");
    struct Caso {
        int respuesta;
        bool encontrado;
    };
    const Caso casos[] = {{vb::vbIgnore, true}, {vb::vbAbort, false}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.respuesta);
        // A fresh scripted operator per case, so each case's message count starts at zero and its
        // single queued answer is used.
        vb::testing::ScriptedOperator op;
        op.answers({c.respuesta});
        QString codigo = QStringLiteral("7790002000085");
        bool porCodigoBarra = true;
        QString descripcion = QStringLiteral("previa");
        QString unidad;
        double cantidad = 0;
        QString lote;
        EXPECT_EQ(ModGlobal::BuscarArticulo(codigo, nullptr, false, porCodigoBarra, descripcion, {}, unidad, {},
                                            cantidad, lote),
                  c.encontrado);
        EXPECT_EQ(op.shown().size(), 1);
        EXPECT_EQ(descripcion, QStringLiteral("previa"));
        EXPECT_EQ(codigo, Id("390"));
    }
}

}  // namespace
