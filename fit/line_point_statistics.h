#pragma once

#include "core/geo_plane.h"
#include "core/geo_point.h"
#include "core/scan_line.h"
#include "core/scan_surface.h"

namespace ZELM {

// Mean number of points per scan line of two points or more, rounded towards zero: all points when
// minLevel is 0 or less, else those at or above it. 0 when the surface has no such line.
int _meanPointsPerLine(const _ScanSurface<double>& surface, int minLevel);

// The position of the line's point nearest to the plane (the first of equally near points).
// An empty line raises EFeatInsufficientData.
_GeoPoint<double> _nearestPointToPlane(const _ScanLine<double>& line, const _GeoPlane<double>& plane);

} // namespace ZELM
