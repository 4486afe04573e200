#include "app/tipo_comprobante.h"

#include "data/db_dll.h"
#include "shared_library/lib_util.h"

namespace ModGlobal {

QString CondicionTC(const QString& columna, const QString& tc) {
    return QStringLiteral("LTRIM(RTRIM(") + columna + QStringLiteral(")) = ") +
           DB_Dll::SQLValue(tc.trimmed(), QStringLiteral("'"));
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
