#pragma once

#include <vector>

#include "core/geo_plane.h"
#include "core/scan_line.h"
#include "core/scan_surface.h"

namespace ZELM {

// Walk values of _extractEdgePoints.
inline constexpr int kWalkFromLineEnd = 0;
inline constexpr int kWalkFromLineStart = 1;

// One point per frame with a scan line where the line, walked from its first point (walk 1) or its last
// point (walk 0), leaves the reference plane: the first point at least the edge distance off the plane
// after the walk has come nearer than that, whose next point at the minimum level is off it too (a
// single stray sample is passed over). A line that never leaves, and every line in farthest-point
// mode, gives instead the point farthest from the plane's normal through the walk's starting point, with
// that point's own level, or one below the minimum level when no point of the line came nearer to the
// plane than the edge distance. Any other walk value gives an empty line. The new line belongs to the
// caller. With depthsBeyond, each line whose walk found a drop adds how far off the plane it lies the edge
// distance beyond its edge point, along the plane: whether the drop stands clear of the edge distance.
_ScanLine<double>* _extractEdgePoints(const _ScanSurface<double>& surface, const _GeoPlane<double>& plane,
                                      int walk, double edgeDistance, int minLevel, bool farthestPointMode,
                                      std::vector<double>* depthsBeyond = nullptr);

} // namespace ZELM
