#pragma once
// How an ADO connection string reaches unixODBC.
//   - "Driver=..." / "DSN=..." / "FileDSN=..." strings go through as written; the
//     user and password given to Open replace the string's UID and PWD.
//   - SQL Server providers ("SQLOLEDB", "SQLNCLI...", "MSOLEDBSQL") become a FreeTDS
//     connection: the server with "\instance" or ",port", database, login,
//     password, TDS 7.4 and UTF-8 as the client character set.
//   - Oracle and Jet providers open through an installed ODBC driver for them;
//     without one the open fails with ADO's provider error.
// Every value this code writes is enclosed in braces so that it cannot add
// attributes of its own. A value holding "}" is refused: the driver manager and
// FreeTDS disagree on how such a value ends, so no quoting carries it safely.
#include "platform/ado/engine.h"

namespace ado::odbc {

enum class Provider { SqlServer, Oracle, Jet, Odbc };

struct OdbcTarget {
    Provider provider = Provider::Odbc;
    QString connectionString;  // for SQLDriverConnect; empty when `failure` is set
    Error failure;             // Number != 0 when the string cannot be opened
};

// The ODBC connection string for Open's settings. `installedDrivers` are the
// driver names that unixODBC knows; only Oracle and Jet strings look at them.
OdbcTarget MapConnectionString(const ConnectionSettings& settings, const QStringList& installedDrivers);

// The provider's name as Error::Source.
QString ProviderSource(Provider provider);

}  // namespace ado::odbc
