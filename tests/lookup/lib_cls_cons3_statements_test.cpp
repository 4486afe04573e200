// The statements the lookup driver builds on each of its paths, without a database.
#include "lookup/lib_cls_cons3.h"

#include <gtest/gtest.h>

namespace {

using ModGlobal::RegistroConsulta;

// Empty text, and text of one character once trimmed, come back unchanged, as does text starting
// with "(". Any other text becomes " (" + text + ") ". The "(" check looks at the untrimmed text,
// so " (A = 1) " is wrapped again.
TEST(DriverStatements, FilterWrapping) {
    struct Caso {
        QString where;
        QString esperado;
    };
    const Caso casos[] = {
        {"", ""},
        {"X", "X"},                                // one character
        {" X ", " X "},                            // one character once trimmed
        {"A = 1", " (A = 1) "},
        {"(A = 1)", "(A = 1)"},                    // already in parentheses
        {" (A = 1) ", " ( (A = 1) ) "},            // returned by an earlier call: wrapped again
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Lib_ClsCons3::EnvolverFiltro(c.where), c.esperado) << c.where.toStdString();
    }
}

TEST(DriverStatements, RowLimitFromTheConfiguration) {
    struct Caso {
        QString valor;
        int filas;
    };
    // Blank, zero, negative or non-numeric settings give 1000; otherwise the leading digits count,
    // so " 300 filas" gives 300 and "12.7" gives 12.
    const Caso casos[] = {{" ", 1000}, {"", 1000}, {"0", 1000}, {"abc", 1000}, {"250", 250},
                          {" 300 filas", 300}, {"-5", 1000}, {"12.7", 12}};
    for (const Caso& c : casos) {
        EXPECT_EQ(Lib_ClsCons3::LimiteFilas(c.valor), c.filas) << c.valor.toStdString();
    }
}

TEST(DriverStatements, DefinitionPath) {
    struct Caso {
        const char* nombre;
        RegistroConsulta registro;
        QString where;
        QString campoBusqueda;
        std::optional<QString> sentencia;
        QString campoBusquedaFinal;
    };
    // Statements are SELECT TOP n with the record's columns, bars turned into commas, FROM the
    // table with with(nolock), an optional WHERE, then ORDER BY the caller's search column or else
    // the first column. A record's own filter replaces the caller's, in parentheses. A single
    // column or an empty list needs a caller's search column, otherwise no statement is built.
    // v_ma_articulos is read as VT_MA_ARTICULOS with SUSPENDIDO = 0.
    const Caso casos[] = {
        {"default suppliers definition", RegistroConsulta::Nuevo("PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|", ""),
         "", "",
         "SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES  with(nolock)  WHERE Dada_De_Baja = 0 ORDER BY RAZON_SOCIAL",
         "RAZON_SOCIAL"},
        {"caller's filter and search column",
         RegistroConsulta::Nuevo("CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|", ""), " (CODIGO LIKE '1%') ", "CODIGO",
         "SELECT TOP 1000 DESCRIPCION,CODIGO FROM MA_CUENTAS  with(nolock)  WHERE  (CODIGO LIKE '1%')  ORDER BY CODIGO",
         "CODIGO"},
        {"single column without search column", RegistroConsulta::Nuevo("U", "UNA", "|CODIGO|", ""), "", "",
         std::nullopt, ""},
        {"single column with search column", RegistroConsulta::Nuevo("U", "UNA", "|CODIGO|", ""), "", "CODIGO",
         "SELECT TOP 1000 CODIGO FROM UNA  with(nolock)  ORDER BY CODIGO", "CODIGO"},
        {"empty column list lists every column", RegistroConsulta::Nuevo("V", "VACIA", "", ""), "", "CODIGO",
         "SELECT TOP 1000 * FROM VACIA  with(nolock)  ORDER BY CODIGO", "CODIGO"},
        {"empty column list without search column", RegistroConsulta::Nuevo("V", "VACIA", "", ""), "", "",
         std::nullopt, ""},
        {"own filter replaces the caller's", RegistroConsulta::Nuevo("C", "MA_CUENTAS", "|A|B|", "Activa = 1"),
         " (X = 2) ", "", "SELECT TOP 1000 A,B FROM MA_CUENTAS  with(nolock)  WHERE (Activa = 1) ORDER BY A", "A"},
        {"an own filter with OR is one condition",
         RegistroConsulta::Nuevo("C", "MA_CUENTAS", "|A|B|", "MedioDePago = 'EF' OR MedioDePago = 'CH'"), "", "",
         "SELECT TOP 1000 A,B FROM MA_CUENTAS  with(nolock)  WHERE (MedioDePago = 'EF' OR MedioDePago = 'CH') ORDER BY A",
         "A"},
        {"customers with their own filter",
         RegistroConsulta::Nuevo("CLIENTES", "vt_clientes", "|RAZON_SOCIAL|CODIGO|", "Zona = 3"), "", "",
         "SELECT TOP 1000 RAZON_SOCIAL,CODIGO FROM vt_clientes  with(nolock)  WHERE (Zona = 3) ORDER BY RAZON_SOCIAL",
         "RAZON_SOCIAL"},
        {"articles list from the article view with stock",
         RegistroConsulta::Nuevo("ARTICULOS", "v_ma_articulos", "|DESCRIPCION|IDARTICULO|", ""), "", "",
         "SELECT TOP 1000 DESCRIPCION,IDARTICULO FROM VT_MA_ARTICULOS  with(nolock)  WHERE SUSPENDIDO = 0 ORDER BY "
         "DESCRIPCION",
         "DESCRIPCION"},
        {"a first column with a title orders on the column itself",
         RegistroConsulta::Nuevo("M", "MA_CUENTAS", "|DESCRIPCION AS [Nombre de la cuenta]|CODIGO|", ""), "", "",
         "SELECT TOP 1000 DESCRIPCION AS [Nombre de la cuenta],CODIGO FROM MA_CUENTAS  with(nolock)  ORDER BY DESCRIPCION",
         "DESCRIPCION"},
        {"a column list that begins with an empty entry",
         RegistroConsulta::Nuevo("E", "MA_CUENTAS", "||A|B|", ""), "", "",
         "SELECT TOP 1000 ,A,B FROM MA_CUENTAS with(nolock) ", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        QString campoBusqueda = c.campoBusqueda;
        // campoBusqueda is both input and output: it comes back as the ORDER BY column where the
        // statement has one, and empty where no statement is built.
        EXPECT_EQ(Lib_ClsCons3::SentenciaDefinicion(c.registro, 1000, c.where, campoBusqueda), c.sentencia);
        EXPECT_EQ(campoBusqueda, c.campoBusquedaFinal);
    }
}

TEST(DriverStatements, DefinitionPathUsesTheRowLimit) {
    QString campoBusqueda;
    // The limit passed in becomes the TOP count: 250 here instead of 1000.
    EXPECT_EQ(Lib_ClsCons3::SentenciaDefinicion(RegistroConsulta::Nuevo("X", "MA_CUENTAS", "|A|B|", ""), 250, "",
                                                campoBusqueda),
              QStringLiteral("SELECT TOP 250 A,B FROM MA_CUENTAS  with(nolock)  ORDER BY A"));
}

TEST(DriverStatements, FieldListPathColumns) {
    struct Caso {
        const char* tabla;
        QStringList campos;
        QString columnas;
        QString campoBusqueda;
    };
    // Columns come back in reverse order, each followed by a comma, and the search column becomes
    // the first one listed. For table T, ID and FECHAHORA_GRABACION are left out, while ID stays
    // for v_mv_mutuales and FechaHora_Modificacion stays for V_MV_TROPA_STOCK. With no column
    // left, the list is empty and the search column keeps its old value.
    const Caso casos[] = {
        {"T", {"A", "B", "C"}, "C,B,A,", "A"},
        {"T", {"ID", "CODIGO", "DESCRIPCION", "FECHAHORA_GRABACION"}, "DESCRIPCION,CODIGO,", "DESCRIPCION"},
        {"T", {"Nombre", "CODIGO", "Detalle"}, "Detalle,CODIGO,Nombre,", "Detalle"},
        {"v_mv_mutuales", {"CODIGO", "ID"}, "ID,CODIGO,", "ID"},
        {"V_MV_TROPA_STOCK", {"idTropa", "FechaHora_Modificacion", "kg"}, "kg,FechaHora_Modificacion,idTropa,", "FechaHora_Modificacion"},
        {"T", {"ID"}, "", "previo"},
        {"T", {}, "", "previo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campos.join(',').toStdString());
        QString campoBusqueda = "previo";
        EXPECT_EQ(Lib_ClsCons3::ColumnasDeCampos(c.tabla, c.campos, campoBusqueda), c.columnas);
        EXPECT_EQ(campoBusqueda, c.campoBusqueda);
    }
}

TEST(DriverStatements, FieldListPathStatement) {
    struct Caso {
        QString tabla;
        QString columnas;
        QString where;
        QString campoBusqueda;
        QString sentencia;
    };
    // The trailing comma of the list is dropped and an empty list becomes " * ". This path adds no
    // with(nolock), and the caller's filter follows WHERE as given.
    const Caso casos[] = {
        {"V_TA_DEPOSITO", "Descripcion,IdDeposito,UnidadNegocio,", "", "IDDEPOSITO",
         "SELECT TOP 1000 Descripcion,IdDeposito,UnidadNegocio FROM V_TA_DEPOSITO  ORDER BY IDDEPOSITO"},
        {"TA_BANCOS ", "DESCRIPCION,IDBANCO,", " (IDBANCO > 3) ", "DESCRIPCION",
         "SELECT TOP 1000 DESCRIPCION,IDBANCO FROM TA_BANCOS  WHERE   (IDBANCO > 3)  ORDER BY DESCRIPCION"},
        {"T", "", "", "X", "SELECT TOP 1000  *  FROM T  ORDER BY X"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Lib_ClsCons3::SentenciaListaCampos(c.tabla, c.columnas, 1000, c.where, c.campoBusqueda), c.sentencia);
    }
}

TEST(DriverStatements, GivenStatementPath) {
    struct Caso {
        QString sql;
        QString where;
        QString sentencia;
        QString whereFinal;
    };
    // With no filter the statement comes back as given, except that every occurrence of
    // v_ma_articulos, in any letter case, becomes VT_MA_ARTICULOS.
    const Caso casos[] = {
        {"SELECT A FROM T", "", "SELECT A FROM T", ""},
        {"SELECT A FROM T ORDER BY A", " (B = 1) ", "SELECT A FROM T ORDER BY A WHERE  (B = 1) ",
         " WHERE  (B = 1) "},
        {"SELECT A FROM T", " (WHERE B = 1) ", "SELECT A FROM T (WHERE B = 1) ", " (WHERE B = 1) "},
        {"select Descripcion from v_ma_articulos where x=1 union select d from V_MA_ARTICULOS", "",
         "select Descripcion from VT_MA_ARTICULOS where x=1 union select d from VT_MA_ARTICULOS", ""},
    };
    for (const Caso& c : casos) {
        QString where = c.where;
        EXPECT_EQ(Lib_ClsCons3::SentenciaDada(c.sql, where), c.sentencia);
        EXPECT_EQ(where, c.whereFinal);
    }
}

}  // namespace
