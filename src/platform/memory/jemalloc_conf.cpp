// The program's allocator is jemalloc (cmake/Allocator.cmake links it into every
// program of the project but the start-up bench's empty window). jemalloc reads its
// options from this symbol when it starts, before main().
//
// thp:always asks the kernel for transparent huge pages (MADV_HUGEPAGE) on every
// mapping jemalloc makes. A big result (a million rows of a list, about 240 MB of
// small blocks) then costs a page fault every 2 MB instead of every 4 KB; on a
// virtual machine, where a fault is dear (about 10 us here), that was a third of
// the time spent making the rows. Where the system gives no huge pages the option
// does nothing.
//
// narenas:1 keeps every thread on one arena: each arena holds huge pages of its own
// partly used, and with one per processor the list of a million articles was
// resident in 405 MB instead of 377. The program allocates on its main thread nearly
// alone (and each thread keeps a cache of its own), so one arena costs no waiting.
extern "C" {
// NOLINTNEXTLINE: the name is jemalloc's.
const char* malloc_conf = "thp:always,narenas:1";
}
