// Robust plane fit: least-squares planes from centred moments, with outliers beyond 1.5 sigma set
// aside until 3 sigma of the residuals lies within the threshold.

#include "fit/robust_plane_fit.h"

#include <cmath>

#include "errors/rv_exception.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/moment_sums.h"
#include "fit/plane_normal.h"
#include "fit/point_labelling.h"

namespace ZELM {

namespace {

constexpr int kMaxPlaneIterations = 5;

} // namespace

void _fitPlaneStep(const _ScanSet<double>& set, int minLevel, double threshold, _GeoPlane<double>& plane) {
    _MomentSums sums;
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (point.level >= minLevel && std::fabs(double(point.residual)) < threshold) {
            const MathVector& p = _coordinates(point);
            sums.add(p.x, p.y, p.z);
        }
    });
    if (sums.n < 3) {
        throw EFeatPlaneFitInsufficientData("Plane-fit failed because number of points < 3.");
    }
    const _CentredMoments m = _centre(sums);
    MathVector normal;
    _solvePlaneNormal(m.mxx, m.myy, m.mzz, m.mxy, m.mxz, m.myz, normal);
    plane.setNormal(normal);
    plane.setPoint(_GeoPoint<double>(m.cx, m.cy, m.cz));
}

void _robustFitPlane(_ScanSet<double>& set, _GeoPlane<double>& plane, MathStat<double>& stat, int minLevel,
                     double threshold) {
    double t = _planeFitThresholdOrSystem(threshold);
    for (int iteration = 0; iteration < kMaxPlaneIterations; ++iteration) {
        try {
            _fitPlaneStep(set, minLevel, t, plane);
        } catch (const EFeatPlaneFitInsufficientData&) {
            t *= 2.0;
            continue;
        }
        const double sigma = _computeResiduals(set, minLevel, 3.0 * t, plane, stat);
        // A sigma of -1 means fewer than two residuals within 3 t: no plane, so never success.
        if (sigma >= 0.0 && 3.0 * sigma <= t) {
            _setPointLevel(set, minLevel - 1, minLevel);
            return;
        }
        _markOutliers(set, minLevel, float(1.5 * sigma), minLevel - 1);
    }
    throw EFeatExceededFitThreshold("Plane not found after maximal iterations.");
}

} // namespace ZELM
