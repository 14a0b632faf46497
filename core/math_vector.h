#pragma once

#include <cmath>

namespace ZELM {

// Tolerances shared by the math and geometry code; all are multiples of the double epsilon 2^-52.
inline constexpr double kZeroTolerance = 2.220446049250313e-16;          // 2^-52
inline constexpr double kRigidityTolerance = 2.220446049250313e-15;      // 10 x 2^-52
inline constexpr double kNormalisationTolerance = 2.220446049250313e-13; // 1000 x 2^-52

// A 3-vector of doubles, used both as a direction and as a position (micrometres).
class MathVector {
public:
    MathVector() = default;
    MathVector(double x, double y, double z) : x(x), y(y), z(z) {}
    // Unit vector along axis 0, 1 or 2.
    explicit MathVector(int axis);

    MathVector(const MathVector&) = default;
    MathVector& operator=(const MathVector&) = default;

    // 0, 1, 2 give x, y, z; 3 gives the homogeneous 1.0 of a point.
    double operator[](int index) const;
    // Index 3 hands out a shared scratch value reset to 1.0 on every access, so writes through it are lost.
    double& operator[](int index);

    // Inline: the fits take it per point.
    double length() const { return std::sqrt(x * x + y * y + z * z); }
    MathVector& normalize();

    double dot(const MathVector& other) const { return x * other.x + y * other.y + z * other.z; }
    MathVector cross(const MathVector& other) const;
    // Radians in [0, pi].
    double angle(const MathVector& other) const;

    MathVector operator+(const MathVector& other) const { return {x + other.x, y + other.y, z + other.z}; }
    MathVector operator-(const MathVector& other) const { return {x - other.x, y - other.y, z - other.z}; }
    MathVector operator-() const { return {-x, -y, -z}; }
    MathVector& operator*=(double factor);
    MathVector operator*(double factor) const { return {x * factor, y * factor, z * factor}; }
    MathVector& operator/=(double divisor);
    MathVector operator/(double divisor) const;

    bool operator==(const MathVector&) const = default;

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

inline MathVector operator*(double factor, const MathVector& v) {
    return v * factor;
}

} // namespace ZELM
