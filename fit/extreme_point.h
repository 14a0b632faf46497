#pragma once

#include "core/geo_point.h"
#include "core/math_vector.h"
#include "core/scan_line.h"

namespace ZELM {

// The position of the line's point at or above minLevel that lies farthest along the direction (the
// first of equal points). No such point raises EFeatIntersectionPointNotFound.
_GeoPoint<double> _findExtremePoint(const _ScanLine<double>& line, const MathVector& direction, int minLevel);

} // namespace ZELM
