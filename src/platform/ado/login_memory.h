#pragma once
// The working memory of a password hash on huge pages.
//
// An Argon2id check fills 19 MiB that the password library maps for each call.
// Taken in 4 KB pages that is about 4,900 page faults, which on a virtual machine
// cost more than the hash itself (about 35 ms of a 50 ms check at start-up here);
// as transparent huge pages it is ten. The library maps that memory itself, so the
// programs are linked with the library's mmap calls routed through this file
// (the linker's --wrap=mmap, see this folder's CMakeLists.txt).
#include <cstddef>

namespace ado::sqlite {

// While one lives on a thread, each anonymous mapping of 2 MB or more that code
// linked into the program (the password library) asks for on that thread is
// placed on a 2 MB boundary and marked for transparent huge pages. Any other
// mapping, and every mapping on other threads, is made as asked. Where the system
// gives no huge pages the memory is ordinary memory.
class HugePagesForHashing {
public:
    HugePagesForHashing();
    ~HugePagesForHashing();
    HugePagesForHashing(const HugePagesForHashing&) = delete;
    HugePagesForHashing& operator=(const HugePagesForHashing&) = delete;

private:
    bool before_;
};

// The mappings placed for huge pages on this thread so far (tests).
std::size_t HugePageMappingsMade();

}  // namespace ado::sqlite
