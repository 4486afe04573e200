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
//   - bytes 0-7 hold the next ticket (little-endian); a writer locks them, reads
//     its ticket t, writes t+1 and locks its own slot byte, at an offset given by t
//     beyond the header, before it lets the header go: a ticket and its slot are
//     taken at once;
//   - the turn comes when none of the slots of the tickets before t is locked: each
//     earlier writer has ended its transaction, given up or died;
//   - the slot is unlocked when the transaction ends, and the waiters are woken
//     through a word of the file's first page, shared in memory; they also look
//     every few milliseconds, for a writer that died ends its turn without a word.
// Each connection opens the file itself, so two connections of one process queue
// apart as two processes do. Where the file cannot be opened or made (a read-only
// folder, another user's file) the engine goes on without a queue, as SQLite alone.
#include <QString>
#include <cstdint>
#include <functional>

namespace ado::sqlite {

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
    // permissions when there is none. False, and no queue, when it cannot.
    bool open(const QString& databaseFile);
    // Closes the file: a turn still held ends with it.
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool holdsTurn() const { return holding_; }

    // Takes a ticket and waits until every earlier ticket's slot is free.
    // `keepWaiting` is called between polls and returns false to give up: the ticket
    // is then dropped and false returned. True when the turn is this connection's,
    // when it already held it, or when the queue cannot be used this time (the
    // caller then goes on as without a queue).
    bool takeTurn(const std::function<bool()>& keepWaiting);
    // Ends this connection's turn; nothing when it holds none.
    void endTurn();

private:
    int fd_ = -1;
    void* page_ = nullptr;             // the file's first page, shared
    std::uint32_t* ends_ = nullptr;    // in it, the count of turns ended
    bool holding_ = false;
    std::uint64_t ticket_ = 0;
};

}  // namespace ado::sqlite
