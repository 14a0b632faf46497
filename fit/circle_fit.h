#pragma once

#include "core/geo_circle.h"
#include "core/scan_line.h"

namespace ZELM {

// Algebraic circle x^2 + y^2 + D x + E y + F = 0 through the points of a line that lies in the x-y plane
// of its frame (see _projectToPlaneFrame). Coordinates are scaled to millimetres for the normal equations.
// Takes every point when useLevels is false, else those with level >= minLevel. The circle's centre,
// normal and radius are set together and only on success. Returns the circle.
_GeoCircle<double> _fitCircle(const _ScanLine<double>& line, _GeoCircle<double>& circle, int minLevel,
                              bool useLevels);

} // namespace ZELM
