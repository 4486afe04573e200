// The ODBC engine: unixODBC with the driver that the connection string names
// (FreeTDS for the suite's SQL Server strings). Statements and batches go to the
// server unchanged. Every diagnostic record of every call is read, and a record
// of the error class makes the operation a failure even when the driver
// reported success with information.
#include "platform/ado/engine.h"
#include "platform/odbc/odbc_connection_string.h"
#include "platform/ado/engine_notices.h"
#include "platform/odbc/odbc_diagnostics.h"
#include "platform/odbc/odbc_engine.h"
#include "platform/odbc/seams.h"
#include "platform/odbc/odbc_statements.h"
#include "platform/odbc/odbc_types.h"
#include "platform/ado/schema_rowsets.h"
#include "platform/ado/provider_errors.h"
#include "platform/ado/stored_schema.h"

#include <QHash>
#include <algorithm>
#include <optional>
#include <vector>

namespace ado {
namespace odbc {
namespace {

// Reads records 1, 2, … until SQLGetDiagRec stops succeeding, which ends the list after its last
// record. The SQLSTATE needs five characters and a terminator, hence the six-byte buffer.
QList<DiagRecord> readDiagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    QList<DiagRecord> out;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        QByteArray message(1024, '\0');
        SQLSMALLINT length = 0;
        const auto read = [&] {
            return SQLGetDiagRec(type, handle, i, state, &native, reinterpret_cast<SQLCHAR*>(message.data()),
                                 static_cast<SQLSMALLINT>(message.size()), &length);
        };
        SQLRETURN rc = read();
        // A message longer than the buffer is read again with room for its full length plus the
        // terminator, so long server messages are not cut at 1024 bytes.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= message.size()) {
            message.resize(length + 1);
            rc = read();
        }
        if (!SQL_SUCCEEDED(rc)) break;
        // The clamp keeps the cut inside the buffer even if the length reported is negative or
        // still larger than the buffer.
        message.truncate(std::clamp<qsizetype>(length, 0, message.size() - 1));
        out.append({QString::fromLatin1(reinterpret_cast<const char*>(state), 5), static_cast<long>(native),
                    QString::fromUtf8(message)});
    }
    return out;
}

// Owns one statement handle and frees it on leaving scope, including when raise throws; it cannot
// be copied, so the handle is freed once.
struct StatementHandle {
    SQLHSTMT h = SQL_NULL_HSTMT;
    StatementHandle() = default;
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;
    ~StatementHandle() {
        if (h != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
};

// The records of one operation, over all the calls it makes.
struct Call {
    QList<DiagRecord> records;
    bool failed = false;  // a call returned SQL_ERROR or an invalid handle
};

// SQL_SUCCESS_WITH_INFO and SQL_NO_DATA records are read too, so warnings and errors reported with
// success are kept. An invalid handle has no records to read. The code is returned so a call can
// be wrapped inline.
SQLRETURN note(Call& call, SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle) {
    if (rc == SQL_ERROR || rc == SQL_INVALID_HANDLE) call.failed = true;
    if (rc != SQL_SUCCESS && rc != SQL_INVALID_HANDLE) call.records += readDiagnostics(type, handle);
    return rc;
}

// Maps ADO isolation levels to ODBC ones. Any other value returns nullopt, and setIsolationLevel
// then leaves the connection as it is.
std::optional<SQLULEN> isolationOf(int level) {
    switch (level) {
    case adXactReadUncommitted:
        return SQL_TXN_READ_UNCOMMITTED;
    case adXactReadCommitted:
        return SQL_TXN_READ_COMMITTED;
    case adXactRepeatableRead:
        return SQL_TXN_REPEATABLE_READ;
    case adXactSerializable:
        return SQL_TXN_SERIALIZABLE;
    default:
        return std::nullopt;  // unspecified: the server's own
    }
}

class OdbcEngine : public Engine {
public:
    OdbcEngine() = default;
    OdbcEngine(const OdbcEngine&) = delete;
    OdbcEngine& operator=(const OdbcEngine&) = delete;
    // Closing here frees the connection and environment handles whatever state the engine is left
    // in.
    ~OdbcEngine() override { close(); }

    QString providerName() const override { return ProviderSource(provider_); }
    bool isOpen() const override { return connected_; }
    void setCommandTimeout(int seconds) override { commandTimeout_ = seconds; }

    void open(const ConnectionSettings& settings, Errors& errors) override;
    void close() override;
    void setIsolationLevel(int level, Errors& errors) override;
    void setDefaultDatabase(const QString& name, Errors& errors) override;
    ExecOutcome execute(const QString& sql, Errors& errors) override {
        // A plain statement binds nothing, but run needs a vector it can bind from.
        std::vector<Param> none;
        return run(sql, none, errors);
    }
    ResultSet openSchema(int schema, const QVariantList& criteria, Errors& errors) override;
    QVector<QVariant> insertRow(const RowChange& row, Errors& errors) override;
    void updateRow(const RowChange& row, const QVector<QVariant>& original, Errors& errors) override;

private:
    [[noreturn]] void raise(const Call& call, Phase phase, Errors& errors);
    // Both checks are needed: a driver may return success with info and still carry an error-class
    // record.
    void finish(const Call& call, Errors& errors) {
        if (call.failed || HasFailure(call.records)) raise(call, Phase::Statement, errors);
    }
    // Every direct raise goes through here, so the notices see it as they see driver failures.
    [[noreturn]] void raiseError(const Error& error, Errors& errors) {
        ado::detail::NoteEngineError(error.NativeError, error.Description);
        errors.Append(error);
        RaiseFirst(errors);
    }
    [[noreturn]] void raiseError(const ServerError& error, Errors& errors) {
        raiseError(EntryOf(error, providerName()), errors);
    }
    bool connectionDead() const;
    bool hasTable(const QString& name, Errors& errors);
    void keepSchemaVersion(Errors& errors);
    void requireOpen(Errors& errors);
    QStringList installedDrivers() const;
    QString info(SQLUSMALLINT what) const;
    void allocate(StatementHandle& st, Call& call, Errors& errors);
    ExecOutcome run(const QString& sql, std::vector<Param>& params, Errors& errors);
    void collect(SQLHSTMT st, SQLRETURN rc, const QString& sql, ExecOutcome& out, Call& call);
    ResultSet fetch(SQLHSTMT st, SQLSMALLINT count, const QString& sql, Call& call);
    std::vector<Param> paramsOf(const RowStatement& statement, Errors& errors);
    QStringList primaryKeys(const QString& table);

    Provider provider_ = Provider::Odbc;
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    bool sqlServer_ = false;
    bool sqliteDriver_ = false;
    // The identifier quote used when building row statements; "[" on SQL Server, otherwise what
    // the driver reports.
    QString quote_;
    // Seconds; open replaces it with the settings' value.
    int commandTimeout_ = 30;
    QHash<QString, QStringList> keys_;  // primary key columns by lower-case table name
};

void OdbcEngine::raise(const Call& call, Phase phase, Errors& errors) {
    // Whether the link is dead is asked only for a statement failure; a failed connect has no link
    // to ask about.
    FailureContext context{phase, sqliteDriver_, phase == Phase::Statement && connectionDead()};
    QList<DiagRecord> records = call.records;
    // When the driver failed without an error record, a made-up one is added so that Errors is
    // never left empty: 08S01 when the link is gone, which FailureNumber turns into E_FAIL,
    // otherwise HY000.
    if (!HasFailure(records))
        records.append(context.connectionDead
                           ? DiagRecord{QStringLiteral("08S01"), 0, QStringLiteral("Communication link failure")}
                           : DiagRecord{QStringLiteral("HY000"), 0,
                                        QStringLiteral("The ODBC driver reported a failure without describing it.")});
    AppendFailure(errors, records, context, providerName());
    RaiseFirst(errors);
}

bool OdbcEngine::connectionDead() const {
    // A failing attribute query counts as a live link.
    if (!connected_) return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN rc = SQLGetConnectAttr(dbc_, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return SQL_SUCCEEDED(rc) && dead == SQL_CD_TRUE;
}

void OdbcEngine::requireOpen(Errors& errors) {
    if (connected_) return;
    // Operations on a closed engine fail with ADO's invalid-connection error and SQLSTATE 08003,
    // before any handle is used.
    raiseError(EntryOf({vb::adErrInvalidConnection, 0, QStringLiteral("08003"),
                        QStringLiteral("The connection cannot be used to perform this operation. It is either "
                                       "closed or invalid in this context.")},
                       QStringLiteral("ADODB.Connection")),
               errors);
}

QStringList OdbcEngine::installedDrivers() const {
    QStringList out;
    SQLCHAR name[256];
    SQLCHAR attributes[1024];
    SQLSMALLINT nameLength = 0, attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The first call starts the list and later ones continue it, until the driver manager stops
    // succeeding; the attribute text is read but not used.
    while (SQL_SUCCEEDED(SQLDrivers(env_, direction, name, sizeof name, &nameLength, attributes, sizeof attributes,
                                    &attributesLength))) {
        out << QString::fromUtf8(reinterpret_cast<const char*>(name));
        direction = SQL_FETCH_NEXT;
    }
    return out;
}

QString OdbcEngine::info(SQLUSMALLINT what) const {
    char buffer[256] = {};
    SQLSMALLINT length = 0;
    // An empty string on failure, so the name checks in open then match nothing.
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc_, what, buffer, sizeof buffer, &length))) return {};
    return QString::fromUtf8(buffer);
}

void OdbcEngine::open(const ConnectionSettings& settings, Errors& errors) {
    // Any earlier connection is dropped first, so a second open does not leak handles.
    close();
    commandTimeout_ = settings.commandTimeout;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
        // Reset so that close does not try to free a handle that was never allocated.
        env_ = SQL_NULL_HENV;
        raiseError(ServerError{vb::E_FAIL, 0, QStringLiteral("HY001"),
                                QStringLiteral("The ODBC driver manager could not be started.")},
                   errors);
    }
    // ODBC 3 behaviour must be declared on the environment before a connection handle is allocated
    // from it.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    // Needs the environment allocated above, since the driver list is read through it.
    const OdbcTarget target = MapConnectionString(settings, installedDrivers());
    provider_ = target.provider;
    // A string that cannot be built fails before any connection handle exists; close frees the
    // environment first.
    if (target.failure.Number != 0) {
        close();
        raiseError(target.failure, errors);
    }

    Call call;
    // An allocation failure is described by the environment handle's records, hence
    // SQL_HANDLE_ENV.
    if (!SQL_SUCCEEDED(note(call, SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), SQL_HANDLE_ENV, env_))) {
        dbc_ = SQL_NULL_HDBC;
        close();
        raise(call, Phase::Connect, errors);
    }
    // A login time-out is set only when positive; otherwise the driver's own default applies.
    if (settings.connectionTimeout > 0)
        SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(settings.connectionTimeout)), 0);
    QByteArray text = target.connectionString.toUtf8();
    const SQLRETURN rc = note(call,
                              SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, nullptr,
                                               0, nullptr, SQL_DRIVER_NOPROMPT),
                              SQL_HANDLE_DBC, dbc_);
    // Cleared right after the call, so the copy of the string does not keep the password in
    // memory.
    text.fill('\0');  // it may hold the password
    // A connect that reported success with an error-class record is treated as failed as well.
    if (!SQL_SUCCEEDED(rc) || HasFailure(call.records)) {
        close();
        raise(call, Phase::Connect, errors);
    }
    // Set before the setup statements below, which go through requireOpen.
    connected_ = true;
    // Server and driver are told apart by name substrings; these flags choose the quoting,
    // XACT_ABORT and SQLite's constraint code.
    sqlServer_ = info(SQL_DBMS_NAME).contains(QLatin1String("SQL Server"), Qt::CaseInsensitive);
    sqliteDriver_ = info(SQL_DRIVER_NAME).contains(QLatin1String("sqlite"), Qt::CaseInsensitive);
    // Brackets quote names on SQL Server whatever the session's QUOTED_IDENTIFIER.
    quote_ = sqlServer_ ? QStringLiteral("[") : info(SQL_IDENTIFIER_QUOTE_CHAR).trimmed();
    try {
        // A failing statement of a batch then ends the batch and rolls back its
        // transaction, so that a script can never leave half a transaction.
        if (sqlServer_) execute(QStringLiteral("SET XACT_ABORT ON"), errors);
        // Only a level other than read committed is set on the connection.
        if (settings.isolationLevel != adXactReadCommitted) setIsolationLevel(settings.isolationLevel, errors);
        keepSchemaVersion(errors);
    } catch (...) {
        close();
        throw;
    }
}

bool OdbcEngine::hasTable(const QString& name, Errors& errors) {
    // Position 2 of the criteria is TABLE_NAME; openSchema keeps exact matches only, so any row
    // means the table exists.
    return !openSchema(adSchemaTables, {QVariant(), QVariant(), name}, errors).rows.isEmpty();
}

// The suite's database (it holds the ledger, MV_ASIENTOS) carries the version
// of the schema this program keeps there (kSchemaVersion) in a table of the
// program's own, MVPAGOS_VERSION, of one column, Version; its highest row
// counts. One of a higher version than this program's is refused before
// anything is written to it. One of a lower version, or without the table (the
// versions before made none), gets this version's number in one transaction,
// the table made where it is missing, and the number read again inside it: a
// newer version that made the table or raised the number meanwhile is refused
// as well, the transaction rolled back. A login that may not make or write it
// leaves the database as it was and uses it all the same, since nothing this
// version keeps there depends on the number; so does one that may not read it.
void OdbcEngine::keepSchemaVersion(Errors& errors) {
    static const QString table = QStringLiteral("MVPAGOS_VERSION");
    if (!hasTable(QStringLiteral("MV_ASIENTOS"), errors)) return;
    // Errors of the version statements are collected here and dropped; the caller's Errors receive
    // only a refusal.
    Errors passed;
    const auto stored = [&] {
        // MAX over an empty table gives NULL, and a missing row gives an invalid value; both read
        // as 0.
        return execute(QStringLiteral("SELECT MAX(Version) FROM ") + table, passed).result.rows.value(0).value(0).toInt();
    };
    // The database name is read before close, which drops the connection it comes from; the engine
    // is left closed when the refusal is raised.
    const auto refuseNewer = [&](int version) {
        if (version <= kSchemaVersion) return;
        const QString database = info(SQL_DATABASE_NAME);
        close();
        ServerError newer{vb::E_FAIL, 0, QStringLiteral("08001"),
                          QStringLiteral("The database \"%1\" was prepared by a newer version of the program: its schema "
                                         "is version %2 (%3), and this program knows version %4 and older. Nothing was "
                                         "written to it. Update the program on this workstation.")
                              .arg(database)
                              .arg(version)
                              .arg(table)
                              .arg(kSchemaVersion),
                          false, FileFailure::Newer, database};
        newer.version = version;
        raiseError(newer, errors);
    };
    // A failing table query here raises to the caller through `errors`.
    const bool made = hasTable(table, errors);
    int version = 0;
    try {
        if (made) version = stored();
    } catch (const vb::VbError&) {
        return;  // a login that may not read it
    }
    refuseNewer(version);
    // Equal to this program's version: nothing to write.
    if (version == kSchemaVersion) return;
    // The hook, when one is installed, runs between the read and the transaction below; a null
    // pointer means none.
    if (const Seams* s = seams.load(std::memory_order_acquire)) s->versionRead(version);
    int found = 0;
    bool kept = false;
    try {
        execute(QStringLiteral("BEGIN TRANSACTION"), passed);
        if (!made) execute(QStringLiteral("CREATE TABLE %1 (Version int NOT NULL)").arg(table), passed);
        // Lower rows go first, so after the insert the table holds this version plus any higher
        // row another program wrote.
        execute(QStringLiteral("DELETE FROM %1 WHERE Version < %2").arg(table).arg(kSchemaVersion), passed);
        found = stored();
        // A higher number found inside the transaction skips the insert and commit; `kept` stays
        // false, so the rollback and refusal below follow.
        if (found <= kSchemaVersion) {
            execute(QStringLiteral("INSERT INTO %1 (Version) VALUES (%2)").arg(table).arg(kSchemaVersion), passed);
            execute(QStringLiteral("COMMIT TRANSACTION"), passed);
            // Set only after COMMIT succeeded; any failure before it leaves the path to rollback.
            kept = true;
        }
    } catch (const vb::VbError&) {
    }
    if (kept) return;
    // A server that ended the transaction at the failure has none to roll back.
    try {
        execute(QStringLiteral("ROLLBACK TRANSACTION"), passed);
    } catch (const vb::VbError&) {
    }
    // When the transaction failed before the second read, `found` is still 0 and passes this
    // check; the read below then decides.
    refuseNewer(found);
    // The transaction failed (a table made meanwhile, a login that may not
    // write it): what the database says now decides.
    int now = 0;
    try {
        // Read again outside the transaction, so a number another program committed meanwhile is
        // seen.
        if (hasTable(table, passed)) now = stored();
    } catch (const vb::VbError&) {
    }
    refuseNewer(now);
}

void OdbcEngine::close() {
    if (dbc_ != SQL_NULL_HDBC) {
        // The connection is disconnected before its handle is freed, and its handle is freed
        // before the environment's. Both are reset to null, so a second close frees nothing.
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        dbc_ = SQL_NULL_HDBC;
    }
    if (env_ != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
        env_ = SQL_NULL_HENV;
    }
    connected_ = false;
    sqlServer_ = false;
    sqliteDriver_ = false;
    keys_.clear();
}

void OdbcEngine::setIsolationLevel(int level, Errors& errors) {
    const auto odbcLevel = isolationOf(level);
    // A closed engine or a level with no ODBC match leaves things as they are, without raising.
    if (!connected_ || !odbcLevel) return;
    Call call;
    note(call, SQLSetConnectAttr(dbc_, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(*odbcLevel), 0),
         SQL_HANDLE_DBC, dbc_);
    finish(call, errors);
}

void OdbcEngine::setDefaultDatabase(const QString& name, Errors& errors) {
    const QString wanted = name.trimmed();
    if (!connected_ || wanted.isEmpty()) return;
    char current[256] = {};
    SQLINTEGER length = 0;
    // Case-insensitive match with the current catalog skips the attribute call when nothing would
    // change.
    if (SQL_SUCCEEDED(SQLGetConnectAttr(dbc_, SQL_ATTR_CURRENT_CATALOG, current, sizeof current, &length)) &&
        wanted.compare(QString::fromUtf8(current), Qt::CaseInsensitive) == 0)
        return;
    QByteArray text = wanted.toUtf8();
    Call call;
    // The length is the UTF-8 byte count, so no terminator is needed.
    note(call, SQLSetConnectAttr(dbc_, SQL_ATTR_CURRENT_CATALOG, text.data(), static_cast<SQLINTEGER>(text.size())),
         SQL_HANDLE_DBC, dbc_);
    finish(call, errors);
}

void OdbcEngine::allocate(StatementHandle& st, Call& call, Errors& errors) {
    // Checked first, so a closed engine raises the invalid-connection error instead of allocating
    // from a null handle.
    requireOpen(errors);
    if (!SQL_SUCCEEDED(note(call, SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st.h), SQL_HANDLE_DBC, dbc_))) {
        st.h = SQL_NULL_HSTMT;
        raise(call, Phase::Statement, errors);
    }
    // A driver without query time-outs runs without one.
    SQLSetStmtAttr(st.h, SQL_ATTR_QUERY_TIMEOUT,
                   reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(std::max(commandTimeout_, 0))), 0);
}

ExecOutcome OdbcEngine::run(const QString& sql, std::vector<Param>& params, Errors& errors) {
    StatementHandle st;
    Call call;
    allocate(st, call, errors);
    // Parameters are bound 1-based to each Param's own buffer and indicator. The driver keeps
    // those pointers until execution, which is why `params` is taken by reference and must outlive
    // the call.
    for (size_t i = 0; i < params.size(); ++i) {
        Param& p = params[i];
        note(call,
             SQLBindParameter(st.h, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, p.cType, p.sqlType,
                              p.columnSize, p.decimalDigits, p.data.data(), p.data.size(), &p.indicator),
             SQL_HANDLE_STMT, st.h);
    }
    // A failed bind raises here, before anything is sent to the server.
    finish(call, errors);
    QByteArray text = sql.toUtf8();
    // The byte length is passed, so the statement text needs no terminator.
    const SQLRETURN rc = note(call, SQLExecDirect(st.h, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size())),
                              SQL_HANDLE_STMT, st.h);
    ExecOutcome out;
    collect(st.h, rc, sql, out, call);
    // Checked only after collect has walked every result, so one failing statement of a batch
    // raises with the records of the whole batch.
    finish(call, errors);
    return out;
}

// Walks every result of the statement or batch: rows are materialised, counts of
// changed rows added up, and the records of each step kept. A statement of a
// batch that fails does not stop the walk, so the records of the statements
// after it are read too.
void OdbcEngine::collect(SQLHSTMT st, SQLRETURN rc, const QString& sql, ExecOutcome& out, Call& call) {
    // A negative value, meaning nothing counted yet, is taken as 0 before adding: counts 3 and
    // then 2 give 5.
    const auto addCount = [&](SQLLEN n) { out.recordsAffected = std::max(out.recordsAffected, 0L) + static_cast<long>(n); };
    bool first = true;
    for (;;) {
        // SQL_NO_DATA from the first call is a change that matched no row, so the count becomes 0;
        // later it only means there are no more results.
        if (rc == SQL_NO_DATA) {
            if (!first) return;  // no further result
            addCount(0);         // a searched change that found no row
        } else if (SQL_SUCCEEDED(rc)) {
            SQLSMALLINT columns = 0;
            note(call, SQLNumResultCols(st, &columns), SQL_HANDLE_STMT, st);
            if (columns > 0) {
                ResultSet result = fetch(st, columns, sql, call);
                out.hasResult = true;
                // `result` holds the last row set of the batch, and `results` holds all of them in
                // order.
                out.result = result;
                out.results.append(std::move(result));
            } else {
                SQLLEN count = -1;
                // A count of -1 means the driver does not know it, and nothing is added.
                if (SQL_SUCCEEDED(SQLRowCount(st, &count)) && count >= 0) addCount(count);
            }
        } else if (rc != SQL_ERROR) {
            return;  // nothing this engine can go on with
        }
        first = false;
        const qsizetype known = call.records.size();
        rc = note(call, SQLMoreResults(st), SQL_HANDLE_STMT, st);
        // An error from SQLMoreResults that added no records, or a dead link, ends the walk;
        // otherwise the loop could keep asking for results that never come.
        if (rc == SQL_ERROR && (call.records.size() == known || connectionDead())) return;
    }
}

// Describes every column first, to fix each column's ADO type and how it is read, then reads all
// the rows into memory.
ResultSet OdbcEngine::fetch(SQLHSTMT st, SQLSMALLINT count, const QString& sql, Call& call) {
    ResultSet out;
    QVector<FetchKind> kinds;
    for (SQLUSMALLINT c = 1; c <= count; ++c) {
        SQLCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        note(call, SQLDescribeCol(st, c, name, sizeof name, &nameLength, &sqlType, &size, &digits, &nullable),
             SQL_HANDLE_STMT, st);
        const auto text = [&](SQLUSMALLINT field) {
            char buffer[512] = {};
            SQLSMALLINT length = 0;
            if (!SQL_SUCCEEDED(SQLColAttribute(st, c, field, buffer, sizeof buffer, &length, nullptr))) return QString();
            return QString::fromUtf8(buffer);
        };
        SQLLEN autoUnique = SQL_FALSE;
        // Ignored on failure, in which case the column is not marked auto-increment.
        SQLColAttribute(st, c, SQL_DESC_AUTO_UNIQUE_VALUE, nullptr, 0, nullptr, &autoUnique);
        const ColumnType type = ColumnTypeOf(sqlType, text(SQL_DESC_TYPE_NAME), size, digits);
        ColumnInfo info;
        info.name = QString::fromUtf8(reinterpret_cast<const char*>(name));
        info.type = type.adoType;
        info.definedSize = type.definedSize;
        info.precision = type.precision;
        info.numericScale = type.numericScale;
        info.baseTable = text(SQL_DESC_BASE_TABLE_NAME);
        info.baseColumn = text(SQL_DESC_BASE_COLUMN_NAME);
        info.isAutoIncrement = autoUnique == SQL_TRUE;
        // A nullability the driver does not know counts as nullable.
        info.nullable = nullable != SQL_NO_NULLS;
        out.columns.append(info);
        kinds.append(type.kind);
    }
    // Drivers that do not name the base table of a column (FreeTDS outside browse
    // mode) leave it to the statement: a plain single-table SELECT names it.
    const bool named = std::any_of(out.columns.cbegin(), out.columns.cend(),
                                   [](const ColumnInfo& c) { return !c.baseTable.isEmpty(); });
    // Only when no column names its base table; a driver that names even one is trusted as it is.
    if (!named) {
        const QString table = SingleSourceTable(sql);
        if (!table.isEmpty())
            for (ColumnInfo& c : out.columns) {
                // A column without a base name takes its own name; one still without a name, such
                // as an unnamed expression, gets no table.
                if (c.baseColumn.isEmpty()) c.baseColumn = c.name;
                if (!c.baseColumn.isEmpty()) c.baseTable = table;
            }
    }
    for (;;) {
        const SQLRETURN rc = SQLFetch(st);
        // Checked before note, so the normal end of the rows reads no diagnostics.
        if (rc == SQL_NO_DATA) break;
        note(call, rc, SQL_HANDLE_STMT, st);
        if (!SQL_SUCCEEDED(rc)) break;
        QVector<QVariant> row(count);
        for (SQLUSMALLINT c = 1; c <= count; ++c) {
            // A value that cannot be read marks the call failed and returns the rows read so far;
            // the caller's finish then raises.
            if (!ReadValue(st, c, kinds[c - 1], row[c - 1])) {
                note(call, SQL_ERROR, SQL_HANDLE_STMT, st);
                return out;
            }
        }
        out.rows.append(std::move(row));
    }
    return out;
}

ResultSet OdbcEngine::openSchema(int schema, const QVariantList& criteria, Errors& errors) {
    // Only the tables and columns schemas are served; any other raises the feature-not-available
    // error.
    if (schema != adSchemaTables && schema != adSchemaColumns)
        raiseError(FeatureNotAvailable(), errors);
    // Criteria are taken by position: 0 catalog, 1 schema, 2 table, 3 column (for tables, the
    // table type). Catalog and schema go to the driver as null and are applied only by the filter
    // below.
    const auto criterion = [&](int i) { return criteria.value(i).toString().trimmed(); };
    StatementHandle st;
    Call call;
    allocate(st, call, errors);
    // Names are patterns to the driver ("_" matches any letter): the rows are
    // filtered again here for the exact names.
    QByteArray table = criterion(2).toUtf8();
    QByteArray column = criterion(3).toUtf8();
    // An empty criterion is passed as null, which leaves that name unrestricted.
    const auto arg = [](QByteArray& b) { return b.isEmpty() ? nullptr : reinterpret_cast<SQLCHAR*>(b.data()); };
    const auto len = [](const QByteArray& b) { return static_cast<SQLSMALLINT>(b.size()); };
    const SQLRETURN rc =
        schema == adSchemaTables
            ? note(call, SQLTables(st.h, nullptr, 0, nullptr, 0, arg(table), len(table), nullptr, 0), SQL_HANDLE_STMT, st.h)
            : note(call,
                   SQLColumns(st.h, nullptr, 0, nullptr, 0, arg(table), len(table), arg(column), len(column)),
                   SQL_HANDLE_STMT, st.h);
    ResultSet rows;
    if (SQL_SUCCEEDED(rc)) {
        SQLSMALLINT count = 0;
        note(call, SQLNumResultCols(st.h, &count), SQL_HANDLE_STMT, st.h);
        if (count > 0) rows = fetch(st.h, count, QString(), call);
    }
    // Raises before any row is shaped, when a driver call failed.
    finish(call, errors);

    ResultSet out;
    // Compares criteria 0 to `last` with the row's columns at the same index; this works because
    // the first four ODBC columns follow the criteria order.
    const auto keep = [&](const QVector<QVariant>& r, int last) {
        for (int i = 0; i <= last; ++i)
            if (!MatchesCriterion(criterion(i), r.value(i).toString())) return false;
        return true;
    };
    if (schema == adSchemaTables) {
        out.columns = TablesRowsetColumns();
        // TABLE_CAT, TABLE_SCHEM, TABLE_NAME, TABLE_TYPE, REMARKS
        for (const QVector<QVariant>& r : rows.rows)
            if (keep(r, 3)) out.rows.append({r.value(0), r.value(1), r.value(2), r.value(3), {}, r.value(4), {}, {}, {}});
        return out;
    }
    out.columns = ColumnsRowsetColumns();
    // TABLE_CAT, TABLE_SCHEM, TABLE_NAME, COLUMN_NAME, DATA_TYPE, TYPE_NAME, COLUMN_SIZE,
    // BUFFER_LENGTH, DECIMAL_DIGITS, NUM_PREC_RADIX, NULLABLE, REMARKS, COLUMN_DEF,
    // SQL_DATA_TYPE, SQL_DATETIME_SUB, CHAR_OCTET_LENGTH, ORDINAL_POSITION, IS_NULLABLE
    for (const QVector<QVariant>& r : rows.rows) {
        if (!keep(r, 3)) continue;
        // The ADO type comes from DATA_TYPE, TYPE_NAME, COLUMN_SIZE and DECIMAL_DIGITS, as for a
        // fetched column.
        const ColumnType t = ColumnTypeOf(r.value(4).toInt(), r.value(5).toString(), r.value(6).toULongLong(), r.value(8).toInt());
        const bool text = t.kind == FetchKind::Text;
        const bool decimal = t.kind == FetchKind::Decimal || t.kind == FetchKind::Currency;
        const QVariant def = r.value(12);
        // ORDINAL_POSITION comes from index 16 and COLUMN_DEF from 12. Length is given only for
        // text, scale only for decimal and currency, and precision only when non-zero.
        out.rows.append({r.value(0), r.value(1), r.value(2), r.value(3), r.value(16).toInt(), def.isValid(), def,
                         r.value(10).toInt() != SQL_NO_NULLS, t.adoType,
                         text ? QVariant(static_cast<int>(t.definedSize)) : QVariant(),
                         t.precision ? QVariant(t.precision) : QVariant(), decimal ? QVariant(t.numericScale) : QVariant()});
    }
    return out;
}

// One parameter per value, matched to its column by index. A value MakeParam cannot convert raises
// a varchar conversion error before any statement runs.
std::vector<Param> OdbcEngine::paramsOf(const RowStatement& statement, Errors& errors) {
    std::vector<Param> out;
    for (int i = 0; i < statement.values.size(); ++i) {
        auto p = MakeParam(statement.values[i], statement.columns[i]);
        if (!p)
            raiseError(ServerError{kCantConvertValue, 8114, QStringLiteral("22018"),
                                   QStringLiteral("Error converting data type varchar to %1.")
                                       .arg(SqlTypeName(statement.columns[i].type))},
                       errors);
        out.push_back(std::move(*p));
    }
    return out;
}

// Cached by lower-case name. A failed lookup returns an empty list and is not cached, so it is
// tried again next time; it never raises.
QStringList OdbcEngine::primaryKeys(const QString& table) {
    const QString key = table.toLower();
    if (auto it = keys_.constFind(key); it != keys_.constEnd()) return *it;
    StatementHandle st;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &st.h))) {
        st.h = SQL_NULL_HSTMT;
        return {};
    }
    QByteArray name = PlainTableName(table).toUtf8();
    Call call;
    if (!SQL_SUCCEEDED(note(call, SQLPrimaryKeys(st.h, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(name.data()),
                                                 static_cast<SQLSMALLINT>(name.size())),
                            SQL_HANDLE_STMT, st.h)))
        return {};  // the row is then found by all its values
    SQLSMALLINT count = 0;
    SQLNumResultCols(st.h, &count);
    // The result columns are not checked; a call failed during fetch returns empty before anything
    // is cached.
    const ResultSet rows = fetch(st.h, count, QString(), call);
    if (call.failed) return {};
    QStringList columns;
    // Index 3 of SQLPrimaryKeys's result is COLUMN_NAME, kept in the order the driver returns.
    for (const QVector<QVariant>& r : rows.rows) columns << r.value(3).toString();  // COLUMN_NAME
    keys_.insert(key, columns);
    return columns;
}

QVector<QVariant> OdbcEngine::insertRow(const RowChange& row, Errors& errors) {
    const auto& [table, columns, values, assigned] = row;
    requireOpen(errors);
    // The statement names the columns it reads back, such as generated keys; `readBack` holds
    // their indices in `columns`.
    const RowStatement statement = BuildInsert(table, columns, values, assigned, quote_, sqlServer_);
    std::vector<Param> params = paramsOf(statement, errors);
    const ExecOutcome outcome = run(statement.sql, params, errors);
    QVector<QVariant> stored = values;
    // Padded with nulls, or cut, to one value per column.
    stored.resize(columns.size());
    if (!statement.readBack.isEmpty() && outcome.hasResult && !outcome.result.rows.isEmpty()) {
        const QVector<QVariant>& row = outcome.result.rows.first();
        // The k-th value of the statement's first result row goes to column readBack[k]; without
        // such a row the values stay as they were given.
        for (int k = 0; k < statement.readBack.size(); ++k) stored[statement.readBack[k]] = row.value(k);
    }
    return stored;
}

void OdbcEngine::updateRow(const RowChange& row, const QVector<QVariant>& original, Errors& errors) {
    const auto& [table, columns, values, changed] = row;
    requireOpen(errors);
    const RowStatement statement =
        BuildUpdate(table, columns, original, values, changed, primaryKeys(table), quote_);
    // A row the statement cannot pin down raises kRowNotFound, and nothing is run.
    if (!statement.locatable)
        raiseError(ServerError{kRowNotFound, 0, QStringLiteral("HY000"),
                                QStringLiteral("Insufficient key column information for updating or refreshing.")},
                   errors);
    // An empty statement means nothing changed, so there is nothing to send.
    if (statement.sql.isEmpty()) return;
    std::vector<Param> params = paramsOf(statement, errors);
    // Only a count of exactly 0 means the row was not found; a count the driver does not know is
    // not treated as a miss.
    if (run(statement.sql, params, errors).recordsAffected == 0) raiseError(RowNotLocated(), errors);
}

}  // namespace
}  // namespace odbc

// The engine starts closed; open must succeed before any other operation, which otherwise raises
// the invalid-connection error.
std::unique_ptr<Engine> MakeOdbcEngine() { return std::make_unique<odbc::OdbcEngine>(); }

}  // namespace ado
