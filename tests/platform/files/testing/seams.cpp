#include "platform/files/testing/seams.h"

#include "platform/files/seams.h"

#include <atomic>
#include <utility>

namespace files::testing {
namespace {

std::atomic<bool> gNoProc{false};
std::atomic<bool> gNoHardLinks{false};
std::function<void(const char*)> gWriteStep;
std::atomic<unsigned> gNoticesRound{0};

bool noProc() { return gNoProc.load(); }
bool noHardLinks() { return gNoHardLinks.load(); }

void writeStep(const char* step) {
    if (gWriteStep) gWriteStep(step);
}

unsigned noticesRound() { return gNoticesRound.load(); }

const Seams kSeams{noProc, noHardLinks, writeStep, noticesRound};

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

void ForgetNotices() {
    install();
    ++gNoticesRound;
}

}  // namespace files::testing
