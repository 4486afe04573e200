#pragma once
// The program-wide objects of the shared library: each is created by the first
// access and lives until the program ends; tests drop it to start afresh.
#include <memory>

namespace shared_library {

template <class T>
std::unique_ptr<T>& GlobalSlot() {
    static std::unique_ptr<T> instance;
    return instance;
}

template <class T>
T& GlobalInstance() {
    std::unique_ptr<T>& slot = GlobalSlot<T>();
    if (!slot) slot = std::make_unique<T>();
    return *slot;
}

template <class T>
void ResetGlobal() {
    GlobalSlot<T>().reset();
}

}  // namespace shared_library
