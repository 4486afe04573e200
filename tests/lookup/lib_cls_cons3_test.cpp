// The lookup driver over the database: the statement each path hands the list
// window, and what the caller gets back after the operator accepts or cancels.
#include "lookup/demo_db_test.h"
#include "lookup/lookup_db_test.h"
#include "shared_library/testing/reset.h"

#include <QTest>

namespace {

using lookuptest::DemoDatabaseTest;
using lookuptest::LookupDatabaseTest;
using lookuptest::Vista;

// Fixture for the lookup driver. Each test queues a modal handler on operator_ before calling
// ConsultaSearch. That handler is the only code that can drive the window the call opens, and what
// it captures is checked after the call returns.
class DriverTest : public LookupDatabaseTest {
protected:
    // The definitions file under the test home exists only once a test creates it.
    // WithoutADefinitionFileTheNameItselfIsListed relies on it being absent.
    void SetUp() override {
        LookupDatabaseTest::SetUp();
        Lib_ClsCons3& c = gConsulta();
        c.gRutaMascaraConsultas = home_.file("consultas.vkl");
        c.gUsarMascarasConsultas = true;
    }

    // Runs a lookup whose window is driven by `operar`; returns the statement the
    // window listed, as the driver wrote it.
    QString Consultar(const QString& sql, const std::function<int(Lib_FrmCons3&)>& operar, QString where = {},
                      const QString& opcional = {}, QString campoBusqueda = {}) {
        // This sentinel survives when the driver opens no window, which
        // ADefinitionWithoutASearchColumnOpensNoWindow checks for.
        QString listada = QStringLiteral("<no window>");
        operator_.modal([&](QDialog& dialog) {
            auto& frm = static_cast<Lib_FrmCons3&>(dialog);
            // SQL is read as soon as the window is handed over, before operar types anything. The
            // result is the statement the driver wrote, not one narrowed by keys.
            listada = frm.SQL;
            return operar(frm);
        });
        ColeccionRef cmps;
        // The returned-columns collection starts empty and the search column is left blank unless
        // the caller passes one.
        gConsulta().ConsultaSearch(sql, cmps, {}, campoBusqueda, where, opcional, false, {});
        return listada;
    }

    // Escape in the first search box closes the window without a choice. The dialog's own result
    // is returned so the driver sees a rejection.
    static int Cancelar(Lib_FrmCons3& frm) {
        QTest::keyClick(Vista{frm}.combo(0), Qt::Key_Escape);
        return frm.result();
    }
};

// Each case clears the configuration and sets the definitions flag itself, so no case depends on
// the ones before it.
TEST_F(DriverTest, EachPathListsItsStatement) {
    ModGlobal::CrearMascaraConsultas();
    struct Caso {
        const char* nombre;
        QString sql;
        bool usaDefiniciones;
        QString where;
        QString opcional;
        QString topConsArt;  // empty: no key
        QString listada;     // without the blank the load appends
    };
    // With "250" configured, TOP 250 is listed. With "abc", on a table that has no definition, TOP
    // 1000 is still listed.
    const Caso casos[] = {
        {"definition of the suppliers", "VT_PROVEEDORES", true, "", "", "",
         "SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY "
         "RAZON_SOCIAL"},
        {"definition with the configured row limit", "MA_CUENTAS", true, "Codigo LIKE '2119%'", "", "250",
         "SELECT TOP 250 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)  WHERE  (Codigo LIKE '2119%')  ORDER BY "
         "DESCRIPCION"},
        {"no definition: the table's fields", "V_TA_BANCOS", true, "", "", "abc",
         "SELECT TOP 1000 DESCRIPCION,IDBanco FROM V_TA_BANCOS  ORDER BY DESCRIPCION"},
        {"definitions not used", "V_TA_DEPOSITO", false, "", "", "",
         "SELECT TOP 1000 Descripcion,IdDeposito,UnidadNegocio FROM V_TA_DEPOSITO  ORDER BY IDDEPOSITO"},
        {"the caller's statement for a table without definition", "V_TA_CAJAS", true, "X = 1",
         "SELECT IDCajas, DESCRIPCION FROM V_TA_CAJAS", "", "SELECT IDCajas, DESCRIPCION FROM V_TA_CAJAS"},
        {"a given statement with a filter", "select Descripcion, IDARTICULO from v_ma_articulos order by 1", true,
         "SUSPENDIDO = 0", "", "",
         "select Descripcion, IDARTICULO from VT_MA_ARTICULOS order by 1 WHERE  (SUSPENDIDO = 0) "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // This keeps a row limit set by an earlier case from reaching the next one.
        Exec("DELETE FROM TA_CONFIGURACION");
        if (!c.topConsArt.isEmpty()) SetCfg("TopConsArt", c.topConsArt);
        gConsulta().gUsarMascarasConsultas = c.usaDefiniciones;
        // Every expected statement gets the one trailing blank the window's load adds.
        EXPECT_EQ(Consultar(c.sql, Cancelar, c.where, c.opcional), c.listada + QLatin1Char(' '));
    }
}

// CrearMascaraConsultas is not called, so there is no definitions file. The bare name plus a blank
// is listed, and a cancel leaves ValorDevuelto empty.
TEST_F(DriverTest, WithoutADefinitionFileTheNameItselfIsListed) {
    EXPECT_EQ(Consultar("VT_PROVEEDORES", Cancelar), QStringLiteral("VT_PROVEEDORES "));
    EXPECT_TRUE(gConsulta().ValorDevuelto.toString().isEmpty());
}

TEST_F(DriverTest, EnterReturnsTheChosenSupplier) {
    ModGlobal::CrearMascaraConsultas();
    Lib_ClsCons3& c = gConsulta();
    c.CampoDevuelto = "CODIGO";
    ColeccionRef cmps = c.CmpsDevueltos;
    // The name added here makes RAZON_SOCIAL the single value in Valores and the text
    // campoBusqueda receives.
    cmps->Add("RAZON_SOCIAL");
    QStringList listadas;
    operator_.modal([&](QDialog& dialog) {
        auto& frm = static_cast<Lib_FrmCons3&>(dialog);
        Vista v{frm};
        v.mostrar();
        listadas = v.columna();
        // "aba" selects Abasto Ñandú, the first listed name that starts with the typed text.
        QTest::keyClicks(v.combo(0), "aba");
        QTest::keyClick(v.combo(0), Qt::Key_Return);
        return frm.result();
    });
    QString campoBusqueda;
    QString where;
    c.ConsultaSearch("VT_PROVEEDORES", cmps, {}, campoBusqueda, where, {}, false, {});

    EXPECT_EQ(listadas, (QStringList{"Abasto Ñandú", "Aberturas del Plata", "Cañerías del Sur", "O'Higgins Metales"}));
    // CODIGO of the chosen row is returned because CampoDevuelto names that column.
    EXPECT_EQ(c.ValorDevuelto.toString(), QStringLiteral("2119902"));
    ASSERT_TRUE(c.Valores);
    EXPECT_EQ(c.Valores->items(), (QVariantList{"Abasto Ñandú"}));
    EXPECT_EQ(campoBusqueda, QStringLiteral("RAZON_SOCIAL"));
    // The call contract: the returned column is cleared, the names passed are
    // gone and the caller's variable no longer holds them.
    EXPECT_TRUE(c.CampoDevuelto.isEmpty());
    EXPECT_FALSE(cmps);
    ASSERT_TRUE(c.CmpsDevueltos);
    EXPECT_EQ(c.CmpsDevueltos->Count(), 0);
    ASSERT_TRUE(c.Cantidades);
    EXPECT_EQ(c.Cantidades->Count(), 0);
}

TEST_F(DriverTest, EscapeReturnsNothing) {
    ModGlobal::CrearMascaraConsultas();
    Lib_ClsCons3& c = gConsulta();
    // A previous value is planted to show that a cancel clears it rather than keeping it.
    c.ValorDevuelto = "anterior";
    c.CampoDevuelto = "CODIGO";
    Consultar("VT_PROVEEDORES", [](Lib_FrmCons3& frm) {
        Vista v{frm};
        v.mostrar();
        // A row selected by typing is still not returned once Escape is pressed.
        QTest::keyClicks(v.combo(0), "o");
        QTest::keyClick(v.combo(0), Qt::Key_Escape);
        return frm.result();
    });
    EXPECT_EQ(c.ValorDevuelto.toString(), QString());
    EXPECT_FALSE(c.Valores);
    EXPECT_TRUE(c.CampoDevuelto.isEmpty());
}

TEST_F(DriverTest, ADefinitionWithoutASearchColumnOpensNoWindow) {
    // The record gives the table no search column. The driver then shows a notice instead of the
    // window.
    ModGlobal::AgregarRegistrosConsulta(gConsulta().gRutaMascaraConsultas,
                                        {ModGlobal::RegistroConsulta::Nuevo("BANCOS", "V_TA_BANCOS", "|IDBanco|", "")});
    Lib_ClsCons3& c = gConsulta();
    c.ValorDevuelto = "anterior";
    c.CampoDevuelto = "IDBANCO";
    EXPECT_EQ(Consultar("V_TA_BANCOS", Cancelar), QStringLiteral("<no window>"));
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown()[0].prompt, QStringLiteral("Debe configurar la consulta para esta tabla"));
    EXPECT_EQ(operator_.shown()[0].buttons, vb::vbInformation);
    EXPECT_EQ(operator_.shown()[0].title, QStringLiteral("Aviso al operador"));
    // Unlike a cancel, this path leaves both CampoDevuelto and ValorDevuelto as they were before
    // the call.
    EXPECT_EQ(c.CampoDevuelto, QStringLiteral("IDBANCO"));
    EXPECT_EQ(c.ValorDevuelto.toString(), QStringLiteral("anterior"));
    // With a search column the one column is listed.
    EXPECT_EQ(Consultar("V_TA_BANCOS", Cancelar, {}, {}, "IDBanco"),
              QStringLiteral("SELECT TOP 1000 IDBanco FROM V_TA_BANCOS  with(nolock)  ORDER BY IDBanco "));
}

// The last argument names two codes, yet every row opens unticked. Ticks are made on rows 4 and
// then 2 but come back in list order: Aberturas del Plata (2119901) before O'Higgins Metales
// (2119903).
TEST_F(DriverTest, CheckBoxLookupStartsUntickedAndReturnsTheTickedRows) {
    ModGlobal::CrearMascaraConsultas();
    Lib_ClsCons3& c = gConsulta();
    c.Checks = true;
    c.CampoDevuelto = "CODIGO";
    int marcadasAlAbrir = -1;
    operator_.modal([&](QDialog& dialog) {
        auto& frm = static_cast<Lib_FrmCons3&>(dialog);
        Vista v{frm};
        v.mostrar();
        marcadasAlAbrir = 0;
        // Rows are numbered from 1 to Filas(); the count is taken after the window is shown.
        for (int f = 1; f <= frm.Filas(); ++f) marcadasAlAbrir += frm.Marcada(f) ? 1 : 0;
        v.lista()->setFocus();
        for (int fila : {4, 2}) {
            frm.SeleccionarFila(fila);
            QTest::keyClick(v.lista(), Qt::Key_Space);
        }
        QTest::keyClick(v.lista(), Qt::Key_Return);
        return frm.result();
    });
    ColeccionRef ninguna;
    QString campoBusqueda;
    QString where;
    c.ConsultaSearch("VT_PROVEEDORES", ninguna, {}, campoBusqueda, where, {}, false, QStringLiteral("2119901,2119905"));
    EXPECT_EQ(marcadasAlAbrir, 0);
    ASSERT_TRUE(c.Valores);
    EXPECT_EQ(c.Valores->items(), (QVariantList{"2119901", "2119903"}));
    // With ticks, the single returned value stays empty and Checks is reset by the call.
    EXPECT_EQ(c.ValorDevuelto.toString(), QString());
    EXPECT_FALSE(c.Checks);
}

TEST_F(DriverTest, ATreeLookupCancelledWithEscEndsWithNothingChosen) {
    Lib_ClsCons3& c = gConsulta();
    c.ValorDevuelto = "anterior";
    c.Checks = true;
    c.CampoDevuelto = "Codigo";
    operator_.modal([](QDialog& dialog) {
        // Escape goes to the dialog itself, since this window is reached with true as the seventh
        // argument and not through a search box.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        return dialog.result();
    });
    ColeccionRef ninguna;
    QString campoBusqueda;
    QString where;
    c.ConsultaSearch("SELECT Codigo, DESCRIPCION FROM Ta_Ccosto ORDER BY Codigo", ninguna, {}, campoBusqueda, where,
                     {}, true, {});
    EXPECT_EQ(operator_.modalCount(), 1);
    EXPECT_EQ(c.ValorDevuelto.toString(), QString());
    EXPECT_FALSE(c.Valores);
    EXPECT_FALSE(c.Checks);
    EXPECT_TRUE(c.CampoDevuelto.isEmpty());
}

// The driver reads its configuration when it is constructed, so ResetGlobal has to come after the
// keys are set.
TEST_F(DriverTest, ConfigurationIsReadWhenTheDriverIsCreated) {
    SetCfg("MostrarStockenConsultas", "SI");
    SetCfg("Stk_Nivel1", "255");
    SetCfg("UsaConsultaLike", "si");
    shared_library::testing::ResetGlobal<Lib_ClsCons3>();
    Lib_ClsCons3& c = gConsulta();
    EXPECT_EQ(c.MuestraStock, QStringLiteral("SI"));
    EXPECT_EQ(c.StkNivel1.toString(), QStringLiteral("255"));
    EXPECT_EQ(c.StkNivel2.toString(), QStringLiteral(" "));  // a missing key reads as one blank
    bool like = false;
    operator_.modal([&](QDialog& dialog) {
        // "si" in lower case still turns on the window's anywhere search.
        like = static_cast<Lib_FrmCons3&>(dialog).CfgUsaConsultaLIKE;
        return 0;
    });
    ColeccionRef ninguna;
    QString campoBusqueda;
    QString where;
    c.ConsultaSearch("SELECT Codigo FROM MA_CUENTAS", ninguna, {}, campoBusqueda, where, {}, false, {});
    EXPECT_TRUE(like);

    // Without a connection every value reads empty: colours become 0.
    shared_library::testing::ResetGlobal<Lib_ClsCons3>();
    // The connection flag is cleared after the reset, so the next gConsulta() builds a driver that
    // finds no open connection.
    gDB().gOpenFlag = false;
    EXPECT_EQ(gConsulta().StkNivel1, QVariant(0));
    EXPECT_TRUE(gConsulta().MuestraStock.isEmpty());
}

// The supplier lookup of the demo company, driven by the keys alone.
class DriverOnTheDemoCompanyTest : public DemoDatabaseTest {};

// Uses the demo company's supplier definitions. The keys first narrow on the server, then pick a
// row; a second lookup is cancelled.
TEST_F(DriverOnTheDemoCompanyTest, KeysNarrowPickAndCancelASupplierLookup) {
    UsarDefinicionesPorOmision();
    Lib_ClsCons3& c = gConsulta();
    c.CampoDevuelto = "CODIGO";
    QString narrowed;
    QStringList listadas;
    QString seleccionada;
    operator_.modal([&](QDialog& dialog) {
        auto& frm = static_cast<Lib_FrmCons3&>(dialog);
        Vista v{frm};
        v.mostrar();
        // Text typed in the second box and F5 add a Codigo condition before ORDER BY and rewrite
        // frm.SQL.
        QTest::keyClicks(v.combo(1), "2.1.01");
        QTest::keyClick(v.combo(1), Qt::Key_F5);
        narrowed = frm.SQL;
        listadas = v.columna();
        QTest::keyClicks(v.combo(0), "pap");
        seleccionada = v.seleccionada();
        QTest::keyClick(v.combo(0), Qt::Key_Return);
        return frm.result();
    });
    ColeccionRef ninguna;
    QString campoBusqueda;
    QString where;
    c.ConsultaSearch("VT_PROVEEDORES", ninguna, {}, campoBusqueda, where, {}, false, {});
    // The demo company searches anywhere in the column ("UsaConsultaLike" is "SI").
    EXPECT_EQ(narrowed, QStringLiteral("SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE "
                                       "Dada_De_Baja = 0  and Codigo like '%2.1.01%' ORDER BY RAZON_SOCIAL  "));
    EXPECT_EQ(listadas, (QStringList{"Distribuidora del Litoral S.A.", "Papelera Rosario S.R.L.",
                                     "Transportes Andinos S.A."}));
    EXPECT_EQ(seleccionada, QStringLiteral("Papelera Rosario S.R.L."));
    EXPECT_EQ(c.ValorDevuelto.toString(), QStringLiteral("2.1.01.002"));

    // Set again because the first call cleared CampoDevuelto, as the call contract in
    // EnterReturnsTheChosenSupplier shows.
    c.CampoDevuelto = "CODIGO";
    operator_.modal([](QDialog& dialog) {
        auto& frm = static_cast<Lib_FrmCons3&>(dialog);
        Vista v{frm};
        v.mostrar();
        QTest::keyClicks(v.combo(0), "tra");
        QTest::keyClick(v.combo(0), Qt::Key_Escape);
        return frm.result();
    });
    c.ConsultaSearch("VT_PROVEEDORES", ninguna, {}, campoBusqueda, where, {}, false, {});
    EXPECT_EQ(c.ValorDevuelto.toString(), QString());
    EXPECT_FALSE(c.Valores);
    EXPECT_EQ(operator_.modalCount(), 2);
}

}  // namespace
