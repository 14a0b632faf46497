// Plane in a band: two band selections about given planes, then the robust plane fit.

#include "fit/plane_fit_in_band.h"

#include "core/geo_direction.h"
#include "core/geo_plane_box_vol.h"
#include "errors/rv_exception.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/point_labelling.h"
#include "fit/robust_plane_fit.h"

namespace ZELM {

namespace {

constexpr int kMinBandPoints = 3;
constexpr int kMaxBandMoves = 10;
constexpr int kPreliminaryLevel = 50;
constexpr int kSelectedLevel = 100;

int labelFirstBand(_ScanSet<double>& set, const _GeoPlaneBoxVol<double>& band) {
    int inside = 0;
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        inside += _labelRangeInVolume(line, band, false, 1, kPreliminaryLevel, 1, false);
    });
    return inside;
}

// The band about the plane through p + v; moved to p + (1 - 0.1 k) v while it holds too few points.
void selectFirstBand(_ScanSet<double>& set, const _GeoPoint<double>& p, const MathVector& v,
                     double halfWidth) {
    int inside = labelFirstBand(set, _GeoPlaneBoxVol<double>(_GeoPlane<double>(p + v, v), halfWidth));
    for (int k = 0; inside < kMinBandPoints && k < kMaxBandMoves; ++k) {
        const _GeoPlane<double> moved(p + (1.0 - 0.1 * k) * v, v);
        inside = labelFirstBand(set, _GeoPlaneBoxVol<double>(moved, halfWidth));
    }
}

// Promotes the preliminary points within the band about the plane through p with normal n, widening
// the band while fewer than 3 are promoted.
void selectSecondBand(_ScanSet<double>& set, const _GeoPoint<double>& p, const MathVector& n,
                      double halfWidth) {
    _GeoPlaneBoxVol<double> band(_GeoPlane<double>(p, n), halfWidth);
    unsigned inside = _labelPointsInVolume(set, band, false, kPreliminaryLevel, kSelectedLevel, 1, true);
    for (int enlargements = 0; inside < kMinBandPoints && enlargements < kMaxBandMoves; ++enlargements) {
        halfWidth *= 1.2;
        band.setBandSize(halfWidth);
        inside = _labelPointsInVolume(set, band, false, kPreliminaryLevel, kSelectedLevel, 1, true);
    }
}

} // namespace

_GeoPlane<double> _fitPlaneInBand(_ScanSet<double>& set, const _GeoPoint<double>& p, const MathVector& v,
                                  const MathVector& n, double halfWidth, _GeoPlane<double>& plane,
                                  MathStat<double>& stat) {
    if (v.length() < kZeroTolerance) {
        throw EGeoDegenerateVector();
    }
    if (halfWidth < 0.0) {
        throw EGeoNegativeBandSize();
    }
    selectFirstBand(set, p, v, halfWidth);
    selectSecondBand(set, p, n, halfWidth);
    const FeatLocalPlaneFitThreshold threshold;
    _robustFitPlane(set, plane, stat, kSelectedLevel, threshold.getValue());
    return plane;
}

} // namespace ZELM
