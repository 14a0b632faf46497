#pragma once

#include "core/geo_plane.h"
#include "core/geo_point.h"
#include "core/math_stat.h"
#include "core/math_vector.h"
#include "core/scan_set.h"

namespace ZELM {

// Plane near p: points in a band about the plane through p + v with normal v (moved towards p while
// it holds fewer than 3 points), narrowed to a band about the plane through p with normal n (widened
// while it holds fewer than 3), then a robust plane fit of those at level 100 with a local copy of the
// plane-fit threshold. Returns a copy of the fitted plane.
_GeoPlane<double> _fitPlaneInBand(_ScanSet<double>& set, const _GeoPoint<double>& p, const MathVector& v,
                                  const MathVector& n, double halfWidth, _GeoPlane<double>& plane,
                                  MathStat<double>& stat);

} // namespace ZELM
