#pragma once
// The hook through which tests put faults in the embedded engine's way; the
// test faults library (testing/test_faults.h) installs it. The program installs
// nothing: the engine then reads one pointer per statement, and its file layer
// one flag per read or write.
#include <QString>
#include <atomic>

namespace ado::testing::detail {

struct Hooks {
    bool (*fallaDebida)(const QString& sql, long& nativo, QString& descripcion);
    bool (*lecturaFallida)(const QString& sql, int& codigo);
    bool (*lecturaDeDiscoFallida)(const char* nombre, bool diario);
    int (*escrituraDeDisco)(const char* nombre, bool diario);
};

// The installed hook, or null.
inline std::atomic<const Hooks*> hooks{nullptr};

// Counts one statement when counting is on; returns true when this is the
// statement to fail, with its native number and description.
inline bool FallaDebida(const QString& sql, long& nativo, QString& descripcion) {
    const Hooks* h = hooks.load(std::memory_order_acquire);
    return h && h->fallaDebida(sql, nativo, descripcion);
}

// True (once) when `sql` is the statement the read fault waits for; `codigo` is
// then the result code to fail it with.
inline bool LecturaFallida(const QString& sql, int& codigo) {
    const Hooks* h = hooks.load(std::memory_order_acquire);
    return h && h->lecturaFallida(sql, codigo);
}

// Set while a failing disk is armed: the engine's file layer reads it alone,
// and calls the two below only while it is set (the hook is installed first).
inline std::atomic<bool> discoArmado{false};

// True when this read of the file named `nombre` (a journal with `diario`) is to
// fail as the disk's.
inline bool LecturaDeDiscoFallida(const char* nombre, bool diario) {
    return hooks.load(std::memory_order_acquire)->lecturaDeDiscoFallida(nombre, diario);
}

// Notes a write, sync or truncation of the file named `nombre` (a journal with
// `diario`); the system error it is to fail with, or 0.
inline int EscrituraDeDisco(const char* nombre, bool diario) {
    return hooks.load(std::memory_order_acquire)->escrituraDeDisco(nombre, diario);
}

}  // namespace ado::testing::detail
