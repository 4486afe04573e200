#pragma once
// The version of the schema a database file carries (kSchemaVersion,
// platform/ado/stored_schema.h), as the recovery tool tells it. Throws
// vb::VbError on failure.
#include <QString>

namespace ado::sqlite {

// The schema version that the database `file` carries, which is only read as
// CheckDatabase reads it: 0 for a database of a version that carried none.
int DatabaseSchemaVersion(const QString& file);

// The line that tells it: the version, and whether this tool's is older.
QString SchemaVersionLine(int version);

}  // namespace ado::sqlite
