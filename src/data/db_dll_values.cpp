// DB_Dll: SQL values, type tests, name routines and schema routines.
#include <algorithm>
#include <initializer_list>

#include "data/db_dll.h"
#include "data/sql_text.h"
#include "platform/vb/step_runner.h"
#include "shared_library/lib_util.h"

namespace {

constexpr auto CI = Qt::CaseInsensitive;

// Raises VB error 5, which the name routines below give for a name they cannot split.
[[noreturn]] void argumentoInvalido() { throw vb::VbError(5, QStringLiteral("Invalid procedure call or argument")); }

bool uno(int codigo, std::initializer_list<int> codigos) {
    return std::find(codigos.begin(), codigos.end(), codigo) != codigos.end();
}

// An amount for SQL: "." as decimal point, at most four decimals, no trailing zeros.
QString montoSQL(const QVariant& valor) { return libUtil().TextoAMoneda(valor).toInvariantString(); }

}  // namespace

// Example: Tipo "'" with it's gives 'it''s'. Tipo "@" gives an amount through montoSQL, or 0 for
// Null. Any other Tipo gives the text unquoted, and Null gives NULL except under "@".
QString DB_Dll::SQLValue(const QVariant& Valor, const QString& Tipo) {
    const bool nulo = Valor.isNull();
    if (Tipo == QLatin1String("@")) return nulo ? QStringLiteral("0") : montoSQL(Valor);
    if (nulo) return QStringLiteral("NULL");
    if (Tipo != QLatin1String("'")) return libUtil().TextoDeValor(Valor);
    QString texto = libUtil().TextoDeValor(Valor);
    texto.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + texto + QLatin1Char('\'');
}

// Each test is membership in a fixed list of type codes. A code in none of the lists makes
// adodate, ADOText and ADONumeric false, and ADOComilla then gives an empty string.
bool DB_Dll::adodate(int Qtype) { return uno(Qtype, {7, 133, 134, 135, 137, 64}); }
bool DB_Dll::ADOText(int Qtype) { return uno(Qtype, {8, 129, 130, 200, 201, 202, 203}); }
bool DB_Dll::ADONumeric(int Qtype) { return uno(Qtype, {2, 3, 4, 5, 14, 16, 17, 18, 19, 20, 21, 131}); }
bool DB_Dll::ADOCurrency(int Qtype) { return Qtype == ado::adCurrency; }
bool DB_Dll::ADOBoolean(int Qtype) { return Qtype == ado::adBoolean; }
QString DB_Dll::ADOComilla(int Qtype) { return adodate(Qtype) || ADOText(Qtype) ? QStringLiteral("'") : QString(); }

QString DB_Dll::stSTF(QString& rsName, bool rnPart) {
    // Two or more dots go to StripOwner, which also rewrites rsName: db.dbo.t becomes dbo.t. With
    // one dot, dbo.t gives t when rnPart is set and dbo otherwise. With no dot, rnPart gives the
    // whole name and its absence raises error 5.
    if (rsName.count(QLatin1Char('.')) >= 2) return StripOwner(rsName);
    const int punto = rsName.indexOf(QLatin1Char('.'));
    if (rnPart) return punto < 0 ? rsName : rsName.mid(punto + 1);
    if (punto < 0) argumentoInvalido();
    return rsName.left(punto);
}

QString DB_Dll::AddBrackets(const QString& rObjName) {
    // Only names with a space that are not already bracketed change: Mi tabla becomes [Mi tabla].
    if (rObjName.contains(QLatin1Char(' ')) && !rObjName.startsWith(QLatin1Char('[')))
        return QLatin1Char('[') + rObjName + QLatin1Char(']');
    return rObjName;
}

QString DB_Dll::StripConnect(const QString& rsTblName) {
    const int flecha = rsTblName.indexOf(QLatin1String("->"));
    if (flecha < 0) return rsTblName;
    if (flecha < 1) argumentoInvalido();
    return rsTblName.left(flecha - 1);
}

QString DB_Dll::StripBrackets(const QString& rsObjName) {
    if (!rsObjName.startsWith(QLatin1Char('['))) return rsObjName;
    // [ab] gives ab; a lone [ raises error 5.
    if (rsObjName.size() < 2) argumentoInvalido();
    return rsObjName.mid(1, rsObjName.size() - 2);
}

QString DB_Dll::StripOwner(QString& rsTblName) {
    const int punto = rsTblName.indexOf(QLatin1Char('.'));
    // rsName itself is cut after its first dot, and the same text is returned.
    if (punto >= 0) rsTblName = rsTblName.mid(punto + 1);
    return rsTblName;
}

QString DB_Dll::StripFileName(const QString& rsFileName) {
    // Either separator counts and the last one wins: C:\a\b.txt gives C:\a. No separator gives an
    // empty string.
    const int barra = std::max(rsFileName.lastIndexOf(QLatin1Char('\\')), rsFileName.lastIndexOf(QLatin1Char('/')));
    return barra < 0 ? QString() : rsFileName.left(barra);
}

namespace {

// True at the first row of the schema rowset whose column equals the name
// (trimmed, any letter case).
bool buscarEnEsquema(const std::shared_ptr<ado::Recordset>& rs, const QString& columna, const QString& nombre) {
    if (!rs) throw vb::VbError(91, QStringLiteral("Object variable or With block variable not set"));
    // The walk stops on the first match and leaves the rowset there, unclosed; a null rowset
    // raises error 91.
    for (; !rs->Eof(); rs->MoveNext())
        if (rs->value(columna).toString().trimmed().compare(nombre.trimmed(), CI) == 0) return true;
    return false;
}

int reportarVerificaCampos(const vb::VbError& e) {
    // Both schema checks report through gDB's TratamientoErrores under the name VerificaCampos,
    // whatever object ran them.
    return gDB().TratamientoErrores(e, {}, QStringLiteral("VerificaCampos"));
}

}  // namespace

bool DB_Dll::ExisteTablaDB(const QString& Tabla) {
    bool existe = false;
    std::shared_ptr<ado::Recordset> tablas;
    vb::RunSteps({[&] { tablas = gCnn.OpenSchema(ado::adSchemaTables); },
                  [&] { existe = buscarEnEsquema(tablas, QStringLiteral("TABLE_NAME"), Tabla); }},
                 reportarVerificaCampos);
    return existe;
}

bool DB_Dll::ExisteCampoDB(const QString& Tabla, const QString& Campo) {
    // Under an Oracle provider in gDB every field is taken as present, and nothing is read.
    if (gDB().gProveedor.contains(QLatin1String("ORACLE"), CI)) return true;
    bool existe = false;
    std::shared_ptr<ado::Recordset> columnas;
    vb::RunSteps({[&] {
                      // The restrictions are catalog gDBName and the table name. Schema and column
                      // are left open, so buscarEnEsquema does the name match.
                      columnas = gCnn.OpenSchema(ado::adSchemaColumns, {gDBName, QVariant(), Tabla, QVariant()});
                  },
                  [&] { existe = buscarEnEsquema(columnas, QStringLiteral("COLUMN_NAME"), Campo); }},
                 reportarVerificaCampos);
    return existe;
}

void DB_Dll::AddField(const QString& Tabla, const QString& Campo, const QString& Tipo, bool PermiteNulos,
                      const QVariant& ValorDefault) {
    QString sql;
    vb::RunSteps({[&] {
                      const QString nulos = PermiteNulos ? QStringLiteral(" Null ") : QStringLiteral(" Not Null ");
                      const QString porDefecto = ValorDefault.isValid()
                                                     ? QStringLiteral(" CONSTRAINT DF_") + Tabla.trimmed() +
                                                           QLatin1Char('_') + Campo.trimmed() +
                                                           QStringLiteral(" DEFAULT (") +
                                                           libUtil().TextoDeValor(ValorDefault) + QLatin1Char(')')
                                                     : QString();
                      // Example: Ventas, Nota, int, nulls allowed and default 0 give ALTER TABLE
                      // dbo.Ventas ADD Nota int Null  CONSTRAINT DF_Ventas_Nota DEFAULT (0). An
                      // invalid ValorDefault adds no constraint, and the default goes in as
                      // TextoDeValor writes it.
                      sql = QStringLiteral("ALTER TABLE dbo.") + Tabla + QStringLiteral(" ADD ") + Campo +
                            QLatin1Char(' ') + Tipo + nulos + porDefecto;
                  },
                  [&] {
                      long filas = 0;
                      // EjecutaConsultaSQL shows no box: a failed ALTER is left in gCnn.Errors()
                      // for the caller.
                      EjecutaConsultaSQL(sql, filas);
                  }},
                 [](const vb::VbError& e) { return gDB().TratamientoErrores(e, {}, QStringLiteral("errAddField")); });
}

bool DB_Dll::VerCampoDB(const QString& Tabla, const QString& Campo, bool Agregar, const QString& Tipo,
                        bool PermiteNulos, const QVariant& ValorDefault) {
    // The field is added only when the table exists, the field is missing and Agregar is set; the
    // answer is true in every case.
    if (ExisteTablaDB(Tabla) && !ExisteCampoDB(Tabla, Campo) && Agregar)
        AddField(Tabla, Campo, Tipo, PermiteNulos, ValorDefault);
    return true;
}
