#pragma once
// The file routines' seams, for tests only: nothing in the program calls these
// functions. The first call installs the seams (platform/files/seams.h).
#include <functional>

namespace files::testing {

// The file routines of this process behave as on a system without /proc.
void SimulateNoProc(bool noProc);

// New files of this process behave as on a file system without hard links and
// without files of no name (a FAT stick, a share without unix extensions).
void SimulateNoHardLinks(bool noHardLinks);

// `step` is called at each step of a write of a file that several programs
// change (files::Seams::writeStep); an empty one removes it.
void SetWriteStep(std::function<void(const char* step)> step);

// The waits on another program are measured on `clock` (milliseconds from any
// start), which a test moves on as it sees fit; an empty one puts back the
// monotonic clock.
void SetClock(std::function<long long()> clock);

// A wait of this process on another program (a writer's turn, a file another
// program reserved) lasts `ms` milliseconds at most instead of the routines'
// own bound; 0 puts that bound back.
void SetWaitBound(long long ms);

// Every file may be told again, and the notices told are forgotten.
void ForgetNotices();

}  // namespace files::testing
