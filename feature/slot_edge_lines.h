#pragma once

#include "core/geo_line.h"
#include "core/geo_point.h"
#include "core/math_stat.h"
#include "core/scan_line.h"

namespace ZELM {

// The two straight sides of a slot among its boundary points, as the best pair of parallel lines through
// three consecutive points and the point farthest from them. On success (0) the axis runs midway between
// the refitted sides through the plane of the leftover (end arc) points' centroid, E1[k] and E2[k] are
// the ends of side k on its line, the statistics describe the points within twice the threshold of a
// side, and the line holds only the leftover points (level 1, residual 0). Returns -1 when no pair or
// no leftover point exists; fewer than 3 points raise EFeatSlotEdgeLineNotFound. With a point spacing,
// kSlotSidesOnTwoColumns in place of 0, with everything set as for 0, when a side's points stand in two
// point columns whose jump tilts its line (the points within a column show only the column, and its
// direction is not measured within a column's width over its length): the caller must settle the axis
// where the columns' reaches pin it, or refuse it. With a point spacing the sides' band also narrows to
// what their points' scatter, the spacing along the scan lines (scanLineDirection; unknown, the whole
// spacing) and the width call for.
constexpr int kSlotSidesOnTwoColumns = 1;

int _extractSlotEdgeLines(_ScanLine<double>& line, _GeoLine<double>& axis, MathStat<double>& statistics,
                          _GeoPoint<double>* E1, _GeoPoint<double>* E2, double threshold,
                          double pointSpacing = 0.0, const MathVector& scanLineDirection = MathVector());

} // namespace ZELM
