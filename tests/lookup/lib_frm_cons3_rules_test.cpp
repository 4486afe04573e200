// The list window's text rules and sizing, and its keys on rows put in by hand.
#include "lookup/calculo_ancho.h"
#include "lookup/columnas_sentencia.h"
#include "lookup/lib_frm_cons3.h"
#include "platform/ado/ado.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/testing/scripted_operator.h"
#include "platform/vb/testing/regional.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

using vb::Currency;

// The table is the word after "FROM " up to the next blank, kept in its own case. Two blanks after
// FROM, or no FROM, yield an empty name.
TEST(ListWindowRules, TableOfTheQuery) {
    struct Caso {
        QString sentencia;
        QString tabla;
    };
    const Caso casos[] = {
        {"SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE X ", "VT_PROVEEDORES"},
        {"select a from ma_cuentas where b = 1 ", "ma_cuentas"},
        {"SELECT A FROM  T ", ""},  // two blanks after FROM
        {"SELECT A,B ", ""},
    };
    for (const Caso& c : casos) EXPECT_EQ(Lib_FrmCons3::TablaDeSentencia(c.sentencia), c.tabla) << c.sentencia.toStdString();
}

// SentenciaNuevaBusqueda adds a LIKE condition for the typed text. With no WHERE it appends "
// where ..."; otherwise it joins with " and ", placed before GROUP BY or ORDER BY. Without like,
// '*' becomes '%' and the typed text is rewritten to match. With like, blanks become '%' and the
// pattern is wrapped in '%', leaving '*' and the text unchanged.
TEST(ListWindowRules, ServerNarrowing) {
    struct Caso {
        const char* nombre;
        QString sql;
        QString campo;
        QString texto;
        bool like;
        QString esperado;
        QString textoFinal;
    };
    const Caso casos[] = {
        {"no where yet", "SELECT A FROM T ", "A", "ab", false, "SELECT A FROM T  where A like 'ab%' ", "ab"},
        {"second condition joins with and", "SELECT A FROM T  where A like 'ab%'  ", "B", "x", false,
         "SELECT A FROM T  where A like 'ab%'   and B like 'x%' ", "x"},
        {"order by kept after the condition",
         "SELECT TOP 1000 A,B FROM T  with(nolock)  WHERE D = 0 ORDER BY A ", "B", "1", false,
         "SELECT TOP 1000 A,B FROM T  with(nolock)  WHERE D = 0  and B like '1%' ORDER BY A ", "1"},
        {"group by and order by kept in their order", "SELECT A, COUNT(*) FROM T GROUP BY A ORDER BY A ", "A", "z",
         false, "SELECT A, COUNT(*) FROM T  where A like 'z%' GROUP BY A ORDER BY A ", "z"},
        {"order without order by", "SELECT ORDEN FROM T ", "ORDEN", "3", false,
         "SELECT ORDEN FROM T  where ORDEN like '3%' ", "3"},
        {"star becomes percent", "SELECT A FROM T ", "A", "a*b", false, "SELECT A FROM T  where A like 'a%b%' ", "a%b"},
        {"anywhere with blanks as percent", "SELECT A FROM T ", "A", "tor nillo*", true,
         "SELECT A FROM T  where A like '%tor%nillo*%' ", "tor nillo*"},
        {"article view prefix", "SELECT v_ma_articulos.DESCRIPCION FROM V_MA_ARTICULOS ", "DESCRIPCION", "t", false,
         "SELECT v_ma_articulos.DESCRIPCION FROM V_MA_ARTICULOS  where v_ma_articulos.DESCRIPCION like 't%' ", "t"},
        {"stock view prefix", "SELECT STK_MA_ARTICULOS.DESCRIPCION FROM STK_MA_ARTICULOS ", "DESCRIPCION", "t",
         false,
         "SELECT STK_MA_ARTICULOS.DESCRIPCION FROM STK_MA_ARTICULOS  where stk_ma_articulos.DESCRIPCION like 't%' ",
         "t"},
        {"a typed quote stays inside the literal", "SELECT A FROM T ", "A", "O'B", false,
         "SELECT A FROM T  where A like 'O''B%' ", "O'B"},
        {"a typed quote in the anywhere search", "SELECT A FROM T ", "A", "x' OR 1=1 --", true,
         "SELECT A FROM T  where A like '%x''%OR%1=1%--%' ", "x' OR 1=1 --"},
        // clauses and qualifiers are the statement's own words, never an earlier pattern's
        {"an earlier pattern holds no order by", "SELECT A FROM T  where A like '%order by%' ORDER BY A ", "B", "x",
         false, "SELECT A FROM T  where A like '%order by%'  and B like 'x%' ORDER BY A ", "x"},
        {"an earlier pattern holds no group by", "SELECT A FROM T  where A like '%group by%' ", "A", "y", false,
         "SELECT A FROM T  where A like '%group by%'  and A like 'y%' ", "y"},
        {"a quoted text holds no where", "SELECT A, 'where' AS W FROM T ORDER BY A ", "A", "z", false,
         "SELECT A, 'where' AS W FROM T  where A like 'z%' ORDER BY A ", "z"},
        {"an earlier pattern holds no qualifier", "SELECT A FROM T  where A like 'v_ma_articulos.%' ", "A", "w",
         false, "SELECT A FROM T  where A like 'v_ma_articulos.%'  and A like 'w%' ", "w"},
        {"an expression takes no qualifier", "SELECT v_ma_articulos.A, ISNULL(B,'') AS X FROM V_MA_ARTICULOS ",
         "ISNULL(B,'')", "q", false,
         "SELECT v_ma_articulos.A, ISNULL(B,'') AS X FROM V_MA_ARTICULOS  where ISNULL(B,'') like 'q%' ", "q"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // base and cola are passed by reference and filled by the call; only the returned
        // statement and the rewritten text are checked here.
        QString base = c.sql;
        QString cola;
        QString texto = c.texto;
        EXPECT_EQ(Lib_FrmCons3::SentenciaNuevaBusqueda(c.sql, base, cola, c.campo, texto, c.like), c.esperado);
        EXPECT_EQ(texto, c.textoFinal);
    }
}

// What F5 narrows on: the statement's own expression for the column, whatever
// title an alias gave it.
TEST(ListWindowRules, TheColumnATitleStandsFor) {
    const QString medios = QStringLiteral(
        "SELECT CODIGO AS Cuenta, CodigoOpcional AS [Código], DESCRIPCION AS [Descripción], MedioDePago AS [Medio de "
        "pago]  From MA_CUENTAS WHERE MedioDePago IN ('EF','CH','DB') ");
    const QString cheques = QStringLiteral(
        "SELECT V_ChequesEnCartera.VENCIMIENTO, V_ChequesEnCartera.NroComprobanteBancario AS Cheque,"
        "V_ChequesEnCartera.IMPORTE, V_ChequesEnCartera.BANCO_DESCRIPCION AS [Nombre del Banco], "
        "ISNULL(MA_CUENTAS1.DESCRIPCION,MA_CUENTAS.DESCRIPCION) AS Origen, (V_ChequesEnCartera.CUENTA + '/' + "
        "V_ChequesEnCartera.IdBanco) as Clave FROM V_ChequesEnCartera LEFT OUTER JOIN MA_CUENTAS MA_CUENTAS1 ON "
        "V_ChequesEnCartera.CuentaOrigen = MA_CUENTAS1.CODIGO ORDER BY V_ChequesEnCartera.VENCIMIENTO");
    struct Caso {
        QString sql;
        int columna;
        QString campo;
        int columnas;
        QString expresion;
    };
    const Caso casos[] = {
        {medios, 0, "Cuenta", 4, "CODIGO"},
        {medios, 1, "Código", 4, "CodigoOpcional"},
        {medios, 3, "Medio de pago", 4, "MedioDePago"},
        {cheques, 0, "VENCIMIENTO", 6, "V_ChequesEnCartera.VENCIMIENTO"},
        {cheques, 3, "Nombre del Banco", 6, "V_ChequesEnCartera.BANCO_DESCRIPCION"},
        {cheques, 4, "Origen", 6, "ISNULL(MA_CUENTAS1.DESCRIPCION,MA_CUENTAS.DESCRIPCION)"},
        {cheques, 5, "Clave", 6, "(V_ChequesEnCartera.CUENTA + '/' + V_ChequesEnCartera.IdBanco)"},
        {"SELECT DISTINCT TOP (5) PERCENT x.A [Título], N = LTRIM(B), CASE WHEN C = 1 THEN 'x' END Tipo, 'l' AS 'L', "
         "D FROM T",
         1, "N", 5, "LTRIM(B)"},
        {"SELECT DISTINCT TOP (5) PERCENT x.A [Título], N = LTRIM(B), CASE WHEN C = 1 THEN 'x' END Tipo, 'l' AS 'L', "
         "D FROM T",
         2, "Tipo", 5, "CASE WHEN C = 1 THEN 'x' END"},
        {"SELECT TOP 1000 A, 'l' AS 'L', x.A [Título] FROM T", 2, "Título", 3, "x.A"},
        // with "*" the columns are found by name; a name the list does not give is the field's own
        {"SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE 1=1", 7, "UDBASE", 9, "IDUNIDAD"},
        {"SELECT *,IDUNIDAD AS UDBASE  FROM V_MA_ARTICULOS WHERE 1=1", 0, "Descripcion", 9, "Descripcion"},
        {"SELECT T.* FROM T", 0, "Nombre del Banco", 3, "[Nombre del Banco]"},
        {"SELECT 'abierta FROM T", 0, "Clave", 1, "Clave"},
        {"", 0, "Descripción", 1, "Descripción"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo.toStdString());
        // Columns are counted from 0. Aliases may come in the "AS x", "[x]", bare or "x = expr"
        // forms. Under "*" a name missing from the list is returned as given, bracketed when it
        // holds blanks. An unclosed quote or an empty statement returns the title itself.
        EXPECT_EQ(lookup::ExpresionDeColumna(c.sql, c.columna, c.campo, c.columnas), c.expresion) << c.sql.toStdString();
    }

    const struct {
        const char* elemento;
        const char* expresion;
    } elementos[] = {
        {"MedioDePago AS [Medio de pago]", "MedioDePago"},
        {"[Medio de pago] = MedioDePago", "MedioDePago"},
        {"CODIGO Cuenta", "CODIGO"},
        {"STK_MA_ARTICULOS.Descripcion", "STK_MA_ARTICULOS.Descripcion"},
        {" Cliente + Codigo ", " Cliente + Codigo "},
    };
    // SinAlias drops a trailing alias in either form, or a leading "alias =". A plain or qualified
    // expression comes back as passed, blanks included.
    for (const auto& e : elementos)
        EXPECT_EQ(lookup::SinAlias(QString::fromUtf8(e.elemento)), QString::fromUtf8(e.expresion)) << e.elemento;
}

// ColorDeStock picks among the four passed values. With a reorder point of 0 and positive stock it
// gives the first. With a positive point, stock above it gives the second and stock below it the
// third. Equal, zero or negative stock, or a negative point, give the fourth.
TEST(ListWindowRules, StockColours) {
    struct Caso {
        int puntoPedido;
        int stock;
        QString color;
    };
    const Caso casos[] = {
        {0, 5, "N1"}, {10, 11, "N2"}, {10, 9, "N3"}, {10, 10, "N4"}, {0, 0, "N4"}, {0, -2, "N4"}, {-1, 5, "N4"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Lib_FrmCons3::ColorDeStock(Currency::FromLong(c.puntoPedido), Currency::FromLong(c.stock), "N1",
                                             "N2", "N3", "N4")
                      .toString(),
                  c.color)
            << c.puntoPedido << " " << c.stock;
    }
}

TEST(ListWindowRules, ColumnLetters) {
    struct Caso {
        long tamano;
        int tipo;
        bool ensanchar;
        int letras;
    };
    const Caso casos[] = {
        {100, ado::adVarChar, false, 60}, {100, ado::adVarChar, true, 70}, {8, ado::adVarChar, false, 8},
        {8, ado::adVarChar, true, 18},    {8, ado::adCurrency, false, 12}, {19, ado::adNumeric, true, 22},
        {60, ado::adVarChar, false, 60},
    };
    // Examples: varchar 100 gives 60 letters, or 70 when widened; varchar 8 gives 8, or 18
    // widened; currency of size 8 gives 12.
    for (const Caso& c : casos) EXPECT_EQ(lookup::LetrasColumna(c.tamano, c.tipo, c.ensanchar), c.letras);
}

TEST(ListWindowRules, Sizing) {
    // Combo lefts are running sums of the widths (0, 1000, 3000.4). Each combo is 50 narrower than
    // its column. The list is the sum plus 360: 3500.4 + 360 = 3860.4. The window is the list plus
    // 280: 4140.4.
    const lookup::CalculoAncho c = lookup::CalcularAncho({1000, 2000.4, 500}, 15000);
    EXPECT_EQ(c.izquierdaCombo, (QVector<double>{0, 1000, 3000.4}));
    EXPECT_EQ(c.anchoCombo, (QVector<double>{950, 1950.4, 450}));
    EXPECT_DOUBLE_EQ(c.anchoLista, 3860.4);
    EXPECT_DOUBLE_EQ(c.anchoCampos, 3860);
    EXPECT_DOUBLE_EQ(c.anchoVentana, 4140.4);

    const lookup::CalculoAncho ancha = lookup::CalcularAncho({20000, 20000}, 15000);
    // Two 20000 columns cap the window at the 15000 limit less 480, which is 14520.
    EXPECT_DOUBLE_EQ(ancha.anchoVentana, 14520);
}

TEST(ListWindowRules, MaintenanceProgramOfTheTable) {
    struct Caso {
        QString tabla;
        QString programa;
        QString parametro;
    };
    const Caso casos[] = {
        {"V_TA_RUBROS", "SHELL:MvTablas", "V_TA_RUBROS"},
        {"v_ta_unidad", "SHELL:MvTablas", "v_ta_unidad"},
        {"VT_CLIENTES", "SHELL:MvClientesProveedores", "1"},
        {"vt_proveedores", "SHELL:MvClientesProveedores", "0"},
        {"V_TA_TECNICOS", "SHELL:MvTecnicos", ""},
        {"V_TA_Vendedores", "SHELL:MvVendedores", ""},
        {"V_MA_ARTICULOS", "SHELL:MvArticulos", ""},
        {"VT_MA_ARTICULOS", "SHELL:MvArticulos", ""},
        {"MA_CUENTAS", "SHELL:MvTablas", "MA_CUENTAS"},
    };
    for (const Caso& c : casos) {
        // "previo" shows the parameter is overwritten on every path, even with an empty string.
        QString parametro = "previo";
        // Table names match in any case. Clients pass "1" and suppliers "0". Any table not listed
        // falls back to MvTablas with the table itself as the parameter.
        EXPECT_EQ(Lib_FrmCons3::ProgramaMantenimiento(c.tabla, parametro), c.programa) << c.tabla.toStdString();
        EXPECT_EQ(parametro, c.parametro) << c.tabla.toStdString();
    }
}

TEST(ListWindowRules, ColumnsWiderThanTheScreenAreScrolledTogetherWithTheirSearchBoxes) {
    Lib_FrmCons3 frm;
    frm.Form_Load();
    for (int i = 0; i < 3; ++i) frm.AgregarColumna(QStringLiteral("C%1").arg(i), 15000);
    frm.CalcularAncho();
    frm.show();
    const int pantalla = frm.screen()->availableGeometry().width();
    // 480 twips are 32 pixels at 15 twips per pixel.
    EXPECT_EQ(frm.width(), pantalla - 32);  // the screen less 480 twips
    auto* scroll = frm.findChild<QScrollBar*>("HScroll1");
    auto* campos = frm.findChild<QWidget*>("picFields");
    ASSERT_GT(scroll->maximum(), 0);
    scroll->setValue(scroll->maximum());
    // The scroll bar moves the search-box panel left by its value, keeping the boxes over their
    // columns.
    EXPECT_EQ(campos->x(), -scroll->maximum());
    // The last column's search box is then in view.
    auto* ultimo = frm.findChild<QComboBox*>("CmbSearch2");
    EXPECT_LE(campos->x() + ultimo->x() + ultimo->width(), frm.width());
}

TEST(ListWindowRules, WithoutNewSearchCancelTakesTheRightHandPlace) {
    Lib_FrmCons3 frm;
    frm.resize(300, 250);
    frm.show();
    auto* cancelar = frm.findChild<QPushButton*>("CmdCancelar");
    auto* marco = frm.findChild<QWidget*>("Frame1");
    EXPECT_LT(cancelar->geometry().right(), marco->width() * 3 / 4);
    frm.findChild<QPushButton*>("CmdNueva")->hide();
    // Events are processed so the layout reacts to the hidden button before Cancel's position is
    // read.
    QApplication::processEvents();
    EXPECT_GT(cancelar->geometry().right(), marco->width() * 9 / 10);
}

// A window with rows put in by hand, as the option lists fill it.
class ListWindowKeys : public ::testing::Test {
protected:
    // Regional settings with '.' as the decimal separator make the quantity column read "2.5" as
    // two and a half. Row 1 is selected, and the window must be active so key clicks reach its
    // widgets.
    void SetUp() override {
        vb::RegionalSettings r;
        r.decimalSeparator = QLatin1Char('.');
        r.thousandsSeparator = QLatin1Char(',');
        vb::RegionalSettings::Set(r);
        frm.Form_Load();  // no statement: the window is only prepared
        frm.AgregarColumna("RAZON_SOCIAL", 3000);
        frm.AgregarColumna("CODIGO", 1500);
        frm.AgregarColumna("**Cantidad**", 1500);
        frm.AgregarFila({"Aceros del Sur", "P0001", "0.00"}, false);
        frm.AgregarFila({"Abasto Norte", "P0002", "1"}, false);
        frm.AgregarFila({"  Bulones SA", "P0003", "2.5"}, false);
        frm.AgregarFila({"acopio central", "P0004", ""}, false);
        frm.AgregarFila({"Zinc y Cia", "P0005", "0"}, false);
        frm.SeleccionarFila(1);
        frm.CalcularAncho();
        frm.show();
        frm.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frm));
        combo(0)->setFocus();
    }
    void TearDown() override { vb::testing::ResetRegionalSettings(); }

    QComboBox* combo(int j) { return frm.findChild<QComboBox*>(QStringLiteral("CmbSearch%1").arg(j)); }
    QTreeView* lista() { return frm.findChild<QTreeView*>("ListView1"); }
    // Columns are numbered from 1; row 0 from FilaSeleccionada means nothing is selected.
    QString seleccionada(int columna = 1) {
        const int fila = frm.FilaSeleccionada();
        return fila == 0 ? QStringLiteral("<none>") : frm.TextoCelda(fila, columna);
    }

    vb::testing::ScriptedOperator operador;
    Lib_FrmCons3 frm;
};

TEST_F(ListWindowKeys, TypingSelectsTheFirstRowThatStartsWithTheText) {
    struct Caso {
        const char* tecleado;  // added to what is already typed
        QString fila;
    };
    // Typing adds to the box's text: "a" picks Aceros del Sur, the first match in any case, and
    // "ab" picks Abasto Norte. With "abz" nothing matches, so the selection stays.
    const Caso casos[] = {
        {"a", "Aceros del Sur"}, {"b", "Abasto Norte"}, {"z", "Abasto Norte"},  // no match: the selection stays
    };
    for (const Caso& c : casos) {
        QTest::keyClicks(combo(0), c.tecleado);
        EXPECT_EQ(seleccionada(), c.fila) << combo(0)->currentText().toStdString();
    }
    combo(0)->clearEditText();
    // An empty text matches the first row again.
    EXPECT_EQ(seleccionada(), QStringLiteral("Aceros del Sur"));
    QTest::keyClicks(combo(0), "bul");  // leading blanks of the row do not count
    EXPECT_EQ(seleccionada(), QStringLiteral("  Bulones SA"));
    // The second box searches CODIGO, and the match ignores case.
    QTest::keyClicks(combo(1), "p0004");
    EXPECT_EQ(seleccionada(), QStringLiteral("acopio central"));
}

TEST_F(ListWindowKeys, SearchBoxesTakeTheFocusColourAndGiveArrowsToTheList) {
    // The focused box is cyan and the others white. The arrow key hands focus to the list and
    // moves its selection from row 1 to row 2.
    EXPECT_EQ(combo(0)->palette().color(QPalette::Base), QColor(0, 255, 255));
    combo(1)->setFocus();
    EXPECT_EQ(combo(0)->palette().color(QPalette::Base), QColor(Qt::white));
    QTest::keyClick(combo(1), Qt::Key_Down);
    EXPECT_TRUE(lista()->hasFocus());
    EXPECT_EQ(seleccionada(), QStringLiteral("Abasto Norte"));  // the key moves the list too
    // Letters typed in the list go to the search box used last.
    QTest::keyClicks(lista(), "p0003");
    EXPECT_EQ(combo(1)->currentText(), QStringLiteral("P0003"));
    EXPECT_TRUE(combo(1)->hasFocus());
    EXPECT_EQ(seleccionada(), QStringLiteral("  Bulones SA"));
}

TEST_F(ListWindowKeys, EnterReturnsTheChosenRowsValues) {
    frm.CampoDevuelto = "codigo";
    frm.CmpsDevueltos = NuevaColeccion();
    // The names are trimmed and matched in any case. Valores follows the order the names were
    // added.
    frm.CmpsDevueltos->Add(" razon_social ");
    frm.CmpsDevueltos->Add("CODIGO");
    QTest::keyClicks(combo(0), "zi");
    QTest::keyClick(combo(0), Qt::Key_Return);
    EXPECT_EQ(frm.result(), QDialog::Accepted);
    EXPECT_EQ(frm.ValorDevuelto.toString(), QStringLiteral("P0005"));
    ASSERT_TRUE(frm.Valores);
    EXPECT_EQ(frm.Valores->items(), (QVariantList{"Zinc y Cia", "P0005"}));
}

// With no CampoDevuelto, ValorDevuelto takes the value of the last name added, here RAZON_SOCIAL
// of row 1.
TEST_F(ListWindowKeys, WithoutAReturnedColumnTheLastNamedValueIsReturned) {
    frm.CmpsDevueltos = NuevaColeccion();
    frm.CmpsDevueltos->Add("CODIGO");
    frm.CmpsDevueltos->Add("RAZON_SOCIAL");
    lista()->setFocus();
    QTest::keyClick(lista(), Qt::Key_Return);
    EXPECT_EQ(frm.ValorDevuelto.toString(), QStringLiteral("Aceros del Sur"));
    EXPECT_EQ(frm.Valores->Count(), 2);
}

TEST_F(ListWindowKeys, EscapeCancels) {
    frm.CampoDevuelto = "CODIGO";
    frm.CmpsDevueltos = NuevaColeccion();
    frm.ValorDevuelto = "previo";
    QTest::keyClicks(combo(0), "ab");
    QTest::keyClick(combo(0), Qt::Key_Escape);
    // Cancelling clears ValorDevuelto and leaves both Valores and CmpsDevueltos null.
    EXPECT_EQ(frm.result(), QDialog::Rejected);
    EXPECT_EQ(frm.ValorDevuelto.toString(), QString());
    EXPECT_FALSE(frm.Valores);
    EXPECT_FALSE(frm.CmpsDevueltos);
}

TEST_F(ListWindowKeys, QuantityKeys) {
    frm.UsaCantidades = true;
    struct Caso {
        int fila;
        Qt::Key tecla;
        Qt::KeyboardModifiers modificadores;
        QString respuesta;  // to the quantity prompt
        QString cantidad;
        bool marcada;
    };
    // Insert adds one and Delete takes one away. A row is ticked only while its quantity stays
    // above 0, and an empty cell counts as 0. Shift+Insert asks for the amount instead; an empty
    // answer changes nothing.
    const Caso casos[] = {
        {1, Qt::Key_Insert, Qt::NoModifier, "", "1.0", true},         // from "0.00"
        {2, Qt::Key_Delete, Qt::NoModifier, "", "0.00", false},       // from "1"
        {3, Qt::Key_Insert, Qt::NoModifier, "", "3.5", true},         // from "2.5"
        {3, Qt::Key_Delete, Qt::NoModifier, "", "2.5", true},         // still above 0: the tick stays
        {4, Qt::Key_Insert, Qt::ShiftModifier, "4", "4.00", true},
        {4, Qt::Key_Insert, Qt::ShiftModifier, "", "4.00", true},     // a cancelled prompt changes nothing
        {4, Qt::Key_Insert, Qt::ShiftModifier, "0", "0.00", false},
    };
    lista()->setFocus();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.fila);
        frm.SeleccionarFila(c.fila);
        // An answer is queued only for the cases that open the prompt.
        if (c.modificadores == Qt::ShiftModifier) operador.inputs({c.respuesta});
        QTest::keyClick(lista(), c.tecla, c.modificadores);
        EXPECT_EQ(frm.TextoCelda(c.fila, 3), c.cantidad);
        EXPECT_EQ(frm.Marcada(c.fila), c.marcada);
    }
    EXPECT_EQ(operador.inputPrompts().value(0), QStringLiteral("Ingrese la Cantidad del Articulo..."));
}

TEST_F(ListWindowKeys, QuantitiesFollowTheRegionalDecimalSeparator) {
    vb::RegionalSettings r;
    r.decimalSeparator = QLatin1Char(',');
    r.thousandsSeparator = QLatin1Char('.');
    vb::RegionalSettings::Set(r);
    frm.UsaCantidades = true;
    lista()->setFocus();
    // The stored "2.5" still reads as two and a half, and is written back with ',' as "3,5". The
    // next Insert reads "3,5" and gives "4,5".
    frm.SeleccionarFila(3);  // "2.5"
    QTest::keyClick(lista(), Qt::Key_Insert);
    EXPECT_EQ(frm.TextoCelda(3, 3), QStringLiteral("3,5"));
    QTest::keyClick(lista(), Qt::Key_Insert);
    EXPECT_EQ(frm.TextoCelda(3, 3), QStringLiteral("4,5"));
}

TEST_F(ListWindowKeys, TicksAreReturnedInListOrder) {
    frm.setCasillas(true);
    frm.CheckBoxes = true;
    frm.CampoDevuelto = "CODIGO";
    lista()->setFocus();
    // Row 2 is ticked twice, so it ends unticked. The codes come back in list order (rows 4 and
    // 5), and ValorDevuelto stays empty.
    frm.SeleccionarFila(4);
    QTest::keyClick(lista(), Qt::Key_Space);
    frm.SeleccionarFila(2);
    QTest::keyClick(lista(), Qt::Key_Space);
    QTest::keyClick(lista(), Qt::Key_Space);  // unticked again
    frm.SeleccionarFila(5);
    QTest::keyClick(lista(), Qt::Key_Space);
    QTest::keyClick(lista(), Qt::Key_Return);
    EXPECT_EQ(frm.Valores->items(), (QVariantList{"P0004", "P0005"}));
    EXPECT_EQ(frm.ValorDevuelto.toString(), QString());
}

TEST_F(ListWindowKeys, MarcarInvertsEveryTickAndAnEmptyTickListReturnsNothing) {
    frm.setCasillas(true);
    frm.CheckBoxes = true;
    frm.SeleccionarFila(1);
    lista()->setFocus();
    QTest::keyClick(lista(), Qt::Key_Space);
    auto* marcar = frm.findChild<QPushButton*>("CmdTodos");
    // CmdTodos inverts each tick: row 1 goes off and the rest go on. The second click restores
    // only row 1, whose column-1 value is returned on accept.
    QTest::mouseClick(marcar, Qt::LeftButton);
    EXPECT_FALSE(frm.Marcada(1));
    EXPECT_TRUE(frm.Marcada(2));
    QTest::mouseClick(marcar, Qt::LeftButton);
    QTest::keyClick(frm.findChild<QPushButton*>("CmdAceptar"), Qt::Key_Space);
    EXPECT_EQ(frm.Valores->items(), (QVariantList{"Aceros del Sur"}));  // CampoDevuelto empty: column 1
}

TEST_F(ListWindowKeys, ColumnClicksSortAndFlipTheOrder) {
    frm.Valores = NuevaColeccion();
    auto* header = lista()->header();
    const int x1 = header->sectionViewportPosition(0) + 5;
    const int x2 = header->sectionViewportPosition(1) + 5;
    // The first click on a column sorts it descending; a click on another column sorts that one
    // ascending.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x1, 5));
    EXPECT_EQ(frm.TextoCelda(1, 1), QStringLiteral("Zinc y Cia"));  // first click: descending
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x2, 5));
    EXPECT_EQ(frm.TextoCelda(1, 2), QStringLiteral("P0001"));  // the next column: ascending
    // After sorting by CODIGO, "a" selects Aceros del Sur (P0001), because the search walks the
    // rows in their shown order.
    QTest::keyClicks(combo(0), "a");  // the search follows the list's order
    EXPECT_EQ(seleccionada(2), QStringLiteral("P0001"));
}

TEST_F(ListWindowKeys, ColumnsAreFoundByTrimmedHeaderInAnyCase) {
    // IndiceColumna counts from 1 and returns 0 for an unknown header. Busqueda takes a 0-based
    // column and returns a 1-based row, or 0. The text " ab " is trimmed and matches row 2.
    EXPECT_EQ(frm.IndiceColumna(" codigo "), 2);
    EXPECT_EQ(frm.IndiceColumna("**CANTIDAD**"), 3);
    EXPECT_EQ(frm.IndiceColumna("NOMBRE"), 0);
    EXPECT_EQ(frm.Busqueda(0, " ab "), 2);
    EXPECT_EQ(frm.Busqueda(1, "P0005"), 5);
    EXPECT_EQ(frm.Busqueda(0, "x"), 0);
}

}  // namespace
