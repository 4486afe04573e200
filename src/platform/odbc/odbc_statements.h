#pragma once
// Statement texts of the ODBC engine: the INSERT and UPDATE of an updatable
// recordset's row (values always go as parameters, never into the text), the
// quoting of names, and the table of a plain single-table SELECT.
#include "platform/ado/ado.h"

namespace ado::odbc {

// `quote` is the driver's identifier quote ("\"" for most, "[" for SQL Server's
// brackets); a blank one leaves names as they are.
QString QuoteIdentifier(const QString& name, const QString& quote);
// "dbo.T", "[dbo].[T]" or "T": each part unquoted and quoted again.
QString QuoteTableName(const QString& table, const QString& quote);
// The last part of a table name, unquoted ("[dbo].[T]" -> "T").
QString PlainTableName(const QString& table);

// The table of "SELECT [TOP n] ... FROM table [alias] [WITH (hints)] [WHERE ...] [ORDER BY ...]",
// as written; empty for joins, unions, several tables, derived tables and anything else.
QString SingleSourceTable(const QString& select);

struct RowStatement {
    QString sql;                  // empty when there is nothing to write
    QVector<QVariant> values;     // the parameters, in order
    QVector<ColumnInfo> columns;  // the column each parameter is written to or compared with
    QVector<int> readBack;        // recordset columns of the row the statement selects back
    bool locatable = true;        // false: no column can single out the row to update
};

// INSERT of the assigned columns. With `selectIdentity` (SQL Server) and an
// identity column in the recordset, the statement also selects the stored row.
RowStatement BuildInsert(const QString& table, const QVector<ColumnInfo>& columns, const QVector<QVariant>& values,
                         const QVector<bool>& assigned, const QString& quote, bool selectIdentity);

// UPDATE of the changed columns of one row, found by its primary key when the
// recordset holds every key column (`keyColumns`, any letter case), otherwise
// by every original value that can be compared. Without any such column the
// statement stays empty and `locatable` is false.
RowStatement BuildUpdate(const QString& table, const QVector<ColumnInfo>& columns, const QVector<QVariant>& original,
                         const QVector<QVariant>& values, const QVector<bool>& changed, const QStringList& keyColumns,
                         const QString& quote);

}  // namespace ado::odbc
