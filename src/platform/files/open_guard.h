#pragma once
// The pieces of the guarded opening (own_files.cpp) that the change of shared
// files (shared_change.cpp) is built on. For the file routines alone: callers
// use own_files.h.
#include <QByteArray>
#include <QString>
#include <sys/stat.h>

class QMutex;

namespace files::guard {

// Held by a reader from the moment it looks for other descriptors of its file
// until it has closed its own.
QMutex& readers();

// The milliseconds of the clock that the waits on another program are
// measured on: the monotonic clock, or the one a test installed.
qint64 NowMs();
// How long a wait on another program lasts at most: Bound::kMs unless a test
// set another.
qint64 BoundMs();

// The time that a file routine waits on another program at most, from its
// making on: two seconds, whatever that program does (a writer that keeps its
// turn, one that keeps the file locked, one that reserved it).
class Bound {
public:
    static constexpr qint64 kMs = 2000;
    Bound() : start_(NowMs()) {}
    qint64 Elapsed() const { return NowMs() - start_; }
    bool Over() const { return Elapsed() >= BoundMs(); }

private:
    qint64 start_;
};

// Sets Reason() to `reason` and errno to `error`; returns -1.
int Fail(const QString& reason, int error);

// Why a call failed, or a file is refused, in the program's words.
QString ReasonOfError(int error);
QString ReasonOfType(const struct stat& st);
QString ReasonOfSize(qint64 limit);
const QString& ReasonOpenHere();
// Why a file that another program reserved (a lease) and did not let go of
// within the bound is not opened.
const QString& ReasonReserved();

bool SameFile(const struct stat& a, const struct stat& b);

// Whether a descriptor of this process other than `except` is of the file `st`.
bool OpenInProcess(const struct stat& st, int except);

// A descriptor, opened with `flags`, of the file `seen` that the path-only
// descriptor `named` of `fileName` names; -1, with Reason(), when it is not
// that file any more. The open never waits on a program that reserved the
// file (a lease, which holds up an open for the system's lease-break time): it
// is tried again until that program lets go or `bound` is over.
int Reopen(int named, const QByteArray& fileName, const struct stat& seen, int flags, bool follow = false,
           const Bound& bound = Bound());

// Reads up to `limit` + 1 bytes; false on a read error.
bool ReadUpTo(int fd, qint64 limit, QByteArray& bytes);

// As Separate, for a name that is a plain file with other names, telling the
// operator once; true when there is nothing to separate. Its open waits on
// another program within `bound`.
bool SeparateTelling(const QString& fileName, qint64 limit, const Bound& bound = Bound());

// Separate, its open waiting on another program within `bound`.
bool SeparateWithin(const QString& fileName, qint64 limit, const Bound& bound);

}  // namespace files::guard
