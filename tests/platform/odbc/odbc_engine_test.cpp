// The ODBC engine's contract, through the Engine interface and through
// ado::Connection: on the SQLite ODBC driver always, and on SQL Server when
// MVPAGOS_TEST_MSSQL holds the connection string of a reachable server.
#include "platform/ado/engine.h"
#include "platform/ado/provider_errors.h"
#include "platform/ado/stored_schema.h"
#include "platform/odbc/odbc_engine.h"
#include "platform/odbc/testing/seams.h"
#include "platform/vb/currency.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <optional>
#include <thread>
#include <unistd.h>

namespace {

using ado::ColumnInfo;
using ado::ConnectionSettings;
using ado::Engine;
using ado::Errors;
using ado::ExecOutcome;

// Environment variable holding a SQL Server connection string; when it is unset, the SqlServer
// instances skip.
constexpr const char* kMssqlVariable = "MVPAGOS_TEST_MSSQL";

// Settings as an open uses them: the raw string, its parsed attributes and connectionTimeout,
// which these tests give in seconds. User and password stay empty, so the string's own are used.
ConnectionSettings settingsFor(const QString& connectionString, int loginTimeout = 10) {
    ConnectionSettings s;
    s.connectionString = connectionString;
    s.attributes = ado::ParseConnectionString(connectionString);
    s.connectionTimeout = loginTimeout;
    return s;
}

// The VbError that `call` raises (Number 0 when it raises none).
vb::VbError raised(const std::function<void()>& call) {
    // Only VbError is caught; any other exception escapes and fails the test.
    try {
        call();
    } catch (const vb::VbError& e) {
        return e;
    }
    return {};
}

enum class Backend { SqliteOdbc, SqlServer };

// Names the instances SqliteOdbc and SqlServer instead of numeric indices.
std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::SqliteOdbc ? "SqliteOdbc" : "SqlServer";
}

// gtest prints the parameter through this overload in failure messages.
void PrintTo(Backend backend, std::ostream* os) { *os << (backend == Backend::SqliteOdbc ? "SQLite ODBC" : "SQL Server"); }

// The SQL Server of MVPAGOS_TEST_MSSQL: its connection string, or why it cannot be used.
struct MssqlTarget {
    QString connectionString;
    // Empty when the server can be used; otherwise it holds the skip reason.
    QString unavailable;
};

// The function-local static runs the lambda once per process. Every SqlServer test therefore
// shares one reachability probe with a 5-second login timeout, instead of each waiting on a dead
// server.
const MssqlTarget& mssqlTarget() {
    static const MssqlTarget target = [] {
        MssqlTarget t;
        t.connectionString = qEnvironmentVariable(kMssqlVariable).trimmed();
        if (t.connectionString.isEmpty()) {
            t.unavailable = QStringLiteral("%1 is not set").arg(QLatin1String(kMssqlVariable));
            return t;
        }
        Errors errors;
        auto probe = ado::MakeOdbcEngine();
        // Only a raised VbError marks the server unreachable; its description goes into the skip
        // message.
        const vb::VbError e = raised([&] { probe->open(settingsFor(t.connectionString, 5), errors); });
        if (e.Number != 0) t.unavailable = QStringLiteral("the server of %1 is not reachable: %2").arg(QLatin1String(kMssqlVariable), e.Description);
        return t;
    }();
    return target;
}

class OdbcContract : public ::testing::TestWithParam<Backend> {
protected:
    // SQL Server tests skip with the probe's reason, while SQLite ones get a fresh database file
    // in a temporary directory per test. Each test then opens its own engine and creates a table
    // with a random suffix, so runs sharing one SQL Server do not collide.
    void SetUp() override {
        if (GetParam() == Backend::SqlServer) {
            const MssqlTarget& target = mssqlTarget();
            if (!target.unavailable.isEmpty()) GTEST_SKIP() << target.unavailable.toStdString();
            connectionString_ = target.connectionString;
        } else {
            ASSERT_TRUE(dir_.isValid());
            connectionString_ = QStringLiteral("Driver=SQLite3;Database=%1;").arg(dir_.filePath(QStringLiteral("contract.db")));
        }
        engine_ = ado::MakeOdbcEngine();
        engine_->open(settingsFor(connectionString_), errors_);
        // The suffix is zero-padded to 8 hex digits: generate() returning 0x1a2b gives
        // mvodbc_00001a2b.
        table_ = QStringLiteral("mvodbc_%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        // One set of column types is used on both backends; ReadsTheValuesItWroteWithTheirTypes
        // checks the ADO type each becomes.
        run(QStringLiteral("CREATE TABLE %1 (id int NOT NULL PRIMARY KEY, name varchar(30) NOT NULL, amount money NULL, "
                           "stamp datetime NULL, flag bit NULL, ratio float NULL)")
                .arg(table_));
        // Recorded so TearDown drops every table in created_.
        created_ << table_;
    }

    // If the open failed there is nothing to drop. Each DROP runs through raised, so one failing
    // drop neither stops the rest nor throws out of TearDown.
    void TearDown() override {
        if (!engine_ || !engine_->isOpen()) return;
        for (const QString& t : created_) raised([&] { run(QStringLiteral("DROP TABLE ") + t); });
    }

    bool sqlServer() const { return GetParam() == Backend::SqlServer; }

    // Clears the shared errors_ before each statement, so afterwards it holds only this
    // statement's entries. A failing statement throws VbError out of run.
    ExecOutcome run(const QString& sql) {
        errors_.Clear();
        return engine_->execute(sql, errors_);
    }

    // Returns the first column of the first row as an int. value() gives an empty variant when
    // there is no row, which reads as 0.
    long count(const QString& where = QStringLiteral("1 = 1")) {
        return run(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(table_, where)).result.rows.value(0).value(0).toInt();
    }

    // The name is pasted between single quotes in the SQL text, so callers pass only plain names
    // without quotes.
    void insert(int id, const QString& name) {
        run(QStringLiteral("INSERT INTO %1 (id, name) VALUES (%2, '%3')").arg(table_).arg(id).arg(name));
    }

    // Column metadata from SELECT *, which the row-change calls take as their column list.
    QVector<ColumnInfo> columns() { return run(QStringLiteral("SELECT * FROM %1").arg(table_)).result.columns; }

    QTemporaryDir dir_;
    QString connectionString_;
    std::unique_ptr<Engine> engine_;
    Errors errors_;
    QString table_;
    QStringList created_;
};

// Covers Unicode and an escaped quote in text, money read as vb::Currency, bit as boolean, NULL
// against an empty string, and the ADO type reported for each column.
TEST_P(OdbcContract, ReadsTheValuesItWroteWithTheirTypes) {
    run(QStringLiteral("INSERT INTO %1 (id, name, amount, flag, ratio) VALUES (1, 'Ñandú O''Brien', 1234.5678, 1, 2.5)").arg(table_));
    run(QStringLiteral("INSERT INTO %1 (id, name) VALUES (2, '')").arg(table_));
    const ExecOutcome out = run(QStringLiteral("SELECT id, name, amount, flag, ratio, stamp FROM %1 ORDER BY id").arg(table_));
    ASSERT_TRUE(out.hasResult);
    ASSERT_EQ(out.result.rows.size(), 2);
    const auto& cols = out.result.columns;
    ASSERT_EQ(cols.size(), 6);
    EXPECT_EQ(cols[0].type, ado::adInteger);
    EXPECT_EQ(cols[1].type, ado::adVarChar);
    EXPECT_EQ(cols[1].definedSize, 30);
    EXPECT_EQ(cols[2].type, ado::adCurrency);
    EXPECT_EQ(cols[3].type, ado::adBoolean);
    EXPECT_EQ(cols[4].type, ado::adDouble);
    EXPECT_EQ(cols[5].type, ado::adDBTimeStamp);

    const auto& row = out.result.rows[0];
    EXPECT_EQ(row[0].toInt(), 1);
    EXPECT_EQ(row[1].toString(), QStringLiteral("Ñandú O'Brien"));
    ASSERT_EQ(row[2].typeId(), qMetaTypeId<vb::Currency>());
    // Currency holds four decimal places as an integer, so 1234.5678 is raw 12345678.
    EXPECT_EQ(row[2].value<vb::Currency>(), vb::Currency::FromRaw(12345678));
    EXPECT_EQ(row[3], QVariant(true));
    EXPECT_DOUBLE_EQ(row[4].toDouble(), 2.5);
    EXPECT_FALSE(row[5].isValid()) << "NULL is an empty variant";
    const auto& second = out.result.rows[1];
    EXPECT_TRUE(second[1].isValid()) << "an empty text is not NULL";
    EXPECT_EQ(second[1].toString(), QString());
}

// Both backends raise DB_E_INTEGRITYVIOLATION, and the first Errors entry matches the raised
// error; the native details differ per driver.
TEST_P(OdbcContract, DuplicateKeyRaisesWithEveryDiagnosticRecord) {
    insert(1, QStringLiteral("first"));
    const vb::VbError e = raised([&] { insert(1, QStringLiteral("second")); });
    EXPECT_EQ(e.Number, vb::DB_E_INTEGRITYVIOLATION);
    ASSERT_GE(errors_.Count(), 1);
    const ado::Error& first = errors_[0];
    EXPECT_EQ(first.Number, e.Number);
    EXPECT_EQ(first.Description, e.Description);
    EXPECT_EQ(first.Source, engine_->providerName());
    EXPECT_FALSE(first.Description.isEmpty());
    if (sqlServer()) {
        EXPECT_EQ(first.SQLState, QStringLiteral("23000"));
        EXPECT_EQ(first.NativeError, 2627);
        ASSERT_EQ(errors_.Count(), 2);
        EXPECT_EQ(errors_[1].NativeError, 3621) << "the statement-terminated record follows";
    } else {
        EXPECT_EQ(first.SQLState, QStringLiteral("HY000"));
        // Only the low byte is compared, so an extended SQLite code also passes: 1555 & 0xff is
        // 19.
        EXPECT_EQ(first.NativeError & 0xff, 19);
    }
    // The failed insert left the first row in place.
    EXPECT_EQ(count(), 1);
}

// recordsAffected counts matched rows: with ids 1 to 3, id >= 2 gives 2, and an UPDATE matching
// nothing gives 0.
TEST_P(OdbcContract, ReportsTheRecordsAffected) {
    for (int id = 1; id <= 3; ++id) insert(id, QStringLiteral("n%1").arg(id));
    struct Case {
        const char* statement;
        long affected;
    };
    const Case cases[] = {
        {"UPDATE %1 SET name = 'x' WHERE id >= 2", 2},
        {"UPDATE %1 SET name = 'y' WHERE id > 100", 0},
        {"DELETE FROM %1 WHERE id = 1", 1},
        {"INSERT INTO %1 (id, name) VALUES (9, 'nine')", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(run(QString::fromLatin1(c.statement).arg(table_)).recordsAffected, c.affected);
    }
}

// BEGIN, COMMIT and ROLLBACK go as plain statements over separate execute calls, and the engine
// must keep one transaction across them. Each case uses a new id, so the rolled-back insert of id
// 1 cannot affect the committed id 2.
TEST_P(OdbcContract, TransactionSpansSeveralCalls) {
    struct Case {
        const char* ending;
        long rowsKept;
    };
    const Case cases[] = {{"ROLLBACK TRANSACTION", 0}, {"COMMIT TRANSACTION", 1}};
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        ++id;
        run(QStringLiteral("BEGIN TRANSACTION"));
        insert(id, QStringLiteral("inside"));
        EXPECT_EQ(count(QStringLiteral("id = %1").arg(id)), 1) << "the transaction sees its own row";
        run(QString::fromLatin1(c.ending));
        EXPECT_EQ(count(QStringLiteral("id = %1").arg(id)), c.rowsKept);
    }
}

// insertRow and updateRow take values rather than SQL, so a value holding SQL text is stored
// literally. If the hostile name were pasted into a statement, it would delete the table's rows.
TEST_P(OdbcContract, RowChangesTravelAsParametersNotAsText) {
    const QVector<ColumnInfo> cols = columns();
    ASSERT_EQ(cols.size(), 6);
    // Every column must report the table as its base table; the comparison ignores case.
    for (const ColumnInfo& c : cols) EXPECT_EQ(c.baseTable.compare(table_, Qt::CaseInsensitive), 0) << c.name.toStdString();
    const QString hostile = QStringLiteral("x'); DELETE FROM %1; --").arg(table_);
    const QDateTime stamp(QDate(2024, 2, 29), QTime(13, 45, 10));
    const QVector<QVariant> values{7, hostile, QVariant::fromValue(vb::Currency::FromRaw(-5)), stamp, true, 0.125};
    // Every column is marked as assigned, so the insert writes all six values.
    const QVector<bool> all(cols.size(), true);
    insert(1, QStringLiteral("kept"));
    // insertRow returns the row's values as stored; the name must come back unchanged.
    const QVector<QVariant> stored = engine_->insertRow({table_, cols, values, all}, errors_);
    EXPECT_EQ(stored.value(1).toString(), hostile);

    const auto row = [&](int id) {
        return run(QStringLiteral("SELECT * FROM %1 WHERE id = %2").arg(table_).arg(id)).result.rows.value(0);
    };
    const QVector<QVariant> read = row(7);
    ASSERT_EQ(read.size(), 6);
    EXPECT_EQ(read[1].toString(), hostile);
    EXPECT_EQ(read[2].value<vb::Currency>(), vb::Currency::FromRaw(-5));
    EXPECT_EQ(read[3].toDateTime(), stamp);
    EXPECT_EQ(read[4], QVariant(true));
    EXPECT_EQ(count(), 2) << "the other row is still there";

    // Only columns 1 and 2 are marked, so only name and amount change, and an empty variant makes
    // amount NULL. The unchanged row read identifies the row to update.
    QVector<QVariant> changed = read;
    changed[1] = QStringLiteral("O'Brien");
    changed[2] = QVariant();
    QVector<bool> which(cols.size(), false);
    which[1] = which[2] = true;
    engine_->updateRow({table_, cols, changed, which}, read, errors_);
    const QVector<QVariant> after = row(7);
    EXPECT_EQ(after[1].toString(), QStringLiteral("O'Brien"));
    EXPECT_FALSE(after[2].isValid());

    QVector<QVariant> gone = read;
    gone[0] = 99;  // a row that is not there
    // With id 99 no row matches the original values, so updateRow raises kRowNotFound with one
    // error entry instead of updating nothing silently.
    const vb::VbError e = raised([&] { engine_->updateRow({table_, cols, changed, which}, gone, errors_); });
    EXPECT_EQ(e.Number, ado::kRowNotFound);
    ASSERT_EQ(errors_.Count(), 1);
}

// Values longer than one piece must arrive reassembled. The text is 'añ' repeated 3001 times, 6002
// characters; the bytes i*7 cut to char repeat every 256 and take every byte value. Row 2 checks
// that empty text and empty bytes stay non-NULL.
TEST_P(OdbcContract, LongTextsAndBytesArriveWhole) {
    const QString table = table_ + QStringLiteral("_long");
    run(QStringLiteral("CREATE TABLE %1 (id int NOT NULL PRIMARY KEY, memo text NULL, data varbinary(8000) NULL)").arg(table));
    created_ << table;
    const QVector<ColumnInfo> cols = run(QStringLiteral("SELECT * FROM %1").arg(table)).result.columns;
    // Two-byte letters, so that the driver's pieces split some of them.
    const QString memo = QStringLiteral("añ").repeated(3001);
    QByteArray data(5000, '\0');
    for (int i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
    engine_->insertRow({table, cols, {1, memo, data}, {true, true, true}}, errors_);
    engine_->insertRow({table, cols, {2, QString(""), QByteArray("")}, {true, true, true}}, errors_);
    const ado::ResultSet rows = run(QStringLiteral("SELECT id, memo, data FROM %1 ORDER BY id").arg(table)).result;
    ASSERT_EQ(rows.rows.size(), 2);
    EXPECT_EQ(rows.rows[0][1].toString(), memo);
    EXPECT_EQ(rows.rows[0][2].toByteArray(), data);
    EXPECT_TRUE(rows.rows[1][1].isValid()) << "an empty text is stored as such, not as NULL";
    EXPECT_EQ(rows.rows[1][1].toString(), QString());
}

// Only id and name are assigned. The text 'twelve' cannot become an int, so insertRow raises
// kCantConvertValue and writes no row.
TEST_P(OdbcContract, RowValueThatCannotBecomeTheColumnTypeIsRefused) {
    const QVector<ColumnInfo> cols = columns();
    const QVector<QVariant> values{QStringLiteral("twelve"), QStringLiteral("n")};
    const QVector<bool> assigned{true, true, false, false, false, false};
    const vb::VbError e = raised([&] { engine_->insertRow({table_, cols, values, assigned}, errors_); });
    EXPECT_EQ(e.Number, ado::kCantConvertValue);
    EXPECT_EQ(count(), 0);
}

TEST_P(OdbcContract, SchemaRowsetsMatchNamesExactly) {
    // "_" is a wildcard to the driver's catalog functions: a table whose name differs
    // only there must not be taken for the one asked for.
    const QString exact = table_ + QStringLiteral("_k");
    const QString lookalike = table_ + QStringLiteral("xk");
    for (const QString& t : {exact, lookalike}) {
        run(QStringLiteral("CREATE TABLE %1 (code varchar(12) NOT NULL, total money NULL)").arg(t));
        created_ << t;
    }
    // The restrictions follow the rowset's leading columns (catalog, schema, table), and an empty
    // variant leaves a column unrestricted.
    const ado::ResultSet tables = engine_->openSchema(ado::adSchemaTables, {QVariant(), QVariant(), exact}, errors_);
    ASSERT_EQ(tables.rows.size(), 1);
    EXPECT_EQ(tables.rows[0][2].toString().compare(exact, Qt::CaseInsensitive), 0);
    EXPECT_EQ(tables.columns[2].name, QStringLiteral("TABLE_NAME"));

    const ado::ResultSet cols = engine_->openSchema(ado::adSchemaColumns, {QVariant(), QVariant(), exact}, errors_);
    ASSERT_EQ(cols.rows.size(), 2);
    EXPECT_EQ(cols.columns[3].name, QStringLiteral("COLUMN_NAME"));
    EXPECT_EQ(cols.rows[0][3].toString(), QStringLiteral("code"));
    // In this engine's columns rowset, index 8 holds the ADO type and index 9 the size, which is
    // 12 for varchar(12).
    EXPECT_EQ(cols.rows[0][8].toInt(), ado::adVarChar);
    EXPECT_EQ(cols.rows[0][9].toInt(), 12);
    EXPECT_EQ(cols.rows[1][8].toInt(), ado::adCurrency);

    // A fourth restriction names the column: 'TOTAL' finds column total, so the match ignores case
    // while the result keeps the stored name.
    const ado::ResultSet one = engine_->openSchema(ado::adSchemaColumns, {QVariant(), QVariant(), exact, QStringLiteral("TOTAL")}, errors_);
    ASSERT_EQ(one.rows.size(), 1);
    EXPECT_EQ(one.rows[0][3].toString(), QStringLiteral("total"));
}

// SQL Server only: a duplicate key inside a batch must raise, leave no transaction open
// (@@TRANCOUNT 0) and undo the batch's insert of id 10.
TEST_P(OdbcContract, FailingStatementInsideABatchUndoesTheWholeTransaction) {
    if (!sqlServer()) GTEST_SKIP() << "batches of several statements are SQL Server's";
    insert(1, QStringLiteral("first"));
    struct Case {
        const char* label;
        QString batch;
    };
    const Case cases[] = {
        // The transaction runner's script: statements after carriage returns.
        {"script", QStringLiteral("BEGIN TRANSACTION \r\r\rINSERT INTO %1 (id, name) VALUES (10, 'a')\r"
                                  "INSERT INTO %1 (id, name) VALUES (1, 'dup')\r")
                       .arg(table_)},
        // FreeTDS reports this one as success with information.
        {"multi-row insert", QStringLiteral("INSERT INTO %1 (id, name) VALUES (10, 'a'), (1, 'dup')").arg(table_)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from the single row of id 1 inserted above. Id 10 is new in both cases,
        // so its count shows whether the batch was undone.
        const vb::VbError e = raised([&] { run(c.batch); });
        EXPECT_EQ(e.Number, vb::DB_E_INTEGRITYVIOLATION);
        ASSERT_GE(errors_.Count(), 1);
        EXPECT_EQ(errors_[0].NativeError, 2627);
        EXPECT_EQ(run(QStringLiteral("SELECT @@TRANCOUNT")).result.rows.value(0).value(0).toInt(), 0);
        EXPECT_EQ(count(QStringLiteral("id = 10")), 0);
    }
}

// A one-second command timeout against a five-second WAITFOR: the statement must raise
// DB_E_ABORTLIMITREACHED with state HYT00 in under 4 seconds.
TEST_P(OdbcContract, CommandTimeoutEndsALongStatement) {
    if (!sqlServer()) GTEST_SKIP() << "WAITFOR is SQL Server's";
    engine_->setCommandTimeout(1);
    QElapsedTimer clock;
    clock.start();
    const vb::VbError e = raised([&] { run(QStringLiteral("WAITFOR DELAY '00:00:05'")); });
    EXPECT_EQ(e.Number, vb::DB_E_ABORTLIMITREACHED);
    ASSERT_GE(errors_.Count(), 1);
    EXPECT_EQ(errors_[0].SQLState, QStringLiteral("HYT00"));
    EXPECT_LT(clock.elapsed(), 4000);
}

// Each contract test runs once per backend, and backendName names the instances.
INSTANTIATE_TEST_SUITE_P(Drivers, OdbcContract, ::testing::Values(Backend::SqliteOdbc, Backend::SqlServer), backendName);

// A port on this machine where nothing listens (or, with `listen`, where a
// socket accepts connections but never answers).
class LocalPort {
public:
    // With listen false, the socket is bound only to get a free loopback port and is then closed,
    // so connections to it are refused. With listen true it keeps listening with a backlog of 4,
    // but nothing accepts or replies. port_ stays 0 if bind or getsockname fails, which the tests
    // assert against.
    explicit LocalPort(bool listen) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 in a{} lets the kernel choose one; getsockname reads the chosen port back.
        socklen_t size = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), size) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) == 0)
            port_ = ntohs(a.sin_port);
        if (listen)
            ::listen(fd_, 4);
        else
            closeSocket();
    }
    ~LocalPort() { closeSocket(); }
    int port() const { return port_; }

private:
    // fd_ is set to -1 after closing, so the destructor does nothing when the constructor has
    // already closed the socket.
    void closeSocket() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    int fd_ = -1;
    int port_ = 0;
};

// With a 2-second login timeout, a refused connection and a silent server must both fail with
// E_FAIL within 10 seconds. Every entry carries a connection (08xxx) or time-out state, and the
// first carries the driver's own message marked [FreeTDS].
TEST(OdbcOpen, UnreachableServerFailsWithTheDriversMessageWithinTheLoginTimeout) {
    struct Case {
        const char* label;
        bool listen;
    };
    for (const Case c : {Case{"closed port", false}, Case{"silent server", true}}) {
        SCOPED_TRACE(c.label);
        LocalPort port(c.listen);
        ASSERT_GT(port.port(), 0);
        const QString cs = QStringLiteral("PROVIDER=SQLOLEDB;Server=127.0.0.1,%1;Database =mvpagos;UId=mv;Pwd=secret;")
                               .arg(port.port());
        auto engine = ado::MakeOdbcEngine();
        Errors errors;
        QElapsedTimer clock;
        clock.start();
        const vb::VbError e = raised([&] { engine->open(settingsFor(cs, 2), errors); });
        EXPECT_LT(clock.elapsed(), 10000);
        EXPECT_EQ(e.Number, vb::E_FAIL);
        EXPECT_FALSE(engine->isOpen());
        ASSERT_GE(errors.Count(), 1);
        EXPECT_EQ(errors[0].Description, e.Description);
        EXPECT_TRUE(errors[0].Description.contains(QLatin1String("[FreeTDS]"))) << e.Description.toStdString();
        EXPECT_EQ(errors[0].Source, engine->providerName());
        for (const ado::Error& entry : errors.items()) {
            EXPECT_EQ(entry.Number, vb::E_FAIL);
            EXPECT_TRUE(entry.SQLState.startsWith(QLatin1String("08")) || entry.SQLState == QLatin1String("HYT00"))
                << entry.SQLState.toStdString();
        }
    }
}

// Just enough of a SQL Server to read what FreeTDS sends at login: it answers the
// pre-login packet, reads the login packet and hangs up.
class LoginRecorder {
public:
    // Filled from the login packet; tdsVersion stays 0 and the texts stay empty if no full login
    // arrived.
    struct Login {
        quint32 tdsVersion = 0;
        QString user, password, database;
    };

    // Binds a free loopback port and starts serve() on a thread at once, so the port is accepting
    // before the test's open connects. A 10-second receive timeout is set on the listening socket.
    LoginRecorder() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        timeval wait{10, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), size) == 0 && ::listen(fd_, 1) == 0 &&
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) == 0)
            port_ = ntohs(a.sin_port);
        // login() and the destructor join the thread before reading login_ or closing the socket,
        // so login_ is read only after serve has finished.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoginRecorder() {
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    Login login() {
        if (thread_.joinable()) thread_.join();
        return login_;
    }

private:
    // recv may return fewer bytes than asked, so it loops until size bytes are read; it returns
    // false on close, error or timeout.
    static bool readAll(int fd, char* out, size_t size) {
        while (size > 0) {
            const ssize_t got = recv(fd, out, size, 0);
            if (got <= 0) return false;
            out += got;
            size -= static_cast<size_t>(got);
        }
        return true;
    }
    // A packet is an 8-byte header whose bytes 2 and 3 give the whole length big-endian, header
    // included. For example, 0x01,0x2c gives 300, so 292 body bytes are read. An empty array means
    // the read failed.
    static QByteArray readPacket(int fd) {
        char header[8];
        if (!readAll(fd, header, sizeof header)) return {};
        const size_t length = (static_cast<unsigned char>(header[2]) << 8) | static_cast<unsigned char>(header[3]);
        QByteArray body(static_cast<qsizetype>(length - sizeof header), '\0');
        return readAll(fd, body.data(), body.size()) ? body : QByteArray();
    }
    // Handles one client: it reads a packet, sends the fixed reply, reads the next packet and
    // takes the login fields from it. It then hangs up, which makes the engine's open fail after
    // the login was sent.
    void serve() {
        const int client = accept(fd_, nullptr, nullptr);
        if (client < 0) return;
        timeval wait{10, 0};
        setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        if (!readPacket(client).isEmpty()) {
            // Pre-login answer: version 16.0, encryption not supported.
            const unsigned char reply[] = {4, 1, 0, 26, 0, 0, 1, 0, 0, 0, 11, 0, 6, 1, 0, 17, 0, 1, 0xff,
                                           16, 0, 0, 0, 0, 0, 2};
            send(client, reply, sizeof reply, MSG_NOSIGNAL);
            const QByteArray b = readPacket(client);
            // The body must be longer than 72 bytes so every offset read below, up to byte 71,
            // lies inside it.
            if (b.size() > 72) {
                // Little-endian 16-bit value at byte at.
                const auto u16 = [&](int at) {
                    return static_cast<int>(static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8));
                };
                // The u16 at at is a byte offset into the body and the one at at+2 a count of
                // UTF-16 units, so twice that many bytes are taken. For the password, each byte is
                // XORed with 0xA5 and its nibbles are swapped before decoding.
                const auto text = [&](int at, bool scrambled) {
                    QByteArray raw = b.mid(u16(at), 2 * u16(at + 2));
                    if (scrambled)
                        for (char& c : raw) {
                            const auto v = static_cast<unsigned char>(c ^ 0xA5);
                            c = static_cast<char>((v >> 4) | ((v & 0x0F) << 4));
                        }
                    return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData()), raw.size() / 2);
                };
                // The little-endian halves at bytes 4 and 6 form one 32-bit value, which the test
                // compares with 0x74000004.
                login_.tdsVersion = static_cast<quint32>(u16(4)) | (static_cast<quint32>(u16(6)) << 16);
                login_.user = text(40, false);
                login_.password = text(44, true);
                login_.database = text(68, false);
            }
        }
        ::close(client);
    }

    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
    Login login_;
};

// Database, user and password must arrive unchanged even with ';', '=', braces, quotes or blanks
// inside, so the engine has to pass them as whole values. User and password come from the settings
// and override someone/other in the string.
TEST(OdbcOpen, EveryLoginValueReachesTheServerWhole) {
    struct Case {
        const char* label;
        QString database, user, password;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("Gestion"), QStringLiteral("ana"), QStringLiteral("clave")},
        {"separators inside values", QStringLiteral("Ges;tion=1"), QStringLiteral("ana;Database=master"),
         QStringLiteral("p;TDS_Version=5.0;Server=elsewhere")},
        {"blanks and quotes", QStringLiteral(" Gestion "), QStringLiteral("O'Brien"), QStringLiteral("\"x\" {y ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LoginRecorder server;
        ASSERT_GT(server.port(), 0);
        // The database is quoted with QuoteConnectionValue so it survives the ADO string's own
        // parsing. The expected value is trimmed, since surrounding blanks do not reach the
        // server.
        ConnectionSettings s = settingsFor(QStringLiteral("PROVIDER=SQLOLEDB;Server=127.0.0.1,%1;Database =%2;UId=someone;Pwd=other;")
                                               .arg(server.port())
                                               .arg(ado::QuoteConnectionValue(c.database)),
                                           5);
        s.userId = c.user;
        s.password = c.password;
        Errors errors;
        auto engine = ado::MakeOdbcEngine();
        EXPECT_NE(raised([&] { engine->open(s, errors); }).Number, 0) << "the recorder hangs up after the login";
        // login() waits for serve to finish, so the fields are complete before they are compared.
        const LoginRecorder::Login login = server.login();
        EXPECT_EQ(login.tdsVersion, 0x74000004u) << "TDS 7.4";
        EXPECT_EQ(login.database, c.database.trimmed());
        EXPECT_EQ(login.user, c.user);
        EXPECT_EQ(login.password, c.password);
    }
}

// An unknown provider must give exactly one adErrProviderNotFound entry and leave the engine
// closed.
TEST(OdbcOpen, ProviderWithoutAnEngineFailsWithTheProviderError) {
    auto engine = ado::MakeOdbcEngine();
    Errors errors;
    const vb::VbError e = raised([&] { engine->open(settingsFor(QStringLiteral("Provider=Nonexistent.Provider.1;Data Source=x;")), errors); });
    EXPECT_EQ(e.Number, vb::adErrProviderNotFound);
    ASSERT_EQ(errors.Count(), 1);
    EXPECT_EQ(errors[0].Number, vb::adErrProviderNotFound);
    EXPECT_FALSE(engine->isOpen());
}

// A database of the suite (it holds the ledger) carries the program's schema
// version in MVPAGOS_VERSION: a lower number, or none, gets this program's at
// the open; its own is used as it is; a higher one, which a newer version of
// the program wrote, is refused, told as such with its number, and nothing is
// written. A database without the ledger gets no table.
TEST(OdbcOpen, TheSuitesDatabaseCarriesTheProgramsSchemaVersion) {
    const int ours = ado::kSchemaVersion;
    const struct {
        const char* name;
        bool ledger;
        std::optional<int> stored;  // the row of MVPAGOS_VERSION; none: no table
        bool opens;
        QStringList after;          // the rows of MVPAGOS_VERSION after the open; empty: no table
    } cases[] = {
        {"a version before, without the table", true, std::nullopt, true, {QString::number(ours)}},
        {"a lower number", true, 0, true, {QString::number(ours)}},
        {"its own number", true, ours, true, {QString::number(ours)}},
        {"a newer version's", true, ours + 1, false, {QString::number(ours + 1)}},
        {"no ledger", false, std::nullopt, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const ConnectionSettings settings =
            settingsFor(QStringLiteral("Driver=SQLite3;Database=%1;").arg(dir.filePath(QStringLiteral("suite.db"))));
        Errors errors;
        // Opened on the empty file (no ledger yet), it arranges the database and reads it afterwards.
        auto arranging = ado::MakeOdbcEngine();
        arranging->open(settings, errors);
        // Creating MV_ASIENTOS is what makes the file a database of the suite here.
        if (c.ledger) arranging->execute(QStringLiteral("CREATE TABLE MV_ASIENTOS (ID int)"), errors);
        if (c.stored) {
            arranging->execute(QStringLiteral("CREATE TABLE MVPAGOS_VERSION (Version int NOT NULL)"), errors);
            arranging->execute(QStringLiteral("INSERT INTO MVPAGOS_VERSION (Version) VALUES (%1)").arg(*c.stored), errors);
        }
        auto engine = ado::MakeOdbcEngine();
        errors.Clear();
        const vb::VbError e = raised([&] { engine->open(settings, errors); });
        EXPECT_EQ(engine->isOpen(), c.opens);
        if (!c.opens) {
            ASSERT_FALSE(errors.isEmpty());
            EXPECT_EQ(errors[0].Failure, ado::FileFailure::Newer);
            EXPECT_EQ(errors[0].Version, ours + 1);
            EXPECT_TRUE(e.Description.contains(QStringLiteral("newer version of the program"))) << e.Description.toStdString();
        } else {
            EXPECT_EQ(e.Number, 0) << e.Description.toStdString();
        }
        engine->close();
        errors.Clear();
        QStringList rows;
        // The table is looked up through the schema rowset rather than a SELECT, so a missing
        // table gives an empty list instead of a raised error.
        const bool table = !arranging->openSchema(ado::adSchemaTables, {QVariant(), QVariant(), QStringLiteral("MVPAGOS_VERSION")}, errors)
                                .rows.isEmpty();
        if (table)
            for (const auto& row : arranging->execute(QStringLiteral("SELECT Version FROM MVPAGOS_VERSION"), errors).result.rows)
                rows << row.value(0).toString();
        // For example, a stored 0 becomes ours after the open, ours+1 stays unchanged, and without
        // the ledger rows stays empty because no table exists.
        EXPECT_EQ(rows, c.after);
    }
}

// A newer version of the program that makes MVPAGOS_VERSION, or raises its
// number, after this one read it and before this one's transaction gives the
// database its own: the open reads the number again inside that transaction,
// refuses it as a newer version's, and leaves the number as the newer one
// wrote it.
TEST(OdbcOpen, ANewerVersionThatRaisesTheNumberMeanwhileIsRefused) {
    const int ours = ado::kSchemaVersion;
    const QString newer = QString::number(ours + 1);
    const struct {
        const char* name;
        std::optional<int> stored;  // the row of MVPAGOS_VERSION before the open; none: no table
        QStringList meanwhile;      // what the newer version runs between the read and the transaction
    } cases[] = {
        {"the table made meanwhile", std::nullopt,
         {QStringLiteral("CREATE TABLE MVPAGOS_VERSION (Version int NOT NULL)"),
          QStringLiteral("INSERT INTO MVPAGOS_VERSION (Version) VALUES (%1)").arg(newer)}},
        {"a lower number raised meanwhile", 0,
         {QStringLiteral("DELETE FROM MVPAGOS_VERSION"),
          QStringLiteral("INSERT INTO MVPAGOS_VERSION (Version) VALUES (%1)").arg(newer)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const ConnectionSettings settings =
            settingsFor(QStringLiteral("Driver=SQLite3;Database=%1;").arg(dir.filePath(QStringLiteral("suite.db"))));
        Errors errors;
        // The newer version: opened on the empty file (no ledger yet), it
        // arranges the database, raises the number and reads it afterwards.
        auto other = ado::MakeOdbcEngine();
        other->open(settings, errors);
        other->execute(QStringLiteral("CREATE TABLE MV_ASIENTOS (ID int)"), errors);
        if (c.stored) {
            other->execute(QStringLiteral("CREATE TABLE MVPAGOS_VERSION (Version int NOT NULL)"), errors);
            other->execute(QStringLiteral("INSERT INTO MVPAGOS_VERSION (Version) VALUES (%1)").arg(*c.stored), errors);
        }
        std::optional<int> read;
        // The seam runs after the open has read the version and before its transaction. Here the
        // other engine, a second connection to the same file, commits the newer number in that
        // gap.
        ado::odbc::testing::SetVersionRead([&](int version) {
            read = version;
            Errors its;
            other->execute(QStringLiteral("BEGIN TRANSACTION"), its);
            for (const QString& sql : c.meanwhile) other->execute(sql, its);
            other->execute(QStringLiteral("COMMIT TRANSACTION"), its);
        });
        auto engine = ado::MakeOdbcEngine();
        errors.Clear();
        const vb::VbError e = raised([&] { engine->open(settings, errors); });
        // Removed right after the open, because the callback captures locals of this iteration and
        // must not run later.
        ado::odbc::testing::SetVersionRead({});
        // With no table, the open reads 0.
        EXPECT_EQ(read, c.stored.value_or(0)) << "the open did not come to raise the number";
        EXPECT_FALSE(engine->isOpen());
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_EQ(errors[0].Failure, ado::FileFailure::Newer);
        EXPECT_EQ(errors[0].Version, ours + 1);
        EXPECT_TRUE(e.Description.contains(QStringLiteral("newer version of the program"))) << e.Description.toStdString();
        engine->close();
        errors.Clear();
        QStringList rows;
        // Read through the other engine: the refused open must leave only the newer number.
        for (const auto& row : other->execute(QStringLiteral("SELECT Version FROM MVPAGOS_VERSION"), errors).result.rows)
            rows << row.value(0).toString();
        EXPECT_EQ(rows, QStringList{newer});
    }
}

TEST(OdbcEngineClosed, StatementsRaiseInvalidConnection) {
    auto engine = ado::MakeOdbcEngine();
    Errors errors;
    EXPECT_EQ(raised([&] { engine->execute(QStringLiteral("SELECT 1"), errors); }).Number, vb::adErrInvalidConnection);
}

// The same engine behind ado::Connection and ado::Recordset.
TEST(OdbcThroughConnection, OpensReadsWritesAndReportsErrors) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ado::Connection cn;
    cn.Open(QStringLiteral("Driver=SQLite3;Database=%1;").arg(dir.filePath(QStringLiteral("cn.db"))));
    ASSERT_EQ(cn.State(), ado::adStateOpen);
    cn.Execute(QStringLiteral("CREATE TABLE clientes (codigo int NOT NULL PRIMARY KEY, nombre varchar(40) NOT NULL, saldo money)"));
    long affected = -1;
    // Execute reports the affected count through the optional out parameter; starting it at -1
    // shows that the value was written.
    cn.Execute(QStringLiteral("INSERT INTO clientes (codigo, nombre, saldo) VALUES (1, 'Uno', 10.5)"), &affected);
    EXPECT_EQ(affected, 1);

    ado::Recordset rs;
    // The apostrophe in D'Artagnan would break a statement built as text, so reading it back whole
    // shows the value went through intact.
    rs.Open(QStringLiteral("SELECT * FROM clientes"), &cn, ado::adOpenDynamic, ado::adLockOptimistic);
    rs.AddNew();
    rs.Fields()[QStringLiteral("codigo")].setValue(2);
    rs.Fields()[QStringLiteral("nombre")].setValue(QStringLiteral("D'Artagnan"));
    // Raw 25000 is 2.5 in four-decimal currency.
    rs.Fields()[QStringLiteral("saldo")].setValue(QVariant::fromValue(vb::Currency::FromRaw(25000)));
    rs.Update();
    rs.Close();

    auto read = cn.Execute(QStringLiteral("SELECT nombre, saldo FROM clientes WHERE codigo = 2"));
    ASSERT_FALSE(read->Eof());
    EXPECT_EQ(read->value(0).toString(), QStringLiteral("D'Artagnan"));
    EXPECT_EQ(read->value(1).value<vb::Currency>(), vb::Currency::FromRaw(25000));

    const vb::VbError e = raised([&] { cn.Execute(QStringLiteral("INSERT INTO clientes (codigo, nombre) VALUES (1, 'otra')")); });
    EXPECT_EQ(e.Number, vb::DB_E_INTEGRITYVIOLATION);
    ASSERT_GE(cn.Errors().Count(), 1);
    // Low byte 19 again, now read through Connection.Errors.
    EXPECT_EQ(cn.Errors()[0].NativeError & 0xff, 19);

    cn.Execute(QStringLiteral("SELECT 1"));
    EXPECT_EQ(cn.Errors().Count(), 0) << "a statement that succeeds leaves no errors";
    cn.Close();
    EXPECT_EQ(cn.State(), ado::adStateClosed);
}

}  // namespace
