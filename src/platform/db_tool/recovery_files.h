#pragma once
// What the recovery tool's parts share: the seams, the names beside a
// file, folders written to the disk, SQLite's lock bytes taken as its own
// connections take them, and bytes copied between descriptors.
#include "platform/db_tool/db_recovery.h"
#include "platform/db_tool/seams.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <sys/stat.h>

namespace ado::sqlite::recovery {

inline constexpr off_t kPendingByte = 0x40000000;  // SQLite's lock bytes start here
inline constexpr off_t kDatabaseLocks = 2 + 510;   // from kPendingByte
inline constexpr off_t kIndexLocks = 120, kIndexLockCount = 9;
// A byte of the database file past SQLite's lock bytes, which a restore locks
// besides them while it holds the file: others tell a restore by it.
inline constexpr off_t kRestoreByte = kPendingByte + kDatabaseLocks;

// The waits' clock, and a wait's pause between two looks.
std::chrono::steady_clock::time_point waitClock();
void pause(std::chrono::steady_clock::duration length);

// The error that a test makes the system call `call` fail with, or 0.
int failing(const char* call);

bool sameFile(const struct stat& a, const struct stat& b);
// The file `path` names itself (a link is not followed): false when there is none.
bool lookAt(const QString& path, struct stat& st);
QString folderOf(const QString& file);
// Whether the disk that holds the existing name `path` compares names without
// regard to case (a FAT or NTFS disk, a share, a folder that folds case): the
// same name in other case leads to the same file.
bool namesFoldCase(const QString& path);
// The file `file` leads to; refused when it cannot be read.
struct stat statOf(const QString& file);

// "a", "b" for the names a and b.
QString quotedList(const QStringList& names);

// Refuses to give `target` its name: `journals` lie beside it, and SQLite reads
// the journal files of a name into whatever file gets that name.
[[noreturn]] void refuseJournals(const QString& target, const QStringList& journals);

// Writes a folder's entries to the disk, so that a name given there survives a
// power cut: the system's error, or 0.
int syncFolder(const QString& folder);

// SQLite's exclusive lock of a database file (its pending, reserved and shared
// bytes) or of its index (every lock byte and the one that each connection
// holds while it has the index open), taken on `fd` as that descriptor's own,
// without waiting: the system's error, or 0. Every connection of SQLite, of this
// process or another, that needs a lock of the file meanwhile waits or is refused.
int lockExclusively(int fd, off_t start, off_t length);

// Copies every byte of `from` into `to` from the start and writes `to` to the
// disk: the system's error, or 0; `reading` tells whether it was met reading.
int copyBytes(int from, int to, bool& reading);

}  // namespace ado::sqlite::recovery
