// Boundary points off the rim. A boundary point is the last sheet point before the opening, so the
// points of a sound rim lie within about a point spacing outside it (more across the tilt of a plate),
// with the sheet's noise. Where a dropout took the rim's points from a line, that line's boundary point
// lies millimetres out, and a dropout away from the opening gives a gap of the sheet's own whose sides
// are boundary points too; a reflection or a stray thrown into the opening gives one inside. The
// smallest circumscribed circle is set by the outermost point and the largest inscribed one by the
// innermost, whatever the rest say, and many of them pull a least-squares circle.
#include "feature/rim_stray_points.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geo_circle.h"
#include "core/math_median.h"
#include "core/math_stat.h"
#include "errors/rv_exception.h"
#include "fit/circle_fit.h"
#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"
#include "fit/min_max_circle_fit.h"

namespace ZELM {

namespace {

constexpr int kSetAside = 1;
constexpr double kGaussianScale = 1.4826; // sigma of Gaussian data per median absolute deviation
constexpr double kSigmas = 3.0;
constexpr int kMostRounds = 5;
constexpr unsigned kLeastKept = 5; // below this the spread says nothing
constexpr unsigned kReferenceSamples = 100;

double radialDeviation(const _FeatScanPoint<double>& point, const _GeoCircle<double>& circle) {
    const MathVector p = _coordinates(point);
    const MathVector& c = circle.getCenter().getCoordinates();
    return std::hypot(p.x - c.x, p.y - c.y) - circle.getRadius();
}

// The largest circle inside the boundary points: a point far outside (a dropout's, or a gap of the
// sheet's own away from the opening) cannot move it, where it pulls a least-squares circle by as much as
// the rim's spread. The fit relabels every point of the line; their levels are kept.
bool inscribedCircle(const _ScanLine<double>& line, int minLevel, _GeoCircle<double>& circle) {
    std::vector<int> levels;
    levels.reserve(line.points.size());
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) { levels.push_back(point.level); });
    bool found = true;
    try {
        MathStat<double> statistics;
        _fitCircleMinMax(line, circle, statistics, minLevel, kReferenceSamples, false);
    } catch (const EFeatException&) {
        found = false;
    }
    std::size_t k = 0;
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) { point.level = levels[k++]; });
    return found;
}

// The spread of the kept points about a circle: the median of their radial deviations and the median
// absolute deviation from it.
struct Spread {
    double middle = 0.0;
    double medianAbsolute = 0.0;
};

Spread spreadAbout(const _ScanLine<double>& line, int minLevel, const _GeoCircle<double>& circle,
                   std::vector<double>& deviations) {
    deviations.clear();
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
        if (point.level >= minLevel)
            deviations.push_back(radialDeviation(point, circle));
    });
    Spread spread;
    spread.middle = _median(deviations);
    for (double& deviation : deviations)
        deviation = std::abs(deviation - spread.middle);
    spread.medianAbsolute = _median(deviations);
    return spread;
}

// The least-squares circle, unless the largest inscribed one leaves the points a narrower spread: strays
// inside the opening pull the inscribed circle and those outside the least-squares one, and the circle
// that follows the rim is the one the rim's points (most of them) lie close about.
bool rimCircle(const _ScanLine<double>& line, int minLevel, _GeoCircle<double>& circle, Spread& spread,
               std::vector<double>& deviations) {
    bool found = true;
    try {
        _fitCircle(line, circle, minLevel, true);
        spread = spreadAbout(line, minLevel, circle, deviations);
    } catch (const EFeatException&) {
        found = false;
    }
    _GeoCircle<double> inscribed;
    if (inscribedCircle(line, minLevel, inscribed)) {
        const Spread about = spreadAbout(line, minLevel, inscribed, deviations);
        if (!found || about.medianAbsolute < spread.medianAbsolute) {
            circle = inscribed;
            spread = about;
            found = true;
        }
    }
    return found;
}

// One round: the rim's circle of the kept points, the band of their deviations, and the points beyond it.
unsigned setAsideBeyondBand(const _ScanLine<double>& line, int minLevel, double pointSpacing,
                            std::vector<double>& deviations) {
    unsigned kept = 0;
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) { kept += point.level >= minLevel; });
    _GeoCircle<double> circle;
    Spread spread;
    if (kept < kLeastKept || !rimCircle(line, minLevel, circle, spread, deviations))
        return 0;
    const double band = std::max(kSigmas * kGaussianScale * spread.medianAbsolute, pointSpacing);
    unsigned count = 0;
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
        if (point.level >= minLevel && std::abs(radialDeviation(point, circle) - spread.middle) > band) {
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
