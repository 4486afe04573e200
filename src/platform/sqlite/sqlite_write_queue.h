#pragma once
// The embedded engine's queue for a database's write lock: connections that want
// to write take a ticket and get the lock in the order they asked for it, across
// every connection of every process that opens the database file.
//
// SQLite lets waiters for its write lock poll for it, so the lock goes to whoever
// polls at the right moment, and a writer that has waited long can wait many turns
// more. The queue lives in a small file beside the database ("<file>-cola") and is
// made of open-file-description locks (Linux), which the kernel releases when the
// connection closes the file or its process dies, killed or not:
//   - bytes 0-7 hold the next ticket (little-endian), where a writer starts
//     looking for its own: it steps past the slot bytes held from there on (each
//     at an offset given by its ticket beyond the counter), locks the slot it
//     reached and keeps it as its ticket t when no ticket taken above it is seen
//     and the counter, read again, is not past t (otherwise it lets it go and
//     looks again: its first read was stale, and t's turn may have passed); it
//     then locks t's byte in a range of taken tickets, after the ranges below,
//     and writes t+1. A ticket's transaction, as it ends, writes the counter past
//     t again if a writer of a lower ticket wrote it back meanwhile. No writer
//     waits for another to take its ticket, so a writer stopped while it takes one
//     holds at most its slot, and is passed as a stopped waiter is. These eight
//     bytes are the only ones ever written;
//   - the turn comes when none of the slots of the tickets before t is locked: each
//     earlier writer has ended its transaction, given up or died. Waiters look at
//     the locks from time to time, the ticket right behind the first held one
//     often, those further back less and less often;
//   - when the first held ticket before t has not moved for a grace (a writer
//     stopped while it takes its ticket or waits, or in its turn before it took
//     SQLite's lock), t tries SQLite's lock without waiting once it has waited a
//     grace for each ticket held before it: the first waiter behind a run of held
//     tickets, one grace for each of them, and a waiter further back a grace more
//     for each live one between, which goes first. It goes ahead of all the held
//     tickets before it when it gets the lock, and otherwise (a writer holding it
//     for long) waits on in the queue and tries again after as long;
//   - a ticket in its turn also locks a byte of a second range, after the slots;
//     when a writer after the first held ticket is seen to begin its turn, the
//     writers behind it saw one go ahead, and take their turns in their order
//     from then on without a grace of their own: t passes every ticket held
//     before that writer when it is before t, and the first held ticket alone when
//     it is after t (it went ahead of t too, which is live, and so perhaps of
//     others that are);
//   - a connection that passed tickets, or went ahead of them, passes them in all
//     its later turns too, and keeps their bytes of a fourth range, after the
//     taken tickets, locked (shared) while it has the file open: a connection
//     that finds the first held ticket before its own locked there, one that
//     started after the others passed it, passes it at once. n stopped writers,
//     side by side or apart, cost the others n graces in all;
//   - the ticket's locks are let go at once when the transaction ends; the
//     passes stay.
// Each connection opens the file itself, so two connections of one process queue
// apart as two processes do. Where the file cannot be opened or made (a read-only
// folder, another user's file) or is anything but a plain file of its own, the
// engine goes on without a queue, as SQLite alone; so does a writer that finds no
// free slot to take (another program's lock over the whole file). A connection
// looks at the name before each ticket: when it no longer leads to the file it
// has open (the file was removed or replaced), it opens what the name leads to
// now, as it opened the first, so that all the writers queue in one file again.
// A read or write of the counter that the system refuses is told once; the
// queue goes on from its locks. Whatever the file holds, the worst a damaged or
// replaced file does is to lose the order for a while.
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>

namespace ado::sqlite {

// How long the first held ticket before a waiter may stay the same before the
// first waiter behind it tries SQLite's lock: many times a save's hold, even on a
// loaded machine, and well under the second a stopped workstation may cost others.
inline constexpr std::chrono::milliseconds kWriteQueueGrace{500};

class WriteQueue {
public:
    WriteQueue() = default;
    ~WriteQueue() { close(); }
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    // The queue's file beside a database file.
    static QString FileOf(const QString& databaseFile);
    // Tickets taken so far on the queue of `databaseFile` (0 when it has none).
    static std::uint64_t TicketsTaken(const QString& databaseFile);

    // Opens the queue of `databaseFile`, making its file with the database file's
    // permissions when there is none. False, and no queue, when it cannot (it is
    // tried again at the next ticket).
    bool open(const QString& databaseFile);
    // Closes the file (a turn still held ends with it) and forgets the database.
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // Takes a ticket and waits until every earlier ticket's slot is free, or until
    // `goAhead`, called after each grace without a move, returns true: it tries
    // SQLite's write lock without waiting, false while another writer holds it.
    // `keepWaiting` is called between looks and returns false to give up: the
    // ticket is then dropped and false returned. True when the turn is this
    // connection's, when it already held it, or when the queue cannot be used this
    // time (the caller then goes on as without a queue).
    bool takeTurn(const std::function<bool()>& keepWaiting, const std::function<bool()>& goAhead);
    // Ends this connection's turn; nothing when it holds none.
    void endTurn();

private:
    bool openFile();
    void closeFile();
    bool followName();
    bool takeTicket();
    bool beginTurn();
    void pass(std::uint64_t first, std::uint64_t last);

    QString databaseFile_;  // the database whose queue it is; empty when none was opened
    int fd_ = -1;
    QString file_;  // the queue's file, named when a read or write of it fails
    bool holding_ = false;
    std::uint64_t ticket_ = 0;
    std::uint64_t passed_ = 0;  // the tickets before it that still hold their slots are passed
};

}  // namespace ado::sqlite
