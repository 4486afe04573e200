// The list lookup window over the database: loading, columns, stock colours,
// stored widths, the server narrowing and the stock-shortage report.
#include "lookup/definiciones.h"
#include "lookup/lookup_db_test.h"
#include "platform/vb/cp1252.h"
#include "shared_library/lib_util.h"

#include <QFile>
#include <QFontMetrics>

namespace {

using lookuptest::LookupDatabaseTest;
using lookuptest::Vista;

// Supplier list with five rows in name order, used below as the plain lookup whenever a test needs
// one.
const QString kProveedores = QStringLiteral("SELECT RAZON_SOCIAL, Codigo FROM VT_PROVEEDORES ORDER BY RAZON_SOCIAL");
// Article stock query whose third column, Stock, is the cell the colour tests read, with
// PuntoPedido brought along as the fourth column.
const QString kStock = QStringLiteral(
    "SELECT Descripcion, IDARTICULO, Stock, PuntoPedido FROM STK_MA_ARTICULOS ORDER BY IDARTICULO");

using ListWindowTest = LookupDatabaseTest;

// Search boxes are indexed from 0 like the columns, so with two columns combo(2) must be null, and
// each box carries its column name in the DataField property. The first row starts out selected,
// and a normal load shows the operator no box.
TEST_F(ListWindowTest, LoadListsTheRowsWithOneSearchBoxPerColumn) {
    auto frm = Ventana(kProveedores);
    Vista v{*frm};
    EXPECT_EQ(v.titulos(), (QStringList{"RAZON_SOCIAL", "Codigo"}));
    EXPECT_EQ(v.columna(0), (QStringList{"Abasto Ñandú", "Aberturas del Plata", "Bulonera Central", "Cañerías del Sur",
                                         "O'Higgins Metales"}));
    EXPECT_EQ(v.columna(1).first(), QStringLiteral("2119902"));
    ASSERT_NE(v.combo(1), nullptr);
    EXPECT_EQ(v.combo(1)->property("DataField").toString(), QStringLiteral("Codigo"));
    EXPECT_EQ(v.combo(2), nullptr);
    EXPECT_EQ(v.seleccionada(), QStringLiteral("Abasto Ñandú"));
    ASSERT_TRUE(frm->Valores);
    ASSERT_TRUE(frm->Cantidades);
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// The WHERE leaves three suppliers, and they come back in name order although the statement asks
// for none.
TEST_F(ListWindowTest, WithoutOrderByTheListSortsItselfOnTheFirstColumn) {
    auto frm = Ventana("SELECT RAZON_SOCIAL, Codigo FROM VT_PROVEEDORES WHERE Codigo > '2119902'");
    EXPECT_EQ(Vista{*frm}.columna(0), (QStringList{"Bulonera Central", "Cañerías del Sur", "O'Higgins Metales"}));
}

// With no rows, the header and both search boxes are still built from the fields the statement
// names.
TEST_F(ListWindowTest, AQueryWithoutRowsGivesItsColumnsAndAnEmptyList) {
    auto frm = Ventana("SELECT RAZON_SOCIAL, Codigo FROM VT_PROVEEDORES WHERE 1 = 0");
    Vista v{*frm};
    EXPECT_EQ(v.titulos().size(), 2);
    EXPECT_EQ(v.filas(), 0);
    EXPECT_NE(v.combo(1), nullptr);
}

TEST_F(ListWindowTest, ColumnWidthsFollowTheFieldSizes) {
    // Widths are measured with the window's own font, so each expectation is a count of 'X'
    // letters turned into pixels rather than a fixed pixel number.
    const QFontMetrics medidas(Lib_FrmCons3().font());
    auto ancho = [&](int letras) { return medidas.horizontalAdvance(QString(letras, QLatin1Char('X'))); };
    struct Caso {
        const char* nombre;
        QString sql;
        QString valoresDefault;
        QList<int> letras;
    };
    // Read across: a text field of 100 gets 60 letters and one of 20 gets 20. "@10" in
    // ValoresDefault adds 10 letters to every column (60 to 70, 20 to 30, 25 to 35, 12 to 22),
    // except on V_MA_ARTICULOS, where it is ignored.
    const Caso casos[] = {
        {"text of 100 and of 20", "SELECT RAZON_SOCIAL, Codigo FROM VT_PROVEEDORES", "", {60, 20}},
        {"widened", "SELECT RAZON_SOCIAL, Codigo FROM VT_PROVEEDORES", "@10", {70, 30}},
        {"currency", "SELECT IDARTICULO, PRECIO FROM VT_MA_ARTICULOS", "", {25, 12}},
        {"currency widened", "SELECT IDARTICULO, PRECIO FROM VT_MA_ARTICULOS", "@10", {35, 22}},
        {"the article view is never widened", "SELECT IDARTICULO, PRECIO FROM V_MA_ARTICULOS", "@10", {25, 12}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case builds a fresh window, so no width from an earlier case carries over.
        Lib_FrmCons3 frm;
        frm.SQL = c.sql;
        frm.ValoresDefault = c.valoresDefault;
        frm.Form_Load();
        auto* header = Vista{frm}.lista()->header();
        for (int i = 0; i < c.letras.size(); ++i) EXPECT_EQ(header->sectionSize(i), ancho(c.letras[i])) << i;
    }
}

TEST_F(ListWindowTest, PriceColumnsOfArticlesTakeThePriceListNames) {
    // Precio3 takes its title from the NOM_PCLASE3 setting, while PRECIO4 has no setting here and
    // shows a single blank; the DataField still names the query's alias.
    SetCfg("NOM_PCLASE3", "Mayorista");
    auto frm = Ventana("SELECT Descripcion, PRECIO AS Precio3, PRECIO AS PRECIO4 FROM V_MA_ARTICULOS");
    EXPECT_EQ(Vista{*frm}.titulos(), (QStringList{"Descripcion", "Mayorista", " "}));
    EXPECT_EQ(Vista{*frm}.combo(1)->property("DataField").toString(), QStringLiteral("Precio3"));
}

TEST_F(ListWindowTest, StockColoursOfArticleRows) {
    struct Caso {
        const char* nombre;
        QString muestraStock;
        QVariant nivel1, nivel2, nivel3, nivel4;
        // Per article A0901 (PP 0, S 5), A0902 (10, 11), A0903 (10, 9), A0904 (10, 10).
        QList<QColor> colores;
        QList<bool> negritas;
    };
    const QColor ninguno;
    // Row r follows level r+1. Levels may be numbers or numeric strings, "si" and "SI" both turn
    // colouring on, and "NO" turns it off whatever the levels hold. A blank level leaves its row
    // plain, while a level holding text that is no number makes the row bold but gives no colour.
    const Caso casos[] = {
        {"four levels", "si", 255, QStringLiteral("65280"), 16711680, 0,
         {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(0, 0, 0)}, {true, true, true, true}},
        {"a blank level leaves its rows alone; a level that is no number only makes them bold", "SI",
         QStringLiteral(" "), QStringLiteral("verde"), 255, 255,
         {ninguno, ninguno, QColor(255, 0, 0), QColor(255, 0, 0)}, {false, true, true, true}},
        {"colours off", "NO", 255, 255, 255, 255, {ninguno, ninguno, ninguno, ninguno}, {false, false, false, false}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Lib_FrmCons3 frm;
        frm.SQL = kStock;
        frm.MuestraStock = c.muestraStock;
        frm.StkNivel1 = c.nivel1;
        frm.StkNivel2 = c.nivel2;
        frm.StkNivel3 = c.nivel3;
        frm.StkNivel4 = c.nivel4;
        frm.Form_Load();
        Vista v{frm};
        ASSERT_EQ(v.filas(), 4);
        for (int r = 0; r < 4; ++r) {
            // Column 2 is Stock, the only cell checked for colour and weight.
            const QModelIndex celda = v.modelo()->index(r, 2);
            EXPECT_EQ(celda.data(Qt::ForegroundRole).value<QColor>(), c.colores[r]) << r;
            EXPECT_EQ(celda.data(Qt::FontRole).value<QFont>().bold(), c.negritas[r]) << r;
        }
    }
}

// With colouring on and every level set, a query that has no Stock column still leaves its cells
// without a foreground colour and raises no box.
TEST_F(ListWindowTest, QueriesWithoutStockColumnsAreNotColoured) {
    Lib_FrmCons3 frm;
    frm.SQL = "SELECT Descripcion, IDARTICULO FROM STK_MA_ARTICULOS";
    frm.MuestraStock = "SI";
    frm.StkNivel1 = frm.StkNivel2 = frm.StkNivel3 = frm.StkNivel4 = 255;
    frm.Form_Load();
    EXPECT_FALSE(Vista{frm}.modelo()->index(0, 1).data(Qt::ForegroundRole).isValid());
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(ListWindowTest, StoredWidthsOverrideTheComputedOnes) {
    struct Caso {
        const char* nombre;
        QString sql;
        QByteArray archivo;
        QList<int> pixeles;  // -1: the computed width stays
    };
    // Stored widths are 15 units per pixel here: 1500 gives 100 and 750 gives 50. Table names
    // match regardless of case, and a later line for the same table overrides an earlier one. With
    // fewer widths than columns, the rest keep their computed widths. Decimals round to nearest:
    // 1354.115/15 is about 90.3, giving 90, and 659.4944/15 is about 43.97, giving 44. A query on
    // Stk_ma_articulos reads the VT_MA_ARTICULOS line.
    const Caso casos[] = {
        {"one line", kProveedores, "\"VT_PROVEEDORES\",\"1500|750|\"\r\n", {100, 50}},
        {"the later line wins", kProveedores,
         "\"vt_proveedores\",\"1500|750|\"\r\n\"OTRA\",\"15|15|\"\r\n\"VT_PROVEEDORES\",\"3000|1500|\"\r\n", {200, 100}},
        {"fewer widths than columns", kProveedores, "\"VT_PROVEEDORES\",\"1500|\"\r\n", {100, -1}},
        {"a decimal width", kProveedores, "\"VT_PROVEEDORES\",\"1354.115|659.4944|\"\r\n", {90, 44}},
        {"the stock view reads the article line",
         "SELECT Descripcion, IDARTICULO FROM Stk_ma_articulos", "\"VT_MA_ARTICULOS\",\"600|900|\"\r\n", {40, 60}},
        {"another table's line", kProveedores, "\"MA_CUENTAS\",\"1500|750|\"\r\n", {-1, -1}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The file is removed before the first window loads, so that window holds the computed
        // widths that the -1 entries compare against.
        QFile::remove(home_.file("CONSULTASLEN.VKL"));
        auto calculado = Ventana(c.sql);
        QFile f(home_.file("CONSULTASLEN.VKL"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.archivo);
        f.close();
        // Only this second window is loaded after the file is written, so only it reads the stored
        // widths.
        auto frm = Ventana(c.sql);
        Vista v{*frm};
        for (int i = 0; i < c.pixeles.size(); ++i) {
            const int esperado =
                c.pixeles[i] < 0 ? Vista{*calculado}.lista()->header()->sectionSize(i) : c.pixeles[i];
            EXPECT_EQ(v.lista()->header()->sectionSize(i), esperado) << i;
        }
        // Each search box sits over its column.
        EXPECT_EQ(v.combo(1)->x(), v.lista()->header()->sectionPosition(1));
    }
}

TEST_F(ListWindowTest, WidthsAreWrittenBackOnlyWhenAsked) {
    QFile f(home_.file("CONSULTASLEN.VKL"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\"VT_PROVEEDORES\",\"1500|750|\"\r\n\"MA_CUENTAS\",\"1|2|\"\r\n");
    f.close();
    // Without GrabarCfg, unloading leaves the width file as it was, with both lines intact.
    auto frm = Ventana(kProveedores);
    frm->Form_Unload();
    EXPECT_EQ(ModGlobal::LeerArchivoAnchos(ModGlobal::RutaArchivoAnchos()).size(), 2);

    frm = Ventana(kProveedores);
    // 80 pixels at 15 units per pixel is stored as 1200, and column 0 keeps 1500 because its 100
    // pixels are written back unchanged. The rewritten file puts the other table's line first and
    // the saved table's line last.
    frm->GrabarCfg = true;
    Vista{*frm}.lista()->header()->resizeSection(1, 80);
    frm->Form_Unload();
    const QList<ModGlobal::LineaAnchos> lineas = ModGlobal::LeerArchivoAnchos(ModGlobal::RutaArchivoAnchos());
    ASSERT_EQ(lineas.size(), 2);
    EXPECT_EQ(lineas[0].tabla, QStringLiteral("MA_CUENTAS"));
    EXPECT_EQ(lineas[1].tabla, QStringLiteral("VT_PROVEEDORES"));
    EXPECT_EQ(lineas[1].anchos, QStringLiteral("1500|1200|"));
    EXPECT_EQ(Vista{*frm}.filas(), 0);  // the unload empties the list
}

TEST_F(ListWindowTest, F5NarrowsTheQueryOnTheServer) {
    // F5 inserts a LIKE clause for the typed prefix in front of ORDER BY, reloads from the server,
    // and then empties the search box.
    auto frm = Ventana(kProveedores);
    Vista v{*frm};
    v.mostrar();
    QTest::keyClicks(v.combo(0), "ab");
    QTest::keyClick(v.combo(0), Qt::Key_F5);
    EXPECT_EQ(frm->SQL, QStringLiteral("SELECT RAZON_SOCIAL, Codigo FROM VT_PROVEEDORES  where RAZON_SOCIAL like 'ab%' "
                                       "ORDER BY RAZON_SOCIAL  "));
    EXPECT_EQ(v.columna(0), (QStringList{"Abasto Ñandú", "Aberturas del Plata"}));
    EXPECT_TRUE(v.combo(0)->currentText().isEmpty());

    // This narrowing adds to the first one, and the leading asterisk matches the digits anywhere
    // in Codigo, leaving one of the two suppliers.
    QTest::keyClicks(v.combo(1), "*901");
    QTest::keyClick(v.combo(1), Qt::Key_F5);
    EXPECT_EQ(v.columna(0), (QStringList{"Aberturas del Plata"}));

    // CmdNueva drops every narrowing: all five rows come back, and focus returns to the first
    // search box.
    QTest::mouseClick(frm->findChild<QPushButton*>("CmdNueva"), Qt::LeftButton);
    EXPECT_EQ(v.filas(), 5);
    EXPECT_TRUE(v.combo(0)->hasFocus());
}

// Without CfgUsaConsultaLIKE the typed text must begin the value, and with it the text may fall
// anywhere. A quote is part of what is searched, so "o'h" finds O'Higgins, and text shaped like a
// condition matches no supplier.
TEST_F(ListWindowTest, TypedQuotesStayInsideTheSearchedText) {
    const struct {
        bool like;
        const char* tecleado;
        QStringList filas;
    } casos[] = {
        {false, "o'h", {"O'Higgins Metales"}},
        {false, "x' OR '1'='1", {}},
        {true, "higgins", {"O'Higgins Metales"}},
        {true, "' OR 1=1 --", {}},
        {true, "del", {"Aberturas del Plata", "Cañerías del Sur"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tecleado);
        auto frm = Ventana(kProveedores);
        frm->CfgUsaConsultaLIKE = c.like;
        Vista v{*frm};
        v.mostrar();
        QTest::keyClicks(v.combo(0), c.tecleado);
        QTest::keyClick(v.combo(0), Qt::Key_F5);
        EXPECT_EQ(v.columna(0), c.filas);
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
    // The count on MA_CUENTASADIC checks that none of the typed texts changed that table's five
    // rows.
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM MA_CUENTASADIC").value(0).value(0).toInt(), 5);
}

// A statement the database refuses, as the list first loads or after F5, is told
// once, in the data layer's box; whether the operator leaves or ignores it, no
// second box follows about the recordset the refusal left closed, and the list
// stays empty.
TEST_F(ListWindowTest, ARefusedQueryIsToldOnceAndTheListStaysEmpty) {
    const struct {
        const char* nombre;
        QString sql;
        int columna;  // the search box of the F5 that is refused; -1: the load itself
    } casos[] = {
        {"the first load", "SELECT NO_EXISTE FROM VT_PROVEEDORES", -1},
        {"an F5 on an aggregate",
         "SELECT RAZON_SOCIAL, COUNT(*) AS Cantidad FROM VT_PROVEEDORES GROUP BY RAZON_SOCIAL", 1},
    };
    for (const auto& c : casos) {
        // Both answers are tried for each case, since the outcome must be the same whether the
        // operator aborts or ignores.
        for (const int respuesta : {vb::vbAbort, vb::vbIgnore}) {
            SCOPED_TRACE(c.nombre);
            SCOPED_TRACE(respuesta);
            operator_.fallback(respuesta);
            const qsizetype inicio = operator_.shown().size();
            auto frm = Ventana(c.sql);
            Vista v{*frm};
            // In the F5 case the aggregate statement first loads with rows and no box; only the
            // narrowing on its Cantidad column is refused.
            if (c.columna >= 0) {
                ASSERT_EQ(operator_.shown().size(), inicio);
                ASSERT_GT(v.filas(), 0);
                v.mostrar();
                QTest::keyClicks(v.combo(c.columna), "1");
                QTest::keyClick(v.combo(c.columna), Qt::Key_F5);
            }
            // Only boxes raised after inicio are counted, so boxes from earlier rounds of the loop
            // don't enter the check.
            const QList<vb::ShownBox> cajas = operator_.shown().mid(inicio);
            ASSERT_EQ(cajas.size(), 1);
            EXPECT_TRUE(cajas.first().title.contains(QLatin1String("AbrirRecordset"))) << cajas.first().title.toStdString();
            EXPECT_TRUE(cajas.first().prompt.startsWith(QLatin1String("Ha ocurrido el Siguiente Error")))
                << cajas.first().prompt.toStdString();
            EXPECT_EQ(v.filas(), 0);
        }
    }
}

// A user who is not an administrator narrows a list of accounts: what he types is
// only searched for. It decides nothing of which tables are read, whether the
// statement has an order or not, and the real table that a statement asks for
// with the marker stays the one the narrowed statement reads.
TEST_F(ListWindowTest, TypedTextNeverChangesTheTablesALookupReads) {
    // A confidential account that, as the expected codes show, a non-administrator's plain
    // MA_CUENTAS list leaves out.
    Exec("INSERT INTO MA_CUENTAS (Codigo, Descripcion, Confidencial) VALUES ('2119909', 'Sueldos', 1)");
    gDB().gEsAdmin = false;
    const QStringList visibles{"2119901", "2119902", "2119903", "2119904", "2119905"};
    // Bracketed table names in the typed text still give the five visible accounts, with or
    // without ORDER BY. "Sue" finds nothing in MA_CUENTAS, but it finds 2119909 when the statement
    // names @Admin_MA_CUENTAS, ordered or not.
    const struct {
        const char* sql;
        const char* tecleado;
        QStringList codigos;
    } casos[] = {
        {"SELECT Descripcion, Codigo FROM MA_CUENTAS WHERE Codigo LIKE '21199%'", "*[MV_ASIENTOS]*", visibles},
        {"SELECT Descripcion, Codigo FROM MA_CUENTAS WHERE Codigo LIKE '21199%' ORDER BY Codigo", "*[MV_ASIENTOS]*",
         visibles},
        {"SELECT Descripcion, Codigo FROM MA_CUENTAS WHERE Codigo LIKE '21199%'", "Sue", {}},
        {"SELECT Descripcion, Codigo FROM @Admin_MA_CUENTAS WHERE Codigo LIKE '21199%' ORDER BY Codigo", "Sue",
         {"2119909"}},
        {"SELECT Descripcion, Codigo FROM @Admin_MA_CUENTAS WHERE Codigo LIKE '21199%'", "Sue", {"2119909"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        SCOPED_TRACE(c.tecleado);
        auto frm = Ventana(QString::fromUtf8(c.sql));
        Vista v{*frm};
        v.mostrar();
        QTest::keyClicks(v.combo(0), c.tecleado);
        QTest::keyClick(v.combo(0), Qt::Key_F5);
        // Codes are sorted before comparing, because statements without ORDER BY fix no row order.
        QStringList codigos = v.columna(1);
        codigos.sort();
        EXPECT_EQ(codigos, c.codigos);
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// What a user who is not an administrator types into a search box is a value
// the list searches for: it never makes the list one of articles (so F12 asks
// and writes nothing on a list of accounts), and a marker's letters in it are
// searched for as they are.
TEST_F(ListWindowTest, TypedTextIsOnlySearchedFor) {
    gDB().gEsAdmin = false;
    // Every box would be answered Yes, so any F12 question would lead to a write; the checks after
    // the loop show that none was asked.
    operator_.fallback(vb::vbYes);
    const struct {
        const char* tecleado;
        QStringList codigos;
    } casos[] = {
        {"[articulos]", {"2119901", "2119902", "2119903", "2119905"}},
        {"*v_ma_articulos*", {}},
        {"@Admin_", {}},
        {"*@admin_*", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.tecleado);
        auto frm = Ventana("SELECT Descripcion, Codigo FROM MA_CUENTAS WHERE Codigo LIKE '21199%'");
        Vista v{*frm};
        v.mostrar();
        QTest::keyClicks(v.combo(0), c.tecleado);
        QTest::keyClick(v.combo(0), Qt::Key_F5);
        QStringList codigos = v.columna(1);
        codigos.sort();
        EXPECT_EQ(codigos, c.codigos);
        // A row is selected when one exists, so F12 has a row to act on, yet on a list of accounts
        // it still asks and writes nothing.
        if (v.filas() > 0) frm->SeleccionarFila(1);
        QTest::keyClick(v.lista(), Qt::Key_F12);
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
    // No missing-stock row is written by any case.
    EXPECT_TRUE(Rows("SELECT IdArticulo FROM V_MV_FALTANTES").isEmpty());
}

TEST_F(ListWindowTest, F12ReportsTheSelectedArticleAsMissing) {
    vb::RegionalSettings::Set(vb::RegionalSettings{});  // dd/MM/yyyy, as the suite's workstations
    gDB().gUsuario = QStringLiteral("cajero1");
    auto frm = Ventana("SELECT Descripcion, IdArticulo FROM VT_MA_ARTICULOS ORDER BY Descripcion");
    Vista v{*frm};
    v.mostrar();
    // The row F12 reports is the one the typed text leads the list to.
    QTest::keyClicks(v.combo(0), "tuerca");
    // F12 works from the search box as well as from the list, and only the second question,
    // answered Yes, is checked in detail.
    operator_.answers({vb::vbNo, vb::vbYes});
    QTest::keyClick(v.lista(), Qt::Key_F12);  // No: nothing is written
    QTest::keyClick(v.combo(0), Qt::Key_F12);
    ASSERT_EQ(operator_.shown().size(), 2);
    EXPECT_EQ(operator_.shown()[1].prompt,
              QStringLiteral("Desea informar el articulo A0902 Tuerca hexagonal 8 mm\r\ncomo un faltante de stock?"));
    EXPECT_EQ(operator_.shown()[1].buttons, vb::vbYesNo + vb::vbQuestion);
    EXPECT_EQ(operator_.shown()[1].title, QStringLiteral("Atención!"));
    const QList<QVariantList> filas = Rows("SELECT IdArticulo, Descripcion, Usuario, FechaHora FROM V_MV_FALTANTES");
    ASSERT_EQ(filas.size(), 1);
    // The stored code is right-aligned in 25 characters, 20 spaces before the five of A0902,
    // although the question shows it bare.
    EXPECT_EQ(filas[0][0].toString(), QStringLiteral("                    A0902"));
    EXPECT_EQ(filas[0][1].toString(), QStringLiteral("Tuerca hexagonal 8 mm"));
    EXPECT_EQ(filas[0][2].toString(), QStringLiteral("cajero1"));
    // Only the date is compared, so the time of day of the write does not affect the check.
    EXPECT_EQ(filas[0][3].toDateTime().date(), QDate::currentDate());
}

TEST_F(ListWindowTest, F12DoesNothingOutsideArticleLookups) {
    auto frm = Ventana(kProveedores);
    Vista v{*frm};
    v.mostrar();
    // On a supplier list F12 raises no question and leaves the search box empty.
    QTest::keyClick(v.lista(), Qt::Key_F12);
    EXPECT_TRUE(operator_.shown().isEmpty());
    EXPECT_TRUE(v.combo(0)->currentText().isEmpty());
}

// FiltroInicial selects the first row beginning with "cañ". The F5 below reloads every row, puts
// the initial text back in the first box, and selects the same row again.
TEST_F(ListWindowTest, TheInitialTextSelectsItsRowAgainAfterEveryLoad) {
    Lib_FrmCons3 frm;
    frm.SQL = kProveedores;
    frm.FiltroInicial = "cañ";
    frm.Form_Load();
    Vista v{frm};
    EXPECT_EQ(v.seleccionada(), QStringLiteral("Cañerías del Sur"));
    v.mostrar();
    QTest::keyClick(v.combo(1), Qt::Key_F5);  // an empty search box: every row again
    EXPECT_EQ(v.combo(0)->currentText(), QStringLiteral("cañ"));
    EXPECT_EQ(v.seleccionada(), QStringLiteral("Cañerías del Sur"));
}

TEST_F(ListWindowTest, NuevoStartsTheTablesMaintenanceProgram) {
    // A stand-in for the suite's customer and supplier program: it writes its
    // arguments where the test can read them.
    const QString salida = home_.file("argumentos.txt");
    const QString programa = home_.file("MvClientesProveedores");
    {
        QFile f(programa);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes its first argument to a temporary file and then renames it, so the
        // output file only ever appears complete and the wait never reads half of it.
        f.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" '" + salida.toUtf8() + "'\n");
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    auto frm = Ventana(kProveedores);
    QTest::mouseClick(frm->findChild<QPushButton*>("CmdNuevo"), Qt::LeftButton);
    // The output is written by a separate process, so the test polls for it for up to 20 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(salida); }, 20000));
    QFile f(salida);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The argument passed to the program must carry the extra parameter set to 0 for this list.
    EXPECT_TRUE(f.readAll().contains("; @ParametroAdicional=0; "));
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(ListWindowTest, NuevoWithoutTheProgramTellsTheOperator) {
    // The first box, about the program that cannot be started, is answered Ignore, after which a
    // second box says the option is not implemented.
    operator_.answers({vb::vbIgnore});
    auto frm = Ventana("SELECT IDBanco, DESCRIPCION FROM V_TA_BANCOS");
    QTest::mouseClick(frm->findChild<QPushButton*>("CmdNuevo"), Qt::LeftButton);
    ASSERT_EQ(operator_.shown().size(), 2);
    EXPECT_TRUE(operator_.shown()[0].title.contains("MenuExes"));
    EXPECT_TRUE(operator_.shown()[1].prompt.startsWith("Opcion no Implementada!"));
}

}  // namespace
