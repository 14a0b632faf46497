#pragma once

#include <new>

namespace ZELM {

// The allocation error of the process-wide objects carries this text rather than the library's own.
class BadAllocation : public std::bad_alloc {
public:
    const char* what() const noexcept override { return "bad allocation"; }
};

// Allocates a process-wide object, turning an allocation failure into BadAllocation. The pointer stays
// null on failure, so the next call tries again.
template <class T> T* _createProcessObject(T*& slot) {
    if (slot == nullptr) {
        try {
            slot = new T();
        } catch (const std::bad_alloc&) {
            throw BadAllocation();
        }
    }
    return slot;
}

} // namespace ZELM
