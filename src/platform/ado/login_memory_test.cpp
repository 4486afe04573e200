// The password hash's working memory on huge pages: the answer of a check is the
// library's own, the memory is placed for huge pages only where asked, and a
// mapping made that way is given back whole.
#include "platform/ado/login_memory.h"
#include "platform/ado/sqlite_logins.h"

#include <QString>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace ado::sqlite;

// /proc/self/maps read into a buffer of its own, so that reading it maps nothing.
std::string Mappings() {
    static char buffer[1 << 20];
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::size_t used = 0;
    for (ssize_t n; used < sizeof buffer && (n = ::read(fd, buffer + used, sizeof buffer - used)) > 0;)
        used += static_cast<std::size_t>(n);
    ::close(fd);
    return std::string(buffer, used);
}

// The THPeligible line of the mapping that starts at `start` in /proc/self/smaps.
int HugePageEligible(std::uintptr_t start) {
    static char buffer[4 << 20];
    const int fd = ::open("/proc/self/smaps", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    std::size_t used = 0;
    for (ssize_t n; used < sizeof buffer - 1 && (n = ::read(fd, buffer + used, sizeof buffer - 1 - used)) > 0;)
        used += static_cast<std::size_t>(n);
    ::close(fd);
    buffer[used] = 0;
    char head[32];
    std::snprintf(head, sizeof head, "\n%lx-", static_cast<unsigned long>(start));
    const char* at = std::strstr(buffer, head);
    // Every mapping's entry has one such line: the first after its heading is its own.
    const char* line = at ? std::strstr(at, "THPeligible:") : nullptr;
    return line ? std::atoi(line + std::strlen("THPeligible:")) : -1;
}

bool SystemGivesHugePages() {
    const int fd = ::open("/sys/kernel/mm/transparent_hugepage/enabled", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char text[128] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    return n > 0 && std::strstr(text, "[never]") == nullptr;
}

// Made by the password library on its own (shared library, no huge pages), at the
// program's cost: the check through huge pages must give the same answer.
const QString kStored =
    QStringLiteral("$argon2id$v=19$m=19456,t=2,p=1$SIf+wWgX9AjEt51lyFQuOA$/L0akxojfbJjGF46kk2+KSCxLsV0aEVk10gNGb602nM");

TEST(LoginMemory, ACheckOnHugePagesGivesTheLibrarysAnswer) {
    const std::size_t before = HugePageMappingsMade();
    EXPECT_TRUE(VerifyPassword(QStringLiteral("bench-password"), kStored));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("bench-passwore"), kStored));
    EXPECT_EQ(HugePageMappingsMade(), before + 2) << "each check maps its memory for huge pages";
    const QString made = HashPassword(QStringLiteral("otra clave"), kDefaultLoginCost);
    EXPECT_TRUE(VerifyPassword(QStringLiteral("otra clave"), made));
    EXPECT_FALSE(VerifyPassword(QStringLiteral("otra clavf"), made));
}

TEST(LoginMemory, OnlyBigAnonymousMappingsOfTheMarkedThreadAreMovedAndEachIsGivenBackWhole) {
    const std::size_t size = (std::size_t{19} << 20) + 123;  // not a whole number of pages
    {
        const HugePagesForHashing scope;
        const std::size_t made = HugePageMappingsMade();
        const std::string before = Mappings();

        void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        ASSERT_NE(p, MAP_FAILED);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % (std::uintptr_t{2} << 20), 0u);
        EXPECT_EQ(HugePageMappingsMade(), made + 1);
        std::memset(p, 0x5a, size);
        EXPECT_EQ(static_cast<unsigned char*>(p)[size - 1], 0x5a);
        if (SystemGivesHugePages()) EXPECT_EQ(HugePageEligible(reinterpret_cast<std::uintptr_t>(p)), 1);
        ASSERT_EQ(munmap(p, size), 0);
        EXPECT_EQ(Mappings(), before) << "nothing of the cut-off ends stays mapped";

        // Small mappings and another thread's are made as asked.
        void* small = mmap(nullptr, 64 << 10, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(small, MAP_FAILED);
        munmap(small, 64 << 10);
        std::size_t otherThread = 0;
        std::thread([&] {
            void* q = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (q != MAP_FAILED) munmap(q, size);
            otherThread = HugePageMappingsMade();
        }).join();
        EXPECT_EQ(otherThread, 0u);
        EXPECT_EQ(HugePageMappingsMade(), made + 1);
    }

    const std::size_t made = HugePageMappingsMade();
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    munmap(p, size);
    EXPECT_EQ(HugePageMappingsMade(), made) << "outside the scope nothing is moved";
}

}  // namespace
