// S-type fillet reach: the stretch of each face about a corner line that a rounding takes.
#include "feature/s_type_fillet_reach.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/geo_functions.h"
#include "core/math_median.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

namespace {

// How far a rounding may stand off an exact arc, as a share of its gap from the sharp corner line.
constexpr double kArcShapeShare = 0.05;

} // namespace

double _filletReach(const _ScanSet<double>& set, const _GeoLine<double>& corner, double faceAngle,
                    double* spacing) {
    const MathVector q = _vectorOf(corner.getPoint());
    const MathVector d = corner.getDirection();
    std::vector<double> gaps;
    std::vector<double> steps;
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        const std::vector<_ScanPoint<double>*>& points = _points(line);
        double least = std::numeric_limits<double>::infinity();
        std::size_t at = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double distance = _distanceFromLine(_coordinates(_fitPoint(points[i])), q, d);
            if (distance < least) {
                least = distance;
                at = i;
            }
        }
        // A line whose nearest point is one of its ends stops short of the corner.
        if (points.size() >= 3 && at > 0 && at + 1 < points.size()) {
            gaps.push_back(least);
            const MathVector& p = _coordinates(_fitPoint(points[at]));
            steps.push_back(std::max((p - _coordinates(_fitPoint(points[at - 1]))).length(),
                                     (p - _coordinates(_fitPoint(points[at + 1]))).length()));
        }
    });
    if (spacing != nullptr)
        *spacing = _median(steps);
    if (gaps.empty())
        return 0.0;
    const double gap = _median(gaps);
    const double half = 0.5 * faceAngle;
    const double apexShare = 1.0 - std::cos(half);
    if (!(apexShare > 0.0))
        return 0.0;
    return gap * std::sin(half) / apexShare;
}

_STypeFilletZone _filletZone(const _ScanSet<double>& set, const _GeoPlane<double>& face,
                             const _GeoPlane<double>& middle, double leastSine) {
    const MathVector n1 = face.getNormal();
    const MathVector n2 = middle.getNormal();
    if (!(n1.cross(n2).length() >= leastSine))
        return {};
    const _GeoLine<double> line = _intersect(face, middle);
    const double g = n1.dot(n2);
    const double angle = std::acos(std::min(1.0, std::abs(g)));
    _STypeFilletZone zone;
    zone.point = _vectorOf(line.getPoint());
    zone.direction = line.getDirection();
    double spacing = 0.0;
    zone.reach = _filletReach(set, line, angle, &spacing);
    zone.radius = zone.reach / std::tan(0.5 * angle);
    // The nearest point of a line lies up to half a spacing along the arc from its middle, and reads the
    // gap, and with it the arc's radius, long by up to that much: the arc laid may stand off the one
    // scanned by as much at its middle. A rounding made by a tool or a press is no exact arc either: it
    // may stand off by a share of the gap.
    const double gap = zone.radius * (1.0 / std::cos(0.5 * angle) - 1.0);
    zone.arcTolerance =
        (zone.radius > 0.0 ? spacing * spacing / (8.0 * zone.radius) : 0.0) + kArcShapeShare * gap;
    // The side of each plane the rounding lies on: its points' offsets, which the arc's middle dominates.
    const double c1 = n1.dot(zone.point);
    const double c2 = n2.dot(zone.point);
    double sum1 = 0.0;
    double sum2 = 0.0;
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        const MathVector& p = _coordinates(point);
        if (zone.contains(p)) {
            sum1 += n1.dot(p) - c1;
            sum2 += n2.dot(p) - c2;
        }
    });
    const double s1 = sum1 < 0.0 ? -1.0 : 1.0;
    const double s2 = sum2 < 0.0 ? -1.0 : 1.0;
    // The axis a radius from both planes: a n1 + b n2 from the corner line with n1 . (a n1 + b n2) = s1 r
    // and n2 . (a n1 + b n2) = s2 r.
    const double d = 1.0 - g * g;
    const double a = zone.radius * (s1 - g * s2) / d;
    const double b = zone.radius * (s2 - g * s1) / d;
    zone.axisPoint = zone.point + n1 * a + n2 * b;
    return zone;
}

} // namespace ZELM
