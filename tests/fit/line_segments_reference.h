#pragma once

#include "core/geo_line.h"
#include "core/geo_point.h"
#include "core/math_stat.h"
#include "core/scan_line.h"

namespace ZELM::testing {

// The line segments by their rule, step by step, every window line scored by measuring its distance to
// every selected point of the line: the yardstick of the window scores' shortcuts.
int referenceExtractLineSegments(_ScanLine<double>& line, unsigned segmentCount, _GeoLine<double>& meanLine,
                                 MathStat<double>& stat, _GeoPoint<double>* segmentStarts,
                                 _GeoPoint<double>* segmentEnds, double threshold, bool neighbourSpacing);

} // namespace ZELM::testing
