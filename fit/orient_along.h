#pragma once

#include "core/math_vector.h"

namespace ZELM {

// v, or -v when it points against the reference; a zero reference leaves v as it is.
inline MathVector _orientAlong(const MathVector& v, const MathVector& reference) {
    if (reference.length() == 0.0 || v.dot(reference) >= 0.0)
        return v;
    return -v;
}

} // namespace ZELM
