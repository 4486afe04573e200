// DB_Dll: table lookups (existence tests, one column of a row, aggregates).
#include <optional>

#include "data/db_dll.h"
#include "data/sql_text.h"
#include "platform/vb/currency.h"
#include "platform/vb/interaction.h"
#include "platform/vb/step_runner.h"
#include "shared_library/base_danada.h"
#include "shared_library/lib_util.h"
#include "shared_library/vkerr_log.h"

#include <QDateTime>

namespace {

constexpr auto CI = Qt::CaseInsensitive;

enum class Consulta { Existe, ExisteST, Datos };

// How the searched value is compared, by the ADO type code of the value.
QString formaValor(Consulta consulta, const QString& campo, const QString& valor, int tipo, bool usaTrim) {
    // Text values are quoted by SQLValue, which doubles inner quotes: campo Nombre with valor "
    // it's " under Existe gives LTRIM(RTRIM(Nombre)) ='it''s'. ExisteST compares the column
    // untrimmed, Datos trims only when usaTrim is set, and Datos forms end in a space.
    switch (tipo) {
        case ado::adBSTR:
            if (consulta == Consulta::ExisteST)
                return campo + QStringLiteral(" =") + DB_Dll::SQLValue(valor, QStringLiteral("'"));
            if (consulta == Consulta::Datos && !usaTrim)
                return campo + QStringLiteral(" =") + DB_Dll::SQLValue(valor, QStringLiteral("'")) + QLatin1Char(' ');
            return QStringLiteral("LTRIM(RTRIM(") + campo + QStringLiteral(")) =") +
                   DB_Dll::SQLValue(valor.trimmed(), QStringLiteral("'")) +
                   (consulta == Consulta::Datos ? QStringLiteral(" ") : QString());
        // Dates go in unquoted: Datos wraps the trimmed text in # marks, while the existence
        // queries use the trimmed text as it is.
        case ado::adDate:
            if (consulta == Consulta::Datos)
                return campo + QStringLiteral(" = #") + valor.trimmed() + QStringLiteral("# ");
            return campo + QStringLiteral(" = ") + valor.trimmed() + QLatin1Char(' ');
        case ado::adInteger:
        case ado::adSingle:
        case ado::adDouble:
            // The value is read by data::Val and written back by data::NumeroSQL before it joins
            // the comparison. Any other type code appends valor unquoted, exactly as given.
            return campo + QStringLiteral(" = ") + data::NumeroSQL(data::Val(valor));
        default:
            return campo + QStringLiteral(" = ") + valor;
    }
}

// The Abort/Retry/Ignore box of the lookups. A damaged file or a failing disk is
// told in the program's own box, and goes to the error log as the other
// reporters write it there.
int avisoAlOperador(const vb::VbError& e) {
    // The log text is built with OcultarClave applied to the description. It is written here only
    // when BaseDanada::Reportar took the error, and then the answer is Abort with no further box.
    QString registro = VkErrLog::TextoMensaje(e.Number, data::OcultarClave(e.Description));
    if (BaseDanada::Reportar(e, registro)) {
        VkErrLog::Archivo(gDB().RutaLogErrores()).Escribir(
            VkErrLog::Linea(QDateTime::currentDateTime(), QStringLiteral("Aviso al Operador"), registro, vb::vbAbort));
        return vb::vbAbort;
    }
    // Any other error asks the operator, and the button chosen goes back to RunSteps as the
    // answer.
    return vb::MsgBox(data::OcultarClave(e.Description), vb::vbAbortRetryIgnore + vb::vbCritical,
                      QStringLiteral("Aviso al Operador"));
}

// An aggregate as a number: numbers as they are, texts by their leading number, Null 0.
double comoNumero(const QVariant& valor) {
    // A vb::Currency is a user type, so it is matched by meta-type before the switch on built-in
    // ids.
    if (valor.metaType() == QMetaType::fromType<vb::Currency>()) return valor.value<vb::Currency>().toDouble();
    switch (valor.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
            return valor.toDouble();
        default:
            return data::Val(libUtil().TextoDeValor(valor));
    }
}

// Runs an aggregate query on the connection; no row gives an invalid QVariant.
std::optional<QVariant> primerValor(ado::Connection& conexion, const QString& sql, const QString& columna) {
    ado::Recordset rs;
    // The recordset is forward-only and read-only because only the first row is read. Callers turn
    // an empty optional into an invalid QVariant.
    rs.Open(sql, &conexion, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
    if (rs.Eof()) return std::nullopt;
    QVariant valor = rs.value(columna);
    rs.Close();
    return valor;
}

}  // namespace

bool DB_Dll::ExisteEnTabla(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                           ado::Recordset* Lrcs, int Tipodato, const QString& Condicion, bool SoloLectura) {
    return ExisteEnTablaCon(true, Tabla, ValorBuscado, Campo, Lrcs, Tipodato, Condicion, SoloLectura);
}

bool DB_Dll::ExisteEnTablaST(const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                             ado::Recordset* Lrcs, int Tipodato, const QString& Condicion, bool SoloLectura) {
    return ExisteEnTablaCon(false, Tabla, ValorBuscado, Campo, Lrcs, Tipodato, Condicion, SoloLectura);
}

// conVistas: ExisteEnTabla (TOP 1, trimmed comparison, restricted views, Oracle,
// this object's connection); otherwise ExisteEnTablaST (plain query on gDB's connection).
bool DB_Dll::ExisteEnTablaCon(bool conVistas, const QString& Tabla, const QString& ValorBuscado, const QString& Campo,
                              ado::Recordset* Lrcs, int Tipodato, const QString& Condicion, bool SoloLectura) {
    bool resultado = false;
    QString sql;
    ado::Recordset propio;
    // A caller's recordset is used and left open on the found row, so the caller can go on reading
    // or editing it. Without one, a local recordset is opened and closed here.
    ado::Recordset& rs = Lrcs ? *Lrcs : propio;
    ado::Connection& conexion = conVistas ? gCnn : gDB().gCnn;
    const std::vector<vb::Step> pasos = {
        [&] {
            const bool conTrim = Condicion.isEmpty() && conVistas && Tipodato == ado::adBSTR;
            const QString desde = (conVistas ? (conTrim ? QStringLiteral("SELECT TOP 1  * FROM ")
                                                        : QStringLiteral("SELECT TOP 1 * FROM "))
                                             : QStringLiteral("SELECT * FROM ")) +
                                  Tabla;
            // Without Condicion, the row is sought by Campo = ValorBuscado. With one, Campo and
            // ValorBuscado are ignored and Condicion is the whole filter.
            if (Condicion.isEmpty()) {
                sql =
                    desde +
                    (conVistas ? QStringLiteral(" with(nolock)  WHERE ") : QStringLiteral(" with(nolock)   WHERE ")) +
                    formaValor(conVistas ? Consulta::Existe : Consulta::ExisteST, Campo, ValorBuscado, Tipodato, true);
            } else {
                // A Condicion that already holds " WHERE " (any case) is appended after a space,
                // so it may carry its own WHERE. Otherwise a WHERE is added before it.
                sql = desde + (conVistas ? QStringLiteral(" with(nolock) ") : QStringLiteral(" with(nolock)  ")) +
                      (Condicion.contains(QLatin1String(" WHERE "), CI) ? QStringLiteral(" ")
                                                                        : QStringLiteral(" WHERE ")) +
                      Condicion;
            }
        },
        [&] {
            if (conVistas) sql = SS_TSinonimos(sql);
        },
        [&] {
            if (Lrcs) {
                if (Lrcs->State() != ado::adStateClosed) Lrcs->Close();
                // When not read-only, the caller's own cursor and lock types are kept, so an
                // updatable recordset stays updatable.
                Lrcs->Open(sql, &conexion, SoloLectura ? ado::adOpenForwardOnly : Lrcs->CursorType(),
                           SoloLectura ? ado::adLockReadOnly : Lrcs->LockType(), -1);
            } else {
                // The Oracle dialect is applied only on this local-recordset path with views; a
                // caller's recordset gets the text without it.
                propio.Open(conVistas ? ORACLE_Dicc(sql) : sql, &conexion, ado::adOpenForwardOnly, ado::adLockReadOnly,
                            -1);
            }
        },
        [&] { resultado = !rs.Bof(); },
        [&] {
            if (!Lrcs) propio.Close();
        },
    };
    vb::RunSteps(pasos, avisoAlOperador);
    return resultado;
}

QVariant DB_Dll::DatosTabla(const QString& Tabla, const QString& ValorBuscado, const QString& CampoDevuelto,
                            const QString& Campo, int Tipodato, const QString& Condicion, bool UsaTrim,
                            bool IgnoraError) {
    QVariant resultado;
    // With IgnoraError no box is shown: the answer becomes an empty string and 0 goes back to
    // RunSteps.
    const vb::Reporter reportar = [&](const vb::VbError& e) {
        if (!IgnoraError) return avisoAlOperador(e);
        resultado = QString();
        return 0;
    };
    QString sql;
    ado::Recordset rs;
    const vb::StepResult apertura = vb::RunSteps(
        {
            [&] {
                sql = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + QStringLiteral(" with(nolock)  WHERE ") +
                      formaValor(Consulta::Datos, Campo, ValorBuscado, Tipodato, UsaTrim);
                // Condicion is ANDed to the value test, so it narrows the match. A blank or
                // spaces-only Condicion adds nothing.
                if (!Condicion.trimmed().isEmpty()) sql += QStringLiteral(" AND ") + Condicion;
            },
            [&] { AbrirRecordset(sql, rs); },
        },
        reportar);
    // A failed open returns what the reporter left: an empty string with IgnoraError, otherwise an
    // invalid QVariant.
    if (!apertura.completed()) return resultado;
    // A closed connection gives an invalid QVariant, not the empty string.
    if (!gOpenFlag) return {};
    vb::RunSteps(
        {[&] { resultado = rs.Eof() ? QString() : libUtil().TextoDeValor(rs.Fields().Item(CampoDevuelto).Value()); },
         [&] { rs.Close(); }},
        reportar);
    return resultado;
}

QVariant DB_Dll::BuscaMaximo(const QString& QueTabla, const QString& QueCampo, int Tipo, QString* Condicion) {
    // Article codes that begin with "0" are skipped by one more round with a
    // condition on idarticulo; when that cannot remove them (another column),
    // the value of that round is the answer.
    constexpr int kRondas = 2;
    const QString sinCero = QStringLiteral("substring(ltrim(idarticulo),1,1)<>'0'");
    QString condicion = Condicion ? *Condicion : QString();
    QVariant mayor;
    // Example: in V_MA_ARTICULOS with a maximum of "0123", round 2 adds the zero filter. A blank
    // Condicion becomes " substring(...)<>'0'", and "x=1" becomes "x=1 and substring(...)<>'0'". A
    // non-null Condicion receives the widened text.
    for (int ronda = 1;; ++ronda) {
        QString sql = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla;
        if (!condicion.trimmed().isEmpty()) sql += QStringLiteral(" WHERE ") + condicion.trimmed();
        const std::optional<QVariant> valor = primerValor(gCnn, sql, QStringLiteral("MAYOR"));
        // No row from the aggregate gives an invalid QVariant at once, in either round.
        if (!valor) return {};
        mayor = *valor;
        const bool empiezaConCero = QueTabla.compare(QLatin1String("V_MA_ARTICULOS"), CI) == 0 &&
                                    libUtil().TextoDeValor(mayor).trimmed().startsWith(QLatin1Char('0'));
        if (!empiezaConCero || ronda == kRondas) break;
        condicion += (condicion.trimmed().isEmpty() ? QStringLiteral(" ") : QStringLiteral(" and ")) + sinCero;
        if (Condicion) *Condicion = condicion;
    }
    // Dates come back as the database gave them; every other Tipo is turned into a double by
    // comoNumero.
    if (Tipo == ado::adDate) return mayor;
    return comoNumero(mayor);
}

QVariant DB_Dll::BuscaMinimo(const QString& QueTabla, const QString& QueCampo, int Tipo, const QString& Condicion) {
    // Unlike BuscaMaximo there is no date case and no second round: every value goes through
    // comoNumero, whatever Tipo holds.
    QString sql = QStringLiteral("SELECT MIN(") + QueCampo + QStringLiteral(") AS MENOR FROM ") + QueTabla +
                  QStringLiteral("  with(nolock) ");
    if (!Condicion.trimmed().isEmpty()) sql += QStringLiteral(" WHERE ") + Condicion.trimmed();
    const std::optional<QVariant> valor = primerValor(gCnn, sql, QStringLiteral("MENOR"));
    if (!valor) return {};
    return comoNumero(*valor);
}

QVariant DB_Dll::BuscaUltimoCodigo(const QString& QueTabla, const QString& QueCampo, int Tipo,
                                   const QString& Condicion) {
    // Same query as BuscaMaximo's first round, without the article-code round or the date case;
    // Condicion is appended untrimmed.
    QString sql = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla;
    if (!Condicion.trimmed().isEmpty()) sql += QStringLiteral(" WHERE ") + Condicion;
    const std::optional<QVariant> valor = primerValor(gCnn, sql, QStringLiteral("MAYOR"));
    if (!valor) return {};
    return comoNumero(*valor);
}
