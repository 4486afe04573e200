#include "platform/sqlite/sqlite_write_queue.h"

#include "platform/sqlite/seams.h"

#include "platform/files/own_files.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ado::sqlite {
namespace {

using Clock = std::chrono::steady_clock;

// Bytes 0-7: the next ticket. Each ticket's slot is one byte beyond them, at its
// number modulo kSlots (the bytes need not exist: locks reach past the end of a
// file). A ticket waits for the kWindow tickets before it, far fewer than kSlots,
// so the window never wraps onto the tickets taken after it.
constexpr off_t kHeader = 8;
constexpr std::uint64_t kSlots = std::uint64_t(1) << 30;
constexpr std::uint64_t kWindow = std::uint64_t(1) << 20;
// Where the bytes of the tickets in their turn begin, after the slots, after
// them the bytes of the tickets taken, and last those of the tickets passed.
constexpr off_t kTurns = kHeader + static_cast<off_t>(kSlots);
constexpr off_t kTaken = kTurns + static_cast<off_t>(kSlots);
constexpr off_t kPassed = kTaken + static_cast<off_t>(kSlots);
// A writer that finds its slot overtaken tries again above, and steps past the
// held slots one at a time; past this many tries or steps (locks that no writer
// of the queue leaves, such as another program's lock on the whole file), it goes
// on without a ticket.
constexpr int kTicketTries = 64;
constexpr int kTicketSteps = 4096;

// How long a waiter sleeps between looks: right behind the first held ticket;
// further back, that times the square of the distance, up to kFarPoll.
constexpr auto kNextPoll = std::chrono::microseconds(250);
constexpr auto kFarPoll = std::chrono::microseconds(8000);

Clock::duration grace() {
    const Seams* s = seams.load(std::memory_order_acquire);
    return s ? s->writeQueueGrace() : kWriteQueueGrace;
}

Clock::time_point now() {
    const Seams* s = seams.load(std::memory_order_acquire);
    return s ? s->now() : Clock::now();
}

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

enum class Probe { Free, Held, Failed };

// Locks (F_RDLCK, shared) or lets go (F_UNLCK) the bytes of the tickets in
// [first, last) of the range of bytes that starts at `base`.
void lockTickets(int fd, short type, std::uint64_t first, std::uint64_t last, off_t base) {
    if (first >= last) return;
    const std::uint64_t from = first % kSlots;
    const std::uint64_t count = std::min(last - first, kSlots);
    if (from + count <= kSlots) {
        setLock(fd, type, base + static_cast<off_t>(from), static_cast<off_t>(count));
        return;
    }
    const std::uint64_t head = kSlots - from;
    setLock(fd, type, base + static_cast<off_t>(from), static_cast<off_t>(head));
    setLock(fd, type, base, static_cast<off_t>(count - head));
}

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
// `base` is where the range of bytes starts: the slots, or the turns after them.
Probe probeTickets(int fd, std::uint64_t first, std::uint64_t last, off_t* holder, off_t base = kHeader) {
    if (first >= last) return Probe::Free;
    const std::uint64_t from = first % kSlots;
    const std::uint64_t count = last - first;
    if (from + count <= kSlots) return probe(fd, base + static_cast<off_t>(from), static_cast<off_t>(count), holder);
    const std::uint64_t head = kSlots - from;
    const Probe a = probe(fd, base + static_cast<off_t>(from), static_cast<off_t>(head), holder);
    if (a != Probe::Free) return a;
    return probe(fd, base, static_cast<off_t>(count - head), holder);
}

// The first ticket in [first, last) whose slot is held, or `last` when none is
// (or the locks cannot be read). The kernel names one holder of a range, mostly
// the one that locked first; the range before it is asked again until it is free.
std::uint64_t firstHeld(int fd, std::uint64_t first, std::uint64_t last) {
    std::uint64_t found = last;
    off_t at = 0;
    while (probeTickets(fd, first, found, &at) == Probe::Held) {
        const std::uint64_t back = (found - 1 - static_cast<std::uint64_t>(at - kHeader)) % kSlots;
        found = back < found - first ? found - 1 - back : first;
    }
    return found;
}

// The tickets in [first, last) in their turn (a few at most). The kernel names
// one holder of a range: the ranges on both sides of it are asked again.
std::vector<std::uint64_t> ticketsInTurn(int fd, std::uint64_t first, std::uint64_t last) {
    std::vector<std::uint64_t> found;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges{{first, last}};
    off_t at = 0;
    while (!ranges.empty() && found.size() < 16) {
        const auto [from, to] = ranges.back();
        ranges.pop_back();
        if (from >= to || probeTickets(fd, from, to, &at, kTurns) != Probe::Held) continue;
        const std::uint64_t t = from + (static_cast<std::uint64_t>(at - kTurns) + kSlots - from % kSlots) % kSlots;
        if (t >= to) continue;
        found.push_back(t);
        ranges.push_back({from, t});
        ranges.push_back({t + 1, to});
    }
    return found;
}

// Whether another connection passed the held ticket `held`, and passed nothing
// from `ticket` on: a writer before `ticket` went ahead of it, or saw one go
// ahead of it, so `ticket` passes it too. The kernel names one connection that
// locks its byte, with the range of tickets it passed around it; when that
// connection passed tickets from `ticket` on, it went ahead of that live one too,
// and `ticket` waits for it as before.
bool passedBefore(int fd, std::uint64_t held, std::uint64_t ticket) {
    const off_t at = kPassed + static_cast<off_t>(held % kSlots);
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK || fl.l_len <= 0) return false;
    return held + static_cast<std::uint64_t>(fl.l_start + fl.l_len - at) <= ticket;
}

// How many tickets in [first, last) hold their slots.
std::int64_t heldBefore(int fd, std::uint64_t first, std::uint64_t last) {
    std::int64_t held = 0;
    for (std::uint64_t t = firstHeld(fd, first, last); t < last; t = firstHeld(fd, t + 1, last)) ++held;
    return held;
}

// The counter; 0 when the file is shorter, and then `error` gets the system's
// error of a read that failed.
std::uint64_t readCounter(int fd, int* error = nullptr) {
    uchar bytes[8];
    const ssize_t n = pread(fd, bytes, sizeof bytes, 0);
    if (n < 0 && error) *error = errno;
    if (n != static_cast<ssize_t>(sizeof bytes)) return 0;
    return qFromLittleEndian<quint64>(bytes);
}

// A read or write of the queue's file that the system refused: the queue goes
// on from the locks alone, which the operator is told once.
void tellFailure(const QString& file, const char* what, int error) {
    files::Notify(file, QStringLiteral("No se pudo %1 el archivo \"%2\": %3. Los puestos se turnan para grabar "
                                               "sin el número de turno que guarda.")
                                    .arg(QLatin1String(what), file, QString::fromLocal8Bit(std::strerror(error))));
}

}  // namespace

QString WriteQueue::FileOf(const QString& databaseFile) { return databaseFile + QStringLiteral("-cola"); }

std::uint64_t WriteQueue::TicketsTaken(const QString& databaseFile) {
    const int fd = files::OpenExisting(FileOf(databaseFile), O_RDONLY);
    if (fd < 0) return 0;
    const std::uint64_t taken = readCounter(fd);
    ::close(fd);
    return taken;
}

bool WriteQueue::open(const QString& databaseFile) {
    close();
    databaseFile_ = databaseFile;
    return openFile();
}

bool WriteQueue::openFile() {
    const QString& databaseFile = databaseFile_;
    struct stat database{};
    if (stat(QFile::encodeName(databaseFile).constData(), &database) != 0) return false;
    const QByteArray path = QFile::encodeName(FileOf(databaseFile));
    const mode_t mode = database.st_mode & 0666;
    // Made as SQLite makes the journal files: with the database's permissions and,
    // for the superuser, its owner, so that every user of the database can queue.
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
        (void)!fchmod(fd, mode);
        if (geteuid() == 0) (void)!fchown(fd, database.st_uid, database.st_gid);
    } else if (errno == EEXIST) {
        // Only a plain file of its own, and so neither the database nor one of its
        // journals (each has a name of its own): writing the counter would damage
        // it, and closing a descriptor of one of those would drop SQLite's locks.
        fd = files::OpenExisting(FileOf(databaseFile), O_RDWR);
        if (fd < 0) files::NotifyRefusal(FileOf(databaseFile), QStringLiteral("Se graba sin turnos en la cola."));
    }
    if (fd < 0) return false;
    file_ = FileOf(databaseFile);
    passed_ = 0;
    // A file system without these locks: no queue.
    if (probe(fd, 0, kHeader) == Probe::Failed) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void WriteQueue::close() {
    closeFile();
    databaseFile_.clear();
}

void WriteQueue::closeFile() {
    if (fd_ < 0) return;
    endTurn();
    ::close(fd_);  // the kernel drops the file's locks with it
    fd_ = -1;
}

// Whether the queue's name leads to the file open, opening what it leads to now
// when it does not (the file was removed, or another took its name) or when no
// file could be opened before. False when there is no queue to use.
bool WriteQueue::followName() {
    if (databaseFile_.isEmpty()) return false;
    if (fd_ >= 0) {
        struct stat named{}, opened{};
        if (lstat(QFile::encodeName(FileOf(databaseFile_)).constData(), &named) == 0 && fstat(fd_, &opened) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            return true;
        closeFile();
    }
    return openFile();
}

// A ticket is a number above every ticket taken before it. A writer reads the
// counter, steps past the slots held from there on, and locks the slot it
// reached; the slot is its ticket once no ticket taken above it is seen, and it
// then locks the ticket's byte in the range of taken tickets and writes the
// counter on. No lock is held by one writer while another waits for it to take
// a ticket: a writer stopped at any point of this holds at most a slot, which the
// writers after it pass as they pass a writer stopped while it waits. Two writers
// that reach the same slot are told apart by its lock; a writer whose slot was
// overtaken by a ticket taken above it lets it go and tries again above that one.
bool WriteQueue::takeTicket() {
    for (int tries = 0; tries < kTicketTries; ++tries) {
        int error = 0;
        std::uint64_t ticket = readCounter(fd_, &error);
        if (error != 0) tellFailure(file_, "leer", error);
        off_t at = 0;
        for (int steps = 0;; ++steps) {
            const Probe held = probeTickets(fd_, ticket, ticket + kWindow, &at);
            if (held == Probe::Free) break;
            if (held == Probe::Failed || steps == kTicketSteps) return false;
            ticket += (static_cast<std::uint64_t>(at - kHeader) + kSlots - ticket % kSlots) % kSlots + 1;
        }
        if (!setLock(fd_, F_WRLCK, slotOf(ticket), 1)) {
            if (errno == EAGAIN || errno == EACCES) continue;  // another writer reached it first
            return false;
        }
        const Probe above = probeTickets(fd_, ticket + 1, ticket + kWindow, nullptr, kTaken);
        // A counter read long ago (the writer was descheduled between the read and
        // the lock) can lead to a slot whose tickets have all had their turns and
        // let go: the counter read again tells, since each turn writes it on
        // before it lets its locks go.
        if (above == Probe::Free && readCounter(fd_) > ticket) {
            setLock(fd_, F_UNLCK, slotOf(ticket), 1);
            continue;
        }
        if (above == Probe::Free && setLock(fd_, F_WRLCK, kTaken + static_cast<off_t>(ticket % kSlots), 1)) {
            ticket_ = ticket;
            holding_ = true;
            uchar following[8];
            qToLittleEndian<quint64>(ticket + 1, following);
            // Only where the next writer starts looking.
            if (pwrite(fd_, following, sizeof following, 0) < 0) tellFailure(file_, "escribir", errno);
            return true;
        }
        setLock(fd_, F_UNLCK, slotOf(ticket), 1);
        if (above != Probe::Held) return false;
    }
    return false;
}

bool WriteQueue::takeTurn(const std::function<bool()>& keepWaiting, const std::function<bool()>& goAhead) {
    if (holding_) return true;
    if (!followName()) return true;  // no queue: this transaction goes as SQLite alone
    if (!takeTicket()) return true;  // the locks cannot be used: this transaction goes unqueued
    const std::uint64_t ticket = ticket_;

    // Earlier slots are only ever let go, so the search starts where the last ended.
    // Tickets before `passed_` that still hold their slots are passed: a writer
    // after them was seen in its turn while they stayed held, this connection went
    // ahead of them after their graces, or another connection open on the queue
    // had passed them, so they neither write nor let go (writers stopped while they
    // wait, or in their turn before they took SQLite's lock). A writer that gave up
    // or died was never in its turn. The pass is kept for the connection's later
    // turns, and shown to the connections that start afterwards, so such a writer
    // costs the others one grace in all.
    if (passed_ > ticket) {  // the counter went back: the file was replaced
        passed_ = 0;
        setLock(fd_, F_UNLCK, kPassed, 0);
    }
    std::uint64_t front = ticket > kWindow ? ticket - kWindow : 0;
    // `inTurn` holds the tickets after the first held one that were in their turn
    // when it became the first: a writer that went ahead of an earlier one. Only a
    // writer that begins its turn after that tells that the held tickets before it
    // are passed.
    std::uint64_t seen = ticket;
    std::vector<std::uint64_t> inTurn;
    Clock::time_point since = now();
    for (;;) {
        front = firstHeld(fd_, std::max(front, passed_), ticket);
        if (front == ticket) return beginTurn();
        if (front != seen && passedBefore(fd_, front, ticket)) {
            // A writer before this one passed it: so does this one, without a grace.
            pass(front, front + 1);
            continue;
        }
        const Clock::time_point looked = now();
        const std::vector<std::uint64_t> turns = ticketsInTurn(fd_, front + 1, front + kWindow);
        // The tickets after the first held one that began their turn since it
        // became the first: the last of them before this one, if any.
        bool began = false;
        std::uint64_t ahead = front;
        for (const std::uint64_t t : turns) {
            if (std::find(inTurn.begin(), inTurn.end(), t) != inTurn.end()) continue;
            began = true;
            if (t < ticket) ahead = std::max(ahead, t);
        }
        if (front != seen) {
            seen = front;
            since = looked;
            inTurn = turns;
        } else if (began) {
            // A writer after the first held ticket began its turn: it went ahead of
            // it, so do the others, in their order. One before this ticket went
            // ahead of every ticket held before it, and this one waits for it in
            // any case: they are all passed. One after it went ahead of this live
            // one too, and so of others that may be: the first alone is passed.
            pass(front, ahead != front ? ahead : front + 1);
            continue;
        } else if (looked - since >= grace() && looked - since >= grace() * heldBefore(fd_, front, ticket)) {
            // A grace for each ticket held before this one: the first waiter behind
            // a run of held tickets tries after one grace for each of them, and each
            // live waiter between adds one, time for it to go first; the others
            // then see a writer after the held ones in its turn and pass them.
            if (goAhead()) {
                pass(front, ticket);  // this one went ahead of them all
                return beginTurn();  // the ticket is kept: the tickets after it wait for it or pass it
            }
            since = now();
        }
        if (!keepWaiting()) {
            endTurn();
            return false;
        }
        const auto distance = static_cast<std::int64_t>(std::min<std::uint64_t>(ticket - front, 64));
        std::this_thread::sleep_for(std::min<std::chrono::microseconds>(kNextPoll * distance * distance, kFarPoll));
    }
}

// The tickets in [first, last) that still hold their slots are passed from now on,
// in every later turn of this connection. Their bytes in the range of passed
// tickets stay locked, shared, while the connection has the file open: a
// connection that starts afterwards passes them too, as soon as it finds one
// of them first before its own ticket.
void WriteQueue::pass(std::uint64_t first, std::uint64_t last) {
    passed_ = std::max(passed_, last);
    lockTickets(fd_, F_RDLCK, first, last, kPassed);
}

// A ticket in its turn also locks its byte in a second range, after the slots, so
// that the writers behind a ticket it went ahead of can tell.
bool WriteQueue::beginTurn() {
    setLock(fd_, F_WRLCK, kTurns + static_cast<off_t>(ticket_ % kSlots), 1);
    return true;
}

void WriteQueue::endTurn() {
    if (!holding_) return;
    // The counter written when the ticket was taken may since have been written
    // back by a writer that took a lower ticket at the same time: it is set past
    // this ticket again before the locks go, so that no writer that reads it later
    // takes a ticket whose turn has passed.
    if (readCounter(fd_) <= ticket_) {
        uchar following[8];
        qToLittleEndian<quint64>(ticket_ + 1, following);
        if (pwrite(fd_, following, sizeof following, 0) < 0) tellFailure(file_, "escribir", errno);
    }
    setLock(fd_, F_UNLCK, 0, kPassed);  // its slot, its taken ticket and its turn at once; the passes stay
    holding_ = false;
}

}  // namespace ado::sqlite
