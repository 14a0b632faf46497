#pragma once

#include "core/math_vector.h"

namespace ZELM {

// Unnormalised plane normal from centred second moments: the row of the adjugate chosen by the largest
// diagonal cofactor, so that one component is exactly 1. Throws EFeatPlaneVectorNoSolution
// "Plane normal vector cannot be solved." when every diagonal cofactor is 0 (or one is not a number).
void _solvePlaneNormal(double mxx, double myy, double mzz, double mxy, double mxz, double myz,
                       MathVector& normal);

} // namespace ZELM
