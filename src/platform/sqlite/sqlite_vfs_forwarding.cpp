#include "platform/sqlite/sqlite_vfs_forwarding.h"

namespace ado::sqlite {
namespace {

sqlite3_vfs* de(sqlite3_vfs* v) { return VfsBeneath(v); }
int xDelete(sqlite3_vfs* v, const char* n, int s) { return de(v)->xDelete(de(v), n, s); }
int xAccess(sqlite3_vfs* v, const char* n, int fl, int* r) { return de(v)->xAccess(de(v), n, fl, r); }
int xFullPathname(sqlite3_vfs* v, const char* n, int c, char* o) { return de(v)->xFullPathname(de(v), n, c, o); }
void* xDlOpen(sqlite3_vfs* v, const char* n) { return de(v)->xDlOpen(de(v), n); }
void xDlError(sqlite3_vfs* v, int n, char* m) { de(v)->xDlError(de(v), n, m); }
void (*xDlSym(sqlite3_vfs* v, void* h, const char* s))(void) { return de(v)->xDlSym(de(v), h, s); }
void xDlClose(sqlite3_vfs* v, void* h) { de(v)->xDlClose(de(v), h); }
int xRandomness(sqlite3_vfs* v, int n, char* o) { return de(v)->xRandomness(de(v), n, o); }
int xSleep(sqlite3_vfs* v, int us) { return de(v)->xSleep(de(v), us); }
int xCurrentTime(sqlite3_vfs* v, double* t) { return de(v)->xCurrentTime(de(v), t); }
int xGetLastError(sqlite3_vfs* v, int n, char* m) { return de(v)->xGetLastError(de(v), n, m); }
int xCurrentTimeInt64(sqlite3_vfs* v, sqlite3_int64* t) { return de(v)->xCurrentTimeInt64(de(v), t); }

}  // namespace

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
    if (vfs.iVersion >= 2) vfs.xCurrentTimeInt64 = xCurrentTimeInt64;
}

}  // namespace ado::sqlite
