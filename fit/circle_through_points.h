#pragma once

#include "core/geo_circle.h"
#include "core/geo_point.h"

namespace ZELM {

// The circle through three points: its axis is the line where the two planes bisecting ab and bc meet.
// Coincident or collinear points have no such circle: the result is false and the circle is unchanged.
bool _circleThroughPoints(const _GeoPoint<double>& a, const _GeoPoint<double>& b, const _GeoPoint<double>& c,
                          _GeoCircle<double>& circle);

} // namespace ZELM
