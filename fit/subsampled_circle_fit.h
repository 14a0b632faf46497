#pragma once

#include "core/geo_circle.h"
#include "core/math_stat.h"
#include "core/scan_line.h"

namespace ZELM {

// Circle fits that resist stray points on a boundary line: many candidate circles, each fitted to a small
// sub-sample of the line, judged by the deviations of the whole line; the best one labels the line's
// points (level 100 fits, level 1 rejected) and the statistics are those of the points at level 100.
// Lines of fewer than 4 points are traced on standard output and fitted whole.

// Candidates for two strides with a relabelling by 2 sigma and 0.75 of the average error before each
// refit; a point of the final circle is rejected beyond the best candidate's relabelling limit.
void _fitCircleLSE(const _ScanLine<double>& line, _GeoCircle<double>& circle, MathStat<double>& stat,
                   int minLevel, unsigned sampleSize);

// Candidates for one stride, relabelled by their average error; a point of the final circle is rejected
// beyond three times the best candidate's one-sigma error.
void _fitCircleSubsampled(const _ScanLine<double>& line, _GeoCircle<double>& circle, MathStat<double>& stat,
                          int minLevel, unsigned sampleSize);

} // namespace ZELM
