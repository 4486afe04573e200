/*
 * Prints a voucher through the report engine. The report, record selection, formulas, destination
 * and printer depend on the voucher type and this workstation's print settings.
 * ImprimirComprobante keeps one Impresion as the state of the call and runs its work as lists of
 * steps under vb::RunSteps. Failures are reported through MensajeError, and the call stops when
 * the operator leaves. Accounting vouchers go to ImprimirAsientosComprobante. For the others the
 * flow gathers company data and header formulas, then print settings and copies, then the stock
 * and per-type rules, formulas, destination and printer. The voucher then goes to an order
 * printer, or is printed copy by copy, or as one named form.
 */
#include "printing/imprimir_comprobante.h"

#include "app/archivos_datos.h"
#include "app/configuracion.h"
#include "app/inicio.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "app/tipo_comprobante.h"
#include "printing/ajustes_impresion.h"
#include "printing/imprime_asiento.h"
#include "printing/imprime_en_comandera.h"
#include "printing/pie_y_asientos.h"
#include "printing/seleccion_reporte.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"
#include "shared_library/motor_reportes.h"

#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cmath>

namespace ModGlobal {

namespace {

QString Q(const QString& texto) { return DB_Dll::SQLValue(texto, QStringLiteral("'")); }

QString CfgTexto(const QString& clave) {
    QString aux;
    return Cfg(clave, aux);
}

// Every type and setting test uses this comparison, so "fc" matches "FC".
bool Es(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

bool EnLista(const QString& valor, std::initializer_list<const char*> lista) {
    return std::any_of(lista.begin(), lista.end(), [&](const char* item) { return Es(valor, item); });
}

// " AND " is added only when the selection already holds non-blank text. So "" plus A gives "A",
// and then "A AND B". A selection of blanks only gets the clause with no AND.
void Agregar(QString& seleccion, const QString& clausula) {
    if (!seleccion.trimmed().isEmpty()) seleccion += QStringLiteral(" AND ");
    seleccion += clausula;
}

// The types whose copies carry the voucher's detail and observation sub-reports.
const QStringList kTiposConDetalle{"RMC", "OC", "FCC", "NCC", "LNCC", "NDC", "LNDC", "FPC"};

// A report file that is no file on disk, its name compared without regard to
// letter case as the engine finds it; an empty name is left to the engine.
bool FaltaArchivo(const QString& archivo) {
    // RutaReporte returning empty means the engine could not find the file.
    return !archivo.isEmpty() && gMotorReportes().RutaReporte(archivo).isEmpty();
}

void AvisarFalta(const QString& archivo) {
    vb::MsgBox("No se encuentra el Formulario " + archivo, vb::vbInformation, QString::fromUtf8("Atención"));
}

// The state of one call.
struct Impresion {
    // letra is the 13th character of the untrimmed id: "000100000012X" gives "X", and a shorter id
    // gives "". nombreReporte starts as the caller's report.
    Impresion(const QString& tcArg, const QString& idArg, const QString& complemento, const QString& reporteArg,
              QStringList& ordenArg, QString& seleccionArg, int16_t& destinoArg, bool sinFiltroArg)
        : tc(tcArg), tcRecortado(tcArg.trimmed()), id(idArg), idRecortado(idArg.trimmed()), idComplemento(complemento),
          reporte(reporteArg), orden(ordenArg), seleccion(seleccionArg), destino(destinoArg), sinFiltro(sinFiltroArg),
          nombreReporte(reporteArg), letra(idArg.mid(12, 1)) {}

    // Arguments.
    QString tc, tcRecortado, id, idRecortado, idComplemento, reporte;
    // orden, seleccion and destino refer to the caller's variables, so every rule below changes
    // them in place.
    QStringList& orden;
    QString& seleccion;
    int16_t& destino;
    bool sinFiltro;

    // The list always ends in an empty slot. Formula fills that slot and appends a new one, so
    // after Formula("A") the list is {"A", ""}.
    QStringList encabezado{QString()};
    // The four address formulas, kept for the T3 and LQ reports, which take them as extra
    // arguments.
    std::array<QString, 4> encabezadoT3;
    // Filled with one file per copy by NombreReporte through Buscar; copy n uses entry n-1.
    ArchivosCopias archivos;
    QString nombreReporte, razonSocial, cuit, letra, impresora, destinoDefault;
    // Copies and lines come from ObtieneImpresoraComprobante; copias may later be replaced by the
    // electronic or single-copy rules.
    int16_t copias = 0, lineas = 0;
    bool stock = false, electronico = false;
    QString nombreImpresora, complementoImpresora;

    MotorReportes& motor = gMotorReportes();

    // Writes into the trailing empty slot and then opens a new one.
    void Formula(const QString& texto) {
        encabezado.last() = texto;
        encabezado.append(QString());
    }
    // Sets the first sort entry, creating it when the caller's list is empty.
    void PrimerOrden(const QString& texto) {
        if (orden.isEmpty()) orden.append(QString());
        orden.first() = texto;
    }
    bool EsRetencion() const { return EnLista(reporte.trimmed(), {"RETIGAN", "RETIBR", "RETIVA", "RETSUSS"}); }
    // The "machine|user" text that the Aux_MV_CPte.USUARIO filter matches.
    QString PuestoSistema() const { return libSistema().NombreEquipo() + "|" + libSistema().UsuarioWindows(); }
    // Every lookup passes archivos, so finding a report name also refreshes the per-copy files.
    QString Buscar(const QString& nombre, const QString& puesto = {}, const QString& idComprobante = {}) {
        return NombreReporte(nombre, puesto, &archivos, idComprobante);
    }

    void ReglaStock();
    void ReglasTipo();
    void FijarImpresora();
    void Imprimir(const QString& archivo, const QStringList& extras = {}, const QStringList& subreportes = {});
    void ImprimirCopia(int copia, const QString& archivo);
    void ImprimirFormulario(const QString& formulario);
};

void Impresion::Imprimir(const QString& archivo, const QStringList& extras, const QStringList& subreportes) {
    const auto extra = [&](int i) { return i < extras.size() ? extras[i] : QString(); };
    const auto sub = [&](int i) { return i < subreportes.size() ? subreportes[i] : QString(); };
    LeerPorLaConexionDelPrograma(motor);
    // A PDF kept from the preview is named after the voucher: its type, branch
    // and number, and letter ("OPG_0001-00000012X").
    const QString numero = idRecortado.size() == 13
                               ? idRecortado.left(4) + QLatin1Char('-') + idRecortado.mid(4, 8) + idRecortado.mid(12)
                               : idRecortado;
    motor.Comprobante(tcRecortado + QLatin1Char('_') + numero);
    // Clears the voucher name on every way out, including an exception from ImprimirReporte, so
    // later prints do not inherit it.
    struct Olvidar {
        MotorReportes& motor;
        ~Olvidar() { motor.Comprobante({}); }
    } olvidar{motor};
    // Missing extras and sub-reports are passed as empty strings: five formula slots and three
    // sub-report slots.
    motor.ImprimirReporte(archivo, orden, seleccion, gConexionReportes, extra(0), extra(1), extra(2), extra(3),
                          extra(4), sub(0), sub(1), sub(2));
}

// Runs before ReglasTipo, so a type rule may still overwrite the selection, sort or report set
// here.
void Impresion::ReglaStock() {
    if (!stock) return;
    Agregar(seleccion, " " + SeleccionTC("{V_MV_STOCK.TC}", tc));
    // With sinFiltro only the type test remains, selecting every voucher of that type.
    if (!sinFiltro) Agregar(seleccion, "{V_MV_STOCK.IDCOMPROBANTE} = '" + idRecortado + "' ");
    PrimerOrden(QString());
    nombreReporte = Buscar(QStringLiteral("STK5"));
}

void Impresion::ReglasTipo() {
    const QString& t = tcRecortado;
    // For example "FC-A", the name under which a type's report is looked up.
    const QString tipoLetra = t + "-" + letra;
    // Limits rows to this voucher, its complement and this workstation's rows in the auxiliary
    // table.
    const QString filtroCpte = "{V_MV_CPTE.IDCOMPROBANTE} = '" + idRecortado + "' AND {V_MV_CPTE.IDCOMPLEMENTO} = " +
                               idComplemento + " AND {Aux_MV_CPte.USUARIO} = '" + PuestoSistema() + "'";
    if (EnLista(t, {"OT", "PR", "RM", "FC", "NC", "NCFP", "ND", "FP", "NP", "GF", "TK", "TKFC", "REC"})) {
        Agregar(seleccion, " " + SeleccionTC("{V_MV_CPTE.TC}", t));
        if (!sinFiltro) Agregar(seleccion, filtroCpte);
        nombreReporte = Buscar(tipoLetra, {}, idRecortado);
        // OT2 switches the main report and every copy's file to the second form, so "FC-A.rpt"
        // becomes "FC-A2.rpt".
        if (Es(reporte.trimmed(), "OT2")) {
            nombreReporte = SegundaFormaReporte(nombreReporte);
            for (QString& archivo : archivos) archivo = SegundaFormaReporte(archivo);
        }
    } else if (Es(t, "OP")) {
        Agregar(seleccion, " " + SeleccionTC("{V_MV_CPTE.TC}", t));
        if (!sinFiltro) Agregar(seleccion, "{V_MV_CPTE.IDCOMPROBANTE} = '" + idRecortado + "' ");
        PrimerOrden(QStringLiteral("+{V_Mv_CpteInsumos.Id}"));
        nombreReporte = Buscar(tipoLetra);
    } else if (Es(t, "PE")) {
        PrimerOrden(QString());
        nombreReporte = Buscar(QStringLiteral("ParteConsumoPE"));
    } else if (Es(t, "IR")) {
        Agregar(seleccion, " " + SeleccionTC("{V_MV_STOCK.TC}", QStringLiteral("IR")));
        if (!sinFiltro) Agregar(seleccion, "{V_MV_STOCK.IDCOMPROBANTE} = '" + idRecortado + "' ");
        PrimerOrden(QString());
        nombreReporte = Buscar(QStringLiteral("IR-OC"));
    } else if (EnLista(t, {"PEC", "PECO", "PEBA", "PEBR"})) {
        // These types select PE rows, whatever sinFiltro says.
        Agregar(seleccion, "{V_MV_CPTE.IDCOMPROBANTE} = '" + idRecortado + "' AND " +
                               SeleccionTC("{V_MV_CPTE.TC}", QStringLiteral("PE")));
        const char* nombre = Es(t, "PEC") ? "COMANDA" : Es(t, "PECO") ? "COMANDA_COCINA" : Es(t, "PEBA") ? "COMANDA_BAR" : "COMANDA_BAR2";
        nombreReporte = Buscar(QLatin1String(nombre));
        // Only PEC sets the engine's destination here, and only the printer case writes back to
        // destino. The later destination step sets the engine again from destino.
        if (Es(t, "PEC")) {
            if (Es(destinoDefault, "Impresora")) {
                destino = static_cast<int16_t>(motor.DestinoImpresora());
                motor.Destino(destino);
            } else {
                motor.Destino(motor.DestinoPantalla());
            }
        }
    } else if (Es(t, "T3")) {
        // The selection is cleared only when filtering by voucher, so with sinFiltro the earlier
        // clauses remain.
        if (!sinFiltro) {
            seleccion.clear();
            Agregar(seleccion, "(" + SeleccionTC("{v_mv_cpte.tc}", QStringLiteral("OT")) +
                                   ") and ({V_MV_CPTE.IDCOMPROBANTE} = '" + idRecortado + "' )");
        }
        nombreReporte = Buscar(QStringLiteral("RP_MV_3ros"), gPuestoUsuario);
    } else if (Es(t, "LQ")) {
        // Replaces the whole selection, ignoring sinFiltro.
        seleccion = "{V_MV_CPTE.IDCOMPROBANTE} = '" + idRecortado + "' AND " +
                    SeleccionTC("{V_MV_CPTE.TC}", QStringLiteral("OT"));
        nombreReporte = Buscar(QStringLiteral("RP_Liq_Com"), gPuestoUsuario);
    } else if (EnLista(t, {"STK5", "STK7"})) {
        // A report already named STK5CLIENTE is kept. Otherwise the type-letter lookup replaces
        // the STK5 name set by ReglaStock.
        if (!Es(nombreReporte, "STK5CLIENTE")) nombreReporte = Buscar(tipoLetra);
    } else if (Es(t, "OPG")) {
        // Clears earlier clauses, including any from ReglaStock, before the OPG type test.
        seleccion.clear();
        Agregar(seleccion, SeleccionTC("{V_MV_CPTE.TC}", t));
        // Retention reports keep the caller's report name and get only the voucher filter.
        if (!EsRetencion()) {
            nombreReporte = Buscar(tipoLetra);
            if (!sinFiltro)
                Agregar(seleccion, " {V_MV_CPTE.IDCOMPROBANTE} = '" + idRecortado + "'" +
                                       " and {AUX_MV_CPTE.USUARIO} = '" + gPuestoUsuario + "'");
        } else if (!sinFiltro) {
            Agregar(seleccion, " {V_MV_CPTE.IDCOMPROBANTE} = '" + idRecortado + "'");
        }
    } else if (EnLista(t, {"PG", "PGFP"})) {
        seleccion.clear();
        if (EsRetencion()) {
            Agregar(seleccion, SeleccionTC("{V_MV_CPTE.TC}", t));
            if (!sinFiltro) Agregar(seleccion, " {V_MV_CPTE.IDCOMPROBANTE} = '" + idRecortado + "'");
            // The retention report's own name is looked up, which also fills the per-copy files.
            nombreReporte = Buscar(nombreReporte);
        } else {
            Agregar(seleccion, SeleccionTC("{AUX_MV_CPTE.TC}", t));
            Agregar(seleccion, "{AUX_MV_CPTE.USUARIO} = '" + gPuestoUsuario + "'");
            if (!sinFiltro)
                Agregar(seleccion, " {AUX_MV_CPTE.IDCOMPROBANTE} = '" + idRecortado +
                                       "' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = " + idComplemento);
            nombreReporte = Buscar(QStringLiteral("LiqOPG"));
        }
    } else if (EnLista(t, {"CB", "CBCT", "CBFP"})) {
        Agregar(seleccion, " " + SeleccionTC("{AUX_MV_CPTE.TC}", t));
        Agregar(seleccion, " {AUX_MV_CPTE.IDCOMPROBANTE} = '" + idRecortado + "' AND {AUX_MV_CPTE.IDCOMPLEMENTO} = " +
                               idComplemento);
        Agregar(seleccion, " {AUX_MV_CPTE.USUARIO} = '" + gPuestoUsuario + "'");
        // The caller's sort is replaced by a single empty entry.
        orden = QStringList{QString()};
        nombreReporte = Buscar(tipoLetra);
    } else if (Es(t, "AutOt")) {
        Agregar(seleccion, " " + SeleccionTC("{V_MV_CPTE.TC}", QStringLiteral("OT")));
        if (!sinFiltro) Agregar(seleccion, filtroCpte);
        PrimerOrden(QStringLiteral("+{Aux_Mv_Cpte.ID}"));
        nombreReporte = Buscar(QStringLiteral("AutOT"));
        // Every copy prints with the same AutOT file.
        archivos.fill(nombreReporte);
    } else if (EnLista(t, {"RMC", "OC", "FCC", "NCC", "LNCC", "NCCP", "NDC", "LNDC", "FPC", "LQCO"})) {
        // Purchase types always filter by voucher, whatever sinFiltro says.
        Agregar(seleccion, "{C_MV_CPTE.IDCOMPROBANTE} = '" + idRecortado + "' AND " + SeleccionTC("{C_MV_CPTE.TC}", t));
        nombreReporte = Buscar(tipoLetra);
    }
}

void Impresion::FijarImpresora() {
    motor.ImpresoraActiva(nombreImpresora);
    motor.NombreImpresora(nombreImpresora);
    motor.ComplementoImpresora(complementoImpresora);
}

// The first matching rule decides the output. T3 and LQ check the file here because the copy loop
// skips its own check for them.
void Impresion::ImprimirCopia(int copia, const QString& archivo) {
    if (Es(tc, "T3") || Es(tc, "LQ")) {
        if (FaltaArchivo(archivo)) return AvisarFalta(archivo);
        QStringList extras{"Empresa='" + CfgTexto(QStringLiteral("Nombre")) + "'"};
        for (const QString& texto : encabezadoT3) extras.append(texto);
        return Imprimir(archivo, extras);
    }
    // Three sub-report slots, the middle one left empty.
    if (libUtil().EstaEnLista(tc, kTiposConDetalle))
        return Imprimir(archivo, {}, {QStringLiteral("RP_CPTESER"), QString(), QStringLiteral("RP_CpteObs")});
    // Compares the caller's untrimmed report and prints nombreReporte rather than the copy's file.
    if (EnLista(reporte, {"RETIGAN", "RETIBR", "RETIVA", "RETSUSS", "STK5CLIENTE"})) return Imprimir(nombreReporte);
    if (EnLista(tcRecortado, {"OPG", "PG"})) {
        // The setting is trimmed and compared without regard to case, so "si" turns the OPGSR
        // sub-report on.
        const bool conSubreporte = Es(CfgTexto(QStringLiteral("ImpresionPagosConSubReporte")).trimmed(), "SI");
        return Imprimir(archivo, {}, {conSubreporte ? QStringLiteral("OPGSR") : QString()});
    }
    if (Es(tc, "OP")) return Imprimir(archivo, {}, {QStringLiteral("opSub")});
    // Copy 1 is ORIGINAL, 2 is DUPLICADO, and 3 or more is TRIPLICADO.
    const QString etiqueta = copia == 1 ? QStringLiteral("ORIGINAL") : copia == 2 ? QStringLiteral("DUPLICADO")
                                                                                  : QStringLiteral("TRIPLICADO");
    // Non-electronic vouchers get the label in the fifth formula slot as Encabezado.
    if (!electronico) return Imprimir(archivo, {QString(), QString(), QString(), "Encabezado = '" + etiqueta + "'"});
    const auto cfg = [](const char* clave) { return CfgTexto(QLatin1String(clave)).trimmed(); };
    // For example "Mitre 123 (2000) Centro - Santa Fe Tel:4400000".
    const QString domicilio = cfg("CALLE") + " " + cfg("NUMERO") + " (" + cfg("CPOSTAL") + ") " + cfg("Localidad") +
                              " - " + cfg("PROVINCIA") + " Tel:" + cfg("TELEFONO");
    // Electronic vouchers reuse the report's formula names for other data. Localidad carries the
    // gross-income number, Direccion the start of activities, Encabezado the address and
    // CodigoPostal the copy label.
    Imprimir(archivo, {"NombreEmpresa='" + razonSocial + "'", "Localidad='Ingresos Brutos: " + cfg("NROINGRESOSBRUTOS") + "'",
                       "Direccion='Inicio de Actividades: " + cfg("INICIOACTIVIDADES") + "'",
                       "Encabezado='" + domicilio + "'", "CodigoPostal='" + etiqueta + "'"});
}

void Impresion::ImprimirFormulario(const QString& formulario) {
    // The file is checked first for every type; a missing one shows a box and prints nothing.
    if (FaltaArchivo(formulario)) return AvisarFalta(formulario);
    if (Es(tc, "T3") || Es(tc, "LQ")) {
        QStringList extras{"Empresa='" + CfgTexto(QStringLiteral("Nombre")) + "'"};
        for (const QString& texto : encabezadoT3) extras.append(texto);
        return Imprimir(formulario, extras);
    }
    if (libUtil().EstaEnLista(tc, kTiposConDetalle))
        return Imprimir(formulario, {}, {QStringLiteral("RP_CPTESER"), QString(), QStringLiteral("RP_CpteObs")});
    // Unlike ImprimirCopia, this tests the resolved nombreReporte, and RETSUSS is not in the list.
    if (EnLista(nombreReporte, {"RETIGAN", "RETIBR", "RETIVA", "STK5CLIENTE"})) return Imprimir(nombreReporte);
    Imprimir(formulario);
}

}  // namespace

QString SegundaFormaReporte(const QString& archivo) {
    // Raises error 5 when the name is shorter than four characters.
    if (archivo.size() < 4) throw vb::VbError(5, QStringLiteral("Invalid procedure call or argument"));
    // Replaces the last four characters, normally ".rpt": "FC-A.rpt" becomes "FC-A2.rpt".
    return archivo.left(archivo.size() - 4) + "2.rpt";
}

void ImprimirComprobante(const QString& tc, const QString& idComprobante, const QString& idComplemento,
                         const QString& reporte, QStringList& orden, QString& seleccion, const QStringList& formulas,
                         int16_t& destino, bool sinFiltroComprobante, const QString& fecha, const QString& formulario,
                         bool& esContable, bool copiaUnica) {
    Impresion p(tc, idComprobante, idComplemento, reporte, orden, seleccion, destino, sinFiltroComprobante);
    const vb::Reporter reportar = [](const vb::VbError& e) {
        return MensajeError(e, {}, QStringLiteral("ImprimirComprobante"));
    };
    // True only when the step list ran to its end; a false result ends the call.
    const auto pasos = [&](const std::vector<vb::Step>& lista) { return vb::RunSteps(lista, reportar).completed(); };

    bool contable = false;
    // Both lookups run as one list; leaving either one ends the call before anything prints.
    if (!pasos({
            [&] {
                contable = gDB().ExisteEnTabla(QStringLiteral("V_TA_CPTE"), tc, QStringLiteral("CODIGO"), nullptr,
                                               ado::adBSTR, CondicionTC("CODIGO", tc) + " AND SISTEMA='CONTABLE'", true);
            },
            [&] {
                p.stock = gDB().ExisteEnTabla(QStringLiteral("V_TA_CPTE"), tc, QStringLiteral("CODIGO"), nullptr,
                                              ado::adBSTR, CondicionTC("CODIGO", tc) + " AND SISTEMA='STOCK'", true);
            },
        }))
        return;
    // esContable works both ways: true on entry forces the accounting path, and taking that path
    // sets it for the caller. NCPE and RN always take it.
    if (contable || EnLista(tc, {"NCPE", "RN"}) || esContable) {
        esContable = true;
        pasos({[&] {
            ImprimirAsientosComprobante(tc, idComprobante, fecha,
                                        Es(formulario, "Asientos con Centro de Costo"));
        }});
        return;
    }

    // The address and caller formulas are added only for non-stock types.
    const bool conHoja = !p.stock;
    if (!pasos({
            // Company data and header.
            [&] {
                QString unidad;
                // Only these types read the business unit, which picks the company name and tax
                // number; others pass an empty unit.
                if (EnLista(tc, {"OT", "PR", "RM", "FC", "NC", "NCFP", "ND", "FP", "NP", "GF", "TK", "TKFC", "CB",
                                 "CBFP", "CBCT", "OPG", "PG", "REC"})) {
                    ado::Recordset rs;
                    QString sql = "Select UNegocio from v_mv_cpte WHERE " + CondicionTC("TC", tc) + " AND IDCOMPROBANTE = " +
                                  Q(idComprobante);
                    gDB().AbrirRecordset(sql, rs);
                    // With no row, or a closed recordset, the unit stays empty.
                    if (rs.State() != ado::adStateClosed && !rs.Bof() && !rs.Eof())
                        unidad = libUtil().ValorNoNulo(rs.value(QStringLiteral("UNegocio"))).toString();
                    gDB().CierraRecordset(rs);
                }
                ObtenerRazonSocialCuit(unidad, p.razonSocial, p.cuit);
            },
            [&] {
                if (!conHoja) return;
                const QString direccion = "Direccion = '" + CfgTexto("CALLE") + " " + CfgTexto("NUMERO") + "  " +
                                          CfgTexto("PISO") + " " + CfgTexto("Departamento") + "'";
                const QString localidad = "Localidad= '" + CfgTexto("LOCALIDAD") + "'";
                const QString postal = "CodigoPostal= '" + CfgTexto("CPOSTAL") + "'";
                const QString telefono = "Telefono= 'Telefono:" + CfgTexto("TELEFONO").trimmed() + "'";
                // IR gets no header formulas, but the T3 address list is still filled.
                if (!Es(tc, "IR")) {
                    p.Formula("NombreEmpresa = '" + p.razonSocial + "'");
                    for (const QString& f : {direccion, localidad, postal, telefono}) p.Formula(f);
                }
                p.encabezadoT3 = {direccion, localidad, postal, telefono};
            },
            [&] {
                // Stock reports, T3 and IR get no tax condition or tax number formulas.
                if (EnLista(reporte.trimmed(), {"STK5", "STK7", "RMC", "STK5CLIENTE"}) || EnLista(tc, {"T3", "IR"}) ||
                    p.stock)
                    return;
                const QString condicion = gDB()
                                              .DatosTabla(QStringLiteral("TA_CONDIVA"), CfgTexto("CONDIVA"),
                                                          QStringLiteral("DESCRIPCION"), QStringLiteral("Codigo"),
                                                          ado::adBSTR, {}, true, false)
                                              .toString();
                p.Formula("Condicion IVA= 'IVA:" + condicion + "'");
                p.Formula("CUIT= 'CUIT:" + p.cuit + "'");
            },
            [&] {
                if (!conHoja) return;
                // The caller's formulas follow the header ones, in their given order.
                for (const QString& f : formulas) p.Formula(f);
            },
            // Print settings and copies.
            [&] {
                QString usuario;
                // PEC takes the print settings of PE.
                ObtieneImpresoraComprobante(Es(tc, "PEC") ? QStringLiteral("PE") : tc, p.letra, p.impresora, p.copias,
                                            p.lineas, p.destinoDefault, usuario);
            },
            [&] {
                // An electronic voucher's copies come from copias_efactura: "2" gives 2, and 0 or
                // an unreadable value falls back to 1. This overrides the count from the settings.
                if (!gDB().ExisteEnTabla(QStringLiteral("V_MV_CPTE_ELECTRONICOS"), tc, QStringLiteral("TC"), nullptr,
                                         ado::adBSTR, " " + CondicionTC("TC", tc) + " AND IDCOMPROBANTE=" + Q(idComprobante), true))
                    return;
                p.copias = AEntero16(libUtil().TextoAMoneda(CfgTexto("copias_efactura")).toDouble());
                if (p.copias == 0) p.copias = 1;
                p.electronico = true;
            },
            [&] {
                // Runs after the electronic rule, so a single-copy request always wins.
                if (copiaUnica) p.copias = 1;
            },
            [&] { p.ReglaStock(); },
            [&] { p.ReglasTipo(); },
            [&] {
                if (!EnLista(tc, {"FC", "FP"})) return;
                vb::Currency efectivo, tarjeta;
                QString descEfectivo, descTarjeta;
                ObtieneMediosCobroAplicados(tc, idComprobante, efectivo, tarjeta, descEfectivo, descTarjeta);
                p.Formula(FormulaPieDePagina(descEfectivo, efectivo, descTarjeta, tarjeta));
            },
            [&] { p.motor.CargarFormulas(p.encabezado, 0); },
            // Destination and printer.
            [&] {
                // -1 means "use the default": Pantalla and Ninguno give the screen. A default that
                // matches nothing, or an unknown one, leaves 0.
                if (destino == -1) {
                    if (Es(p.destinoDefault, "Pantalla") || Es(p.destinoDefault, "Ninguno"))
                        destino = static_cast<int16_t>(p.motor.DestinoPantalla());
                    else if (Es(p.destinoDefault, "Impresora"))
                        destino = static_cast<int16_t>(p.motor.DestinoImpresora());
                    else if (Es(p.destinoDefault, "E-M@ail"))
                        destino = static_cast<int16_t>(p.motor.DestinoCorreo());
                }
                if (destino == -1) destino = 0;
                p.motor.Destino(destino);
            },
            [&] {
                // Only a printer destination sets the printer. The setting "name|complement" is
                // split at the first bar: "Laser 1 | Bandeja 2" gives "Laser 1" and "Bandeja 2".
                if (p.motor.Destino() != p.motor.DestinoImpresora()) return;
                const QString texto = p.impresora.trimmed();
                const qsizetype barra = texto.indexOf(QLatin1Char('|'));
                p.nombreImpresora = (barra < 0 ? texto : texto.left(barra)).trimmed();
                p.complementoImpresora = barra < 0 ? QString() : texto.mid(barra + 1).trimmed();
                p.FijarImpresora();
            },
            [&] {
                // Guarantees at least one pass of the copy loop.
                if (p.copias == 0) p.copias = 1;
            },
        }))
        return;

    // Output.
    const QString& defecto = p.destinoDefault;
    // "Controlador Fiscal:" is compared exactly, letter case included. Both cases still reach
    // FinalizarImpresion.
    if (Es(defecto, "Selectivo") || defecto == QLatin1String("Controlador Fiscal:")) {
        // Nothing is printed.
    } else if (defecto.contains(QLatin1String("Comandera"), Qt::CaseInsensitive)) {
        if (!pasos({[&] {
                if (Es(tc.left(2), "PE"))
                    ModImprimeEnComandera::ImprimeEnComandera(QStringLiteral("PE"), idComprobante, defecto,
                                                              Es(tc, "PECO"), EnLista(tc, {"PEBA", "PEBR"}));
                else
                    ModImprimeEnComandera::ImprimeEnComandera(tc, idComprobante, defecto, false, false);
            }}))
            return;
    } else if (formulario.trimmed().isEmpty() || Es(formulario.trimmed(), "Todos")) {
        QString anterior;
        const int copias = p.copias;
        for (int copia = 1; copia <= copias; ++copia) {
            // Copies past the fourth reuse the fourth file.
            const QString archivo = p.archivos[std::min(copia, 4) - 1];
            if (!pasos({[&] {
                    // The printer is set again before each copy, since each print may change the
                    // engine's active printer.
                    if (p.motor.Destino() == p.motor.DestinoImpresora()) p.FijarImpresora();
                    // T3 and LQ skip the missing-file and duplicate checks below.
                    if (Es(tc, "T3") || Es(tc, "LQ")) return p.ImprimirCopia(copia, archivo);
                    if (FaltaArchivo(archivo)) return AvisarFalta(archivo);
                    // On screen, a copy whose file matches the previous one is not shown again; on
                    // the printer every copy prints.
                    if (p.motor.Destino() == p.motor.DestinoPantalla() && !anterior.isEmpty() && anterior == archivo)
                        return;
                    p.ImprimirCopia(copia, archivo);
                }}))
                return;
            // Updated only when the copy's step list completed, including when its file was
            // missing.
            anterior = archivo;
        }
    } else if (!pasos({[&] { p.ImprimirFormulario(formulario); }})) {
        return;
    }
    // Reached on every path that did not stop early, including Selectivo and the order printer.
    pasos({[&] { p.motor.FinalizarImpresion(30); }});
}

}  // namespace ModGlobal
