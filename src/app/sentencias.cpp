/*
 * Collects column/value pairs and turns them into INSERT and UPDATE texts. AgregarCampoValor fills
 * the shared list gCampos, and so does AgregarCampoSegunTipo, which picks the literal's kind from
 * a recordset column. ArmarSentenciaSQL or ArmarInsertValues then read a pair list and write the
 * statement. Both may reset or empty the list, which decides whether the next pair needs the reset
 * flag.
 */
#include "app/sentencias.h"

#include "app/archivos_datos.h"
#include "app/formatting.h"
#include "data/db_dll.h"
#include "platform/ado/ado.h"
#include "platform/vb/vb_error.h"
#include "shared_library/lib_util.h"

namespace ModGlobal {

ListaCampos gCampos;

namespace {

constexpr long kErrorTipos = 13;  // the platform's "Type mismatch"

// Joins one member of every pair, chosen by pointer to member, with commas. Pairs {a,1},{b,'x'}
// give "a,b" for Campo and "1,'x'" for Valor.
QString UnirCampos(const ListaCampos& campos, QString CampoValor::*miembro) {
    QStringList partes;
    partes.reserve(campos.size());
    for (const CampoValor& c : campos) partes << c.*miembro;
    return partes.join(QLatin1Char(','));
}

QString ColumnasYValores(const ListaCampos& campos) {
    return QStringLiteral("(") + UnirCampos(campos, &CampoValor::Campo) + QStringLiteral(") VALUES (") +
           UnirCampos(campos, &CampoValor::Valor) + QStringLiteral(")");
}

}  // namespace

// The number check runs before anything changes, so a refused value leaves gCampos and the
// caller's text untouched.
void AgregarCampoValor(const QString& campo, QString& valor, const QString& tipo, bool reset) {
    // A number that cannot be read is refused, never written as 0; a blank one is 0.
    if (tipo == QLatin1String("@") && !valor.trimmed().isEmpty() &&
        valor.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0 && !libUtil().EsNumerico(valor))
        throw vb::VbError(kErrorTipos, QStringLiteral("Type mismatch"), QStringLiteral("AgregarCampoValor"));
    // A reset makes a one-element list whose element is filled below, so the new pair is then the
    // only one.
    if (reset) {
        gCampos = ListaCampos(1);
    } else {
        if (gCampos.isEmpty()) throw vb::VbError(9, QStringLiteral("Subscript out of range"));
        gCampos.append(CampoValor{});
    }
    valor.remove(QLatin1Char('\''));
    CampoValor& nuevo = gCampos.last();
    nuevo.Campo = campo;
    // This is checked after the apostrophes are gone, so "'null'" also becomes the keyword Null.
    if (valor.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
        nuevo.Valor = QStringLiteral("Null");
        return;
    }
    nuevo.Valor = DB_Dll::SQLValue(valor, tipo);
}

void ArmarSentenciaSQL(ListaCampos& campos, QStringList& sentencias, const QString& tabla, bool actualizar,
                       QString& condicion, bool mantener) {
    QString sentencia;
    if (actualizar) {
        QStringList pares;
        pares.reserve(campos.size());
        for (const CampoValor& c : campos) pares << c.Campo + QStringLiteral(" = ") + c.Valor;
        // The condition "Id = 5" turns into " WHERE Id = 5", giving "UPDATE T SET a = 1,b = 'x'
        // WHERE Id = 5". A condition holding WHERE anywhere, in any letter case, is kept as it is.
        if (!condicion.contains(QLatin1String("WHERE"), Qt::CaseInsensitive))
            condicion = QStringLiteral(" WHERE ") + condicion;
        sentencia = QStringLiteral("UPDATE ") + tabla + QStringLiteral(" SET ") + pares.join(QLatin1Char(',')) +
                    QLatin1Char(' ') + condicion;
    } else {
        sentencia = QStringLiteral("INSERT INTO ") + tabla + QLatin1Char(' ') + ColumnasYValores(campos);
    }
    sentencias << sentencia << QString();
    if (!mantener) campos = ListaCampos(1);
}

void ArmarInsertValues(QString& sentencia, ListaCampos& campos, bool limpiar) {
    sentencia += ColumnasYValores(campos);
    if (limpiar) campos.clear();
}

void AgregarCampoSegunTipo(ado::Recordset& rs, QString& campo, QString& valor, bool reset) {
    campo.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    const ado::Field& columna = rs.Fields().Item(campo);
    const int tipoColumna = columna.Type();

    QString texto = valor;
    QString tipo = QStringLiteral("'");
    // A blank value in a text column becomes "Null", which AgregarCampoValor turns into the
    // keyword. Columns narrower than 30 go through FormatearCodigo with the column's size, and
    // wider ones are trimmed.
    if (DB_Dll::ADOText(tipoColumna)) {
        if (valor.trimmed().isEmpty())
            texto = QStringLiteral("Null");
        else if (columna.DefinedSize() < 30)
            texto = libUtil().FormatearCodigo(valor, static_cast<int>(columna.DefinedSize()));
        else
            texto = valor.trimmed();
    } else if (DB_Dll::ADONumeric(tipoColumna) || DB_Dll::ADOCurrency(tipoColumna)) {
        // Only numeric and currency columns get type "@", so only they face the number check in
        // AgregarCampoValor. Booleans become a quoted "1" or "0", and an unreadable date becomes
        // Null.
        tipo = QStringLiteral("@");
    } else if (DB_Dll::ADOBoolean(tipoColumna)) {
        texto = TextoABooleano(valor, true) ? QStringLiteral("1") : QStringLiteral("0");
    } else if (DB_Dll::adodate(tipoColumna)) {
        if (!TextoAFecha(valor)) texto = QStringLiteral("Null");
    }
    AgregarCampoValor(campo, texto, tipo, reset);
}

}  // namespace ModGlobal
