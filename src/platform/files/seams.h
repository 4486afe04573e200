#pragma once
// What a test may change in the file routines. The program installs no seams:
// the routines then read one null pointer where a test could act. The tests'
// library installs them (testing/seams.h).
#include <atomic>

namespace files {

struct Seams {
    // Whether to behave as on a system without /proc.
    bool (*noProc)();
    // Whether new files behave as on a file system without hard links and
    // without files of no name (a FAT stick, a share without unix extensions):
    // O_TMPFILE is refused (EOPNOTSUPP) and so is linkat (EPERM).
    bool (*noHardLinks)();
    // Called by the write of a file that several programs change at each of its
    // steps, under the writers' lock: "turno" (nothing written yet), "lugar"
    // (the file's room taken), "alargado" (a file that grows: its old content
    // followed by blank lines up to the new length, synced), "escrito" (the new
    // content written whole and synced, followed by blank lines where the file
    // does not grow) and "acortado" (such a file cut to the new length, not yet
    // synced).
    void (*writeStep)(const char* step);
    // When it changes, the notices told are forgotten and every file may be
    // told again.
    unsigned (*noticesRound)();
    // The milliseconds, from any start, of the clock that the waits on
    // another program (a writer's turn, a file another program reserved) are
    // measured on.
    long long (*clockMs)();
    // How long, in milliseconds, a wait on another program lasts at most; 0
    // keeps the routines' own bound.
    long long (*waitBoundMs)();
};

// The installed seams, or null.
inline std::atomic<const Seams*> seams{nullptr};

}  // namespace files
