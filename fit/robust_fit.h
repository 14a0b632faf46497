#pragma once

#include "core/geo_sphere.h"
#include "core/math_stat.h"
#include "core/scan_set.h"

namespace ZELM {

// The text of the singular-data failure of _robustFit; exported with it.
extern __attribute__((visibility("default"))) const char SphereFitSingularityMessage[];

// Robust sphere fit over the points of the set whose level is at least minLevel: algebraic fits of a
// shell of points around the last sphere until the centre stops moving. Writes the points' residuals
// and levels although the set is const. A threshold that is not greater than 0 falls back to the
// process-wide sphere-fit threshold.
__attribute__((visibility("default"))) void _robustFit(const _ScanSet<double>& set,
                                                       _GeoSphere<double>& sphere, MathStat<double>& stat,
                                                       int minLevel, double threshold);

} // namespace ZELM
