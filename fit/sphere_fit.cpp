// Algebraic sphere fit by the 4x4 normal equations, inverted without pivoting.
#include "fit/sphere_fit.h"

#include <cmath>

#include "fit/fit_point_walk.h"
#include "fit/invert_matrix.h"

namespace ZELM {

namespace {

struct SphereSums {
    double n = 0.0;
    double sx = 0.0, sy = 0.0, sz = 0.0;
    double sxx = 0.0, syy = 0.0, szz = 0.0, sxy = 0.0, sxz = 0.0, syz = 0.0;
    double bx = 0.0, by = 0.0, bz = 0.0, b = 0.0; // sums of s x, s y, s z and s, s = -(x^2 + y^2 + z^2)
};

// The normal matrix and the right-hand side are summed over the same points in the same order, so one
// walk gives what two would.
SphereSums accumulate(const _ScanSet<double>& set, double threshold, int minLevel) {
    SphereSums s;
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        if (point.level < minLevel || !(std::fabs(static_cast<double>(point.residual)) <= threshold))
            return;
        const MathVector p = _coordinates(point);
        const double x = p.x, y = p.y, z = p.z;
        s.n += 1.0;
        s.sx += x;
        s.sy += y;
        s.sz += z;
        s.sxx += x * x;
        s.syy += y * y;
        s.szz += z * z;
        s.sxy += x * y;
        s.sxz += x * z;
        s.syz += y * z;
        const double q = -(x * x + y * y + z * z);
        s.bx += q * x;
        s.by += q * y;
        s.bz += q * z;
        s.b += q;
    });
    return s;
}

} // namespace

int _fitSphere(const _ScanSet<double>& set, double threshold, int minLevel, _GeoPoint<double>& centre,
               double& radius) {
    const SphereSums s = accumulate(set, threshold, minLevel);
    const double a[4][4] = {{s.sxx, s.sxy, s.sxz, s.sx},
                            {s.sxy, s.syy, s.syz, s.sy},
                            {s.sxz, s.syz, s.szz, s.sz},
                            {s.sx, s.sy, s.sz, s.n}};
    double inverse[4][4];
    if (_invertMatrix(4, a, inverse) != 0)
        return -1;
    const double rhs[4] = {s.bx, s.by, s.bz, s.b};
    double k[4];
    for (int r = 0; r < 4; ++r)
        k[r] =
            inverse[r][0] * rhs[0] + inverse[r][1] * rhs[1] + inverse[r][2] * rhs[2] + inverse[r][3] * rhs[3];
    const MathVector c(-0.5 * k[0], -0.5 * k[1], -0.5 * k[2]);
    centre = _GeoPoint<double>(c);
    radius = std::sqrt(c.dot(c) - k[3]);
    return 0;
}

} // namespace ZELM
