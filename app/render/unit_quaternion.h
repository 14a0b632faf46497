#pragma once

#include "app/render/quaternion.h"

// Taken to have norm 1: its matrix never computes the norm.
class unitquaternion : public quaternion {
public:
    using quaternion::quaternion;
    unitquaternion(const quaternion& q) : quaternion(q) {}

    void getRotationMatrix(float matrix[16]) const override;
};
