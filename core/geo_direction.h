#pragma once

#include "core/math_matrix.h"

namespace ZELM {

// R v: the rotation of the transform alone, so a translation never reaches a direction.
// Raises EMathSingularMatrix when the rotation is not proper.
MathVector _transformDirection(const MathMatrix& matrix, const MathVector& direction);

// The direction or normal given to a line or plane constructor, as a unit vector: shorter than 2^-52
// (or NaN) raises EGeoDegenerateVector, shorter than 1000 x 2^-52 EMathZeroVector.
MathVector _constructorUnitVector(const MathVector& vector);

// A normalised copy (EMathZeroVector when shorter than 1000 x 2^-52), so a failing setter keeps its old
// value.
MathVector _normalizedCopy(const MathVector& vector);

} // namespace ZELM
