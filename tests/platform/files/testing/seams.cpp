/*
 * Installs a test set of file-routine seams backed by process-wide globals. Each Simulate, Set or
 * Forget call first publishes kSeams with a release store, then changes the global its seam reads,
 * so the routines see the new value on their next call. Unset callables fall back: writeStep does
 * nothing and clockMs reads the steady clock.
 */
#include "platform/files/testing/seams.h"

#include "platform/files/seams.h"

#include <atomic>
#include <chrono>
#include <utility>

namespace files::testing {
namespace {

std::atomic<bool> gNoProc{false};
std::atomic<bool> gNoHardLinks{false};
std::function<void(const char*)> gWriteStep;
std::atomic<unsigned> gNoticesRound{0};
std::function<long long()> gClock;
std::atomic<long long> gWaitBoundMs{0};

bool noProc() { return gNoProc.load(); }
bool noHardLinks() { return gNoHardLinks.load(); }

void writeStep(const char* step) {
    if (gWriteStep) gWriteStep(step);
}

unsigned noticesRound() { return gNoticesRound.load(); }

long long clockMs() {
    // A test clock replaces the steady clock entirely, so every wait deadline follows whatever
    // value the test returns.
    if (gClock) return gClock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long long waitBoundMs() { return gWaitBoundMs.load(); }

const Seams kSeams{noProc, noHardLinks, writeStep, noticesRound, clockMs, waitBoundMs};

void install() { seams.store(&kSeams, std::memory_order_release); }

}  // namespace

void SimulateNoProc(bool noProc) {
    install();
    gNoProc.store(noProc);
}

void SimulateNoHardLinks(bool noHardLinks) {
    install();
    gNoHardLinks.store(noHardLinks);
}

void SetWriteStep(std::function<void(const char* step)> step) {
    install();
    gWriteStep = std::move(step);
}

void SetClock(std::function<long long()> clock) {
    install();
    gClock = std::move(clock);
}

void SetWaitBound(long long ms) {
    install();
    gWaitBoundMs.store(ms);
}

void ForgetNotices() {
    install();
    ++gNoticesRound;
}

}  // namespace files::testing
