#pragma once

#include "core/geo_circle.h"
#include "core/math_stat.h"
#include "core/scan_line.h"

namespace ZELM {

// Robust circle through one scan line whose points lie in a plane frame: algebraic circle fits of
// every point of a working copy, removing the worst point while the radial spread of the inliers
// exceeds the threshold. minLevel plays no part: every point of the copy is used. A threshold that is
// not greater than 0 falls back to the process-wide hole-fit threshold.
void _robustFitCircle(const _ScanLine<double>& source, _GeoCircle<double>& circle, MathStat<double>& stat,
                      int minLevel, double threshold);

} // namespace ZELM
