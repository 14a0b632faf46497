#pragma once

// A pair of parallel sides of a square slot among its boundary points in the sheet plane: found by the
// segment search or from the points' spread, then each side refitted to its own points.
#include <vector>

#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_point.h"
#include "core/math_stat.h"
#include "core/math_vector.h"
#include "core/scan_line.h"

namespace ZELM {

struct SidePair {
    _GeoLine<double> midLine;
    MathStat<double> statistics;
    double separation = 0.0;
    _GeoPlane<double> sidePlane;
};

inline constexpr const char* kSquareSlotNoSegments =
    "SquareSlot-fit: Unable to extract line segments from edge points";

// Points within this many line thresholds of a segment count for it in the segment search.
inline constexpr double kSegmentBandOfThreshold = 3.0;

// One pair of parallel sides among the selected points of the line (the segment search leaves there the
// points off the pair). Raises the slot's segments error where there is none.
void _findSidePair(_ScanLine<double>& fitPoints, const MathVector& planeNormal, double lineThreshold,
                   SidePair& pair);

// The long sides from the points' spread; false where they do not show one.
bool _sidePairFromSpread(const std::vector<_GeoPoint<double>>& points, const MathVector& planeNormal,
                         double lineThreshold, SidePair& pair);

// The statistics the segment search would give the pair.
MathStat<double> _sidePairStatistics(const std::vector<_GeoPoint<double>>& points,
                                     const MathVector& planeNormal, double lineThreshold,
                                     const SidePair& pair);

// Each side of the pair refitted to its own points; raises the slot's segments error where a side has
// too few.
void _refitSidePair(const std::vector<_GeoPoint<double>>& points, const MathVector& planeNormal,
                    double lineThreshold, SidePair& pair);

} // namespace ZELM
