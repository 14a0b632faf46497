#pragma once

#include <optional>

#include "core/geo_line.h"
#include "core/geo_point.h"
#include "core/math_matrix.h"
#include "core/math_stat.h"
#include "core/scan_line.h"

namespace ZELM {

// Circle of radius R through the points of level minLevel or more, moved along the slot frame's x axis
// only, from the start centre g. Its statistics are added to those already in `statistics`. Returns 0,
// or -1 (centre and statistics untouched) for fewer than 2 points or none usable.
int _fitSlotEndCircle(const _ScanLine<double>& line, double radius, int minLevel,
                      const _GeoPoint<double>& start, _GeoPoint<double>& centre,
                      MathStat<double>& statistics);

struct SlotEndArcs {
    _GeoPoint<double> centre; // scan coordinates
    double overallLength;
    _GeoPoint<double> arcCentres[2]; // slot frame
};

// The two end arcs of radius R0 among the leftover points of the edge lines, already carried into the
// slot frame `toFrame` (x along the axis, z the sheet normal, the axis point at the origin): the slot
// centre midway between the arc centres and the overall length. Points farther than strayBand from the
// first fit of an arc are set aside before its final fit. Nothing when an arc has no usable point.
std::optional<SlotEndArcs> _fitSlotEndArcs(const _ScanLine<double>& line, const MathMatrix& toFrame,
                                           const _GeoLine<double>& axis, double R0, double strayBand,
                                           MathStat<double>& endStatistics);

} // namespace ZELM
