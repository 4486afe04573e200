// The tree lookup window over the demo company: nesting by prefix and by the
// family statement, the search box, F5, ticks, and the verification of the
// chosen code before it is returned.
#include "lookup/demo_db_test.h"
#include "lookup/lib_frm_cons3_tree.h"
#include "platform/vb/testing/scripted_operator.h"

#include <QTreeWidget>

namespace {

using lookuptest::DemoDatabaseTest;

// Most cases use this statement; its trailing ORDER BY is what F5 keeps at the end when it inserts
// description conditions, as the F5 test shows.
const QString kCentros = QStringLiteral("SELECT Codigo, DESCRIPCION FROM Ta_Ccosto ORDER BY Codigo");

// The tree as text: each node's text, its children in parentheses.
QString Estructura(const QTreeWidgetItem* nodo) {
    // Depth first: a leaf gives only its text, so a lone root reads "Consulta..." and a root with
    // two leaves reads "Consulta...(a,b)"; every expected tree in these tests is written in this
    // form.
    QStringList hijos;
    for (int i = 0; i < nodo->childCount(); ++i) hijos << Estructura(nodo->child(i));
    return nodo->text(0) + (hijos.isEmpty() ? QString() : QLatin1Char('(') + hijos.join(QLatin1Char(',')) + QLatin1Char(')'));
}

// Holds a reference to the window and looks its widgets up by object name on each call, so a
// VistaArbol must not outlive the window it wraps.
struct VistaArbol {
    Lib_FrmCons3Tree& frm;

    QTreeWidget* arbol() const { return frm.findChild<QTreeWidget*>(QStringLiteral("TreeV")); }
    QComboBox* busqueda() const { return frm.findChild<QComboBox*>(QStringLiteral("CmbSearch0")); }
    QPushButton* boton(const char* nombre) const { return frm.findChild<QPushButton*>(QString::fromLatin1(nombre)); }
    QString estructura() const {
        // Only the first top-level item is rendered, because the window's nodes all hang under one
        // root; with no top-level item the result is empty rather than a crash.
        return arbol()->topLevelItemCount() == 0 ? QString() : Estructura(arbol()->topLevelItem(0));
    }
    QString seleccionado() const {
        const QTreeWidgetItem* nodo = arbol()->currentItem();
        return nodo && nodo->isSelected() ? nodo->text(0) : QStringLiteral("<none>");
    }
    void mostrar() const {
        frm.show();
        frm.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&frm));
        // The focus goes to the search box, because the typed keys, Enter, Escape and F5 in the
        // tests are all sent there.
        busqueda()->setFocus();
    }
    void elegir(const QString& clave) const {
        // Node keys in these tests are "A" followed by the row's code, and "A" alone is the root.
        QTreeWidgetItem* nodo = frm.Nodo(clave);
        // ASSERT_NE in this void helper returns only from elegir, so the calling lambda goes on
        // and its own expectations report the rest.
        ASSERT_NE(nodo, nullptr) << clave.toStdString();
        arbol()->setCurrentItem(nodo);
    }
    void f5(const QString& texto) const {
        // F5 takes whatever text the box holds; setEditText puts it there without key presses, and
        // the F5 test shows the box is emptied again afterwards.
        busqueda()->setEditText(texto);
        QTest::keyClick(busqueda(), Qt::Key_F5);
    }
};

// Each test either drives the whole lookup through ConsultarArbol, or loads a window directly with
// Arbol and inspects it without the driver.
class TreeWindowTest : public DemoDatabaseTest {
protected:
    // Runs a tree lookup through the driver; `operar` drives the window and
    // gives its result.
    void ConsultarArbol(const QString& sql, const QString& campoDevuelto,
                        const std::function<void(VistaArbol&)>& operar, bool checks = false) {
        // The handler is registered before ConsultaSearch opens the window, so it is in place when
        // the dialog appears; its return value is taken as the dialog's result.
        operator_.modal([&](QDialog& dialog) {
            // The cast relies on the driver showing a tree window for every statement and setting
            // these tests pass to it.
            VistaArbol v{static_cast<Lib_FrmCons3Tree&>(dialog)};
            v.mostrar();
            operar(v);
            return dialog.result();
        });
        Lib_ClsCons3& c = gConsulta();
        // CampoDevuelto and Checks are read by ConsultaSearch from the shared lookup object, so
        // they must be set before the call; the tests check that both are cleared once it returns.
        c.CampoDevuelto = campoDevuelto;
        c.Checks = checks;
        ColeccionRef cmps;
        QString campoBusqueda;
        QString where;
        // The locals only fill the reference parameters; the tests read the outcome from
        // gConsulta(): ValorDevuelto for one code, Valores for ticked codes.
        c.ConsultaSearch(sql, cmps, {}, campoBusqueda, where, {}, true, {});
    }

    // A window loaded on a statement, as MostrarConsultaArbol loads it.
    std::unique_ptr<Lib_FrmCons3Tree> Arbol(const QString& sql, bool checks = false) {
        auto frm = std::make_unique<Lib_FrmCons3Tree>();
        // SQL and CheckBoxes must be set before Form_Load, which builds the tree from them;
        // Form_Load may also rewrite SQL, as the family test shows.
        frm->SQL = sql;
        frm->CheckBoxes = checks;
        frm->Form_Load();
        return frm;
    }
};

TEST_F(TreeWindowTest, CostCentresNestByPrefixAndTheChosenCodeIsVerified) {
    QString arbol;
    ConsultarArbol(kCentros, "Codigo", [&](VistaArbol& v) {
        arbol = v.estructura();
        QTest::keyClicks(v.busqueda(), "cont");
        EXPECT_EQ(v.seleccionado(), QStringLiteral("111 - Contaduria"));
        QTest::keyClick(v.busqueda(), Qt::Key_Return);
    });
    // Prefix nesting: "111" sits under "11", which sits under "1"; "21" has no "2x" sibling, so it
    // is the only child of "2".
    EXPECT_EQ(arbol, QStringLiteral("Consulta...(1 - Administracion(11 - Administracion General(111 - Contaduria),"
                                    "12 - Recursos Humanos),2 - Comercial(21 - Ventas Mostrador))"));
    EXPECT_EQ(gConsulta().ValorDevuelto.toString(), QStringLiteral("111"));
    EXPECT_TRUE(gConsulta().CampoDevuelto.isEmpty());
    EXPECT_FALSE(gConsulta().Checks);
    // An empty list means no message box was shown during the lookup.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(TreeWindowTest, AcceptanceReturnsTheValueStoredInTheVerificationTable) {
    struct Caso {
        const char* nombre;
        QString sql;
        QString campoDevuelto;
        QString clave;
        QString devuelto;
    };
    // The returned value is the code the verification table stores, not the node's key: "A  21"
    // built from a padded code returns "21", while the root and a column with no verification
    // return the empty value.
    const Caso casos[] = {
        {"a cost centre", kCentros, "CODIGO", "A21", "21"},
        {"a cost centre typed with blanks gives the stored code", "SELECT '  21' AS Codigo, 'Ventas' AS Descripcion",
         "Codigo", "A  21", "21"},
        {"an account that is no cost centre",
         "SELECT Codigo, Descripcion FROM MA_CUENTAS WHERE Codigo LIKE '1.1%' ORDER BY Codigo", "codigo",
         "A1.1.02.001", "1.1.02.001"},
        {"a code in neither table", "SELECT IDBanco, DESCRIPCION FROM V_TA_BANCOS ORDER BY IDBanco", "Codigo",
         "A   7", ""},
        {"the root", kCentros, "CODIGO", "A", ""},
        {"a family", "SELECT IdFamilia, Descripcion FROM V_TA_FAMILIAS", "IdFamilia", "A0101", "0101"},
        {"a position", "SELECT IDPOSICION, DESCRIPCION FROM MA_POSICIONES ORDER BY IDPOSICION", "IDPOSICION",
         "A0101", "0101"},
        {"a column without verification keeps the empty value", kCentros, "DESCRIPCION", "A2", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The value is preset on each pass so that an expected empty result proves it was
        // overwritten, not left over from the previous case.
        gConsulta().ValorDevuelto = QStringLiteral("anterior");
        ConsultarArbol(c.sql, c.campoDevuelto, [&](VistaArbol& v) {
            v.elegir(c.clave);
            v.boton("CmdAceptar")->click();
            EXPECT_EQ(v.frm.result(), QDialog::Accepted);
        });
        EXPECT_EQ(gConsulta().ValorDevuelto.toString(), c.devuelto);
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(TreeWindowTest, TheFamilyTreeNestsEachFamilyUnderItsParent) {
    auto frm = Arbol("select * from V_TA_FAMILIAS");
    VistaArbol v{*frm};
    EXPECT_EQ(v.estructura(), QStringLiteral("Consulta...(01 - Libreria(0101 - Papel),02 - Limpieza)"));
    // Form_Load replaced the plain family statement with its own nested statement, which is what
    // lets each family appear under its parent.
    EXPECT_TRUE(frm->SQL.startsWith(QStringLiteral("SELECT     TOP 100 PERCENT IdFamilia, Descripcion, (SELECT")));
}

// F5 narrows the family tree by description as it narrows any other tree; a
// family whose parent the search left out goes under the root, and "Nueva
// Busqueda" rebuilds the narrowed tree.
TEST_F(TreeWindowTest, F5NarrowsTheFamilyTree) {
    const struct {
        const char* nombre;
        QStringList textos;
        QString arbol;
    } casos[] = {
        {"a family without parent", {"Limp"}, "Consulta...(02 - Limpieza)"},
        {"a family and its child", {"i"}, "Consulta...(01 - Libreria,02 - Limpieza)"},
        {"a child without its parent", {"Papel"}, "Consulta...(0101 - Papel)"},
        {"conditions accumulate", {"l", "r"}, "Consulta...(01 - Libreria)"},
        {"nothing", {"zz"}, "Consulta..."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case gets a new window, because F5 conditions accumulate on the window's statement
        // and would otherwise carry into the next case.
        auto frm = Arbol("select * from V_TA_FAMILIAS");
        VistaArbol v{*frm};
        v.mostrar();
        for (const QString& texto : c.textos) v.f5(texto);
        EXPECT_EQ(v.estructura(), c.arbol);
        // Nueva Busqueda must rebuild the same narrowed tree, so the accumulated conditions
        // survive it.
        v.boton("CmdNueva")->click();
        EXPECT_EQ(v.estructura(), c.arbol);
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// A user who is not an administrator, with the families' restricted view hiding a
// family: the family tree lists the families he may see, and what he types into
// any tree is only searched for: it never turns the tree into the family tree.
TEST_F(TreeWindowTest, TypedTextNeverChoosesTheTreeAndTheFamilyTreeFollowsTheRestrictions) {
    // The restricted view is recreated to hide family 02, and the user is made a
    // non-administrator, so the family tree is read through that view.
    Exec("DROP VIEW SS_V_TA_FAMILIAS");
    Exec("CREATE VIEW SS_V_TA_FAMILIAS AS SELECT * FROM V_TA_FAMILIAS WHERE IdFamilia <> '02'");
    gDB().gEsAdmin = false;
    const struct {
        const char* nombre;
        QString sql;
        QStringList textos;
        QString arbol;
    } casos[] = {
        {"the family tree", "SELECT IdFamilia, Descripcion FROM V_TA_FAMILIAS", {},
         "Consulta...(01 - Libreria(0101 - Papel))"},
        {"the family tree narrowed", "SELECT IdFamilia, Descripcion FROM V_TA_FAMILIAS", {"Pap"},
         "Consulta...(0101 - Papel)"},
        {"the families' name typed into the cost centres", kCentros, {"v_ta_familias"}, "Consulta..."},
        {"the families' name typed into the accounts",
         "SELECT Codigo, Descripcion FROM MA_CUENTAS WHERE Codigo LIKE '1%' ORDER BY Codigo", {"v_ta_familias"},
         "Consulta..."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto frm = Arbol(c.sql);
        VistaArbol v{*frm};
        v.mostrar();
        for (const QString& texto : c.textos) v.f5(texto);
        EXPECT_EQ(v.estructura(), c.arbol);
        // Limpieza is family 02, which the view hides, so it must not appear in any case, narrowed
        // or not.
        EXPECT_FALSE(v.estructura().contains(QStringLiteral("Limpieza")));
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(TreeWindowTest, AnEmptyResultShowsOnlyTheRootAndReturnsNothing) {
    QString arbol;
    // WHERE 1 = 0 returns no rows, leaving the root alone; accepting the root must still return
    // the empty value.
    ConsultarArbol("SELECT Codigo, DESCRIPCION FROM Ta_Ccosto WHERE 1 = 0", "Codigo", [&](VistaArbol& v) {
        arbol = v.estructura();
        v.elegir("A");
        v.boton("CmdAceptar")->click();
    });
    EXPECT_EQ(arbol, QStringLiteral("Consulta..."));
    EXPECT_EQ(gConsulta().ValorDevuelto.toString(), QString());
}

TEST_F(TreeWindowTest, TypingSelectsTheFirstNodeWhoseCodeOrDescriptionBeginsWithTheText) {
    auto frm = Arbol(kCentros);
    VistaArbol v{*frm};
    v.mostrar();
    struct Caso {
        const char* texto;
        const char* seleccionado;
    };
    // The cases run in order on one window, so "zz", which matches no node, leaves the selection
    // from "cont". "con" stops at the root "Consulta..." before reaching "111 - Contaduria", and
    // the empty text goes back to the root.
    const Caso casos[] = {
        {"2", "2 - Comercial"},
        {"ADMIN", "1 - Administracion"},
        {"rec", "12 - Recursos Humanos"},
        {"con", "Consulta..."},
        {"cont", "111 - Contaduria"},
        {"zz", "111 - Contaduria"},  // no node: the selection stays
        {"", "Consulta..."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        v.busqueda()->setEditText(QString::fromUtf8(c.texto));
        EXPECT_EQ(v.seleccionado(), QString::fromUtf8(c.seleccionado));
    }
}

TEST_F(TreeWindowTest, F5AddsADescriptionConditionBeforeTheOrderByAndConditionsAccumulate) {
    struct Caso {
        const char* nombre;
        QString sql;
        QStringList textos;
        QString sentencia;
        QString arbol;
    };
    // Spacing in the expected statements is exact: the text is split before ORDER BY, and the
    // first condition adds " where", each later one " and". The apostrophe is doubled, so "O'Hig"
    // becomes '%O''Hig%'.
    const Caso casos[] = {
        {"first condition with where, the next with and", kCentros, {"ad", "ia"},
         "SELECT Codigo, DESCRIPCION FROM Ta_Ccosto  where Descripcion like '%ad%'  and Descripcion like '%ia%' ORDER BY "
         "Codigo",
         "Consulta...(111 - Contaduria)"},
        {"a statement without order by keeps it whole as the head", "SELECT Codigo, DESCRIPCION FROM Ta_Ccosto", {"com"},
         "SELECT Codigo, DESCRIPCION FROM Ta_Ccosto where Descripcion like '%com%' ", "Consulta...(2 - Comercial)"},
        {"an apostrophe stays inside the literal", kCentros, {"O'Hig"},
         "SELECT Codigo, DESCRIPCION FROM Ta_Ccosto  where Descripcion like '%O''Hig%' ORDER BY Codigo", "Consulta..."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto frm = Arbol(c.sql);
        VistaArbol v{*frm};
        v.mostrar();
        for (const QString& texto : c.textos) v.f5(texto);
        EXPECT_EQ(frm->SQL, c.sentencia);
        EXPECT_EQ(v.estructura(), c.arbol);
        EXPECT_TRUE(v.busqueda()->currentText().isEmpty());
        // After F5 the box is cleared and its DataField property names the Descripcion column the
        // conditions search.
        EXPECT_EQ(v.busqueda()->property("DataField").toString(), QStringLiteral("Descripcion"));
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

TEST_F(TreeWindowTest, ATickReachesSixLevelsBelowTheNodeAndAcceptanceReturnsTheTickedCodes) {
    // Seven codes, each extending the previous one, give seven nested levels under the root: eight
    // nodes in all.
    for (const char* codigo : {"7", "77", "777", "7777", "77777", "777777", "7777777"})
        Exec(QStringLiteral("INSERT INTO TA_CCOSTO (Codigo, DESCRIPCION) VALUES ('%1', 'Nivel')").arg(codigo));
    QList<bool> marcados;
    ConsultarArbol(
        "SELECT Codigo, DESCRIPCION FROM Ta_Ccosto WHERE Codigo LIKE '7%' ORDER BY Codigo", "Codigo",
        [&](VistaArbol& v) {
            v.frm.Nodo("A")->setCheckState(0, Qt::Checked);
            // Nodos() lists the root first and then the codes from shallowest to deepest, as the
            // expected list shows. Ticking the root ticks it and six levels below it; the seventh
            // level, "7777777", stays unticked.
            for (QTreeWidgetItem* nodo : v.frm.Nodos()) marcados << (nodo->checkState(0) == Qt::Checked);
            v.boton("CmdAceptar")->click();
        },
        true);
    EXPECT_EQ(marcados, (QList<bool>{true, true, true, true, true, true, true, false}));
    ASSERT_TRUE(gConsulta().Valores);
    // The returned codes are those of the ticked nodes, with "" for the root. With ticks,
    // ValorDevuelto stays empty.
    EXPECT_EQ(gConsulta().Valores->items(), (QVariantList{"", "7", "77", "777", "7777", "77777", "777777"}));
    EXPECT_EQ(gConsulta().ValorDevuelto.toString(), QString());
    EXPECT_FALSE(gConsulta().Checks);
}

TEST_F(TreeWindowTest, TickedPositionsReturnTheirStoredValues) {
    // The '09' row exists only in the statement, not in MA_POSICIONES, so ticking it returns
    // nothing; only "0101" and "02" come back, in that order.
    ConsultarArbol(
        "SELECT IDPOSICION, DESCRIPCION FROM MA_POSICIONES UNION ALL SELECT '09', 'Sin posicion' ORDER BY 1",
        "IdPosicion",
        [&](VistaArbol& v) {
            v.frm.Nodo("A02")->setCheckState(0, Qt::Checked);
            v.frm.Nodo("A09")->setCheckState(0, Qt::Checked);
            v.frm.Nodo("A0101")->setCheckState(0, Qt::Checked);
            v.boton("CmdAceptar")->click();
        },
        true);
    ASSERT_TRUE(gConsulta().Valores);
    EXPECT_EQ(gConsulta().Valores->items(), (QVariantList{"0101", "02"}));
}

TEST_F(TreeWindowTest, CancelAndTheCloseBoxChooseNothing) {
    ConsultarArbol(kCentros, "Codigo", [&](VistaArbol& v) {
        v.elegir("A21");
        // Escape hides the window without accepting: no value and no Valores collection at all.
        QTest::keyClick(v.busqueda(), Qt::Key_Escape);
        EXPECT_FALSE(v.frm.isVisible());
    });
    EXPECT_EQ(gConsulta().ValorDevuelto.toString(), QString());
    EXPECT_FALSE(gConsulta().Valores);

    ConsultarArbol(kCentros, "Codigo", [&](VistaArbol& v) {
        v.elegir("A21");
        // The close box also clears the nodes, and unlike Escape it leaves an empty Valores
        // collection.
        v.frm.close();
        EXPECT_FALSE(v.frm.isVisible());
        EXPECT_TRUE(v.frm.Nodos().isEmpty());
    });
    EXPECT_EQ(gConsulta().ValorDevuelto.toString(), QString());
    ASSERT_TRUE(gConsulta().Valores);
    EXPECT_EQ(gConsulta().Valores->Count(), 0);
}

TEST_F(TreeWindowTest, ARowThatCannotBeAddedIsReportedAndTheAnswerDecidesWhatFollows) {
    // The empty code repeats the root's key; the rows after it follow in order.
    const QString sql = QStringLiteral(
        "SELECT Codigo, DESCRIPCION FROM (SELECT '1' AS Codigo, 'Uno' AS DESCRIPCION UNION ALL SELECT '', 'Vacio' "
        "UNION ALL SELECT '2', 'Dos') t");
    struct Caso {
        int respuesta;
        QString arbol;
    };
    // The empty code gives the key "A", which the root already uses. Ignore goes on with the rows
    // after it; Abort stops the build, so "2 - Dos" is never added.
    const Caso casos[] = {
        {vb::vbIgnore, "Consulta...(1 - Uno,2 - Dos)"},
        {vb::vbAbort, "Consulta...(1 - Uno)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.respuesta);
        // A local ScriptedOperator answers this case's box with the scripted reply and records it,
        // so exactly one box can be counted per case.
        vb::testing::ScriptedOperator op;
        op.answers({c.respuesta});
        auto frm = Arbol(sql);
        EXPECT_EQ(VistaArbol{*frm}.estructura(), c.arbol);
        ASSERT_EQ(op.shown().size(), 1);
        EXPECT_TRUE(op.shown().first().title.contains(QStringLiteral("ArmarTreeVAutomatico")));
    }
}

// A code the tree already holds is told in Spanish, with the code and the table
// to fix; the first row of the code stays in the tree.
TEST_F(TreeWindowTest, ARepeatedCodeIsToldWithTheTableToFix) {
    Exec(QStringLiteral("CREATE TABLE TA_ZONAS (Codigo varchar(10), Descripcion varchar(50))"));
    Exec(QStringLiteral("INSERT INTO TA_ZONAS (Codigo, Descripcion) VALUES ('1', 'Norte'), ('11', 'Norte Alto'), "
                        "('1', 'Norte Bis'), ('2', 'Sur'), ('', 'Sin codigo')"));
    struct Caso {
        const char* nombre;
        QString sql;
        QString arbol;      // after Ignore on every box
        QStringList avisos;  // the boxes' texts, in order
    };
    const Caso casos[] = {
        {"a table", QStringLiteral("SELECT Codigo, Descripcion FROM TA_ZONAS WHERE Codigo <> '' ORDER BY Codigo, Descripcion"),
         "Consulta...(1 - Norte(11 - Norte Alto),2 - Sur)",
         {QStringLiteral("Ha ocurrido el Siguiente Error (35602) El código \"1\" está repetido en la tabla TA_ZONAS; el "
                         "árbol muestra solo la primera fila con ese código. Corrija o quite el código repetido en "
                         "la tabla TA_ZONAS.")}},
        {"an empty code", QStringLiteral("SELECT Codigo, Descripcion FROM TA_ZONAS WHERE Codigo IN ('', '2') ORDER BY Codigo"),
         "Consulta...(2 - Sur)",
         {QStringLiteral("Ha ocurrido el Siguiente Error (35602) Una fila de la tabla TA_ZONAS no tiene código y el "
                         "árbol no puede mostrarla. Cargue el código que le falta en la tabla TA_ZONAS.")}},
        {"a sub-query", QStringLiteral("SELECT Codigo, Descripcion FROM (SELECT Codigo, Descripcion FROM TA_ZONAS "
                                       "WHERE Codigo = '1') t ORDER BY Descripcion"),
         "Consulta...(1 - Norte)",
         {QStringLiteral("Ha ocurrido el Siguiente Error (35602) El código \"1\" está repetido en la tabla que lee "
                         "esta consulta; el árbol muestra solo la primera fila con ese código. Corrija o quite el "
                         "código repetido en la tabla que lee esta consulta.")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        vb::testing::ScriptedOperator op;
        // The fallback answers Ignore to every box, so the build always continues and each notice
        // is recorded in order.
        op.fallback(vb::vbIgnore);
        auto frm = Arbol(c.sql);
        EXPECT_EQ(VistaArbol{*frm}.estructura(), c.arbol);
        QStringList avisos;
        // The first "1" row ("Norte") stays in the tree. When the statement reads a sub-query, the
        // notice names the table only as the one this query reads.
        for (const vb::ShownBox& box : op.shown()) avisos << box.prompt;
        EXPECT_EQ(avisos, c.avisos);
    }
}

// Enter with no node selected (the tree as it opens, rebuilt by F5, or its
// selection cleared) takes the root: the empty value, with no box.
TEST_F(TreeWindowTest, AcceptingWithoutASelectedNodeReturnsTheEmptyValue) {
    // Each case reaches Enter with nothing selected, in a different way; the check before Enter
    // confirms this before the value is tested.
    const struct {
        const char* nombre;
        std::function<void(VistaArbol&)> antes;
    } casos[] = {
        {"as the tree opens", [](VistaArbol&) {}},
        {"after F5", [](VistaArbol& v) { v.f5("ad"); }},
        {"with the selection cleared",
         [](VistaArbol& v) {
             v.elegir("A11");
             v.arbol()->clearSelection();
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The value is preset so that the expected empty value proves acceptance wrote it.
        gConsulta().ValorDevuelto = QStringLiteral("anterior");
        int resultado = -1;
        ConsultarArbol(kCentros, "Codigo", [&](VistaArbol& v) {
            c.antes(v);
            EXPECT_EQ(v.seleccionado(), QStringLiteral("<none>"));
            QTest::keyClick(v.busqueda(), Qt::Key_Return);
            resultado = v.frm.result();
        });
        EXPECT_EQ(resultado, QDialog::Accepted);
        EXPECT_EQ(gConsulta().ValorDevuelto.toString(), QString());
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

}  // namespace
