/*
 * Quaternion arithmetic for rotations. rotationAbout builds the unit quaternion of a turn about an
 * axis, operator*= composes two rotations by the Hamilton product, and getRotationMatrix turns the
 * result into a 4x4 matrix. Products are not renormalised, so they can drift from unit length;
 * normalize brings one back.
 */
#include "app/render/quaternion.h"

#include <cmath>

float quaternion::normalize() {
    const float norm = std::sqrt(squaredNorm());
    w /= norm;
    v = {v.x / norm, v.y / norm, v.z / norm};
    return norm;
}

quaternion& quaternion::operator*=(const quaternion& q) {
    // w and v are copied first because w is overwritten before the formula for v reads it.
    const float w1 = w;
    const vector3 v1 = v;
    w = w1 * q.w - v1.dot(q.v);
    v = w1 * q.v + q.w * v1 + v1.cross(q.v);
    return *this;
}

void quaternion::getRotationMatrix(float matrix[16]) const {
    // s = 2/|q|² gives q and any non-zero multiple of it the same matrix; the zero quaternion gets
    // s = 0 and so the identity matrix.
    const float n = squaredNorm();
    fillRotationMatrix(n > 0.0f ? 2.0f / n : 0.0f, matrix);
}

void quaternion::fillRotationMatrix(float s, float m[16]) const {
    const float x = v.x;
    const float y = v.y;
    const float z = v.z;
    m[0] = 1.0f - s * (y * y + z * z);
    m[1] = s * (x * y - w * z);
    m[2] = s * (x * z + w * y);
    m[3] = 0.0f;
    m[4] = s * (x * y + w * z);
    m[5] = 1.0f - s * (x * x + z * z);
    m[6] = s * (y * z - w * x);
    m[7] = 0.0f;
    m[8] = s * (x * z - w * y);
    m[9] = s * (y * z + w * x);
    m[10] = 1.0f - s * (x * x + y * y);
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

quaternion rotationAbout(const vector3& axis, float angle) {
    const float half = angle / 2.0f;
    // The axis is normalised here, so its length does not matter: axis (0,0,2) and angle π give
    // (cos π/2, sin π/2 · (0,0,1)) ≈ (0, (0,0,1)).
    return {std::cos(half), std::sin(half) * axis.normalized()};
}
