/*
 * Reads and writes keyed rows of the configuration table and loads the configuration globals at
 * start-up. LeerClave is the single reader: it runs the query as a sequence of steps under
 * vb::RunSteps, passes any error to MensajeError and loops when the operator answers Retry. Cfg
 * and CfgVK bind it to the main and statistics connections, and GrabaCfgVK writes one row through
 * an updatable recordset whose step errors are ignored. CargarConfiguracion reads the keys in a
 * fixed order through small helpers that turn the text into booleans, numbers, amounts and
 * colours, and runs no further step once the operator abandons a read.
 */
#include "app/configuracion.h"

#include "app/acceso.h"
#include "app/archivos_datos.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_util.h"

#include <QStringList>
#include <cmath>

namespace ModGlobal {

// Empty until the first read or load. LeerClave falls back to TA_CONFIGURACION when it is blank,
// and CargarConfiguracion sets it in its first step.
QString gTablaConfiguracion;

bool gMostrarStockEnConsultas = false;
QString gTituloClientes;
QString gTituloProveedores;
QString gRutaDocTareas;
bool gExigeClaveConsultaArticulos = false;
bool gUsaConsultaLike = false;
QString gCantidadDecimales;
bool gUsaMultiplesMonedas = false;
bool gUsaFacturaProforma = false;
bool gUsaCCosto = false;
bool gUsaStockUdKg = false;
QString gUnidadNegocio;
QString gUnidadM3;
QString gUnidadBL;
QString gUnidadKG;
int16_t gPeriodo = 0;
bool gRazonSocialPorUneg = false;
bool gValidaCodigoBarra = false;
bool gConfiguracionCargada = false;
// Values kept until the load runs: white focus background and black text, in OLE colour order.
int32_t gColorFondoFoco = 0xFFFFFF;
int32_t gColorTextoFoco = 0;
bool gModuloOrdenDeTrabajo = false;
bool gVModificaCPrecio = false;
bool gCModificaCPrecio = false;
bool gMaderera = false;
QString gMadTiras;
QString gMadP2;
QString gMadML;
QString gMadM2;
QString gMadHojas;
QString gMadMLP2;
QString gMadM2P2;
QString gMadMLM2;
QString gCuentaCtroDist;
vb::Currency gMaxDto;
vb::Currency gMaxDtoProforma;
bool gPideClaveStockNeg = false;
bool gPideClaveMarkUpBase = false;
bool gPideClaveLimiteCredito = false;
bool gBloqueoCuentasActivo = false;
bool gUtilizarFechaDia = false;
bool gAsignaLoteIng = false;
bool gAsignaLoteIngOP = false;
int16_t gCondIvaEmpresa = 0;
QString gTopDefault;

namespace {

bool Igual(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// One read of `clave` on `db`. A failure goes to the error reporter under
// `rutina`: Ignore goes on with the next step, Retry reads the key again from
// the start, any other answer gives "" and sets `abandonada` when given.
QString LeerClave(DB_Dll& db, const QString& clave, QString& valorAux, const QString& rutina,
                  bool* abandonada = nullptr) {
    // The fallback is written into the global, so GrabaCfgVK, which uses the global as it is, sees
    // the same table afterwards.
    if (gTablaConfiguracion.trimmed().isEmpty()) gTablaConfiguracion = QStringLiteral("TA_CONFIGURACION");
    const QString claveLimpia = clave.trimmed();
    QString consulta = QStringLiteral("SELECT VALOR, valoraux FROM ") + gTablaConfiguracion +
                       QStringLiteral(" with(nolock)  WHERE CLAVE = ") +
                       DB_Dll::SQLValue(claveLimpia, QStringLiteral("'"));
    // For these two keys the whole query is upper-cased, including the table name and the quoted
    // key.
    if (Igual(claveLimpia, "[FECHA DESDE]") || Igual(claveLimpia, "[FECHA HASTA]")) consulta = consulta.toUpper();

    // Each pass opens a fresh recordset. The loop ends only when every step completes or when the
    // answer is not Retry.
    while (true) {
        ado::Recordset rs;
        QString valor;
        // A failed test for a row goes on into reading the fields, which then
        // fail and are reported in their turn.
        bool hayFila = true;
        bool reintentar = false;
        const vb::StepResult resultado = vb::RunSteps(
            {
                [&] {
                    QString sql = consulta;
                    db.AbrirRecordset(sql, rs);
                },
                [&] { hayFila = !rs.Eof(); },
                [&] {
                    // With no row, Valor becomes a single space, so callers can tell a missing key
                    // (" ") from a failure ("").
                    valor = hayFila ? libUtil().ValorNoNulo(rs.value(QStringLiteral("Valor"))).toString()
                                    : QStringLiteral(" ");
                },
                [&] {
                    valorAux = hayFila ? libUtil().ValorNoNulo(rs.value(QStringLiteral("ValorAux"))).toString()
                                       : QString();
                },
                [&] { db.CierraRecordset(rs); },
            },
            [&](const vb::VbError& error) {
                const int respuesta = MensajeError(error, QVariant(), rutina);
                reintentar = respuesta == vb::vbRetry;
                return reintentar ? 0 : respuesta;  // a retry starts the read over
            });
        if (resultado.completed()) {
            // A blank THEME value defaults to "1". The comparison uses the key as given, not
            // trimmed.
            if (Igual(clave, "THEME") && valor.trimmed().isEmpty()) valor = QStringLiteral("1");
            return valor;
        }
        // Closed again here because a failure may have stopped the steps before the close step
        // ran.
        db.CierraRecordset(rs);
        if (!reintentar) {
            // Tells CargarConfiguracion to stop; Cfg and CfgVK pass no flag and only get "".
            if (abandonada) *abandonada = true;
            return QString();
        }
    }
}

// A Currency rounded to a 32-bit OLE colour, halves to the even neighbour.
int32_t AColorOle(vb::Currency importe) {
    // nearbyint rounds with the current rounding mode, which by default sends halves to even: 2.5
    // gives 2 and 3.5 gives 4. The negated test also catches NaN and raises overflow for it.
    const double redondeado = std::nearbyint(importe.toDouble());
    if (!(redondeado >= -2147483648.0 && redondeado <= 2147483647.0)) vb::RaiseOverflow();
    return static_cast<int32_t>(redondeado);
}

// The Boolean value of a column; Null raises as on the original platform.
bool ABooleano(const QVariant& valor) {
    if (valor.isNull()) throw vb::VbError(94, QStringLiteral("Invalid use of Null"));
    return valor.toBool();
}

}  // namespace

QString Cfg(const QString& clave, QString& valorAux) {
    // With the main connection closed, no query is made and the result is "".
    if (!gDB().gOpenFlag) return QString();
    return LeerClave(gDB(), clave, valorAux, QStringLiteral("Cfg"));
}

QString CfgVK(const QString& clave, QString& valorAux) {
    return LeerClave(gDBEstadisticas(), clave, valorAux, QStringLiteral("CfgVK"));
}

void GrabaCfgVK(const QString& clave, const QVariant& valor, const QString& valorAux, bool politicaNegocio,
                const QString& grupo, bool recortar) {
    DB_Dll& db = gDBEstadisticas();
    ado::Recordset rs;
    // Each value goes through ValorNoNulo before it is stored in the field.
    const auto asignar = [&rs](const char* columna, const QVariant& dato) {
        rs.Fields().Item(QLatin1String(columna)).setValue(libUtil().ValorNoNulo(dato));
    };
    // A failed step does not stop the next one: each step runs and its error is dropped.
    vb::RunStepsIgnoringErrors({
        [&] {
            QString sql = QStringLiteral("SELECT * FROM ") + gTablaConfiguracion +
                          QStringLiteral(" with(nolock)  WHERE CLAVE = ") +
                          DB_Dll::SQLValue(clave, QStringLiteral("'"));
            db.AbrirRecordset(sql, rs, &db.gCnn, ado::adOpenDynamic, ado::adLockOptimistic);
        },
        [&] {
            // A new key gets a row added; an existing key has its first matching row edited.
            if (rs.Eof())
                rs.AddNew();
            else
                rs.MoveFirst();
        },
        [&] { asignar("Grupo", grupo); },
        [&] { asignar("Clave", clave.trimmed().toUpper()); },
        [&] { asignar("Valor", recortar ? QVariant(valor.toString().trimmed()) : valor); },
        [&] { asignar("PoliticaNegocio", politicaNegocio); },
        [&] {
            // An empty valorAux leaves any stored ValorAux as it was.
            if (!valorAux.isEmpty()) asignar("ValorAux", valorAux.trimmed());
        },
        [&] { rs.Update(); },
        [&] { db.CierraRecordset(rs); },
    });
}

bool EsProgramaDeVentas(const QString& nombreEjecutable) {
    static const QStringList programas = {
        QStringLiteral("MvVentas"),     QStringLiteral("MvVentasMostrador"), QStringLiteral("MvVentasServicios"),
        QStringLiteral("MvPedidos"),    QStringLiteral("MvPedidosWeb"),      QStringLiteral("MvPuntoDeVenta"),
        QStringLiteral("MvOrdenTrabajo"), QStringLiteral("MvRemitos"),      QStringLiteral("RpVentas"),
    };
    // The match is against the whole name without case, so "mvventas" counts and "MvVentas2" does
    // not.
    return programas.contains(nombreEjecutable, Qt::CaseInsensitive);
}

bool CargarConfiguracion(const QString& rutaAplicacion) {
    QString aux;
    bool abandonada = false;
    // After abandonment or with the main connection closed, reads return "" without a query. aux
    // is cleared on each read, so it never carries a value over from an earlier key.
    const auto leer = [&](const char* clave) {
        aux.clear();
        if (abandonada || !gDB().gOpenFlag) return QString();
        return LeerClave(gDB(), QLatin1String(clave), aux, QStringLiteral("Cfg"), &abandonada);
    };
    // True only for the text "SI" in any case; a missing key reads as " " and gives false.
    // siRecortado trims first, so " si " also counts.
    const auto si = [&](const char* clave) { return Igual(leer(clave), "SI"); };
    const auto siRecortado = [&](const char* clave) { return Igual(leer(clave).trimmed(), "SI"); };
    // Reads the key twice. Blank or missing gives false; any other value is true unless it is
    // exactly "NO" in any case, compared without trimming. Examples: "SI" gives true, " " gives
    // false, "no" gives false.
    const auto salvoNo = [&](const char* clave) {
        if (leer(clave).trimmed().isEmpty()) return false;
        return !Igual(leer(clave), "NO");
    };
    // A missing key also gives true, because " " trims to empty, which is not "NO".
    const auto noNo = [&](const char* clave) { return !Igual(leer(clave).trimmed(), "NO"); };
    const auto texto = [&](const char* clave) { return leer(clave).trimmed(); };
    // The leading number of the text: "12abc" gives 12 and " " gives 0. Outside the 16-bit range
    // AEntero16 raises error 6, the step's error is ignored, and the global keeps its value.
    const auto entero = [&](const char* clave) { return AEntero16(ValorNumerico(leer(clave))); };
    const auto importe = [&](const char* clave) { return libUtil().TextoAMoneda(leer(clave).trimmed()); };
    const auto color = [&](const char* clave) { return AColorOle(libUtil().TextoAMoneda(leer(clave).trimmed())); };

    ado::Recordset usuario;
    // The order matters: gUsaFacturaProforma is read before the user row can turn it off, and the
    // usuario recordset is opened before its fields are read.
    std::vector<vb::Step> pasos = {
        [&] { gTablaConfiguracion = QStringLiteral("ta_configuracion"); },
        [&] { gMostrarStockEnConsultas = si("MostrarStockenConsultas"); },
        [&] { gTituloClientes = texto("TituloClientes"); },
        [&] { gTituloProveedores = texto("TituloProveedores"); },
        [&] { gRutaDocTareas = rutaAplicacion + QStringLiteral("VKDOCTareas.vkl"); },
        [&] { gExigeClaveConsultaArticulos = si("EXIGECLAVECONSULTALIKEARTICULOS"); },
        [&] { gUsaConsultaLike = si("UsaConsultaLike"); },
        [&] { gCantidadDecimales = leer("CantidadDecimales"); },
        [&] { gConfidencialidad = si("SS_CONFIDENCIALIDAD"); },
        [&] {
            // The sales value replaces gCantidadDecimales only when its leading number is above 0;
            // it is then read a second time for the assignment.
            if (EsProgramaDeVentas(vb::AppExeName()) && ValorNumerico(leer("CantidadDecimalesVentas")) > 0)
                gCantidadDecimales = leer("CantidadDecimalesVentas");
        },
        [&] { gUsaMultiplesMonedas = si("UsaMultilesMonedas"); },
        [&] { gUsaFacturaProforma = si("UsaFacturaProforma"); },
        [&] { gUsaCCosto = si("USACCOSTO"); },
        [&] { gUsaStockUdKg = si("USA_STK_STOCK_UDKG"); },
        [&] {
            QString sql = QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = ") +
                          DB_Dll::SQLValue(gUsuarioLogeado, QStringLiteral("'"));
            gDB().AbrirRecordset(sql, usuario);
        },
        [&] {
            if (!usuario.Eof()) gUnidadNegocio = libUtil().ValorNoNulo(usuario.value(QStringLiteral("UNegocio"))).toString();
        },
        [&] {
            // Proforma stays on only when the user's verproforma is true. A Null raises error 94,
            // which is ignored, and the earlier value stays.
            if (!usuario.Eof() && gUsaFacturaProforma)
                gUsaFacturaProforma = ABooleano(usuario.value(QStringLiteral("verproforma")));
        },
        [&] {
            // Without a business unit from the user row, the padded default "   1" is used.
            if (gUnidadNegocio.isEmpty()) gUnidadNegocio = QStringLiteral("   1");
        },
        [&] { gUnidadM3 = texto("UNIDADDEMEDIDA_M3"); },
        [&] { gUnidadBL = texto("UNIDADDEMEDIDA_BL"); },
        [&] { gUnidadKG = texto("UNIDADDEMEDIDA_KG"); },
        [&] { gPeriodo = entero("PERIODO"); },
        [&] { gRazonSocialPorUneg = siRecortado("RazonSocialPorUneg"); },
        [&] { gValidaCodigoBarra = !leer("VALIDACODIGOBARRA").trimmed().isEmpty() && siRecortado("VALIDACODIGOBARRA"); },
        [&] { gConfiguracionCargada = true; },
        [&] {
            const int32_t fondo = color("CFondo");
            // A missing key gives 0, which becomes 0xFFFF00; in the header's 0x00BBGGRR order that
            // is full blue and green with no red.
            gColorFondoFoco = fondo == 0 ? 0xFFFF00 : fondo;
        },
        [&] { gColorTextoFoco = color("CLetra"); },
        [&] { gModuloOrdenDeTrabajo = noNo("ModuloOrdenDeTrabajo"); },
        [&] { gVModificaCPrecio = salvoNo("V_ModificaCPrecio"); },
        [&] { gCModificaCPrecio = salvoNo("C_ModificaCPrecio"); },
        [&] { gMaderera = salvoNo("MADERERA"); },
        [&] { gMadTiras = texto("MAD_TIRAS"); },
        [&] { gMadP2 = texto("MAD_P2"); },
        [&] { gMadML = texto("MAD_ML"); },
        [&] { gMadM2 = texto("MAD_M2"); },
        [&] { gMadHojas = texto("MAD_HOJAS"); },
        [&] { gMadMLP2 = texto("MAD_ML_P2"); },
        [&] { gMadM2P2 = texto("MAD_M2_P2"); },
        [&] { gMadMLM2 = texto("MAD_ML_M2"); },
        [&] { gCuentaCtroDist = texto("CuentaCtroDist"); },
        [&] { gMaxDto = importe("MaxDto"); },
        [&] { gMaxDtoProforma = importe("MaxDtoProforma"); },
        [&] { gPideClaveStockNeg = salvoNo("PideClave_StockNeg"); },
        [&] { gPideClaveMarkUpBase = salvoNo("PideClave_MarkUpBase"); },
        [&] { gPideClaveLimiteCredito = salvoNo("PideClave_LimiteCredito"); },
        [&] { gBloqueoCuentasActivo = si("SS_BloqueoActivo"); },
        [&] { gUtilizarFechaDia = si("UTILIZARFECHADIA"); },
        [&] { gAsignaLoteIng = si("AsignacionAutomaticaDeLoteING"); },
        [&] { gAsignaLoteIngOP = si("AsignacionAutomaticaDeLoteINGOP"); },
        [&] {
            const int16_t condicion = entero("CONDIVAEMPRESA");
            // A CONDIVAEMPRESA of 0, which is also what a missing key gives, becomes 1.
            gCondIvaEmpresa = condicion == 0 ? 1 : condicion;
        },
        [&] {
            const QString top = leer("Top_Default");
            // A blank value becomes "1000"; any other value is kept untrimmed.
            gTopDefault = top.trimmed().isEmpty() ? QStringLiteral("1000") : top;
        },
    };
    // Once the operator has left, no further step runs (nor reports again).
    for (vb::Step& paso : pasos)
        paso = [&abandonada, original = std::move(paso)] {
            if (!abandonada) original();
        };
    vb::RunStepsIgnoringErrors(pasos);
    // True when no read was abandoned, even if some steps failed and were ignored.
    return !abandonada;
}

}  // namespace ModGlobal
