/*
 * Reads a voucher's print settings and the company data for its header.
 * ObtieneImpresoraComprobante runs four steps in order through vb::RunSteps: it fills a blank
 * workstation key, queries that workstation's row, falls back to the default row, and copies the
 * fields. An error in any step is passed to MensajeError. ObtenerRazonSocialCuit looks up the
 * business unit's row first, then fills whatever is still empty from the configuration.
 */
#include "printing/ajustes_impresion.h"

#include "app/archivos_datos.h"
#include "app/configuracion.h"
#include "app/mensaje_error.h"
#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/vb/step_runner.h"
#include "app/tipo_comprobante.h"
#include "shared_library/lib_sistema.h"
#include "shared_library/lib_util.h"

namespace ModGlobal {

namespace {

QString Q(const QString& texto) { return DB_Dll::SQLValue(texto, QStringLiteral("'")); }

QString Texto(ado::Recordset& rs, const QString& campo) { return libUtil().ValorNoNulo(rs.value(campo)).toString(); }

// A closed recordset counts as having no row, as does one positioned at Bof or Eof.
bool HayFila(const ado::Recordset& rs) { return rs.State() != ado::adStateClosed && !rs.Bof() && !rs.Eof(); }

}  // namespace

void ObtieneImpresoraComprobante(const QString& tc, const QString& letra, QString& impresora, int16_t& copias,
                                 int16_t& lineas, QString& destinoDefault, QString& usuario) {
    ado::Recordset rs;
    // Both queries share this prefix and differ only in their USUARIO condition.
    const QString base = "SELECT * FROM TA_CONFIG_IMP_CPTE  with(nolock)  WHERE " + CondicionTC("TC", tc) + " AND LETRA = " + Q(letra);
    const vb::StepResult r = vb::RunSteps(
        {
            [&] {
                if (usuario.trimmed().isEmpty())
                    usuario = libSistema().NombreEquipo() + "|" + libSistema().UsuarioWindows();
            },
            [&] {
                QString sql = base + " AND USUARIO = " + Q(usuario);
                gDB().AbrirRecordset(sql, rs);
            },
            [&] {
                // When the workstation's own row exists, the default row is never queried and rs
                // keeps the row found.
                if (HayFila(rs)) return;
                QString sql = base + " AND USUARIO IS NULL";
                gDB().AbrirRecordset(sql, rs);
            },
            [&] {
                // Without any row, only `impresora` and `copias` are reset.
                if (!HayFila(rs)) {
                    impresora.clear();
                    copias = 0;
                    return;
                }
                impresora = Texto(rs, QStringLiteral("Impresora")).trimmed();
                // Numbers are read as text through ValorNoNulo and then converted, so a Null field
                // takes the same path as a stored value.
                copias = AEntero16(ValorNumerico(Texto(rs, QStringLiteral("CantCopias"))));
                lineas = AEntero16(ValorNumerico(Texto(rs, QStringLiteral("CantLineas"))));
                destinoDefault = Texto(rs, QStringLiteral("DestinoDefault")).trimmed();
            },
        },
        [](const vb::VbError& e) { return MensajeError(e, {}, QStringLiteral("ObtieneImpresoraComprobante")); });
    if (r.completed()) gDB().CierraRecordset(rs);
}

void ObtenerRazonSocialCuit(const QString& unidadNegocio, QString& razonSocial, QString& cuit) {
    if (!unidadNegocio.isEmpty()) {
        ado::Recordset rs;
        // The unit's code is formatted to width 4 before it is searched in the codigo column; a
        // found row is left in rs.
        if (gDB().ExisteEnTabla(QStringLiteral("v_ta_unidadNegocio"), libUtil().FormatearCodigo(unidadNegocio, 4),
                                QStringLiteral("codigo"), &rs, ado::adBSTR, {}, true)) {
            razonSocial = Texto(rs, QStringLiteral("razon_social"));
            cuit = Texto(rs, QStringLiteral("CUIT"));
            // A unit without a tax number of its own gives up its name too, so both values then
            // come from the configuration as a pair.
            if (cuit.isEmpty()) razonSocial.clear();
        }
        // The recordset is closed whether the unit was found or not.
        gDB().CierraRecordset(rs);
    }
    QString aux;
    // Only empty values are filled, so non-empty values the caller passed in are kept when no unit
    // is given.
    if (razonSocial.isEmpty()) razonSocial = Cfg(QStringLiteral("NOMBRE"), aux);
    if (cuit.isEmpty()) cuit = Cfg(QStringLiteral("cuit"), aux);
}

}  // namespace ModGlobal
