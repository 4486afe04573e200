/*
 * Describes the columns of two schema rowsets, tables and columns, as lists of ColumnInfo with ADO
 * types and defined sizes, and tests a restriction value against a name. The order of each list
 * gives the fields' ordinals.
 */
#include "platform/ado/schema_rowsets.h"

namespace ado {
namespace {

// Only the name, type and defined size are set; every other ColumnInfo member keeps its default.
ColumnInfo column(const char* name, int type, long size) {
    ColumnInfo c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.definedSize = size;
    return c;
}

}  // namespace

// Nine columns; code that reads them by ordinal depends on this order.
QVector<ColumnInfo> TablesRowsetColumns() {
    return {column("TABLE_CATALOG", adVarWChar, 128), column("TABLE_SCHEMA", adVarWChar, 128),
            column("TABLE_NAME", adVarWChar, 128),    column("TABLE_TYPE", adVarWChar, 32),
            column("TABLE_GUID", adGUID, 16),         column("DESCRIPTION", adVarWChar, 255),
            column("TABLE_PROPID", adInteger, 4),     column("DATE_CREATED", adDBTimeStamp, 16),
            column("DATE_MODIFIED", adDBTimeStamp, 16)};
}

QVector<ColumnInfo> ColumnsRowsetColumns() {
    return {column("TABLE_CATALOG", adVarWChar, 128), column("TABLE_SCHEMA", adVarWChar, 128),
            column("TABLE_NAME", adVarWChar, 128),    column("COLUMN_NAME", adVarWChar, 128),
            column("ORDINAL_POSITION", adInteger, 4), column("COLUMN_HASDEFAULT", adBoolean, 2),
            column("COLUMN_DEFAULT", adVarWChar, 4000), column("IS_NULLABLE", adBoolean, 2),
            column("DATA_TYPE", adUnsignedSmallInt, 2), column("CHARACTER_MAXIMUM_LENGTH", adInteger, 4),
            column("NUMERIC_PRECISION", adUnsignedSmallInt, 2), column("NUMERIC_SCALE", adSmallInt, 2)};
}

// An empty criterion matches any value; otherwise the whole text must be equal ignoring case, so
// "dbo" matches "DBO" but not "dbo2".
bool MatchesCriterion(const QString& wanted, const QString& value) {
    return wanted.isEmpty() || wanted.compare(value, Qt::CaseInsensitive) == 0;
}

}  // namespace ado
