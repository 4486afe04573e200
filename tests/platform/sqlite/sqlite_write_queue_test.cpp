// The embedded engine's queue of writers: connections and processes that ask for
// the write lock get it in the order they asked, whoever gives up or is killed on
// the way; a stopped writer is passed, one that holds SQLite's lock keeps them in
// order however long it holds it; a database
// whose queue file cannot be made, or is damaged or replaced, works without one.
#include "platform/ado/engine_notices.h"
#include "platform/ado/engine.h"
#include "platform/files/own_files.h"
#include "platform/files/testing/lease_holder.h"
#include "platform/files/testing/seams.h"
#include "platform/sqlite/sqlite_write_queue.h"
#include "platform/sqlite/testing/test_database.h"
#include "platform/sqlite/testing/seams.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <sqlite3.h>
#include <sys/wait.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using ado::Connection;
using ado::sqlite::WriteQueue;

const QString kSchema = QStringLiteral(
    "CREATE TABLE LLEGADAS (ID INTEGER PRIMARY KEY AUTOINCREMENT, QUIEN int NOT NULL);");

QString insertOf(int who) { return QStringLiteral("INSERT INTO LLEGADAS (QUIEN) VALUES (%1)").arg(who); }

class WriteQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        ado::testing::TestDatabaseOptions options;
        options.schemaSql = kSchema;
        db_ = ado::testing::CreateTestDatabase(options);
    }
    // Children that a failed test left stopped or waiting are killed with it.
    void TearDown() override { killChildren(); }
    void killChildren() {
        for (pid_t pid : children_) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) != 0) continue;  // reaped already, or not this process's child
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        children_.clear();
    }
    void open(Connection& cn) { cn.Open(db_.connectionString()); }

    // Who wrote, in the order the rows were written.
    std::vector<int> arrivals() {
        Connection cn;
        open(cn);
        std::vector<int> out;
        for (auto rs = cn.Execute("SELECT QUIEN FROM LLEGADAS ORDER BY ID"); !rs->Eof(); rs->MoveNext())
            out.push_back(rs->value(0).toInt());
        return out;
    }

    // Waits until `count` tickets were taken on the database's queue (a writer that
    // took one waits in the queue from then on).
    ::testing::AssertionResult waitForTickets(std::uint64_t count) {
        QElapsedTimer waited;
        waited.start();
        while (WriteQueue::TicketsTaken(db_.file) < count) {
            if (waited.elapsed() > 30000) return ::testing::AssertionFailure() << "no writer took ticket " << count << " in 30 s";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ::testing::AssertionSuccess();
    }

    // The threads of a test, joined on every way out of it. Each runs its body and
    // keeps what it threw. Leaving the test early (a failed assertion), the children
    // are killed first, their locks with them, and `release` lets go what the test
    // itself holds, so that the threads end instead of waiting in the queue.
    class Threads {
    public:
        Threads(WriteQueueTest& test, std::function<void()> release = {}) : test_(test), release_(std::move(release)) {}
        Threads(const Threads&) = delete;
        Threads& operator=(const Threads&) = delete;
        ~Threads() {
            if (threads_.empty()) return;
            test_.killChildren();
            if (release_) release_();
            join();
        }
        void run(std::function<void()> body) {
            threads_.emplace_back([this, body = std::move(body)] {
                QString failure;
                try {
                    body();
                    return;
                } catch (const vb::VbError& e) {
                    failure = e.Description;
                } catch (const std::exception& e) {
                    failure = QString::fromLocal8Bit(e.what());
                } catch (...) {
                    failure = QStringLiteral("an unknown exception");
                }
                const std::lock_guard<std::mutex> lock(lock_);
                failures_ << failure;
            });
        }
        // Joins them all; what they threw, one a line.
        std::string join() {
            for (std::thread& t : threads_) t.join();
            threads_.clear();
            const std::lock_guard<std::mutex> lock(lock_);
            return failures_.join(QLatin1Char('\n')).toStdString();
        }

    private:
        WriteQueueTest& test_;
        std::function<void()> release_;
        std::vector<std::thread> threads_;
        std::mutex lock_;
        QStringList failures_;
    };

    // A child process (forked while this process has no connection open on the
    // database) that runs `body` and exits with its result.
    pid_t spawn(const std::function<int()>& body) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            int rc = 1;
            try {
                rc = body();
            } catch (const vb::VbError& e) {
                // Beside the failure it causes in the test, what the child met.
                std::fprintf(stderr, "child %d: %s\n", static_cast<int>(getpid()), e.Description.toLocal8Bit().constData());
            } catch (...) {
            }
            _exit(rc);
        }
        if (pid > 0) children_.push_back(pid);
        return pid;
    }
    // A child that writes one row as `who` and exits with 0 when it could.
    pid_t spawnWriter(int who) {
        return spawn([this, who] {
            Connection cn;
            open(cn);
            cn.Execute(insertOf(who));
            cn.Close();
            return 0;
        });
    }
    // Where a child stops itself in the queue: while it takes its ticket (its slot
    // locked, the ticket not yet counted); while it waits, at its first look (a
    // writer must hold the turn before it); or in its turn, before it takes the
    // database's lock. Continued, it takes its turn, writes nothing and exits with 0.
    enum class Stop { TakingItsTicket, Waiting, InItsTurn };
    static const char* nameOf(Stop where) {
        switch (where) {
        case Stop::TakingItsTicket: return "a writer stopped while it takes its ticket";
        case Stop::Waiting: return "a writer stopped while it waits for its turn";
        case Stop::InItsTurn: return "a writer stopped in its turn before it takes the database's lock";
        }
        return "";
    }
    pid_t spawnStopped(Stop where) {
        if (where == Stop::TakingItsTicket)
            return spawnHoldingQueueBytes([](std::uint64_t counter) { return static_cast<off_t>(8 + counter); }, 1);
        return spawn([this, where] {
            WriteQueue queue;
            bool stoppedOnce = false;
            const auto keepWaiting = [&] {
                if (where == Stop::Waiting && !std::exchange(stoppedOnce, true)) raise(SIGSTOP);
                return true;
            };
            if (!queue.open(db_.file) || !queue.takeTurn(keepWaiting, [] { return true; })) return 2;
            if (where == Stop::Waiting && !stoppedOnce) return 3;  // it never waited
            if (where == Stop::InItsTurn) raise(SIGSTOP);
            return 0;
        });
    }
    // A child that locks `length` bytes of the queue's file from `start` (given the
    // counter's value), as a writer would while it takes its ticket, and stops itself.
    pid_t spawnHoldingQueueBytes(const std::function<off_t(std::uint64_t)>& start, off_t length) {
        WriteQueue made;
        if (!made.open(db_.file)) ADD_FAILURE() << "no queue file";
        made.close();
        return spawn([&] {
            const int fd = ::open(QFile::encodeName(WriteQueue::FileOf(db_.file)).constData(), O_RDWR | O_CLOEXEC);
            struct flock fl{};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = start(WriteQueue::TicketsTaken(db_.file));
            fl.l_len = length;
            if (fd < 0 || fcntl(fd, F_OFD_SETLK, &fl) != 0) return 2;
            raise(SIGSTOP);
            return 0;
        });
    }
    // A child that writes `who` in a transaction it keeps open until it is told
    // to commit (or is killed).
    struct Holder {
        pid_t pid = -1;
        int release = -1;  // a byte written here commits
    };
    Holder spawnHolder(int who) {
        int ready[2], release[2];
        if (pipe(ready) != 0 || pipe(release) != 0) ADD_FAILURE() << "no pipe";
        const pid_t pid = spawn([&] {
            close(ready[0]);
            close(release[1]);
            Connection cn;
            open(cn);
            cn.Execute("BEGIN TRANSACTION");
            cn.Execute(insertOf(who));
            const char c = 'x';
            if (write(ready[1], &c, 1) != 1) return 2;
            char go;
            if (read(release[0], &go, 1) != 1) return 3;
            cn.Execute("COMMIT TRANSACTION");
            return 0;
        });
        close(ready[1]);
        close(release[0]);
        char c = 0;
        EXPECT_EQ(read(ready[0], &c, 1), 1) << "the holder began its transaction";
        close(ready[0]);
        return {pid, release[1]};
    }
    static void commit(Holder& holder) {
        const char c = 'c';
        EXPECT_EQ(write(holder.release, &c, 1), 1);
        close(holder.release);
    }
    static int exitOf(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Waits until the child `pid` has stopped itself (false when it ended instead).
    static bool stopped(pid_t pid) {
        int status = 0;
        return waitpid(pid, &status, WUNTRACED) == pid && WIFSTOPPED(status);
    }
    // A child stopped `where` in the queue, or -1 when it did not stop. One stopped
    // while it waits is stopped behind a holder that writes `who`, added to `written`.
    pid_t spawnStoppedWriter(Stop where, int& who, std::vector<int>& written) {
        if (where != Stop::Waiting) {
            const pid_t pid = spawnStopped(where);
            return stopped(pid) ? pid : -1;
        }
        Holder holder = spawnHolder(who);
        written.push_back(who++);
        const pid_t pid = spawnStopped(where);
        const bool isStopped = stopped(pid);
        commit(holder);
        EXPECT_EQ(exitOf(holder.pid), 0);
        return isStopped ? pid : -1;
    }
    // The ticket the next writer takes: past the slot of one stopped while it takes
    // its own, which the counter does not count yet.
    std::uint64_t firstTicketAfter(Stop where) {
        return WriteQueue::TicketsTaken(db_.file) + (where == Stop::TakingItsTicket ? 1 : 0);
    }
    // Continues a stopped child and tells whether it then ended well.
    static bool continuedAndEnded(pid_t pid) {
        kill(pid, SIGCONT);
        return exitOf(pid) == 0;
    }

    // Which writer threads had their waits shown, through the wait notice each writer
    // thread installs (called after a second of waiting, then about ten times a
    // second, at each look at the queue). Flags, so that no lock is shared.
    struct Notices {
        static constexpr int kWriters = 8;
        std::array<std::atomic<bool>, kWriters> looked{};
        ado::WaitNotice noticeFor(int writer) {
            return [this, writer](qint64, qint64) { looked[static_cast<size_t>(writer)] = true; };
        }
    };
    // Waits until each of the first `writers` writer threads has looked at the queue
    // again from now on.
    static void waitUntilEachLooked(Notices& notices, int writers) {
        for (auto& l : notices.looked) l = false;
        QElapsedTimer waited;
        waited.start();
        while (!std::all_of(notices.looked.begin(), notices.looked.begin() + writers, [](const std::atomic<bool>& l) { return l.load(); })) {
            ASSERT_LT(waited.elapsed(), 30000) << "a waiter did not look at the queue again in 30 s";
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void expectConnectionsInOrder();

    testsupport::AppHome home_;
    ado::testing::TestDatabase db_;
    std::vector<pid_t> children_;
};

// The order is kept for the grace only: tests of the order make it long enough
// for any machine.
struct LongGrace {
    std::chrono::milliseconds previous = ado::testing::SetWriteQueueGrace(std::chrono::hours(1));
    ~LongGrace() { ado::testing::SetWriteQueueGrace(previous); }
};

// Eight connections of this process queue behind one that holds the write lock,
// each asking once the one before it took its ticket; they write in that order.
void WriteQueueTest::expectConnectionsInOrder() {
    Connection holder;
    open(holder);
    holder.setCommandTimeout(10);
    holder.Execute("BEGIN TRANSACTION");
    holder.Execute(insertOf(0));
    const std::uint64_t first = WriteQueue::TicketsTaken(db_.file);
    ASSERT_GT(first, 0u) << "the holder queued";

    constexpr int kWriters = 8;
    Threads writers(*this, [&] { holder.Close(); });
    for (int who = 1; who <= kWriters; ++who) {
        writers.run([&, who] {
            Connection cn;
            open(cn);
            cn.setCommandTimeout(10);
            cn.Execute(insertOf(who));
        });
        ASSERT_TRUE(waitForTickets(first + static_cast<std::uint64_t>(who)));
    }
    holder.Execute("COMMIT TRANSACTION");
    EXPECT_EQ(writers.join(), "");
    EXPECT_EQ(arrivals(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(WriteQueueTest, ConnectionsGetTheWriteLockInTheOrderTheyAskedForIt) {
    const LongGrace order;
    expectConnectionsInOrder();
}

// The queues' clock while a test steps the writers: it moves a grace at a time,
// and only when the test moves it.
struct SteppedClock {
    static constexpr std::chrono::milliseconds kGrace{500};
    static inline std::atomic<std::int64_t> graces{0};
    static std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::time_point(kGrace * graces.load()); }

    SteppedClock() { graces = 0; }
    ~SteppedClock() {
        ado::testing::SetWriteQueueClock(previousClock);
        ado::testing::SetWriteQueueGrace(previousGrace);
    }
    void advance() { ++graces; }

    ado::testing::WriteQueueClock previousClock = ado::testing::SetWriteQueueClock(&now);
    std::chrono::milliseconds previousGrace = ado::testing::SetWriteQueueGrace(kGrace);
};

// The ticket in its turn on the queue file open as `fd` (its number modulo the
// slots): a ticket in its turn locks its byte in the range after the counter's
// bytes and the slots. -1 when no ticket is in its turn.
std::int64_t ticketInTurn(int fd) {
    constexpr off_t kSlots = off_t(1) << 30;
    constexpr off_t kTurns = 8 + kSlots;
    struct flock fl{};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kTurns;
    fl.l_len = kSlots;
    if (fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK) return -1;
    return fl.l_start - kTurns;
}

TEST_F(WriteQueueTest, WritersThatTakeTheirTicketsAllAtOnceAreInTheirTurnsOneAtATime) {
    // Queues of this process, each with its own file description as a process has,
    // take turns as fast as they can, and give up every third look, to take a new
    // ticket while the others take theirs. The queues' clock never moves, so no
    // grace ends and none may go ahead: each turn is that of a ticket after the
    // ticket of the turn before, one turn at a time.
    const SteppedClock clock;
    constexpr int kQueues = 8, kTurns = 60;
    std::atomic<int> inTurn{0}, together{0}, turns{0};
    std::atomic<bool> wentAhead{false};
    std::mutex orderLock;
    std::int64_t lastTicket = -1;
    int outOfTurn = 0, outOfOrder = 0;
    {
        WriteQueue made;
        ASSERT_TRUE(made.open(db_.file)) << "no queue file";
    }
    const int fd = ::open(QFile::encodeName(WriteQueue::FileOf(db_.file)).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    Threads queues(*this);
    for (int q = 0; q < kQueues; ++q) {
        queues.run([&] {
            WriteQueue queue;
            if (!queue.open(db_.file)) throw std::runtime_error("the queue did not open");
            int looks = 0;
            for (int t = 0; t < kTurns;) {
                if (!queue.takeTurn([&] { return ++looks % 3 != 0; }, [&] { return wentAhead = true; })) continue;
                if (++inTurn != 1) ++together;
                {
                    const std::lock_guard<std::mutex> lock(orderLock);
                    const std::int64_t ticket = ticketInTurn(fd);
                    if (ticket < 0) ++outOfTurn;
                    else if (ticket <= lastTicket) ++outOfOrder;
                    lastTicket = std::max(lastTicket, ticket);
                }
                std::this_thread::yield();
                --inTurn;
                ++turns;
                ++t;
                queue.endTurn();
            }
        });
    }
    EXPECT_EQ(queues.join(), "");
    ::close(fd);
    EXPECT_EQ(turns.load(), kQueues * kTurns);
    EXPECT_EQ(together.load(), 0) << "two writers were in their turns at once";
    EXPECT_EQ(outOfTurn, 0) << "turns taken without a ticket in its turn";
    EXPECT_EQ(outOfOrder, 0) << "turns of a ticket before the ticket of an earlier turn";
    EXPECT_FALSE(wentAhead.load());
}

TEST_F(WriteQueueTest, ANewWriterTakesATicketAfterEveryTurnThatEndedThoughTheCounterWasWrittenBack) {
    // Two writers that take tickets at the same time write the counter in either
    // order: the one of the lower ticket may write it last, back below a ticket
    // that then has its turn. Once that turn ends, a writer that comes takes a
    // ticket after it, not one whose turn has passed.
    const SteppedClock clock;
    WriteQueue served;
    ASSERT_TRUE(served.open(db_.file));
    const auto always = [] { return true; };
    const auto never = [] { return false; };
    for (int turn = 0; turn < 3; ++turn) {
        ASSERT_TRUE(served.takeTurn(always, never));
        served.endTurn();
    }
    ASSERT_TRUE(served.takeTurn(always, never));
    const int fd = ::open(QFile::encodeName(WriteQueue::FileOf(db_.file)).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::int64_t last = ticketInTurn(fd);
    ASSERT_GE(last, 3);
    const unsigned char writtenBack[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(::pwrite(fd, writtenBack, sizeof writtenBack, 0), 8);
    served.endTurn();

    WriteQueue next;
    ASSERT_TRUE(next.open(db_.file));
    ASSERT_TRUE(next.takeTurn(always, never));
    EXPECT_GT(ticketInTurn(fd), last);
    next.endTurn();
    ::close(fd);
}

TEST_F(WriteQueueTest, AWriterStoppedWhileItTakesItsTicketHoldsNoOneBack) {
    // No writer locks the counter's bytes (0-7): a stopped program that holds a
    // lock on them holds no one back. The grace is an hour: the others can only
    // go on, in their order, without waiting for it.
    const LongGrace order;
    const pid_t stale = spawnHoldingQueueBytes([](std::uint64_t) { return off_t(0); }, 8);
    ASSERT_TRUE(stopped(stale));
    expectConnectionsInOrder();
    EXPECT_TRUE(continuedAndEnded(stale));
}

TEST_F(WriteQueueTest, ProcessesGetTheWriteLockInTheOrderTheyAskedForIt) {
    const LongGrace order;
    Holder holder = spawnHolder(0);
    const std::uint64_t first = WriteQueue::TicketsTaken(db_.file);
    std::vector<pid_t> children;
    for (int who = 1; who <= 6; ++who) {
        children.push_back(spawnWriter(who));
        ASSERT_TRUE(waitForTickets(first + static_cast<std::uint64_t>(who)));
    }
    commit(holder);
    EXPECT_EQ(exitOf(holder.pid), 0);
    for (pid_t pid : children) EXPECT_EQ(exitOf(pid), 0);
    EXPECT_EQ(arrivals(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(WriteQueueTest, AProcessKilledWhileItWaitsDoesNotStopTheOthers) {
    const LongGrace order;
    Holder holder = spawnHolder(0);
    const std::uint64_t first = WriteQueue::TicketsTaken(db_.file);
    std::vector<pid_t> children;
    for (int who = 1; who <= 4; ++who) {
        children.push_back(spawnWriter(who));
        ASSERT_TRUE(waitForTickets(first + static_cast<std::uint64_t>(who)));
    }
    for (size_t killed : {0, 2}) {  // the writer right behind the holder, and one further back
        kill(children[killed], SIGKILL);
        EXPECT_EQ(exitOf(children[killed]), -1);
    }
    commit(holder);
    EXPECT_EQ(exitOf(holder.pid), 0);
    EXPECT_EQ(exitOf(children[1]), 0);
    EXPECT_EQ(exitOf(children[3]), 0);
    EXPECT_EQ(arrivals(), (std::vector<int>{0, 2, 4}));
}

TEST_F(WriteQueueTest, AProcessKilledInItsTurnDoesNotStopTheOthers) {
    const LongGrace order;
    Holder holder = spawnHolder(10);
    const std::uint64_t first = WriteQueue::TicketsTaken(db_.file);
    const pid_t second = spawnWriter(11);
    ASSERT_TRUE(waitForTickets(first + 1));
    const pid_t third = spawnWriter(12);
    ASSERT_TRUE(waitForTickets(first + 2));
    kill(holder.pid, SIGKILL);
    EXPECT_EQ(exitOf(holder.pid), -1);
    close(holder.release);
    EXPECT_EQ(exitOf(second), 0);
    EXPECT_EQ(exitOf(third), 0);
    EXPECT_EQ(arrivals(), (std::vector<int>{11, 12})) << "the killed holder's row was never committed";
}

TEST_F(WriteQueueTest, AWaitBeyondTheCommandTimeoutIsRefusedAsALockWaitAndTheNextWriterGoesOn) {
    // The late writer's notices, made on its thread and read once it is joined.
    struct Notice {
        qint64 waited, left;
    };
    std::vector<Notice> notices;

    Connection holder, late, next;
    open(holder);
    open(late);
    open(next);
    holder.Execute("BEGIN TRANSACTION");
    holder.Execute(insertOf(1));
    const std::uint64_t first = WriteQueue::TicketsTaken(db_.file);

    late.setCommandTimeout(2);
    vb::VbError refused;
    bool wasRefused = false;
    Threads lateWriter(*this);
    lateWriter.run([&] {
        ado::SetWaitNotice([&](qint64 waited, qint64 left) { notices.push_back({waited, left}); });
        try {
            late.Execute(insertOf(2));
        } catch (const vb::VbError& e) {
            refused = e;
            wasRefused = true;
        }
    });
    ASSERT_TRUE(waitForTickets(first + 1));
    next.setCommandTimeout(20);
    Threads nextWriter(*this, [&] { holder.Close(); });
    nextWriter.run([&] { next.Execute(insertOf(3)); });
    ASSERT_TRUE(waitForTickets(first + 2));
    EXPECT_EQ(lateWriter.join(), "");

    ASSERT_TRUE(wasRefused);
    EXPECT_EQ(refused.Number, vb::DB_E_ABORTLIMITREACHED);
    ASSERT_GE(late.Errors().Count(), 1);
    EXPECT_EQ(late.Errors()[0].NativeError, 1222);
    EXPECT_EQ(late.Errors()[0].Description, QStringLiteral("Lock request time out period exceeded."));
    for (const Notice& n : notices) {
        EXPECT_GE(n.waited, 1000);
        EXPECT_GE(n.left, 0);
        EXPECT_LE(n.left, 2000);
    }
    EXPECT_FALSE(notices.empty()) << "the wait in the queue is shown as a wait for the lock";

    holder.Execute("COMMIT TRANSACTION");
    EXPECT_EQ(nextWriter.join(), "");
    EXPECT_EQ(arrivals(), (std::vector<int>{1, 3})) << "the refused writer wrote nothing";
}

TEST_F(WriteQueueTest, EveryEndOfATransactionEndsItsTurn) {
    // After each case another connection writes with a short time-out: a turn left
    // held would refuse it with the lock error (the grace would let it by).
    const LongGrace order;
    struct Case {
        const char* name;
        std::function<void(Connection&)> run;
    };
    const auto raises = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const vb::VbError&) {
            return;
        }
        ADD_FAILURE() << "no error";
    };
    const Case cases[] = {
        {"a write on its own", [](Connection& cn) { cn.Execute(insertOf(1)); }},
        {"a write on its own that fails", [&](Connection& cn) { raises([&] { cn.Execute("INSERT INTO LLEGADAS (QUIEN) VALUES (NULL)"); }); }},
        {"commit",
         [](Connection& cn) {
             cn.Execute("BEGIN TRANSACTION");
             cn.Execute(insertOf(2));
             cn.Execute("COMMIT TRANSACTION");
         }},
        {"rollback after a failed statement",
         [&](Connection& cn) {
             cn.Execute("BEGIN TRANSACTION");
             cn.Execute(insertOf(99));
             raises([&] { cn.Execute("INSERT INTO LLEGADAS (QUIEN) VALUES (NULL)"); });
             cn.Execute("ROLLBACK TRANSACTION");
         }},
        {"nested transactions, then a second one",
         [](Connection& cn) {
             cn.Execute("BEGIN TRANSACTION");
             cn.Execute("BEGIN TRANSACTION");
             cn.Execute(insertOf(3));
             cn.Execute("COMMIT TRANSACTION");
             cn.Execute(insertOf(4));
             cn.Execute("COMMIT TRANSACTION");
             cn.Execute("BEGIN TRANSACTION " + insertOf(5) + " COMMIT TRANSACTION");
         }},
        {"a row added through a recordset",
         [](Connection& cn) {
             ado::Recordset rs;
             rs.Open("SELECT ID, QUIEN FROM LLEGADAS", &cn, ado::adOpenDynamic, ado::adLockOptimistic);
             rs.AddNew();
             rs.Fields()["QUIEN"].setValue(6);
             rs.Update();
             rs.Close();
         }},
        {"a connection closed in its transaction",
         [](Connection& cn) {
             cn.Execute("BEGIN TRANSACTION");
             cn.Execute(insertOf(98));
             cn.Close();
         }},
    };
    Connection other;
    open(other);
    other.setCommandTimeout(1);
    int written = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connection cn;
        open(cn);
        c.run(cn);
        EXPECT_NO_THROW(other.Execute(insertOf(100 + written++)));
    }
    EXPECT_EQ(arrivals(), (std::vector<int>{1, 100, 101, 2, 102, 103, 3, 4, 5, 104, 6, 105, 106}));
}

TEST_F(WriteQueueTest, WithoutItsQueueFileADatabaseIsWrittenAsBefore) {
    // Something that is not a file stands where the queue's file would be.
    ASSERT_TRUE(QDir().mkdir(WriteQueue::FileOf(db_.file)));
    Connection holder, waiter;
    open(holder);
    open(waiter);
    holder.Execute("BEGIN TRANSACTION");
    holder.Execute(insertOf(1));
    waiter.setCommandTimeout(1);
    EXPECT_THROW(waiter.Execute(insertOf(2)), vb::VbError);
    EXPECT_EQ(waiter.Errors()[0].NativeError, 1222);
    holder.Execute("COMMIT TRANSACTION");
    waiter.Execute(insertOf(3));
    EXPECT_EQ(WriteQueue::TicketsTaken(db_.file), 0u);
    EXPECT_EQ(arrivals(), (std::vector<int>{1, 3}));
}

// A queue file that another program reserved (a lease) and keeps reserved costs
// the connection one wait on it, told once, not one at each save: the saves
// after the first wait try it once and go on without the queue. The waits are
// measured on the file routines' clock, which goes on a tenth of a second at
// each look, so that a wait is over after its bound's worth of looks whatever
// the machine's load.
TEST_F(WriteQueueTest, AQueueFileAnotherProgramKeepsReservedCostsOneWaitNotOneAtEachSave) {
    {
        Connection first;
        open(first);
        first.Execute(insertOf(0));
    }
    files::testing::ForgetNotices();
    QStringList told;
    const files::Notifier previous = files::SetNotifier([&](const QString& text) { told << text; });
    files::testing::LeaseHolder holder(WriteQueue::FileOf(db_.file), F_WRLCK, false);
    ASSERT_TRUE(holder.held()) << "the lease was not taken";
    long long now = 0;
    files::testing::SetClock([&] { return now += 100; });
    {
        Connection cn;
        open(cn);
        for (int who = 1; who <= 10; ++who) EXPECT_NO_THROW(cn.Execute(insertOf(who)));
    }
    files::testing::SetClock({});
    files::SetNotifier(previous);
    files::testing::ForgetNotices();
    holder.End();
    EXPECT_LT(now, 2 * 2000) << "the waits on the held file took " << now << " ms of its clock";
    EXPECT_EQ(told.size(), 1) << told.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(arrivals(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(WriteQueueTest, ALockOfAnotherProgramOnTheWholeQueueFileLeavesTheWritersToSQLite) {
    // The grace is an hour: a writer that waited in the queue would be refused.
    const LongGrace order;
    const pid_t other = spawnHoldingQueueBytes([](std::uint64_t) { return off_t(0); }, 0);
    ASSERT_TRUE(stopped(other));
    Connection cn;
    open(cn);
    cn.setCommandTimeout(5);
    for (int who = 1; who <= 3; ++who) EXPECT_NO_THROW(cn.Execute(insertOf(who)));
    EXPECT_EQ(arrivals(), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(continuedAndEnded(other));
}

QByteArray bytesOf(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(WriteQueueTest, WhateverHappensToTheQueueFileEveryWriterSavesAndOnlyItsCounterIsWritten) {
    const QString queue = WriteQueue::FileOf(db_.file);
    QByteArray garbage(4096, '\0');
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = static_cast<char>((i * 37 + 11) & 0xff);
    const auto writeIn = [](const QString& file, const QByteArray& bytes, QIODevice::OpenMode mode) {
        QFile f(file);
        ASSERT_TRUE(f.open(mode));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        QByteArray left;  // what the file under the queue's name holds beyond its counter afterwards
        bool plainFile;   // a plain file of its own stays under the name
    };
    const Case cases[] = {
        {"truncated", [&] { ASSERT_EQ(truncate(QFile::encodeName(queue).constData(), 0), 0); }, {}, true},
        {"grown", [&] { ASSERT_EQ(truncate(QFile::encodeName(queue).constData(), 1 << 16), 0); }, QByteArray((1 << 16) - 8, '\0'), true},
        {"filled with garbage", [&] { writeIn(queue, garbage, QIODevice::ReadWrite); }, garbage.mid(8), true},
        {"replaced by another file",
         [&] {
             writeIn(queue + QStringLiteral(".nuevo"), garbage, QIODevice::WriteOnly);
             ASSERT_EQ(rename(QFile::encodeName(queue + QStringLiteral(".nuevo")).constData(), QFile::encodeName(queue).constData()), 0);
         },
         garbage.mid(8), true},
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(queue)); }, {}, true},
        // The writers make a fresh queue file whenever the name is free: a link is
        // made under another name and renamed over the queue's.
        {"replaced by a link to the database",
         [&] {
             ASSERT_EQ(symlink(QFile::encodeName(db_.file).constData(), QFile::encodeName(queue + QStringLiteral(".nuevo")).constData()), 0);
             ASSERT_EQ(rename(QFile::encodeName(queue + QStringLiteral(".nuevo")).constData(), QFile::encodeName(queue).constData()), 0);
         },
         {}, false},
        // (A second name of the database itself would keep the database from
        // being opened for writing at all.)
        {"replaced by a second name of another file",
         [&] {
             writeIn(db_.file + QStringLiteral(".otro"), garbage, QIODevice::WriteOnly);
             ASSERT_EQ(link(QFile::encodeName(db_.file + QStringLiteral(".otro")).constData(), QFile::encodeName(queue + QStringLiteral(".nuevo")).constData()), 0);
             ASSERT_EQ(rename(QFile::encodeName(queue + QStringLiteral(".nuevo")).constData(), QFile::encodeName(queue).constData()), 0);
         },
         {}, false},
    };
    constexpr int kWriters = 3, kRows = 20;
    int rows = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(queue);  // the first writer makes a fresh one
        const QByteArray header = bytesOf(db_.file).left(100);
        const std::uint64_t first = WriteQueue::TicketsTaken(db_.file);
        std::vector<pid_t> writers;
        for (int w = 0; w < kWriters; ++w) {
            writers.push_back(spawn([this, w] {
                // A connection opened anew every few rows: some open the file as it was, some as it is.
                for (int r = 0; r < kRows; r += 4) {
                    Connection cn;
                    open(cn);
                    for (int k = r; k < r + 4; ++k) cn.Execute(insertOf(w * 1000 + k));
                    cn.Close();
                }
                return 0;
            }));
        }
        // Changed while the writers save (they save on whether or not they are still at it).
        QElapsedTimer waited;
        waited.start();
        while (WriteQueue::TicketsTaken(db_.file) < first + kWriters * 4 && waited.elapsed() < 30000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        c.change();
        for (pid_t pid : writers) EXPECT_EQ(exitOf(pid), 0) << "a writer failed or died";
        rows += kWriters * kRows;

        Connection cn;
        open(cn);
        EXPECT_EQ(cn.Execute("SELECT count(*) FROM LLEGADAS")->value(0).toInt(), rows) << "every save reported was made";
        EXPECT_EQ(cn.Execute("PRAGMA integrity_check")->value(0).toString(), QStringLiteral("ok"));
        cn.Execute(insertOf(-1));  // and a writer after the change
        cn.Close();
        ++rows;
        const QByteArray now = bytesOf(db_.file).left(100);
        EXPECT_EQ(now.left(16), QByteArray("SQLite format 3", 16));
        EXPECT_EQ(now.mid(64, 4), header.mid(64, 4));
        if (c.plainFile) {
            EXPECT_TRUE(QFileInfo(queue).isFile() && !QFileInfo(queue).isSymLink());
            EXPECT_EQ(bytesOf(queue).mid(8), c.left) << "nothing but the counter was written";
        }
    }
}

TEST_F(WriteQueueTest, ConnectionsOpenedBeforeTheQueueFileWasReplacedQueueWithThoseOpenedAfter) {
    // Connections that saved before the queue's file was removed, or replaced by a
    // copy of it taken earlier (a restore of the folder), and connections opened
    // after it ask one after the other behind a holder of the latter: each takes
    // its ticket in the file the name leads to now, and they write in the order they
    // asked. The grace is an hour: a writer queued in another file would not wait.
    const LongGrace order;
    const QString queue = WriteQueue::FileOf(db_.file);
    const QString copy = queue + QStringLiteral(".copia");
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"removed", [&] { ASSERT_TRUE(QFile::remove(queue)); }},
        {"replaced by an earlier copy",
         [&] { ASSERT_EQ(rename(QFile::encodeName(copy).constData(), QFile::encodeName(queue).constData()), 0); }},
    };
    int who = 0;
    std::vector<int> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Connection first;
            open(first);
            first.Execute(insertOf(who));
            expected.push_back(who++);
        }
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(queue, copy));
        std::array<Connection, 3> before, after;
        for (Connection& cn : before) {
            open(cn);
            cn.setCommandTimeout(20);
            cn.Execute(insertOf(who));
            expected.push_back(who++);
        }
        c.change();
        for (Connection& cn : after) {
            open(cn);
            cn.setCommandTimeout(20);
        }
        Connection& holder = after[0];
        holder.Execute("BEGIN TRANSACTION");
        holder.Execute(insertOf(who));
        expected.push_back(who++);
        const std::uint64_t first = WriteQueue::TicketsTaken(db_.file);
        ASSERT_GT(first, 0u) << "the holder queued";
        Threads writers(*this, [&] { holder.Close(); });
        Connection* const askers[] = {&before[0], &after[1], &before[1], &after[2], &before[2]};
        for (size_t k = 0; k < std::size(askers); ++k) {
            writers.run([cn = askers[k], w = who] { cn->Execute(insertOf(w)); });
            expected.push_back(who++);
            ASSERT_TRUE(waitForTickets(first + k + 1)) << "writer " << k << " queued in the file the name leads to";
        }
        holder.Execute("COMMIT TRANSACTION");
        ASSERT_EQ(writers.join(), "");
    }
    EXPECT_EQ(arrivals(), expected);
}

TEST_F(WriteQueueTest, OnceAWriterWentAheadOfAStoppedOneTheOthersFollowInTheirOrderWithoutAGrace) {
    // The writers behind the stopped one are threads of this process, whose grace is
    // an hour: they can only go on by seeing another writer go ahead of it and end.
    // That writer is a child with a short grace that asks last, after them.
    const LongGrace restore;
    Notices notices;
    std::vector<int> expected;
    int who = 0;
    for (const Stop where : {Stop::TakingItsTicket, Stop::Waiting, Stop::InItsTurn}) {
        SCOPED_TRACE(nameOf(where));
        // The children first, while this process has no connection open.
        const pid_t stale = spawnStoppedWriter(where, who, expected);
        ASSERT_GT(stale, 0) << "the writer did not stop where it was meant to";
        int go[2], ready[2], release[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(ready), 0);
        ASSERT_EQ(pipe(release), 0);
        const int aheadWho = who++;
        ado::testing::SetWriteQueueGrace(std::chrono::milliseconds(10));
        const pid_t ahead = spawn([&] {
            char c;
            if (read(go[0], &c, 1) != 1) return 2;
            Connection cn;
            cn.setCommandTimeout(20);
            open(cn);
            cn.Execute("BEGIN TRANSACTION");
            cn.Execute(insertOf(aheadWho));
            if (write(ready[1], &c, 1) != 1) return 3;
            if (read(release[0], &c, 1) != 1) return 4;
            cn.Execute("COMMIT TRANSACTION");
            return 0;
        });
        ado::testing::SetWriteQueueGrace(std::chrono::hours(1));
        expected.push_back(aheadWho);

        const std::uint64_t first = firstTicketAfter(where);
        Threads writers(*this);
        for (int k = 1; k <= 3; ++k) {
            expected.push_back(who);
            writers.run([&, w = who++, k] {
                ado::SetWaitNotice(notices.noticeFor(k - 1));
                Connection cn;
                cn.setCommandTimeout(20);
                open(cn);
                cn.Execute(insertOf(w));
            });
            ASSERT_TRUE(waitForTickets(first + static_cast<std::uint64_t>(k)));
        }
        char c = 'g';
        ASSERT_EQ(write(go[1], &c, 1), 1);
        ASSERT_EQ(read(ready[0], &c, 1), 1) << "the child went ahead of the stopped writer";
        // Every waiter looks at the queue again while the child holds its turn.
        ASSERT_NO_FATAL_FAILURE(waitUntilEachLooked(notices, 3));
        ASSERT_EQ(write(release[1], &c, 1), 1);
        EXPECT_EQ(exitOf(ahead), 0);
        ASSERT_EQ(writers.join(), "") << "the writers behind the stopped one waited for its grace";
        for (int fd : {go[0], go[1], ready[0], ready[1], release[0], release[1]}) close(fd);
        EXPECT_TRUE(continuedAndEnded(stale));
    }
    EXPECT_EQ(arrivals(), expected);
}

TEST_F(WriteQueueTest, AStoppedWriterCostsEachConnectionOneGraceInAllAndTheOthersKeepTheirOrder) {
    // At the production grace, four connections of this process save once at the same
    // time behind a stopped writer: each gets by it, by its own grace or by seeing
    // another go ahead of it. Then one holds SQLite's lock while the other three queue
    // behind it and pass grace after grace; the grace is made an hour, and seen by
    // every waiter, before the holder commits: they can only go on, in their order,
    // by passing the stopped writer without a grace.
    const LongGrace restore;
    Notices notices;
    int who = 0;
    for (const Stop where : {Stop::TakingItsTicket, Stop::Waiting, Stop::InItsTurn}) {
        SCOPED_TRACE(nameOf(where));
        ado::testing::SetWriteQueueGrace(std::chrono::milliseconds(500));
        // The children first, while this process has no connection open.
        std::vector<int> written;
        const pid_t stale = spawnStoppedWriter(where, who, written);
        ASSERT_GT(stale, 0) << "the writer did not stop where it was meant to";

        std::array<Connection, 4> connections;
        for (Connection& cn : connections) {
            open(cn);
            cn.setCommandTimeout(20);
        }
        {
            Threads writers(*this);
            for (Connection& cn : connections) writers.run([&, w = who++] { cn.Execute(insertOf(w)); });
            ASSERT_EQ(writers.join(), "") << "each got by the stopped writer";
        }

        std::vector<int> ordered{who++};
        connections[0].Execute("BEGIN TRANSACTION");
        connections[0].Execute(insertOf(ordered.front()));
        const std::uint64_t first = WriteQueue::TicketsTaken(db_.file);
        Threads writers(*this, [&] { connections[0].Close(); });
        for (int k = 1; k <= 3; ++k) {
            ordered.push_back(who);
            writers.run([&, w = who++, k] {
                ado::SetWaitNotice(notices.noticeFor(k - 1));
                connections[static_cast<size_t>(k)].Execute(insertOf(w));
            });
            ASSERT_TRUE(waitForTickets(first + static_cast<std::uint64_t>(k)));
        }
        // Each waiter looks at the queue while the holder holds the lock; then
        // each looks again under the hour's grace.
        ASSERT_NO_FATAL_FAILURE(waitUntilEachLooked(notices, 3));
        ado::testing::SetWriteQueueGrace(std::chrono::hours(1));
        ASSERT_NO_FATAL_FAILURE(waitUntilEachLooked(notices, 3));
        connections[0].Execute("COMMIT TRANSACTION");
        ASSERT_EQ(writers.join(), "") << "a connection waited for the stopped writer again";
        const std::vector<int> all = arrivals();
        ASSERT_GE(all.size(), ordered.size());
        EXPECT_EQ(std::vector<int>(all.end() - static_cast<std::ptrdiff_t>(ordered.size()), all.end()), ordered);

        for (Connection& cn : connections) cn.Close();
        EXPECT_TRUE(continuedAndEnded(stale));
    }
}

TEST_F(WriteQueueTest, OnlyTheFirstWaiterBehindAStoppedWriterGoesAheadOfItAndTheOthersFollowInTheirOrder) {
    // Five queues of this process wait behind a holder and a writer stopped behind
    // it. When the holder ends, they all see the stopped one become the first held
    // ticket at once, so their graces end together. The first waiter's try of the
    // database's lock lasts until each waiter behind it has looked at the queue
    // twenty times more: none of them may try meanwhile (each has a grace more to
    // wait for each live writer before it). Its turn lasts until each has looked
    // again, and seen it; the others then pass the stopped one in ticket order.
    // The grace is many times what those looks take on a loaded machine, so that
    // the next waiter's second grace cannot end while the first one tries.
    const LongGrace restore;
    Holder holder = spawnHolder(0);
    const pid_t stale = spawnStopped(Stop::Waiting);
    ASSERT_TRUE(stopped(stale));

    constexpr int kWaiters = 5;
    std::array<std::atomic<int>, kWaiters> looks{};
    std::array<std::atomic<bool>, kWaiters> tried{};
    std::mutex orderLock;
    std::vector<int> order;
    const std::uint64_t first = WriteQueue::TicketsTaken(db_.file);
    Threads waiters(*this);
    for (int k = 0; k < kWaiters; ++k) {
        waiters.run([&, k] {
            QElapsedTimer waited;
            waited.start();
            // Until each waiter after this one has looked `times` more.
            const auto othersLooked = [&](int times) {
                std::array<int, kWaiters> from{};
                for (size_t i = 0; i < from.size(); ++i) from[i] = looks[i];
                for (size_t i = 1; i < from.size(); ++i)
                    while (looks[i] < from[i] + times && waited.elapsed() < 30000) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            };
            const auto keepWaiting = [&] {
                ++looks[static_cast<size_t>(k)];
                return waited.elapsed() < 30000;
            };
            const auto goAhead = [&] {
                tried[static_cast<size_t>(k)] = true;
                if (k > 0) return false;
                othersLooked(20);
                return true;
            };
            WriteQueue queue;
            if (!queue.open(db_.file)) throw std::runtime_error("the queue did not open");
            if (!queue.takeTurn(keepWaiting, goAhead)) throw std::runtime_error("a waiter gave up after 30 s");
            if (k == 0) othersLooked(2);
            {
                const std::lock_guard<std::mutex> lock(orderLock);
                order.push_back(k);
            }
            queue.endTurn();
        });
        ASSERT_TRUE(waitForTickets(first + static_cast<std::uint64_t>(k) + 1));
    }
    commit(holder);
    EXPECT_EQ(exitOf(holder.pid), 0);
    ado::testing::SetWriteQueueGrace(std::chrono::seconds(5));
    EXPECT_EQ(waiters.join(), "");
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    for (size_t k = 1; k < tried.size(); ++k) EXPECT_FALSE(tried[k]) << "waiter " << k << " tried to go ahead of the waiters before it";
    EXPECT_TRUE(continuedAndEnded(stale));
}

// A writer of the queue on a thread of its own (a file description of its own, as
// a process has) that moves only when the test lets it: each step runs it to its
// next look at the queue while it waits, into its turn, or out of it into its next
// wait. Made, it has taken its ticket and stopped at its first look, or in its
// turn. One never stepped again stays stopped where the test saw it last. It takes
// `saves` turns, one after the other, each noted in `turns` as `who`; with `rests`,
// it stops after each turn but the last, its queue open, before it takes its next
// ticket.
class SteppedWriter {
public:
    enum class State { Waiting, InTurn, Resting, Done, Stuck };

    SteppedWriter(const QString& database, int who, int saves, std::vector<int>& turns, std::mutex& turnsLock,
                  bool rests = false)
        : thread_([=, this, &turns, &turnsLock] {
              try {
                  WriteQueue queue;
                  if (!queue.open(database)) throw std::runtime_error("the queue did not open");
                  for (int s = 0; s < saves; ++s) {
                      const auto keepWaiting = [this] { return stop(State::Waiting); };
                      if (!queue.takeTurn(keepWaiting, [this] { return ++wentAhead_, true; }))
                          throw std::runtime_error("a writer gave up");
                      {
                          const std::lock_guard<std::mutex> lock(turnsLock);
                          turns.push_back(who);
                      }
                      stop(State::InTurn);
                      queue.endTurn();
                      if (rests && s + 1 < saves) stop(State::Resting);
                  }
              } catch (const std::exception& e) {
                  const std::lock_guard<std::mutex> lock(lock_);
                  failure_ = e.what();
              }
              stop(State::Done);
          }) {
        wait();
    }
    ~SteppedWriter() { finish(); }
    SteppedWriter(const SteppedWriter&) = delete;
    SteppedWriter& operator=(const SteppedWriter&) = delete;

    // Lets it run to its next stop, and tells where that is.
    State step() {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            if (state_ == State::Done) return state_;
            go_ = true;
            stopped_ = false;
        }
        cv_.notify_all();
        return wait();
    }
    // Lets it run to its end without stopping.
    void release() {
        {
            const std::lock_guard<std::mutex> lock(lock_);
            free_ = true;
        }
        cv_.notify_all();
    }
    State state() {
        const std::lock_guard<std::mutex> lock(lock_);
        return stopped_ ? state_ : State::Stuck;
    }
    int wentAhead() const { return wentAhead_; }
    // Lets it run to its end, and tells what went wrong on the way ("" when nothing did).
    std::string finish() {
        release();
        if (thread_.joinable()) thread_.join();
        return failure_;
    }

private:
    // On its thread: tells the test where it stopped, and waits to be let go on.
    bool stop(State state) {
        std::unique_lock<std::mutex> lock(lock_);
        state_ = state;
        stopped_ = true;
        cv_.notify_all();
        if (state == State::Done) return true;
        cv_.wait(lock, [this] { return go_ || free_; });
        go_ = false;
        return true;
    }
    State wait() {
        std::unique_lock<std::mutex> lock(lock_);
        if (!cv_.wait_for(lock, std::chrono::seconds(30), [this] { return stopped_; })) return State::Stuck;
        return state_;
    }

    std::mutex lock_;
    std::condition_variable cv_;
    State state_ = State::Waiting;
    bool stopped_ = false, go_ = false, free_ = false;
    std::atomic<int> wentAhead_{0};
    std::string failure_;
    std::thread thread_;  // last: it uses the members above
};

// Runs the live writers until each has ended (or, without `wake`, rests or has
// ended): every waiter is stepped to its next look until none changes, then each
// writer in its turn, and with `wake` each resting one, steps on; the queues' clock
// moves a grace only when nothing else moved: every live waiter looked at the queue
// once more after the last change and no writer is in its turn (a turn ends once
// every waiter has looked at the queue during it). `graces` counts the graces it
// moved, at most `limit`.
::testing::AssertionResult runWriters(std::vector<std::unique_ptr<SteppedWriter>>& live, SteppedClock& clock,
                                      bool wake, int limit, int& graces) {
    using State = SteppedWriter::State;
    for (;;) {
        bool moved = false;
        for (bool changed = true; changed;) {
            changed = false;
            for (auto& w : live) {
                if (w->state() != State::Waiting) continue;
                const State now = w->step();
                if (now == State::Stuck) return ::testing::AssertionFailure() << "a writer did not look at the queue again in 30 s";
                if (now != State::Waiting) changed = moved = true;
            }
        }
        for (auto& w : live) {
            const State state = w->state();
            if (state != State::InTurn && !(wake && state == State::Resting)) continue;
            if (w->step() == State::Stuck) return ::testing::AssertionFailure() << "a writer did not end its turn in 30 s";
            moved = true;
        }
        if (std::all_of(live.begin(), live.end(), [&](auto& w) {
                const State state = w->state();
                return state == State::Done || (!wake && state == State::Resting);
            }))
            return ::testing::AssertionSuccess();
        if (!moved) {
            clock.advance();
            if (++graces > limit) return ::testing::AssertionFailure() << "the live writers still wait after " << limit << " graces";
        }
    }
}

// Lets go every writer of the lists given, before any is joined, when a test leaves early.
struct ReleaseAll {
    std::vector<std::vector<std::unique_ptr<SteppedWriter>>*> lists;
    ~ReleaseAll() {
        for (auto* writers : lists)
            for (auto& w : *writers) w->release();
    }
};

TEST_F(WriteQueueTest, StoppedWritersSideBySideOrApartCostTheOthersOneGraceEachInAll) {
    // A writer in its turn, one waiting behind it, then runs of writers stopped side
    // by side as they wait, a live writer after each run and two more after the
    // last; each live writer saves twice. The queues' clock moves a grace only when
    // nothing else can move: every live waiter looked at the queue once more after
    // the last change and no writer is in its turn (a turn ends once every waiter has
    // looked at the queue during it). The live writers all save, in their order,
    // after one grace for each stopped writer in all, and only the first behind each
    // run went ahead of it.
    using State = SteppedWriter::State;
    const std::vector<int> layouts[] = {{2}, {4}, {8}, {2, 2}, {1, 3}};
    for (const std::vector<int>& runs : layouts) {
        std::string name = "runs of stopped writers:";
        for (int run : runs) name += " " + std::to_string(run);
        SCOPED_TRACE(name);
        SteppedClock clock;
        std::vector<int> turns;
        std::mutex turnsLock;
        // Made in ticket order, each once the one before it has taken its ticket and stopped.
        std::vector<std::unique_ptr<SteppedWriter>> live, stale;
        const ReleaseAll releaseAll{{&live, &stale}};
        const auto add = [&](std::vector<std::unique_ptr<SteppedWriter>>& to, int who, int saves) {
            to.push_back(std::make_unique<SteppedWriter>(db_.file, who, saves, turns, turnsLock));
            return to.back()->state();
        };
        int who = 0, stopped = 0;
        ASSERT_EQ(add(live, who++, 2), State::InTurn);
        ASSERT_EQ(add(live, who++, 2), State::Waiting);
        for (const int run : runs) {
            for (int k = 0; k < run; ++k, ++stopped) ASSERT_EQ(add(stale, 100 + stopped, 1), State::Waiting);
            ASSERT_EQ(add(live, who++, 2), State::Waiting);
        }
        for (int k = 0; k < 2; ++k) ASSERT_EQ(add(live, who++, 2), State::Waiting);

        int graces = 0;
        ASSERT_TRUE(runWriters(live, clock, false, 4 * stopped, graces));
        EXPECT_EQ(graces, stopped) << "graces the live writers waited in all";
        std::vector<int> expected;
        for (int save = 0; save < 2; ++save)
            for (int w = 0; w < who; ++w) expected.push_back(w);
        EXPECT_EQ(turns, expected);
        int wentAhead = 0;
        for (auto& w : live) {
            EXPECT_EQ(w->finish(), "");
            wentAhead += w->wentAhead();
        }
        EXPECT_EQ(wentAhead, static_cast<int>(runs.size())) << "writers that went ahead of the stopped ones";

        // Let go, the stopped writers save too.
        for (auto& w : stale) w->release();
        for (auto& w : stale) EXPECT_EQ(w->finish(), "");
        EXPECT_EQ(turns.size(), expected.size() + static_cast<size_t>(stopped));
    }
}

TEST_F(WriteQueueTest, AWriterThatStartsBehindStoppedOnesTheOthersPassedCostsNoOneAGrace) {
    // Two live writers pass a run of stopped ones: A in its turn before them, B
    // behind them, A again behind B. B goes ahead of them after their graces, A
    // sees it in its turn, and both rest with their queues open. A writer that
    // starts then takes the ticket right behind the stopped ones, no live writer
    // between, and A and B queue behind it: it passes them as the others did, and
    // the three save in their order without a grace more.
    using State = SteppedWriter::State;
    for (const int stopped : {1, 3}) {
        SCOPED_TRACE(std::to_string(stopped) + " stopped writers");
        SteppedClock clock;
        std::vector<int> turns;
        std::mutex turnsLock;
        std::vector<std::unique_ptr<SteppedWriter>> live, stale;
        const ReleaseAll releaseAll{{&live, &stale}};
        const auto add = [&](std::vector<std::unique_ptr<SteppedWriter>>& to, int who, int saves) {
            to.push_back(std::make_unique<SteppedWriter>(db_.file, who, saves, turns, turnsLock, true));
            return to.back()->state();
        };
        ASSERT_EQ(add(live, 0, 3), State::InTurn);
        for (int k = 0; k < stopped; ++k) ASSERT_EQ(add(stale, 100 + k, 1), State::Waiting);
        ASSERT_EQ(add(live, 1, 2), State::Waiting);
        ASSERT_EQ(live[0]->step(), State::Resting);
        ASSERT_EQ(live[0]->step(), State::Waiting);
        int graces = 0;
        ASSERT_TRUE(runWriters(live, clock, false, 4 * stopped, graces));
        ASSERT_EQ(graces, stopped) << "graces A and B waited to pass the stopped writers";
        ASSERT_EQ(turns, (std::vector<int>{0, 1, 0}));

        // The writer that starts.
        add(live, 2, 1);
        for (int k = 0; k < 2; ++k) ASSERT_NE(live[static_cast<size_t>(k)]->step(), State::Stuck);
        int more = 0;
        ASSERT_TRUE(runWriters(live, clock, true, 4 * stopped, more));
        EXPECT_EQ(more, 0) << "graces waited after a writer started behind the passed ones";
        EXPECT_EQ(turns, (std::vector<int>{0, 1, 0, 2, 0, 1}));
        std::vector<int> wentAhead;
        for (auto& w : live) {
            EXPECT_EQ(w->finish(), "");
            wentAhead.push_back(w->wentAhead());
        }
        EXPECT_EQ(wentAhead, (std::vector<int>{0, 1, 0})) << "writers that went ahead, of A, B and the one that started";

        for (auto& w : stale) w->release();
        for (auto& w : stale) EXPECT_EQ(w->finish(), "");
    }
}

TEST_F(WriteQueueTest, WritersBehindATurnHolderThatHoldsTheLockPastTheGraceKeepTheirOrder) {
    // The waiters (threads of this process, which share its grace) pass a short grace
    // many times while the holder keeps SQLite's lock, stopped or not. The grace is
    // made long again, and seen by every waiter, before the holder commits, so that
    // the hand-over from one writer to the next is not raced.
    const LongGrace restore;
    Notices notices;
    int who = 0;
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "the holder stopped" : "the holder holding");
        ado::testing::SetWriteQueueGrace(std::chrono::milliseconds(20));
        Holder holder = spawnHolder(who++);
        const std::uint64_t first = WriteQueue::TicketsTaken(db_.file);
        Threads writers(*this);
        for (int k = 1; k <= 4; ++k) {
            writers.run([&, w = who++, k] {
                ado::SetWaitNotice(notices.noticeFor(k - 1));
                Connection cn;
                cn.setCommandTimeout(30);
                open(cn);
                cn.Execute(insertOf(w));
            });
            ASSERT_TRUE(waitForTickets(first + static_cast<std::uint64_t>(k)));
        }
        // The holder is stopped while it waits to be told to commit.
        if (stop) kill(holder.pid, SIGSTOP);
        // Each waiter has waited a second, many short graces, while the holder held the lock.
        ASSERT_NO_FATAL_FAILURE(waitUntilEachLooked(notices, 4));
        ado::testing::SetWriteQueueGrace(std::chrono::hours(1));
        ASSERT_NO_FATAL_FAILURE(waitUntilEachLooked(notices, 4));
        if (stop) kill(holder.pid, SIGCONT);
        commit(holder);
        EXPECT_EQ(exitOf(holder.pid), 0);
        ASSERT_EQ(writers.join(), "");
    }
    EXPECT_EQ(arrivals(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(WriteQueueTest, AConnectionOpenedWhileAnotherProcessHoldsTheLockIsRefusedWithTheLockMessage) {
    // The lock held by a writer in the queue, and by one outside it (a tool).
    const std::function<Holder()> holders[] = {
        [this] { return spawnHolder(1); },
        [this] {
            int ready[2], release[2];
            if (pipe(ready) != 0 || pipe(release) != 0) ADD_FAILURE() << "no pipe";
            const pid_t pid = spawn([&] {
                sqlite3* db = nullptr;
                if (sqlite3_open(QFile::encodeName(db_.file).constData(), &db) != SQLITE_OK ||
                    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
                    return 2;
                const char c = 'x';
                char go;
                if (write(ready[1], &c, 1) != 1 || read(release[0], &go, 1) != 1) return 3;
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                sqlite3_close(db);
                return 0;
            });
            close(ready[1]);
            close(release[0]);
            char c = 0;
            EXPECT_EQ(read(ready[0], &c, 1), 1) << "the tool took the lock";
            close(ready[0]);
            return Holder{pid, release[1]};
        },
    };
    for (const auto& hold : holders) {
        Holder holder = hold();
        Connection cn;
        cn.setCommandTimeout(2);
        open(cn);
        EXPECT_THROW(cn.Execute(insertOf(2)), vb::VbError);
        ASSERT_GE(cn.Errors().Count(), 1);
        EXPECT_EQ(cn.Errors()[0].NativeError, 1222);
        EXPECT_EQ(cn.Errors()[0].Description, QStringLiteral("Lock request time out period exceeded."));
        commit(holder);
        EXPECT_EQ(exitOf(holder.pid), 0);
    }
}

TEST_F(WriteQueueTest, ADatabaseInAFolderTheUserMayNotWriteIsWrittenWithoutAQueue) {
    if (geteuid() != 0) GTEST_SKIP() << "switching to an unprivileged user needs root; run as root to check it";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = QDir(folder.path()).filePath(QStringLiteral("compartida.db"));
    ASSERT_TRUE(QFile::copy(db_.file, file));
    // The journal files exist (a connection that is no engine's keeps them) and,
    // like the database, may be written by anyone; the folder only by its owner.
    sqlite3* keeper = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &keeper), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(keeper, "PRAGMA journal_mode = WAL; SELECT count(*) FROM LLEGADAS", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                          QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    for (const char* suffix : {"", "-wal", "-shm"}) ASSERT_TRUE(QFile::setPermissions(file + QString::fromLatin1(suffix), everyone));
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther);

    // The tool is run from a copy in a folder of its own: the build folder may be
    // out of the unprivileged user's reach (a clone in a home folder of mode 0700).
    QTemporaryDir programs;
    ASSERT_TRUE(programs.isValid());
    const QString program = QDir(programs.path()).filePath(QStringLiteral("mvpagos-db"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(MV_DB_TOOL), program));
    const auto runnable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(programs.path(), runnable));
    ASSERT_TRUE(QFile::setPermissions(program, runnable));

    QProcess tool;
    tool.setWorkingDirectory(programs.path());
    tool.setChildProcessModifier([] {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(9);
    });
    tool.start(program, {QStringLiteral("sql"), file});
    if (!tool.waitForStarted())
        GTEST_SKIP() << "the unprivileged user cannot run a program in " << programs.path().toStdString()
                     << " (the temporary folder is out of its reach)";
    tool.write("BEGIN TRANSACTION\nINSERT INTO LLEGADAS (QUIEN) VALUES (7)\nCOMMIT TRANSACTION\nINSERT INTO LLEGADAS (QUIEN) VALUES (8)");
    tool.closeWriteChannel();
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardOutput().toStdString() << tool.readAllStandardError().toStdString();
    EXPECT_FALSE(QFileInfo::exists(WriteQueue::FileOf(file)));

    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(keeper, "SELECT group_concat(QUIEN) FROM (SELECT QUIEN FROM LLEGADAS ORDER BY ID)", -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "7,8");
    sqlite3_finalize(st);
    sqlite3_close(keeper);
}

}  // namespace
