#pragma once
// Installs the ODBC engine's seams (platform/odbc/seams.h) for a test.
#include "platform/odbc/seams.h"

#include <functional>
#include <utility>

namespace ado::odbc::testing {

namespace detail {
inline std::function<void(int)>& VersionRead() {
    static std::function<void(int)> versionRead;
    return versionRead;
}
inline const Seams kSeams{[](int version) {
    if (VersionRead()) VersionRead()(version);
}};
}  // namespace detail

// `act` called, with the number read, where the open has read the schema
// version of a database and is about to begin the transaction that raises it
// (empty: nothing; the seams are then taken away).
inline void SetVersionRead(std::function<void(int version)> act) {
    seams.store(nullptr, std::memory_order_release);
    detail::VersionRead() = std::move(act);
    if (detail::VersionRead()) seams.store(&detail::kSeams, std::memory_order_release);
}

}  // namespace ado::odbc::testing
