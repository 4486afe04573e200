/*
 * Fills a VFS struct with functions that hand each call on to the VFS stored in its pAppData,
 * leaving xOpen to the caller. Each forwarder looks up the lower VFS on every call, so one set of
 * functions serves any number of layered VFSes.
 */
#include "platform/sqlite/sqlite_vfs_forwarding.h"

namespace ado::sqlite {
namespace {

// Each forwarder passes the lower VFS, not `v`, as the first argument, so the lower one reads its
// own pAppData and settings rather than the layer's.
sqlite3_vfs* beneath(sqlite3_vfs* v) { return VfsBeneath(v); }
int xDelete(sqlite3_vfs* v, const char* n, int s) { return beneath(v)->xDelete(beneath(v), n, s); }
int xAccess(sqlite3_vfs* v, const char* n, int fl, int* r) { return beneath(v)->xAccess(beneath(v), n, fl, r); }
int xFullPathname(sqlite3_vfs* v, const char* n, int c, char* o) { return beneath(v)->xFullPathname(beneath(v), n, c, o); }
void* xDlOpen(sqlite3_vfs* v, const char* n) { return beneath(v)->xDlOpen(beneath(v), n); }
void xDlError(sqlite3_vfs* v, int n, char* m) { beneath(v)->xDlError(beneath(v), n, m); }
void (*xDlSym(sqlite3_vfs* v, void* h, const char* s))(void) { return beneath(v)->xDlSym(beneath(v), h, s); }
void xDlClose(sqlite3_vfs* v, void* h) { beneath(v)->xDlClose(beneath(v), h); }
int xRandomness(sqlite3_vfs* v, int n, char* o) { return beneath(v)->xRandomness(beneath(v), n, o); }
int xSleep(sqlite3_vfs* v, int us) { return beneath(v)->xSleep(beneath(v), us); }
int xCurrentTime(sqlite3_vfs* v, double* t) { return beneath(v)->xCurrentTime(beneath(v), t); }
int xGetLastError(sqlite3_vfs* v, int n, char* m) { return beneath(v)->xGetLastError(beneath(v), n, m); }
int xCurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* t) { return beneath(v)->xCurrentTimeInt64(beneath(v), t); }

}  // namespace

// Meaningful only after ForwardToBeneath has stored the base, since the cast relies on pAppData
// holding a sqlite3_vfs.
sqlite3_vfs* VfsBeneath(sqlite3_vfs* vfs) { return static_cast<sqlite3_vfs*>(vfs->pAppData); }

void ForwardToBeneath(sqlite3_vfs& vfs, sqlite3_vfs* base) {
    vfs.pAppData = base;
    vfs.xDelete = xDelete;
    vfs.xAccess = xAccess;
    vfs.xFullPathname = xFullPathname;
    vfs.xDlOpen = xDlOpen;
    vfs.xDlError = xDlError;
    vfs.xDlSym = xDlSym;
    vfs.xDlClose = xDlClose;
    vfs.xRandomness = xRandomness;
    vfs.xSleep = xSleep;
    vfs.xCurrentTime = xCurrentTime;
    vfs.xGetLastError = xGetLastError;
    // SQLite reads this member only from version 2 on and otherwise uses xCurrentTime.
    if (vfs.iVersion >= 2) vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
}

}  // namespace ado::sqlite
