#pragma once

#include "core/geo_plane.h"
#include "core/geo_point.h"
#include "core/scan_line.h"
#include "core/scan_surface.h"

namespace ZELM {

// The two sides of the widest step (at least minGap) between consecutive selected points of every scan
// line: all first sides in frame order, then all second sides in frame order, each at minLevel with
// residual 0. The step runs from a point projected on the first plane to the next one projected on the
// second plane. The selected points' residuals become their distances from the nearer plane; on a line
// with a point beyond the residual limit, each side moves outwards to the nearest selected point within
// the limit. With addLineEnds, every line whose chord ends short of the nominal point's foot adds the
// chord end nearer to the nominal point. The new line belongs to the caller.
_ScanLine<double>* _extractBoundaryPoints(const _ScanSurface<double>& surface,
                                          const _GeoPoint<double>& nominal,
                                          const _GeoPlane<double>& firstPlane,
                                          const _GeoPlane<double>& secondPlane, double minGap,
                                          double residualLimit, int minLevel, bool addLineEnds);

} // namespace ZELM
