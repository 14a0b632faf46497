// Boundary points off the rim. A boundary point is the last sheet point before the opening, so the
// points of a sound rim lie within about a point spacing outside it (more across the tilt of a plate),
// with the sheet's noise. Where a dropout took the rim's points from a line, that line's boundary point
// lies millimetres out; a reflection or a stray thrown into the opening gives one inside. A least-squares
// circle hardly moves for a few of them, but the smallest circumscribed circle is set by the outermost
// point and the largest inscribed one by the innermost, whatever the rest say.
#include "feature/rim_stray_points.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geo_circle.h"
#include "errors/rv_exception.h"
#include "fit/circle_fit.h"
#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

namespace {

constexpr int kSetAside = 1;
constexpr double kGaussianScale = 1.4826; // sigma of Gaussian data per median absolute deviation
constexpr double kSigmas = 3.0;
constexpr int kMostRounds = 5;
constexpr unsigned kLeastKept = 5; // below this the spread says nothing

double median(std::vector<double>& values) {
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

double radialDeviation(const _FeatScanPoint<double>& point, const _GeoCircle<double>& circle) {
    const MathVector p = _coordinates(point);
    const MathVector& c = circle.getCenter().getCoordinates();
    return std::hypot(p.x - c.x, p.y - c.y) - circle.getRadius();
}

// One round: the circle of the kept points, the band of their deviations, and the points beyond it.
unsigned setAsideBeyondBand(const _ScanLine<double>& line, int minLevel, double pointSpacing,
                            std::vector<double>& deviations) {
    _GeoCircle<double> circle;
    _fitCircle(line, circle, minLevel, true);
    deviations.clear();
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
        if (point.level >= minLevel)
            deviations.push_back(radialDeviation(point, circle));
    });
    if (deviations.size() < kLeastKept)
        return 0;
    const double middle = median(deviations);
    for (double& deviation : deviations)
        deviation = std::abs(deviation - middle);
    const double band = std::max(kSigmas * kGaussianScale * median(deviations), pointSpacing);
    unsigned count = 0;
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
        if (point.level >= minLevel && std::abs(radialDeviation(point, circle) - middle) > band) {
            point.level = kSetAside;
            ++count;
        }
    });
    return count;
}

} // namespace

unsigned _setAsideRimStrays(const _ScanLine<double>& line, int minLevel, double pointSpacing) {
    std::vector<double> deviations;
    deviations.reserve(line.points.size());
    unsigned total = 0;
    for (int round = 0; round < kMostRounds; ++round) {
        const unsigned added = setAsideBeyondBand(line, minLevel, pointSpacing, deviations);
        if (added == 0)
            break;
        total += added;
    }
    return total;
}

} // namespace ZELM
