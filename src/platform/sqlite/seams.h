#pragma once
// What a test may change in the embedded engine: faults put in its way, the
// writers' queues' time and the cost of new logins. The program installs no
// seams: the engine then reads one null pointer per statement, per look of a
// queue, per login and per read or write of its file layer. The tests' library
// installs them (testing/seams.h).
#include "platform/sqlite/sqlite_logins.h"

#include <QString>
#include <atomic>
#include <chrono>

namespace ado::sqlite {

struct Seams {
    // Counts one statement when counting is on; true when this is the statement
    // to fail, with its native number and description.
    bool (*statementFails)(const QString& sql, long& native, QString& description);
    // True (once) when `sql` is the statement the read fault waits for; `code`
    // is then the result code to fail it with.
    bool (*readFails)(const QString& sql, int& code);
    // True when this read of the file named `name` (a journal with `journal`)
    // is to fail as the disk's.
    bool (*diskReadFails)(const char* name, bool journal);
    // Notes a write, sync or truncation of the file named `name` (a journal with
    // `journal`); the system error it is to fail with, or 0.
    int (*diskCall)(const char* name, bool journal);
    // The writers' queues' grace (kWriteQueueGrace) and the clock they read
    // (the steady clock).
    std::chrono::steady_clock::duration (*writeQueueGrace)();
    std::chrono::steady_clock::time_point (*now)();
    // The clock that the connections' time-outs are read on (the steady clock).
    std::chrono::steady_clock::time_point (*timeoutNow)();
    // The cost of new hashes and the one that stored hashes are brought to when
    // their login is checked (kDefaultLoginCost).
    LoginCost (*loginCost)();
};

// The installed seams, or null.
inline std::atomic<const Seams*> seams{nullptr};

inline bool StatementFails(const QString& sql, long& native, QString& description) {
    const Seams* s = seams.load(std::memory_order_acquire);
    return s && s->statementFails(sql, native, description);
}

inline bool ReadFails(const QString& sql, int& code) {
    const Seams* s = seams.load(std::memory_order_acquire);
    return s && s->readFails(sql, code);
}

inline bool DiskReadFails(const char* name, bool journal) {
    const Seams* s = seams.load(std::memory_order_acquire);
    return s && s->diskReadFails(name, journal);
}

inline int DiskCall(const char* name, bool journal) {
    const Seams* s = seams.load(std::memory_order_acquire);
    return s ? s->diskCall(name, journal) : 0;
}

}  // namespace ado::sqlite
