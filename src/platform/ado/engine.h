#pragma once
// The engines behind the ADO stand-in. A Connection parses its connection string
// and asks CreateEngine for the engine that serves it, among the program's own:
//   - Server "(localdb)" or "(localdb)\name" (any case): the embedded SQLite engine
//     on "<Database>.db" in the application folder;
//   - any other SQL Server / Oracle / Jet / Driver= / DSN= string: the ODBC engine.
// Every engine reports failures by appending entries to the Errors it is given and
// throwing a vb::VbError whose number and description are those of the first entry.
#include "platform/ado/ado.h"

#include <functional>
#include <memory>
#include <optional>

namespace ado {

// One materialised result.
struct ResultSet {
    QVector<ColumnInfo> columns;
    Rows rows;
};

struct ExecOutcome {
    bool hasResult = false;  // the last statement of the batch returned rows
    ResultSet result;        // that result
    long recordsAffected = -1;
    // Every result of the batch in order (the administration tool prints them
    // all); an engine may leave it empty when the batch has one result at most.
    QVector<ResultSet> results;
};

// The rows of a query that are read as they are asked for (a forward-only,
// read-only recordset): the first rows are there before the last are read.
class RowStream {
public:
    virtual ~RowStream() = default;
    // Appends up to `count` more rows to `rows`; false once the result has no
    // more (the rows of this call are appended all the same). A failure fills
    // `errors` and raises.
    virtual bool fetch(Rows& rows, int count, Errors& errors) = 0;
};

// What an engine is told when opening.
struct ConnectionSettings {
    QString connectionString;          // as given to Connection::Open
    QMap<QString, QString> attributes; // ParseConnectionString of it
    QString userId;                    // Open's user argument (overrides UId when not empty)
    QString password;                  // Open's password argument
    int connectionTimeout = 15;
    int commandTimeout = 30;
    int isolationLevel = adXactReadCommitted;
};

// A row change of an updatable recordset over one table: `columns` and `values`
// are in the recordset's column order; `set` tells which values were assigned
// (an insert) or changed (an update).
struct RowChange {
    const QString& table;
    const QVector<ColumnInfo>& columns;
    const QVector<QVariant>& values;
    const QVector<bool>& set;
};

class Engine {
public:
    virtual ~Engine() = default;

    // The provider's name, used as Error::Source.
    virtual QString providerName() const = 0;
    virtual void open(const ConnectionSettings& settings, Errors& errors) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The engine runs in the program itself (the embedded one): it marks its own
    // commits that may have stored their transaction when they failed.
    virtual bool embedded() const { return false; }

    virtual void setCommandTimeout(int seconds) = 0;
    virtual void setIsolationLevel(int level, Errors& errors) = 0;
    virtual void setDefaultDatabase(const QString& name, Errors& errors) = 0;

    // Runs a statement or a batch of statements.
    virtual ExecOutcome execute(const QString& sql, Errors& errors) = 0;

    // Runs a statement whose rows are read forward only. When it is a single query
    // the engine can read as asked, the outcome holds its columns and the rows read
    // so far, and `stream` the rest; otherwise this is execute() and `stream` stays null.
    virtual ExecOutcome executeStreaming(const QString& sql, Errors& errors, std::unique_ptr<RowStream>& stream) {
        stream.reset();
        return execute(sql, errors);
    }

    // Schema rowsets (adSchemaTables, adSchemaColumns).
    virtual ResultSet openSchema(int schema, const QVariantList& criteria, Errors& errors) = 0;

    // Row changes of an updatable recordset over one table (RowChange). insertRow
    // returns the row as stored (identity and defaults filled in when the engine can
    // read them back; otherwise the values given); updateRow finds the row by the
    // values it was read with, `original`.
    virtual QVector<QVariant> insertRow(const RowChange& row, Errors& errors) = 0;
    virtual void updateRow(const RowChange& row, const QVector<QVariant>& original, Errors& errors) = 0;
};

using EngineFactory = std::function<std::unique_ptr<Engine>(const ConnectionSettings& settings)>;

// The engine for a connection string (never null: an engine that cannot serve the
// string fails in open() with a provider error).
std::unique_ptr<Engine> CreateEngine(const ConnectionSettings& settings);

// Tests may put their own factory in front (for example a connection that drops);
// an empty function removes it. When the override returns null the normal choice
// applies.
void SetEngineOverride(EngineFactory factory);

using EngineMaker = std::unique_ptr<Engine> (*)();

// The embedded engine as a program names it: the maker of its engines, and what
// the messages of a failed open and the connection opened ahead of start-up ask
// of its database files.
struct EmbeddedEngine {
    EngineMaker make;
    // The file that holds a database of the application folder; empty when the
    // name is blank or could reach outside the folder.
    QString (*databaseFile)(const QString& databaseName);
    // An engine on `file` in place of the file of the connection string's
    // database; the login is checked as on any other open.
    std::unique_ptr<Engine> (*makeOnFile)(const QString& file);
    // The copy whose restore into `file` was cut short, or is under way; nothing
    // when `file` bears no restore's mark.
    std::optional<QString> (*restoreCutShort)(const QString& file);
    // The Error::NativeError of a file that is no database.
    long nativeNotADb;
};

// The engines a program serves the two kinds of connection string with: the
// embedded one (ado::kSqliteEngine, platform/sqlite/sqlite_engine.h) and the ODBC
// one (platform/odbc/odbc_engine.h), each named, or nullptr for a kind the
// program does not serve (CreateEngine then raises adErrProviderNotFound for it;
// a program without the embedded engine has no database files to tell of).
struct ProgramEngines {
    constexpr ProgramEngines(const EmbeddedEngine* embedded, EngineMaker odbc) : embedded(embedded), odbc(odbc) {}
    const EmbeddedEngine* embedded;
    EngineMaker odbc;
};

// Every program that opens connections defines its engines once, beside its
// main() (the test programs through mv_program_engines, CMakeLists.txt):
//   const ado::ProgramEngines ado::kProgramEngines{&ado::kSqliteEngine, ado::MakeOdbcEngine};
// A program that leaves it out does not link ("undefined reference to
// ado::kProgramEngines"), nor one that names an engine whose library it does not
// link; both kinds are named, one the program does not serve as nullptr.
extern const ProgramEngines kProgramEngines;

// True when the connection string names the embedded engine's server.
bool IsEmbeddedServer(const QString& server);

// Raises the first entry of `errors` as a VbError (E_FAIL when empty).
[[noreturn]] void RaiseFirst(const Errors& errors);

}  // namespace ado
