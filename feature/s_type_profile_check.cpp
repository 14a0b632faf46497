// S-type profile checks: the faces found must hold the scan's points, the middle face the step's points
// between the outer faces, and their noise must set the corner's orientation.
#include "feature/s_type_profile_check.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "errors/rv_exception.h"
#include "feature/plane_offset.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

namespace {

// Share of the points within the line threshold of one of the three faces found, below which they are
// not the faces of the scan. Right results leave only the outliers off (over 99.7% on at 0.2%
// outliers); faces taken from line ends beyond the step left some 60% on.
constexpr double kLeastShareOnFaces = 0.75;
constexpr double kProfileNoiseScales = 5.0;
constexpr double kGaussianScale = 1.4826; // sigma per median |residual|
constexpr long long kLargestOffShare = 4;
// The S-type corner's orientation is given to a tenth of a degree, or not at all.
constexpr double kOrientationAccuracy = 0.1 * 3.14159265358979323846 / 180.0;
constexpr double kOrientationScales = 3.0;

double robustScale(std::vector<double>& magnitudes) {
    if (magnitudes.empty())
        return INFINITY;
    const auto middle = magnitudes.begin() + static_cast<std::ptrdiff_t>(magnitudes.size() / 2);
    std::nth_element(magnitudes.begin(), middle, magnitudes.end());
    return kGaussianScale * *middle;
}

} // namespace

void _requireMiddleHoldsStep(const _ScanSet<double>& set, const _STypeStepFaces& faces, double outerBand) {
    const _PlaneOffset start(faces.start);
    const _PlaneOffset end(faces.end);
    const _PlaneOffset middle(faces.middle);
    const auto inCorner = [&](const MathVector& p) {
        return faces.startFillet.contains(p) || faces.endFillet.contains(p);
    };
    std::vector<double> startResiduals;
    std::vector<double> endResiduals;
    double largest = 0.0;
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        const MathVector& p = _coordinates(point);
        largest = std::max({largest, std::abs(p.x), std::abs(p.y), std::abs(p.z)});
        if (inCorner(p))
            return;
        const double s = std::abs(start.of(p));
        const double e = std::abs(end.of(p));
        const double m = std::abs(middle.of(p));
        if (s <= outerBand && s <= e && s <= m)
            startResiduals.push_back(s);
        else if (e <= outerBand && e <= s && e <= m)
            endResiduals.push_back(e);
    });
    // Residuals within the rounding of the coordinates are no noise.
    const double band =
        std::max(kProfileNoiseScales * std::min(robustScale(startResiduals), robustScale(endResiduals)),
                 0x1p-30 * largest);
    long long on = 0;
    long long off = 0;
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        const MathVector& p = _coordinates(point);
        const double s = start.of(p);
        const double e = end.of(p);
        if (!(s * e < 0.0) || std::abs(s) <= band || std::abs(e) <= band)
            return;
        const double fromFace = faces.startFillet.contains(p) ? faces.startFillet.offArc(p)
                                : faces.endFillet.contains(p) ? faces.endFillet.offArc(p)
                                                              : std::abs(middle.of(p));
        if (fromFace <= band)
            ++on;
        else
            ++off;
    });
    if (on == 0 || off * kLargestOffShare > on + off)
        throw EFeatFeatureNotFound(
            "STypeCorner-fit: The middle face found leaves the points between the outer faces off it");
}

double _tiltUncertainty(const _ScanSet<double>& set, int minLevel, const _GeoPlane<double>& face,
                        const MathVector& axis, double sigma) {
    const MathVector across = face.getNormal().cross(axis).normalize();
    double reference = 0.0;
    double sum = 0.0;
    double sumSquares = 0.0;
    long long n = 0;
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        if (point.level < minLevel)
            return;
        const double u = across.dot(_coordinates(point));
        if (n == 0)
            reference = u;
        sum += u - reference;
        sumSquares += (u - reference) * (u - reference);
        ++n;
    });
    const double spread = n >= 3 ? sumSquares - sum * sum / static_cast<double>(n) : 0.0;
    return spread > 0.0 ? sigma / std::sqrt(spread) : INFINITY;
}

void _requireOrientationSet(double outerTilt, double middleTilt) {
    const double uncertainty = 0.5 * std::sqrt(outerTilt * outerTilt + middleTilt * middleTilt);
    if (!(kOrientationScales * uncertainty <= kOrientationAccuracy))
        throw EFeatFeatureNotFound("STypeCorner-fit: The faces found are too narrow for their noise to set "
                                   "the corner's orientation");
}

void _requireFacesHoldTheScan(const _ScanSet<double>& set, const _GeoPlane<double>& start,
                              const _GeoPlane<double>& end, const _GeoPlane<double>& middle,
                              double lineThreshold) {
    const _PlaneOffset offsetStart(start);
    const _PlaneOffset offsetEnd(end);
    const _PlaneOffset offsetMiddle(middle);
    long long on = 0;
    long long all = 0;
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        const MathVector& p = _coordinates(point);
        const double nearest =
            std::min({std::abs(offsetStart.of(p)), std::abs(offsetEnd.of(p)), std::abs(offsetMiddle.of(p))});
        ++all;
        if (nearest <= lineThreshold)
            ++on;
    });
    if (!(static_cast<double>(on) >= kLeastShareOnFaces * static_cast<double>(all)))
        throw EFeatFeatureNotFound(
            "STypeCorner-fit: The faces found leave more than a quarter of the points off the profile");
}

} // namespace ZELM
