#include "platform/sqlite/sqlite_vfs.h"

#include "platform/sqlite/seams.h"
#include "platform/sqlite/sqlite_vfs_forwarding.h"

#include <cerrno>
#include <mutex>
#include <utility>
#include <sqlite3.h>
#include <sys/stat.h>

namespace ado::sqlite {
namespace {

thread_local int failedRead = 0;
thread_local int failedWrite = 0;
thread_local MultiNamedFile multiNamedFile;

// What the system's layer found of the descriptor it opened last on this thread:
// every fstat it makes while it opens a file is of that descriptor.
thread_local bool watching = false;
thread_local bool seen = false;
thread_local struct stat openedDescriptor;
sqlite3_syscall_ptr systemFstat = nullptr;

int watchedFstat(int fd, struct stat* st) {
    const int rc = reinterpret_cast<int (*)(int, struct stat*)>(systemFstat)(fd, st);
    if (watching && rc == 0) {
        openedDescriptor = *st;
        seen = true;
    }
    return rc;
}


// One open file: ours first, the system's file after it in the same block.
struct WrappedFile {
    sqlite3_file base;
    sqlite3_file* real;
    const char* name;  // SQLite keeps the name alive while the file is open
    bool database;     // the database file itself
    bool journal;      // its rollback journal or its write-ahead log
};

sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<WrappedFile*>(f)->real; }

int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }

int xRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    const WrappedFile* a = reinterpret_cast<WrappedFile*>(f);
    if ((a->database || a->journal) && a->name && DiskReadFails(a->name, a->journal)) {
        // As the system's layer answers a read the disk refused (EIO).
        failedRead = EIO;
        return SQLITE_IOERR_CORRUPTFS;
    }
    errno = 0;
    const int rc = a->real->pMethods->xRead(a->real, buffer, amount, offset);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) failedRead = errno ? errno : EIO;
    return rc;
}

// A write, sync or truncation of a database file or of its journal, noted for a
// failing disk armed in a test; the system error it is to fail with, or 0.
int noteWrite(sqlite3_file* f) {
    const WrappedFile* a = reinterpret_cast<WrappedFile*>(f);
    if ((a->database || a->journal) && a->name) return DiskCall(a->name, a->journal);
    return 0;
}

// A write, sync or truncation the system refused: its error noted for the thread.
int noteFailure(int rc) {
    if (rc != SQLITE_OK) failedWrite = errno ? errno : EIO;
    return rc;
}

// As the system's layer answers a call the device refused with `error`.
int refused(int error, int code) {
    failedWrite = error;
    errno = error;
    return code;
}

int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    // A write refused for want of space is a full disk; any other, an error of the write.
    if (const int error = noteWrite(f)) return refused(error, error == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE);
    errno = 0;
    return noteFailure(real(f)->pMethods->xWrite(real(f), b, n, o));
}
int xTruncate(sqlite3_file* f, sqlite3_int64 n) {
    if (const int error = noteWrite(f)) return refused(error, SQLITE_IOERR_TRUNCATE);
    errno = 0;
    return noteFailure(real(f)->pMethods->xTruncate(real(f), n));
}
int xSync(sqlite3_file* f, int flags) {
    if (const int error = noteWrite(f)) return refused(error, SQLITE_IOERR_FSYNC);
    errno = 0;
    return noteFailure(real(f)->pMethods->xSync(real(f), flags));
}
int xFileSize(sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); }
int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
int xCheckReservedLock(sqlite3_file* f, int* r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); }
int xFileControl(sqlite3_file* f, int op, void* arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
int xShmMap(sqlite3_file* f, int i, int n, int w, void volatile** p) { return real(f)->pMethods->xShmMap(real(f), i, n, w, p); }
int xShmLock(sqlite3_file* f, int o, int n, int fl) { return real(f)->pMethods->xShmLock(real(f), o, n, fl); }
void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
int xShmUnmap(sqlite3_file* f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); }
int xFetch(sqlite3_file* f, sqlite3_int64 o, int n, void** p) { return real(f)->pMethods->xFetch(real(f), o, n, p); }
int xUnfetch(sqlite3_file* f, sqlite3_int64 o, void* p) { return real(f)->pMethods->xUnfetch(real(f), o, p); }

// The methods of a wrapped file, by the version of the system's methods.
sqlite3_io_methods methods(int version) {
    sqlite3_io_methods m{};
    m.iVersion = version;
    m.xClose = xClose;
    m.xRead = xRead;
    m.xWrite = xWrite;
    m.xTruncate = xTruncate;
    m.xSync = xSync;
    m.xFileSize = xFileSize;
    m.xLock = xLock;
    m.xUnlock = xUnlock;
    m.xCheckReservedLock = xCheckReservedLock;
    m.xFileControl = xFileControl;
    m.xSectorSize = xSectorSize;
    m.xDeviceCharacteristics = xDeviceCharacteristics;
    if (version >= 2) {
        m.xShmMap = xShmMap;
        m.xShmLock = xShmLock;
        m.xShmBarrier = xShmBarrier;
        m.xShmUnmap = xShmUnmap;
    }
    if (version >= 3) {
        m.xFetch = xFetch;
        m.xUnfetch = xUnfetch;
    }
    return m;
}

const sqlite3_io_methods* methodsOf(int version) {
    static const sqlite3_io_methods v1 = methods(1), v2 = methods(2), v3 = methods(3);
    return version >= 3 ? &v3 : version == 2 ? &v2 : &v1;
}

int xOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags) {
    sqlite3_vfs* s = VfsBeneath(vfs);
    WrappedFile* a = reinterpret_cast<WrappedFile*>(f);
    a->real = reinterpret_cast<sqlite3_file*>(a + 1);
    a->name = name;
    a->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    a->journal = (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_WAL)) != 0;
    // A file written through one name must have no other: what is written would
    // change the other name's file too (a folder copied with hard links). Its
    // count of names is read from the descriptor opened, as the system's layer
    // looks at it while it opens the file.
    const bool written = name && (a->database || a->journal) && (flags & SQLITE_OPEN_READWRITE) && systemFstat;
    watching = written;
    seen = false;
    const int rc = s->xOpen(s, name, a->real, flags, outFlags);
    watching = false;
    // A layer without shared memory (one without locks) is offered as such.
    const sqlite3_io_methods* m = rc == SQLITE_OK ? a->real->pMethods : nullptr;
    f->pMethods = m ? methodsOf(m->iVersion >= 2 && !m->xShmMap ? 1 : m->iVersion) : nullptr;
    if (rc == SQLITE_OK && written && seen && openedDescriptor.st_nlink > 1) {
        multiNamedFile = {QString::fromUtf8(name), static_cast<int>(openedDescriptor.st_nlink)};
        if (m) m->xClose(a->real);
        f->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    return rc;
}

// Registers `vfs` as `name` over the system's layer `base` (nullptr: the default).
void registerVfs(sqlite3_vfs& vfs, const char* base, const char* name) {
    sqlite3_initialize();
    // The system's layers share one table of system calls: the fstat that looks
    // at a descriptor just opened is observed once for all of them.
    static std::once_flag fstatWatched;
    std::call_once(fstatWatched, [] {
        sqlite3_vfs* u = sqlite3_vfs_find(nullptr);
        if (u->iVersion >= 3 && u->xGetSystemCall && u->xSetSystemCall) {
            systemFstat = u->xGetSystemCall(u, "fstat");
            if (systemFstat &&
                u->xSetSystemCall(u, "fstat", reinterpret_cast<sqlite3_syscall_ptr>(&watchedFstat)) != SQLITE_OK)
                systemFstat = nullptr;
        }
    });
    sqlite3_vfs* s = sqlite3_vfs_find(base);
    vfs.iVersion = s->iVersion >= 2 ? 2 : 1;
    vfs.szOsFile = static_cast<int>(sizeof(WrappedFile)) + s->szOsFile;
    vfs.mxPathname = s->mxPathname;
    vfs.zName = name;
    ForwardToBeneath(vfs, s);
    vfs.xOpen = xOpen;
    sqlite3_vfs_register(&vfs, 0);
}

}  // namespace

const char* ReadNotingVfs() {
    static sqlite3_vfs vfs{};
    static std::once_flag done;
    std::call_once(done, [] { registerVfs(vfs, nullptr, "mvpagos-read-noting"); });
    return vfs.zName;
}

int TakeFailedRead() { return std::exchange(failedRead, 0); }

void NoteFailedRead(int error) { failedRead = error; }

int TakeFailedWrite() { return std::exchange(failedWrite, 0); }

MultiNamedFile TakeMultiNamedFile() { return std::exchange(multiNamedFile, MultiNamedFile{}); }

}  // namespace ado::sqlite
