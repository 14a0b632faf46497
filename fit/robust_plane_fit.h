#pragma once

#include "core/geo_plane.h"
#include "core/math_stat.h"
#include "core/scan_set.h"

namespace ZELM {

// Least-squares plane through the points with level at least minLevel and |residual| strictly below
// the threshold: centroid and the normal of the centred moments. Throws EFeatPlaneFitInsufficientData
// with fewer than 3 such points.
void _fitPlaneStep(const _ScanSet<double>& set, int minLevel, double threshold, _GeoPlane<double>& plane);

// Robust plane fit: up to 5 least-squares planes, each rejecting the points beyond 1.5 sigma of the
// one before, until 3 sigma lies within the threshold. A threshold that is not greater than 0 falls
// back to the process-wide plane-fit threshold.
void _robustFitPlane(_ScanSet<double>& set, _GeoPlane<double>& plane, MathStat<double>& stat, int minLevel,
                     double threshold);

} // namespace ZELM
