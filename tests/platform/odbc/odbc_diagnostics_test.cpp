// From ODBC diagnostic records to the numbers and entries the callers test.
#include "platform/odbc/odbc_diagnostics.h"

#include "platform/ado/provider_errors.h"

#include <gtest/gtest.h>

namespace {

using ado::odbc::DiagRecord;
using ado::odbc::FailureContext;
using ado::odbc::Phase;

// Makes a diagnostic record from a SQL state, a native error and a message; the defaults let most
// cases give only the state.
DiagRecord rec(const char* state, long native = 0, const char* message = "message") {
    return {QString::fromLatin1(state), native, QString::fromLatin1(message)};
}

// FailureNumber turns a list of records plus the failure context into one number. The cases show
// that a link-lost 08S01 or the dead-connection flag gives E_FAIL even after a statement error.
// They also show that HYT00 is a login failure at Connect but a query time-out at Statement, and
// that 01000 records before the real error are passed over. Native 19 or 1555 counts as a
// constraint only in the SQLite context.
TEST(OdbcDiagnostics, FailureNumberFollowsTheStateAndThePhase) {
    struct Case {
        const char* label;
        QList<DiagRecord> records;
        FailureContext context;
        long number;
    };
    const FailureContext statement{Phase::Statement, false, false};
    const FailureContext connect{Phase::Connect, false, false};
    const FailureContext sqlite{Phase::Statement, true, false};
    const Case cases[] = {
        {"link lost while reading", {rec("08S01", 20004)}, statement, vb::E_FAIL},
        {"link lost after a statement error", {rec("42000", 102), rec("08S01", 20006)}, statement, vb::E_FAIL},
        {"driver says the connection is dead", {rec("HY000")}, {Phase::Statement, false, true}, vb::E_FAIL},
        {"server not found", {rec("08S01", 20009), rec("08001")}, connect, vb::E_FAIL},
        {"login time-out", {rec("HYT00"), rec("08001")}, connect, vb::E_FAIL},
        {"login refused", {rec("28000", 18456)}, connect, ado::kAuthFailed},
        {"query time-out", {rec("HYT00")}, statement, vb::DB_E_ABORTLIMITREACHED},
        {"duplicate key after a context message", {rec("01000", 5701), rec("23000", 2627), rec("01000", 3621)}, statement,
         vb::DB_E_INTEGRITYVIOLATION},
        {"SQLite constraint through its driver", {rec("HY000", 19)}, sqlite, vb::DB_E_INTEGRITYVIOLATION},
        {"SQLite extended primary-key code", {rec("HY000", 1555)}, sqlite, vb::DB_E_INTEGRITYVIOLATION},
        {"native 19 of another driver is no constraint", {rec("HY000", 19)}, statement, vb::DB_E_ERRORSINCOMMAND},
        {"truncation", {rec("22001", 8152), rec("01000", 3621)}, statement, ado::kDataOverflow},
        {"conversion", {rec("22018", 245)}, statement, ado::kCantConvertValue},
        {"unknown table", {rec("42S02", 208)}, statement, vb::DB_E_ERRORSINCOMMAND},
        {"syntax", {rec("42000", 102)}, statement, vb::DB_E_ERRORSINCOMMAND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ado::odbc::FailureNumber(c.records, c.context), c.number);
    }
}

// HasFailure is true only when some record has an error-class state; no records, success-with-info
// (01xxx) and no-data (02000) alone are not a failure.
TEST(OdbcDiagnostics, OnlyErrorClassRecordsMakeAFailure) {
    struct Case {
        QList<DiagRecord> records;
        bool failure;
    };
    const Case cases[] = {
        {{}, false},
        {{rec("01000", 5701), rec("01S02")}, false},
        {{rec("02000")}, false},
        {{rec("01000", 5701), rec("23000", 2627)}, true},
        {{rec("42000", 102)}, true},
        {{rec("HYT00")}, true},
        {{rec("08S01")}, true},
    };
    for (const Case& c : cases) {
        // Each case is traced by the state of its last record, or by "none" for the empty list.
        SCOPED_TRACE(c.records.isEmpty() ? std::string("none") : c.records.back().sqlState.toStdString());
        EXPECT_EQ(ado::odbc::HasFailure(c.records), c.failure);
    }
}

// AppendFailure passes over the informational record before the first error (5701 here) but keeps
// every record after it, the trailing 01000/3621 included. Each entry gets the number derived from
// the whole list and the given source.
TEST(OdbcDiagnostics, EveryRecordFromTheFirstErrorBecomesAnEntry) {
    ado::Errors errors;
    const QList<DiagRecord> records{rec("01000", 5701, "Changed database context to 'G'."),
                                    rec("23000", 2627, "Violation of PRIMARY KEY constraint 'PK_T'."),
                                    rec("01000", 3621, "The statement has been terminated.")};
    ado::odbc::AppendFailure(errors, records, {Phase::Statement, false, false}, QStringLiteral("Provider"));
    // Two entries: the 23000 record and the 01000 one that follows it.
    ASSERT_EQ(errors.Count(), 2);
    EXPECT_EQ(errors[0].NativeError, 2627);
    EXPECT_EQ(errors[0].SQLState, QStringLiteral("23000"));
    EXPECT_EQ(errors[0].Description, QStringLiteral("Violation of PRIMARY KEY constraint 'PK_T'."));
    EXPECT_EQ(errors[1].NativeError, 3621);
    for (const ado::Error& e : errors.items()) {
        EXPECT_EQ(e.Number, vb::DB_E_INTEGRITYVIOLATION);
        EXPECT_EQ(e.Source, QStringLiteral("Provider"));
    }
}

}  // namespace
