/*
 * Implements the lookup driver. ConsultaSearch gets its statement from ArmarSentencia, which takes
 * one of three paths: a caller's own SELECT, an entry of the definition file, or a column list
 * read from a one-row sample of the table. It then shows the list window or the tree window and
 * clears the inputs that belong to a single lookup. The configuration read once by the constructor
 * (stock levels, stock display, LIKE use) is copied into every list window. The operator's choice
 * is copied back from the window after it closes. gConsulta gives the one program-wide driver, and
 * PrepararConsultas points it at the open connection and the definition file.
 */
#include "lookup/lib_cls_cons3.h"

#include "app/archivos_datos.h"
#include "app/configuracion.h"
#include "data/db_dll.h"
#include "lookup/columnas_sentencia.h"
#include "lookup/lib_frm_cons3.h"
#include "lookup/lib_frm_cons3_tree.h"
#include "lookup/texto_consulta.h"
#include "shared_library/base_danada.h"
#include "shared_library/global_instance.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"

#include <QFileInfo>
#include <cmath>

namespace {

using lookup::Contiene;
using lookup::EntreParentesis;
using lookup::EstaEnBlanco;
using lookup::Iguales;
using lookup::Recortar;

// The TOP row count used whenever "TopConsArt" cannot be read or holds no number from 1 to the int
// maximum.
constexpr int kFilasPorOmision = 1000;

// ModGlobal::Cfg takes a second, output argument; its value is not wanted here, only the returned
// text.
QString LeerCfg(const QString& clave) {
    QString aux;
    return ModGlobal::Cfg(clave, aux);
}

// Wraps one step so that a failing configuration read leaves the field at its default instead of
// stopping the constructor.
void IgnorandoErrores(const vb::Step& paso) { vb::RunStepsIgnoringErrors({paso}); }

// Removes at most one comma from each end, e.g. ",A,B," gives "A,B" and ",,A" gives ",A".
QString SinComasExtremas(QString lista) {
    if (lista.startsWith(QLatin1Char(','))) lista.remove(0, 1);
    if (lista.endsWith(QLatin1Char(','))) lista.chop(1);
    return lista;
}

}  // namespace

// Each key is read in its own step, so one missing or failing key does not keep the others from
// being read.
Lib_ClsCons3::Lib_ClsCons3() {
    IgnorandoErrores([this] { MuestraStock = LeerCfg(QStringLiteral("MostrarStockenConsultas")); });
    QVariant* niveles[] = {&StkNivel1, &StkNivel2, &StkNivel3, &StkNivel4};
    for (int i = 0; i < 4; ++i) {
        // i is captured by value so that each step writes its own level: Stk_Nivel1 goes to
        // StkNivel1, and so on; an empty value gives 0.
        IgnorandoErrores([&, i] {
            const QString valor = LeerCfg(QStringLiteral("Stk_Nivel%1").arg(i + 1));
            *niveles[i] = valor.isEmpty() ? QVariant(0) : QVariant(valor);
        });
    }
    IgnorandoErrores([this] { gCfgUsaConsultaLike = Iguales(LeerCfg(QStringLiteral("UsaConsultaLike")), "SI"); });
}

// For example, "A=1" gives " (A=1) ". "x" is returned as it is because it is one character once
// trimmed. "(A=1) OR (B=2)" is also returned as it is; the "(" test looks at the untrimmed text.
QString Lib_ClsCons3::EnvolverFiltro(const QString& Where) {
    if (Recortar(Where).size() > 1 && !Where.startsWith(QLatin1Char('(')))
        return QStringLiteral(" (") + Where + QStringLiteral(") ");
    return Where;
}

// The value is truncated first, so "250.7" gives 250; 0, negative values and values above
// 2147483647 give 1000.
int Lib_ClsCons3::LimiteFilas(const QString& topConsArt) {
    const double valor = std::trunc(ModGlobal::ValorNumerico(topConsArt));
    return valor >= 1 && valor <= 2147483647.0 ? static_cast<int>(valor) : kFilasPorOmision;
}

// Turns "|" separators into commas, so Campos "Codigo|Nombre|" becomes the column list
// "Codigo,Nombre". Without a given search column, the first column of the list becomes it.
std::optional<QString> Lib_ClsCons3::SentenciaDefinicion(const ModGlobal::RegistroConsulta& registro, int filas,
                                                         const QString& Where, QString& CampoBusqueda) {
    QString tabla = ModGlobal::ClaveTabla(registro.Tabla);
    QString columnas = SinComasExtremas(Recortar(QString(registro.Campos).replace(QLatin1Char('|'), QLatin1Char(','))));
    if (columnas.isEmpty()) columnas = QStringLiteral("*");
    if (CampoBusqueda.isEmpty()) {
        const qsizetype coma = columnas.indexOf(QLatin1Char(','));
        // A one-column list (or "*") has no comma, so no search column can be taken from it and no
        // statement is built.
        if (coma < 0) return std::nullopt;
        // The list is ordered on the first column itself, not on its title.
        CampoBusqueda = lookup::SinAlias(columnas.left(coma));
    }
    QString filtro = EntreParentesis(Recortar(ModGlobal::ClaveTabla(registro.Filtro)));
    // The caller's filter is used only when the definition has no filter of its own.
    if (filtro.isEmpty() && !EstaEnBlanco(Where)) filtro = Where;
    if (Iguales(tabla, "VT_PROVEEDORES") || Iguales(tabla, "VT_CLIENTES")) {
        if (filtro.isEmpty()) filtro = QStringLiteral("Dada_De_Baja = 0");
    } else if (Iguales(tabla, "V_MA_ARTICULOS")) {
        // The article view is read through VT_MA_ARTICULOS. Like the supplier and customer views,
        // it gets a default filter when neither the definition nor the caller supplied one.
        tabla = QStringLiteral("VT_MA_ARTICULOS");
        if (filtro.isEmpty()) filtro = QStringLiteral("SUSPENDIDO = 0");
    }
    const QString donde = filtro.isEmpty() ? QString() : QStringLiteral(" WHERE ") + filtro;
    const QString cabeza = QStringLiteral("SELECT TOP %1 %2 FROM %3").arg(filas).arg(columnas, tabla);
    // This is reached only when SinAlias gave back no name, so there is no ORDER BY.
    if (CampoBusqueda.isEmpty()) return cabeza + QStringLiteral(" with(nolock) ") + donde;
    return cabeza + QStringLiteral("  with(nolock) ") + donde + QStringLiteral(" ORDER BY ") + CampoBusqueda;
}

// Each name is put in front of the list, so the fields A, B, C give "C,B,A," with a trailing comma
// that SentenciaListaCampos drops. ID and the two timestamp columns are dropped, except for the
// two listed tables. Example: ID, Codigo, Nombre, Precio give "Precio,Nombre,Codigo," with search
// column Nombre.
QString Lib_ClsCons3::ColumnasDeCampos(const QString& tabla, const QStringList& campos, QString& CampoBusqueda) {
    const bool conservaControl = Iguales(tabla, "v_mv_mutuales") || Iguales(tabla, "V_MV_TROPA_STOCK");
    QString lista;
    for (const QString& nombre : campos) {
        if (Iguales(nombre, "ID") || Iguales(nombre, "FECHAHORA_MODIFICACION") ||
            Iguales(nombre, "FECHAHORA_GRABACION")) {
            if (!conservaControl) continue;
            CampoBusqueda = nombre;
        } else if (Iguales(nombre, "DESCRIPCION") || Iguales(nombre, "NOMBRE") || Iguales(nombre, "DETALLE")) {
            CampoBusqueda = nombre;
        } else if (EstaEnBlanco(lista)) {
            // The first kept field is the search column until a DESCRIPCION, NOMBRE or DETALLE
            // field replaces it; the last such field wins.
            CampoBusqueda = nombre;
        }
        lista = nombre + QLatin1Char(',') + lista;
    }
    return lista;
}

QString Lib_ClsCons3::SentenciaListaCampos(const QString& tabla, const QString& columnas, int filas,
                                           const QString& Where, const QString& CampoBusqueda) {
    // The last character, the trailing comma, is cut off. "Precio,Nombre," with filas 1000 on T
    // gives "SELECT TOP 1000 Precio,Nombre FROM T ORDER BY " followed by the search column, which
    // is appended even when it is empty.
    const QString lista = EstaEnBlanco(columnas) ? QStringLiteral(" * ") : columnas.left(columnas.size() - 1);
    return QStringLiteral("SELECT TOP %1 %2 FROM ").arg(filas).arg(lista) + tabla +
           (EstaEnBlanco(Where) ? QString() : QStringLiteral(" WHERE ")) + QLatin1Char(' ') + Where +
           QStringLiteral(" ORDER BY ") + CampoBusqueda;
}

QString Lib_ClsCons3::SentenciaDada(const QString& SQL, QString& Where) {
    QString sentencia = lookup::Reemplazar(SQL, QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("VT_MA_ARTICULOS"));
    if (!EstaEnBlanco(Where)) {
        // The check uses the filter's own words. The caller's Where itself is changed, so " (A=1)
        // " comes back as " WHERE  (A=1) ".
        if (!Contiene(lookup::PalabrasSentencia(Where), "WHERE")) Where = QStringLiteral(" WHERE ") + Where;
        sentencia += Where;
    }
    return sentencia;
}

QString Lib_ClsCons3::SentenciaSinDefinicion(const QString& SQL, int filas, QString& CampoBusqueda,
                                             const QString& Where, const QString& SentenciaOpcional) {
    // A statement given by the caller is used as it is, with no row limit, filter or search column
    // added.
    if (!SentenciaOpcional.isEmpty()) return SentenciaOpcional;
    QString columnas;
    if (Iguales(SQL, "V_TA_DEPOSITO")) {
        // The trailing comma matches the list that ColumnasDeCampos builds, which
        // SentenciaListaCampos trims.
        columnas = QStringLiteral("Descripcion,IdDeposito,UnidadNegocio,");
        CampoBusqueda = QStringLiteral("IDDEPOSITO");
    } else {
        QStringList campos;
        IgnorandoErrores([&] {
            QString muestra = QStringLiteral("select top 1 * from ") + SQL;
            ado::Recordset rs;
            gDB().AbrirRecordset(muestra, rs);
            // A statement the database refused leaves the recordset closed and the field list
            // empty, which gives " * ".
            if (rs.State() != ado::adStateClosed) {
                for (int i = 0; i < rs.Fields().Count(); ++i) campos.append(rs.Fields().Item(i).Name());
            }
            gDB().CierraRecordset(rs);
        });
        columnas = ColumnasDeCampos(SQL, campos, CampoBusqueda);
    }
    return SentenciaListaCampos(SQL, columnas, filas, Where, CampoBusqueda);
}

std::optional<QString> Lib_ClsCons3::ArmarSentencia(const QString& SQL, QString& CampoBusqueda, QString& Where,
                                                    const QString& SentenciaOpcional) {
    // The filter is wrapped before any path runs, so the definition, given-statement and
    // field-list paths all see the wrapped form.
    Where = EnvolverFiltro(Where);
    int filas = kFilasPorOmision;
    IgnorandoErrores([&] { filas = LimiteFilas(LeerCfg(QStringLiteral("TopConsArt"))); });

    // Any text whose statement words contain SELECT counts as a complete statement and skips the
    // definition file entirely.
    if (Contiene(lookup::PalabrasSentencia(SQL), "SELECT")) return SentenciaDada(SQL, Where);
    if (!gUsarMascarasConsultas) return SentenciaSinDefinicion(SQL, filas, CampoBusqueda, Where, SentenciaOpcional);
    // With definitions in use but no definition file on disk, the bare name is returned and listed
    // as the statement.
    if (!QFileInfo::exists(ModGlobal::ResolverRuta(gRutaMascaraConsultas))) return SQL;

    const auto registro = ModGlobal::BuscarDefinicion(gRutaMascaraConsultas, SQL);
    // A name the definition file does not list falls back to the field-list path.
    if (!registro) return SentenciaSinDefinicion(SQL, filas, CampoBusqueda, Where, SentenciaOpcional);
    auto sentencia = SentenciaDefinicion(*registro, filas, Where, CampoBusqueda);
    if (!sentencia) {
        vb::MsgBox(QStringLiteral("Debe configurar la consulta para esta tabla"), vb::vbInformation,
                   QStringLiteral("Aviso al operador"));
    }
    return sentencia;
}

void Lib_ClsCons3::ConsultaSearch(const QString& SQL, ColeccionRef& CmpsDevueltosArg, const QString& Clave,
                                  QString& CampoBusqueda, QString& Where, const QString& SentenciaOpcional,
                                  bool TreeView, const QString& ValoresDefault) {
    const std::optional<QString> sentencia = ArmarSentencia(SQL, CampoBusqueda, Where, SentenciaOpcional);
    if (!sentencia) return;

    // Damage found from this point on, by either window, is told once the window is gone.
    const BaseDanada::Marca danos;
    if (TreeView) MostrarArbol(*sentencia);
    else MostrarLista(*sentencia, CmpsDevueltosArg, Clave, CampoBusqueda, ValoresDefault);
    // Damage the lookup met where its errors pass in silence is told now.
    if (danos.Hallada()) BaseDanada::Avisar();

    CampoDevuelto.clear();
    if (CmpsDevueltosArg) {
        while (CmpsDevueltosArg->Count() > 0) CmpsDevueltosArg->Remove(1);
        // The driver's own variable, passed as the argument, stands for a copy of it.
        if (&CmpsDevueltosArg != &CmpsDevueltos) CmpsDevueltosArg.reset();
    }
}

void Lib_ClsCons3::MostrarLista(const QString& sentencia, ColeccionRef& CmpsDevueltosArg, const QString& Clave,
                                const QString& CampoBusqueda, const QString& ValoresDefault) {
    Lib_FrmCons3 frm;
    IgnorandoErrores([&] {
        frm.StkNivel1 = StkNivel1;
        frm.StkNivel2 = StkNivel2;
        frm.StkNivel3 = StkNivel3;
        frm.StkNivel4 = StkNivel4;
        frm.MuestraStock = MuestraStock;
        frm.CfgUsaConsultaLIKE = gCfgUsaConsultaLike;
        // The window sorts in memory only when the statement has no ORDER BY of its own.
        frm.OrdenarPorLwv = lookup::InicioClausula(sentencia, lookup::Clausula::OrderBy) < 0;
        frm.FiltroInicial = Clave;
        frm.CampoBusqueda = CampoBusqueda;
        frm.SQL = sentencia;
        // The connection string is taken from gDB on the first lookup that finds it empty, and
        // kept from then on.
        if (gConnString.isEmpty()) gConnString = gDB().gConnString;
        frm.gConnString = gConnString;
        frm.CampoDevuelto = CampoDevuelto;
        frm.CheckBoxes = Checks;
        frm.UsaCantidades = UsaCantidades;
        frm.ValoresDefault = ValoresDefault;
        // Both collections are set to null before being handed over; Form_Load gives the window
        // fresh ones, and after the window closes the driver takes back whatever the window holds.
        Valores.reset();
        Cantidades.reset();
        frm.CmpsDevueltos = CmpsDevueltosArg;
        frm.Valores = Valores;
        frm.Cantidades = Cantidades;
    });
    // This mark covers only the loading, so damage found there keeps the window from being shown
    // at all.
    const BaseDanada::Marca danos;
    IgnorandoErrores([&] {
        frm.Form_Load();
        // MarcarTodas reads every remaining row before it clears every mark.
        if (Checks) frm.MarcarTodas(false);
    });
    // A list that met a damaged file while it loaded is not shown: the damage
    // is told now (once per action; a window the action opened closes after
    // it), and nothing is chosen.
    if (danos.Hallada())
        BaseDanada::Avisar();
    else
        IgnorandoErrores([&] { vb::ShowModal(frm); });
    // Checks holds for one lookup only; the results are copied before the window's references are
    // dropped and it is unloaded.
    Checks = false;
    Valores = frm.Valores;
    Cantidades = frm.Cantidades;
    ValorDevuelto = frm.ValorDevuelto;
    frm.CampoDevuelto.clear();
    frm.Valores.reset();
    frm.Cantidades.reset();
    IgnorandoErrores([&] { frm.Form_Unload(); });
}

void Lib_ClsCons3::MostrarArbol(const QString& sentencia) {
    ConsultaArbol pedido;
    pedido.SQL = sentencia;
    pedido.CampoDevuelto = CampoDevuelto;
    pedido.CheckBoxes = Checks;
    // Set to null before the tree runs, so a tree that returns no collection leaves Valores null.
    Valores.reset();
    IgnorandoErrores([&] { MostrarConsultaArbol(pedido); });
    ValorDevuelto = pedido.ValorDevuelto;
    Valores = pedido.Valores;
    Checks = false;
}

void ModGlobal::PrepararConsultas(const QString& rutaMascara) {
    Lib_ClsCons3& consulta = gConsulta();
    consulta.gConnString = gDB().gConnString;
    consulta.gUsarMascarasConsultas = true;
    consulta.gRutaMascaraConsultas = rutaMascara;
    // The definition file is written with the default definitions only when it is missing; an
    // existing file is never replaced here.
    if (!QFileInfo::exists(ResolverRuta(rutaMascara))) CrearMascaraConsultas();
}

Lib_ClsCons3& gConsulta() { return shared_library::GlobalInstance<Lib_ClsCons3>(); }

