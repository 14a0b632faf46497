#pragma once

#include "core/geo_sphere.h"
#include "core/math_stat.h"
#include "core/scan_set.h"

namespace ZELM {

// The text of the singular-data failure of _robustFit; exported with it.
extern __attribute__((visibility("default"))) const char SphereFitSingularityMessage[];

// Robust sphere fit over the points of the set whose level is at least minLevel: algebraic fits of a
// shell of points around the last sphere until the centre stops moving. Writes the points' residuals
// and levels although the set is const. A threshold that is not greater than 0 falls back to the
// process-wide sphere-fit threshold.
__attribute__((visibility("default"))) void _robustFit(const _ScanSet<double>& set,
                                                       _GeoSphere<double>& sphere, MathStat<double>& stat,
                                                       int minLevel, double threshold);

// Moment sums of the algebraic sphere x^2 + y^2 + z^2 + D x + E y + F z + G = 0 over a walk of points,
// each sum added in walking order.
struct SphereFitSums {
    double n = 0.0, x = 0.0, y = 0.0, z = 0.0;
    double xx = 0.0, xy = 0.0, xz = 0.0, yy = 0.0, yz = 0.0, zz = 0.0;
    double sx = 0.0, sy = 0.0, sz = 0.0, s = 0.0; // s = -(x^2 + y^2 + z^2)

    void add(double px, double py, double pz) {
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

// Adds every point of the line to the sums, in line order.
void _addLineToSphereFitSums(const _ScanLine<double>& line, SphereFitSums& sums);

// _robustFit for a caller that has taken the first iteration's walk itself: every point of the set with
// level at least minLevel already has residual 0, and `firstSums` are the sums over those points in
// walking order. The result is that of _robustFit.
void _robustFitWithFirstSums(const _ScanSet<double>& set, _GeoSphere<double>& sphere, MathStat<double>& stat,
                             int minLevel, double threshold, const SphereFitSums& firstSums);

} // namespace ZELM
