/*
 * Implements the engine's test seams. The public functions arm faults or set the clock, grace and
 * login-cost overrides by writing state held in the anonymous namespace, and those that arm or set
 * something install kSeams into sqlite::seams. The engine then calls the callbacks at the end of
 * the file, which read that state, count what they see and report a fault when the armed condition
 * matches. Disk state is guarded by diskLock and noted texts by notedLock. The statement and
 * read-fault fields are plain variables, read only after their atomic flag is checked.
 */
#include "platform/sqlite/testing/seams.h"

#include "platform/sqlite/seams.h"
#include "platform/sqlite/sqlite_failed_disks.h"
#include "platform/sqlite/sqlite_write_queue.h"
#include "platform/vb/vb_error.h"

#include <QFileInfo>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <sodium.h>

namespace ado::testing {
namespace {

// Gate for statementFails. FailStatement sets it last, after target and the counters are reset.
std::atomic<bool> counting{false};
int target = 0;
int counted = 0;
QStringList texts;
long failureNative = 0;
bool fired = false;
std::atomic<bool> readArmed{false};
// Set while a failing disk is armed: the disk functions look at it alone until then.
std::atomic<bool> diskArmed{false};
std::atomic<bool> noting{false};
std::mutex notedLock;
QStringList noted;
QString readFragment;
int readCode = 0;
std::mutex diskLock;
QString diskFile;  // canonical path
int diskReads = 0;
int failFrom = 0;
bool diskJournals = false;
bool diskFailed = false;  // a read or call of the disk failed since it was armed
int writesAfterFailure = 0;
int failingCall = 0;  // the call of FailDiskCall to fail (1-based), 0 for none
int callError = 0;
int diskCalls = 0;
// Starts at the program's defaults, like the login cost below, so installing the seams for a fault
// alone leaves queue grace and login cost unchanged.
std::atomic<std::int64_t> graceMilliseconds{sqlite::kWriteQueueGrace.count()};
// nullptr makes now() fall back to steady_clock; timeoutClock works the same way for timeoutNow().
std::atomic<WriteQueueClock> clockNow{nullptr};
std::atomic<WriteQueueClock> timeoutClock{nullptr};
std::atomic<unsigned long long> loginPasses{sqlite::kDefaultLoginCost.passes};
std::atomic<std::size_t> loginMemoryBytes{sqlite::kDefaultLoginCost.memoryBytes};

// True when `name` names the failing disk's file, or one of its journals with
// `journal`.
bool OnFailingDisk(const char* name, bool journal) {
    // A journal name loses one "-wal" or "-journal" suffix before the compare, so "db.sqlite-wal"
    // matches the armed "db.sqlite".
    QString path = QString::fromUtf8(name);
    if (journal) {
        for (const QLatin1String suffix : {QLatin1String("-wal"), QLatin1String("-journal")})
            if (path.endsWith(suffix)) path.chop(suffix.size());
    }
    // Canonical paths on both sides let differently spelled paths to the same file match.
    return QFileInfo(path).canonicalFilePath() == diskFile;
}

// Installs the engine's seams (the functions at the end of this file).
void install();

}  // namespace

// k <= 0 never fires, because ++counted is at least 1. With k = 3, BEGIN and one statement pass
// and the third call fails.
void FailStatement(int k, long native) {
    install();
    target = k;
    counted = 0;
    texts.clear();
    failureNative = native;
    fired = false;
    counting = true;
}

void FailRead(const QString& fragment, int code) {
    install();
    readFragment = fragment;
    readCode = code;
    fired = false;
    readArmed = true;
}

void FailDiskReads(const QString& file, int from, bool journals) {
    install();
    const std::lock_guard<std::mutex> lock(diskLock);
    diskFile = QFileInfo(file).canonicalFilePath();
    diskReads = 0;
    failFrom = from;
    diskJournals = journals;
    diskFailed = false;
    writesAfterFailure = 0;
    failingCall = 0;
    diskCalls = 0;
    fired = false;
    diskArmed = true;
}

void FailDiskCall(const QString& file, int k, int error) {
    install();
    const std::lock_guard<std::mutex> lock(diskLock);
    diskFile = QFileInfo(file).canonicalFilePath();
    diskReads = 0;
    // ++diskReads can never reach INT_MAX here, so reads pass and only the k-th call fails.
    failFrom = std::numeric_limits<int>::max();  // reads are the system's
    diskJournals = true;
    diskFailed = false;
    writesAfterFailure = 0;
    failingCall = k;
    callError = error;
    diskCalls = 0;
    fired = false;
    diskArmed = true;
}

void NoteStatements() {
    install();
    const std::lock_guard<std::mutex> lock(notedLock);
    noted.clear();
    noting = true;
}

QStringList NotedStatements() {
    const std::lock_guard<std::mutex> lock(notedLock);
    return noted;
}

// Only disarms. Counters, noted texts, clocks, grace and login cost stay as they are, and the
// seams stay installed.
void ClearFaults() {
    diskArmed = false;
    readArmed = false;
    noting = false;
    counting = false;
    target = 0;
}

int CountedStatements() { return counted; }

QStringList CountedTexts() { return texts; }

bool FaultFired() { return fired; }

int DiskReads() {
    const std::lock_guard<std::mutex> lock(diskLock);
    return diskReads;
}

int WritesAfterFailure() {
    const std::lock_guard<std::mutex> lock(diskLock);
    return writesAfterFailure;
}

int DiskCalls() {
    const std::lock_guard<std::mutex> lock(diskLock);
    return diskCalls;
}

std::chrono::milliseconds SetWriteQueueGrace(std::chrono::milliseconds grace) {
    install();
    // exchange returns the previous grace so a test can restore it.
    return std::chrono::milliseconds(graceMilliseconds.exchange(grace.count()));
}

WriteQueueClock SetWriteQueueClock(WriteQueueClock now) {
    install();
    return clockNow.exchange(now);
}

WriteQueueClock SetTimeoutClock(WriteQueueClock now) {
    install();
    return timeoutClock.exchange(now);
}

void SetLoginCost(sqlite::LoginCost cost) {
    // Checked against libsodium's crypto_pwhash limits before installing anything, so a throw
    // leaves the current cost in force.
    if (cost.passes < crypto_pwhash_OPSLIMIT_MIN || cost.passes > crypto_pwhash_OPSLIMIT_MAX ||
        cost.memoryBytes < crypto_pwhash_MEMLIMIT_MIN || cost.memoryBytes > crypto_pwhash_MEMLIMIT_MAX)
        throw vb::VbError(vb::E_FAIL, QStringLiteral("The login cost is outside the password library's limits."));
    install();
    loginPasses = cost.passes;
    loginMemoryBytes = cost.memoryBytes;
}

void ForgetFailedDisks() {
    // Clears the engine's registry under its own lock.
    sqlite::FailedDisks& d = sqlite::failedDisks();
    const std::lock_guard<std::mutex> guard(d.lock);
    d.files.clear();
}

namespace {

bool statementFails(const QString& sql, long& native, QString& description) {
    if (!counting.load(std::memory_order_relaxed)) return false;
    // Every statement is recorded while counting, including those after the fault fires.
    texts.append(sql);
    if (++counted != target) return false;
    fired = true;
    native = failureNative;
    description = QStringLiteral("Statement %1 of the transaction failed (injected fault).").arg(counted);
    return true;
}

bool readFails(const QString& sql, int& code) {
    // Noting runs before the read-fault checks, so it records statements even when no read fault
    // is armed.
    if (noting.load(std::memory_order_relaxed)) {
        const std::lock_guard<std::mutex> lock(notedLock);
        noted.append(sql);
    }
    if (!readArmed.load(std::memory_order_relaxed)) return false;
    if (!sql.contains(readFragment, Qt::CaseInsensitive)) return false;
    // Disarms before reporting, so the fault fires on the first match only.
    readArmed = false;
    fired = true;
    code = readCode;
    return true;
}

bool diskReadFails(const char* name, bool journal) {
    // Unarmed runs return without taking diskLock.
    if (!diskArmed.load(std::memory_order_relaxed)) return false;
    const std::lock_guard<std::mutex> lock(diskLock);
    if (journal && !diskJournals) return false;
    if (!OnFailingDisk(name, journal)) return false;
    // With from = 2, the first read passes (1 < 2) and the second and every later read fail. A
    // from of 1 or less fails from the first read.
    if (++diskReads < failFrom) return false;
    // Lets diskCall count the writes that follow a failure.
    diskFailed = true;
    fired = true;
    return true;
}

int diskCall(const char* name, bool journal) {
    if (!diskArmed.load(std::memory_order_relaxed)) return 0;
    const std::lock_guard<std::mutex> lock(diskLock);
    if (!OnFailingDisk(name, journal)) return 0;
    // The failing call itself is not counted, because diskFailed is set only after this step.
    // Every later call on the file is counted.
    if (diskFailed) ++writesAfterFailure;
    // With k = 2, call 1 returns 0, call 2 returns callError and call 3 returns 0 again. A return
    // of 0 means no fault.
    if (++diskCalls != failingCall) return 0;
    diskFailed = true;
    fired = true;
    return callError;
}

std::chrono::steady_clock::duration writeQueueGrace() {
    return std::chrono::milliseconds(graceMilliseconds.load(std::memory_order_relaxed));
}

std::chrono::steady_clock::time_point now() {
    const WriteQueueClock clock = clockNow.load(std::memory_order_relaxed);
    return clock ? clock() : std::chrono::steady_clock::now();
}

std::chrono::steady_clock::time_point timeoutNow() {
    const WriteQueueClock clock = timeoutClock.load(std::memory_order_relaxed);
    return clock ? clock() : std::chrono::steady_clock::now();
}

sqlite::LoginCost loginCost() { return sqlite::LoginCost{loginPasses.load(), loginMemoryBytes.load()}; }

// Aggregate order must follow sqlite::Seams' members. The object is static, so the pointer that
// install stores stays valid.
const sqlite::Seams kSeams{statementFails, readFails, diskReadFails, diskCall, writeQueueGrace, now, timeoutNow, loginCost};

// Stores the same address on every call, so calling it again changes nothing.
void install() { sqlite::seams.store(&kSeams, std::memory_order_release); }

}  // namespace
}  // namespace ado::testing
