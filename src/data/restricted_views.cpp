#include "data/restricted_views.h"

#include "platform/tsql/tsql_lexer.h"

#include <QStringList>

namespace data {
namespace {

const QString kMarca = QStringLiteral("@Admin_");

struct Grupo {
    const char* tabla;
    const char* vista;
    QStringList programasExentos;  // sibling programs that read the real table
};

// Confidential tables and their views, in the order they are applied.
const QList<Grupo>& grupos() {
    static const QList<Grupo> lista = {
        {"MA_CUENTAS", "SS_MA_CUENTAS", {}},
        {"V_TA_DEPOSITO", "SS_V_TA_DEPOSITO", {QStringLiteral("FichaStock"), QStringLiteral("InformeStock")}},
        {"MV_ASIENTOS", "SS_MV_ASIENTOS", {}},
        {"V_TA_FAMILIAS", "SS_V_TA_FAMILIAS", {QStringLiteral("ListaPrecios"), QStringLiteral("ActualizaPrecios")}},
        {"V_TA_CAJAS", "SS_V_TA_CAJAS", {}},
        {"AC_CUENTASDIARIO", "SS_AC_CUENTASDIARIO", {}},
        {"AC_CUENTASDIARIO_CCOSTO", "SS_AC_CUENTAS_DIARIO_CCOSTO", {}},
    };
    return lista;
}

// Where a name is rewritten: the character before it and the one after it.
struct Contexto {
    QChar antes;
    QChar despues;
};
const Contexto kContextos[] = {
    {QLatin1Char(' '), QLatin1Char(' ')}, {QLatin1Char('('), QLatin1Char(' ')}, {QLatin1Char(' '), QLatin1Char('.')},
    {QLatin1Char('('), QLatin1Char('.')}, {QLatin1Char(','), QLatin1Char('.')},
};

// Replaces every occurrence of `de` (any letter case) among the statement's own
// words, left to right and without overlap, by `a`, in the statement and in its
// words alike, which keep the same positions.
void Reemplazar(QString& sentencia, QString& codigo, const QString& de, const QString& a) {
    for (qsizetype p = codigo.indexOf(de, 0, Qt::CaseInsensitive); p >= 0;
         p = codigo.indexOf(de, p + a.size(), Qt::CaseInsensitive)) {
        sentencia.replace(p, de.size(), a);
        codigo.replace(p, de.size(), a);
    }
}

}  // namespace

QString QuitarMarcaAdmin(const QString& sentencia) {
    // Only a marker among the statement's own words is one: the same letters in
    // a quoted text are a value and stay.
    const QString codigo = ado::tsql::StatementWords(sentencia);
    QString out = sentencia;
    for (qsizetype p = codigo.lastIndexOf(kMarca, -1, Qt::CaseInsensitive); p >= 0;
         p = p == 0 ? -1 : codigo.lastIndexOf(kMarca, p - 1, Qt::CaseInsensitive))
        out.remove(p, kMarca.size());
    return out;
}

QString AplicarVistasRestringidas(const QString& sentencia, bool esAdmin, bool confidencialidad,
                                  const QString& programa) {
    if (esAdmin) return QuitarMarcaAdmin(sentencia);
    // Which tables a statement reads is told by its own words: quoted texts and
    // comments (what an operator typed among them) neither name nor hide a table.
    QString codigo = ado::tsql::StatementWords(sentencia);
    if (!confidencialidad && codigo.contains(QLatin1String("MV_ASIENTOS"), Qt::CaseInsensitive))
        return QuitarMarcaAdmin(sentencia);

    QString out = sentencia;
    for (const Grupo& g : grupos()) {
        if (g.programasExentos.contains(programa, Qt::CaseInsensitive)) continue;
        const QString tabla = QString::fromLatin1(g.tabla);
        const QString vista = QString::fromLatin1(g.vista);
        for (const Contexto& c : kContextos) Reemplazar(out, codigo, c.antes + tabla + c.despues, c.antes + vista + c.despues);
        if (tabla == QLatin1String("MA_CUENTAS")) {
            Reemplazar(out, codigo, QLatin1Char('{') + tabla + QLatin1Char('.'), QLatin1Char('{') + vista + QLatin1Char('.'));
            Reemplazar(out, codigo, kMarca + tabla, tabla);
        }
    }
    return QuitarMarcaAdmin(out);
}

}  // namespace data
