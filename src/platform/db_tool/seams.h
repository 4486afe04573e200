#pragma once
// Moments of BackupDatabase, RestoreDatabase and CheckDatabase that a test can
// act in: its seams. The program installs none: the tool then reads one null
// pointer at each moment. The tests' library installs them (testing/seams.h),
// every member set.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>

namespace ado::sqlite::recovery {

// A write of the restore into the database file or its journal files, or a name
// it gives a kept copy: `what` is "write" (`bytes` at `offset`), "truncate" (to
// `offset`), "sync" or "name"; `file` the name of the file.
struct Step {
    const char* what;
    QString file;
    qint64 offset;
    QByteArray bytes;
};

struct Seams {
    // Make the new file under a temporary name, as where the file system offers
    // no file without one.
    bool (*namedTemporary)();
    // The new file exists (its temporary name, or "" when it has none); nothing
    // is written to it yet.
    void (*fileMade)(const QString& temporary);
    // The target's name was found free of journal files and is about to be given.
    void (*beforeNaming)();
    // The file to be read (`path`) is open and was looked at on its descriptor,
    // at every reading of it; SQLite has not read it yet.
    void (*sourceLooked)(const QString& path);
    // The file to be read is open (at every reading of it), and nothing of it
    // is read yet but its start and its list of tables.
    void (*sourceOpened)();
    // The target has its name; its folder is not yet written to the disk.
    void (*named)();
    // A system call of the tool ("fsync" of a folder, "fchmod", "write" into the
    // restored file or its journal files) that fails as though the system
    // refused it: the error to fail with, or 0.
    int (*failCall)(const char* call);
    // Each step of a restore, before it is taken.
    void (*beforeStep)(const Step& step);
    // The restore is about to open `path`, a file beside the database it holds
    // (the database itself, or a journal file of it), by its name in the held
    // folder; and has opened it (or found nothing there).
    void (*opening)(const QString& path);
    void (*opened)(const QString& path);
    // A reading waits for a restore that holds the file to end.
    void (*waitingForRestore)();
    // The clock that the waits' deadlines are read on (the steady clock), and
    // a wait's pause between two looks (a sleep of `length`).
    std::chrono::steady_clock::time_point (*now)();
    void (*pause)(std::chrono::steady_clock::duration length);
    // Whether the disk that holds the existing name `path` compares names
    // without regard to case: 1 or 0, or -1 to ask the disk.
    int (*namesFoldCase)(const QString& path);
};

// The installed seams, or null.
inline std::atomic<const Seams*> seams{nullptr};

}  // namespace ado::sqlite::recovery
