#pragma once
// The embedded engine's database files as files: what must hold before SQLite
// reads one (it can be read and written with its journal files beside it, and it
// starts as a database does), and whether SQLite rebuilt a database from a
// journal left over by a connection that ended without closing.
#include "platform/sqlite/sqlite_errors.h"

#include <QByteArray>
#include <optional>

struct sqlite3;

namespace ado::sqlite {

// Native numbers of the file problems (SQLite's own result codes).
inline constexpr long kNativeReadOnly = 8;   // SQLITE_READONLY
inline constexpr long kNativeIoErr = 10;     // SQLITE_IOERR
inline constexpr long kNativeCorrupt = 11;   // SQLITE_CORRUPT
inline constexpr long kNativeCantOpen = 14;  // SQLITE_CANTOPEN
inline constexpr long kNativeNotADb = 26;    // SQLITE_NOTADB

// What keeps `file` from being opened as a read-write database by this process's
// user, named with the file and the missing permission; nothing when it can be.
// An empty file is refused: SQLite would make a new database of it. Only the
// file's names are looked at: this process closing a descriptor of the database
// would drop the locks its open connections hold on it.
std::optional<ServerError> ProblemWithDatabaseFile(const QString& file);

// What keeps `file` from being read as a database by this process's user (it
// need not be writable, nor its folder); nothing when it can be. Only the
// file's names are looked at.
std::optional<ServerError> ProblemWithReadingDatabaseFile(const QString& file);

// The error of a file, just opened by SQLite as `db`'s main database and not yet
// read, that does not start as a database does; its first bytes are read through
// SQLite's own descriptor. A file that a restore cut short left is told as such
// (RestoreCutShortError). Nothing when it is a database; a read that fails
// other than by finding the file too short is told as the read's own error.
std::optional<ServerError> ForeignDatabaseFile(sqlite3* db, const QString& file);

// The first bytes that `mvpagos-db restore` puts in place of a database's own
// while it writes a copy into the file, and takes away last: SQLite refuses such
// a file as no database. The mark fills the file's first kRestoreMarkSize bytes
// (one sector of the smallest disks, and no more than the smallest page): these
// 16 bytes, the name of the copy being restored, and a check of both, so that a
// file whose first bytes are these alone is no mark of the tool's.
inline constexpr char kRestoreMark[16] = "mvpagos-restore";
inline constexpr int kRestoreMarkSize = 512;

// The mark of a restore of the copy `copy` (an absolute name), or empty when
// the name does not fit in it.
QByteArray RestoreMark(const QString& copy);

// The copy that the mark `start` (a file's first bytes) names, or nothing when
// the bytes are no whole mark.
std::optional<QString> RestoreMarkCopy(const QByteArray& start);

// Whether the first bytes `start` are kRestoreMark's, of a whole mark or not.
bool StartsWithRestoreMark(const QByteArray& start);

// The copy that the mark at the start of `file` names: a restore of it into
// `file` was cut short, or is under way. Nothing when `file` bears no mark.
std::optional<QString> RestoreCutShort(const QString& file);

// The refusal of `file`, which a restore of `copy` cut short left as no database.
ServerError RestoreCutShortError(const QString& file, const QString& copy);

// The first bytes of the database file SQLite opened as `db`'s main one, read
// through SQLite's own descriptor (nothing when they cannot be read).
QByteArray DatabaseStart(sqlite3* db);

// The error of a database whose pages do not hold together.
ServerError DamagedDatabase(const QString& file, const QString& detail);

// The refusal of a database that a newer version of the program prepared: it
// carries the schema version `version`, higher than this program's.
ServerError NewerDatabase(const QString& file, int version);

// True when SQLite, on this thread since the last call, rebuilt a database's
// state from a write-ahead journal that no open connection owned (after a crash,
// or a journal that does not belong to the file beside it). The caller then
// verifies the database before trusting it.
bool TakeJournalRecovered();

}  // namespace ado::sqlite
