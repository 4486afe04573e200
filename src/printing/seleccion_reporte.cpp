/*
 * Resolves which report file prints a voucher and the files of each of its copies. NombreReporte
 * runs a fixed sequence of steps over shared locals: the workstation's own row of the report
 * table, then the plain report name's row, then default files, and finally the business unit's
 * delivery-note form and the electronic-voucher form. Each later step can replace what earlier
 * ones chose. Every path read from the table goes through ObtenerRutaReporte. That function
 * completes bare names with the program folder, falls back on type and purchase-voucher files, and
 * replaces a missing file by the report name's own after warning the operator. File checks go
 * through ExisteReporte so the report engine's letter-case-blind lookup is honoured.
 */
#include "printing/seleccion_reporte.h"

#include "app/archivos_datos.h"
#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "app/tipo_comprobante.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"
#include "shared_library/motor_reportes.h"

#include <QFileInfo>

namespace ModGlobal {

namespace {

// Quotes a text as a single-quoted SQL literal through DB_Dll::SQLValue.
QString Q(const QString& texto) { return DB_Dll::SQLValue(texto, QStringLiteral("'")); }

// A field as text, with a Null field passed through ValorNoNulo first, so callers can trim and
// compare without testing for Null.
QString Texto(ado::Recordset& rs, const QString& campo) { return libUtil().ValorNoNulo(rs.value(campo)).toString(); }

// True only while the recordset is open and positioned on a row; a closed recordset or an empty
// result (BOF or EOF) gives false.
bool HayFila(const ado::Recordset& rs) { return rs.State() != ado::adStateClosed && !rs.Bof() && !rs.Eof(); }

QString ConsultaReportes(const QString& nombre) {
    return "SELECT * FROM TA_REPORTES  with(nolock)  WHERE NOMBRE = " + Q(nombre);
}

// A voucher type belongs to the purchases system when its SISTEMA in V_TA_CPTE, looked up by the
// trimmed code, equals "Compras" in any letter case.
bool EsDeCompras(const QString& tipo) {
    const QString sistema = gDB()
                                .DatosTabla(QStringLiteral("V_TA_CPTE"), tipo.trimmed(), QStringLiteral("SISTEMA"),
                                            QStringLiteral("Codigo"), ado::adBSTR, {}, true)
                                .toString();
    return sistema.compare(QLatin1String("Compras"), Qt::CaseInsensitive) == 0;
}

// A report name made of a voucher type of 2 to 4 characters, "-" and one letter.
bool EsTipoYLetra(const QString& nombre) {
    // Example: "FA-A" (4 characters) and "CBCT-X" (6) match; "LiqOPG" has no "-" before its last
    // letter and does not.
    return nombre.size() >= 4 && nombre.size() <= 6 && nombre.at(nombre.size() - 2) == QLatin1Char('-');
}

// A report file that can be read, its name compared without regard to letter
// case as the report engine finds it (the suite's settings were written for a
// case-blind file system: "liqOPG" names the file liqOPG.rpt or LiqOPG.rpt).
bool ExisteReporte(const QString& ruta) {
    if (ExisteArchivo(ruta)) return true;
    // Quotes are stripped from the path before the report engine resolves it; an empty answer
    // counts as missing.
    const QString nombre = gMotorReportes().RutaReporte(QString(ruta).remove(QLatin1Char('"')));
    return !nombre.isEmpty() && ExisteArchivo(nombre);
}

}  // namespace

QString CarpetaPrograma() { return libUtil().RutaConBarra(vb::AppPath()); }

QString ObtenerRutaReporte(QString& archivo, const QString& nombreReporte) {
    const QString carpeta = CarpetaPrograma();
    const QString porDefecto = carpeta + nombreReporte + ".rpt";
    // Three steps in order: fill an empty name, complete a bare name with folder and extension,
    // then check that the file exists. `archivo` is updated in place and its final value is
    // returned.
    vb::RunStepsIgnoringErrors({
        [&] {
            // A name the table gave is kept as it is; only an empty one is searched for.
            if (!archivo.isEmpty()) return;
            archivo = porDefecto;
            if (ExisteReporte(archivo)) return;
            // A type-and-letter name drops its letter: "FA-A" tries <folder>FA.RPT, and the name
            // is left empty when that file is missing too.
            if (EsTipoYLetra(nombreReporte)) {
                archivo = carpeta + nombreReporte.left(nombreReporte.size() - 2) + ".RPT";
                if (!ExisteReporte(archivo)) archivo.clear();
            } else {
                // Any other name is tested as a purchase voucher type as a whole.
                archivo = EsDeCompras(nombreReporte) ? carpeta + "CpteCompras.RPT" : QString();
            }
            // Still nothing: the part before the first "-" is tried as a purchase type, so "CB-X"
            // gets CpteCompras.RPT when "CB" is a purchases type but CB.RPT is missing.
            if (archivo.isEmpty() && EsDeCompras(nombreReporte.section(QLatin1Char('-'), 0, 0)))
                archivo = carpeta + "CpteCompras.RPT";
        },
        [&] {
            // A name without the .RPT extension (any case) is a bare name in the program folder:
            // "Remito" becomes <folder>Remito.rpt. A name already ending in .rpt is left as it is,
            // whatever folder it names.
            if (!archivo.trimmed().endsWith(QLatin1String(".RPT"), Qt::CaseInsensitive))
                archivo = carpeta + archivo + ".rpt";
        },
        [&] {
            // Last resort: the operator is told which file was missing and the report name's own
            // file is used, even when that one is missing too.
            if (ExisteReporte(archivo)) return;
            vb::MsgBox("No se encuentra el Archivo " + archivo + " (" + nombreReporte + ")" +
                           QString::fromUtf8(" por favor verifique la configuración de Reportes") + "\r\n" +
                           " Se tomara en su lugar el formulario " + porDefecto,
                       vb::vbCritical, QStringLiteral("Aviso al Operador"));
            archivo = porDefecto;
        },
    });
    return archivo;
}

QString NombreReporte(const QString& nombre, const QString& puesto, ArchivosCopias* archivos,
                      const QString& idComprobante) {
    // The voucher type is the part before the first "-" ("FA-A" gives "FA"); a name without "-"
    // has an empty type.
    const QString tipo = nombre.contains(QLatin1Char('-')) ? nombre.section(QLatin1Char('-'), 0, 0) : QString();
    const QString idRecortado = idComprobante.trimmed();
    QString resultado;
    bool electronico = false;
    bool encontrado = false;
    QString buscado;
    ado::Recordset rs;
    QString sql;

    // A row read with every copy's own column; an empty column gives the report
    // name's default file.
    const auto leerFilaPuesto = [&] {
        QString archivo = Texto(rs, QStringLiteral("Archivo"));
        resultado = ObtenerRutaReporte(archivo, nombre);
        if (!archivos) return;
        const char* columnas[] = {"Archivo", "Archivo2", "Archivo3", "Archivo4"};
        for (int i = 0; i < 4; ++i) {
            QString valor = Texto(rs, QLatin1String(columnas[i]));
            (*archivos)[i] = ObtenerRutaReporte(valor, nombre);
        }
    };

    vb::RunSteps(
        {
            [&] {
                electronico = gDB().ExisteEnTabla(QStringLiteral("V_MV_CPTE_ELECTRONICOS"), tipo, QStringLiteral("TC"),
                                                  nullptr, ado::adBSTR,
                                                  " " + CondicionTC("TC", tipo) + " AND IDCOMPROBANTE=" + Q(idRecortado), true);
            },
            [&] {
                // A blank `puesto` first searches the workstation row, e.g.
                // "<computer>|<user>|FA-A"; a given `puesto` makes both lookups use the plain
                // name.
                buscado = puesto.trimmed().isEmpty()
                              ? libSistema().NombreEquipo() + "|" + libSistema().UsuarioWindows() + "|" + nombre
                              : nombre;
            },
            [&] {
                sql = ConsultaReportes(buscado.trimmed());
                gDB().AbrirRecordset(sql, rs);
                if (!HayFila(rs)) return;
                // `encontrado` stops the later lookups from overriding a row already read.
                encontrado = true;
                leerFilaPuesto();
            },
            [&] {
                if (encontrado) return;
                sql = ConsultaReportes(nombre.trimmed());
                gDB().AbrirRecordset(sql, rs);
                if (!HayFila(rs)) return;
                encontrado = true;
                QString archivo = Texto(rs, QStringLiteral("Archivo"));
                resultado = ObtenerRutaReporte(archivo, nombre);
                if (!archivos) return;
                (*archivos)[0] = resultado;
                const char* columnas[] = {"Archivo2", "Archivo3", "Archivo4"};
                // Unlike the workstation row, an empty copy column here repeats the previous
                // copy's file. With Archivo2 empty and Archivo3 "X", copy 2 equals copy 1, copy 3
                // is X's path, and copy 4 equals copy 3.
                for (int i = 1; i < 4; ++i) {
                    QString valor = Texto(rs, QLatin1String(columnas[i - 1]));
                    (*archivos)[i] = valor.isEmpty() ? (*archivos)[i - 1] : ObtenerRutaReporte(valor, nombre);
                }
            },
            [&] {
                if (encontrado) return;
                // LiqOpg has no row of its own: it borrows the first row named "OPG-X" or "PG-X"
                // and reads it like a workstation row.
                if (nombre.compare(QLatin1String("LiqOpg"), Qt::CaseInsensitive) == 0) {
                    sql = QStringLiteral(
                        "SELECT * FROM TA_REPORTES  with(nolock)  WHERE NOMBRE = 'OPG-X' OR NOMBRE = 'PG-X' ");
                    gDB().AbrirRecordset(sql, rs);
                    if (HayFila(rs)) {
                        leerFilaPuesto();
                        return;
                    }
                }
                // No row anywhere: copy 1 and every copy get the report name's default file
                // through ObtenerRutaReporte.
                QString vacio;
                resultado = ObtenerRutaReporte(vacio, nombre);
                if (archivos) archivos->fill(resultado);
            },
            [&] {
                // Delivery notes of type RM whose id ends in "R" may use their business unit's own
                // RM-R.rpt, found after the table's choice and replacing it.
                if (tipo.trimmed().compare(QLatin1String("RM"), Qt::CaseInsensitive) != 0 ||
                    !idComprobante.endsWith(QLatin1Char('R'), Qt::CaseInsensitive))
                    return;
                const QString unidad =
                    gDB()
                        .DatosTabla(QStringLiteral("V_MV_CPTE"), idComprobante, QStringLiteral("UNEGOCIO"),
                                    QStringLiteral("IDCOMPROBANTE"), ado::adBSTR,
                                    " " + ModGlobal::CondicionTC("TC", "RM") + " AND IDCOMPROBANTE=" + Q(idComprobante), true)
                        .toString();
                // A note without a business unit keeps the files chosen so far.
                if (unidad.trimmed().isEmpty()) return;
                ado::Recordset rsUnidad;
                QString sqlUnidad = "SELECT * FROM V_TA_UNIDADNEGOCIO WHERE CODIGO=" +
                                    Q(libUtil().FormatearCodigo(unidad, 4));
                gDB().AbrirRecordset(sqlUnidad, rsUnidad);
                const QString ruta = HayFila(rsUnidad) ? Texto(rsUnidad, QStringLiteral("ruta_reporte")) : QString();
                gDB().CierraRecordset(rsUnidad);
                // A unit with a report folder decides alone. The configured e-invoice folder is
                // not tried for it, even when the unit's folder lacks RM-R.rpt.
                if (!ruta.trimmed().isEmpty()) {
                    const QString carpeta = libUtil().RutaConBarra(ruta.trimmed());
                    if (ExisteReporte(carpeta + "RM-R.rpt") && archivos)
                        archivos->fill(libUtil().RutaConBarra(ruta) + "RM-R.rpt");
                    return;
                }
                // Otherwise the RUTA_FORMULARIOS_EFACTURA setting names the folder. Its RM-R.rpt
                // replaces copy 1 and every copy, but only when the file exists.
                QString aux;
                const QString configurada = Cfg(QStringLiteral("RUTA_FORMULARIOS_EFACTURA"), aux).trimmed();
                const QString archivo = libUtil().RutaConBarra(configurada) + "RM-R.rpt";
                if (configurada.isEmpty() || !ExisteReporte(archivo)) return;
                resultado = archivo;
                if (archivos) archivos->fill(archivo);
            },
            [&] {
                // Runs last, so an electronic voucher's form replaces every earlier choice, the RM
                // one included.
                if (!electronico) return;
                QString carpeta;
                if (!idRecortado.isEmpty()) {
                    ado::Recordset rsUnidad;
                    // The business unit is the one whose point of sale equals the id's first four
                    // characters, trimmed; its folder counts only when usaefc is "1" or "true".
                    QString sqlUnidad = "SELECT * FROM V_TA_UNIDADNEGOCIO WHERE LTRIM(PDV)=" +
                                        Q(idComprobante.left(4).trimmed());
                    gDB().AbrirRecordset(sqlUnidad, rsUnidad);
                    if (HayFila(rsUnidad)) {
                        const QVariant usa = rsUnidad.value(QStringLiteral("usaefc"));
                        const bool usaEfc = usa.toString() == QLatin1String("1") ||
                                            usa.toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                        const QString ruta = Texto(rsUnidad, QStringLiteral("ruta_reporte")).trimmed();
                        if (usaEfc && !ruta.isEmpty()) carpeta = ruta;
                    }
                    gDB().CierraRecordset(rsUnidad);
                }
                if (carpeta.isEmpty()) {
                    QString aux;
                    carpeta = Cfg(QStringLiteral("RUTA_FORMULARIOS_EFACTURA"), aux).trimmed();
                }
                if (carpeta.isEmpty()) return;
                // The electronic form is the report name prefixed with "e": "FA-A" in folder F
                // gives F's path plus "eFA-A.RPT". ObtenerRutaReporte keeps it when it exists, and
                // otherwise warns and falls back on the report name's own file.
                resultado = libUtil().RutaConBarra(carpeta) + "e" + nombre + ".RPT";
                resultado = ObtenerRutaReporte(resultado, nombre);
                if (archivos) archivos->fill(resultado);
            },
        },
        [](const vb::VbError& e) { return MensajeError(e, {}, QStringLiteral("NombreReporte$")); });
    // Closed once here, after the steps, whichever lookup left it open.
    gDB().CierraRecordset(rs);
    return resultado;
}

}  // namespace ModGlobal
