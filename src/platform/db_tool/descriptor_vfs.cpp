#include "platform/db_tool/descriptor_vfs.h"

#include "platform/sqlite/sqlite_vfs_forwarding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ado::sqlite::recovery {
namespace {

// A VFS whose files are descriptors the tool made itself: SQLite reads and
// writes a new copy through it and never opens, looks up or removes a name.

struct DescriptorFile {
    sqlite3_file base;
    int fd;
};

constexpr const char* kDescriptorVfs = "mvpagos-descriptor";

std::mutex descriptorsMutex;
std::map<std::string, int>& descriptors() {
    static std::map<std::string, int> registered;
    return registered;
}

int fdOf(sqlite3_file* f) { return reinterpret_cast<DescriptorFile*>(f)->fd; }

int dClose(sqlite3_file* f) {
    ::close(fdOf(f));
    return SQLITE_OK;
}
int dRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
    char* at = static_cast<char*>(buffer);
    while (amount > 0) {
        const ssize_t n = ::pread(fdOf(f), at, size_t(amount), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return SQLITE_IOERR_READ;
        if (n == 0) break;
        at += n, amount -= int(n), offset += n;
    }
    if (amount == 0) return SQLITE_OK;
    std::memset(at, 0, size_t(amount));
    return SQLITE_IOERR_SHORT_READ;
}
int dWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
    const char* at = static_cast<const char*>(buffer);
    while (amount > 0) {
        const ssize_t n = ::pwrite(fdOf(f), at, size_t(amount), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 && errno == ENOSPC ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        at += n, amount -= int(n), offset += n;
    }
    return SQLITE_OK;
}
int dTruncate(sqlite3_file* f, sqlite3_int64 size) { return ::ftruncate(fdOf(f), size) == 0 ? SQLITE_OK : SQLITE_IOERR_TRUNCATE; }
int dSync(sqlite3_file* f, int) { return ::fsync(fdOf(f)) == 0 ? SQLITE_OK : SQLITE_IOERR_FSYNC; }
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
    if (name && (flags & SQLITE_OPEN_MAIN_DB)) {
        int fd = -1;
        {
            const std::lock_guard<std::mutex> lock(descriptorsMutex);
            const auto it = descriptors().find(name);
            if (it != descriptors().end()) fd = ::fcntl(it->second, F_DUPFD_CLOEXEC, 0);
        }
        if (fd < 0) return SQLITE_CANTOPEN;
        reinterpret_cast<DescriptorFile*>(file)->fd = fd;
        file->pMethods = &kDescriptorMethods;
        if (outFlags) *outFlags = flags;
        return SQLITE_OK;
    }
    // Temporary files without a name (sorting, temporary tables) are the system's.
    if (!name) return VfsBeneath(vfs)->xOpen(VfsBeneath(vfs), name, file, flags, outFlags);
    return SQLITE_CANTOPEN;  // no journal is ever opened by name
}
int vDelete(sqlite3_vfs*, const char*, int) { return SQLITE_OK; }
int vAccess(sqlite3_vfs*, const char*, int, int* out) {
    *out = 0;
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
    descriptors()[name] = fd;
}

void DropDescriptor(const std::string& name) {
    const std::lock_guard<std::mutex> lock(descriptorsMutex);
    descriptors().erase(name);
}

}  // namespace ado::sqlite::recovery
