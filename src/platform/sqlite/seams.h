#pragma once
// What a test may change in the embedded engine: faults put in its way, the
// writers' queues' time and the cost of new logins. The program installs no
// seams: the engine then reads one null pointer per statement, per look of a
// queue and per login, and its file layer one flag per read or write. The tests'
// library installs them (testing/seams.h).
#include "platform/sqlite/sqlite_logins.h"

#include <QString>
#include <atomic>
#include <chrono>

namespace ado::sqlite {

// How long the first held ticket before a waiter may stay the same before the
// first waiter behind it tries SQLite's lock: many times a save's hold, even on a
// loaded machine, and well under the second a stopped workstation may cost others.
inline constexpr std::chrono::milliseconds kWriteQueueGrace{500};

struct Seams {
    // Counts one statement when counting is on; true when this is the statement
    // to fail, with its native number and description.
    bool (*statementFails)(const QString& sql, long& native, QString& description);
    // True (once) when `sql` is the statement the read fault waits for; `code`
    // is then the result code to fail it with.
    bool (*readFails)(const QString& sql, int& code);
    // Called only while diskFaultArmed is set. True when this read of the file
    // named `name` (a journal with `journal`) is to fail as the disk's.
    bool (*diskReadFails)(const char* name, bool journal);
    // Notes a write, sync or truncation of the file named `name` (a journal with
    // `journal`); the system error it is to fail with, or 0.
    int (*diskCall)(const char* name, bool journal);
    // The writers' queues' grace (kWriteQueueGrace) and the clock they read
    // (the steady clock).
    std::chrono::steady_clock::duration (*writeQueueGrace)();
    std::chrono::steady_clock::time_point (*now)();
    // The cost of new hashes and the one that stored hashes are brought to when
    // their login is checked (kDefaultLoginCost).
    LoginCost (*loginCost)();
};

// The installed seams, or null.
inline std::atomic<const Seams*> seams{nullptr};

// Set while a failing disk is armed: the engine's file layer reads it alone,
// and calls the seams' disk functions only while it is set (the seams are
// installed first).
inline std::atomic<bool> diskFaultArmed{false};

inline bool StatementFails(const QString& sql, long& native, QString& description) {
    const Seams* s = seams.load(std::memory_order_acquire);
    return s && s->statementFails(sql, native, description);
}

inline bool ReadFails(const QString& sql, int& code) {
    const Seams* s = seams.load(std::memory_order_acquire);
    return s && s->readFails(sql, code);
}

inline bool DiskReadFails(const char* name, bool journal) {
    return seams.load(std::memory_order_acquire)->diskReadFails(name, journal);
}

inline int DiskCall(const char* name, bool journal) {
    return seams.load(std::memory_order_acquire)->diskCall(name, journal);
}

}  // namespace ado::sqlite
