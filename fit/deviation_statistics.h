#pragma once

#include "core/geo_point.h"
#include "core/math_stat.h"
#include "core/math_vector.h"
#include "core/projection_functor.h"
#include "core/scan_line.h"

namespace ZELM {

// Deviation statistics of one scan line against a fitted shape: d is each point's distance from the
// point that the functor projects it to, minus offset (the radius for circles, 0 for lines), so d is
// signed. Fewer than 2 points with level >= minLevel leave the statistics unchanged.
void _computeDeviationStats(const _ScanLine<double>& line, int minLevel, double offset,
                            const _GeoPoint<double>& entityPoint, const MathVector& entityVector,
                            const ProjectionFunctor& project, MathStat<double>& stat);

// Projections for the deviation statistics: a circle measures from its centre, a line from the foot
// of the perpendicular (EGeoDegenerateVector for a direction shorter than 2^-52).
_GeoPoint<double> _projectOnCircle(const _GeoPoint<double>& centre, const MathVector& normal,
                                   const _GeoPoint<double>& point);
_GeoPoint<double> _projectOnLine(const _GeoPoint<double>& linePoint, const MathVector& direction,
                                 const _GeoPoint<double>& point);

} // namespace ZELM
