// Selection of fit points by volume, ring band, residual, isolation and jumps; levels change in place.
#include "fit/point_labelling.h"

#include <cmath>
#include <optional>
#include <typeinfo>

#include "core/geo_cylinder_open.h"
#include "core/geo_cylinder_open_vol.h"
#include "core/geo_functions.h"
#include "core/geo_plane_box_vol.h"
#include "fit/fit_point_walk.h"
#include "fit/fit_statistics.h"
#include "fit/nearest_later_point.h"

namespace ZELM {

namespace {

// The rule through the volume's virtual test, for volumes of any other type.
bool label(_FeatScanPoint<double>& point, const _GeoBoundingVol<double>& volume, bool outsideTest,
           int minLevel, int passLevel, int failLevel, bool leaveFailing) {
    const _GeoPoint<double>& p = point.position();
    // outsideTest decides which of the volume's two tests counts as passing; _applyLabel then sets
    // the level from that verdict.
    const bool passes = outsideTest ? volume.isOutside(p) : volume.isInside(p);
    return _applyLabel(point, passes, minLevel, passLevel, failLevel, leaveFailing);
}

// Labels the points of `points` (a line or a set) by the rule of the volume's own type where it is one
// whose test is written out, else through its virtual test; one look at the type per walk.
template <class Count, class Points>
Count labelAll(const Points& points, const _GeoBoundingVol<double>& volume, bool outsideTest, int minLevel,
               int passLevel, int failLevel, bool leaveFailing) {
    // Count is unsigned for sets and int for lines, matching the two public return types.
    Count passed = 0;
    auto walk = [&](auto&& rule) {
        _forEachFitPoint(points, [&](_FeatScanPoint<double>& point) { passed += Count(rule(point)); });
    };
    auto walkKnown = [&](const auto& known) {
        walk([&](_FeatScanPoint<double>& point) {
            return _labelPoint(point, known, outsideTest, minLevel, passLevel, failLevel, leaveFailing);
        });
    };
    // typeid matches the exact dynamic type, so a class derived from these two takes the virtual
    // path, and each static_cast is to the exact type.
    if (typeid(volume) == typeid(_GeoPlaneBoxVol<double>))
        walkKnown(static_cast<const _GeoPlaneBoxVol<double>&>(volume));
    else if (typeid(volume) == typeid(_GeoCylinderOpenVol<double>))
        walkKnown(static_cast<const _GeoCylinderOpenVol<double>&>(volume));
    else
        walk([&](_FeatScanPoint<double>& point) {
            return label(point, volume, outsideTest, minLevel, passLevel, failLevel, leaveFailing);
        });
    return passed;
}

double pointDistance(const _ScanPoint<double>* a, const _ScanPoint<double>* b) {
    return _distance(a->getPoint(), b->getPoint());
}

} // namespace

unsigned _labelPointsInVolume(const _ScanSet<double>& set, const _GeoBoundingVol<double>& volume,
                              bool outsideTest, int minLevel, int passLevel, int failLevel,
                              bool leaveFailing) {
    return labelAll<unsigned>(set, volume, outsideTest, minLevel, passLevel, failLevel, leaveFailing);
}

int _labelRangeInVolume(const _ScanLine<double>& line, const _GeoBoundingVol<double>& volume,
                        bool outsideTest, int minLevel, int passLevel, int failLevel, bool leaveFailing) {
    return labelAll<int>(line, volume, outsideTest, minLevel, passLevel, failLevel, leaveFailing);
}

void _labelPointsInCylinder(const _ScanSet<double>& set, const _GeoLine<double>& axis, double innerRadius,
                            double outerRadius, double bandHalfWidth) {
    _labelPointsInCylinderThen(set, axis, innerRadius, outerRadius, bandHalfWidth,
                               [](const _FeatScanPoint<double>&) {});
}

// Points below minLevel keep their level; the set is returned as given, for chaining.
const _ScanSet<double>& _setPointLevel(const _ScanSet<double>& set, int minLevel, int newLevel) {
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (point.level >= minLevel)
            point.level = newLevel;
    });
    return set;
}

void _markOutliers(const _ScanSet<double>& set, int minLevel, float limit, int newLevel) {
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        // The residual is compared as stored, without fabs, so a negative residual is never
        // marked.
        if (point.level >= minLevel && point.residual > limit)
            point.level = newLevel;
    });
}

double _computeResiduals(const _ScanSet<double>& set, int minLevel, double limit,
                         const _GeoPlane<double>& plane, MathStat<double>& stat, int* count) {
    return _computeResidualsThen(set, minLevel, limit, plane, stat, count, [](_FeatScanPoint<double>&) {});
}

void _markIsolatedPoints(const _ScanLine<double>& line, double maxGap, int minLevel, int newLevel) {
    const auto& points = _points(line);
    const std::size_t n = points.size();
    if (n < 3)
        return;
    for (std::size_t i = 0; i < n; ++i) {
        _FeatScanPoint<double>& point = _fitPoint(points[i]);
        if (point.level < minLevel)
            continue;
        // The first point counts as far from its missing previous neighbour, the last from its
        // missing next. Neighbours' levels are not looked at. Example, maxGap 2, gaps 5 then 1:
        // point 0 is marked; point 1 is far from point 0 but near point 2, so it is kept.
        const bool farFromPrevious = i == 0 || pointDistance(points[i - 1], points[i]) > maxGap;
        const bool farFromNext = i + 1 == n || pointDistance(points[i], points[i + 1]) > maxGap;
        if (farFromPrevious && farFromNext)
            point.level = newLevel;
    }
}

void _markJumpPoints(const _ScanLine<double>& line, double maxGap, int minLevel, int newLevel) {
    const auto& points = _points(line);
    const std::size_t n = points.size();
    if (n < 3)
        return;
    std::optional<NearestLaterPoint> nearestLater;
    std::size_t i = 1;
    // i runs from 1 to n - 3, so the first point and the last two never open a jump; with n = 3
    // nothing is checked.
    while (i < n - 2) {
        // Written as !(d > maxGap), so a NaN distance counts as no gap.
        if (_fitPoint(points[i]).level < minLevel || !(pointDistance(points[i], points[i + 1]) > maxGap)) {
            ++i;
            continue;
        }
        // The point nearest to p(i) after it; only a strictly nearer one replaces p(i+1). The search is
        // built at the line's first gap: lines sparser than the gap would otherwise cost their square.
        if (!nearestLater)
            nearestLater.emplace(points);
        const std::size_t k = nearestLater->find(i);
        if (k == i + 1) {
            ++i;
            continue;
        }
        // steps is the number of points strictly between i and k, and length is the path through
        // them from p(i+1) to p(k).
        const std::size_t steps = k - i - 1;
        double length = 0.0;
        for (std::size_t m = i + 1; m < k; ++m)
            length += pointDistance(points[m], points[m + 1]);
        // Example, maxGap 1, k = i + 6: 5 steps with path length 3 average 0.6, below the gap, so
        // nothing is marked. Stretches of 3 steps or fewer are always marked.
        if (steps > 3 && length / steps < maxGap) {
            ++i; // a dense stretch of the surface, not an excursion
            continue;
        }
        // Points between i and k take newLevel whatever their level, and the scan resumes at k.
        for (std::size_t m = i + 1; m < k; ++m)
            _fitPoint(points[m]).level = newLevel;
        i = k;
    }
}

void _markJumpPointsOnSurface(const _ScanSurface<double>& surface, double maxGap, int minLevel,
                              int newLevel) {
    // Each line is handled on its own; no jump is looked for across lines.
    _forEachScanLine(
        surface, [&](const _ScanLine<double>& line) { _markJumpPoints(line, maxGap, minLevel, newLevel); });
}

} // namespace ZELM
