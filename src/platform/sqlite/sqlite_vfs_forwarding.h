#pragma once
// A VFS laid over another one, the one beneath kept in its pAppData: every
// member that passes the call on unchanged, for a VFS that sets only what it
// does differently.
#include <sqlite3.h>

namespace ado::sqlite {

// The VFS that `vfs` is laid over.
sqlite3_vfs* VfsBeneath(sqlite3_vfs* vfs);

// Lays `vfs` over `base`: keeps `base` in its pAppData and sets every member
// but xOpen (xDelete, xAccess, xFullPathname, the dynamic library members,
// xRandomness, xSleep, xCurrentTime, xGetLastError, and xCurrentTimeInt64 when
// `vfs`'s iVersion, set first, is 2 or more) to pass the call on to `base`.
void ForwardToBeneath(sqlite3_vfs& vfs, sqlite3_vfs* base);

}  // namespace ado::sqlite
