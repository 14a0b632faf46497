#pragma once

#include "core/geo_circle.h"
#include "core/math_stat.h"
#include "core/scan_line.h"

namespace ZELM::testing {

// The min/max circle fit as plainly stated: every balanced triple of the sub-sample is constructed and
// tested against every point. The yardstick of the fast search's equality test and of its benchmark.
void referenceFitCircleMinMax(const _ScanLine<double>& line, _GeoCircle<double>& circle,
                              MathStat<double>& stat, int minLevel, unsigned sampleCount, bool circumscribing);

} // namespace ZELM::testing
