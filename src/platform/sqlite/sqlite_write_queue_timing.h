#pragma once
// What the writers' queues read of time: the grace and the clock. The program
// installs no timing: every queue then waits kWriteQueueGrace on the steady
// clock, and reads one pointer per look. The tests' library installs its own
// (testing/write_queue_timing.h), to lengthen the grace or step the time.
#include <atomic>
#include <chrono>

namespace ado::sqlite {

// How long the first held ticket before a waiter may stay the same before the
// first waiter behind it tries SQLite's lock: many times a save's hold, even on a
// loaded machine, and well under the second a stopped workstation may cost others.
inline constexpr std::chrono::milliseconds kWriteQueueGrace{500};

struct WriteQueueTiming {
    std::chrono::steady_clock::duration (*grace)();
    std::chrono::steady_clock::time_point (*now)();
};

// The installed timing, or null.
inline std::atomic<const WriteQueueTiming*> writeQueueTiming{nullptr};

}  // namespace ado::sqlite
