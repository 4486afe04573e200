// DB_Dll: the Oracle dialect of the object's connection.
#include "data/db_dll.h"
#include "data/oracle_dialect.h"
#include "shared_library/lib_util.h"

QString DB_Dll::ORACLE_Dicc(const QString& Valor) const {
    // Only a connection string naming ORACLE, in any letter case, gets data::OracleDicc; with any
    // other, Valor comes back unchanged.
    if (!gConnString.contains(QLatin1String("ORACLE"), Qt::CaseInsensitive)) return Valor;
    return data::OracleDicc(Valor);
}

// The statement is cleared in place and also returned, so callers can test the result for
// emptiness and skip it.
QString DB_Dll::DescartaSentenciaOracle(QString& Sentencia) {
    if (Sentencia.contains(QLatin1String("SET NOCOUNT"), Qt::CaseInsensitive) ||
        Sentencia.contains(QLatin1String("IF NOT EXIST"), Qt::CaseInsensitive))
        Sentencia.clear();
    return Sentencia;
}

QString DB_Dll::EjecutaScriptOracle(QString& Script, long& RecordsAffected) {
    Script = data::LimpiarScriptOracle(Script);
    // Each pass runs the slice from the first keyword to the next one (or to the end), then cuts
    // Script at that next keyword. The loop ends when no keyword remains, and text before the
    // first keyword is never run.
    for (int inicio = data::PosicionPalabraClave(Script, 0); inicio >= 0;
         inicio = data::PosicionPalabraClave(Script, 0)) {
        int siguiente = data::PosicionPalabraClave(Script, inicio + 1);
        if (siguiente < 0) siguiente = Script.size();
        QString sentencia = Script.mid(inicio, siguiente - inicio).trimmed();
        if (const QString transaccion = data::TransaccionDeConexion(sentencia); !transaccion.isEmpty()) {
            gCnn.Execute(transaccion, nullptr, -1);
        } else {
            sentencia = ORACLE_Dicc(sentencia);
            if (!DescartaSentenciaOracle(sentencia).trimmed().isEmpty()) {
                long filas = 0;
                gCnn.Execute(sentencia, &filas, -1);
                // Counts add to RecordsAffected, which is not reset here; counts of zero or less
                // are skipped.
                if (filas > 0) RecordsAffected += filas;
            }
        }
        Script = Script.mid(siguiente);
    }
    constexpr long DB_S_NORESULT = 265929;
    // A lone DB_S_NORESULT left in the connection's errors is cleared; any other set of errors
    // stays for the caller.
    if (gCnn.Errors().Count() == 1 && gCnn.Errors().Item(0).Number == DB_S_NORESULT) gCnn.Errors().Clear();
    return {};
}

QString ModGlobal::AdaptarSQLOracle(const QString& sentencia) {
    if (!gDB().gConnString.contains(QLatin1String("oracle"), Qt::CaseInsensitive)) return sentencia;
    if (libUtil().ContarPalabras(sentencia) < 2)
        return sentencia.toUpper() == QLatin1String("LEN") ? QStringLiteral("LENGTH") : sentencia;
    if (!sentencia.contains(QLatin1String("top "), Qt::CaseInsensitive)) return sentencia;
    const int top = sentencia.indexOf(QLatin1String("top"), 0, Qt::CaseInsensitive);
    const QString despues = sentencia.mid(top + 3);
    const int asterisco = despues.indexOf(QLatin1Char('*'));
    if (asterisco < 0) throw vb::VbError(5, QStringLiteral("Invalid procedure call or argument"));
    // Example: "select top 5 * from t" becomes "select  *  from t WHERE ROWNUM <=  5 ". Input of
    // fewer than two words only maps LEN (any case) to LENGTH, and a top with no later * raises
    // error 5.
    return sentencia.left(top) + QStringLiteral(" * ") + despues.mid(asterisco + 1) +
           QStringLiteral(" WHERE ROWNUM <= ") + despues.left(asterisco);
}
