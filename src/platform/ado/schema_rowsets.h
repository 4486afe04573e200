#pragma once
// The schema rowsets both engines return (adSchemaTables, adSchemaColumns): their
// columns as SQL Server's provider describes them, and how a criterion matches.
#include "platform/ado/ado.h"

#include <QVector>

namespace ado {

// TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE, TABLE_GUID, DESCRIPTION,
// TABLE_PROPID, DATE_CREATED, DATE_MODIFIED.
QVector<ColumnInfo> TablesRowsetColumns();

// TABLE_CATALOG, TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION,
// COLUMN_HASDEFAULT, COLUMN_DEFAULT, IS_NULLABLE, DATA_TYPE,
// CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE.
QVector<ColumnInfo> ColumnsRowsetColumns();

// An empty criterion matches every value; any other the same name in any case.
bool MatchesCriterion(const QString& wanted, const QString& value);

}  // namespace ado
