#pragma once
// What a test may change in the save. The programs install no seams: the save
// then reads one null pointer where a test could act. The tests install them
// (tests/posting/testing/seams.h); the test-only workstation program does so
// for the tests that stop or kill it at a step of its save (--parar-en).
#include <QString>
#include <atomic>

namespace posting {

struct Seams {
    // Called as the file of a save's record is created, before it is locked
    // ("creada"), as the save's COMMIT is about to be sent ("anotada", its
    // order recorded), once it has answered ("confirmada", before the record is
    // forgotten), and once the order is saved, before the operator is told
    // ("grabada"). Null: nothing.
    void (*pasoDeConfirmacion)(const char* paso);
    // The folder of the uncertain orders' files in place of the user's. Null:
    // the user's.
    QString (*carpetaDeInciertas)();
};

// The installed seams, or null.
inline std::atomic<const Seams*> seams{nullptr};

}  // namespace posting
