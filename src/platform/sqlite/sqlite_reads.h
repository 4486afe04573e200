#pragma once
// The file layer the embedded engine opens its databases through: the system's
// own, with every read of a database or journal file that fails noted for the
// thread that read. SQLite turns some failed reads into "database disk image is
// malformed"; what was noted here tells such a failing disk from a damaged file.
namespace ado::sqlite {

// The name to give sqlite3_open_v2 as its VFS; made on the first call.
const char* VfsLecturas();

// The same over the system's layer without locks ("unix-none"), for a file whose
// locks the caller holds itself; a write-ahead database opens in it only in the
// exclusive locking mode, set before anything is read.
const char* VfsLecturasSinBloqueos();

// The system error (errno) of the last read through VfsLecturas() that failed on
// the calling thread since the last call, or 0; forgets it.
int TomarLecturaFallida();

}  // namespace ado::sqlite
