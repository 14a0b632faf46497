#pragma once

#include "app/render/vector3.h"

// w + v; products are not renormalised.
class quaternion {
public:
    quaternion() = default;
    quaternion(float w, const vector3& v) : w(w), v(v) {}
    quaternion(const quaternion&) = default;
    quaternion& operator=(const quaternion&) = default;
    virtual ~quaternion() = default;

    // Row-major 4x4: element (i, j) at 4i + j.
    virtual void getRotationMatrix(float matrix[16]) const;

    float squaredNorm() const { return w * w + v.dot(v); }
    // Returns the norm it divided by.
    float normalize();
    // Hamilton product, this on the left.
    quaternion& operator*=(const quaternion& q);

    float w = 1.0f;
    vector3 v;

protected:
    void fillRotationMatrix(float s, float matrix[16]) const;
};

// (cos(angle / 2), sin(angle / 2) axis / |axis|), angle in radians.
quaternion rotationAbout(const vector3& axis, float angle);
