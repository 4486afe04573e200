#pragma once
// The hook through which tests put faults in the embedded engine's way; the
// test faults library (testing/test_faults.h) installs it. The program installs
// nothing: the engine then reads one pointer per statement, and its file layer
// one flag per read or write.
#include <QHash>
#include <QString>
#include <atomic>
#include <mutex>

namespace ado::sqlite {

struct FaultHooks {
    bool (*statementFails)(const QString& sql, long& native, QString& description);
    bool (*readFails)(const QString& sql, int& code);
    bool (*diskReadFails)(const char* name, bool journal);
    int (*diskCall)(const char* name, bool journal);
};

// The installed hook, or null.
inline std::atomic<const FaultHooks*> faultHooks{nullptr};

// Counts one statement when counting is on; returns true when this is the
// statement to fail, with its native number and description.
inline bool StatementFails(const QString& sql, long& native, QString& description) {
    const FaultHooks* h = faultHooks.load(std::memory_order_acquire);
    return h && h->statementFails(sql, native, description);
}

// True (once) when `sql` is the statement the read fault waits for; `code` is
// then the result code to fail it with.
inline bool ReadFails(const QString& sql, int& code) {
    const FaultHooks* h = faultHooks.load(std::memory_order_acquire);
    return h && h->readFails(sql, code);
}

// Set while a failing disk is armed: the engine's file layer reads it alone,
// and calls the two below only while it is set (the hook is installed first).
inline std::atomic<bool> diskFaultArmed{false};

// True when this read of the file named `name` (a journal with `journal`) is to
// fail as the disk's.
inline bool DiskReadFails(const char* name, bool journal) {
    return faultHooks.load(std::memory_order_acquire)->diskReadFails(name, journal);
}

// Notes a write, sync or truncation of the file named `name` (a journal with
// `journal`); the system error it is to fail with, or 0.
inline int DiskCall(const char* name, bool journal) {
    return faultHooks.load(std::memory_order_acquire)->diskCall(name, journal);
}

// The databases whose disk failed under this process (canonical paths), with
// SQLite's and the system's words for the failure: nothing more is written into
// them until the program starts again (the tests' library empties it to start
// the program again). Never destroyed: a connection held by a static object
// closes as the program exits and asks for it then.
struct FailedDisks {
    std::mutex lock;
    QHash<QString, QString> files;
};
inline FailedDisks& failedDisks() {
    static FailedDisks* const disks = new FailedDisks;
    return *disks;
}

}  // namespace ado::sqlite
