#pragma once
// The ADO stand-in: what the data-access object uses of ADO, and no more.
// Connection, Recordset, Fields/Field and the provider's Errors collection, with
// ADO's own numbers. Which engine serves a connection is decided from its
// connection string (see engine.h); callers never choose.
#include "platform/ado/rows.h"
#include "platform/vb/vb_error.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

namespace ado {

enum DataTypeEnum {
    adEmpty = 0,
    adSmallInt = 2,
    adInteger = 3,
    adSingle = 4,
    adDouble = 5,
    adCurrency = 6,
    adDate = 7,
    adBSTR = 8,
    adBoolean = 11,
    adVariant = 12,
    adDecimal = 14,
    adTinyInt = 16,
    adUnsignedTinyInt = 17,
    adUnsignedSmallInt = 18,
    adBigInt = 20,
    adGUID = 72,
    adBinary = 128,
    adChar = 129,
    adWChar = 130,
    adNumeric = 131,
    adDBDate = 133,
    adDBTimeStamp = 135,
    adVarChar = 200,
    adLongVarChar = 201,
    adVarWChar = 202,
    adLongVarWChar = 203,
    adVarBinary = 204,
    adLongVarBinary = 205,
};

enum ObjectStateEnum { adStateClosed = 0, adStateOpen = 1, adStateConnecting = 2, adStateExecuting = 4, adStateFetching = 8 };
enum CursorTypeEnum { adOpenUnspecified = -1, adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockTypeEnum { adLockUnspecified = -1, adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3, adLockBatchOptimistic = 4 };
enum CursorLocationEnum { adUseServer = 2, adUseClient = 3 };
enum EditModeEnum { adEditNone = 0, adEditInProgress = 1, adEditAdd = 2, adEditDelete = 4 };
enum IsolationLevelEnum {
    adXactUnspecified = -1,
    adXactReadUncommitted = 256,
    adXactBrowse = 256,
    adXactReadCommitted = 4096,
    adXactCursorStability = 4096,
    adXactRepeatableRead = 65536,
    adXactSerializable = 1048576,
};
enum SchemaEnum { adSchemaColumns = 4, adSchemaTables = 20 };
enum PositionEnum { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };

// ADO's "Current Recordset does not support updating" / "not capable" number.
inline constexpr long adErrFeatureNotAvailable = 3251;

// What an error says of an embedded database's file, as the engine found it:
// the file is damaged, the disk under it failed (a read, write, sync or
// truncation the device refused, even where SQLite called the file malformed
// after it), the disk is full, another connection holds the file (busy or
// locked), the system refused something else of its files (a lock, the journal's
// shared-memory index, removing or looking at a file: no failure of the
// device), the file has more than one name (hard links) and is not written, or
// a newer version of the program prepared the database and this one opens
// nothing of it.
enum class FileFailure { None, Damaged, Disk, DiskFull, Held, System, Names, Newer };

// One provider error.
struct Error {
    long Number = 0;        // HRESULT-style number (E_FAIL, DB_E_ERRORSINCOMMAND, ...)
    QString Description;
    QString Source;         // the provider's name
    QString SQLState;
    long NativeError = 0;   // the server's own number (2627, 547, 18456, ...)
    FileFailure Failure = FileFailure::None;  // marked by the embedded engine
    QString File{};     // FileFailure::Names and Newer: the file refused,
    int FileNames = 0;  // and its count of names,
    int Version = 0;    // or the schema version it carries
};

// The provider's error collection of a connection, 0-based as ADO's Errors(0).
class Errors {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    bool isEmpty() const { return items_.isEmpty(); }
    const Error& Item(int index) const;  // raises 3265 when out of range
    const Error& operator[](int index) const { return Item(index); }
    void Clear() { items_.clear(); }
    void Append(const Error& error) { items_.append(error); }
    const QList<Error>& items() const { return items_; }

private:
    QList<Error> items_;
};

// Description of one column of a result.
struct ColumnInfo {
    QString name;
    int type = adVarChar;      // DataTypeEnum
    long definedSize = 0;      // characters for text, bytes otherwise
    int precision = 0;
    int numericScale = 0;
    QString baseTable;         // empty when not a plain column
    QString baseColumn;
    bool isKey = false;
    bool isAutoIncrement = false;
    bool nullable = true;
};

class Recordset;

class Field {
public:
    QString Name() const { return info_.name; }
    int Type() const { return info_.type; }
    long DefinedSize() const { return info_.definedSize; }
    int Precision() const { return info_.precision; }
    int NumericScale() const { return info_.numericScale; }
    long ActualSize() const;
    // Null (an invalid QVariant) for a database NULL. money columns hold
    // vb::Currency, date columns QDateTime, bit columns bool.
    QVariant Value() const;
    // Only on an updatable recordset: starts an edit of the current row (or
    // changes the row being added). Raises 3251 on a read-only recordset.
    void setValue(const QVariant& value);
    const ColumnInfo& info() const { return info_; }

private:
    friend class Recordset;
    Field(Recordset* owner, int index, ColumnInfo info) : owner_(owner), index_(index), info_(std::move(info)) {}
    Recordset* owner_;
    int index_;
    ColumnInfo info_;
};

class Fields {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // By position (0-based) or by name (any letter case); raise 3265 when absent.
    Field& Item(int index);
    Field& Item(const QString& name);
    Field& operator[](int index) { return Item(index); }
    Field& operator[](const QString& name) { return Item(name); }
    int indexOf(const QString& name) const;  // -1 when absent

private:
    friend class Recordset;
    std::vector<Field> items_;  // built once per open, so references stay valid
    mutable QHash<QString, int> byName_;  // lower-case name -> first position, made on the first lookup by name
};

class Engine;
class RowStream;

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the connection. A failure fills Errors (when the provider reports)
    // and raises. Raises 3705 when already open.
    void Open(const QString& connectionString = {}, const QString& userId = {}, const QString& password = {},
              long options = -1);
    // Raises 3704 when not open.
    void Close();
    int State() const;

    QString ConnectionString() const { return connectionString_; }
    void setConnectionString(const QString& s) { connectionString_ = s; }
    int CursorLocation() const { return cursorLocation_; }
    void setCursorLocation(int v) { cursorLocation_ = v; }
    int CommandTimeout() const { return commandTimeout_; }
    void setCommandTimeout(int seconds);
    int ConnectionTimeout() const { return connectionTimeout_; }
    void setConnectionTimeout(int seconds) { connectionTimeout_ = seconds; }
    QString DefaultDatabase() const { return defaultDatabase_; }
    void setDefaultDatabase(const QString& name);
    int IsolationLevel() const { return isolationLevel_; }
    void setIsolationLevel(int level);
    QString Provider() const;
    // Open on the embedded engine, which runs in the program itself.
    bool Embedded() const;

    // Runs a statement or a batch. Returns the recordset of the last result (closed
    // when the statement returns no rows). A failure fills Errors and raises.
    std::shared_ptr<Recordset> Execute(const QString& commandText, long* recordsAffected = nullptr, long options = -1);

    // Schema rowsets: adSchemaTables (20: TABLE_NAME, TABLE_TYPE) and
    // adSchemaColumns (4: TABLE_NAME, COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH).
    // Criteria as ADO's: {catalog, schema, table[, type|column]}; empty entries match all.
    std::shared_ptr<Recordset> OpenSchema(int schema, const QVariantList& criteria = {});

    ado::Errors& Errors() { return errors_; }
    const ado::Errors& Errors() const { return errors_; }

    Engine* engine() const { return engine_.get(); }
    // Grows at every open and close: a reading begun under another number was cut off.
    unsigned long openCount() const { return openCount_; }

private:
    friend class Recordset;
    void requireOpen() const;
    unsigned long openCount_ = 0;
    QString connectionString_;
    int cursorLocation_ = adUseServer;
    int commandTimeout_ = 30;
    int connectionTimeout_ = 15;
    QString defaultDatabase_;
    int isolationLevel_ = adXactReadCommitted;
    ado::Errors errors_;
    std::unique_ptr<Engine> engine_;
};

class Recordset {
public:
    Recordset();
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    // Opens on a statement. A failure fills the connection's Errors and raises.
    // Raises 3705 when already open, 3709 when the connection is not open.
    void Open(const QString& source, Connection* activeConnection, int cursorType = adOpenForwardOnly,
              int lockType = adLockReadOnly, long options = -1);
    // Raises 3704 when closed and 3219 while an edit is pending.
    void Close();
    int State() const { return state_; }
    // Where the cursor of the next open lives (adUseServer, adUseClient); until it
    // is set, the connection's own. A client cursor is static: the whole result is
    // read at the open. Raises 3705 while open.
    int CursorLocation() const;
    void setCursorLocation(int location);

    bool Eof() const;
    bool Bof() const;
    long RecordCount() const;
    long AbsolutePosition() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();      // raises 3021 past the end
    void MovePrevious();  // raises 3021 before the start; 3219 on a forward-only cursor
    void Move(long rows);

    ado::Fields& Fields();
    // Shorthand for Fields().Item(name).Value().
    QVariant value(const QString& name);
    QVariant value(int index);

    // The dynamic optimistic cursor on a single-table SELECT supports these.
    void AddNew();
    void Update();
    void CancelUpdate();
    int EditMode() const { return editMode_; }

    int CursorType() const { return cursorType_; }
    int LockType() const { return lockType_; }
    QString Source() const { return source_; }
    Connection* ActiveConnection() const { return connection_; }

    // Used by Connection::Execute/OpenSchema to hand over a materialised result.
    void attach(Connection* connection, const QString& source, QVector<ColumnInfo> columns,
                Rows rows, int cursorType = adOpenStatic, int lockType = adLockReadOnly);

private:
    // A forward-only read-only recordset on a query reads its rows from the engine
    // as the cursor reaches them, and lets go of the rows the cursor has left
    // behind (MoveFirst runs the query again, as ADO's forward-only cursor does);
    // otherwise it behaves as if the whole result had been read at the open.
    // Reads until row `index` exists or the result ends; true when it exists.
    // A failed read (the connection closed under it included) raises, and the next
    // read runs the query again and passes over the rows already read, so that a
    // retried read neither repeats nor loses a row.
    bool fetchUpTo(long index) const;
    void fetchAll() const;
    void resumeReading() const;

    friend class Field;
    void requireOpen() const;
    void requireCurrent() const;
    QVariant cell(int column) const;
    void setCell(int column, const QVariant& value);
    void rebuildFields();

    Connection* connection_ = nullptr;
    QString source_;
    QString updateTable_;  // the single table of an updatable cursor
    int state_ = adStateClosed;
    int cursorType_ = adOpenForwardOnly;
    int lockType_ = adLockReadOnly;
    int editMode_ = adEditNone;
    QVector<ColumnInfo> columns_;
    mutable Rows rows_;
    mutable std::unique_ptr<RowStream> stream_;  // the rows not read yet; null once all are
    mutable long base_ = 0;                      // rows let go of before rows_[0]
    mutable bool resume_ = false;                // a read failed: the rest is read anew
    mutable unsigned long openCount_ = 0;        // the connection's, when the reading began
    int cursorLocation_ = 0;                     // 0: the connection's
    QVector<QVariant> editRow_;
    QVector<bool> editChanged_;
    long pos_ = 0;  // 0-based; == rows_.size() at EOF; -1 at BOF
    long posBeforeAdd_ = 0;
    ado::Fields fields_;
};

// Parses "key=value;key=value" as ADO does: keys are trimmed and compared without
// regard to case (the returned keys are lower-case, inner blanks kept as written
// are removed: "Database " -> "database"); a value may be enclosed in double
// quotes, single quotes or braces so that it can hold ";".
QMap<QString, QString> ParseConnectionString(const QString& connectionString);
// Encloses a value for a connection string when it holds ";", quotes or braces,
// or leading/trailing blanks, so that a driver reads it back as one value.
QString QuoteConnectionValue(const QString& value);

}  // namespace ado
