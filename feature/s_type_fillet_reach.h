#pragma once

#include <cmath>

#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/math_vector.h"
#include "core/scan_set.h"

namespace ZELM {

// How far along its faces a rounded corner reaches from the sharp corner line where the faces' planes
// meet. A fillet of radius r between faces turned by an angle a towards each other leaves its arc r (1 /
// cos (a / 2) - 1) from the sharp line at the arc's middle and meets each face r tan (a / 2) from it, so
// the reach is that gap times sin (a / 2) / (1 - cos (a / 2)). The gap is the median, over the scan
// lines that run on beyond the corner on both sides, of each line's least distance from the sharp line:
// strays and lines that lost their points there sway only their own line. A sharp corner reads about the
// point spacing as its gap and sets aside no more than a few points about the line. Returns 0 where no
// scan line runs across the corner. The median distance from those lines' nearest points to their
// farther neighbour goes to *spacing when given.
double _filletReach(const _ScanSet<double>& set, const _GeoLine<double>& corner, double faceAngle,
                    double* spacing = nullptr);

// Distance of a point from a line with a unit direction.
inline double _distanceFromLine(const MathVector& p, const MathVector& linePoint,
                                const MathVector& direction) {
    return (p - linePoint).cross(direction).length();
}

// The points within a rounded corner's reach of its sharp corner line (none while the reach is 0), and
// the arc a fillet of that reach lays through them: its axis runs along the corner line, a radius away
// from both faces' planes on the side where the zone's points lie.
struct _STypeFilletZone {
    MathVector point;
    MathVector direction;
    double reach = 0.0;
    MathVector axisPoint;
    double radius = 0.0;
    double arcTolerance = 0.0; // how far the arc laid may stand off the one scanned

    bool contains(const MathVector& p) const { return _distanceFromLine(p, point, direction) < reach; }
    double offArc(const MathVector& p) const {
        return std::max(0.0, std::abs(_distanceFromLine(p, axisPoint, direction) - radius) - arcTolerance);
    }
};

// The zone of the corner where `face` meets `middle`; none when the faces are too near parallel to meet
// within the data (the sine of their angle below leastSine).
_STypeFilletZone _filletZone(const _ScanSet<double>& set, const _GeoPlane<double>& face,
                             const _GeoPlane<double>& middle, double leastSine);

} // namespace ZELM
