// The LIKE-search builder over the demo company: the supplier lookup end to end,
// the statement and returned column of every kind of table, the warnings that end
// a lookup, and the recipients' identifier.
#include "lookup/definiciones.h"
#include "lookup/demo_db_test.h"
#include "lookup/subconsulta_like.h"
#include "platform/vb/testing/scripted_operator.h"
#include "lookup/testing/reset.h"

namespace {

using lookuptest::DemoDatabaseTest;
using lookuptest::Vista;

// Fixture for the LIKE-search builder. Each test runs on the demo company's database, and a
// scripted operator records message boxes and drives the modal lookup window.
class SubConsultaLikeTest : public DemoDatabaseTest {
protected:
    // The base SetUp runs first so that the database exists. The globals are reset next, so one
    // test's leftovers cannot reach the next. The titles are set afterwards because the warnings
    // end with them and the placeholder-text case compares against them.
    void SetUp() override {
        DemoDatabaseTest::SetUp();
        // This puts gTopConsArt back to 0. The supplier test then shows the builder storing 1000
        // there when no TopConsArt key is configured.
        ModGlobal::testing::ResetGlobalsSubConsultaLike();
        ModGlobal::gTituloClientes = QStringLiteral("Clientes");
        ModGlobal::gTituloProveedores = QStringLiteral("Proveedores");
    }

    // Collects what one lookup leaves behind. The non-empty defaults show which outputs
    // SubConsultaLike overwrote and which it left alone. For example, a cancelled recipient lookup
    // keeps sucursal as "previa" but clears resultado.
    struct Salida {
        QString clave;  // the search text afterwards
        QString resultado = QStringLiteral("previo");
        QString sucursal = QStringLiteral("previa");
        QString auxiliar = QStringLiteral("previo");
        QString cliente = QStringLiteral("previo");
        // This stays "<no window>" when the builder ends in a warning without ever opening the
        // window.
        QString listada = QStringLiteral("<no window>");  // without the blank the load appends
        QString campoDevuelto;
        QStringList filas;
    };

    // Runs the builder; the window chooses the row whose first column starts
    // with `elegir`, or is cancelled when `elegir` is empty.
    Salida Consultar(const QString& tabla, const QString& clave, const QString& condicion = {},
                     const QString& elegir = {}, bool soloActivos = false) {
        Salida s;
        s.clave = clave;
        // The handler must be registered before the call, because SubConsultaLike opens the window
        // modally and runs the handler inside that call.
        operator_.modal([&](QDialog& dialog) {
            // The cast assumes that the only modal dialog the builder opens is the lookup form.
            auto& frm = static_cast<Lib_FrmCons3&>(dialog);
            Vista v{frm};
            v.mostrar();
            // The statement is read after mostrar() has loaded the list, so it is the one that
            // actually filled the rows.
            s.listada = frm.SQL.chopped(1);
            s.campoDevuelto = frm.CampoDevuelto;
            // This is the first column of the loaded rows, before any typing narrows them.
            s.filas = v.columna();
            // An empty choice presses Escape, so the builder sees a cancelled window. Otherwise
            // the text is typed and Return picks the matching row.
            if (elegir.isEmpty()) {
                QTest::keyClick(v.combo(0), Qt::Key_Escape);
            } else {
                QTest::keyClicks(v.combo(0), elegir);
                QTest::keyClick(v.combo(0), Qt::Key_Return);
            }
            // The form's result goes back to the builder, which uses it to tell a chosen row from
            // a cancel.
            return frm.result();
        });
        // s.clave is passed by reference and may be rewritten. For example, "PROVEEDORES" comes
        // back empty, and "tuerca 8" comes back as "tuerca%8" when UsaConsultaLIKE is SI.
        ModGlobal::SubConsultaLike(tabla, s.clave, s.resultado, soloActivos, condicion, s.sucursal, s.auxiliar,
                                   s.cliente);
        return s;
    }

    // A definition file holding only the given records.
    void Definiciones(const QList<ModGlobal::RegistroConsulta>& registros) {
        // The path is set and masks are enabled before AgregarRegistrosConsulta writes to that
        // path. This way the definition file in the test's home holds only the given records.
        Lib_ClsCons3& c = gConsulta();
        c.gRutaMascaraConsultas = home_.file(QStringLiteral("consultas.vkl"));
        c.gUsarMascarasConsultas = true;
        ModGlobal::AgregarRegistrosConsulta(c.gRutaMascaraConsultas, registros);
    }
};

// Each case runs the whole supplier lookup: statement, rows listed, chosen code and the search
// text afterwards.
TEST_F(SubConsultaLikeTest, TheSupplierLookupNarrowsByTheTypedTextAndReturnsTheCode) {
    // This loads the default definitions, which give suppliers the RAZON_SOCIAL,CODIGO columns.
    UsarDefinicionesPorOmision();
    struct Caso {
        const char* nombre;
        QString clave;
        QString elegir;
        QString listada;
        QStringList filas;
        QString resultado;
        QString claveDespues;
    };
    // The apostrophe case expects "o'hig" to reach the statement as '%o''hig%' while the caller's
    // text stays unchanged. The placeholder case expects the title "PROVEEDORES" to be treated
    // like empty text.
    const Caso casos[] = {
        {"a text", "rosario", "pap",
         "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock) WHERE RAZON_SOCIAL LIKE '%rosario%' AND "
         "Dada_De_Baja = 0",
         {"Papelera Rosario S.R.L."}, "2.1.01.002", "rosario"},
        {"an apostrophe in the text stays inside the literal", "o'hig", "o",
         "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock) WHERE RAZON_SOCIAL LIKE '%o''hig%' AND "
         "Dada_De_Baja = 0",
         {"O'Higgins Metales"}, "2119903", "o'hig"},
        {"no text", "", "dis",
         "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE Dada_De_Baja = 0",
         {"Abasto Ñandú", "Aberturas del Plata", "Cañerías del Sur", "Distribuidora del Litoral S.A.",
          "O'Higgins Metales", "Papelera Rosario S.R.L.", "Transportes Andinos S.A."},
         "2.1.01.001", ""},
        {"the placeholder title counts as no text", "PROVEEDORES", "trans",
         "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE Dada_De_Baja = 0",
         {"Abasto Ñandú", "Aberturas del Plata", "Cañerías del Sur", "Distribuidora del Litoral S.A.",
          "O'Higgins Metales", "Papelera Rosario S.R.L.", "Transportes Andinos S.A."},
         "2.1.01.003", ""},
        {"a row given up is not listed", "bulonera", "",
         "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock) WHERE RAZON_SOCIAL LIKE '%bulonera%' AND "
         "Dada_De_Baja = 0",
         {}, "", "bulonera"},
    };
    // Every case passes no condition, so the active filter "Dada_De_Baja = 0" ends each statement.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const Salida s = Consultar("VT_PROVEEDORES", c.clave, {}, c.elegir);
        EXPECT_EQ(s.listada, c.listada);
        EXPECT_EQ(s.campoDevuelto, QStringLiteral("CODIGO"));
        EXPECT_EQ(s.filas, c.filas);
        EXPECT_EQ(s.resultado, c.resultado);
        // The builder may change the caller's text. Here only the placeholder title is changed, to
        // empty.
        EXPECT_EQ(s.clave, c.claveDespues);
        // The chosen code is also left in the global lookup object's ValorDevuelto. It is compared
        // trimmed, and an empty result is expected after a cancel.
        EXPECT_EQ(gConsulta().ValorDevuelto.toString().trimmed(), c.resultado);
    }
    // After the reset to 0 and with no configured key, the lookups leave 1000 as the row limit.
    EXPECT_EQ(ModGlobal::gTopConsArt, 1000);
    // None of these lookups shows a message box.
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// Every case cancels the window. The test checks the statement built, the column the form returns
// and the text left behind.
TEST_F(SubConsultaLikeTest, EachKindOfTableGetsItsStatementAndReturnedColumn) {
    UsarDefinicionesPorOmision();
    // A definition for V_TA_BANCOS is added beside the defaults, which drives the "any other table
    // with a definition" case.
    ModGlobal::AgregarRegistrosConsulta(gConsulta().gRutaMascaraConsultas,
                                        {ModGlobal::RegistroConsulta::Nuevo("BANCOS", "V_TA_BANCOS",
                                                                            "|DESCRIPCION|IDBanco|", "")});
    struct Caso {
        const char* nombre;
        QString tabla;
        QString clave;
        QString condicion;
        bool soloActivos;
        QString topConsArt;        // empty: no key
        QString consultaLike;      // "UsaConsultaLIKE"; empty: no key
        QString conImagen;         // "ConsultaArticuloConImagen"; empty: no key
        QString listada;
        QString campoDevuelto;
        QString claveDespues;
    };
    const Caso casos[] = {
        {"customers: code or document number", "VT_CLIENTES", "30", "", false, "", "", "",
         "SELECT top 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES with(nolock)  WHERE (RAZON_SOCIAL LIKE '%30%' OR "
         "NUMERO_DOCUMENTO LIKE '%30%')  AND Dada_De_Baja = 0",
         "CODIGO", "30"},
        {"customers: the caller's condition keeps the active filter", "VT_CLIENTES", "", "Localidad = 'Rosario'", false,
         "", "", "",
         "SELECT top 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES with(nolock)   WHERE Localidad = 'Rosario' and "
         "Dada_De_Baja = 0",
         "CODIGO", ""},
        {"suppliers: the caller's condition replaces the active filter", "VT_PROVEEDORES", "del", "Localidad = 'Rosario'",
         false, "250", "", "",
         "SELECT top 250 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock) WHERE RAZON_SOCIAL LIKE '%del%' AND "
         "Localidad = 'Rosario'",
         "CODIGO", "del"},
        {"contacts", "MA_CONTACTOS", "ana", "", false, "0", "", "",
         "SELECT top 1000 Nombre_y_Apellido,Domicilio,Localidad,Telefono FROM MA_CONTACTOS  with(nolock) WHERE "
         "Nombre_y_Apellido LIKE '%ana%'",
         "idContacto", "ana"},
        {"accounts", "MA_CUENTAS", "caja", "", false, "", "", "",
         "SELECT top 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)   WHERE DESCRIPCION LIKE '%caja%'", "CODIGO",
         "caja"},
        {"streets without definition", "VT_MAPINFO_CALLES", "mitre", "", false, "", "", "",
         "SELECT top 1000  STREET  FROM VT_MAPINFO_CALLES  with(nolock)   WHERE  STREET  LIKE '%mitre%'", "STREET",
         "mitre"},
        {"localities without definition", "MAPINFO_LOCALIDADES", "", "", false, "", "", "",
         "SELECT top 1000  LOCALIDAD,PARTIDO,Cod_postal FROM MAPINFO_LOCALIDADES  with(nolock) ", "LOCALIDAD", ""},
        {"recipients", "MA_DESTINATARIOS", "sur", "Cliente = '0001'", false, "", "", "",
         "SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios WHERE Nombre LIKE '%sur%'   "
         "AND Cliente = '0001'",
         "ID", "sur"},
        {"e-mail events without definition", "V_MA_EMAIL", "alta", "", false, "", "", "",
         "SELECT top 1000 Evento FROM V_MA_EMAIL  with(nolock) WHERE Evento LIKE '%alta%'", "EVENTO", "alta"},
        {"cattle consignments: the definition is added and used", "V_MV_TROPA", "12", "", false, "", "", "",
         "SELECT top 1000 FechaDte,Dte,IdTropa,Patente,Chofer,NroGuia,CuitVendedor FROM V_MV_TROPA  with(nolock) WHERE "
         "DTe LIKE '%12%'",
         "DTE", "12"},
        {"any other table with a definition", "V_TA_BANCOS", "gal", "", false, "", "", "",
         "SELECT top 1000 DESCRIPCION,IDBanco FROM V_TA_BANCOS with(nolock)    WHERE DESCRIPCION LIKE '%gal%'",
         "DESCRIPCION", "gal"},
        {"articles, words anywhere in order", "V_MA_ARTICULOS", "tuerca 8", "", false, "", "SI", "",
         "SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM VT_MA_ARTICULOS with(nolock)   "
         "WHERE VT_MA_ARTICULOS.DESCRIPCION LIKE '%tuerca%8%' ",
         "IDARTICULO", "tuerca%8"},
        {"articles, the text begins the column", "V_MA_ARTICULOS", "tuerca 8", "", false, "", "NO", "",
         "SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  "
         "WHERE VT_MA_ARTICULOS.DESCRIPCION LIKE 'tuerca 8%' ",
         "IDARTICULO", "tuerca 8"},
        {"active articles by code", "V_MA_ARTICULOS", "A0 9", "Precio > 1", true, "", "SI", "",
         "SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO FROM VT_MA_ARTICULOS with(nolock)   "
         "WHERE IdArticulo LIKE '%A0 9%'  AND SUSPENDIDO = 0",
         "IDARTICULO", "A0 9"},
        {"articles of a price list with pictures", "V_MA_ARTICULOS", "", "idlista = '   1'", false, "", "", "si",
         "SELECT top 1000 VT_MA_ARTICULOS.DESCRIPCION,VT_MA_ARTICULOS.IDARTICULO,RutaImagen FROM VT_MA_ARTICULOS  "
         "with(nolock)  LEFT OUTER JOIN V_MA_Precios ON VT_MA_ARTICULOS.IdArticulo = V_MA_Precios.IdArticulo  where "
         "idlista = '   1'",
         "IDARTICULO", ""},
        {"article stock with the articles' definition", "STK_MA_ARTICULOS", "taco", "", false, "", "SI", "",
         "SELECT top 1000 STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito FROM STK_MA_ARTICULOS "
         "with(nolock)   WHERE STK_MA_ARTICULOS.DESCRIPCION LIKE '%taco%' ",
         "IDARTICULO", "taco"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The three configuration keys are deleted before each case so that one case's settings
        // cannot leak into the next. For example, "250" limits only the supplier case, and "0" in
        // the contacts case still yields top 1000.
        Exec("DELETE FROM TA_CONFIGURACION WHERE CLAVE IN ('TopConsArt', 'UsaConsultaLIKE', 'ConsultaArticuloConImagen')");
        if (!c.topConsArt.isEmpty()) SetCfg("TopConsArt", c.topConsArt);
        if (!c.consultaLike.isEmpty()) SetCfg("UsaConsultaLIKE", c.consultaLike);
        if (!c.conImagen.isEmpty()) SetCfg("ConsultaArticuloConImagen", c.conImagen);
        const Salida s = Consultar(c.tabla, c.clave, c.condicion, {}, c.soloActivos);
        EXPECT_EQ(s.listada, c.listada);
        EXPECT_EQ(s.campoDevuelto, c.campoDevuelto);
        EXPECT_EQ(s.clave, c.claveDespues);
        EXPECT_EQ(s.resultado, QString());
    }
    // The cattle-consignment definition was written once into the file.
    const auto tropa = ModGlobal::BuscarDefinicion(gConsulta().gRutaMascaraConsultas, QStringLiteral("V_MV_TROPA"));
    // The cattle-consignment case wrote its definition into the file. It is read back here, and
    // its name's table key is "TROPA".
    ASSERT_TRUE(tropa);
    EXPECT_EQ(ModGlobal::ClaveTabla(tropa->Nombre), QStringLiteral("TROPA"));
}

// The definition file holds only BANCOS, so every other table is looked up without custom columns.
TEST_F(SubConsultaLikeTest, ADefinitionWithoutColumnsEndsInAWarning) {
    Definiciones({ModGlobal::RegistroConsulta::Nuevo("BANCOS", "V_TA_BANCOS", "|DESCRIPCION|IDBanco|", "")});
    // The warning ends with a title. In the expected cases, contacts get "Contactos", customers
    // get gTituloClientes, and suppliers, accounts and V_TA_CAJAS all get gTituloProveedores.
    const QString aviso = QStringLiteral("No hay seleccionados campos personalizados para la consulta de ");
    struct Caso {
        QString tabla;
        QString mensaje;
        QString listada;
    };
    const Caso casos[] = {
        {"VT_PROVEEDORES", aviso + "Proveedores", "<no window>"},
        {"MA_CONTACTOS", aviso + "Contactos", "<no window>"},
        {"MA_CUENTAS", aviso + "Proveedores", "<no window>"},
        {"V_TA_CAJAS", aviso + "Proveedores", "<no window>"},
        // Customers are listed all the same, whole and unfiltered.
        {"VT_CLIENTES", aviso + "Clientes", "SELECT top 1000 * FROM VT_CLIENTES  with(nolock) "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabla.toStdString());
        // A fresh operator for each case, so shown() holds only that case's boxes and its own
        // modal handler.
        vb::testing::ScriptedOperator op;
        QString listada = QStringLiteral("<no window>");
        op.modal([&](QDialog& dialog) {
            listada = static_cast<Lib_FrmCons3&>(dialog).SQL.chopped(1);
            // Rejecting the dialog returns a cancel, so the customers case ends without a chosen
            // row.
            dialog.reject();
            return dialog.result();
        });
        QString clave = QStringLiteral("x");
        QString resultado = QStringLiteral("previo");
        QString sucursal;
        QString auxiliar;
        QString cliente;
        // Each expected box is critical with OK only, under "Aviso al Operador". The window opens
        // only for customers, and resultado keeps "previo" in every case.
        ModGlobal::SubConsultaLike(c.tabla, clave, resultado, false, {}, sucursal, auxiliar, cliente);
        ASSERT_EQ(op.shown().size(), 1);
        EXPECT_EQ(op.shown().first().prompt, c.mensaje);
        EXPECT_EQ(op.shown().first().buttons, vb::vbCritical + vb::vbOKOnly);
        EXPECT_EQ(op.shown().first().title, QStringLiteral("Aviso al Operador"));
        EXPECT_EQ(listada, c.listada);
        EXPECT_EQ(resultado, QStringLiteral("previo"));
    }
}

// A definition's filter that holds an OR is one condition of the statement: the
// search builder's text and the list's F5 narrow the rows it lets through, and
// never add rows of their own.
TEST_F(SubConsultaLikeTest, ADefinitionsFilterIsOneConditionOfTheSearch) {
    // The filter's OR must stay one condition of the statement. A text or caller condition may
    // only narrow the rows that the filter lets through, never add rows that match just one side
    // of the OR.
    Definiciones({ModGlobal::RegistroConsulta::Nuevo("CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|",
                                                     "MedioDePago = 'EF' OR MedioDePago = 'CH'")});
    // The expected rows come straight from the table through an IN list, independent of how the
    // builder combines conditions.
    const QStringList delFiltro = [&] {
        QStringList filas;
        for (const QVariantList& fila :
             Rows("SELECT Descripcion FROM MA_CUENTAS WHERE MedioDePago IN ('EF', 'CH') ORDER BY Descripcion"))
            filas << fila[0].toString();
        return filas;
    }();
    // This guards against a vacuous "no text" case: the demo data must hold accounts of the
    // filter.
    ASSERT_FALSE(delFiltro.isEmpty());
    const struct {
        const char* nombre;
        QString clave;
        QString condicion;
        QStringList filas;
    } casos[] = {
        {"a text no account of the filter holds", "Galicia", "", {}},
        {"a text with the caller's condition", "Galicia", "Codigo LIKE '1%'", {}},
        {"a text of the filter's accounts", "Caja en pesos", "", {"Caja en pesos"}},
        {"no text", "", "", delFiltro},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        Salida s = Consultar("MA_CUENTAS", c.clave, c.condicion);
        // The rows are sorted because only the set of rows is compared, not the window's order.
        s.filas.sort();
        EXPECT_EQ(s.filas, c.filas) << s.listada.toStdString();
    }

    // The list of the definition, narrowed by F5.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        QStringList filas;
        QString listada;
        operator_.modal([&](QDialog& dialog) {
            auto& frm = static_cast<Lib_FrmCons3&>(dialog);
            Vista v{frm};
            v.mostrar();
            QTest::keyClicks(v.combo(0), c.clave);
            QTest::keyClick(v.combo(0), Qt::Key_F5);
            // The statement is captured after F5 so that a failure prints the narrowed statement.
            listada = frm.SQL;
            filas = v.columna();
            QTest::keyClick(v.combo(0), Qt::Key_Escape);
            return frm.result();
        });
        ColeccionRef ninguna;
        QString campoBusqueda;
        QString where = c.condicion;
        // ConsultaSearch opens the list of the MA_CUENTAS definition directly, with the case's
        // condition as its where. This leaves campoBusqueda and the empty collection as the call's
        // other outputs.
        gConsulta().ConsultaSearch("MA_CUENTAS", ninguna, {}, campoBusqueda, where, {}, false, {});
        filas.sort();
        EXPECT_EQ(filas, c.filas) << listada.toStdString();
    }
    EXPECT_TRUE(operator_.shown().isEmpty());
}

// When gExigeClaveConsultaArticulos is set, a text of blanks alone counts as no text. The builder
// asks for part of the key and never opens the window.
TEST_F(SubConsultaLikeTest, AnArticleLookupWithoutTextIsRefusedWhenAKeyIsRequired) {
    UsarDefinicionesPorOmision();
    ModGlobal::gExigeClaveConsultaArticulos = true;
    const Salida s = Consultar("V_MA_ARTICULOS", "  ");
    EXPECT_EQ(s.listada, QStringLiteral("<no window>"));
    ASSERT_EQ(operator_.shown().size(), 1);
    EXPECT_EQ(operator_.shown().first().prompt,
              QStringLiteral("Atención, por la gran cantidad de Artículos existentes al consultar se debe ingresar al "
                             "menos parte de la clave..."));
    // This box is a question with OK only, not the critical box used for missing columns.
    EXPECT_EQ(operator_.shown().first().buttons, vb::vbQuestion + vb::vbOKOnly);

    // With text, the same article lookup opens the window, and choosing "tuer" returns A0902.
    const Salida conTexto = Consultar("V_MA_ARTICULOS", "tuer", {}, "tuer");
    EXPECT_EQ(conTexto.resultado, QStringLiteral("A0902"));
}

// The recipients' Id is Cliente + Codigo + Sucursal joined as stored, blanks included. Choosing a
// row splits it back into the three parts, trimmed: Cliente '   7' comes back as "7", Codigo 'D-2'
// plus blanks as "D-2", and Sucursal '2' plus blanks as "2".
TEST_F(SubConsultaLikeTest, ARecipientIdentifierIsSplitIntoClientCodeAndBranch) {
    Exec("INSERT INTO MA_DESTINATARIOS (Cliente, Codigo, Sucursal, Nombre, Domicilio) VALUES "
         "('0001', 'D-15            ', '01    ', 'Deposito Sur', 'Ruta 9 Km 300'), "
         "('   7', 'D-2             ', '2     ', 'Planta Norte', 'Ruta 34 Km 8')");
    struct Caso {
        QString elegir;
        QString resultado;
        QString sucursal;
        QString auxiliar;
        QString cliente;
    };
    const Caso casos[] = {
        {"deposito", "D-15", "01", "", "0001"},
        {"planta", "D-2", "2", "", "7"},
        {"", "", "previa", "previo", "previo"},  // nothing chosen: untouched
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.elegir.toStdString());
        // With no text and no condition, the recipients' statement has no WHERE and no row limit.
        const Salida s = Consultar("MA_DESTINATARIOS", "", "", c.elegir);
        EXPECT_EQ(s.listada, QStringLiteral("SELECT  Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From "
                                            "ma_destinatarios "));
        // auxiliar is expected to be cleared to "" whenever a recipient is chosen.
        EXPECT_EQ(s.resultado, c.resultado);
        EXPECT_EQ(s.sucursal, c.sucursal);
        EXPECT_EQ(s.auxiliar, c.auxiliar);
        EXPECT_EQ(s.cliente, c.cliente);
    }
}

}  // namespace
