// The circle inscribed in a hexagon touches its sides at their midpoints; the points near the three
// lines through the centre and the midpoints start the circle, and those off its rim are set aside.
#include "feature/hex_hole_apothem_points.h"

#include <algorithm>
#include <cmath>

#include "core/geo_functions.h"
#include "core/math_matrix.h"
#include "feature/hex_hole_hexagon_fit.h"
#include "fit/feat_scan_line.h"
#include "fit/new_fit_point.h"

namespace ZELM {

namespace {

constexpr unsigned kEnoughApothemPoints = 6;
constexpr int kCorridorRounds = 3;

// Every point of the line (whatever its level) strictly closer than halfWidth to the axis and within the
// ring about the first circle.
void appendPointsNear(const _ScanLine<double>& points, const _GeoLine<double>& axis, double halfWidth,
                      const _GeoCircle<double>& circle, _ScanLine<double>& found) {
    const double ring = _kHexMidpointRingRatio * circle.getRadius();
    for (const _ScanPoint<double>* point : points.points) {
        const _GeoPoint<double> p = point->getPoint();
        if (_distance(p, _project(p, axis)) < halfWidth &&
            std::abs(_distance(p, circle.getCenter()) - circle.getRadius()) <= ring) {
            found.points.reserve(found.points.size() + 1);
            found.points.push_back(new _ScanPoint<double>(*point));
        }
    }
}

} // namespace

MathVector _towardsHexSide(const _GeoPoint<double>& centre, const _GeoLine<double>& side) {
    return _project(centre, side) - centre;
}

std::unique_ptr<_ScanLine<double>> _hexApothemPoints(const _ScanLine<double>& points,
                                                     const _GeoCircle<double>& circle,
                                                     const _GeoLine<double>& side,
                                                     double& corridorHalfWidth) {
    const _GeoPoint<double>& centre = circle.getCenter();
    MathVector direction = _towardsHexSide(centre, side);
    double halfWidth = circle.getRadius() * _kHexCorridorRatio;
    MathMatrix turn;
    turn._rotationAboutAxis(circle.getNormal(), _kHexSixtyDegrees);

    auto found = _newEmptyScanLine();
    for (int round = 0; found->points.size() < kEnoughApothemPoints && round < kCorridorRounds; ++round) {
        _clearScanLine(*found);
        for (int j = 0; j < 3; ++j) {
            appendPointsNear(points, _GeoLine<double>(centre, direction), halfWidth, circle, *found);
            direction = turn.apply(direction);
        }
        corridorHalfWidth = halfWidth;
        halfWidth *= _kHexCorridorWidening;
    }
    return found;
}

// A boundary point is the last sheet point before the opening along its scan line, so it lies within a
// point spacing of the rim; within a corridor the side runs off the inscribed circle by the corridor's
// sagitta. A point farther than twice the point spacing beyond both is no rim point (an outlier before
// the rim opens the gap early, one thrown into the opening stands inside it): 160-175 um off, within
// twice the line threshold, one such point among twelve pulled the circle 30-40 um.
double _hexStrayBand(double lineThreshold, double pointSpacing, double corridorHalfWidth, double radius) {
    const double sagitta = corridorHalfWidth * corridorHalfWidth / (2.0 * radius);
    return std::min(2.0 * lineThreshold, 2.0 * pointSpacing + sagitta);
}

// An outlier along a tilted view axis lands a boundary point hundreds of micrometres off the rim; on a
// corridor it pulls the circle, within the hole-fit threshold, towards itself. Points farther than the
// band from the circle are dropped for a second fit; true if any was and three are left.
bool _dropHexStrays(_ScanLine<double>& fitPoints, const _GeoCircle<double>& circle, double band) {
    const auto stray = [&](const _ScanPoint<double>* point) {
        return std::abs(_distance(point->getPoint(), circle.getCenter()) - circle.getRadius()) > band;
    };
    const auto strays = std::count_if(fitPoints.points.begin(), fitPoints.points.end(), stray);
    if (strays == 0 || fitPoints.points.size() - static_cast<std::size_t>(strays) < 3)
        return false;
    std::size_t kept = 0;
    for (_ScanPoint<double>* point : fitPoints.points) {
        if (stray(point))
            delete point;
        else
            fitPoints.points[kept++] = point;
    }
    fitPoints.points.resize(kept);
    return true;
}

} // namespace ZELM
