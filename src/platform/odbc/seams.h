#pragma once
// What a test may change in the ODBC engine: a moment of its open to act in.
// The program installs no seams: the engine then reads one null pointer there.
// The tests install them (testing/seams.h).
#include <atomic>

namespace ado::odbc {

struct Seams {
    // The open has read the suite's schema version (`version`, 0 where the
    // database has no MVPAGOS_VERSION yet) and is about to begin the
    // transaction that gives the database this program's.
    void (*versionRead)(int version);
};

// The installed seams, or null.
inline std::atomic<const Seams*> seams{nullptr};

}  // namespace ado::odbc
