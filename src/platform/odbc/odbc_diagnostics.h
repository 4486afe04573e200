#pragma once
// ODBC diagnostic records and how they become the provider's Errors entries.
#include "platform/ado/ado.h"

#include <QList>
#include <QString>

namespace ado::odbc {

struct DiagRecord {
    QString sqlState;
    long nativeError = 0;
    QString message;
};

// Where a failure happened: opening the connection or running a statement.
enum class Phase { Connect, Statement };

// What the failing connection is, as far as the numbers depend on it.
struct FailureContext {
    Phase phase = Phase::Statement;
    bool sqliteDriver = false;    // SQLite's driver reports constraint failures as HY000 with its own code
    bool connectionDead = false;  // the driver says the link is gone
};

// True for a record of the error class: any SQLSTATE but success (00),
// warning (01) and no data (02).
bool IsErrorRecord(const DiagRecord& record);

// True when the records tell of a failure, even if the call reported success with info.
bool HasFailure(const QList<DiagRecord>& records);

// The HRESULT raised for a failure: E_FAIL for a lost link (SQLSTATE class 08
// or a dead connection) and for any failure while connecting but a refused
// login; DB_E_ABORTLIMITREACHED for a time-out; the integrity, conversion and
// overflow numbers for those classes; DB_E_ERRORSINCOMMAND otherwise.
long FailureNumber(const QList<DiagRecord>& records, const FailureContext& context);

// Appends the failure to `errors`: every record from the first error-class one
// on (a warning printed before the failure is not part of it), each with the
// failure's number and the given source.
void AppendFailure(Errors& errors, const QList<DiagRecord>& records, const FailureContext& context, const QString& source);

}  // namespace ado::odbc
