/*
 * Passes a fixed factor of 2 to the shared matrix fill, taking the norm as one.
 */
#include "app/render/unit_quaternion.h"

void unitquaternion::getRotationMatrix(float matrix[16]) const {
    fillRotationMatrix(2.0f, matrix);
}
