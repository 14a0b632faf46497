#pragma once

#include <memory>
#include <new>
#include <utility>

#include "fit/bad_allocation.h"

namespace ZELM {

// The new record an extraction returns; a failed allocation carries the system's own text.
template <class Record, class... Args> std::unique_ptr<Record> _newResultRecord(Args&&... args) {
    try {
        return std::make_unique<Record>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        throw BadAllocation();
    }
}

} // namespace ZELM
