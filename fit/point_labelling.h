#pragma once

#include <cmath>
#include <type_traits>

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
// A level chosen point by point from the point's own data, without a branch: a mispredicted branch per
// point discards the loads of the points after it, and a walk whose labels alternate at random costs
// several times its reading.
inline int _chooseLevel(bool condition, int ifTrue, int ifFalse) {
    const int mask = -int(condition);
    return (ifTrue & mask) | (ifFalse & ~mask);
}

// The labelling rule for one point, given whether the point passes the volume test; returns whether it
// passed (and was selected).
inline bool _applyLabel(_FeatScanPoint<double>& point, bool passes, int minLevel, int passLevel,
                        int failLevel, bool leaveFailing) {
    const bool selected = point.level >= minLevel;
    const bool passed = selected & passes;
    const int failed = _chooseLevel(selected & !leaveFailing, failLevel, point.level);
    point.level = _chooseLevel(passed, passLevel, failed);
    return passed;
}

inline bool _isFinite(const MathVector& p) {
    return std::isfinite(p.x) & std::isfinite(p.y) & std::isfinite(p.z);
}

// The inside tests of the volumes the fits label by most, computed as the volumes compute them but
// without a branch on the data. A volume of any other type is asked itself, without a virtual call.
inline double _distanceFromPlane(const _GeoPlane<double>& plane, const MathVector& p) {
    const MathVector& p0 = _vectorOf(plane.getPoint());
    const MathVector& n = plane.getDirection();
    const MathVector d = p - (p - n * (p - p0).dot(n)); // from the point's projection on the plane
    return d.length();
}

inline bool _isInside(const _GeoPlaneBoxVol<double>& band, const _GeoPoint<double>& point) {
    const MathVector& p = point.getCoordinates();
    return _isFinite(p) & !(_distanceFromPlane(band.getPlane(), p) > band.getBandSize());
}

inline bool _isInside(const _GeoCylinderOpenVol<double>& cylinder, const _GeoPoint<double>& point) {
    const MathVector& p = point.getCoordinates();
    const _GeoLine<double>& axis = cylinder.getCylinder().getAxis();
    const MathVector& p0 = _vectorOf(axis.getPoint());
    const MathVector& u = axis.getDirection();
    const MathVector d = p - (p0 + u * (p - p0).dot(u)); // from the point's projection on the axis
    return _isFinite(p) & (cylinder.getCylinder().getRadius() >= d.length());
}

template <class Volume> bool _isInside(const Volume& volume, const _GeoPoint<double>& point) {
    return volume.Volume::isInside(point);
}

// The outside test of the volumes above is the inside test negated.
template <class Volume> bool _isOutside(const Volume& volume, const _GeoPoint<double>& point) {
    if constexpr (std::is_same_v<Volume, _GeoPlaneBoxVol<double>> ||
                  std::is_same_v<Volume, _GeoCylinderOpenVol<double>>)
        return !_isInside(volume, point);
    else
        return volume.Volume::isOutside(point);
}

// The labelling rule for one point; returns whether it passed. The volume's test is called directly: a
// volume of known type costs no virtual call per point. The test is taken for every point, selected or
// not, so that no branch depends on the data.
template <class Volume>
bool _labelPoint(_FeatScanPoint<double>& point, const Volume& volume, bool outsideTest, int minLevel,
                 int passLevel, int failLevel, bool leaveFailing) {
    const _GeoPoint<double>& p = point.position();
    const bool passes = outsideTest ? _isOutside(volume, p) : _isInside(volume, p);
    return _applyLabel(point, passes, minLevel, passLevel, failLevel, leaveFailing);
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

// The distances of points from a plane, taken one by one, and the statistics of those not greater than a
// limit: the residual walks below, and callers that need the statistics of points whose residuals they do
// not keep.
class _PlaneResiduals {
public:
    _PlaneResiduals(const _GeoPlane<double>& plane, double limit)
        : p0_(_vectorOf(plane.getPoint())), n_(plane.getDirection()), limit_(limit) {}

    // The distance of p from the plane in single precision, counted when within the limit.
    float take(const MathVector& p) {
        // Distance from the projection p - ((p - p0) . n) n, as the plane projection computes it.
        const MathVector d = p - (p - n_ * (p - p0_).dot(n_));
        const float residual = static_cast<float>(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)); // d.length()
        const double r = residual;
        if (r <= limit_) {
            if (counted_ == 0 || r < smallest_)
                smallest_ = r;
            if (counted_ == 0 || r > largest_)
                largest_ = r;
            sum_ += r;
            sumSquares_ += r * r;
            ++counted_;
        }
        return residual;
    }

    // The one-sigma error of the counted distances, the statistics filled from them; -1.0 (statistics
    // untouched) when fewer than 2 were counted. The number counted goes to *count when given.
    double finish(MathStat<double>& stat, int* count) const {
        if (count != nullptr)
            *count = static_cast<int>(counted_);
        if (counted_ < 2)
            return -1.0;
        const double mean = sum_ / counted_;
        const double sigma = _oneSigmaError(sumSquares_, counted_, mean);
        _fillFitStat(stat, counted_, 0.0, largest_, smallest_, mean, sigma, largest_);
        return sigma;
    }

private:
    MathVector p0_;
    MathVector n_;
    double limit_;
    unsigned counted_ = 0;
    double sum_ = 0.0, sumSquares_ = 0.0, smallest_ = 0.0, largest_ = 0.0;
};

// _computeResiduals, handing every point to `before` right ahead of its residual and to `then` right
// after it: a caller whose step just before (a new level) or just after walks the same points, and
// decides each point from its own state alone, takes it on the same walk.
template <class Before, class Then>
double _computeResidualsWith(const _ScanSet<double>& set, int minLevel, double limit,
                             const _GeoPlane<double>& plane, MathStat<double>& stat, int* count,
                             Before&& before, Then&& then) {
    _PlaneResiduals residuals(plane, limit);
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        before(point);
        if (point.level >= minLevel)
            point.residual = residuals.take(_coordinates(point));
        then(point);
    });
    return residuals.finish(stat, count);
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
