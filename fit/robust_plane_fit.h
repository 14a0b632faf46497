#pragma once

#include <cmath>

#include "core/geo_plane.h"
#include "core/math_stat.h"
#include "core/scan_set.h"
#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"
#include "fit/moment_sums.h"

namespace ZELM {

// Least-squares plane through the points with level at least minLevel and |residual| strictly below
// the threshold: centroid and the normal of the centred moments. Throws EFeatPlaneFitInsufficientData
// with fewer than 3 such points.
void _fitPlaneStep(const _ScanSet<double>& set, int minLevel, double threshold, _GeoPlane<double>& plane);

// The moment sums of one plane step, taken point by point: a caller that walks the points just before
// a fit (to label them) sums them on the same walk and spares the fit a pass over the points. A point
// is taken as the step takes it, with the level and residual it holds when it is handed over.
class _PlaneStepSums {
public:
    _PlaneStepSums(int minLevel, double limit) : minLevel_(minLevel), limit_(limit) {}

    void take(const _FeatScanPoint<double>& point) {
        const MathVector& p = _coordinates(point);
        sums_.addIf((point.level >= minLevel_) & (std::fabs(double(point.residual)) < limit_), p.x, p.y, p.z);
    }

    // A place the caller knows to be selected: the step takes it without a level or residual to test.
    void add(const MathVector& p) { sums_.add(p.x, p.y, p.z); }

    int minLevel() const { return minLevel_; }
    double limit() const { return limit_; }
    const _MomentSums& sums() const { return sums_; }

private:
    int minLevel_;
    double limit_;
    _MomentSums sums_;
};

// The plane of a step's sums; throws EFeatPlaneFitInsufficientData with fewer than 3 points.
void _planeOfStep(const _PlaneStepSums& step, _GeoPlane<double>& plane);

// What the robust fit leaves in the levels of the points it set aside: raised again to minLevel, or
// left at minLevel - 1 for a caller whose next step sets every level anyway.
enum class _OutlierLevels { Restore, Leave };

// Robust plane fit: up to 5 least-squares planes, each rejecting the points beyond 1.5 sigma of the
// one before, until 3 sigma lies within the threshold. A threshold that is not greater than 0 falls
// back to the process-wide plane-fit threshold. `firstStep`, when given, holds the sums of the first
// step taken by the caller with the same minimum level and _planeFitThresholdOrSystem(threshold) as its
// limit (otherwise it is not used); the result is the same as without it.
void _robustFitPlane(_ScanSet<double>& set, _GeoPlane<double>& plane, MathStat<double>& stat, int minLevel,
                     double threshold, const _PlaneStepSums* firstStep = nullptr,
                     _OutlierLevels outliers = _OutlierLevels::Restore);

} // namespace ZELM
