#pragma once

#include "core/math_matrix.h"

namespace ZELM {

// Plain 3x3 forms, used by the fits on their own small systems.
double _cofactor(const double m[3][3], int row, int column);
double _determinant3(const double m[3][3]);

// The same on the 3x3 part of a MathMatrix.
double _cofactor(const MathMatrix& m, int row, int column);
double _determinant3(const MathMatrix& m);

} // namespace ZELM
