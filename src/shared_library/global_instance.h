#pragma once
// The program-wide objects of the shared library: each is created by the first
// access and lives until the program ends (or until its slot is emptied).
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

}  // namespace shared_library
