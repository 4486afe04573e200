/*
 * Builds the program's raised-error type and raises Overflow.
 */
#include "platform/vb/vb_error.h"

#include <utility>

namespace vb {

VbError::VbError(long number, QString description, QString source)
    : Number(number), Description(std::move(description)), Source(std::move(source)) {}

const char* VbError::what() const noexcept {
    // Rebuilt on each call; the returned pointer lasts until the next call.
    what_ = QString("%1: %2").arg(Number).arg(Description).toUtf8();
    return what_.constData();
}

void RaiseOverflow() { throw VbError(kOverflow, "Overflow"); }

}  // namespace vb
