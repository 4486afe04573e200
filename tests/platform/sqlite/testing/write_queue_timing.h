#pragma once
// The writers' queues' time, for tests only: nothing in the program calls these
// functions. The first call installs the queues' timing (sqlite_write_queue_timing.h);
// until then the queues wait the program's grace on the steady clock.
#include <chrono>

namespace ado::testing {

// The grace of every queue of this process (and of the processes it starts
// afterwards); returns the one it replaces. Tests that check the order lengthen it.
std::chrono::milliseconds SetWriteQueueGrace(std::chrono::milliseconds grace);

// The clock the queues of this process read, and so when their graces end;
// returns the one it replaces. nullptr is the steady clock. Tests make the time
// pass at the points they choose.
using WriteQueueClock = std::chrono::steady_clock::time_point (*)();
WriteQueueClock SetWriteQueueClock(WriteQueueClock now);

}  // namespace ado::testing
