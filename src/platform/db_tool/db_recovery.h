#pragma once
// The recovery tool's work on a database file: a consistent copy of it while
// programs go on using it, SQLite's integrity check of it, and the restore of a
// copy into it. Everything here throws vb::VbError on failure.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ado::sqlite {

// Copies the database `file` to the new file `copy` while other connections go on
// using it: the copy holds one committed state, whole, and is verified before it
// is given its name. `file` is only read (a read-only file or folder will do);
// the copy is written through the descriptor of a file the tool made itself in
// `copy`'s folder, gets `file`'s permissions and group, and is given its name
// only where no file and no journal file has that name. A `file` that a program
// writes while it is read is read again, and refused when it changed at every
// reading. A `file` that a restore holds is waited for (as long as for a program
// that writes it) and then read; one that a restore cut short is refused, with
// the copy that restore was putting back.
void BackupDatabase(const QString& file, const QString& copy);

// Puts the state held in `copy` into `file`; `copy` is only read and verified
// first, then written whole into a file of the tool's own. Only a plain file,
// or a free name, is restored into: a device, a named pipe, a socket or a
// folder (itself or through a symbolic link) is refused before anything is
// read or written. A `copy` or a `file` that is not one of this program's
// databases (it lacks a table of the program's schema, db/schema.sql, built
// into the tool, by name and columns) is told as such: a foreign copy is never
// restored; a foreign `file` is refused unless `overAnotherDatabase`. An
// existing `file` (of one name only; a symbolic link is followed once) is held
// under SQLite's own exclusive locks (of the file and its index), and a lock of
// the tool's that tells a restore, before anything is decided and until the
// restore is on the disk: a program that has it open, idle, reads the restored
// state at its next statement, and one that opens it meanwhile waits; while a
// program holds a lock of it, nothing is written. The file and its journal
// files are opened once, through the folder held open, as the hold begins:
// only they are read, kept, emptied or written, never a file found again under
// a name, and nothing is written while a name no longer leads to them.
// Whatever `file` held (a whole database, a damaged one, another program's) is
// first copied, with its journal files, under a new name beside them, named
// once whole with them. `file` itself is then written, never moved or removed:
// its first bytes are replaced by the restore's mark (RestoreMark, which names
// `copy`), then its journal files emptied and the copy written into it, its own
// first bytes last, each step on the disk before the next; cut short anywhere,
// the file is its old state or one that every program and the tool refuse as
// a restore of `copy` cut short. A free name is made and given through the
// folder held open, as BackupDatabase gives one. Once the restore is on the
// disk, the names are looked at again: the whole name `file` (its folders and
// links as they are then) must lead to the file written, in the folder held,
// with that one name and its own journals; otherwise the restore is refused
// with words of where the restored database lies. A disk that fails under
// `file` is never written to. Returns what the operator should be told besides
// success (where the replaced file was kept), or "".
// A `file` that is a journal, the journal's index or the writers' queue of a
// database beside it (-wal, -shm, -journal, -cola) is refused before anything
// is read or written; an existing `file` that does not start as a database,
// is not empty and is not a restore cut short is another file, refused unless
// `overDamagedDatabase` says it is the database, damaged where it starts.
QString RestoreDatabase(const QString& copy, const QString& file, bool overAnotherDatabase = false,
                        bool overDamagedDatabase = false);

// SQLite's integrity check of `file`, which is only read: the problems it found,
// none when whole. A disk that fails while the file is read is an error, not a
// problem of the file. A file that changes while it is read, or that a restore
// holds, is read as BackupDatabase reads it.
QStringList CheckDatabase(const QString& file);

}  // namespace ado::sqlite
