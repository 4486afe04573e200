/*
 * Maps a table name to its display, key and additional columns through an ordered chain of name
 * tests, then runs the lookup driver returned by gConsulta with a statement built from those
 * columns. ReglaDeColumnas may rewrite the table name in the caller's string, and DefinirConsulta
 * then uses the rewritten name both in the statement and in the call to the driver.
 * UsaArchivoDefiniciones chooses between the two ways ConsultaSearch is called: with the table
 * name plus a ready statement when the definition file applies, or with the statement alone when
 * the caller passes sinDefiniciones. The driver's CampoDevuelto is set before the search, and its
 * ValorDevuelto is read back into the key argument afterwards.
 */
#include "lookup/def_qconsulta.h"

#include "lookup/definiciones.h"
#include "lookup/lib_cls_cons3.h"
#include "lookup/texto_consulta.h"
#include "platform/vb/regional.h"

#include <QFileInfo>
#include <QStringList>
#include <initializer_list>

namespace Def_QConsulta {
namespace {

using lookup::EstaEnBlanco;
using lookup::Iguales;

// Programs of the suite whose lookups ignore the definition file.
const QStringList kProgramasSinDefiniciones = {QStringLiteral("MvPersonal"), QStringLiteral("MvPostulantes"),
                                               QStringLiteral("MvLiquidacionSueldos")};

// True when `tabla` equals any of the Latin-1 names under Iguales, which is the comparison every
// exact rule below relies on.
bool EsUna(const QString& tabla, std::initializer_list<const char*> nombres) {
    for (const char* nombre : nombres) {
        if (Iguales(tabla, QString::fromLatin1(nombre))) return true;
    }
    return false;
}

// The prefix test ignores letter case, so "ta_rubros" takes the "TA_" rules just as "TA_Rubros"
// does.
bool Empieza(const QString& tabla, const char* prefijo) {
    return tabla.startsWith(QString::fromLatin1(prefijo), Qt::CaseInsensitive);
}

// "ID" and a part of the table name as written; `sinS` drops one final "S" or "s".
QString IdDe(const QString& parte, bool sinS) {
    QString id = QStringLiteral("ID") + parte;
    // Example: "Rubros" with sinS gives "IDRubro", and "Areas" without it gives "IDAreas". The
    // part keeps the caller's letter case, so "v_ta_rubros" gives "IDrubro".
    if (sinS && (parte.endsWith(QLatin1Char('S')) || parte.endsWith(QLatin1Char('s')))) id.chop(1);
    return id;
}

}  // namespace

// The tests run top to bottom and the first match wins. Exact names therefore come before the
// prefixes that would also catch them: "TA_Cpte" comes before "TA_", and "MA_ARTICULOS" and
// "MA_CHOFERES" come before "MA_".
std::optional<Columnas> ReglaDeColumnas(QString& tabla) {
    if (EsUna(tabla, {"TA_COMPROBANTES", "V_TA_Cpte"})) {
        // The name is rewritten in the caller's string, so DefinirConsulta builds its statement on
        // "VT_TA_Cpte".
        tabla = QStringLiteral("VT_TA_Cpte");
        return Columnas{"Descripcion", "Codigo", {}};
    }
    if (EsUna(tabla, {"V_TA_PERCEPCION"})) return Columnas{"DESCRIPCION", "IDPERCEPCION", {}};
    if (EsUna(tabla, {"V_TA_RETENCIONES"})) return Columnas{"DESCRIPCION", "IDRETENCION", {}};
    if (EsUna(tabla, {"V_TA_UNIDADNEGOCIO"})) return Columnas{"DESCRIPCION", "CODIGO", {}};
    if (EsUna(tabla, {"V_ta_PoliticaPrecios"})) return Columnas{"Descripcion", "codigo", {}};
    if (EsUna(tabla, {"V_TA_CATEGORIAARTICULO"})) return Columnas{"DESCRIPCION", "idcategoria", {}};
    if (EsUna(tabla, {"V_TA_Cajas", "V_TA_Bancos", "V_TA_MotivoVta", "V_TA_MotivoCpra", "V_TA_Deposito",
                      "V_TA_Tecnicos", "V_TA_Tareas", "V_TA_Unidad", "V_TA_TipoArticulo", "V_TA_Rubros",
                      "V_TA_MotivoStock", "V_TA_CPRA_VTA", "V_TA_CATEGORIA", "V_TA_DESTINO", "V_TA_ORIGEN"})) {
        // mid(5) drops "V_TA_": "V_TA_Rubros" gives "IDRubro" and "V_TA_Deposito" gives
        // "IDDeposito". The overrides below set the three names whose key the pattern would not
        // give, for example "IDCaja" for "V_TA_Cajas".
        QString clave = IdDe(tabla.mid(5), true);
        if (EsUna(tabla, {"V_TA_CPRA_VTA"})) clave = QStringLiteral("IDCOND_CPRA_VTA");
        if (EsUna(tabla, {"V_TA_TipoArticulo"})) clave = QStringLiteral("IDTIPO");
        if (EsUna(tabla, {"V_TA_Cajas"})) clave = QStringLiteral("IDCajas");
        return Columnas{EsUna(tabla, {"V_TA_Tecnicos"}) ? QStringLiteral("NOMBRE") : QStringLiteral("DESCRIPCION"),
                        clave,
                        {}};
    }
    if (EsUna(tabla, {"P_TA_NIVELESTUDIO", "P_TA_CONOCIMIENTOS", "P_TA_Categorizacion", "P_TA_CentroMedico",
                      "P_TA_FormasDePago", "P_MA_Empresas", "P_TA_ZONARESIDENCIA", "P_TA_ObraSocial",
                      "P_TA_MotivoEgreso", "P_TA_Grupos", "P_TA_EstadoBusqueda", "P_TA_Areas", "P_TA_IDIOMAS",
                      "P_TA_TITULOs", "P_TA_ESTADOPOSTULANTE", "P_TA_Parentesco", "P_TA_EstadoCivil"})) {
        // Only "P_TA_Areas" keeps its final s ("IDAreas"). The others drop it, so "P_TA_Grupos"
        // gives "IDGrupo" and "P_MA_Empresas" gives "IDEmpresa".
        return Columnas{
            EsUna(tabla, {"P_MA_Empresas"}) ? QStringLiteral("NombreEmpresa") : QStringLiteral("Descripcion"),
            IdDe(tabla.mid(5), !EsUna(tabla, {"P_TA_Areas"})),
            {}};
    }
    if (EsUna(tabla, {"P_SINDICATOS"})) return Columnas{"Descripcion", "IdSindicato", {}};
    // The final s is kept, giving "IDFunciones".
    if (EsUna(tabla, {"P_TA_Funciones"})) return Columnas{"DESCRIPCION", IdDe(tabla.mid(5), false), {}};
    if (EsUna(tabla, {"TA_Categoria", "TA_Deposito", "TA_MotivoStock", "TA_TipoArticulo", "TA_Rubros"})) {
        // mid(3) drops "TA_", so "TA_Rubros" gives "IDRubro" and "TA_Deposito" gives "IDDeposito".
        return Columnas{"DESCRIPCION",
                        EsUna(tabla, {"TA_TipoArticulo"}) ? QStringLiteral("IDTIPO") : IdDe(tabla.mid(3), true),
                        {}};
    }
    if (EsUna(tabla, {"P_MA_Clientes"})) return Columnas{"RAZON_SOCIAL", "IDCLIENTE", {}};
    if (EsUna(tabla, {"TA_Cpte"})) return Columnas{"DESCRIPCION", "CODIGO", "DESCRIPCION"};
    if (EsUna(tabla, {"V_TA_VENDEDORES"})) return Columnas{"NOMBRE", "idvendedor", "NOMBRE"};
    if (EsUna(tabla, {"V_MA_ARTICULOS"})) return Columnas{"DESCRIPCION", IdDe(tabla.mid(5), true), "DESCRIPCION"};
    if (EsUna(tabla, {"V_MV_COTIZAR"})) return Columnas{"COT_OBSERVACIONES", "IDARTICULO", "COT_OBSERVACIONES"};
    if (EsUna(tabla, {"MA_ARTICULOS"})) return Columnas{"DESCRIPCION", IdDe(tabla.mid(3), true), "DESCRIPCION"};
    if (EsUna(tabla, {"MA_MODELOS"})) return Columnas{"NOMBRE", "NOMBRE", "NOMBRE"};
    if (EsUna(tabla, {"MA_CHOFERES"})) return Columnas{"APELLIDO", "CODIGO", "NOMBRES"};
    if (EsUna(tabla, {"MA_DESTINATARIOS"})) return Columnas{"NOMBRE", "CODIGO", "NOMBRE"};
    // The display value is a comma list of five columns, and it goes into the select list as is.
    if (EsUna(tabla, {"MA_VEHICULOS"})) return Columnas{"PATENTE,TIPO_VEHICULO,MARCA,MODELO,TIPO", "PATENTE", "MODELO"};
    if (EsUna(tabla, {"MV_EJERCICIOS"})) return Columnas{"DESCRIPCION", "PERIODO", "DESCRIPCION"};
    if (EsUna(tabla, {"TA_USUARIOS"})) return Columnas{"NOMBRE", "NOMBRE", {}};
    // Any other "TA_" name, reached only after all the exact "TA_" names above.
    if (Empieza(tabla, "TA_")) return Columnas{"DESCRIPCION", "CODIGO", "DESCRIPCION"};
    // Masters whose first six characters match one of these under Iguales. For example,
    // "MA_CONTACTOS" lands here through "MA_CON".
    if (Empieza(tabla, "MA_") && EsUna(tabla.left(6), {"MA_PRO", "MA_VEN", "MA_TRA", "MA_CON", "MA_AGE"}))
        return Columnas{"Razon_Social", "Codigo", "Razon_Social"};
    // This must stay between the six-character group and the generic "MA_" rule, or "MA_CLI..."
    // names would take another rule.
    if (Empieza(tabla, "MA_CLI")) return Columnas{"Razon_Social", "Codigo", "Codigo_sucursal"};
    if (Empieza(tabla, "MA_")) return Columnas{"Descripcion", "Codigo", "Descripcion"};
    // The prefix includes an opening bracket, so only bracketed names match it.
    if (Empieza(tabla, "[MA_CA")) return Columnas{"nombre", "Codigo", "nombre"};
    if (Empieza(tabla, "MV_PRO")) return Columnas{"ASUNTO", "ID", "ASUNTO"};
    // Without a rule, DefinirConsulta leaves the caller's three column strings as passed.
    return std::nullopt;
}

bool UsaArchivoDefiniciones() {
    // The file is looked up in the program folder in any letter case, and the program name is
    // compared ignoring case.
    return QFileInfo::exists(ModGlobal::ArchivoDelPrograma(QStringLiteral("consultas.vkl"))) &&
           !kProgramasSinDefiniciones.contains(vb::AppExeName(), Qt::CaseInsensitive);
}

void DefinirConsulta(QString& tabla, QString& columnas, QString& clave, QString& adicional, bool sinDefiniciones,
                     const QString& condicion) {
    // Without a rule, `columnas`, `clave` and `adicional` keep what the caller passed.
    if (const auto regla = ReglaDeColumnas(tabla)) {
        columnas = regla->mostrar;
        clave = regla->clave;
        adicional = regla->adicional;
    }
    Lib_ClsCons3& consulta = gConsulta();
    ColeccionRef sinColumnas;
    QString campoBusqueda;
    if (UsaArchivoDefiniciones()) {
        // These names have no rule above, so the key comes from the caller unless it is forced
        // here.
        if (EsUna(tabla, {"VT_CLIENTES", "VT_PROVEEDORES"})) clave = QStringLiteral("CODIGO");
        // Example: for "TA_Rubros" the rule gives "select DESCRIPCION,IDRubro from TA_Rubros "
        // followed by the condition.
        const QString sentencia = QStringLiteral("select ") + columnas + QLatin1Char(',') + clave +
                                  QStringLiteral(" from ") + tabla + QLatin1Char(' ') + condicion;
        // The driver is told which column's value to return before it runs.
        consulta.CampoDevuelto = clave;
        QString where = condicion;
        consulta.ConsultaSearch(tabla, sinColumnas, {}, campoBusqueda, where, sentencia, false, {});
    } else {
        // No search runs here, so the arguments keep the rule's column names.
        if (!sinDefiniciones) return;
        // Blank columns become " * ", so the statement reads "select  * ," followed by the key.
        if (EstaEnBlanco(columnas)) columnas = QStringLiteral(" * ");
        consulta.CampoDevuelto = clave;
        QString where;
        consulta.ConsultaSearch(QStringLiteral("select ") + columnas + QLatin1Char(',') + clave +
                                    QStringLiteral(" from ") + tabla + QLatin1Char(' ') + condicion,
                                sinColumnas, {}, campoBusqueda, where, {}, false, {});
    }
    // After either search, the key argument gets the driver's returned value as text, replacing
    // the column name it held.
    clave = consulta.ValorDevuelto.toString();
}

}  // namespace Def_QConsulta
