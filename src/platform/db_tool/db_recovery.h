#pragma once
// The recovery tool's work on a database file: a consistent copy of it while
// programs go on using it, SQLite's integrity check of it, and the restore of a
// copy into it. Everything here throws vb::VbError on failure.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace ado::sqlite {

// Copies the database `file` to the new file `copy` while other connections go on
// using it: the copy holds one committed state, whole, and is verified before it
// is given its name. `file` is only read (a read-only file or folder will do);
// the copy is written through the descriptor of a file the tool made itself in
// `copy`'s folder, gets `file`'s permissions and group, and is given its name
// only where no file and no journal file has that name. A `file` that a program
// writes while it is read is read again, and refused when it changed at every
// reading.
void BackupDatabase(const QString& file, const QString& copy);

// Puts the state held in `copy` into `file`; `copy` is only read and verified
// first, then written whole into a file of the tool's own. An existing `file`
// (of one name only) is held under SQLite's own exclusive locks (of the file
// and its index) before anything is decided and until the restore is on the
// disk: a program that has it open, idle, reads the restored state at its next
// statement, and one that opens it meanwhile waits; while a program holds a
// lock of it, nothing is written. `file` itself is written, never moved or
// removed: its first bytes are replaced by the restore's mark (kRestoreMark),
// then its journal files emptied and the copy written into it, its own first
// bytes last, each step on the disk before the next; cut short anywhere, the
// file is its old state or one that every program and the tool refuse as a
// restore cut short. A damaged one (the engine refuses it, or its integrity
// check fails) is first copied, with its journal files, under a new name
// beside them, named once whole with them. A free name is given as
// BackupDatabase gives one, and a disk that fails under `file` is never written
// to. Returns what the operator should be told besides success (where a
// damaged file was kept), or "".
QString RestoreDatabase(const QString& copy, const QString& file);

// SQLite's integrity check of `file`, which is only read: the problems it found,
// none when whole. A disk that fails while the file is read is an error, not a
// problem of the file. A file that changes while it is read is read again, as
// BackupDatabase reads it.
QStringList CheckDatabase(const QString& file);

}  // namespace ado::sqlite

namespace ado::testing {
// A write of the restore into the database file or its journal files, or a name
// it gives a kept copy: `what` is "write" (`bytes` at `offset`), "truncate" (to
// `offset`), "sync" or "name"; `file` the name of the file.
struct AdminStep {
    const char* what;
    QString file;
    qint64 offset;
    QByteArray bytes;
};

// Moments of BackupDatabase, RestoreDatabase and CheckDatabase that a test can
// act in; nothing in the program sets them.
struct AdminHooks {
    // Make the new file under a temporary name, as where the file system offers
    // no file without one.
    bool namedTemporary = false;
    // The new file exists (its temporary name, or "" when it has none); nothing
    // is written to it yet.
    std::function<void(const QString& temporary)> fileMade;
    // The target's name was found free of journal files and is about to be given.
    std::function<void()> beforeNaming;
    // The file to be read is open (at every reading of it), and nothing of it
    // is read yet but its start and its list of tables.
    std::function<void()> sourceOpened;
    // The target has its name; its folder is not yet written to the disk.
    std::function<void()> named;
    // A system call of the tool ("fsync" of a folder, "fchmod", "write" into the
    // restored file or its journal files) that fails as though the system
    // refused it: the error to fail with, or 0.
    std::function<int(const char* call)> failCall;
    // Each step of a restore, before it is taken.
    std::function<void(const AdminStep&)> beforeStep;
};
void SetAdminHooks(AdminHooks hooks);
}  // namespace ado::testing
