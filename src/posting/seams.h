#pragma once
// What a test may change in the save. The programs install no seams: the save
// then reads one null pointer where a test could act. The tests install them
// (tests/posting/testing/seams.h); the test-only workstation program does so
// for the tests that stop or kill it at a step of its save (--parar-en).
#include <atomic>

namespace posting {

struct Seams {
    // Called as a save's COMMIT is about to be sent ("anotada", its order
    // recorded) and once it has answered ("confirmada", before the record is
    // forgotten).
    void (*pasoDeConfirmacion)(const char* paso);
};

// The installed seams, or null.
inline std::atomic<const Seams*> seams{nullptr};

}  // namespace posting
