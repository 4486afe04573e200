#include "platform/ado/engine.h"
#include "platform/ado/engine_notices.h"

namespace ado {
namespace {

const QString kConnectionSource = QStringLiteral("ADODB.Connection");

[[noreturn]] void raiseAdo(long number) {
    switch (number) {
    case vb::adErrObjectClosed:
        throw vb::VbError(number, QStringLiteral("Operation is not allowed when the object is closed."), kConnectionSource);
    case vb::adErrObjectOpen:
        throw vb::VbError(number, QStringLiteral("Operation is not allowed when the object is open."), kConnectionSource);
    default:  // adErrInvalidConnection
        throw vb::VbError(vb::adErrInvalidConnection,
                          QStringLiteral("The connection cannot be used to perform this operation. It is either closed or "
                                         "invalid in this context."),
                          kConnectionSource);
    }
}

// A COMMIT that failed on a server without proving that nothing was committed:
// the link lost before its answer came (08S01, 08007, a dead connection), a
// time-out (HYT00) or a cancel (HY008) while the server worked on it, "statement
// completion unknown" (40003), a failure the driver does not describe (HY000 or
// none). Only the server's own word that the transaction was not committed
// proves it: rolled back (40001, 40002, 25S03), no transaction to commit (25000),
// a statement refused as written (42000) or a constraint (23000).
bool MayHaveCommitted(const QString& sql, const Errors& errors) {
    if (!sql.trimmed().startsWith(QLatin1String("COMMIT"), Qt::CaseInsensitive)) return false;
    static const QStringList kNothingCommitted = {QStringLiteral("40001"), QStringLiteral("40002"),
                                                  QStringLiteral("25S03"), QStringLiteral("25000"),
                                                  QStringLiteral("42000"), QStringLiteral("23000")};
    for (const Error& e : errors.items())
        if (kNothingCommitted.contains(e.SQLState)) return false;
    return true;
}

}  // namespace

Connection::Connection() = default;

Connection::~Connection() {
    if (engine_) engine_->close();
}

void Connection::requireOpen() const {
    if (State() != adStateOpen) raiseAdo(vb::adErrInvalidConnection);
}

void Connection::Open(const QString& connectionString, const QString& userId, const QString& password, long) {
    if (State() == adStateOpen) raiseAdo(vb::adErrObjectOpen);
    if (!connectionString.isEmpty()) connectionString_ = connectionString;
    errors_.Clear();
    ConnectionSettings settings;
    settings.connectionString = connectionString_;
    settings.attributes = ParseConnectionString(connectionString_);
    settings.userId = userId;
    settings.password = password;
    settings.connectionTimeout = connectionTimeout_;
    settings.commandTimeout = commandTimeout_;
    settings.isolationLevel = isolationLevel_;
    std::unique_ptr<Engine> engine = CreateEngine(settings);
    ++openCount_;
    engine->open(settings, errors_);
    engine_ = std::move(engine);
    defaultDatabase_ = settings.attributes.value(QStringLiteral("database"));
}

void Connection::Close() {
    if (State() != adStateOpen) raiseAdo(vb::adErrObjectClosed);
    ++openCount_;
    engine_->close();
    engine_.reset();
}

int Connection::State() const { return engine_ && engine_->isOpen() ? adStateOpen : adStateClosed; }

void Connection::setCommandTimeout(int seconds) {
    commandTimeout_ = seconds;
    if (engine_) engine_->setCommandTimeout(seconds);
}

void Connection::setDefaultDatabase(const QString& name) {
    if (State() == adStateOpen) {
        errors_.Clear();
        engine_->setDefaultDatabase(name, errors_);
    }
    defaultDatabase_ = name;
}

void Connection::setIsolationLevel(int level) {
    if (State() == adStateOpen) {
        errors_.Clear();
        engine_->setIsolationLevel(level, errors_);
    }
    isolationLevel_ = level;
}

QString Connection::Provider() const {
    const QString provider = ParseConnectionString(connectionString_).value(QStringLiteral("provider"));
    return provider.isEmpty() ? QStringLiteral("MSDASQL") : provider;
}

bool Connection::Embedded() const { return State() == adStateOpen && engine_->embedded(); }

std::shared_ptr<Recordset> Connection::Execute(const QString& commandText, long* recordsAffected, long) {
    // A COMMIT on a connection found dead: the link went while the transaction
    // was open, and what the server did with it is not known here.
    if (State() != adStateOpen && engine_ && !engine_->embedded() && MayHaveCommitted(commandText, Errors()))
        detail::NoteUncertainCommit();
    requireOpen();
    errors_.Clear();
    ExecOutcome outcome = [&] {
        try {
            return engine_->execute(commandText, errors_);
        } catch (...) {
            // The embedded engine marks its own commits.
            if (!engine_->embedded() && MayHaveCommitted(commandText, errors_)) detail::NoteUncertainCommit();
            throw;
        }
    }();
    if (recordsAffected) *recordsAffected = outcome.recordsAffected;
    auto rs = std::make_shared<Recordset>();
    if (outcome.hasResult)
        rs->attach(this, commandText, std::move(outcome.result.columns), std::move(outcome.result.rows), adOpenForwardOnly,
                   adLockReadOnly);
    return rs;
}

std::shared_ptr<Recordset> Connection::OpenSchema(int schema, const QVariantList& criteria) {
    requireOpen();
    errors_.Clear();
    ResultSet result = engine_->openSchema(schema, criteria, errors_);
    auto rs = std::make_shared<Recordset>();
    rs->attach(this, QString(), std::move(result.columns), std::move(result.rows), adOpenStatic, adLockReadOnly);
    return rs;
}

}  // namespace ado
