#pragma once
// Files that the program keeps beside its databases (the error log, the
// connection list, the query definitions and column widths, the settings INI,
// the writers' queue): written only when the name is the file's one and only
// name (but for the settings INI and the column widths, which every program and
// user of an installation changes in place: see below), read only when it is a
// plain file of a bounded size, and never through a descriptor of a file that
// this process already holds open (closing any descriptor of a file drops every
// lock the process holds on it, SQLite's included).
#include <QByteArray>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace files {

// ---- Writing -------------------------------------------------------------------

// A descriptor of the existing file `fileName` opened with `flags`, or -1. It is
// opened only when it is a plain file with no other name: neither a symbolic link
// nor a second name (hard link) of another file, such as a database, is ever
// written through, and no descriptor of such a file is opened or closed. The name
// is looked at without opening what it names, then what was looked at is opened
// (through /proc, or by its name again, checked to be the same file, where /proc
// is missing). On failure errno is set and Reason() tells why.
int OpenExisting(const QString& fileName, int flags);

// As OpenExisting, and a missing file is created with `mode` (less the umask).
int Open(const QString& fileName, int flags, mode_t mode);

// For a file that only this program writes and that has a second name (a copy of
// the folder made with hard links gives every file two): the name gets a copy of
// the file of its own, so that what is written next changes that name alone and
// never the other. Nothing is done, and false returned, when the name is not a
// plain file, is the same file as one this process holds open, or is larger than
// `limit`; Reason() tells why. True when the name is now the file's only one.
bool Separate(const QString& fileName, qint64 limit);

// For a file that only this program writes, and only appends to (a log, the
// connection list): as Open, and a name that is a plain file with other names
// first gets a copy of its own (Separate), which the operator is told once.
int OpenSeparating(const QString& fileName, int flags, mode_t mode, qint64 limit);

// Writes all of `bytes` into `fd`, going on after an interrupted or partial
// write; false on a write error (errno set).
bool WriteAll(int fd, const QByteArray& bytes);

// Why the last failing call of this thread to this guard failed, in words for the
// operator ("es un enlace simbólico", "tiene 2 nombres (enlaces duros)", ...).
QString Reason();

// ---- Reading -------------------------------------------------------------------

// A descriptor, opened with `flags`, of the name `name` in the folder open as
// `folder` (`path` is the whole name): never through a symbolic link (-1 and
// ELOOP). Where the file is another program's reserved one (a lease), the open
// is tried again until that program lets go, within the bound of every wait on
// another program, and once alone when that program already kept it through a
// whole wait; then -1, EWOULDBLOCK and Reason() telling why.
int OpenIn(int folder, const QByteArray& name, const QString& path, int flags);

// The bytes of a plain file, at most `limit` of them. The file is never read
// through a symbolic link, nor when it is a FIFO, a device or a folder (nothing
// waits or reads without end), nor when it is the same file as one that this
// process holds open, nor when it holds more than `limit` bytes.
struct Reading {
    enum State { Read, Missing, Refused };
    State state = Missing;
    QByteArray bytes;
    QString reason;  // why it was refused
    bool wasRead() const { return state == Read; }
};
Reading Read(const QString& fileName, qint64 limit);

// ---- Files that several programs and users change ------------------------------
//
// The settings INI and the column widths are read and changed by every program
// of an installation, as any user of it. They are written in place, on the
// file's own descriptor, so that the file keeps its owner, group, mode, links
// and anything else set on it, and a user who may write the file writes it even
// where its folder is not his. One program at a time changes a file: it holds a
// write lock on one byte of the file itself far past its content, which every
// name of the file shares, which nothing beside the file stands in for, which
// only a descriptor open for writing takes, and which ends with the program
// however it ends. No reader takes a lock: a lock that a reader keeps on the
// file's content lets no two writers in and holds none up; only one that
// reaches that byte (a read lock on the whole file) holds writers up. Every
// step of a write (one write, truncation or sync) leaves the file reading as
// its old content or its new one, for every reader and the next writer: a
// file that grows is first its old content followed by blank lines up to the
// new length, then the new content whole, in one write; a file that does not
// grow gets the new content whole followed by blank lines up to its length, in
// one write, and is cut after that. Its room is taken first, without changing
// its size, so that a full disk fails before anything is written; NUL bytes at
// the end of a file (left by a program before this one) are no part of its
// content, nor are the blank lines that a cut write left after it. A reader or
// a writer waits on other programs two seconds at most, whatever they do (a
// writer that keeps its turn, a program that keeps the file locked, or one
// that reserved it with a lease, which no open here waits on): then it gives
// up (false, Reason(), telling which). A program that kept the file reserved
// through a whole wait is waited on once: each later open of that file tries
// once, until one gets through. A reader reads the file again while a
// writer changes it, a fifth of a second at most.
// What holds at each step of a change, and why, is stated at the head of
// shared_change.cpp.
//
// With `followLinks` a symbolic link leads to its file (resolved by the
// system); without it a link is refused, and a second name (hard link) first
// gets a copy of its own (Separate), which the operator is told once. A file that
// no one may write (no write permission in its mode) is never written, whoever
// the writer is.
Reading ReadShared(const QString& fileName, qint64 limit, bool followLinks);

// Gives `change` the file's content (empty for a missing file, which is then
// created with 0666 less the umask, and readable and writable by the folder's
// group where that group may write the folder) and writes what it leaves in
// `updated`; true when the file holds it (or `change` changed nothing). `change`
// returns false, with why in `reason`, to leave the file as it is; content
// larger than `limit` is refused before anything is written.
using Change = std::function<bool(const QByteArray& current, QByteArray& updated, QString& reason)>;
bool ChangeShared(const QString& fileName, qint64 limit, bool followLinks, const Change& change);

// ---- Telling the operator --------------------------------------------------------

// Tells `text` about `fileName`, once in the program's run whatever is said later
// about the same file; a notice of another `subject` (a write that failed, where
// the others tell of reads) is told once of its own. By default it goes to the
// standard error as one line; the program shows it in a box
// (files::NotifyInBoxes, platform/vb/interaction.h).
void Notify(const QString& fileName, const QString& text, const QString& subject = {});

// Tells that the file `fileName` is not used, why (Reason()) and `consequence`.
void NotifyRefusal(const QString& fileName, const QString& consequence);

// Where the notices go. Installing one hands it the notices already told.
using Notifier = std::function<void(const QString& text)>;
Notifier SetNotifier(Notifier notifier);

}  // namespace files
