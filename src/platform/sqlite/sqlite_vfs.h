#pragma once
// The file layer the embedded engine opens its databases through: the system's
// own, with every read of a database or journal file that fails noted for the
// thread that read. SQLite turns some failed reads into "database disk image is
// malformed"; what was noted here tells such a failing disk from a damaged file.
// A database file or journal opened for writing that has more than one name
// (hard links) is refused as it opens, by the descriptor SQLite opened it with.
#include <QString>

namespace ado::sqlite {

// The name to give sqlite3_open_v2 as its VFS; made on the first call.
const char* ReadNotingVfs();

// The system error (errno) of the last read through ReadNotingVfs() that failed on
// the calling thread since the last call, or 0; forgets it.
int TakeFailedRead();

// Notes a read of a database file that failed with `error` for the calling
// thread, as a read through ReadNotingVfs() would be, for a layer of files of
// its own.
void NoteFailedRead(int error);

// The system error of the last write, sync or truncation through ReadNotingVfs()
// that failed on the calling thread since the last call, or 0; forgets it.
int TakeFailedWrite();

// A file refused on the calling thread because it has more than one name: its
// name and its count of names (0 when none was refused since the last call);
// forgets it.
struct MultiNamedFile {
    QString file;
    int names = 0;
};
MultiNamedFile TakeMultiNamedFile();

}  // namespace ado::sqlite
