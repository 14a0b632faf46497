#pragma once

#include <bit>
#include <cstdint>

namespace ZELM {

// First and second moment sums of selected points, accumulated in double precision about the first
// point added. Parts sit metres from the origin: raw sums of squares there would hold the moments only
// in their last digits and lose them when centred, while sums about a point of the data keep them.
struct _MomentSums {
    unsigned n = 0;
    double ox = 0.0, oy = 0.0, oz = 0.0; // the reference point, the first point added
    double sx = 0.0, sy = 0.0, sz = 0.0;
    double sxx = 0.0, syy = 0.0, szz = 0.0, sxy = 0.0, sxz = 0.0, syz = 0.0;

    void add(double px, double py, double pz) {
        if (n == 0) {
            ox = px;
            oy = py;
            oz = pz;
        }
        const double x = px - ox, y = py - oy, z = pz - oz;
        ++n;
        sx += x;
        sy += y;
        sz += z;
        sxx += x * x;
        syy += y * y;
        szz += z * z;
        sxy += x * y;
        sxz += x * z;
        syz += y * z;
    }

    // add() for a selected point, nothing for another, without a branch: which points of a walk are
    // selected can follow no pattern, and a mispredicted branch per point discards the loads of the
    // points after it. An unselected point adds exact zeros, which change no sum (none is ever -0).
    void addIf(bool selected, double px, double py, double pz) {
        if (n == 0 && selected) { // taken only until the first point: no misprediction to speak of
            ox = px;
            oy = py;
            oz = pz;
        }
        const std::uint64_t keep = -std::uint64_t(selected);
        const double x = choose(keep, px - ox, 0.0), y = choose(keep, py - oy, 0.0),
                     z = choose(keep, pz - oz, 0.0);
        n += unsigned(selected);
        sx += x;
        sy += y;
        sz += z;
        sxx += x * x;
        syy += y * y;
        szz += z * z;
        sxy += x * y;
        sxz += x * z;
        syz += y * z;
    }

private:
    // a where the mask is all ones, b where it is zero: on the bits, which no compiler turns into a branch.
    static double choose(std::uint64_t mask, double a, double b) {
        return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & mask) |
                                     (std::bit_cast<std::uint64_t>(b) & ~mask));
    }
};

// Second moments about the centroid.
struct _CentredMoments {
    double cx, cy, cz;
    double mxx, myy, mzz, mxy, mxz, myz;
};

inline _CentredMoments _centre(const _MomentSums& s) {
    const double n = s.n;
    const double lx = s.sx / n, ly = s.sy / n, lz = s.sz / n; // centroid about the reference point
    _CentredMoments m;
    m.cx = s.ox + lx;
    m.cy = s.oy + ly;
    m.cz = s.oz + lz;
    m.mxx = s.sxx - n * lx * lx;
    m.myy = s.syy - n * ly * ly;
    m.mzz = s.szz - n * lz * lz;
    m.mxy = s.sxy - n * lx * ly;
    m.mxz = s.sxz - n * lx * lz;
    m.myz = s.syz - n * ly * lz;
    return m;
}

} // namespace ZELM
