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

// Sets Reason() to `reason` and errno to `error`; returns -1.
int Fail(const QString& reason, int error);

// Why a call failed, or a file is refused, in the program's words.
QString ReasonOfError(int error);
QString ReasonOfType(const struct stat& st);
QString ReasonOfSize(qint64 limit);
const QString& ReasonOpenHere();

bool SameFile(const struct stat& a, const struct stat& b);

// Whether a descriptor of this process other than `except` is of the file `st`.
bool OpenInProcess(const struct stat& st, int except);

// A descriptor, opened with `flags`, of the file `seen` that the path-only
// descriptor `named` of `fileName` names; -1, with Reason(), when it is not
// that file any more.
int Reopen(int named, const QByteArray& fileName, const struct stat& seen, int flags, bool follow = false);

// Reads up to `limit` + 1 bytes; false on a read error.
bool ReadUpTo(int fd, qint64 limit, QByteArray& bytes);

// As Separate, for a name that is a plain file with other names, telling the
// operator once; true when there is nothing to separate.
bool SeparateTelling(const QString& fileName, qint64 limit);

}  // namespace files::guard
