#pragma once

// Boundary points of a square slot that lie off the sheet: strays along a tilted view that the boundary
// search took for the last sheet point before the opening.
#include <vector>

#include "core/geo_plane.h"
#include "core/scan_line.h"

namespace ZELM {

// Marks, before the points are projected on the plane, those farther from it than five robust sigmas of
// all the boundary points' distances (never under a micrometre): each gets level 1, so the segment search
// passes it over, and true in the returned flags, one per point, so the outline leaves it out too.
std::vector<bool> _setAsideBoundaryOffSheet(_ScanLine<double>& boundary, const _GeoPlane<double>& plane);

} // namespace ZELM
