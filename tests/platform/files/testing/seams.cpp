#include "platform/files/testing/seams.h"

#include "platform/files/seams.h"

#include <atomic>
#include <utility>

namespace files::testing {
namespace {

std::atomic<bool> gNoProc{false};
std::function<void(const char*)> gWriteStep;
std::atomic<unsigned> gNoticesRound{0};
std::atomic<long long> gWriterWaitMs{0};

bool noProc() { return gNoProc.load(); }

void writeStep(const char* step) {
    if (gWriteStep) gWriteStep(step);
}

unsigned noticesRound() { return gNoticesRound.load(); }

long long writerWaitMs() { return gWriterWaitMs.load(); }

const Seams kSeams{noProc, writeStep, noticesRound, writerWaitMs};

void install() { seams.store(&kSeams, std::memory_order_release); }

}  // namespace

void SimulateNoProc(bool noProc) {
    install();
    gNoProc.store(noProc);
}

void SetWriteStep(std::function<void(const char* step)> step) {
    install();
    gWriteStep = std::move(step);
}

void SetWriterWait(long long ms) {
    install();
    gWriterWaitMs.store(ms);
}

void ForgetNotices() {
    install();
    ++gNoticesRound;
}

}  // namespace files::testing
