#pragma once

#include "core/geo_plane.h"
#include "core/scan_surface.h"

namespace ZELM {

// The surface plane an edge run starts from: fitted to the points at one end of every scan line of the
// first surface (fitSide 0: their first points, 1: their last ones), narrowed to the surface most line
// ends lie on where the lines run off it within that end.
_GeoPlane<double> _fitEdgeFirstSurface(const _ScanSurface<double>& first, int fitSide, double dropHeight);

} // namespace ZELM
