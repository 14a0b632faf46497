// Least-squares planes by moment sums, the normal from the adjugate of the moment matrix.
#include "fit/plane_fit.h"

#include <cmath>

#include "errors/rv_exception.h"
#include "fit/fit_point_walk.h"
#include "fit/plane_normal.h"

namespace ZELM {

namespace {

// Message carried by EFeatPlaneFitInsufficientData whenever fewer than three points reach a plane
// fit.
const char kTooFewPoints[] = "Plane-fit failed because number of points < 3.";

// Three points are the fewest that span a plane; n counts only the points actually summed, not
// those visited.
void requireThreePoints(unsigned n) {
    if (n < 3)
        throw EFeatPlaneFitInsufficientData(kTooFewPoints);
}

// A point is summed when its level reaches minLevel and its absolute residual is strictly below
// the float threshold, so a point exactly at the threshold is left out.
void addIfSelected(_MomentSums& sums, const _FeatScanPoint<double>& point, int minLevel, float threshold) {
    if (point.level >= minLevel && std::fabs(point.residual) < threshold) {
        const MathVector p = _coordinates(point);
        sums.add(p.x, p.y, p.z);
    }
}

// Visits, from one end of a line, the points of level >= minLevel until `wanted` of them were taken.
template <class Visit>
void takeFromStart(const _ScanLine<double>& line, int minLevel, unsigned wanted, Visit&& visit) {
    // Only points at minLevel or above use up the quota, so skipped low-level points do not
    // shorten the reach.
    unsigned taken = 0;
    const auto& points = _points(line);
    for (auto it = points.begin(); it != points.end() && taken < wanted; ++it) {
        const _FeatScanPoint<double>& point = _fitPoint(*it);
        if (point.level >= minLevel) {
            visit(point);
            ++taken;
        }
    }
}

// Mirror of takeFromStart, walking from the last point backwards; with endSelector 2 a line
// holding fewer than 2 × wanted qualifying points has some points visited from both ends, and each
// visit is summed.
template <class Visit>
void takeFromEnd(const _ScanLine<double>& line, int minLevel, unsigned wanted, Visit&& visit) {
    unsigned taken = 0;
    const auto& points = _points(line);
    for (auto it = points.rbegin(); it != points.rend() && taken < wanted; ++it) {
        const _FeatScanPoint<double>& point = _fitPoint(*it);
        if (point.level >= minLevel) {
            visit(point);
            ++taken;
        }
    }
}

template <class Visit>
void forEachEndPoint(const _ScanSurface<double>& surface, int minLevel, unsigned count, int endSelector,
                     Visit&& visit) {
    // count + 1 per end, so count 0 still takes one point; count 4 takes 5 from each chosen end,
    // 10 per line with selector 2.
    const unsigned wanted = count + 1;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        if (endSelector == 0 || endSelector == 2)
            takeFromStart(line, minLevel, wanted, visit);
        if (endSelector == 1 || endSelector == 2)
            takeFromEnd(line, minLevel, wanted, visit);
    });
}

} // namespace

void _planeFromMoments(const _MomentSums& sums, _GeoPlane<double>& plane) {
    // Checked before centring and solving, so with too few points the plane is left untouched; an
    // unsolvable normal also throws before setNormal.
    requireThreePoints(sums.n);
    const _CentredMoments m = _centre(sums);
    MathVector normal;
    _solvePlaneNormal(m.mxx, m.myy, m.mzz, m.mxy, m.mxz, m.myz, normal);
    plane.setNormal(normal);
    plane.setPoint(_GeoPoint<double>(m.cx, m.cy, m.cz));
}

int _fitPlane(const _ScanLine<double>& line, int minLevel, float threshold, _GeoPlane<double>& plane) {
    _MomentSums sums;
    _forEachFitPoint(
        line, [&](const _FeatScanPoint<double>& point) { addIfSelected(sums, point, minLevel, threshold); });
    // Too few points throw here and are not caught; only an unsolvable normal becomes the -1
    // return.
    requireThreePoints(sums.n);
    try {
        _planeFromMoments(sums, plane);
    } catch (const EFeatPlaneVectorNoSolution&) {
        return -1;
    }
    return 0;
}

// Always 0; both failures of _planeFromMoments reach the caller as exceptions.
int _fitPlaneToSet(const _ScanSet<double>& set, int minLevel, float threshold, _GeoPlane<double>& plane) {
    _MomentSums sums;
    _forEachFitPoint(
        set, [&](const _FeatScanPoint<double>& point) { addIfSelected(sums, point, minLevel, threshold); });
    _planeFromMoments(sums, plane);
    return 0;
}

int _fitPlaneToSurface(const _ScanSurface<double>& surface, int minLevel, unsigned count, int endSelector,
                       _GeoPlane<double>& plane) {
    // Pass 1: centroid of the taken points.
    unsigned n = 0;
    MathVector sum;
    // Summing coordinates first and centred products in a second pass avoids subtracting large raw
    // sums when points lie far from the origin.
    forEachEndPoint(surface, minLevel, count, endSelector, [&](const _FeatScanPoint<double>& point) {
        sum = sum + _coordinates(point);
        ++n;
    });
    // Guards the division by n below: n = 0 would give a NaN centroid.
    requireThreePoints(n);
    const MathVector centroid = sum / static_cast<double>(n);

    // Pass 2: moments of the same points, each centred before it is summed.
    unsigned taken = 0;
    double xx = 0.0, yy = 0.0, zz = 0.0, xy = 0.0, xz = 0.0, yz = 0.0;
    forEachEndPoint(surface, minLevel, count, endSelector, [&](const _FeatScanPoint<double>& point) {
        const MathVector d = _coordinates(point) - centroid;
        xx += d.x * d.x;
        yy += d.y * d.y;
        zz += d.z * d.z;
        xy += d.x * d.y;
        xz += d.x * d.z;
        yz += d.y * d.z;
        ++taken;
    });
    // The second pass visits exactly the points of the first, so taken equals n here.
    requireThreePoints(taken);
    // Dividing by t scales every cofactor by 1/t², so the normal's ratios come out the same as
    // from the raw sums.
    const double t = taken;
    MathVector normal;
    _solvePlaneNormal(xx / t, yy / t, zz / t, xy / t, xz / t, yz / t, normal);
    plane.setNormal(normal);
    plane.setPoint(_GeoPoint<double>(centroid));
    return 0;
}

} // namespace ZELM
