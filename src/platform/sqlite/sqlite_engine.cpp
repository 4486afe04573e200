// The embedded engine: SQLite through its C API, with the suite's T-SQL
// translated on the way in and SQL Server's errors on the way out.
#include "platform/ado/engine_notices.h"
#include "platform/sqlite/sqlite_engine.h"
#include "platform/sqlite/sqlite_schema_upgrade.h"
#include "platform/sqlite/seams.h"
#include "platform/sqlite/sqlite_failed_disks.h"
#include "platform/ado/schema_rowsets.h"
#include "platform/sqlite/sqlite_admin.h"
#include "platform/sqlite/sqlite_errors.h"
#include "platform/sqlite/sqlite_files.h"
#include "platform/sqlite/sqlite_functions.h"
#include "platform/sqlite/sqlite_vfs.h"
#include "platform/sqlite/sqlite_types.h"
#include "platform/sqlite/sqlite_write_queue.h"
#include "platform/tsql/tsql.h"
#include "platform/vb/regional.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <thread>
#include <unordered_map>

namespace ado {
namespace sqlite {
namespace {

using Clock = std::chrono::steady_clock;

const QString kSource = QStringLiteral("Microsoft OLE DB Provider for SQL Server");
constexpr int kStatementCacheSize = 128;
// The write-ahead journal is checkpointed into the database every 1,000 pages
// (about 4 MB); a reading that stays open keeps the journal from starting over,
// so it grows while the reading lasts. Once the readers let go the next writer
// starts it over and cuts the file back to this size.
constexpr const char* kJournalSizeLimit = "PRAGMA journal_size_limit = 4194304";
constexpr int kCheckpointPages = 1000;

QString quoted(const QString& name) {
    QString n = name;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

QString fromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// A commit that failed after the transaction's pages went into the journal: its
// commit frame may be there whole (a sync of the journal refused, its index not
// updated), and the next opening of the database then plays it. Only a write of
// the journal that was refused (its frames cut short) or a failure before any
// write leaves the transaction surely not stored.
bool failedCommitMayBeStored(int code) {
    switch (code & 0xff) {
    case SQLITE_IOERR:
        return code != SQLITE_IOERR_WRITE;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
        return true;
    default:
        return false;
    }
}

// " (errno: the system's words)", or nothing for 0.
QString systemWords(int err) {
    return err != 0 ? QStringLiteral(" (%1: %2)").arg(QString::number(err), QString::fromLocal8Bit(std::strerror(err)))
                    : QString();
}

// Marks an error of the database file `file` with what it says of the file and,
// for a damaged file, a failing disk or (on an open connection) a full one,
// counts it for the calling thread. A read of the file that failed since the
// last failure was marked makes a file SQLite calls malformed a failing disk;
// the system's words for it follow SQLite's. `atCommit`: the error is that of a
// commit, which may have stored its transaction all the same.
ServerError marked(ServerError e, int code, const QString& file, int systemErrno, bool open = true, bool atCommit = false) {
    const int read = TakeFailedRead();
    const int written = TakeFailedWrite();
    e.failure = ClassifyFailure(code, read);
    const QString system = systemWords(read ? read : written ? written : systemErrno);
    // SQLite calls them all "disk I/O error": what the system refused is said first.
    if (e.failure == FileFailure::System) e.description = WhatTheSystemRefused(code) + QStringLiteral(": ") + e.description;
    if (e.failure == FileFailure::Disk || e.failure == FileFailure::DiskFull || e.failure == FileFailure::System)
        e.description += system;
    const bool uncertain = atCommit && failedCommitMayBeStored(code);
    if (uncertain) detail::NoteUncertainCommit();
    if (e.failure == FileFailure::Damaged || e.failure == FileFailure::Disk || (open && e.failure == FileFailure::DiskFull))
        detail::NoteFailedFile(file, e.description, e.failure, uncertain);
    return e;
}

std::optional<QString> failedDisk(const QString& file) {
    FailedDisks& d = failedDisks();
    const std::lock_guard<std::mutex> guard(d.lock);
    const auto it = d.files.constFind(file);
    if (it == d.files.cend()) return std::nullopt;
    return *it;
}

void noteFailedDisk(const QString& file, const QString& detail) {
    FailedDisks& d = failedDisks();
    const std::lock_guard<std::mutex> guard(d.lock);
    if (!d.files.contains(file)) d.files.insert(file, detail);
}

// A file refused because it has more than one name.
ServerError namesError(const MultiNamedFile& f) {
    return ServerError{vb::E_FAIL, SQLITE_CANTOPEN, QStringLiteral("08001"),
                       QStringLiteral("The file \"%1\" has %2 names (hard links): what is written into it would change "
                                      "the file under its other names too, so it is not opened for writing. Make a copy "
                                      "of its own (cp without -l, or mvpagos-db backup) and use that.")
                           .arg(f.file)
                           .arg(f.names),
                       false, FileFailure::Names, f.file, f.names};
}

qint64 millis(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

// The clock that the time-outs are read on.
Clock::time_point timeoutNow() {
    const Seams* s = seams.load(std::memory_order_acquire);
    return s ? s->timeoutNow() : Clock::now();
}

// The mark a connection leaves beside a database while it prepares it for this
// version: the name of its workstation, for the others that wait meanwhile.
QString PreparationMarkOf(const QString& file) { return file + QStringLiteral("-preparacion"); }

// Nothing is left where the folder may not be written: the others then wait as for any writer.
void LeavePreparationMark(const QString& mark) {
    QFile f(mark);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(QSysInfo::machineHostName().toUtf8());
}

// The workstation that prepares the database, as its mark names it; empty without one.
QString PreparingWorkstation(const QString& mark) {
    QFile f(mark);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.read(256)).trimmed() : QString();
}

// "[dbo].[T]" or "dbo.T" -> "T"
QString plainName(QString name) {
    name = name.trimmed();
    name.remove(QLatin1Char('[')).remove(QLatin1Char(']')).remove(QLatin1Char('"'));
    if (name.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive)) name = name.mid(4);
    return name;
}

void append(Errors& errors, const ServerError& e) {
    detail::NoteEngineError(e.native, e.description);
    errors.Append(EntryOf(e, kSource));
    if (e.terminatesStatement) errors.Append(EntryOf(TerminatedEntry(e.number), kSource));
}

// A statement that a test told to fail (seams.h): its error is appended.
bool injectedFault(Errors& errors, const QString& sql) {
    long native = 0;
    QString text;
    if (!StatementFails(sql, native, text)) return false;
    const bool duplicate = native == 2627;
    append(errors, ServerError{duplicate ? kIntegrityViolation : vb::E_FAIL, native,
                               duplicate ? QStringLiteral("23000") : QStringLiteral("HY000"), text});
    return true;
}

[[noreturn]] void raise(Errors& errors, const ServerError& e) {
    append(errors, e);
    RaiseFirst(errors);
}

// Declared types of the database's tables and views, read on first use.
class SchemaCache : public tsql::SchemaInfo {
public:
    struct Column {
        QString name;
        QString type;  // lower-case declared type
        bool key = false;
    };
    void attach(sqlite3* db) {
        db_ = db;
        clear();
    }
    void clear() {
        tables_.clear();
        generation_ = nextGeneration();
    }
    quint64 generation() const override { return generation_; }

    QString columnType(const QString& table, const QString& column) const override {
        const QString name = plainName(column);
        for (const Column& c : load(table))
            if (c.name.compare(name, Qt::CaseInsensitive) == 0) return c.type;
        return {};
    }
    QStringList columns(const QString& table) const override {
        QStringList out;
        for (const Column& c : load(table)) out << c.name;
        return out;
    }
    const QVector<Column>& load(const QString& table) const {
        const QString name = plainName(table);
        const QString key = name.toLower();
        auto it = tables_.find(key);
        if (it != tables_.end()) return *it;
        QVector<Column> cols;
        const QByteArray sql = "PRAGMA table_info(" + quoted(name).toUtf8() + ")";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW)
                cols.append(Column{fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))),
                                   fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))).toLower(),
                                   sqlite3_column_int(st, 5) > 0});
        }
        sqlite3_finalize(st);
        return *tables_.insert(key, cols);
    }

private:
    static quint64 nextGeneration() {
        static std::atomic<quint64> counter{0};
        return ++counter;
    }

    sqlite3* db_ = nullptr;
    mutable QHash<QString, QVector<Column>> tables_;
    quint64 generation_ = nextGeneration();
};

// Binds a statement's parameters ("?N" is the N-th value).
void bindParams(sqlite3_stmt* st, const std::vector<tsql::Literal>& params) {
    const int n = std::min(sqlite3_bind_parameter_count(st), static_cast<int>(params.size()));
    for (int i = 0; i < n; ++i) {
        const tsql::Literal& v = params[static_cast<size_t>(i)];
        switch (v.kind) {
        case tsql::Literal::Kind::Integer:
            sqlite3_bind_int64(st, i + 1, v.integer);
            break;
        case tsql::Literal::Kind::Real:
            sqlite3_bind_double(st, i + 1, v.real);
            break;
        case tsql::Literal::Kind::Text: {
            const QByteArray utf8 = v.text.toUtf8();
            sqlite3_bind_text(st, i + 1, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
}

enum class TxOp { None, Begin, Commit, Rollback };

struct Prepared {
    sqlite3_stmt* stmt = nullptr;
    TxOp tx = TxOp::None;
    bool described = false;
    int prepared = 0;  // SQLite's count of re-preparations when described
    QVector<ColumnInfo> columns;
    QVector<ValueKind> kinds;
    // What the translation said of the columns when they were described: the
    // same text may come from statements whose literals are of other types.
    std::vector<QString> resultTypes;
    std::vector<char> unnamed;
    bool describedFor(const tsql::Statement* s) const {
        static const std::vector<QString> noTypes;
        static const std::vector<char> noNames;
        return resultTypes == (s ? s->resultTypes : noTypes) && unnamed == (s ? s->unnamed : noNames);
    }
    ~Prepared() { sqlite3_finalize(stmt); }
};

class SqliteEngine;

// A query's rows read step by step from its own statement. The engine ends every
// stream still open when it closes.
class SqliteStream : public RowStream {
public:
    SqliteStream(SqliteEngine* engine, std::unique_ptr<Prepared> prepared, int rc, QString sql)
        : engine_(engine), prepared_(std::move(prepared)), rc_(rc), sql_(std::move(sql)) {}
    ~SqliteStream() override;
    bool fetch(Rows& rows, int count, Errors& errors) override;
    void detach() {
        prepared_.reset();
        engine_ = nullptr;
    }
    // The reading is over: its statement goes back to the engine for the next
    // reading of the same text.
    void finish();
    // Reads the rest of the rows into the stream and lets its statement go: an open
    // statement keeps the connection on the database as it was when the reading
    // began, and a write must not start from there once another connection wrote.
    void readRest();

private:
    SqliteEngine* engine_;
    std::unique_ptr<Prepared> prepared_;
    int rc_;  // the result of the last step: SQLITE_ROW while a row waits to be read
    QString sql_;
    Rows rest_;  // rows read ahead by readRest
    qsizetype restAt_ = 0;
    Errors restFailure_;  // how readRest's reading ended, when it failed
};

class SqliteEngine : public Engine {
    friend class SqliteStream;

public:
    explicit SqliteEngine(QString trustedFile) : trustedFile_(std::move(trustedFile)) {}
    // On a file of the caller's choosing, its login checked as usual.
    SqliteEngine(QString file, bool) : givenFile_(std::move(file)) {}
    ~SqliteEngine() override { close(); }

    QString providerName() const override { return kSource; }
    bool embedded() const override { return true; }
    bool isOpen() const override { return db_ != nullptr; }
    void setCommandTimeout(int seconds) override { commandTimeout_ = seconds; }
    void setIsolationLevel(int, Errors&) override {}  // readers never block writers under WAL

    void open(const ConnectionSettings& settings, Errors& errors) override;
    void close() override;
    void setDefaultDatabase(const QString& name, Errors& errors) override;
    ExecOutcome execute(const QString& sql, Errors& errors) override;
    ExecOutcome executeStreaming(const QString& sql, Errors& errors, std::unique_ptr<RowStream>& stream) override;
    ResultSet openSchema(int schema, const QVariantList& criteria, Errors& errors) override;
    QVector<QVariant> insertRow(const RowChange& row, Errors& errors) override;
    void updateRow(const RowChange& row, const QVector<QVariant>& original, Errors& errors) override;

private:
    // Ends the queue's turn on the way out of a call when the call ended the
    // transaction on a path that did not (an error thrown past it).
    struct TurnSettler {
        SqliteEngine* engine;
        ~TurnSettler() { engine->settleTurn(); }
    };

    static int onBusy(void* self, int count);
    static int onWal(void* self, sqlite3* db, const char* name, int pages);
    static int onProgress(void* self);
    static int onAuthorize(void* self, int action, const char* a, const char* b, const char* database, const char* trigger);

    // Every call that reads or writes the file starts here: its time-out, counted
    // from `from` (now), and no read that failed before it taken for its own failure.
    void startDeadline(int seconds, Clock::time_point from = timeoutNow()) {
        TakeFailedRead();
        TakeFailedWrite();
        deadlineActive_ = seconds > 0;
        deadline_ = from + std::chrono::seconds(seconds);
    }
    bool deadlinePassed() const { return deadlineActive_ && timeoutNow() >= deadline_; }
    void refreshSchemaVersion();
    void forgetSchema();

    bool fail(Errors& errors, const QString& sql);
    bool fail(Errors& errors, const QString& sql, int code, const QString& message);
    int currentSchemaVersion();
    bool control(const char* sql, Errors& errors, bool bounded = false);
    std::optional<ServerError> quickCheck(const QString& file);
    bool upgradeSchema(Errors& errors);
    bool beginImmediate(Errors& errors);
    bool waitTurn(Errors& errors);
    void settleTurn();
    void checkpointIfDue();
    ServerError noted(ServerError e);
    std::optional<QString> diskFailed() const { return canonical_.isEmpty() ? std::nullopt : failedDisk(canonical_); }
    void syncTransaction();
    bool transaction(TxOp op, Errors& errors);

    std::unique_ptr<Prepared> prepare(const QByteArray& utf8, const char** tail, const QString& sql, Errors& errors, bool& ok);
    std::unique_ptr<Prepared> prepareChange(const QString& sql, Errors& errors);
    void stepChange(sqlite3_stmt* st, const QString& sql, Errors& errors);
    bool runSql(const QString& sql, const std::vector<tsql::Literal>& params, ExecOutcome& out, Errors& errors,
                const tsql::Statement* translated = nullptr);
    bool runPrepared(Prepared& p, const QString& sql, const std::vector<tsql::Literal>& params, ExecOutcome& out,
                     Errors& errors, const tsql::Statement* translated = nullptr);
    bool runList(const std::vector<tsql::Statement>& list, ExecOutcome& out, Errors& errors);
    bool runStatement(const tsql::Statement& s, ExecOutcome& out, Errors& errors);
    bool hasRow(const QString& sql, const std::vector<tsql::Literal>& params, bool& found, Errors& errors);
    void describe(Prepared& p, const tsql::Statement* translated = nullptr);
    // Keeps the statement of a finished reading (reset) for the next reading of
    // the same text, which then neither prepares nor describes it again.
    void keepReading(const QString& sql, std::unique_ptr<Prepared> p);

    ValueKind kindOf(const QString& table, const QString& column) const {
        return TypeOfDeclared(schema_.columnType(table, column)).kind;
    }

    QString trustedFile_;
    QString givenFile_;
    sqlite3* db_ = nullptr;
    QString database_;
    int commandTimeout_ = 30;
    int tranCount_ = 0;
    bool internal_ = false;   // statements of the engine itself: the authorizer lets them through
    TxOp lastTx_ = TxOp::None;
    QString deniedObject_;
    bool deadlineActive_ = false;
    Clock::time_point deadline_;
    Clock::time_point waitStart_;  // when the current wait for a lock began
    bool waitingToWrite_ = false;  // beginImmediate waits: the wait began with it, in the queue
    // upgradeSchema: waiting for the lock, a wait that another connection's
    // preparation, told by its mark, keeps going; then preparing, since when.
    bool awaitingPreparation_ = false;
    bool preparingSchema_ = false;
    Clock::time_point preparingSince_;
    // quickCheck: the pages are being checked after a crash, since when.
    bool checkingPages_ = false;
    Clock::time_point checkingSince_;
    QString preparationMark_;
    WriteQueue queue_;             // this connection's place in the database's queue of writers
    bool checkpointDue_ = false;   // a commit left the journal past kCheckpointPages
    QString canonical_;            // the database file's canonical path
    int schemaVersion_ = -1;
    unsigned int dataVersion_ = 0;
    sqlite3_stmt* schemaVersionStmt_ = nullptr;
    SchemaCache schema_;
    std::unique_ptr<ErrorMapper> mapper_;
    std::unordered_map<QString, std::unique_ptr<Prepared>> statements_;
    const std::vector<tsql::Literal>* preparing_ = nullptr;  // the parameters of the statement being prepared
    QSet<SqliteStream*> streams_;
    std::unordered_map<QString, std::unique_ptr<Prepared>> idleReadings_;  // by translated text
};

// Reads the current row of a stepped statement.
void readRow(const Prepared& p, Rows& rows) {
    rows.appendRow(static_cast<int>(p.kinds.size()), [&](int i) { return ReadValue(p.stmt, i, p.kinds[i]); });
}

SqliteStream::~SqliteStream() {
    if (engine_) finish();
}

void SqliteStream::finish() {
    engine_->streams_.remove(this);
    engine_->keepReading(sql_, std::move(prepared_));
    engine_ = nullptr;
}

void SqliteStream::readRest() {
    if (!engine_ || !prepared_) return;
    SqliteEngine* engine = engine_;
    engine->startDeadline(engine->commandTimeout_);
    while (rc_ == SQLITE_ROW) {
        readRow(*prepared_, rest_);
        rc_ = sqlite3_step(prepared_->stmt);
    }
    if (rc_ != SQLITE_DONE) {
        engine->fail(restFailure_, sql_);
        engine->streams_.remove(this);
        detach();
        return;
    }
    finish();
}

bool SqliteStream::fetch(Rows& rows, int count, Errors& errors) {
    if (!prepared_ && (restAt_ < rest_.size() || !restFailure_.isEmpty())) {
        const qsizetype k = std::min<qsizetype>(count, rest_.size() - restAt_);
        rows.appendRows(rest_, restAt_, k);
        restAt_ += k;
        if (restAt_ < rest_.size()) return true;
        rest_.clear();
        restAt_ = 0;
        if (restFailure_.isEmpty()) return false;
        for (const Error& e : restFailure_.items()) errors.Append(e);
        restFailure_.Clear();
        RaiseFirst(errors);
    }
    if (!engine_ || !prepared_) return false;
    // Each read gets the command time-out anew.
    engine_->startDeadline(engine_->commandTimeout_);
    for (int k = 0; k < count && rc_ == SQLITE_ROW; ++k) {
        readRow(*prepared_, rows);
        rc_ = sqlite3_step(prepared_->stmt);
    }
    if (rc_ == SQLITE_ROW) return true;
    if (rc_ == SQLITE_DONE) {
        finish();
        return false;
    }
    engine_->fail(errors, sql_);
    engine_->streams_.remove(this);
    detach();
    RaiseFirst(errors);
}

int SqliteEngine::onBusy(void* self, int count) {
    auto* e = static_cast<SqliteEngine*>(self);
    const Clock::time_point now = timeoutNow();
    if (count == 0 && !e->waitingToWrite_) e->waitStart_ = now;
    // The database is being prepared by another connection: the wait lasts as
    // long as the preparation does, told as such.
    if (e->awaitingPreparation_) {
        if (const QString by = PreparingWorkstation(e->preparationMark_); !by.isEmpty()) {
            e->deadlineActive_ = false;
            detail::NotifyPreparation(by, millis(now - e->waitStart_));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return 1;
        }
    }
    if (e->deadlinePassed()) return 0;
    detail::NotifyWait(millis(now - e->waitStart_), e->deadlineActive_ ? millis(e->deadline_ - now) : -1);
    // Waiters here contend with each other (writers outside the queue): they back off.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(1 + count, 20)));
    return 1;
}

// After each commit: the journal's checkpoint is noted here and run once the
// transaction's turn has ended, so that the next writer need not wait for it.
int SqliteEngine::onWal(void* self, sqlite3*, const char*, int pages) {
    if (pages >= kCheckpointPages) static_cast<SqliteEngine*>(self)->checkpointDue_ = true;
    return SQLITE_OK;
}

int SqliteEngine::onProgress(void* self) {
    auto* e = static_cast<SqliteEngine*>(self);
    if (e->preparingSchema_) detail::NotifyPreparation(QString(), millis(Clock::now() - e->preparingSince_));
    // The check after a crash is never cut by the time-out (a lock it waits
    // for still is, in the busy handler).
    if (e->checkingPages_) {
        detail::NotifyCheck(millis(Clock::now() - e->checkingSince_));
        return 0;
    }
    return e->deadlinePassed() ? 1 : 0;
}

int SqliteEngine::onAuthorize(void* self, int action, const char* a, const char* b, const char*, const char*) {
    auto* e = static_cast<SqliteEngine*>(self);
    if (e->internal_) return SQLITE_OK;
    auto deny = [&](const char* object) {
        e->deniedObject_ = fromUtf8(object);
        return SQLITE_DENY;
    };
    switch (action) {
    case SQLITE_TRANSACTION:
        if (a) {
            const QByteArray op(a);
            e->lastTx_ = op == "BEGIN" ? TxOp::Begin : op == "COMMIT" ? TxOp::Commit : TxOp::Rollback;
        }
        return SQLITE_OK;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        return deny(a);
    case SQLITE_PRAGMA: {
        // Pragmas that only read; ALTER TABLE runs quick_check itself.
        static const QSet<QByteArray> readOnly = {"table_info", "table_xinfo", "index_list", "index_info", "index_xinfo",
                                                  "foreign_key_list", "quick_check", "integrity_check"};
        const QByteArray name = QByteArray(a ? a : "").toLower();
        if (readOnly.contains(name) || (name == "schema_version" && !b)) return SQLITE_OK;
        return deny(a);
    }
    case SQLITE_READ:
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_DROP_TABLE:
    case SQLITE_ALTER_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TRIGGER:
        if (a && qstricmp(a, kLoginTable) == 0) return deny(a);
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

void SqliteEngine::open(const ConnectionSettings& settings, Errors& errors) {
    const auto attr = [&](std::initializer_list<const char*> keys) {
        for (const char* k : keys) {
            const QString v = settings.attributes.value(QString::fromLatin1(k));
            if (!v.isEmpty()) return v;
        }
        return QString();
    };
    const QString user = settings.userId.isEmpty() ? attr({"uid", "userid", "user"}) : settings.userId;
    const QString password = settings.password.isEmpty() ? attr({"pwd", "password"}) : settings.password;
    database_ = attr({"database", "initialcatalog"}).trimmed();
    QString file = trustedFile_.isEmpty() ? givenFile_ : trustedFile_;
    if (file.isEmpty()) {
        file = DatabaseFile(database_);
        if (file.isEmpty() || !QFileInfo(file).isFile()) {
            QString text = QStringLiteral("Cannot open database \"%1\" requested by the login. The login failed.").arg(database_);
            if (!file.isEmpty()) text += QStringLiteral(" The database file \"%1\" does not exist.").arg(file);
            append(errors, ServerError{vb::E_FAIL, 4060, QStringLiteral("42000"), text, false});
            raise(errors, LoginFailed(user));
        }
    } else if (database_.isEmpty()) {
        database_ = QFileInfo(file).completeBaseName();
    }

    if (const auto problem = ProblemWithDatabaseFile(file)) raise(errors, *problem);

    sqlite3* db = nullptr;
    TakeJournalRecovered();
    TakeFailedRead();
    TakeFailedWrite();
    TakeMultiNamedFile();
    canonical_ = QFileInfo(file).canonicalFilePath();
    // One time-out for the whole opening, a wait for a restore included.
    const Clock::time_point opening = timeoutNow();
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                                   ReadNotingVfs());
    if (rc != SQLITE_OK) {
        const QString message = db ? fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        const int systemErrno = db ? sqlite3_system_errno(db) : 0;
        sqlite3_close_v2(db);
        if (const MultiNamedFile names = TakeMultiNamedFile(); names.names > 1) raise(errors, namesError(names));
        raise(errors, marked(ServerError{vb::E_FAIL, rc, QStringLiteral("08001"),
                                         QStringLiteral("Cannot open the database file \"%1\": %2").arg(file, message),
                                         false},
                             code, file, systemErrno, false));
    }
    auto foreign = ForeignDatabaseFile(db, file);
    if (foreign && StartsWithRestoreMark(DatabaseStart(db))) {
        // Read without a lock: a restore at work bears its mark until it is done,
        // and holds the file's locks. Read again under SQLite's own lock, which
        // waits for the restore as for any program that holds the file.
        // A marked file gets nothing of a journal as the connection closes.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_handler(db, &SqliteEngine::onBusy, this);
        startDeadline(settings.connectionTimeout, opening);
        if ((sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr) & 0xff) == SQLITE_BUSY) {
            sqlite3_close_v2(db);
            raise(errors, marked(ServerError{vb::E_FAIL, SQLITE_BUSY, QStringLiteral("08001"),
                                             QStringLiteral("The database file \"%1\" is held by a restore "
                                                            "(mvpagos-db restore) that is writing it.")
                                                 .arg(file),
                                             false},
                                 SQLITE_BUSY, file, 0, false));
        }
        foreign = ForeignDatabaseFile(db, file);
        if (!foreign) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }
    if (foreign) {
        sqlite3_close_v2(db);
        // A start that could not be read is a failing disk; a file that is no
        // database is told as it is.
        if (ClassifyFailure(int(foreign->native), 0) == FileFailure::Disk)
            foreign = marked(*foreign, int(foreign->native), file, 0);
        raise(errors, *foreign);
    }
    db_ = db;
    sqlite3_extended_result_codes(db_, 1);
    RegisterFunctions(db_);
    sqlite3_busy_handler(db_, &SqliteEngine::onBusy, this);
    sqlite3_wal_hook(db_, &SqliteEngine::onWal, this);
    sqlite3_progress_handler(db_, 10000, &SqliteEngine::onProgress, this);
    startDeadline(settings.connectionTimeout, opening);
    commandTimeout_ = settings.commandTimeout;

    // A database that a newer version of the program prepared is none of this
    // one's: its number is read before anything could write to it (the journal
    // mode, the logins' hashes, the checkpoint of its write-ahead journal as the
    // connection closes), and it is left as it was found, its journals included.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (const int version = CommittedSchemaVersion(db_); version > kSchemaVersion) {
        close();
        raise(errors, NewerDatabase(file, version));
    }
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    internal_ = true;
    const bool ready = control("PRAGMA journal_mode = WAL", errors, true) && control("PRAGMA synchronous = FULL", errors) &&
                       control(kJournalSizeLimit, errors) &&
                       control("PRAGMA foreign_keys = ON", errors);
    bool loggedIn = false;
    std::optional<ServerError> loginProblem;
    if (ready) {
        try {
            loggedIn = !trustedFile_.isEmpty() || CheckLogin(db_, user, password);
        } catch (const vb::VbError& e) {
            // The logins could not be read: the file's failure, when it was one.
            const int code = sqlite3_extended_errcode(db_);
            loginProblem = noted(marked(ServerError{vb::E_FAIL, 0, QStringLiteral("HY000"), e.Description, false}, code,
                                        file, sqlite3_system_errno(db_), false));
        }
    }
    // A journal that no connection owned was played into the database: verify the
    // result before anything reads or writes it (a crash leaves such a journal; so
    // does a database file put back beside another file's journal).
    if (ready && loggedIn && TakeJournalRecovered()) {
        if (const std::optional<ServerError> problem = quickCheck(file)) {
            // Nothing is written into a file that could not be found whole: the
            // journal is not played into it as the connection closes, and stays
            // beside it.
            sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            internal_ = false;
            close();
            raise(errors, *problem);
        }
    }
    internal_ = false;
    // A journal with more than one name, refused as the journal mode opened it.
    if (const MultiNamedFile names = TakeMultiNamedFile(); names.names > 1) {
        close();
        errors.Clear();
        raise(errors, namesError(names));
    }
    if (!ready || !loggedIn) {
        if (loginProblem)
            append(errors, *loginProblem);
        else if (ready)
            append(errors, LoginFailed(user));
        close();
        RaiseFirst(errors);
    }
    // A database made before the engine's additions to its schema gets them now.
    if (!upgradeSchema(errors)) {
        close();
        RaiseFirst(errors);
    }
    if (const int rc = MakeOwnChequesView(db_); rc != SQLITE_OK) {
        append(errors, ServerError{vb::E_FAIL, rc, QStringLiteral("HY000"),
                                   QStringLiteral("Cannot make the view of the own cheques: ") +
                                       fromUtf8(sqlite3_errmsg(db_)),
                                   false});
        close();
        RaiseFirst(errors);
    }
    sqlite3_set_authorizer(db_, &SqliteEngine::onAuthorize, this);
    schema_.attach(db_);
    mapper_ = std::make_unique<ErrorMapper>(db_, database_);
    sqlite3_prepare_v3(db_, "PRAGMA schema_version", -1, SQLITE_PREPARE_PERSISTENT, &schemaVersionStmt_, nullptr);
    // Without the queue's file (a read-only folder) writers take SQLite's lock as it comes.
    queue_.open(file);
}

void SqliteEngine::close() {
    if (!db_) return;
    for (SqliteStream* stream : std::as_const(streams_)) stream->detach();
    streams_.clear();
    statements_.clear();
    idleReadings_.clear();
    sqlite3_finalize(schemaVersionStmt_);
    schemaVersionStmt_ = nullptr;
    if (!sqlite3_get_autocommit(db_)) {
        internal_ = true;
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        internal_ = false;
    }
    // Nor as the last connection of a file whose disk failed closes.
    if (diskFailed()) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
    queue_.close();
    tranCount_ = 0;
    schemaVersion_ = -1;
    schema_.clear();
    mapper_.reset();
}

void SqliteEngine::setDefaultDatabase(const QString& name, Errors& errors) {
    const QString n = name.trimmed();
    if (n.isEmpty() || n.compare(database_, Qt::CaseInsensitive) == 0) return;
    raise(errors, ServerError{kErrorsInCommand, 911, QStringLiteral("42000"),
                              QStringLiteral("Database '%1' does not exist. Make sure that the name is entered correctly.").arg(n),
                              false});
}

void SqliteEngine::forgetSchema() {
    schema_.clear();
    if (mapper_) mapper_->schemaChanged();
}

// Forgets what was read of the schema when it changed. The schema version is
// asked only after the database changed at all, which costs nothing to learn.
void SqliteEngine::refreshSchemaVersion() {
    unsigned int dataVersion = 0;
    sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &dataVersion);
    if (schemaVersion_ >= 0 && dataVersion == dataVersion_) return;
    dataVersion_ = dataVersion;
    int version = -1;
    if (schemaVersionStmt_ && sqlite3_step(schemaVersionStmt_) == SQLITE_ROW) version = sqlite3_column_int(schemaVersionStmt_, 0);
    sqlite3_reset(schemaVersionStmt_);
    if (version != schemaVersion_) {
        forgetSchema();
        schemaVersion_ = version;
    }
}

void SqliteEngine::syncTransaction() {
    // Some failures (an interrupted write, a full disk) end SQLite's transaction;
    // the server's transaction count follows.
    if (tranCount_ > 0 && sqlite3_get_autocommit(db_)) tranCount_ = 0;
    settleTurn();
}

// The queue's turn lasts as long as SQLite's transaction: it ends with the commit,
// the rollback, a failure that ended the transaction or a begin that failed.
void SqliteEngine::settleTurn() {
    if (!db_ || !sqlite3_get_autocommit(db_)) return;
    queue_.endTurn();
    checkpointIfDue();
}

// Writes the journal back into the database once a commit left it long, as SQLite
// would have done inside the commit, without waiting for readers or writers: a
// reader still on older pages leaves the rest for a later checkpoint.
void SqliteEngine::checkpointIfDue() {
    if (!checkpointDue_ || diskFailed()) return;
    checkpointDue_ = false;
    TakeFailedRead();
    TakeFailedWrite();
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    // The committed transactions stay in the journal; a disk that refused the
    // checkpoint gets nothing more written, and the next write is refused.
    const int read = TakeFailedRead();
    const int written = TakeFailedWrite();
    if (rc != SQLITE_OK && ClassifyFailure(sqlite3_extended_errcode(db_), read) == FileFailure::Disk) {
        noted(ServerError{vb::E_FAIL, rc, QStringLiteral("HY000"),
                          fromUtf8(sqlite3_errmsg(db_)) + systemWords(read ? read : written), false, FileFailure::Disk});
    }
}

// Once the disk under the file has failed, nothing more is written into it by any
// connection of this process until the program starts again: no transaction,
// neither the checkpoint of a long journal nor the one SQLite runs when the last
// connection closes. The journal keeps every committed transaction, and the next
// opening, on a mended disk, writes it back.
ServerError SqliteEngine::noted(ServerError e) {
    if (e.failure == FileFailure::Disk && db_) {
        if (!canonical_.isEmpty()) noteFailedDisk(canonical_, e.description);
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    return e;
}

bool SqliteEngine::fail(Errors& errors, const QString& sql) {
    return fail(errors, sql, sqlite3_extended_errcode(db_), fromUtf8(sqlite3_errmsg(db_)));
}

bool SqliteEngine::fail(Errors& errors, const QString& sql, int code, const QString& message) {
    // SQLite names a parameter where the statement had a literal: the literal is named.
    QString text = message;
    if (preparing_ && text.contains(QLatin1String("\"?"))) {
        static const QRegularExpression mark(QStringLiteral("\"\\?(\\d+)\""));
        const auto m = mark.match(text);
        const size_t n = m.hasMatch() ? m.captured(1).toULongLong() : 0;
        if (n >= 1 && n <= preparing_->size()) {
            const tsql::Literal& v = (*preparing_)[n - 1];
            const QString shown = v.kind == tsql::Literal::Kind::Text      ? v.text
                                  : v.kind == tsql::Literal::Kind::Integer ? QString::number(v.integer)
                                                                           : QString::number(v.real, 'g', 17);
            text.replace(m.capturedStart(), m.capturedLength(), QLatin1Char('"') + shown + QLatin1Char('"'));
        }
    }
    append(errors, noted(marked(mapper_->map(code, text, sql, deniedObject_), code,
                                fromUtf8(sqlite3_db_filename(db_, "main")), sqlite3_system_errno(db_), true,
                                sql == QLatin1String("COMMIT"))));
    syncTransaction();
    return false;
}

// Runs a statement of the engine itself. Only a bounded one (taking the write lock)
// may be cut by the command time-out: a COMMIT or ROLLBACK always completes.
bool SqliteEngine::control(const char* sql, Errors& errors, bool bounded) {
    const bool wasInternal = internal_;
    const bool wasActive = deadlineActive_;
    internal_ = true;
    deadlineActive_ = wasActive && bounded;
    int injected = 0;
    const int rc = ReadFails(QString::fromLatin1(sql), injected)
                       ? injected
                       : sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    internal_ = wasInternal;
    deadlineActive_ = wasActive;
    if (rc == SQLITE_OK) {
        settleTurn();
        return true;
    }
    const int code = injected ? injected : sqlite3_extended_errcode(db_);
    const QString message = fromUtf8(injected ? sqlite3_errstr(injected) : sqlite3_errmsg(db_));
    if (mapper_) return fail(errors, QString::fromLatin1(sql), code, message);  // settles the turn after reading the error
    // While the connection opens: a damaged file or a failing disk is marked as a statement's would be.
    append(errors, noted(marked(ServerError{vb::E_FAIL, code, QStringLiteral("HY000"), message, false}, code,
                                fromUtf8(sqlite3_db_filename(db_, "main")), sqlite3_system_errno(db_), false)));
    settleTurn();
    return false;
}

// The additions to the schema that the database lacks, in one write
// transaction; nothing when it has them, or when the file may not be written
// (read only, it is read as it is). While it makes them, the connection tells
// its progress and leaves beside the database a mark naming its workstation, so
// that a connection opening the database meanwhile waits for it, told by whom.
bool SqliteEngine::upgradeSchema(Errors& errors) {
    if (!SchemaNeedsUpgrade(db_) || sqlite3_db_readonly(db_, "main") == 1) return true;
    const bool wasInternal = internal_;
    internal_ = true;
    preparationMark_ = PreparationMarkOf(fromUtf8(sqlite3_db_filename(db_, "main")));
    awaitingPreparation_ = true;
    bool upgraded = control("BEGIN IMMEDIATE", errors, true);
    awaitingPreparation_ = false;
    // A newer version of the program may have prepared it while this one waited.
    if (upgraded && StoredSchemaVersion(db_) > kSchemaVersion) {
        append(errors, NewerDatabase(fromUtf8(sqlite3_db_filename(db_, "main")), StoredSchemaVersion(db_)));
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        settleTurn();
        internal_ = wasInternal;
        return false;
    }
    // Another connection may have made them while this one waited for the lock.
    if (upgraded && SchemaNeedsUpgrade(db_)) {
        LeavePreparationMark(preparationMark_);
        preparingSince_ = Clock::now();
        preparingSchema_ = true;
        detail::NotifyPreparation(QString(), 0);
        // The wait had the connection's time; the work has what it takes.
        const bool wasActive = deadlineActive_;
        deadlineActive_ = false;
        const int rc = UpgradeSchema(db_);
        deadlineActive_ = wasActive;
        preparingSchema_ = false;
        if (rc != SQLITE_OK) {
            const int code = sqlite3_extended_errcode(db_);
            append(errors, noted(marked(ServerError{vb::E_FAIL, code, QStringLiteral("HY000"),
                                                    QStringLiteral("Cannot add to the database's schema: ") +
                                                        fromUtf8(sqlite3_errmsg(db_)),
                                                    false},
                                        code, fromUtf8(sqlite3_db_filename(db_, "main")), sqlite3_system_errno(db_),
                                        false)));
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            upgraded = false;
        } else {
            upgraded = control("COMMIT", errors);
            if (!upgraded) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        QFile::remove(preparationMark_);
    } else if (upgraded) {
        upgraded = control("COMMIT", errors);
    }
    internal_ = wasInternal;
    return upgraded;
}

// SQLite's quick check of the database's pages, once a journal was played into
// it: nothing when it is whole; a damaged database when the check found damage
// (or SQLite refused a page as malformed); any other failure (a failing disk,
// a lock) as what it is. The check reads every page, and takes as long as the
// database's size asks: no time-out cuts it, its progress is told meanwhile
// (CheckNotice), and its time does not count against the opening's time-out. A
// lock held elsewhere that it meets is waited for within the time-out, and told
// as a lock.
std::optional<ServerError> SqliteEngine::quickCheck(const QString& file) {
    checkingSince_ = Clock::now();
    const Clock::time_point started = timeoutNow();
    checkingPages_ = true;
    detail::NotifyCheck(0);
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &st, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    const QString verdict = rc == SQLITE_ROW ? fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)))
                                             : fromUtf8(sqlite3_errmsg(db_));
    const int code = rc == SQLITE_ROW ? SQLITE_OK : sqlite3_extended_errcode(db_);
    const int systemErrno = sqlite3_system_errno(db_);
    sqlite3_finalize(st);
    checkingPages_ = false;
    deadline_ += timeoutNow() - started;
    if (rc == SQLITE_ROW && verdict == QLatin1String("ok")) return std::nullopt;
    if (rc == SQLITE_ROW || (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB)
        return marked(DamagedDatabase(file, verdict), SQLITE_CORRUPT, file, systemErrno, false);
    return noted(marked(ServerError{vb::E_FAIL, code, QStringLiteral("HY000"),
                                    QStringLiteral("Cannot check the database file \"%1\" after a crash: %2").arg(file, verdict),
                                    false},
                        code, file, systemErrno, false));
}

// Takes the write lock, waiting for other writers within the command time-out:
// first for its turn in the database's queue, then for SQLite's lock, which the
// writers before it have let go by then unless a writer outside the queue holds it.
// A turn that went ahead after the queue's grace has begun the transaction already.
bool SqliteEngine::beginImmediate(Errors& errors) {
    if (const std::optional<QString> failure = diskFailed()) {
        // Refused as the failure itself was told: the disk's box, with its words.
        const QString file = fromUtf8(sqlite3_db_filename(db_, "main"));
        detail::NoteFailedFile(file, *failure, FileFailure::Disk);
        append(errors, ServerError{vb::E_FAIL, SQLITE_IOERR, QStringLiteral("HY000"),
                                   QStringLiteral("The disk under the database file \"%1\" failed earlier (%2): nothing "
                                                  "more is written into it until the program starts again.")
                                       .arg(file, *failure),
                                   false, FileFailure::Disk});
        return false;
    }
    for (SqliteStream* stream : QSet<SqliteStream*>(streams_)) stream->readRest();
    waitStart_ = timeoutNow();
    waitingToWrite_ = true;
    const bool begun = waitTurn(errors) && (!sqlite3_get_autocommit(db_) || control("BEGIN IMMEDIATE", errors, true));
    waitingToWrite_ = false;
    return begun;
}

// Waits for this connection's turn to write, showing the wait as a wait for the
// lock; refused with the lock's time-out error when the command time-out ends it.
bool SqliteEngine::waitTurn(Errors& errors) {
    const bool turn = queue_.takeTurn([this] {
        if (deadlinePassed()) return false;
        const Clock::time_point now = timeoutNow();
        detail::NotifyWait(millis(now - waitStart_), deadlineActive_ ? millis(deadline_ - now) : -1);
        return true;
    }, [this] {
        // Past the queue's grace, SQLite's lock is tried without waiting: a writer
        // holding it keeps its place before this one. Any other failure is left to
        // the BEGIN that follows to report.
        sqlite3_busy_handler(db_, nullptr, nullptr);
        const bool wasInternal = internal_;
        internal_ = true;
        const int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        internal_ = wasInternal;
        sqlite3_busy_handler(db_, &SqliteEngine::onBusy, this);
        return (rc & 0xff) != SQLITE_BUSY;
    });
    if (turn) return true;
    return fail(errors, QStringLiteral("BEGIN IMMEDIATE"), SQLITE_BUSY, fromUtf8(sqlite3_errstr(SQLITE_BUSY)));
}

bool SqliteEngine::transaction(TxOp op, Errors& errors) {
    switch (op) {
    case TxOp::Begin:
        if (tranCount_ == 0 && sqlite3_get_autocommit(db_) && (injectedFault(errors, QStringLiteral("BEGIN TRANSACTION")) || !beginImmediate(errors)))
            return false;
        ++tranCount_;
        return true;
    case TxOp::Commit:
        if (tranCount_ == 0) {
            append(errors, ServerError{kErrorsInCommand, 3902, QStringLiteral("25000"),
                                       QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION.")});
            return false;
        }
        if (tranCount_ == 1 && injectedFault(errors, QStringLiteral("COMMIT TRANSACTION"))) return false;
        if (--tranCount_ > 0) return true;
        if (control("COMMIT", errors)) return true;
        if (!sqlite3_get_autocommit(db_)) tranCount_ = 1;  // still open: the caller may roll back
        return false;
    case TxOp::Rollback:
        if (tranCount_ == 0) {
            append(errors, ServerError{kErrorsInCommand, 3903, QStringLiteral("25000"),
                                       QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION.")});
            return false;
        }
        tranCount_ = 0;
        return control("ROLLBACK", errors);
    case TxOp::None:
        break;
    }
    return true;
}

std::unique_ptr<Prepared> SqliteEngine::prepare(const QByteArray& utf8, const char** tail, const QString& sql,
                                                Errors& errors, bool& ok) {
    auto p = std::make_unique<Prepared>();
    lastTx_ = TxOp::None;
    deniedObject_.clear();
    const char* start = *tail;
    const int rc = sqlite3_prepare_v3(db_, start, static_cast<int>(utf8.constData() + utf8.size() - start),
                                      SQLITE_PREPARE_PERSISTENT, &p->stmt, tail);
    ok = rc == SQLITE_OK;
    if (!ok) {
        fail(errors, sql);
        return nullptr;
    }
    p->tx = lastTx_;
    return p;
}

// A row change of the recordset: one statement, raised when it does not prepare.
std::unique_ptr<Prepared> SqliteEngine::prepareChange(const QString& sql, Errors& errors) {
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    bool ok = false;
    auto p = prepare(utf8, &tail, sql, errors, ok);
    if (!ok) RaiseFirst(errors);
    return p;
}

// Runs a prepared row change, in a transaction of its own when none is open.
// Its count of changed rows and the last rowid stay readable after it.
void SqliteEngine::stepChange(sqlite3_stmt* st, const QString& sql, Errors& errors) {
    const bool wrap = sqlite3_get_autocommit(db_);
    if (wrap && !beginImmediate(errors)) RaiseFirst(errors);
    if (sqlite3_step(st) != SQLITE_DONE) {
        fail(errors, sql);
        sqlite3_reset(st);
        if (wrap && !sqlite3_get_autocommit(db_)) control("ROLLBACK", errors);
        RaiseFirst(errors);
    }
    sqlite3_reset(st);
    if (wrap && !control("COMMIT", errors)) RaiseFirst(errors);
}

void SqliteEngine::describe(Prepared& p, const tsql::Statement* translated) {
    const int n = sqlite3_column_count(p.stmt);
    p.columns.resize(n);
    p.kinds.resize(n);
    for (int i = 0; i < n; ++i) {
        ColumnInfo& c = p.columns[i];
        c.name = translated && static_cast<size_t>(i) < translated->unnamed.size() && translated->unnamed[static_cast<size_t>(i)]
                     ? QString()
                     : fromUtf8(sqlite3_column_name(p.stmt, i));
        ColumnType t = TypeOfDeclared(fromUtf8(sqlite3_column_decltype(p.stmt, i)));
        // An expression takes the type the translation gave it.
        const auto at = static_cast<size_t>(i);
        if (t.kind == ValueKind::Untyped && translated && at < translated->resultTypes.size() && !translated->resultTypes[at].isEmpty())
            t = TypeOfDeclared(translated->resultTypes[at]);
        c.type = t.adoType;
        c.definedSize = t.definedSize;
        c.precision = t.precision;
        c.numericScale = t.numericScale;
        p.kinds[i] = t.kind;
        const char* table = sqlite3_column_table_name(p.stmt, i);
        const char* column = sqlite3_column_origin_name(p.stmt, i);
        if (table && column) {
            c.baseTable = fromUtf8(table);
            c.baseColumn = fromUtf8(column);
            const char* declared = nullptr;
            int notNull = 0, primary = 0, autoIncrement = 0;
            if (sqlite3_table_column_metadata(db_, sqlite3_column_database_name(p.stmt, i), table, column, &declared,
                                              nullptr, &notNull, &primary, &autoIncrement) == SQLITE_OK) {
                c.nullable = !notNull;
                c.isKey = primary;
                c.isAutoIncrement = autoIncrement || (primary && declared && qstricmp(declared, "integer") == 0);
            }
        }
    }
    p.described = true;
    p.prepared = sqlite3_stmt_status(p.stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
    p.resultTypes = translated ? translated->resultTypes : std::vector<QString>();
    p.unnamed = translated ? translated->unnamed : std::vector<char>();
}

void SqliteEngine::keepReading(const QString& sql, std::unique_ptr<Prepared> p) {
    if (!p || !p->stmt || !db_) return;
    sqlite3_reset(p->stmt);
    if (idleReadings_.size() >= kStatementCacheSize) idleReadings_.clear();
    idleReadings_.try_emplace(sql, std::move(p));
}

bool SqliteEngine::runPrepared(Prepared& p, const QString& sql, const std::vector<tsql::Literal>& params,
                               ExecOutcome& out, Errors& errors, const tsql::Statement* translated) {
    if (p.tx != TxOp::None) return transaction(p.tx, errors);
    if (int code = 0; ReadFails(sql, code))
        return fail(errors, sql, code, fromUtf8(sqlite3_errstr(code)));
    sqlite3_stmt* st = p.stmt;
    if (!params.empty()) bindParams(st, params);
    const bool write = !sqlite3_stmt_readonly(st);
    const bool wrap = write && sqlite3_get_autocommit(db_);
    if (!sqlite3_get_autocommit(db_) && injectedFault(errors, sql)) return false;
    if (wrap && !beginImmediate(errors)) return false;
    // SQLite prepares a statement again inside the first step when the schema
    // changed; the columns are described after it.
    int rc = sqlite3_step(st);
    // Describing the columns asks SQLite about them, which clears its last
    // error: a failure of the first step is read before.
    int failedCode = SQLITE_OK;
    QString failedMessage;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        failedCode = sqlite3_extended_errcode(db_);
        failedMessage = fromUtf8(sqlite3_errmsg(db_));
    }
    const int n = sqlite3_column_count(st);
    if (n > 0 && (!p.described || p.prepared != sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0) ||
                  !p.describedFor(translated)))
        describe(p, translated);
    ResultSet result;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) readRow(p, result.rows);
    if (rc != SQLITE_DONE) {
        if (failedCode == SQLITE_OK) {
            failedCode = sqlite3_extended_errcode(db_);
            failedMessage = fromUtf8(sqlite3_errmsg(db_));
        }
        fail(errors, sql, failedCode, failedMessage);
        sqlite3_reset(st);
        if (wrap && !sqlite3_get_autocommit(db_)) control("ROLLBACK", errors);
        return false;
    }
    const long changes = write && n == 0 ? static_cast<long>(sqlite3_changes(db_)) : 0;
    sqlite3_reset(st);
    if (wrap && !control("COMMIT", errors)) return false;
    out.hasResult = n > 0;
    if (n > 0) {
        result.columns = p.columns;
        for (int i = 0; i < n; ++i)
            if (p.kinds[i] == ValueKind::Untyped) SettleExpressionColumn(result.columns[i], result.rows, i);
        out.result = result;
        out.results.append(std::move(result));
    }
    if (write) out.recordsAffected = std::max(out.recordsAffected, 0L) + changes;
    return true;
}

bool SqliteEngine::runSql(const QString& sql, const std::vector<tsql::Literal>& params, ExecOutcome& out, Errors& errors,
                          const tsql::Statement* translated) {
    if (auto it = statements_.find(sql); it != statements_.end())
        return runPrepared(*it->second, sql, params, out, errors, translated);
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    bool first = true;
    for (;;) {
        while (tail < end && (QChar::isSpace(static_cast<uchar>(*tail)) || *tail == ';')) ++tail;
        if (tail >= end) return true;
        bool ok = false;
        const char* before = tail;
        preparing_ = &params;
        auto p = prepare(utf8, &tail, sql, errors, ok);
        preparing_ = nullptr;
        if (!ok) return false;
        if (!p->stmt) {
            if (tail > before) continue;  // a comment alone
            // SQLite reads no further (a NUL byte): the rest is refused, never looped on.
            append(errors, ServerError{kErrorsInCommand, 102, QStringLiteral("42000"),
                                       QStringLiteral("Incorrect syntax near 'CHAR(0)'.")});
            return false;
        }
        const char* rest = tail;
        while (rest < end && (QChar::isSpace(static_cast<uchar>(*rest)) || *rest == ';')) ++rest;
        const bool single = first && rest >= end;
        first = false;
        Prepared& ref = *p;
        if (single) {
            if (statements_.size() >= kStatementCacheSize) statements_.clear();
            statements_[sql] = std::move(p);
        }
        if (!runPrepared(ref, sql, params, out, errors, single ? translated : nullptr)) return false;
    }
}

bool SqliteEngine::hasRow(const QString& sql, const std::vector<tsql::Literal>& params, bool& found, Errors& errors) {
    ExecOutcome probe;
    if (!runSql(sql, params, probe, errors)) return false;
    found = probe.hasResult && !probe.result.rows.isEmpty();
    return true;
}

bool SqliteEngine::runList(const std::vector<tsql::Statement>& list, ExecOutcome& out, Errors& errors) {
    for (const tsql::Statement& s : list)
        if (!runStatement(s, out, errors)) return false;
    return true;
}

bool SqliteEngine::runStatement(const tsql::Statement& s, ExecOutcome& out, Errors& errors) {
    {
        switch (s.kind) {
        case tsql::Statement::Kind::Sql:
            if (!runSql(s.sql, s.params, out, errors, &s)) return false;
            break;
        case tsql::Statement::Kind::Begin:
            if (!transaction(TxOp::Begin, errors)) return false;
            break;
        case tsql::Statement::Kind::Commit:
            if (!transaction(TxOp::Commit, errors)) return false;
            break;
        case tsql::Statement::Kind::Rollback:
            if (!transaction(TxOp::Rollback, errors)) return false;
            break;
        case tsql::Statement::Kind::IfExists: {
            bool found = false;
            if (!hasRow(s.condition, s.conditionParams, found, errors)) return false;
            if (found != s.negated && !runList(s.body, out, errors)) return false;
            break;
        }
        }
    }
    return true;
}

int SqliteEngine::currentSchemaVersion() {
    int version = -1;
    if (schemaVersionStmt_ && sqlite3_step(schemaVersionStmt_) == SQLITE_ROW) version = sqlite3_column_int(schemaVersionStmt_, 0);
    sqlite3_reset(schemaVersionStmt_);
    return version;
}

// A batch is translated whole (a syntax error anywhere runs nothing), and each
// statement is typed against the schema as it stands when it runs: after a
// statement that changed the schema, the rest of the batch is translated again.
ExecOutcome SqliteEngine::execute(const QString& sql, Errors& errors) {
    const TurnSettler settler{this};
    startDeadline(commandTimeout_);
    refreshSchemaVersion();
    ExecOutcome out;
    try {
        std::vector<tsql::Statement> list = tsql::TranslateForEngine(sql, schema_);
        int offset = 0;  // where the text that `list` came from starts in `sql`
        int version = list.size() > 1 ? currentSchemaVersion() : -1;
        for (size_t i = 0; i < list.size(); ++i) {
            if (!runStatement(list[i], out, errors)) RaiseFirst(errors);
            const bool more = i + 1 < list.size() && list[i + 1].sourceBegin != list[i].sourceBegin &&
                              list[i + 1].sourceBegin >= 0;
            if (!more) continue;
            const int now = currentSchemaVersion();
            if (now == version) continue;
            version = now;
            refreshSchemaVersion();
            forgetSchema();
            offset += list[i + 1].sourceBegin;
            list = tsql::TranslateForEngine(sql.mid(offset), schema_);
            i = static_cast<size_t>(-1);
        }
    } catch (const tsql::TranslateError& e) {
        raise(errors, ServerError{kErrorsInCommand, e.nativeError, QStringLiteral("42000"), e.message});
    }
    return out;
}

ExecOutcome SqliteEngine::executeStreaming(const QString& sql, Errors& errors, std::unique_ptr<RowStream>& stream) {
    stream.reset();
    const TurnSettler settler{this};
    startDeadline(commandTimeout_);
    refreshSchemaVersion();
    std::vector<tsql::Statement> list;
    try {
        list = tsql::TranslateForEngine(sql, schema_);
    } catch (const tsql::TranslateError& e) {
        raise(errors, ServerError{kErrorsInCommand, e.nativeError, QStringLiteral("42000"), e.message});
    }
    ExecOutcome out;
    // A single query that only reads, whose columns all have a declared type, is
    // read as asked; anything else runs whole.
    if (list.size() == 1 && list.front().kind == tsql::Statement::Kind::Sql) {
        const QString& text = list.front().sql;
        std::unique_ptr<Prepared> p;
        bool single = true;
        if (auto idle = idleReadings_.find(text); idle != idleReadings_.end()) {
            p = std::move(idle->second);
            idleReadings_.erase(idle);
        } else {
            const QByteArray utf8 = text.toUtf8();
            const char* tail = utf8.constData();
            const char* end = tail + utf8.size();
            while (tail < end && QChar::isSpace(static_cast<uchar>(*tail))) ++tail;
            bool ok = false;
            p = prepare(utf8, &tail, text, errors, ok);
            if (!ok) RaiseFirst(errors);
            while (tail < end && (QChar::isSpace(static_cast<uchar>(*tail)) || *tail == ';')) ++tail;
            single = tail >= end;
        }
        if (p && p->stmt && single && p->tx == TxOp::None && sqlite3_stmt_readonly(p->stmt) &&
            sqlite3_column_count(p->stmt) > 0) {
            if (int code = 0; ReadFails(text, code)) {
                fail(errors, text, code, fromUtf8(sqlite3_errstr(code)));
                RaiseFirst(errors);
            }
            bindParams(p->stmt, list.front().params);
            const int rc = sqlite3_step(p->stmt);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                fail(errors, text);
                sqlite3_reset(p->stmt);
                RaiseFirst(errors);
            }
            // SQLite prepares the statement again inside the step when the schema
            // changed: only then are its columns described again.
            if (!p->described || p->prepared != sqlite3_stmt_status(p->stmt, SQLITE_STMTSTATUS_REPREPARE, 0))
                describe(*p, &list.front());
            if (!p->kinds.contains(ValueKind::Untyped)) {
                out.hasResult = true;
                out.result.columns = p->columns;
                if (rc == SQLITE_ROW) {
                    auto s = std::make_unique<SqliteStream>(this, std::move(p), rc, text);
                    streams_.insert(s.get());
                    stream = std::move(s);
                } else {
                    keepReading(text, std::move(p));
                }
                return out;
            }
            sqlite3_reset(p->stmt);
        }
    }
    if (!runList(list, out, errors)) RaiseFirst(errors);
    return out;
}

ResultSet SqliteEngine::openSchema(int schema, const QVariantList& criteria, Errors& errors) {
    if (schema != adSchemaTables && schema != adSchemaColumns)
        raise(errors, FeatureNotAvailable());
    startDeadline(commandTimeout_);
    refreshSchemaVersion();
    const auto criterion = [&](int i) { return criteria.value(i).toString().trimmed(); };
    ResultSet out;
    if (!MatchesCriterion(criterion(0), database_) || !MatchesCriterion(criterion(1), QStringLiteral("dbo"))) return out;

    struct Object {
        QString name;
        QString type;
    };
    QVector<Object> objects;
    {
        const QByteArray sql = QByteArrayLiteral("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') "
                                                 "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND name <> '") +
                               kLoginTable + "' ORDER BY type, name";
        internal_ = true;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            const QString name = fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            const bool view = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)), "view") == 0;
            if (MatchesCriterion(criterion(2), name)) objects.append({name, view ? QStringLiteral("VIEW") : QStringLiteral("TABLE")});
        }
        sqlite3_finalize(st);
        internal_ = false;
    }
    const QString catalog = database_;
    if (schema == adSchemaTables) {
        out.columns = TablesRowsetColumns();
        for (const Object& o : objects)
            if (MatchesCriterion(criterion(3), o.type))
                out.rows.append({catalog, QStringLiteral("dbo"), o.name, o.type, {}, {}, {}, {}, {}});
        return out;
    }
    out.columns = ColumnsRowsetColumns();
    for (const Object& o : objects) {
        const QByteArray sql = "PRAGMA table_info(" + quoted(o.name).toUtf8() + ")";
        internal_ = true;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            const QString name = fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            if (!MatchesCriterion(criterion(3), name)) continue;
            const ColumnType t = TypeOfDeclared(fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))));
            const bool text = t.kind == ValueKind::Text;
            const QVariant def = sqlite3_column_type(st, 4) == SQLITE_NULL
                                     ? QVariant()
                                     : QVariant(fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 4))));
            out.rows.append({catalog, QStringLiteral("dbo"), o.name, name, sqlite3_column_int(st, 0) + 1, def.isValid(), def,
                             sqlite3_column_int(st, 3) == 0, t.adoType,
                             text ? QVariant(static_cast<int>(t.definedSize)) : QVariant(),
                             t.precision ? QVariant(t.precision) : QVariant(),
                             t.kind == ValueKind::Double && t.adoType == adNumeric ? QVariant(t.numericScale) : QVariant()});
        }
        sqlite3_finalize(st);
        internal_ = false;
    }
    return out;
}

QVector<QVariant> SqliteEngine::insertRow(const RowChange& row, Errors& errors) {
    const auto& [table, columns, values, assigned] = row;
    const TurnSettler settler{this};
    startDeadline(commandTimeout_);
    refreshSchemaVersion();
    QStringList names, marks;
    QVector<int> bound;
    for (int i = 0; i < columns.size(); ++i) {
        if (!assigned.value(i) || columns[i].baseColumn.isEmpty()) continue;
        names << quoted(columns[i].baseColumn);
        marks << QStringLiteral("?");
        bound << i;
    }
    const QString sql = names.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoted(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    const auto p = prepareChange(sql, errors);
    for (int k = 0; k < bound.size(); ++k) {
        const ColumnInfo& c = columns[bound[k]];
        const ValueKind kind = kindOf(table, c.baseColumn);
        if (!BindValue(p->stmt, k + 1, values[bound[k]], kind))
            raise(errors, ConversionError(QStringLiteral("varchar"), schema_.columnType(table, c.baseColumn)));
    }
    stepChange(p->stmt, sql, errors);
    const sqlite3_int64 rowid = sqlite3_last_insert_rowid(db_);

    // The row as stored: identity and defaults filled in.
    QVector<QVariant> stored = values;
    QStringList read;
    QVector<int> readIndex;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].baseColumn.isEmpty()) continue;
        read << quoted(columns[i].baseColumn);
        readIndex << i;
    }
    if (read.isEmpty()) return stored;
    const QByteArray select = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(read.join(QLatin1Char(',')), quoted(table)).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, select.constData(), -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, rowid);
        if (sqlite3_step(st) == SQLITE_ROW)
            for (int k = 0; k < readIndex.size(); ++k)
                stored[readIndex[k]] = ReadValue(st, k, kindOf(table, columns[readIndex[k]].baseColumn));
    }
    sqlite3_finalize(st);
    return stored;
}

void SqliteEngine::updateRow(const RowChange& row, const QVector<QVariant>& original, Errors& errors) {
    const auto& [table, columns, values, changed] = row;
    const TurnSettler settler{this};
    startDeadline(commandTimeout_);
    refreshSchemaVersion();
    QStringList sets;
    QVector<int> setIndex;
    for (int i = 0; i < columns.size(); ++i) {
        if (!changed.value(i) || columns[i].baseColumn.isEmpty()) continue;
        sets << quoted(columns[i].baseColumn) + QStringLiteral(" = ?");
        setIndex << i;
    }
    if (sets.isEmpty()) return;
    // The row is found by its primary key when the recordset holds all of it,
    // otherwise by every value it was read with.
    QStringList keyColumns;
    for (const auto& c : schema_.load(table))
        if (c.key) keyColumns << c.name.toLower();
    QVector<int> keyIndex, allIndex;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].baseColumn.isEmpty()) continue;
        allIndex << i;
        if (keyColumns.contains(columns[i].baseColumn.toLower())) keyIndex << i;
    }
    const bool byKey = !keyColumns.isEmpty() && keyIndex.size() == keyColumns.size();
    const QVector<int>& whereIndex = byKey ? keyIndex : allIndex;
    QStringList conditions;
    for (int i : whereIndex) conditions << quoted(columns[i].baseColumn) + QStringLiteral(" IS ?");
    const QString where = byKey ? conditions.join(QStringLiteral(" AND "))
                                : QStringLiteral("rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)")
                                      .arg(quoted(table), conditions.join(QStringLiteral(" AND ")));
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quoted(table), sets.join(QLatin1Char(',')), where);
    const auto p = prepareChange(sql, errors);
    int index = 1;
    for (int i : setIndex)
        if (!BindValue(p->stmt, index++, values[i], kindOf(table, columns[i].baseColumn)))
            raise(errors, ConversionError(QStringLiteral("varchar"), schema_.columnType(table, columns[i].baseColumn)));
    for (int i : whereIndex) BindValue(p->stmt, index++, original[i], kindOf(table, columns[i].baseColumn));
    stepChange(p->stmt, sql, errors);
    if (sqlite3_changes(db_) == 0) raise(errors, RowNotLocated());
}

}  // namespace

QString DatabaseFile(const QString& databaseName) {
    const QString name = databaseName.trimmed();
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\:*?\\[\\]\\x00-\\x1f]"));
    // A database name is a name of the server's (at most 128 characters).
    if (name.isEmpty() || name.size() > 128 || name.startsWith(QLatin1Char('.')) || name.contains(unsafe)) return {};
    const QDir folder(vb::AppPath());
    const QString fileName = name + QStringLiteral(".db");
    if (!folder.exists(fileName)) {
        // Database names ignore letter case, as on the server. The name is
        // compared, never made into a name filter (a pattern).
        for (const QString& found : folder.entryList(QDir::Files, QDir::Name))
            if (found.compare(fileName, Qt::CaseInsensitive) == 0) return folder.filePath(found);
    }
    return folder.filePath(fileName);
}

std::unique_ptr<Engine> MakeTrustedEngine(const QString& file) { return std::make_unique<SqliteEngine>(file); }

std::unique_ptr<Engine> MakeEngineOnFile(const QString& file) { return std::make_unique<SqliteEngine>(file, true); }

}  // namespace sqlite

std::unique_ptr<Engine> MakeSqliteEngine() { return std::make_unique<sqlite::SqliteEngine>(QString()); }

std::unique_ptr<tsql::SchemaInfo> MakeSchemaInfo(sqlite3* db) {
    auto schema = std::make_unique<sqlite::SchemaCache>();
    schema->attach(db);
    return schema;
}

const EmbeddedEngine kSqliteEngine{MakeSqliteEngine, sqlite::DatabaseFile, sqlite::MakeEngineOnFile,
                                   sqlite::RestoreCutShort, sqlite::kNativeNotADb};

}  // namespace ado
