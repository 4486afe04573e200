#include "platform/ado/login_memory.h"

#include <cstdint>
#include <sys/mman.h>
#include <sys/types.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23  // Linux 5.14; older kernels answer EINVAL and the pages come at first touch
#endif

namespace ado::sqlite {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::uintptr_t kPage = 4096;

thread_local bool tHugePages = false;
thread_local std::size_t tMappingsMade = 0;

}  // namespace

HugePagesForHashing::HugePagesForHashing() : before_(tHugePages) { tHugePages = true; }
HugePagesForHashing::~HugePagesForHashing() { tHugePages = before_; }

std::size_t HugePageMappingsMade() { return tMappingsMade; }

}  // namespace ado::sqlite

// The linker sends the program's own mmap calls and the password library's here
// (--wrap=mmap); __real_mmap is the C library's.
extern "C" void* __real_mmap(void* addr, std::size_t length, int prot, int flags, int fd, off_t offset);

extern "C" void* __wrap_mmap(void* addr, std::size_t length, int prot, int flags, int fd, off_t offset) {
    using namespace ado::sqlite;
    if (!tHugePages || addr != nullptr || fd != -1 || (flags & MAP_ANONYMOUS) == 0 || (flags & MAP_FIXED) != 0 ||
        length < kHugePage)
        return __real_mmap(addr, length, prot, flags, fd, offset);

    // One huge page more than asked, then the ends cut off so that exactly
    // [aligned, aligned + length) stays mapped: the caller's munmap of what it got
    // unmaps it all.
    const std::uintptr_t size = (static_cast<std::uintptr_t>(length) + kPage - 1) & ~(kPage - 1);
    void* base = __real_mmap(nullptr, size + kHugePage, prot, flags & ~MAP_POPULATE, -1, 0);
    if (base == MAP_FAILED) return __real_mmap(addr, length, prot, flags, fd, offset);
    const auto start = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = start + size + kHugePage;
    if (aligned > start) munmap(base, aligned - start);
    if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
    void* const memory = reinterpret_cast<void*>(aligned);
    madvise(memory, size, MADV_HUGEPAGE);
    if ((flags & MAP_POPULATE) != 0 && (prot & PROT_WRITE) != 0) madvise(memory, size, MADV_POPULATE_WRITE);
    ++tMappingsMade;
    return memory;
}
