#pragma once

#include "core/geo_line.h"
#include "core/geo_point.h"
#include "core/math_stat.h"
#include "core/scan_line.h"

namespace ZELM::testing {

// The line segments with each window line scored over every selected point of the line in turn.
int referenceExtractLineSegments(_ScanLine<double>& line, unsigned segmentCount, _GeoLine<double>& meanLine,
                                 MathStat<double>& stat, _GeoPoint<double>* segmentStarts,
                                 _GeoPoint<double>* segmentEnds, double threshold, bool neighbourSpacing);

} // namespace ZELM::testing
