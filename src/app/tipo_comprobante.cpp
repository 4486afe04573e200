/*
 * Builds SQL conditions and report selections that match a voucher type in every padded form
 * FormasTC lists, either as an IN list of quoted literals or as an OR chain.
 */
#include "app/tipo_comprobante.h"

#include "data/db_dll.h"

namespace ModGlobal {

namespace {

// "OPG" gives "OPG", " OPG", tab+"OPG", no-break space+"OPG", "OPG"+tab and "OPG"+no-break space.
// "OP" also gets the forms with two fillers, and a code of 4 or more characters gives only itself.
QStringList FormasTC(const QString& tc) {
    const QString recortado = tc.trimmed();
    QStringList formas{recortado};
    for (const QChar relleno : {QChar(u' '), QChar(u'\t'), QChar(0xA0)})
        for (qsizetype ancho = recortado.size() + 1; ancho <= 4; ++ancho)
            formas << recortado.rightJustified(ancho, relleno);
    if (recortado.size() < 4) formas << recortado + QChar(u'\t') << recortado + QChar(0xA0);
    return formas;
}

}  // namespace

QString CondicionTC(const QString& columna, const QString& tc) { return CondicionTC(columna, QStringList{tc}); }

QString CondicionTC(const QString& columna, const QStringList& tipos) {
    QStringList valores;
    for (const QString& tc : tipos)
        for (const QString& forma : FormasTC(tc)) valores << DB_Dll::SQLValue(forma, QStringLiteral("'"));
    valores.removeDuplicates();
    return columna + QStringLiteral(" IN (") + valores.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString SeleccionTC(const QString& campo, const QString& tc) {
    QStringList igualdades;
    for (const QString& forma : FormasTC(tc)) igualdades << campo + QStringLiteral(" = '") + forma + QLatin1Char('\'');
    // Only a trimmed code of 4 or more characters yields a single form.
    if (igualdades.size() == 1) return igualdades.first();
    return QLatin1Char('(') + igualdades.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

}  // namespace ModGlobal
