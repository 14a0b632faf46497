#pragma once

#include "core/geo_point.h"
#include "core/math_vector.h"
#include "core/scan_set.h"

namespace ZELM {

// Moment sums of the algebraic sphere x^2 + y^2 + z^2 + D x + E y + F z + G = 0 over a walk of points,
// each sum added in walking order. The points are taken about a reference point near them: far from
// the origin, sums of raw coordinates up to the third power would keep the sphere in their last digits
// only (a small ball a hundred metres out is no longer found).
struct SphereFitSums {
    double ox = 0.0, oy = 0.0, oz = 0.0; // the reference point
    double n = 0.0, x = 0.0, y = 0.0, z = 0.0;
    double xx = 0.0, xy = 0.0, xz = 0.0, yy = 0.0, yz = 0.0, zz = 0.0;
    double sx = 0.0, sy = 0.0, sz = 0.0, s = 0.0; // s = -(x^2 + y^2 + z^2)

    SphereFitSums() = default;
    explicit SphereFitSums(const MathVector& reference) : ox(reference.x), oy(reference.y), oz(reference.z) {}

    void add(double px, double py, double pz) {
        px -= ox;
        py -= oy;
        pz -= oz;
        const double q = -(px * px + py * py + pz * pz);
        n += 1.0;
        x += px;
        y += py;
        z += pz;
        xx += px * px;
        xy += px * py;
        xz += px * pz;
        yy += py * py;
        yz += py * pz;
        zz += pz * pz;
        sx += q * px;
        sy += q * py;
        sz += q * pz;
        s += q;
    }
};

// The reference point of a set's sphere sums: its first point in walking order whose coordinates are
// finite, or the origin when it has none.
MathVector _sphereFitReference(const _ScanSet<double>& set);

// Solves the normal equations of the sums: false, with centre and radius unchanged, on a zero pivot.
// The radius is not a number when its radicand is negative.
bool _solveSphereSums(const SphereFitSums& sums, MathVector& centre, double& radius);

// Algebraic sphere through the points of the set with level >= minLevel and |residual| <= threshold,
// summed about the given reference point. Returns 0, or -1 with centre and radius unchanged when the
// normal matrix has a zero pivot.
int _fitSphereAbout(const _ScanSet<double>& set, double threshold, int minLevel, const MathVector& reference,
                    _GeoPoint<double>& centre, double& radius);

// _fitSphereAbout the set's _sphereFitReference.
int _fitSphere(const _ScanSet<double>& set, double threshold, int minLevel, _GeoPoint<double>& centre,
               double& radius);

} // namespace ZELM
