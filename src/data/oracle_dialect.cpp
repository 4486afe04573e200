/*
 * Rewrites SQL Server statement text into Oracle syntax through a fixed sequence of
 * case-insensitive text substitutions. Numbered helpers handle row limits, date literals,
 * empty-text comparisons and date styles. OracleDicc applies the helpers and the simpler
 * replacements in an order that later steps rely on. A text of fewer than two words is only
 * renamed from LEN to LENGTH. The remaining functions clean transaction scripts, map script
 * statements to the connection's transaction calls, and find where the next statement keyword
 * starts.
 */
#include "data/oracle_dialect.h"

#include <QStringList>

#include "data/sql_text.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_util.h"

namespace data {
namespace {

constexpr auto CI = Qt::CaseInsensitive;

// Error 5 is raised both for a "top" with nothing after its number and for an unclosed apostrophe.
[[noreturn]] void argumentoInvalido() { throw vb::VbError(5, QStringLiteral("Invalid procedure call or argument")); }

// Rewriting 1: "TOP n" becomes a ROWNUM condition behind the existing one and
// before GROUP BY or ORDER BY.
QString limiteDeFilas(const QString& valor) {
    // "SELECT TOP 10 A FROM T WHERE X=1 ORDER BY A" gives n "10" and the limit " AND ROWNUM <=
    // 10". It becomes "SELECT  A FROM T WHERE X=1 … AND ROWNUM <= 10  ORDER BY A", with extra
    // blanks.
    if (!valor.contains(QLatin1String("top "), CI)) return valor;
    const int top = valor.indexOf(QLatin1String("top"), 0, CI);
    const QString antes = valor.left(top);
    const QString despues = valor.mid(top + 3).trimmed();
    const int blanco = despues.indexOf(QLatin1Char(' '));
    // A number with no blank after it means there is no body to limit.
    if (blanco < 0) argumentoInvalido();
    const QString n = despues.left(blanco);
    QString cuerpo = despues.mid(blanco + 1);

    QString grupo, orden;
    // GROUP BY takes precedence: ORDER BY is only looked for when there is no GROUP BY. Taken to
    // the end of the text, grupo also carries any ORDER BY that follows it.
    if (const int g = valor.indexOf(QLatin1String(" GROUP BY "), 0, CI); g >= 0)
        grupo = valor.mid(g);
    else if (const int o = valor.indexOf(QLatin1String("ORDER BY "), 0, CI); o >= 0)
        orden = valor.mid(o);
    const QString limite = (valor.contains(QLatin1String(" WHERE "), CI) ? QStringLiteral(" AND ROWNUM <= ")
                                                                         : QStringLiteral(" WHERE ROWNUM <= ")) +
                           n;
    // The clauses are removed from the body so that they reappear only after the ROWNUM condition.
    for (const QString& clausula : {grupo.trimmed(), orden.trimmed()})
        if (!clausula.isEmpty()) cuerpo.replace(clausula, QStringLiteral(" "), CI);
    return antes + QLatin1Char(' ') + cuerpo + QLatin1Char(' ') + limite + QLatin1Char(' ') + grupo + QLatin1Char(' ') +
           orden;
}

// Rewriting 4: quoted dates become TO_DATE calls, never nested.
QString fechas(QString s) {
    QStringList literales;
    // Each search resumes after the closing apostrophe, so every quoted text is taken as its own
    // pair. Only the distinct ones that LeerFecha accepts are kept.
    for (int abre = s.indexOf(QLatin1Char('\'')); abre >= 0;) {
        const int cierra = s.indexOf(QLatin1Char('\''), abre + 1);
        if (cierra < 0) argumentoInvalido();
        const QString literal = s.mid(abre + 1, cierra - abre - 1);
        if (LeerFecha(literal) && !literales.contains(literal)) literales << literal;
        abre = s.indexOf(QLatin1Char('\''), cierra + 1);
    }
    for (const QString& literal : literales) {
        // Every accepted literal is rewritten in the day/month/year form that the format mask
        // names.
        const QString fecha = LeerFecha(literal)->toString(QStringLiteral("dd/MM/yyyy"));
        s.replace(QLatin1Char('\'') + literal + QLatin1Char('\''),
                  QStringLiteral("TO_DATE('") + fecha + QStringLiteral("','DD/MM/YYYY')"));
    }
    // A literal already inside TO_DATE('x','DD/MM/YYYY') is rewritten as well, into
    // TO_DATE(TO_DATE('x','DD/MM/YYYY'),'DD/MM/YYYY'). This loop folds that back into a single
    // call.
    while (s.contains(QLatin1String("TO_DATE(TO_DATE("), CI)) {
        s.replace(QLatin1String("TO_DATE(TO_DATE("), QLatin1String("TO_DATE("), CI);
        s.replace(QLatin1String("'DD/MM/YYYY'),'DD/MM/YYYY')"), QLatin1String("'DD/MM/YYYY')"), CI);
    }
    return s;
}

// Rewriting 7: comparisons with the empty text behind WHERE become IS NULL.
QString textosVacios(const QString& s) {
    // Only text after the first "WHERE " is changed. "WHERE A = ''" becomes "WHERE A  IS NULL ".
    const int where = s.indexOf(QLatin1String("WHERE "), 0, CI);
    if (where < 0) return s;
    QString resto = s.mid(where);
    resto.replace(QLatin1String("= ''"), QLatin1String(" IS NULL "), CI);
    resto.replace(QLatin1String("=''"), QLatin1String(" IS NULL "), CI);
    return s.left(where) + resto;
}

// Rewriting 8: the date style 103 of a TO_CHAR call becomes its format text.
QString estiloFecha(QString s) {
    // A 103 counts only when the nearest "(" before it opens a TO_CHAR call. This works because
    // OracleDicc first turns CONVERT(NVARCHAR, into TO_CHAR(, so CONVERT(NVARCHAR,D,103) ends as
    // TO_CHAR(D,'DD/MM/YYYY').
    for (int p = s.indexOf(QLatin1String("103")); p >= 0; p = s.indexOf(QLatin1String("103"), p + 3)) {
        const int parentesis = s.lastIndexOf(QLatin1Char('('), p);
        if (parentesis >= 7 && s.mid(parentesis - 7, 8).toUpper() == QLatin1String("TO_CHAR("))
            s.replace(p, 3, QStringLiteral("'DD/MM/YYYY'"));
    }
    return s;
}

// Keywords whose positions mark where the script runner cuts statements. The trailing blanks keep,
// for example, "DROP" inside a longer word from matching.
const QStringList& palabrasClave() {
    static const QStringList lista = {
        QStringLiteral("INSERT "),         QStringLiteral("DELETE "),  QStringLiteral("UPDATE "),
        QStringLiteral("CREATE "),         QStringLiteral("DROP "),    QStringLiteral("ALTER "),
        QStringLiteral("SET TRANSACTION"), QStringLiteral("COMMIT"),   QStringLiteral("ROLLBACK"),
        QStringLiteral("IF NOT EXIST"),    QStringLiteral("IF EXIST"), QStringLiteral("GRANT "),
    };
    return lista;
}

}  // namespace

QString OracleDicc(const QString& valor) {
    if (libUtil().ContarPalabras(valor) < 2)
        return valor.toUpper() == QLatin1String("LEN") ? QStringLiteral("LENGTH") : valor;

    QString s = limiteDeFilas(valor);
    // Matches " LEN(" followed by zero to four blanks before the parenthesis.
    for (int blancos = 0; blancos <= 4; ++blancos)
        s.replace(QStringLiteral(" LEN") + QString(blancos, QLatin1Char(' ')) + QLatin1Char('('),
                  QStringLiteral(" LENGTH("), CI);
    // SQL Server bracketed names become Oracle quoted identifiers.
    s.replace(QLatin1Char('['), QLatin1Char('"')).replace(QLatin1Char(']'), QLatin1Char('"'));
    s = fechas(s);
    s.replace(QLatin1String("Charindex"), QLatin1String("InStr"), CI);
    s.replace(QLatin1String("CONVERT(NVARCHAR,"), QLatin1String("TO_CHAR("), CI);
    s.replace(QLatin1String("CONVERT(INT,"), QLatin1String("TO_NUMBER("), CI);
    s = textosVacios(s);
    s = estiloFecha(s);
    s.replace(QLatin1String("SUBSTRING("), QLatin1String("SUBSTR("), CI);
    s.replace(QLatin1String("ISNULL("), QLatin1String("NVL("), CI);
    return s;
}

QString LimpiarScriptOracle(const QString& script) {
    QString s = script;
    s.remove(QLatin1String("SET NOCOUNT ON"), CI);
    s.remove(QLatin1String("SET NOCOUNT OFF"), CI);
    // The GO separators are removed first, and only then are the remaining carriage returns turned
    // into blanks; line feeds stay.
    s.replace(QLatin1String(" GO "), QLatin1String(" "), CI);
    s.replace(QLatin1String("\r\nGO "), QLatin1String(" "), CI);
    s.replace(QLatin1String("\r\nGO\r\n"), QLatin1String(" "), CI);
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    const std::pair<const char*, const char*> transacciones[] = {
        {"BEGIN TRANSACTION", "SET TRANSACTION"}, {"BEGIN TRANS", "SET TRANSACTION"},
        {"COMMIT TRANSACTION", "COMMIT"},         {"COMMIT TRANS", "COMMIT"},
        {"ROLLBACK TRANSACTION", "ROLLBACK"},     {"ROLLBACK TRANS", "ROLLBACK"},
    };
    // Longer forms come first. With "BEGIN TRANS" first, "BEGIN TRANSACTION" would turn into "SET
    // TRANSACTIONACTION".
    for (const auto& [de, a] : transacciones) s.replace(QLatin1String(de), QLatin1String(a), CI);
    return s;
}

QString TransaccionDeConexion(const QString& sentencia) {
    const std::pair<const char*, const char*> llamadas[] = {{"SET TRANSACTION", "BEGIN TRANSACTION"},
                                                            {"COMMIT", "COMMIT TRANSACTION"},
                                                            {"ROLLBACK", "ROLLBACK TRANSACTION"}};
    for (const auto& [sentenciaScript, llamada] : llamadas)
        if (sentencia.compare(QLatin1String(sentenciaScript), CI) == 0) return QString::fromLatin1(llamada);
    return {};
}

int PosicionPalabraClave(const QString& texto, int desde) {
    int menor = -1;
    for (const QString& palabra : palabrasClave()) {
        const int p = texto.indexOf(palabra, desde, CI);
        // Keeps the smallest position among all keywords found.
        if (p >= 0 && (menor < 0 || p < menor)) menor = p;
    }
    return menor;
}

}  // namespace data
