// Geometric finish of an algebraic sphere. The algebraic fit weighs each point's distance to the surface
// by the sphere's own size, so on a shallow noisy cap it gains by shrinking the radius and moving the
// centre towards the cap, by far more than the noise justifies; the least-squares distances have no such
// pull. Started from the algebraic sphere, a step or two settles them.
#include "fit/sphere_geometric_finish.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "fit/fit_point_walk.h"
#include "fit/invert_matrix.h"
#include "fit/noise_band_cut.h"

namespace ZELM {

namespace {

// Normal equations of one Gauss-Newton step about a sphere: each point's unit direction u from the
// centre and its distance beyond the surface e give the row (u, 1) and the right side e.
struct DistanceSums {
    double n = 0.0;
    double ux = 0.0, uy = 0.0, uz = 0.0;
    double uxx = 0.0, uxy = 0.0, uxz = 0.0, uyy = 0.0, uyz = 0.0, uzz = 0.0;
    double ex = 0.0, ey = 0.0, ez = 0.0, e = 0.0;
    double ee = 0.0;
};

// The sums over the points with level >= minLevel and |residual| <= limit whose distance beyond the
// sphere is within `band` (infinite: all of them).
DistanceSums sumDistances(const _ScanSet<double>& set, int minLevel, double limit, const MathVector& centre,
                          double radius, double band = std::numeric_limits<double>::infinity()) {
    DistanceSums s;
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        if (point.level < minLevel || !(std::fabs(double(point.residual)) <= limit))
            return;
        const MathVector& p = _coordinates(point);
        const double vx = p.x - centre.x, vy = p.y - centre.y, vz = p.z - centre.z;
        const double d = std::sqrt(vx * vx + vy * vy + vz * vz);
        const double beyond = d - radius;
        if (!(d > 0.0) || !(std::fabs(beyond) <= band))
            return; // a point at the centre has no direction; one beyond the band is a stray
        const double perD = 1.0 / d;
        const double x = vx * perD, y = vy * perD, z = vz * perD;
        s.n += 1.0;
        s.ux += x, s.uy += y, s.uz += z;
        s.uxx += x * x, s.uxy += x * y, s.uxz += x * z, s.uyy += y * y, s.uyz += y * z, s.uzz += z * z;
        s.ex += beyond * x, s.ey += beyond * y, s.ez += beyond * z, s.e += beyond;
        s.ee += beyond * beyond;
    });
    return s;
}

// The band of the points' own noise about the sphere, by the robust fits' closing rule: infinite where
// that rule sets nothing aside.
double noiseBandAbout(const _ScanSet<double>& set, int minLevel, double limit, const MathVector& centre,
                      double radius) {
    _NoiseBandCut cut(_fitPointCount(set));
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        if (point.level < minLevel || !(std::fabs(double(point.residual)) <= limit))
            return;
        const MathVector& p = _coordinates(point);
        cut.take((p - centre).length() - radius, p);
    });
    return cut.cutoff();
}

// The inverse of the normal matrix of the sums (rows (u, 1)); false when it is singular.
bool invertDistanceNormal(const DistanceSums& s, double inverse[4][4]) {
    const double a[4][4] = {{s.uxx, s.uxy, s.uxz, s.ux},
                            {s.uxy, s.uyy, s.uyz, s.uy},
                            {s.uxz, s.uyz, s.uzz, s.uz},
                            {s.ux, s.uy, s.uz, s.n}};
    return _invertMatrix(4, a, inverse) == 0;
}

// The step (centre, radius) that the sums ask for; false when the equations are singular.
bool solveStep(const DistanceSums& s, double step[4]) {
    double inverse[4][4];
    if (!invertDistanceNormal(s, inverse))
        return false;
    const double b[4] = {s.ex, s.ey, s.ez, s.e};
    for (int r = 0; r < 4; ++r)
        step[r] = inverse[r][0] * b[0] + inverse[r][1] * b[1] + inverse[r][2] * b[2] + inverse[r][3] * b[3];
    return std::isfinite(step[0]) && std::isfinite(step[1]) && std::isfinite(step[2]) &&
           std::isfinite(step[3]);
}

// Normal equations of a Gauss-Newton step about the sphere from moment sums, each point's direction taken
// as its offset from the centre over the radius.
bool invertMomentNormal(const SphereFitSums& s, const MathVector& centre, double radius,
                        double inverse[4][4]) {
    const double wx = centre.x - s.ox, wy = centre.y - s.oy, wz = centre.z - s.oz, n = s.n;
    const double mx = s.x - n * wx, my = s.y - n * wy, mz = s.z - n * wz;
    const double r2 = radius * radius;
    const double xx = (s.xx - 2.0 * wx * s.x + n * wx * wx) / r2;
    const double yy = (s.yy - 2.0 * wy * s.y + n * wy * wy) / r2;
    const double zz = (s.zz - 2.0 * wz * s.z + n * wz * wz) / r2;
    const double xy = (s.xy - wx * s.y - wy * s.x + n * wx * wy) / r2;
    const double xz = (s.xz - wx * s.z - wz * s.x + n * wx * wz) / r2;
    const double yz = (s.yz - wy * s.z - wz * s.y + n * wy * wz) / r2;
    const double a[4][4] = {{xx, xy, xz, mx / radius},
                            {xy, yy, yz, my / radius},
                            {xz, yz, zz, mz / radius},
                            {mx / radius, my / radius, mz / radius, n}};
    return _invertMatrix(4, a, inverse) == 0;
}

} // namespace

// The algebraic sphere minimises the sum of (d^2 - R^2)^2 = e^2 (2R + e)^2 over the points' distances
// e = d - R beyond it. Expanded about the least-squares sphere, the weight's dependence on R moves it by
// (A^-1 (3 sum e^2 u, sum e^2)) / 2R, with A the Gauss-Newton normal matrix (rows (u, 1)); with e^2
// unrelated to the direction u that is the radius shift 1.5 s^2 / R less n s^2 / R along A^-1's radius
// column: large where the cap is shallow and A nearly singular.
void _unbiasAlgebraicSphere(const SphereFitSums& sums, double meanSquare, MathVector& centre,
                            double& radius) {
    double inverse[4][4];
    if (!(radius > 0.0) || !invertMomentNormal(sums, centre, radius, inverse))
        return;
    const double along = sums.n * meanSquare / radius;
    double shift[4];
    for (int r = 0; r < 4; ++r)
        shift[r] = along * inverse[r][3];
    shift[3] -= 1.5 * meanSquare / radius;
    if (!(std::isfinite(shift[0]) && std::isfinite(shift[1]) && std::isfinite(shift[2]) &&
          std::isfinite(shift[3])))
        return;
    if (!(radius + shift[3] > 0.0))
        return;
    centre = MathVector(centre.x + shift[0], centre.y + shift[1], centre.z + shift[2]);
    radius += shift[3];
}

bool _finishSphereGeometrically(const _ScanSet<double>& set, int minLevel, double limit, double settled,
                                MathVector& centre, double& radius) {
    double previousMove = std::numeric_limits<double>::infinity();
    for (int k = 0; k < kGeometricFinishSteps; ++k) {
        double step[4];
        if (!solveStep(sumDistances(set, minLevel, limit, centre, radius), step))
            return k > 0;
        const double move =
            std::sqrt(step[0] * step[0] + step[1] * step[1] + step[2] * step[2]) + std::fabs(step[3]);
        if (!(move < previousMove) || !(radius + step[3] > 0.0))
            return k > 0; // no better than the rounding, or no sphere: the one before it stands
        centre = MathVector(centre.x + step[0], centre.y + step[1], centre.z + step[2]);
        radius += step[3];
        if (move <= settled)
            return true;
        previousMove = move;
    }
    return true;
}

bool _sphereBiasWithinSettledMove(const MathVector& centre, double radius, const MathVector& unbiasedCentre,
                                  double unbiasedRadius, double sigma) {
    const double settled = 0.1 * sigma;
    const MathVector move = unbiasedCentre - centre;
    return std::abs(move.x) <= settled && std::abs(move.y) <= settled && std::abs(move.z) <= settled &&
           std::abs(unbiasedRadius - radius) <= settled;
}

SphereCentreHold _sphereCentreHold(const _ScanSet<double>& set, int minLevel, double limit,
                                   const MathVector& centre, double radius) {
    constexpr double kNone = std::numeric_limits<double>::infinity();
    const double band = noiseBandAbout(set, minLevel, limit, centre, radius);
    const DistanceSums s = sumDistances(set, minLevel, limit, centre, radius, band);
    double inverse[4][4];
    if (!(s.n > 4.0) || !invertDistanceNormal(s, inverse))
        return {kNone, kNone};
    const double variance = inverse[0][0] + inverse[1][1] + inverse[2][2];
    const double noise = std::sqrt(s.ee / (s.n - 4.0));
    const double b[4] = {s.ex, s.ey, s.ez, s.e};
    double offset[3];
    for (int r = 0; r < 3; ++r)
        offset[r] = inverse[r][0] * b[0] + inverse[r][1] * b[1] + inverse[r][2] * b[2] + inverse[r][3] * b[3];
    const double standardError = variance >= 0.0 ? noise * std::sqrt(variance) : kNone;
    const double moved = std::sqrt(offset[0] * offset[0] + offset[1] * offset[1] + offset[2] * offset[2]);
    return {standardError, std::isfinite(moved) ? moved : kNone};
}

} // namespace ZELM
