/*
 * Turns the ODBC diagnostic records of a call into ADO error numbers and Errors entries.
 * IsErrorRecord classifies a record by the first two characters of its SQLSTATE, and firstError
 * and HasFailure find the first such record. FailureNumber chooses one HRESULT for the whole
 * failure from the connection state, the phase and that record. AppendFailure writes every record
 * from the first error on with that number, then passes the first error to the engine's notices.
 */
#include "platform/odbc/odbc_diagnostics.h"

#include "platform/ado/engine_notices.h"
#include "platform/ado/provider_errors.h"

namespace ado::odbc {
namespace {

constexpr long kSqliteConstraint = 19;  // SQLITE_CONSTRAINT, the low byte of its extended codes

// Returns a pointer into `records`, so it is valid only while that list lives and is unchanged.
const DiagRecord* firstError(const QList<DiagRecord>& records) {
    for (const DiagRecord& r : records)
        if (IsErrorRecord(r)) return &r;
    return nullptr;
}

}  // namespace

bool IsErrorRecord(const DiagRecord& record) {
    const QStringView cls = QStringView(record.sqlState).left(2);
    // A record with an empty or one-character SQLSTATE has a class other than these three, so it
    // counts as an error.
    return cls != u"00" && cls != u"01" && cls != u"02";
}

bool HasFailure(const QList<DiagRecord>& records) { return firstError(records) != nullptr; }

long FailureNumber(const QList<DiagRecord>& records, const FailureContext& context) {
    if (context.connectionDead) return vb::E_FAIL;
    // Any record of class 08 decides, not only the first error, so a lost link is reported as
    // E_FAIL whatever came before it.
    for (const DiagRecord& r : records)
        if (r.sqlState.startsWith(QLatin1String("08"))) return vb::E_FAIL;
    const DiagRecord* e = firstError(records);
    if (!e) return vb::E_FAIL;
    const QString& state = e->sqlState;
    // A refused login (class 28) is checked before the phase, so it keeps kAuthFailed while
    // connecting, when every other failure gives E_FAIL.
    if (state.startsWith(QLatin1String("28"))) return kAuthFailed;
    if (context.phase == Phase::Connect) return vb::E_FAIL;
    if (state == QLatin1String("HYT00") || state == QLatin1String("HYT01")) return vb::DB_E_ABORTLIMITREACHED;
    // Only the low byte of the native code is compared, so an extended code such as 275 (0x113)
    // matches 19 (0x13) too.
    if (state.startsWith(QLatin1String("23")) || (context.sqliteDriver && (e->nativeError & 0xff) == kSqliteConstraint))
        return vb::DB_E_INTEGRITYVIOLATION;
    if (state == QLatin1String("22001")) return kDataOverflow;
    if (state == QLatin1String("22005") || state == QLatin1String("22018")) return kCantConvertValue;
    return vb::DB_E_ERRORSINCOMMAND;
}

void AppendFailure(Errors& errors, const QList<DiagRecord>& records, const FailureContext& context, const QString& source) {
    // One number for the whole failure: each appended entry carries it, whatever its own SQLSTATE.
    const long number = FailureNumber(records, context);
    bool started = false;
    for (const DiagRecord& r : records) {
        // Once the first error-class record is seen, every later record is appended too, including
        // warnings.
        started = started || IsErrorRecord(r);
        if (!started) continue;
        Error e;
        e.Number = number;
        e.Description = r.message;
        e.Source = source;
        e.SQLState = r.sqlState;
        e.NativeError = r.nativeError;
        errors.Append(e);
    }
    // Only the first error record goes to the notices, after all entries have been appended.
    for (const DiagRecord& r : records)
        if (IsErrorRecord(r)) {
            ado::detail::NoteEngineError(r.nativeError, r.message);
            break;
        }
}

}  // namespace ado::odbc
