#pragma once

#include <cmath>

#include "core/geo_bounding_vol.h"
#include "core/geo_cylinder_open.h"
#include "core/geo_cylinder_open_vol.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_plane_box_vol.h"
#include "core/math_stat.h"
#include "core/scan_line.h"
#include "core/scan_set.h"
#include "core/scan_surface.h"
#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"
#include "fit/fit_statistics.h"

namespace ZELM {

// Among the points with level >= minLevel, those that pass the volume test (inside, or outside when
// outsideTest is set) get passLevel, the others failLevel unless leaveFailing is set. Returns the number
// that passed.
unsigned _labelPointsInVolume(const _ScanSet<double>& set, const _GeoBoundingVol<double>& volume,
                              bool outsideTest, int minLevel, int passLevel, int failLevel,
                              bool leaveFailing);
// The labelling rule for one point; returns whether it passed. The volume's own test is called directly:
// a volume of known type costs no virtual call per point.
template <class Volume>
bool _labelPoint(_FeatScanPoint<double>& point, const Volume& volume, bool outsideTest, int minLevel,
                 int passLevel, int failLevel, bool leaveFailing) {
    if (point.level < minLevel)
        return false;
    const _GeoPoint<double>& p = point.position();
    if (outsideTest ? volume.Volume::isOutside(p) : volume.Volume::isInside(p)) {
        point.level = passLevel;
        return true;
    }
    if (!leaveFailing)
        point.level = failLevel;
    return false;
}

// _labelPointsInVolume, handing every point (labelled or not) to `then` right after its rule: a caller
// whose next step walks the same points (summing a fit) takes it on the same walk.
template <class Volume, class Then>
unsigned _labelPointsInVolumeThen(const _ScanSet<double>& set, const Volume& volume, bool outsideTest,
                                  int minLevel, int passLevel, int failLevel, bool leaveFailing,
                                  Then&& then) {
    unsigned passed = 0;
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (_labelPoint(point, volume, outsideTest, minLevel, passLevel, failLevel, leaveFailing))
            ++passed;
        then(point);
    });
    return passed;
}

int _labelRangeInVolume(const _ScanLine<double>& line, const _GeoBoundingVol<double>& volume,
                        bool outsideTest, int minLevel, int passLevel, int failLevel, bool leaveFailing);

// Ring band about an axis: points between the radii (and within the band about the plane through the
// axis point, when bandHalfWidth > 0) end at 100, those within the inner radius at 1, others at 0.
void _labelPointsInCylinder(const _ScanSet<double>& set, const _GeoLine<double>& axis, double innerRadius,
                            double outerRadius, double bandHalfWidth);

// _labelPointsInCylinder, handing every point to `then` right after its rules. The band, the outer and
// the inner rule each read only the point's own level, so they take every point in turn on one walk.
template <class Then>
void _labelPointsInCylinderThen(const _ScanSet<double>& set, const _GeoLine<double>& axis, double innerRadius,
                                double outerRadius, double bandHalfWidth, Then&& then) {
    // The volumes are built before any level changes, so a bad argument changes nothing.
    const _GeoLine<double> unitAxis(axis.getPoint(), axis.getDirection());
    const _GeoCylinderOpenVol<double> inner(_GeoCylinderOpen<double>(unitAxis, innerRadius));
    const _GeoCylinderOpenVol<double> outer(_GeoCylinderOpen<double>(unitAxis, outerRadius));
    auto walk = [&](auto&& bandRule) {
        _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
            bandRule(point);
            _labelPoint(point, outer, false, 1, 100, 0, false);
            _labelPoint(point, inner, true, 1, 100, 1, false);
            then(point);
        });
    };
    if (bandHalfWidth > 0.0) {
        const _GeoPlaneBoxVol<double> band(_GeoPlane<double>(unitAxis.getPoint(), unitAxis.getDirection()),
                                           bandHalfWidth);
        walk([&](_FeatScanPoint<double>& point) { _labelPoint(point, band, false, 1, 100, 0, false); });
    } else {
        walk([](_FeatScanPoint<double>&) {});
    }
}

// Every point at or above minLevel gets newLevel.
const _ScanSet<double>& _setPointLevel(const _ScanSet<double>& set, int minLevel, int newLevel);

// Every point at or above minLevel whose residual is greater than the limit gets newLevel.
void _markOutliers(const _ScanSet<double>& set, int minLevel, float limit, int newLevel);

// Stores every selected point's distance from the plane as its residual and fills the statistics from
// those not greater than the limit. Returns their one-sigma error, or -1.0 (statistics untouched) when
// fewer than 2 count. The number counted goes to *count when given.
double _computeResiduals(const _ScanSet<double>& set, int minLevel, double limit,
                         const _GeoPlane<double>& plane, MathStat<double>& stat, int* count = nullptr);

// _computeResiduals, handing every point to `before` right ahead of its residual and to `then` right
// after it: a caller whose step just before (a new level) or just after walks the same points, and
// decides each point from its own state alone, takes it on the same walk.
template <class Before, class Then>
double _computeResidualsWith(const _ScanSet<double>& set, int minLevel, double limit,
                             const _GeoPlane<double>& plane, MathStat<double>& stat, int* count,
                             Before&& before, Then&& then) {
    const MathVector p0 = _vectorOf(plane.getPoint());
    const MathVector n = plane.getDirection();
    unsigned counted = 0;
    double sum = 0.0, sumSquares = 0.0, smallest = 0.0, largest = 0.0;
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        before(point);
        if (point.level >= minLevel) {
            // Distance from the projection p - ((p - p0) . n) n, as the plane projection computes it.
            const MathVector& p = _coordinates(point);
            const MathVector d = p - (p - n * (p - p0).dot(n));
            point.residual = static_cast<float>(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)); // d.length()
            const double r = point.residual;
            if (r <= limit) {
                if (counted == 0 || r < smallest)
                    smallest = r;
                if (counted == 0 || r > largest)
                    largest = r;
                sum += r;
                sumSquares += r * r;
                ++counted;
            }
        }
        then(point);
    });
    if (count != nullptr)
        *count = static_cast<int>(counted);
    if (counted < 2)
        return -1.0;
    const double mean = sum / counted;
    const double sigma = _oneSigmaError(sumSquares, counted, mean);
    _fillFitStat(stat, counted, 0.0, largest, smallest, mean, sigma, largest);
    return sigma;
}

// _computeResidualsWith, nothing ahead of the residual.
template <class Then>
double _computeResidualsThen(const _ScanSet<double>& set, int minLevel, double limit,
                             const _GeoPlane<double>& plane, MathStat<double>& stat, int* count,
                             Then&& then) {
    return _computeResidualsWith(
        set, minLevel, limit, plane, stat, count, [](_FeatScanPoint<double>&) {}, then);
}

// Points farther than maxGap from each of their neighbours in the line get newLevel.
void _markIsolatedPoints(const _ScanLine<double>& line, double maxGap, int minLevel, int newLevel);

// Points of a short excursion after which the profile returns close to where it left get newLevel.
void _markJumpPoints(const _ScanLine<double>& line, double maxGap, int minLevel, int newLevel);
void _markJumpPointsOnSurface(const _ScanSurface<double>& surface, double maxGap, int minLevel, int newLevel);

} // namespace ZELM
