#include "app/tipo_comprobante.h"

#include "data/db_dll.h"
#include "shared_library/lib_util.h"

#include <QStringList>

namespace ModGlobal {

QString CondicionTC(const QString& columna, const QString& tc) {
    const QString recortado = tc.trimmed();
    QStringList formas;
    for (qsizetype ancho = recortado.size(); formas.isEmpty() || ancho <= 4; ++ancho)
        formas << DB_Dll::SQLValue(recortado.rightJustified(ancho, QLatin1Char(' ')), QStringLiteral("'"));
    return columna + QStringLiteral(" IN (") + formas.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString SeleccionTC(const QString& campo, const QString& tc) {
    const QString recortado = tc.trimmed();
    const QString alineado = libUtil().FormatearCodigo(recortado, 4);
    const auto igual = [&](const QString& valor) {
        return campo + QStringLiteral(" = '") + valor + QLatin1Char('\'');
    };
    if (alineado == recortado) return igual(recortado);
    return QLatin1Char('(') + igual(recortado) + QStringLiteral(" OR ") + igual(alineado) + QLatin1Char(')');
}

}  // namespace ModGlobal
