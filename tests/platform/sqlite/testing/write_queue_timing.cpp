/*
 * Keeps the grace and the clock chosen by tests in process-wide atomics and hands them to the
 * write queues through one constant timing table. Each setter first publishes that table's
 * address, then swaps in its value and returns the previous one.
 */
#include "platform/sqlite/testing/write_queue_timing.h"

#include "platform/sqlite/sqlite_write_queue_timing.h"

#include <atomic>
#include <cstdint>

namespace ado::testing {
namespace {

// Starts at the program's own grace, so a test that only sets the clock keeps the usual grace.
std::atomic<std::int64_t> graceMilliseconds{sqlite::kWriteQueueGrace.count()};
std::atomic<WriteQueueClock> clockNow{nullptr};

std::chrono::steady_clock::duration grace() {
    return std::chrono::milliseconds(graceMilliseconds.load(std::memory_order_relaxed));
}

std::chrono::steady_clock::time_point now() {
    const WriteQueueClock clock = clockNow.load(std::memory_order_relaxed);
    return clock ? clock() : std::chrono::steady_clock::now();
}

const sqlite::WriteQueueTiming kTiming{grace, now};

void install() { sqlite::writeQueueTiming.store(&kTiming, std::memory_order_release); }

}  // namespace

std::chrono::milliseconds SetWriteQueueGrace(std::chrono::milliseconds grace) {
    install();
    return std::chrono::milliseconds(graceMilliseconds.exchange(grace.count()));
}

WriteQueueClock SetWriteQueueClock(WriteQueueClock now) {
    install();
    return clockNow.exchange(now);
}

}  // namespace ado::testing
