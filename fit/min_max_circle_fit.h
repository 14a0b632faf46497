#pragma once

#include "core/geo_circle.h"
#include "core/math_stat.h"
#include "core/scan_line.h"

namespace ZELM {

// The smallest circle that encloses (circumscribing) or the largest circle that leaves outside (inscribed)
// an evenly spread sub-sample of about `sampleCount` of the line's points at or above minLevel, chosen
// among the circles through triples of the sub-sample whose centroid lies near the sub-sample's centroid.
// The line's points are then labelled against the circle (level 1 beyond 1.5 sigma, else 100) and the
// statistics are those of the points at level 100.
void _fitCircleMinMax(const _ScanLine<double>& line, _GeoCircle<double>& circle, MathStat<double>& stat,
                      int minLevel, unsigned sampleCount, bool circumscribing);

} // namespace ZELM
