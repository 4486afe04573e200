#pragma once
// The embedded engine's seams (platform/sqlite/seams.h), for tests only: nothing
// in the program calls these functions. The first call that changes something
// installs the seams; until then the engine reads that none are installed.
//
// Faults put in the engine's way:
//
//   ado::testing::FailStatement(3);     // the 3rd statement of a transaction fails
//   ... run the save ...
//   ado::testing::ClearFaults();
//
// Counted are the statements that embedded connections of this process run to
// open, fill and close a transaction: "BEGIN TRANSACTION" that opens it, every
// statement inside it and the "COMMIT TRANSACTION" that ends it (a rollback is
// never failed). The chosen statement fails as the database would refuse it:
// a provider error with the given native number; the transaction stays open
// for the caller to roll back, and a failed commit commits nothing.
#include "platform/sqlite/sqlite_logins.h"

#include <QString>
#include <QStringList>
#include <chrono>

namespace ado::testing {

// ---- Faults --------------------------------------------------------------------
// Arms the fault: the k-th statement counted from now (1-based) fails with the
// native error `native`. k <= 0 only counts.
void FailStatement(int k, long native = 50000);

// Arms a read fault: the next statement of an embedded connection whose text
// contains `fragment` (letter case ignored), inside a transaction or not, those
// the engine runs itself to open a connection included, fails as SQLite fails it
// with the (extended) result code `code` (11: "database disk image is
// malformed", 26: "file is not a database", 10: "disk I/O error", 13: "database
// or disk is full"), through the engine's own error path. It fires once.
void FailRead(const QString& fragment, int code);

// Arms a failing disk under the database file `file` (a path that names the
// same file): from the `from`-th read of it on (1-based, counted from now), on
// any connection of the engine, every read fails as the system fails a read the
// disk refused (EIO), until ClearFaults. With `journals`, the reads of its
// journals (the file's "-wal" and "-journal") are counted and fail with it.
// Pages SQLite holds in its cache are not read again.
void FailDiskReads(const QString& file, int from = 1, bool journals = false);

// Arms a disk that refuses one call under the database file `file`: counted
// from now (1-based), on any connection of the engine, the k-th write, sync or
// truncation of the file or of its journals ("-wal", "-journal") fails as the
// system fails one the device refused with `error` (EIO; ENOSPC for a full
// disk: a write then fails as SQLite's "database or disk is full"). It fails
// once: the calls after it are the system's again, until ClearFaults.
void FailDiskCall(const QString& file, int k, int error);

// From now to ClearFaults, notes the text of every statement that embedded
// connections of this process run, outside transactions too, as SQLite runs it
// (the engine's translation, its literals as parameters).
void NoteStatements();

// The texts noted since NoteStatements.
QStringList NotedStatements();

// Disarms the faults and stops counting and noting.
void ClearFaults();

// Statements counted since the last FailStatement.
int CountedStatements();

// The texts of the statements counted since the last FailStatement, as the
// engine ran them.
QStringList CountedTexts();

// True once the armed fault has fired.
bool FaultFired();

// The failing disk's reads counted since FailDiskReads, failed or not.
int DiskReads();

// The writes (and truncations) of the failing disk's file and of its journals
// since its first failed read or call, up to ClearFaults: a connection that met
// the failure is to write nothing more into the file.
int WritesAfterFailure();

// The writes, syncs and truncations of the failing disk's file and of its
// journals counted since FailDiskCall, the failed one included.
int DiskCalls();

// Forgets the databases whose disk failed under this process, as a program
// started again knows none: their files are written again.
void ForgetFailedDisks();

// ---- The writers' queues' time -------------------------------------------------
// The grace of every queue of this process (and of the processes it starts
// afterwards); until set, the program's (kWriteQueueGrace); returns the one it replaces. Tests that check the order lengthen it.
std::chrono::milliseconds SetWriteQueueGrace(std::chrono::milliseconds grace);

// The clock the queues of this process read, and so when their graces end;
// returns the one it replaces. nullptr is the steady clock. Tests make the time
// pass at the points they choose.
using WriteQueueClock = std::chrono::steady_clock::time_point (*)();
WriteQueueClock SetWriteQueueClock(WriteQueueClock now);

// The clock that the connections of this process read their time-outs on (the
// connection's while it opens, the command's after); returns the one it
// replaces. nullptr is the steady clock.
WriteQueueClock SetTimeoutClock(WriteQueueClock now);

// ---- Logins --------------------------------------------------------------------

// The cost of the logins this process hashes and checks from now on (test
// programs lower it, so that their many logins stay fast). Throws vb::VbError
// when the cost is outside the password library's limits.
void SetLoginCost(sqlite::LoginCost cost);

}  // namespace ado::testing
