#include "data/restricted_views.h"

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

}  // namespace

QString QuitarMarcaAdmin(const QString& sentencia) {
    QString out = sentencia;
    return out.remove(kMarca, Qt::CaseInsensitive);
}

QString AplicarVistasRestringidas(const QString& sentencia, bool esAdmin, bool confidencialidad,
                                  const QString& programa) {
    if (esAdmin) return QuitarMarcaAdmin(sentencia);
    if (!confidencialidad && sentencia.contains(QLatin1String("MV_ASIENTOS"), Qt::CaseInsensitive))
        return QuitarMarcaAdmin(sentencia);

    QString out = sentencia;
    for (const Grupo& g : grupos()) {
        if (g.programasExentos.contains(programa, Qt::CaseInsensitive)) continue;
        const QString tabla = QString::fromLatin1(g.tabla);
        const QString vista = QString::fromLatin1(g.vista);
        for (const Contexto& c : kContextos)
            out.replace(c.antes + tabla + c.despues, c.antes + vista + c.despues, Qt::CaseInsensitive);
        if (tabla == QLatin1String("MA_CUENTAS")) {
            out.replace(QLatin1Char('{') + tabla + QLatin1Char('.'), QLatin1Char('{') + vista + QLatin1Char('.'),
                        Qt::CaseInsensitive);
            out.replace(kMarca + tabla, tabla, Qt::CaseInsensitive);
        }
    }
    return QuitarMarcaAdmin(out);
}

}  // namespace data
