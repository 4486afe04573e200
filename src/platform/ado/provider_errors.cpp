/*
 * Builds the two provider errors that both engines share, and turns a ServerError into an Errors
 * entry by copying each field across and adding the source it lacks.
 */
#include "platform/ado/provider_errors.h"

namespace ado {

// The false last argument sets terminatesStatement, so no termination line follows this error.
ServerError FeatureNotAvailable() {
    return ServerError{adErrFeatureNotAvailable, 0, QStringLiteral("HYC00"),
                       QStringLiteral("Object or provider is not capable of performing requested operation."), false};
}

ServerError RowNotLocated() {
    return ServerError{kRowNotFound, 0, QStringLiteral("HY000"),
                       QStringLiteral("Row cannot be located for updating. Some values may have been changed since it was last read."),
                       false};
}

// The aggregate's order sets which field lands where; a field added to Error or ServerError must
// be placed here too.
Error EntryOf(const ServerError& e, const QString& source) {
    return Error{e.number, e.description, source, e.sqlState, e.native, e.failure, e.file, e.fileNames, e.version};
}

}  // namespace ado
