#pragma once
// The provider's errors that both engines raise: the HRESULTs besides E_FAIL,
// and one error as the server reports it (native number, SQL state, text)
// before it gets its source.
#include "platform/ado/ado.h"

#include <QString>

namespace ado {

// HRESULTs that the provider raises besides E_FAIL.
inline constexpr long kIntegrityViolation = -2147217873;  // DB_E_INTEGRITYVIOLATION
inline constexpr long kDataOverflow = -2147217833;        // DB_E_DATAOVERFLOW
inline constexpr long kCantConvertValue = -2147217913;    // DB_E_CANTCONVERTVALUE
inline constexpr long kErrorsInCommand = -2147217900;     // DB_E_ERRORSINCOMMAND
inline constexpr long kTimeout = -2147217871;             // DB_E_ABORTLIMITREACHED
inline constexpr long kAuthFailed = -2147217843;          // DB_SEC_E_AUTH_FAILED
inline constexpr long kRowNotFound = -2147217864;         // DB_E_CHANGED / row not located

// One provider error before it gets its source.
struct ServerError {
    long number = 0;
    long native = 0;
    QString sqlState;
    QString description;
    bool terminatesStatement = true;  // followed by "The statement has been terminated."
    FileFailure failure = FileFailure::None;
    QString file{};     // FileFailure::Names and Newer: the file refused,
    int fileNames = 0;  // and its count of names,
    int version = 0;    // or the schema version it carries
};

ServerError FeatureNotAvailable();  // a schema rowset the provider does not offer
ServerError RowNotLocated();        // an update that found no row

// The Errors entry of `e`, with the provider's name as its source.
Error EntryOf(const ServerError& e, const QString& source);

}  // namespace ado
