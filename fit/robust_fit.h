#pragma once

#include "core/geo_sphere.h"
#include "core/math_stat.h"
#include "core/scan_set.h"
#include "fit/sphere_fit.h"

namespace ZELM {

// The text of the singular-data failure of _robustFit; exported with it.
extern __attribute__((visibility("default"))) const char SphereFitSingularityMessage[];

// Robust sphere fit over the points of the set whose level is at least minLevel: algebraic fits of a
// shell of points around the last sphere until the centre stops moving, then the sphere of least squared
// distances to the points the last of them kept. Writes the points' residuals
// and levels although the set is const. A threshold that is not greater than 0 falls back to the
// process-wide sphere-fit threshold.
__attribute__((visibility("default"))) void _robustFit(const _ScanSet<double>& set,
                                                       _GeoSphere<double>& sphere, MathStat<double>& stat,
                                                       int minLevel, double threshold);

// Adds every point of the line to the sums, in line order (sums built on _sphereFitReference of the set
// the line belongs to give the sums _robustFit takes).
void _addLineToSphereFitSums(const _ScanLine<double>& line, SphereFitSums& sums);

// _robustFit for a caller that has taken the first iteration's walk itself: every point of the set with
// level at least minLevel already has residual 0, and `firstSums` are the sums over those points in
// walking order. The result is that of _robustFit.
void _robustFitWithFirstSums(const _ScanSet<double>& set, _GeoSphere<double>& sphere, MathStat<double>& stat,
                             int minLevel, double threshold, const SphereFitSums& firstSums);

} // namespace ZELM
