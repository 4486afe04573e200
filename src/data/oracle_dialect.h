#pragma once
// The Oracle dialect: statements written for SQL Server rewritten by plain text
// substitution, and transaction scripts cleaned of SQL Server batch syntax and cut
// into statements at their leading keywords. Every search ignores letter case.
#include <QString>

namespace data {

// The Oracle form of a statement or a single word. Raises error 5 on an
// apostrophe without its closing partner or a "top " with nothing after its number.
QString OracleDicc(const QString& valor);

// A script without "SET NOCOUNT", "GO" separators and carriage returns, with the
// transaction statements written "SET TRANSACTION", "COMMIT" and "ROLLBACK".
QString LimpiarScriptOracle(const QString& script);

// The connection's transaction call for a script statement: "SET TRANSACTION"
// begins, "COMMIT" commits and "ROLLBACK" rolls back; "" for any other statement.
// The connection takes its transaction calls as the statements "BEGIN TRANSACTION",
// "COMMIT TRANSACTION" and "ROLLBACK TRANSACTION".
QString TransaccionDeConexion(const QString& sentencia);

// Lowest position, at or after `desde`, at which a statement keyword of the script
// runner begins; -1 when none does.
int PosicionPalabraClave(const QString& texto, int desde);

}  // namespace data
