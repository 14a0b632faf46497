#pragma once

#include <cmath>

// Three floats for the trackball's arithmetic, which stays in single precision throughout.
struct vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    static const vector3 Zero;
    static const vector3 X;
    static const vector3 Y;
    static const vector3 Z;

    vector3 operator+(const vector3& b) const { return {x + b.x, y + b.y, z + b.z}; }
    vector3 operator-(const vector3& b) const { return {x - b.x, y - b.y, z - b.z}; }
    vector3 operator*(float s) const { return {s * x, s * y, s * z}; }
    float dot(const vector3& b) const { return x * b.x + y * b.y + z * b.z; }
    vector3 cross(const vector3& b) const {
        return {y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x};
    }
    float length() const { return std::sqrt(dot(*this)); }
    // A zero vector gives NaN components; callers make sure it is not zero.
    vector3 normalized() const {
        const float len = length();
        return {x / len, y / len, z / len};
    }
    // Replaces a vector whose every component is below 1e-7 in absolute value by d.
    void replaceIfNearZero(const vector3& d) {
        constexpr float limit = 1e-7f;
        if (std::fabs(x) < limit && std::fabs(y) < limit && std::fabs(z) < limit) {
            *this = d;
        }
    }
};

inline vector3 operator*(float s, const vector3& v) {
    return v * s;
}

inline const vector3 vector3::Zero{0.0f, 0.0f, 0.0f};
inline const vector3 vector3::X{1.0f, 0.0f, 0.0f};
inline const vector3 vector3::Y{0.0f, 1.0f, 0.0f};
inline const vector3 vector3::Z{0.0f, 0.0f, 1.0f};
