// S-type profile check: the middle face found must hold the step's points between the outer faces.
#include "feature/s_type_profile_check.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "errors/rv_exception.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

namespace {

constexpr double kProfileNoiseScales = 5.0;
constexpr double kGaussianScale = 1.4826; // sigma per median |residual|
constexpr long long kLargestOffShare = 4;
// The S-type corner's orientation is given to a tenth of a degree, or not at all.
constexpr double kOrientationAccuracy = 0.1 * 3.14159265358979323846 / 180.0;
constexpr double kOrientationScales = 3.0;

class Offset {
public:
    explicit Offset(const _GeoPlane<double>& plane)
        : n_(plane.getNormal()), c_(n_.dot(_vectorOf(plane.getPoint()))) {}
    double of(const MathVector& p) const { return n_.dot(p) - c_; }

private:
    MathVector n_;
    double c_;
};

double robustScale(std::vector<double>& magnitudes) {
    if (magnitudes.empty())
        return INFINITY;
    const auto middle = magnitudes.begin() + static_cast<std::ptrdiff_t>(magnitudes.size() / 2);
    std::nth_element(magnitudes.begin(), middle, magnitudes.end());
    return kGaussianScale * *middle;
}

} // namespace

void _requireMiddleHoldsStep(const _ScanSet<double>& set, const _STypeStepFaces& faces, double outerBand) {
    const Offset start(faces.start);
    const Offset end(faces.end);
    const Offset middle(faces.middle);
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

} // namespace ZELM
