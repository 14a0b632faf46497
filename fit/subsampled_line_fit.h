#pragma once

#include "core/geo_line.h"
#include "core/math_stat.h"
#include "core/scan_line.h"

namespace ZELM {

// Line fit that resists stray points on a profile line: candidate lines through sub-samples of three
// points, each relabelled by its average error and refitted to the whole line; the candidate with the
// smallest average error wins. The points end at minLevel with residual 0; the statistics are those of
// the points at level 1 or more. A line of exactly 2 points is traced on standard output and fitted
// whole.
void _fitLineSubsampled(const _ScanLine<double>& line, _GeoLine<double>& fitted, MathStat<double>& stat,
                        int minLevel);

} // namespace ZELM
