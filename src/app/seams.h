#pragma once
// What a test may change in the program's own routines. The program installs no
// seams: the routines then read one null pointer where a test could act. The
// tests' library installs them (testing/seams.h).
#include <QString>
#include <atomic>

namespace ModGlobal {

struct Seams {
    // The folder of the error log in place of the user's own ("": the user's own).
    QString (*carpetaLogErrores)();
};

// The installed seams, or null.
inline std::atomic<const Seams*> seams{nullptr};

}  // namespace ModGlobal
