#pragma once
// ModGlobal::SubConsultaLike: a lookup already narrowed to the rows whose key
// column contains (articles: begins with, or contains) the text the operator
// typed in a field. By the kind of table (customers, suppliers, articles,
// contacts, accounts, streets, localities, delivery recipients, e-mail events,
// cattle consignments, any other) it chooses the returned column, a default
// condition, the column list (from the table's definition in the query-definition
// file) and the statement, and runs it through the lookup driver gConsulta().
//
// The typed text reaches the statement only as a quoted SQL literal.
#include <QString>

namespace ModGlobal {

// The row limit of the last call ("TopConsArt"; 1000 when it is not a positive number).
extern int gTopConsArt;

// Runs the lookup of `Tabla` narrowed by `Clave`.
//   Tabla       the table or view; "STK_MA_ARTICULOS" and "V_MA_ARTICULOS" are articles
//   Clave       the typed text; emptied when it is the customers' or suppliers'
//               placeholder title; in article lookups with "UsaConsultaLIKE" its
//               blanks become "%" (unless SoloActivos)
//   Resultado   the chosen row's returned column, trimmed ("" when nothing was
//               chosen); for recipients the code part of the chosen identifier
//   SoloActivos articles with a text: only rows with "SUSPENDIDO = 0", searched by code
//   Condicion   an extra condition without WHERE
//   Sucursal, Auxiliar, Cliente
//               recipients only: the branch part, "" and the client part of the
//               chosen identifier (untouched when nothing was chosen)
// The caller may also read gConsulta().ValorDevuelto afterwards. Failures go to
// ModGlobal::MensajeError under "SubConsultaLike".
void SubConsultaLike(const QString& Tabla, QString& Clave, QString& Resultado, bool SoloActivos,
                     const QString& Condicion, QString& Sucursal, QString& Auxiliar, QString& Cliente);

}  // namespace ModGlobal
