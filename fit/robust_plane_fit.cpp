// Robust plane fit: least-squares planes from centred moments, with outliers beyond 1.5 sigma set
// aside until 3 sigma of the residuals lies within the threshold; then strays beyond the kept points
// own noise band set aside and the plane made once more.

#include "fit/robust_plane_fit.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "errors/rv_exception.h"
#include "fit/feat_threshold.h"
#include "fit/noise_band_cut.h"
#include "fit/plane_normal.h"
#include "fit/point_labelling.h"

namespace ZELM {

namespace {

constexpr int kMaxPlaneIterations = 5;

// The outliers of the last plane are set aside on the walk that sums the next step: each point is
// marked before it is offered to the step, as the two passes one after the other would do.
_PlaneStepSums stepAfterOutliers(const _ScanSet<double>& set, int minLevel, double limit,
                                 std::optional<float> outlierLimit) {
    _PlaneStepSums step(minLevel, limit);
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (outlierLimit && point.level >= minLevel && point.residual > *outlierLimit)
            point.level = minLevel - 1;
        step.take(point);
    });
    return step;
}

bool takesFirstStep(const _PlaneStepSums* step, int minLevel, double limit) {
    return step != nullptr && step->minLevel() == minLevel && step->limit() == limit;
}

// The residuals of a plane, whose kept points (within 3 t) show their noise to `band` on the same walk:
// the plane the iterations accept then needs no walk of its own for it. Every point's residual is
// written to the band's room and only the kept ones counted: which points are kept follows no pattern
// a branch could predict.
double residualsShowingNoise(_ScanSet<double>& set, int minLevel, double t, const _GeoPlane<double>& plane,
                             MathStat<double>& stat, _NoiseBandCut& band) {
    band.clear();
    const float kept = float(3.0 * t);
    float* const room = band.room(_fitPointCount(set));
    std::size_t taken = 0;
    double largest = 0.0; // of the kept points' coordinates, as the band takes them
    const double sigma = _computeResidualsThen(
        set, minLevel, 3.0 * t, plane, stat, nullptr, [&](const _FeatScanPoint<double>& point) {
            const bool keeps = (point.level >= minLevel) & (point.residual <= kept);
            room[taken] = std::fabs(point.residual);
            taken += std::size_t(keeps);
            const MathVector& p = _coordinates(point);
            const double place = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
            largest = keeps & (place > largest) ? place : largest;
        });
    band.took(taken, largest);
    return sigma;
}

// The accepted plane's kept points show their noise in `band`; strays beyond it are set aside as the
// iterations set outliers aside, and the plane and statistics are made once more from the rest. When
// they are, the walk of the last residuals also restores the outliers' levels where asked (each point right
// after its residual, as a walk after it would) and true is returned.
bool closeOnNoiseBand(_ScanSet<double>& set, _GeoPlane<double>& plane, MathStat<double>& stat, int minLevel,
                      double t, _NoiseBandCut& band, _OutlierLevels outliers) {
    const float cutoff = band.cutoff();
    if (!(cutoff < float(3.0 * t)))
        return false;
    _planeOfStep(stepAfterOutliers(set, minLevel, t, cutoff), plane);
    if (outliers != _OutlierLevels::Restore) {
        _computeResiduals(set, minLevel, 3.0 * t, plane, stat);
        return false;
    }
    _computeResidualsThen(set, minLevel, 3.0 * t, plane, stat, nullptr,
                          [minLevel](_FeatScanPoint<double>& point) {
                              if (point.level >= minLevel - 1)
                                  point.level = minLevel;
                          });
    return true;
}

} // namespace

void _planeOfStep(const _PlaneStepSums& step, _GeoPlane<double>& plane) {
    if (step.sums().n < 3) {
        throw EFeatPlaneFitInsufficientData("Plane-fit failed because number of points < 3.");
    }
    const _CentredMoments m = _centre(step.sums());
    MathVector normal;
    _solvePlaneNormal(m.mxx, m.myy, m.mzz, m.mxy, m.mxz, m.myz, normal);
    plane.setNormal(normal);
    plane.setPoint(_GeoPoint<double>(m.cx, m.cy, m.cz));
}

void _fitPlaneStep(const _ScanSet<double>& set, int minLevel, double threshold, _GeoPlane<double>& plane) {
    _planeOfStep(stepAfterOutliers(set, minLevel, threshold, std::nullopt), plane);
}

void _robustFitPlane(_ScanSet<double>& set, _GeoPlane<double>& plane, MathStat<double>& stat, int minLevel,
                     double threshold, const _PlaneStepSums* firstStep, _OutlierLevels outliers) {
    double t = _planeFitThresholdOrSystem(threshold);
    std::optional<float> pendingOutliers;
    _NoiseBandCut band;
    for (int iteration = 0; iteration < kMaxPlaneIterations; ++iteration) {
        try {
            if (iteration == 0 && takesFirstStep(firstStep, minLevel, t))
                _planeOfStep(*firstStep, plane);
            else
                _planeOfStep(stepAfterOutliers(set, minLevel, t, pendingOutliers), plane);
            pendingOutliers.reset();
        } catch (const EFeatPlaneFitInsufficientData&) {
            pendingOutliers.reset();
            t *= 2.0;
            continue;
        }
        const double sigma = residualsShowingNoise(set, minLevel, t, plane, stat, band);
        // A sigma of -1 means fewer than two residuals within 3 t: no plane, so never success.
        if (sigma >= 0.0 && 3.0 * sigma <= t) {
            const bool restored = closeOnNoiseBand(set, plane, stat, minLevel, t, band, outliers);
            if (outliers == _OutlierLevels::Restore && !restored)
                _setPointLevel(set, minLevel - 1, minLevel);
            return;
        }
        pendingOutliers = float(1.5 * sigma);
    }
    // The last plane's outliers are set aside as after every failed plane.
    if (pendingOutliers)
        _markOutliers(set, minLevel, *pendingOutliers, minLevel - 1);
    throw EFeatExceededFitThreshold("Plane not found after maximal iterations.");
}

} // namespace ZELM
