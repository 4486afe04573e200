/*
 * Reads the schema version stored in a database file through a ReadingHandle run inside
 * readSteadily, and turns a version into a line that flags one newer than this tool's
 * kSchemaVersion.
 */
#include "platform/db_tool/schema_version.h"

#include "platform/db_tool/reading_handle.h"
#include "platform/ado/stored_schema.h"
#include "platform/sqlite/sqlite_schema_upgrade.h"

namespace ado::sqlite {

int DatabaseSchemaVersion(const QString& file) {
    return recovery::readSteadily(file, [&] {
        const recovery::ReadingHandle h(file);
        const int version = StoredSchemaVersion(h.db());
        h.requireUnchanged();
        return version;
    });
}

QString SchemaVersionLine(int version) {
    QString line = QStringLiteral("schema version %1").arg(version);
    // Only a strictly greater version gets the note; a version equal to kSchemaVersion reads as
    // the bare line.
    if (version > kSchemaVersion)
        line += QStringLiteral(" (a newer version of the program prepared it; this tool knows version %1 and older)")
                    .arg(kSchemaVersion);
    return line;
}

}  // namespace ado::sqlite
