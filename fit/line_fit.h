#pragma once

#include "core/geo_line.h"
#include "core/scan_line.h"
#include "fit/fit_point_walk.h"
#include "fit/moment_sums.h"

namespace ZELM {

// Least-squares line through the points of [first, end) with level >= minLevel: the point is the
// centroid (set before the direction is solved), the direction the adjugate row of the inertia matrix
// with the largest diagonal cofactor. Returns the line.
_GeoLine<double> _fitLine(_PointIterator first, _PointIterator end, int minLevel, _GeoLine<double>& line);

// Least-squares line of points whose moment sums were taken of their coordinates minus origin (at least
// 2 points): as _fitLine, the point the centroid and the direction from the centred moments. Raises
// EFeatLineFitFailed when the moments give no direction.
_GeoLine<double> _fitLineToMoments(const _MomentSums& sums, const MathVector& origin);

// Line through [first, end) of a scan line with one outlier pass: points beyond the threshold are set to
// level -1 for the refit and restored to minLevel afterwards. Returns 0, or -1 when no more than 2 inliers
// remain.
int _fitLineInRange(const _ScanLine<double>& scanLine, _PointIterator first, _PointIterator end, int minLevel,
                    double threshold, _GeoLine<double>& line);

} // namespace ZELM
