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
// lock on `<file>.TURNO` beside it, which only those who may write the file may
// open, which the system finds whatever path led to the file and drops when the
// program ends, however it ends, and which its holder removes. No reader takes
// it: a lock that a reader keeps on the file (any user who may read it can take
// one) lets no two writers in and refuses no write. Where the file's folder may
// be written, the content that a write replaces and the new one are first
// written whole and synced into `<file>.AUX` beside it, then the file is
// written, then `<file>.AUX` is removed: after a stop or a power cut at any
// step a reader finds the old content or the new, and the next writer puts the
// new one into the file. A copy is taken only from root, the file's owner or
// the reading user, when no one else may write it, and only while the file
// holds the content it replaces, or that content's length with each byte the
// old one or the new one; anything else under that name is neither read nor
// followed nor written through: the operator is told once what it is, and the
// file is written without a copy. The file's room is taken without changing its
// size, so a write cut where no copy is made leaves the old bytes, a mix of old
// and new ones, or the new, never NUL bytes; those at the end of a file (left
// by a program before this one) are no part of its content. A writer waits on
// another writer two seconds at most, whatever that one does: then it gives up
// (false, Reason()). A reader takes no lock: it reads the file again while a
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
