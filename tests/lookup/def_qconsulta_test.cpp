// Lookups from a table name alone: the column rules, and the lookup through the
// definition file or through a statement of their own.
#include "lookup/def_qconsulta.h"
#include "lookup/demo_db_test.h"

namespace {

using lookuptest::DemoDatabaseTest;
using lookuptest::Vista;

// ReglaDeColumnas gives the display, key and additional columns for known tables. It may also
// rename the table in place: TA_COMPROBANTES and v_ta_cpte both become VT_TA_Cpte. Other
// lower-case names are matched and kept as typed.
TEST(DefQConsultaRules, EachTableNameGetsItsColumns) {
    struct Caso {
        QString tabla;
        QString tablaDespues;
        QString mostrar;
        QString clave;
        QString adicional;
    };
    const Caso casos[] = {
        {"TA_COMPROBANTES", "VT_TA_Cpte", "Descripcion", "Codigo", ""},
        {"v_ta_cpte", "VT_TA_Cpte", "Descripcion", "Codigo", ""},
        {"V_TA_RETENCIONES", "V_TA_RETENCIONES", "DESCRIPCION", "IDRETENCION", ""},
        {"V_TA_Bancos", "V_TA_Bancos", "DESCRIPCION", "IDBanco", ""},
        {"V_TA_Tareas", "V_TA_Tareas", "DESCRIPCION", "IDTarea", ""},
        {"V_TA_Deposito", "V_TA_Deposito", "DESCRIPCION", "IDDeposito", ""},
        {"V_TA_Tecnicos", "V_TA_Tecnicos", "NOMBRE", "IDTecnico", ""},
        {"V_TA_Cajas", "V_TA_Cajas", "DESCRIPCION", "IDCajas", ""},
        {"V_TA_CPRA_VTA", "V_TA_CPRA_VTA", "DESCRIPCION", "IDCOND_CPRA_VTA", ""},
        {"v_ta_tipoarticulo", "v_ta_tipoarticulo", "DESCRIPCION", "IDTIPO", ""},
        {"P_TA_TITULOs", "P_TA_TITULOs", "Descripcion", "IDTITULO", ""},
        {"P_MA_Empresas", "P_MA_Empresas", "NombreEmpresa", "IDEmpresa", ""},
        {"P_TA_Areas", "P_TA_Areas", "Descripcion", "IDAreas", ""},
        {"P_TA_Funciones", "P_TA_Funciones", "DESCRIPCION", "IDFunciones", ""},
        {"P_SINDICATOS", "P_SINDICATOS", "Descripcion", "IdSindicato", ""},
        {"TA_Rubros", "TA_Rubros", "DESCRIPCION", "IDRubro", ""},
        {"TA_TipoArticulo", "TA_TipoArticulo", "DESCRIPCION", "IDTIPO", ""},
        {"TA_Cpte", "TA_Cpte", "DESCRIPCION", "CODIGO", "DESCRIPCION"},
        {"V_TA_VENDEDORES", "V_TA_VENDEDORES", "NOMBRE", "idvendedor", "NOMBRE"},
        {"V_MA_ARTICULOS", "V_MA_ARTICULOS", "DESCRIPCION", "IDARTICULO", "DESCRIPCION"},
        {"MA_ARTICULOS", "MA_ARTICULOS", "DESCRIPCION", "IDARTICULO", "DESCRIPCION"},
        {"MA_CHOFERES", "MA_CHOFERES", "APELLIDO", "CODIGO", "NOMBRES"},
        {"MA_VEHICULOS", "MA_VEHICULOS", "PATENTE,TIPO_VEHICULO,MARCA,MODELO,TIPO", "PATENTE", "MODELO"},
        {"MV_EJERCICIOS", "MV_EJERCICIOS", "DESCRIPCION", "PERIODO", "DESCRIPCION"},
        {"TA_USUARIOS", "TA_USUARIOS", "NOMBRE", "NOMBRE", ""},
        {"TA_CCOSTO", "TA_CCOSTO", "DESCRIPCION", "CODIGO", "DESCRIPCION"},
        {"ma_proveedores", "ma_proveedores", "Razon_Social", "Codigo", "Razon_Social"},
        {"MA_AGENTES", "MA_AGENTES", "Razon_Social", "Codigo", "Razon_Social"},
        {"MA_CLIENTES", "MA_CLIENTES", "Razon_Social", "Codigo", "Codigo_sucursal"},
        {"MA_CUENTAS", "MA_CUENTAS", "Descripcion", "Codigo", "Descripcion"},
        {"[MA_CAMPOS]", "[MA_CAMPOS]", "nombre", "Codigo", "nombre"},
        {"MV_PROYECTOS", "MV_PROYECTOS", "ASUNTO", "ID", "ASUNTO"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabla.toStdString());
        QString tabla = c.tabla;
        const auto regla = Def_QConsulta::ReglaDeColumnas(tabla);
        ASSERT_TRUE(regla);
        EXPECT_EQ(tabla, c.tablaDespues);
        EXPECT_EQ(regla->mostrar, c.mostrar);
        EXPECT_EQ(regla->clave, c.clave);
        EXPECT_EQ(regla->adicional, c.adicional);
    }
    // Names without a rule give nothing and leave the name as written. MV_ASIENTOS shows that the
    // MV_ prefix alone matches no rule.
    for (const char* sinRegla : {"VT_PROVEEDORES", "V_TA_OTRA", "MV_ASIENTOS"}) {
        QString tabla = QString::fromLatin1(sinRegla);
        EXPECT_FALSE(Def_QConsulta::ReglaDeColumnas(tabla)) << sinRegla;
        EXPECT_EQ(tabla, QString::fromLatin1(sinRegla));
    }
}

// Fixture that runs DefinirConsulta and captures what its lookup window showed and what it
// returned.
class DefinirConsultaTest : public DemoDatabaseTest {
protected:
    // The "previa"/"previas" defaults show which outputs DefinirConsulta overwrote. `listada`
    // keeps "<no window>" when no dialog was opened.
    struct Resultado {
        QString tabla;
        QString columnas = QStringLiteral("previas");
        QString clave = QStringLiteral("previa");
        QString adicional = QStringLiteral("previa");
        QString listada = QStringLiteral("<no window>");
        QString campoDevuelto;
        QStringList titulos;
    };

    // Runs DefinirConsulta; the window picks the row whose first column starts
    // with `elegir`, or is cancelled when it is empty.
    Resultado Definir(const QString& tabla, const QString& elegir, bool sinDefiniciones = true) {
        Resultado r;
        r.tabla = tabla;
        // The handler runs when the dialog goes modal. It records the statement, the returned
        // field and the column titles before typing into the first combo, and its return value
        // becomes the dialog's modal result.
        operator_.modal([&](QDialog& dialog) {
            auto& frm = static_cast<Lib_FrmCons3&>(dialog);
            Vista v{frm};
            v.mostrar();
            r.listada = frm.SQL;
            r.campoDevuelto = frm.CampoDevuelto;
            r.titulos = v.titulos();
            if (elegir.isEmpty()) {
                QTest::keyClick(v.combo(0), Qt::Key_Escape);
            } else {
                QTest::keyClicks(v.combo(0), elegir);
                QTest::keyClick(v.combo(0), Qt::Key_Return);
            }
            return frm.result();
        });
        // `r.tabla` is passed by reference, so a table renamed by the column rule shows up in the
        // result.
        Def_QConsulta::DefinirConsulta(r.tabla, r.columnas, r.clave, r.adicional, sinDefiniciones, QString());
        return r;
    }
};

// Without a definition, the rule columns make the statement. Choosing "galicia" returns its
// IDBanco "   7" as the key, and `columnas` gets the display column while the additional column is
// emptied.
TEST_F(DefinirConsultaTest, ATableWithoutDefinitionListsTheRuleColumnsAndReturnsTheKey) {
    UsarDefinicionesPorOmision();
    const Resultado r = Definir("V_TA_Bancos", "galicia");
    EXPECT_EQ(r.listada, QStringLiteral("select DESCRIPCION,IDBanco from V_TA_Bancos  "));
    EXPECT_EQ(r.titulos, (QStringList{"DESCRIPCION", "IDBanco"}));
    EXPECT_EQ(r.campoDevuelto, QStringLiteral("IDBanco"));
    EXPECT_EQ(r.clave, QStringLiteral("   7"));
    EXPECT_EQ(r.columnas, QStringLiteral("DESCRIPCION"));
    EXPECT_EQ(r.adicional, QString());
}

// The definition's TOP 1000 statement is listed instead, and the key returned is the chosen
// account's code.
TEST_F(DefinirConsultaTest, ATableWithADefinitionIsListedThroughIt) {
    UsarDefinicionesPorOmision();
    const Resultado r = Definir("MA_CUENTAS", "caja");
    EXPECT_EQ(r.listada, QStringLiteral("SELECT TOP 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)  ORDER BY "
                                        "DESCRIPCION "));
    EXPECT_EQ(r.campoDevuelto, QStringLiteral("Codigo"));
    EXPECT_EQ(r.clave, QStringLiteral("1.1.01.001"));
}

// Without UsarDefinicionesPorOmision there is no definition file. The table is still renamed to
// VT_TA_Cpte, and the own statement over it is listed.
TEST_F(DefinirConsultaTest, WithoutTheDefinitionFileTheOwnStatementIsListed) {
    const Resultado r = Definir("TA_COMPROBANTES", "orden");
    EXPECT_EQ(r.tabla, QStringLiteral("VT_TA_Cpte"));
    EXPECT_EQ(r.listada, QStringLiteral("select Descripcion,Codigo from VT_TA_Cpte  "));
    EXPECT_EQ(r.clave, QStringLiteral(" OPG"));
}

// With no file and `sinDefiniciones` false, no window opens. The outputs receive the rule's column
// names: `clave` holds the column "IDCajas", not a value.
TEST_F(DefinirConsultaTest, WithoutTheFileAndWithoutPermissionNoWindowOpens) {
    const Resultado r = Definir("V_TA_Cajas", "caja", false);
    EXPECT_EQ(operator_.modalCount(), 0);
    EXPECT_EQ(r.columnas, QStringLiteral("DESCRIPCION"));
    EXPECT_EQ(r.clave, QStringLiteral("IDCajas"));
}

// Escape cancels the window, and the key comes back empty.
TEST_F(DefinirConsultaTest, ACancelledLookupEmptiesTheKey) {
    UsarDefinicionesPorOmision();
    EXPECT_EQ(Definir("V_TA_Bancos", QString()).clave, QString());
}

}  // namespace
