// Algebraic sphere fit by the 4x4 normal equations, inverted without pivoting.
#include "fit/sphere_fit.h"

#include <cmath>

#include "fit/fit_point_walk.h"
#include "fit/invert_matrix.h"

namespace ZELM {

// Frames without a scan line are skipped, and the first point whose three coordinates are all
// finite becomes the reference, so a NaN or infinite point never becomes the origin of the sums.
MathVector _sphereFitReference(const _ScanSet<double>& set) {
    for (const _ScanSurface<double>* surface : set.surfaces) {
        for (ScanPosition pos = surface->begin(); pos != surface->end(); ++pos) {
            const _ScanFrame<double>* frame = surface->at(pos.index());
            if (!frame->hasScanLine())
                continue;
            for (const _ScanPoint<double>* point : _points(*frame->getScanLine())) {
                const MathVector& p = _coordinates(*point);
                if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
                    return p;
            }
        }
    }
    // An empty set, or one without a finite point, is summed about the origin.
    return MathVector();
}

bool _solveSphereSums(const SphereFitSums& s, MathVector& centre, double& radius) {
    // Rows pair the unknowns D, E, F, G with the moments of x, y, z and 1; the right side holds
    // each moment times -(x^2 + y^2 + z^2).
    const double a[4][4] = {
        {s.xx, s.xy, s.xz, s.x}, {s.xy, s.yy, s.yz, s.y}, {s.xz, s.yz, s.zz, s.z}, {s.x, s.y, s.z, s.n}};
    double inverse[4][4];
    if (_invertMatrix(4, a, inverse) != 0)
        return false;
    const double b[4] = {s.sx, s.sy, s.sz, s.s};
    double k[4];
    for (int r = 0; r < 4; ++r)
        k[r] = inverse[r][0] * b[0] + inverse[r][1] * b[1] + inverse[r][2] * b[2] + inverse[r][3] * b[3];
    // The sphere about the reference point, then moved back to it.
    const MathVector local(-0.5 * k[0], -0.5 * k[1], -0.5 * k[2]);
    // The sphere x^2 + y^2 + z^2 + Dx + Ey + Fz + G = 0 has centre -(D, E, F)/2 and radius
    // sqrt(|centre|^2 - G): k = (-2, 0, 0, -3) gives centre (1, 0, 0) and radius 2.
    radius = std::sqrt(local.dot(local) - k[3]);
    // Adding the reference back undoes the shift taken in SphereFitSums::add.
    centre = MathVector(s.ox + local.x, s.oy + local.y, s.oz + local.z);
    return true;
}

int _fitSphere(const _ScanSet<double>& set, double threshold, int minLevel, _GeoPoint<double>& centre,
               double& radius) {
    return _fitSphereAbout(set, threshold, minLevel, _sphereFitReference(set), centre, radius);
}

int _fitSphereAbout(const _ScanSet<double>& set, double threshold, int minLevel, const MathVector& reference,
                    _GeoPoint<double>& centre, double& radius) {
    SphereFitSums sums(reference);
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        // The negated comparison also drops a NaN residual.
        if (point.level < minLevel || !(std::fabs(static_cast<double>(point.residual)) <= threshold))
            return;
        const MathVector& p = _coordinates(point);
        sums.add(p.x, p.y, p.z);
    });
    MathVector c;
    double r = 0.0;
    if (!_solveSphereSums(sums, c, r))
        return -1;
    centre = _GeoPoint<double>(c);
    radius = r;
    return 0;
}

} // namespace ZELM
