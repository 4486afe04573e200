#pragma once
// Test engines for the data-access tests, put in front of the normal choice with
// ado::SetEngineOverride. A FakeServer records what the connections open and send
// and can fail on demand: refuse every open (a server that cannot be reached),
// drop the connection on the next statements, or fail a statement with a given
// provider error. With an inner engine (the embedded one) it passes everything
// else on; without one it answers statements from a table of canned results.
#include <QStringList>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "platform/ado/engine.h"
#include "platform/sqlite/sqlite_engine.h"

namespace datatest {

inline ado::Error ProviderError(long number, const QString& description, const QString& sqlState = {},
                                long native = 0) {
    ado::Error e;
    e.Number = number;
    e.Description = description;
    e.Source = QStringLiteral("Microsoft OLE DB Provider for SQL Server");
    e.SQLState = sqlState;
    e.NativeError = native;
    return e;
}

[[noreturn]] inline void Fail(ado::Errors& errors, const ado::Error& error) {
    errors.Clear();
    errors.Append(error);
    ado::RaiseFirst(errors);
}

struct FakeServer {
    // What the connections did, in order.
    QStringList opened;       // connection strings of the opens that reached the server
    QStringList openUsers;    // user argument of each of those opens
    QStringList executed;     // statements received (also the failing ones)
    QList<int> openTimeouts;  // command time-out each open was given

    // Faults.
    bool unreachable = false;              // every open fails with E_FAIL
    int refusedOpens = 0;                  // the next opens fail with E_FAIL
    int dropsLeft = 0;                     // the next statements drop the connection
    // The next COMMITs that end a transaction (not one inside another) drop the
    // connection before their answer comes: after the server committed the
    // transaction when `commitReachesServer`, else before it reached it.
    int commitDrops = 0;
    bool commitReachesServer = false;
    // Instead of dropping the link, those COMMITs are answered with this error
    // (a time-out, a cancel, "completion unknown"...) and the link stays.
    std::optional<ado::Error> commitAnswer;
    // With `commitStaysUnderWay`, a dropped COMMIT that has not reached the
    // server stays under way there: its session, with its transaction open and
    // its locks held, is kept in `underWay` (the test ends it) instead of ending.
    bool commitStaysUnderWay = false;
    std::unique_ptr<ado::Engine> underWay;
    QList<ado::Error> openErrors;          // the next opens fail with these errors, in order
    std::optional<vb::VbError> openRaise;  // the next open raises this, reporting nothing
    std::function<std::optional<ado::Error>(const QString& sql)> statementError;  // per statement

    // Canned results for statements without an inner engine: the first rule whose
    // text appears in the statement (any letter case) answers it; any other SELECT
    // answers no rows.
    struct Rule {
        Rule(QString text, ado::ResultSet answer = {}, long affected = -1, std::optional<ado::Error> warning = {})
            : contains(std::move(text)),
              result(std::move(answer)),
              recordsAffected(affected),
              notice(std::move(warning)) {}
        QString contains;
        ado::ResultSet result;
        long recordsAffected;
        std::optional<ado::Error> notice;  // left in the collection without failing
    };
    QList<Rule> rules;
    QStringList tables;            // adSchemaTables
    QStringList columns;           // adSchemaColumns (of any table)
    bool withInnerEngine = false;  // wrap the embedded engine

    // Only the statements of a kind (all when empty), for assertions.
    QStringList executedContaining(const QString& text) const {
        QStringList out;
        for (const QString& s : executed)
            if (s.contains(text, Qt::CaseInsensitive)) out << s;
        return out;
    }
};

inline ado::ResultSet OneColumn(const QString& name, const QList<QVariant>& values, int type = ado::adVarChar) {
    ado::ResultSet r;
    ado::ColumnInfo c;
    c.name = name;
    c.type = type;
    r.columns = {c};
    for (const QVariant& v : values) r.rows.append({v});
    return r;
}

class FakeEngine : public ado::Engine {
public:
    FakeEngine(std::shared_ptr<FakeServer> server, std::unique_ptr<ado::Engine> inner)
        : server_(std::move(server)), inner_(std::move(inner)) {}

    QString providerName() const override { return QStringLiteral("Microsoft OLE DB Provider for SQL Server"); }

    void open(const ado::ConnectionSettings& settings, ado::Errors& errors) override {
        const bool refused = server_->refusedOpens > 0;
        if (refused) --server_->refusedOpens;
        if (server_->unreachable || refused)
            Fail(errors,
                 ProviderError(vb::E_FAIL,
                               QStringLiteral("[DBNETLIB][ConnectionOpen (Connect()).]SQL Server does not exist "
                                              "or access denied."),
                               QStringLiteral("08001"), 17));
        if (server_->openRaise) {
            const vb::VbError e = *server_->openRaise;
            server_->openRaise.reset();
            throw e;
        }
        if (!server_->openErrors.isEmpty()) Fail(errors, server_->openErrors.takeFirst());
        server_->opened << settings.connectionString;
        server_->openUsers << settings.userId;
        server_->openTimeouts << settings.commandTimeout;
        if (inner_) inner_->open(settings, errors);
        open_ = true;
        linkLost_ = false;
        depth_ = 0;
    }
    void close() override {
        if (inner_) inner_->close();
        open_ = false;
    }
    bool isOpen() const override { return open_; }
    void setCommandTimeout(int seconds) override {
        if (inner_) inner_->setCommandTimeout(seconds);
    }
    void setIsolationLevel(int level, ado::Errors& errors) override {
        if (inner_) inner_->setIsolationLevel(level, errors);
    }
    void setDefaultDatabase(const QString& name, ado::Errors& errors) override {
        if (inner_) inner_->setDefaultDatabase(name, errors);
    }

    ado::ExecOutcome execute(const QString& sql, ado::Errors& errors) override {
        server_->executed << sql;
        const QString sentencia = sql.trimmed();
        if (!linkLost_ && sentencia.startsWith(QLatin1String("BEGIN TRAN"), Qt::CaseInsensitive)) ++depth_;
        if (!linkLost_ && sentencia.startsWith(QLatin1String("ROLLBACK"), Qt::CaseInsensitive)) depth_ = 0;
        if (!linkLost_ && sentencia.startsWith(QLatin1String("COMMIT"), Qt::CaseInsensitive) && depth_ > 0 &&
            --depth_ == 0 && server_->commitDrops > 0) {
            --server_->commitDrops;
            if (server_->commitReachesServer && inner_) inner_->execute(sql, errors);
            if (server_->commitAnswer) Fail(errors, *server_->commitAnswer);
            if (server_->commitStaysUnderWay && !server_->commitReachesServer) server_->underWay = std::move(inner_);
            server_->dropsLeft = std::max(server_->dropsLeft, 1);
        }
        // A dropped link: the server ends the session (its transaction rolled
        // back), while the client's handle stays open and fails every statement
        // until it is opened again.
        if (server_->dropsLeft > 0 || linkLost_) {
            depth_ = 0;
            if (!linkLost_) --server_->dropsLeft;
            linkLost_ = true;
            if (inner_) inner_->close();
            Fail(errors, ProviderError(vb::E_FAIL,
                                       QStringLiteral("[DBNETLIB][ConnectionWrite (send()).]General network error."),
                                       QStringLiteral("08S01"), 11));
        }
        if (server_->statementError)
            if (const std::optional<ado::Error> e = server_->statementError(sql)) Fail(errors, *e);
        if (inner_) return inner_->execute(sql, errors);
        ado::ExecOutcome out;
        for (const FakeServer::Rule& rule : server_->rules) {
            if (sql.contains(rule.contains, Qt::CaseInsensitive)) {
                out.hasResult = !rule.result.columns.isEmpty();
                out.result = rule.result;
                out.recordsAffected = rule.recordsAffected;
                if (rule.notice) errors.Append(*rule.notice);
                return out;
            }
        }
        // any other query answers no rows
        if (sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
            out.hasResult = true;
            out.result = OneColumn(QStringLiteral("X"), {});
        }
        return out;
    }

    ado::ResultSet openSchema(int schema, const QVariantList& criteria, ado::Errors& errors) override {
        if (inner_) return inner_->openSchema(schema, criteria, errors);
        const bool tablas = schema == ado::adSchemaTables;
        QList<QVariant> names;
        for (const QString& t : tablas ? server_->tables : server_->columns) names << t;
        return OneColumn(tablas ? QStringLiteral("TABLE_NAME") : QStringLiteral("COLUMN_NAME"), names);
    }

    QVector<QVariant> insertRow(const ado::RowChange& row, ado::Errors& errors) override {
        if (inner_) return inner_->insertRow(row, errors);
        return row.values;
    }
    void updateRow(const ado::RowChange& row, const QVector<QVariant>& original, ado::Errors& errors) override {
        if (inner_) inner_->updateRow(row, original, errors);
    }

private:
    std::shared_ptr<FakeServer> server_;
    std::unique_ptr<ado::Engine> inner_;
    bool open_ = false;
    bool linkLost_ = false;
    int depth_ = 0;  // transactions begun on the session and not ended
};

// Puts a fake server in front of every connection opened while it lives.
class FakeServerScope {
public:
    FakeServerScope() : server_(std::make_shared<FakeServer>()) {
        std::weak_ptr<FakeServer> weak = server_;
        ado::SetEngineOverride([weak](const ado::ConnectionSettings&) -> std::unique_ptr<ado::Engine> {
            auto server = weak.lock();
            if (!server) return nullptr;
            return std::make_unique<FakeEngine>(server, server->withInnerEngine ? ado::MakeSqliteEngine() : nullptr);
        });
    }
    ~FakeServerScope() { ado::SetEngineOverride({}); }
    FakeServerScope(const FakeServerScope&) = delete;
    FakeServerScope& operator=(const FakeServerScope&) = delete;

    FakeServer* operator->() { return server_.get(); }
    FakeServer& server() { return *server_; }

private:
    std::shared_ptr<FakeServer> server_;
};

}  // namespace datatest
