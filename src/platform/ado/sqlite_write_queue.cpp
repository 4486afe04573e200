#include "platform/ado/sqlite_write_queue.h"

#include <QFile>
#include <QtEndian>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace ado::sqlite {
namespace {

// Bytes 0-7: the next ticket. Each ticket's slot is one byte beyond them, at its
// number modulo kSlots (the bytes need not exist: locks reach past the end of a
// file). A ticket waits for the kWindow tickets before it, far fewer than kSlots,
// so the window never wraps onto the tickets taken after it.
constexpr off_t kHeader = 8;
constexpr std::uint64_t kSlots = std::uint64_t(1) << 30;
constexpr std::uint64_t kWindow = std::uint64_t(1) << 20;

// The file's first page is shared in memory by the connections that use it: the
// word at kEndsAt counts the turns ended, and a waiter sleeps on it until it
// changes (a turn ended, the ender woke the waiters) or a short time passes (a
// writer that died ends its turn without a word).
constexpr off_t kMapped = 4096;
constexpr size_t kEndsAt = 64;

// How long a waiter sleeps between looks: while the header is held (a few
// instructions of another writer), while only the ticket just before this one is
// still held, otherwise.
constexpr auto kHeaderPoll = std::chrono::microseconds(50);
constexpr auto kNextPoll = std::chrono::microseconds(1000);
constexpr auto kPoll = std::chrono::microseconds(5000);

off_t slotOf(std::uint64_t ticket) { return kHeader + static_cast<off_t>(ticket % kSlots); }

bool setLock(int fd, short type, off_t start, off_t length) {
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    int rc;
    do rc = fcntl(fd, F_OFD_SETLK, &fl);
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void unlock(int fd, off_t start, off_t length) { setLock(fd, F_UNLCK, start, length); }

enum class Probe { Free, Held, Failed };

// Whether another open file description holds a lock on [start, start + length);
// `holder` gets where the lock it found starts.
Probe probe(int fd, off_t start, off_t length, off_t* holder = nullptr) {
    if (length <= 0) return Probe::Free;
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return Probe::Failed;
    if (fl.l_type == F_UNLCK) return Probe::Free;
    if (holder) *holder = fl.l_start;
    return Probe::Held;
}

// Whether any ticket in [first, last) still holds its slot.
Probe probeTickets(int fd, std::uint64_t first, std::uint64_t last, off_t* holder = nullptr) {
    if (first >= last) return Probe::Free;
    const std::uint64_t from = first % kSlots;
    const std::uint64_t count = last - first;
    if (from + count <= kSlots) return probe(fd, kHeader + static_cast<off_t>(from), static_cast<off_t>(count), holder);
    const std::uint64_t head = kSlots - from;
    const Probe a = probe(fd, kHeader + static_cast<off_t>(from), static_cast<off_t>(head), holder);
    if (a != Probe::Free) return a;
    return probe(fd, kHeader, static_cast<off_t>(count - head), holder);
}

// Sleeps until the word at `ends` is no longer `seen`, or for `most`.
void sleepUnlessEnded(std::uint32_t* ends, std::uint32_t seen, std::chrono::microseconds most) {
    if (!ends) {
        std::this_thread::sleep_for(most);
        return;
    }
    timespec timeout{0, static_cast<long>(most.count()) * 1000};
    syscall(SYS_futex, ends, FUTEX_WAIT, seen, &timeout, nullptr, 0);
}

std::uint64_t readCounter(int fd) {
    uchar bytes[8];
    if (pread(fd, bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) return 0;
    return qFromLittleEndian<quint64>(bytes);
}

}  // namespace

QString WriteQueue::FileOf(const QString& databaseFile) { return databaseFile + QStringLiteral("-cola"); }

std::uint64_t WriteQueue::TicketsTaken(const QString& databaseFile) {
    const int fd = ::open(QFile::encodeName(FileOf(databaseFile)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    const std::uint64_t taken = readCounter(fd);
    ::close(fd);
    return taken;
}

bool WriteQueue::open(const QString& databaseFile) {
    close();
    struct stat database{};
    if (stat(QFile::encodeName(databaseFile).constData(), &database) != 0) return false;
    const QByteArray path = QFile::encodeName(FileOf(databaseFile));
    const mode_t mode = database.st_mode & 0666;
    // Made as SQLite makes the journal files: with the database's permissions and,
    // for the superuser, its owner, so that every user of the database can queue.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
        (void)!fchmod(fd, mode);
        if (geteuid() == 0) (void)!fchown(fd, database.st_uid, database.st_gid);
    } else if (errno == EEXIST) {
        fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
    }
    if (fd < 0) return false;
    struct stat queue{};
    // Something else under the name, or a file system without these locks: no queue.
    if (fstat(fd, &queue) != 0 || !S_ISREG(queue.st_mode) || probe(fd, 0, kHeader) == Probe::Failed) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    // Without the shared page the waiters only look from time to time.
    if (queue.st_size >= kMapped || ftruncate(fd, kMapped) == 0) {
        void* page = mmap(nullptr, kMapped, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (page != MAP_FAILED) {
            page_ = page;
            ends_ = reinterpret_cast<std::uint32_t*>(static_cast<char*>(page) + kEndsAt);
        }
    }
    return true;
}

void WriteQueue::close() {
    if (fd_ < 0) return;
    endTurn();
    if (page_) munmap(page_, kMapped);
    page_ = nullptr;
    ends_ = nullptr;
    ::close(fd_);  // the kernel drops the file's locks with it
    fd_ = -1;
}

bool WriteQueue::takeTurn(const std::function<bool()>& keepWaiting) {
    if (fd_ < 0 || holding_) return true;
    while (!setLock(fd_, F_WRLCK, 0, kHeader)) {
        if (errno != EAGAIN && errno != EACCES) return true;
        if (!keepWaiting()) return false;
        std::this_thread::sleep_for(kHeaderPoll);
    }
    const std::uint64_t ticket = readCounter(fd_);
    uchar following[8];
    qToLittleEndian<quint64>(ticket + 1, following);
    const bool taken = pwrite(fd_, following, sizeof following, 0) == static_cast<ssize_t>(sizeof following) &&
                       setLock(fd_, F_WRLCK, slotOf(ticket), 1);
    unlock(fd_, 0, kHeader);
    if (!taken) return true;  // the counter cannot be written: this transaction goes unqueued
    ticket_ = ticket;
    holding_ = true;

    const std::uint64_t first = ticket > kWindow ? ticket - kWindow : 0;
    for (;;) {
        const std::uint32_t seen = ends_ ? __atomic_load_n(ends_, __ATOMIC_ACQUIRE) : 0;
        off_t holder = -1;
        const Probe p = probeTickets(fd_, first, ticket, &holder);
        if (p != Probe::Held) return true;
        if (!keepWaiting()) {
            endTurn();
            return false;
        }
        // Only the ticket just before this one is left: its end is near, look often.
        const bool next = holder == slotOf(ticket - 1) && probeTickets(fd_, first, ticket - 1) == Probe::Free;
        sleepUnlessEnded(ends_, seen, next ? kNextPoll : kPoll);
    }
}

void WriteQueue::endTurn() {
    if (!holding_) return;
    unlock(fd_, slotOf(ticket_), 1);
    holding_ = false;
    if (ends_) {
        __atomic_add_fetch(ends_, 1, __ATOMIC_RELEASE);
        syscall(SYS_futex, ends_, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
    }
}

}  // namespace ado::sqlite
