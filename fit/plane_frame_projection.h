#pragma once

#include "core/geo_point.h"
#include "core/math_matrix.h"
#include "core/math_vector.h"
#include "core/scan_line.h"

namespace ZELM {

// Projects every point of the line onto the plane through the origin with normal zAxis and rewrites it
// in the frame (origin, zAxis, xzVector), so that the line lies in the frame's x-y plane. The mean of
// the points' distances from the plane goes to meanDistance (0 for an empty line). Returns the frame
// transform.
MathMatrix _projectToPlaneFrame(const _ScanLine<double>& line, const _GeoPoint<double>& origin,
                                const MathVector& zAxis, const MathVector& xzVector, double& meanDistance);

} // namespace ZELM
