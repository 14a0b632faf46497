/*
 * Implements the out-of-line MathVector operations: indexing by axis, normalisation, cross
 * product, angle and scaling. Every index goes through checkedAxis, which throws std::out_of_range
 * outside 0..last. Degenerate input, such as a near-zero length or a zero or NaN divisor, throws
 * an exception instead of yielding NaN.
 */
#include "core/math_vector.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "errors/rv_exception.h"

namespace ZELM {

namespace {

int checkedAxis(int index, int last) {
    if (index < 0 || index > last) {
        throw std::out_of_range("Axis Index");
    }
    return index;
}

} // namespace

// Only 0 to 2 are accepted; the other two components keep their 0.0 defaults, so MathVector(1) is
// (0, 1, 0).
MathVector::MathVector(int axis) {
    (*this)[checkedAxis(axis, 2)] = 1.0;
}

double MathVector::operator[](int index) const {
    switch (checkedAxis(index, 3)) {
    case 0:
        return x;
    case 1:
        return y;
    case 2:
        return z;
    default:
        return 1.0;
    }
}

double& MathVector::operator[](int index) {
    // One per thread, so a write through it on one thread cannot leak into another's read.
    thread_local double homogeneous = 1.0;
    switch (checkedAxis(index, 3)) {
    case 0:
        return x;
    case 1:
        return y;
    case 2:
        return z;
    default:
        homogeneous = 1.0;
        return homogeneous;
    }
}

MathVector& MathVector::normalize() {
    const double len = length();
    // The negated comparison rejects lengths below 1000 x 2^-52 as well as NaN.
    if (!(len >= kNormalisationTolerance)) {
        throw EMathZeroVector();
    }
    x /= len;
    y /= len;
    z /= len;
    return *this;
}

MathVector MathVector::cross(const MathVector& o) const {
    return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
}

double MathVector::angle(const MathVector& other) const {
    const double p = other.length() * length();
    if (!(p >= kZeroTolerance)) {
        throw EMathZeroVector();
    }
    const double d = dot(other);
    // Rounding can make |d| exceed p for parallel vectors, and acos would then give NaN. Since p
    // is positive here, the sign of d picks 0 or pi.
    if (std::abs(d) > p) {
        return d * p >= 0.0 ? 0.0 : std::numbers::pi;
    }
    return std::acos(d / p);
}

MathVector& MathVector::operator*=(double factor) {
    x *= factor;
    y *= factor;
    z *= factor;
    return *this;
}

MathVector& MathVector::operator/=(double divisor) {
    if (divisor == 0.0 || std::isnan(divisor)) {
        throw EMathDivisionByZero();
    }
    x /= divisor;
    y /= divisor;
    z /= divisor;
    return *this;
}

MathVector MathVector::operator/(double divisor) const {
    MathVector result(*this);
    result /= divisor;
    return result;
}

} // namespace ZELM
