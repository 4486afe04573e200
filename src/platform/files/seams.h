#pragma once
// What a test may change in the file routines. The program installs no seams:
// the routines then read one null pointer where a test could act. The tests'
// library installs them (testing/seams.h).
#include <atomic>

namespace files {

struct Seams {
    // Whether to behave as on a system without /proc.
    bool (*noProc)();
    // Called by the write of a file that several programs change at each of its
    // steps, in its turn: "turno" (nothing written yet), "copia" (the new
    // content synced beside the file, the file not yet touched), "lugar" (the
    // file's room taken, about to be written) and "escrito" (the file written,
    // its copy not yet removed).
    void (*writeStep)(const char* step);
    // When it changes, the notices told are forgotten and every file may be
    // told again.
    unsigned (*noticesRound)();
};

// The installed seams, or null.
inline std::atomic<const Seams*> seams{nullptr};

}  // namespace files
