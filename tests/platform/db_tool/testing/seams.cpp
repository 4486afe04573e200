/*
 * Routes the recovery tool's seams to test hooks: one fixed table of lambdas reads whichever hooks
 * were installed last, calling each member that is set and otherwise doing nothing or falling back
 * to a default. SetHooks, under a lock, keeps each given set of hooks alive for the process,
 * publishes it as current, then publishes the table.
 */
#include "platform/db_tool/testing/seams.h"

#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace ado::sqlite::recovery::testing {
namespace {

// The hooks installed last. Those replaced are kept: a thread of the tool may
// still be running one.
std::atomic<const Hooks*> current{nullptr};

// Dereferenced without a check; the table is published only after current has been set.
const Hooks& hooks() { return *current.load(std::memory_order_acquire); }

template <typename F, typename... A>
void call(const F& f, A&&... a) {
    if (f) f(std::forward<A>(a)...);
}

// Unset hooks fall back: failCall gives 0, now reads steady_clock, pause sleeps, namesFoldCase
// gives -1.
const Seams kSeams{
    [] { return hooks().namedTemporary; },
    [](const QString& temporary) { call(hooks().fileMade, temporary); },
    [] { call(hooks().beforeNaming); },
    [](const QString& path) { call(hooks().sourceLooked, path); },
    [] { call(hooks().sourceOpened); },
    [] { call(hooks().named); },
    [](const char* what) { return hooks().failCall ? hooks().failCall(what) : 0; },
    [](const Step& step) { call(hooks().beforeStep, step); },
    [](const QString& path) { call(hooks().opening, path); },
    [](const QString& path) { call(hooks().opened, path); },
    [] { call(hooks().waitingForRestore); },
    [] { return hooks().now ? hooks().now() : std::chrono::steady_clock::now(); },
    [](std::chrono::steady_clock::duration length) {
        if (hooks().pause)
            hooks().pause(length);
        else
            std::this_thread::sleep_for(length);
    },
    [](const QString& path) { return hooks().namesFoldCase ? int(hooks().namesFoldCase(path)) : -1; },
};

bool empty(const Hooks& h) {
    return !h.namedTemporary && !h.fileMade && !h.beforeNaming && !h.sourceLooked && !h.sourceOpened && !h.named && !h.failCall &&
           !h.beforeStep && !h.opening && !h.opened && !h.waitingForRestore && !h.now && !h.pause &&
           !h.namesFoldCase;
}

}  // namespace

void SetHooks(Hooks given) {
    static std::mutex guard;
    static std::vector<std::unique_ptr<const Hooks>> installed;
    const std::lock_guard lock(guard);
    // Empty hooks withdraw the table but leave current set for any thread still running.
    if (empty(given)) {
        seams.store(nullptr, std::memory_order_release);
        return;
    }
    installed.push_back(std::make_unique<const Hooks>(std::move(given)));
    // Current is stored before seams, so a reader that acquires the table also sees current.
    current.store(installed.back().get(), std::memory_order_release);
    seams.store(&kSeams, std::memory_order_release);
}

}  // namespace ado::sqlite::recovery::testing
