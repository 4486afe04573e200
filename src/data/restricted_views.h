#pragma once
// Restricted views: for a user who is not an administrator, the confidential
// tables named in a statement are replaced by their "SS_" views, and the marker
// "@Admin_" (which asks for the real table) is removed.
#include <QString>

namespace data {

// The statement as it reaches the database. Only the statement's own words count
// (ado::tsql::StatementWords): a table name inside a quoted text or a comment is
// neither rewritten nor taken as the statement's. `programa` is the running
// program's name; two pairs of the suite's sibling programs keep the real depot
// and family tables.
QString AplicarVistasRestringidas(const QString& sentencia, bool esAdmin, bool confidencialidad,
                                  const QString& programa);

// The statement with every "@Admin_" marker (any letter case) among its own
// words removed; quoted texts and comments keep theirs.
QString QuitarMarcaAdmin(const QString& sentencia);

}  // namespace data
