#include "platform/db_tool/descriptor_vfs.h"

#include "platform/sqlite/seams.h"
#include "platform/sqlite/sqlite_vfs.h"
#include "platform/sqlite/sqlite_vfs_forwarding.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <utility>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ado::sqlite::recovery {
namespace {

// A VFS whose files are descriptors the tool opened itself: SQLite reads and
// writes a new copy, or reads a held database, through it and never opens,
// looks up or removes a name.

struct DescriptorFile {
    sqlite3_file base;
    int fd;
    bool readOnly;
    const char* path;  // the file's own path, its failed reads noted as the engine's are; or null
    bool journal;
};

struct Registered {
    int fd;
    bool readOnly;
    std::string path;
};

constexpr const char* kDescriptorVfs = "mvpagos-descriptor";

std::mutex descriptorsMutex;
std::map<std::string, Registered>& descriptors() {
    static std::map<std::string, Registered> registered;
    return registered;
}

DescriptorFile* of(sqlite3_file* f) { return reinterpret_cast<DescriptorFile*>(f); }
int fdOf(sqlite3_file* f) { return of(f)->fd; }

int dClose(sqlite3_file* f) {
    ::close(fdOf(f));
    std::free(const_cast<char*>(std::exchange(of(f)->path, nullptr)));
    return SQLITE_OK;
}
int dRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    const DescriptorFile* file = of(f);
    // The held database's reads fail and are noted as the engine's own are.
    if (file->path && DiskReadFails(file->path, file->journal)) {
        NoteFailedRead(EIO);
        return SQLITE_IOERR_CORRUPTFS;
    }
    char* at = static_cast<char*>(buffer);
    while (amount > 0) {
        const ssize_t n = ::pread(fdOf(f), at, size_t(amount), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (file->path) NoteFailedRead(errno);
            return SQLITE_IOERR_READ;
        }
        if (n == 0) break;
        at += n, amount -= int(n), offset += n;
    }
    if (amount == 0) return SQLITE_OK;
    std::memset(at, 0, size_t(amount));
    return SQLITE_IOERR_SHORT_READ;
}
int dWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    if (of(f)->readOnly) return SQLITE_READONLY;
    const char* at = static_cast<const char*>(buffer);
    while (amount > 0) {
        const ssize_t n = ::pwrite(fdOf(f), at, size_t(amount), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 && errno == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        at += n, amount -= int(n), offset += n;
    }
    return SQLITE_OK;
}
int dTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (of(f)->readOnly) return SQLITE_READONLY;
    return ::ftruncate(fdOf(f), size) == 0 ? SQLITE_OK : SQLITE_IOERR_TRUNCATE;
}
int dSync(sqlite3_file* f, int) {
    if (of(f)->readOnly) return SQLITE_OK;
    return ::fsync(fdOf(f)) == 0 ? SQLITE_OK : SQLITE_IOERR_FSYNC;
}
int dFileSize(sqlite3_file* f, sqlite3_int64* size) {
    struct stat st;
    if (::fstat(fdOf(f), &st) != 0) return SQLITE_IOERR_FSTAT;
    *size = st.st_size;
    return SQLITE_OK;
}
// The file has no name that another program could open it by: nothing to lock.
int dLock(sqlite3_file*, int) { return SQLITE_OK; }
int dCheckReservedLock(sqlite3_file*, int* out) {
    *out = 0;
    return SQLITE_OK;
}
int dFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }
int dSectorSize(sqlite3_file*) { return 4096; }
int dDeviceCharacteristics(sqlite3_file*) { return 0; }

const sqlite3_io_methods kDescriptorMethods = {
    1,       &dClose, &dRead,   &dWrite,   &dTruncate, &dSync,   &dFileSize, &dLock,   &dLock,
    &dCheckReservedLock, &dFileControl, &dSectorSize, &dDeviceCharacteristics,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int vOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    file->pMethods = nullptr;
    if (name && (flags & (SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_WAL))) {
        int fd = -1;
        Registered found{-1, false, {}};
        {
            const std::lock_guard<std::mutex> lock(descriptorsMutex);
            auto it = descriptors().find(name);
            if (it != descriptors().end()) {
                found = it->second;
                fd = ::fcntl(it->second.fd, F_DUPFD_CLOEXEC, 0);
            } else if (const std::string wal(name); (flags & SQLITE_OPEN_WAL) && wal.size() > 4 &&
                                                   wal.compare(wal.size() - 4, 4, "-wal") == 0) {
                // A database only read, whose header says it has a write-ahead
                // journal, without one: an empty journal of no name.
                it = descriptors().find(wal.substr(0, wal.size() - 4));
                if (it != descriptors().end() && it->second.readOnly) {
                    found = Registered{-1, false, {}};
                    fd = ::memfd_create("mvpagos-empty-wal", MFD_CLOEXEC);
                }
            }
        }
        if (fd < 0) return SQLITE_CANTOPEN;
        DescriptorFile* opened = of(file);
        opened->fd = fd;
        opened->readOnly = found.readOnly;
        opened->path = found.path.empty() ? nullptr : strdup(found.path.c_str());
        opened->journal = (flags & SQLITE_OPEN_WAL) != 0;
        file->pMethods = &kDescriptorMethods;
        if (outFlags) *outFlags = flags;
        return SQLITE_OK;
    }
    // Temporary files without a name (sorting, temporary tables) are the system's.
    if (!name) return VfsBeneath(vfs)->xOpen(VfsBeneath(vfs), name, file, flags, outFlags);
    return SQLITE_CANTOPEN;  // no other journal is ever opened by name
}
int vDelete(sqlite3_vfs*, const char*, int) { return SQLITE_OK; }
// Only a registered name is there: no journal of a name is ever looked for.
int vAccess(sqlite3_vfs*, const char* name, int, int* out) {
    const std::lock_guard<std::mutex> lock(descriptorsMutex);
    *out = name && descriptors().count(name) ? 1 : 0;
    return SQLITE_OK;
}
int vFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
    sqlite3_snprintf(size, out, "%s", name);
    return SQLITE_OK;
}
int vGetLastError(sqlite3_vfs*, int, char*) { return errno; }

void registerDescriptorVfs() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs vfs{};
        vfs.iVersion = 1;
        vfs.szOsFile = std::max<int>(base->szOsFile, int(sizeof(DescriptorFile)));
        vfs.mxPathname = 512;
        vfs.zName = kDescriptorVfs;
        ForwardToBeneath(vfs, base);
        // Names are neither looked up nor removed, and only the tool's own
        // descriptors opened.
        vfs.xOpen = &vOpen;
        vfs.xDelete = &vDelete;
        vfs.xAccess = &vAccess;
        vfs.xFullPathname = &vFullPathname;
        vfs.xGetLastError = &vGetLastError;
        sqlite3_vfs_register(&vfs, 0);
    });
}

}  // namespace

const char* DescriptorVfs() {
    registerDescriptorVfs();
    return kDescriptorVfs;
}

void AddDescriptor(const std::string& name, int fd) {
    const std::lock_guard<std::mutex> lock(descriptorsMutex);
    descriptors()[name] = Registered{fd, false, {}};
}

void AddReadOnlyDescriptor(const std::string& name, int fd, const QString& path) {
    const std::lock_guard<std::mutex> lock(descriptorsMutex);
    descriptors()[name] = Registered{fd, true, QFile::encodeName(path).toStdString()};
}

void DropDescriptor(const std::string& name) {
    const std::lock_guard<std::mutex> lock(descriptorsMutex);
    descriptors().erase(name);
}

}  // namespace ado::sqlite::recovery
