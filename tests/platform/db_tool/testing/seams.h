#pragma once
// The recovery tool's seams (platform/db_tool/seams.h), for tests only: nothing
// in the program calls this. A test sets what it needs in Hooks; what it leaves
// empty acts in nothing.
#include "platform/db_tool/seams.h"

#include <chrono>
#include <functional>

namespace ado::sqlite::recovery::testing {

using recovery::Step;

struct Hooks {
    bool namedTemporary = false;
    std::function<void(const QString& temporary)> fileMade;
    std::function<void()> beforeNaming;
    std::function<void(const QString& path)> sourceLooked;
    std::function<void()> sourceOpened;
    std::function<void()> named;
    std::function<int(const char* call)> failCall;
    std::function<void(const Step&)> beforeStep;
    std::function<void(const QString& path)> opening;
    std::function<void(const QString& path)> opened;
    std::function<void()> waitingForRestore;
    // The waits' clock and pause; empty: the steady clock and a sleep.
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(std::chrono::steady_clock::duration)> pause;
    // Whether the disk compares names without regard to case; empty: the disk tells.
    std::function<bool(const QString& path)> namesFoldCase;
};

// Installs `hooks` for the tool's work in this process from now on; empty
// hooks act in nothing (the seams are then taken away).
void SetHooks(Hooks hooks);

}  // namespace ado::sqlite::recovery::testing
