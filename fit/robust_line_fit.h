#pragma once

#include "core/geo_line.h"
#include "core/math_stat.h"
#include "core/scan_line.h"

namespace ZELM {

// Robust line through one scan line: fits the points with level at least minLevel and removes the
// worst point while fewer than two points lie within the threshold of the line. Works on a copy; the
// scan line is not changed. A threshold that is not greater than 0 falls back to the process-wide
// line-fit threshold.
void _robustFitLine(const _ScanLine<double>& source, _GeoLine<double>& line, MathStat<double>& stat,
                    int minLevel, double threshold);

} // namespace ZELM
