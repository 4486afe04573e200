// DB_Dll: recordsets and statements, with the recovery of a lost connection.
#include "data/db_dll.h"
#include "data/restricted_views.h"
#include "data/sql_text.h"
#include "platform/tsql/tsql_lexer.h"
#include "platform/vb/interaction.h"
#include "platform/vb/regional.h"
#include "platform/vb/step_runner.h"
#include "shared_library/base_danada.h"

namespace {

constexpr auto CI = Qt::CaseInsensitive;

// A lost connection: the connection found closed (3709), or a provider failure
// (E_FAIL) that the provider tells as a failure of the link itself (a connection
// exception, SQL state class "08"), with the provider's errors in the
// collection. A database file that failed under a read is no lost connection:
// closing and reopening it mends nothing, and closing it writes into the file.
bool esConexionPerdida(const vb::VbError& e, const ado::Errors& errores) {
    if (errores.isEmpty()) return false;
    if (e.Number == vb::adErrInvalidConnection) return true;
    if (e.Number != vb::E_FAIL) return false;
    for (const ado::Error& error : errores.items())
        if (error.SQLState.startsWith(QLatin1String("08"))) return true;
    return false;
}

QString mensajeConexionPerdida() {
    const QString crlf = QStringLiteral("\r\n");
    return crlf + crlf + crlf + QStringLiteral("Se perdio la conexion con la base de datos ") + gDB().gDBName + crlf +
           QStringLiteral(" Servidor ") + gDB().gServidor + crlf + crlf +
           QStringLiteral("Elija SI para reintentar conectarse") + crlf +
           QStringLiteral("Elija NO para cerrar la aplicacion") + crlf + crlf + crlf;
}

}  // namespace

void DB_Dll::AbrirRecordset(QString& SentenciaSQL, ado::Recordset& Lrcs, ado::Connection* Conexionactiva,
                            int CursorType, int LockType, long Options, bool ConvOracle) {
    int reintentos = 1;  // one automatic re-run per call after a reconnection
    ado::Connection* conexion = Conexionactiva ? Conexionactiva : &gCnn;
    const std::vector<vb::Step> pasos = {
        [&] { CierraRecordset(Lrcs); },
        [&] { SentenciaSQL = SS_TSinonimos(SentenciaSQL); },
        [&] {
            const bool oracle = ConvOracle && gCnn.ConnectionString().indexOf(QLatin1String("ORACLE"), 1, CI) >= 0;
            Lrcs.Open(oracle ? ORACLE_Dicc(SentenciaSQL) : SentenciaSQL, conexion, CursorType, LockType, Options);
        },
    };
    vb::RunSteps(pasos, [&](const vb::VbError& e) -> int {
        // While boxes are held a save runs in its transaction on this connection,
        // and the transaction was lost with it: a new connection would run the
        // rest of the save outside any transaction. The loss is the save's error.
        if (esConexionPerdida(e, gCnn.Errors()) && !vb::BoxesHeld()) {
            ReintentaConectar();
            if (!gOpenFlag) ReintentaConectar();
            while (!gOpenFlag) {
                if (vb::MsgBox(mensajeConexionPerdida(), vb::vbYesNo + vb::vbCritical,
                               QStringLiteral("AVISO AL OPERADOR")) == vb::vbYes) {
                    ReintentaConectar();
                    continue;
                }
                // Only the operator ends the program. A question answered
                // unseen (after damage was told) leaves this open failed, the
                // recordset closed; the next reading asks again.
                if (!vb::LastBoxShown()) return 0;
                vb::End();
            }
            if (++reintentos < 3) return vb::vbRetry;
        }
        return TratamientoErrores(e, {}, QStringLiteral("AbrirRecordset"));
    });
}

void DB_Dll::EjecutaConsultaSQL(QString& SentenciaSQL, long& RecordsAffected, std::shared_ptr<ado::Recordset>* Lrcs) {
    EjecutarSentencia(SentenciaSQL, RecordsAffected, Lrcs, false);
}

void DB_Dll::EjecutaConsultaRSQL(QString& SentenciaSQL, long& RecordsAffected, std::shared_ptr<ado::Recordset>* Lrcs) {
    EjecutarSentencia(SentenciaSQL, RecordsAffected, Lrcs, true);
}

// Failures stay in gCnn.Errors() for the caller, truncations (8152) included,
// and so does a statement that could not be sent because the connection is closed.
void DB_Dll::EjecutarSentencia(QString& SentenciaSQL, long& RecordsAffected, std::shared_ptr<ado::Recordset>* Lrcs,
                               bool MuestraErrores) {
    // Whether the statement handles a transaction and whether the restricted views
    // apply is told by its own words, not by what its quoted texts or comments hold.
    const QString codigo = ado::tsql::StatementWords(SentenciaSQL);
    const bool transaccion = codigo.contains(QLatin1String("TRANS"), CI);
    const bool cerrada = gCnn.State() != ado::adStateOpen;
    try {
        const bool conMarca = codigo.contains(QLatin1String("@Admin_"), CI);
        const bool recreaObjetos = codigo.contains(QLatin1String("DROP"), CI) &&
                                   codigo.contains(QLatin1String("CREATE"), CI) &&
                                   !codigo.contains(QLatin1String("DELETE"), CI);
        SentenciaSQL = recreaObjetos && !conMarca ? SS_TSinonimos(SentenciaSQL) : data::QuitarMarcaAdmin(SentenciaSQL);
        if (gCnn.ConnectionString().contains(QLatin1String("ORACLE"), CI)) {
            EjecutaScriptOracle(SentenciaSQL, RecordsAffected);
            return;
        }
        std::shared_ptr<ado::Recordset> resultado = gCnn.Execute(SentenciaSQL, &RecordsAffected, -1);
        if (Lrcs) *Lrcs = std::move(resultado);
    } catch (...) {
        const vb::VbError e = vb::CurrentError();
        // The provider reports nothing for a closed connection: the statement that
        // never ran is told in the collection, never taken for done. What the
        // collection held came from an earlier statement.
        if (cerrada) {
            ado::Errors& errores = gCnn.Errors();
            errores.Clear();
            ado::Error error;
            error.Number = e.Number;
            error.Description = e.Description;
            error.Source = e.Source;
            errores.Append(error);
        }
        const bool silencioso = e.Number == vb::E_FAIL || e.Number == vb::DB_E_INTEGRITYVIOLATION ||
                                e.Number == vb::DB_E_NOTABLE || e.Number == vb::DB_E_ERRORSINCOMMAND;
        if (MuestraErrores && !silencioso && !transaccion && !BaseDanada::Reportar(e))
            vb::MsgBox(data::OcultarClave(e.Description), vb::vbCritical, QStringLiteral("Aviso al operador!!!"));
    }
}

void DB_Dll::CierraRecordset(ado::Recordset& LrcsTemp) {
    vb::RunSteps({[&] {
                     if (LrcsTemp.State() != ado::adStateClosed) LrcsTemp.Close();
                 }},
                 [&](const vb::VbError& e) -> int {
                     if (e.Number == vb::adErrIllegalOperation) {  // an edit is pending: cancel it and close
                         vb::RunStepsIgnoringErrors({[&] { LrcsTemp.CancelUpdate(); },
                                                     [&] {
                                                         if (LrcsTemp.State() != ado::adStateClosed) LrcsTemp.Close();
                                                     }});
                         return 0;
                     }
                     return TratamientoErrores(e, {}, QStringLiteral("CierraRecordset"));
                 });
}

QString DB_Dll::SS_TSinonimos(const QString& Sentencia) const {
    return data::AplicarVistasRestringidas(Sentencia, gEsAdmin, ModGlobal::gConfidencialidad, vb::AppExeName());
}
