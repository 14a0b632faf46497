#pragma once

namespace ZELM {

// Raw first and second moment sums of selected points, accumulated in double precision.
struct _MomentSums {
    unsigned n = 0;
    double sx = 0.0, sy = 0.0, sz = 0.0;
    double sxx = 0.0, syy = 0.0, szz = 0.0, sxy = 0.0, sxz = 0.0, syz = 0.0;

    void add(double x, double y, double z) {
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
};

// Second moments about the centroid.
struct _CentredMoments {
    double cx, cy, cz;
    double mxx, myy, mzz, mxy, mxz, myz;
};

inline _CentredMoments _centre(const _MomentSums& s) {
    const double n = s.n;
    _CentredMoments m;
    m.cx = s.sx / n;
    m.cy = s.sy / n;
    m.cz = s.sz / n;
    m.mxx = s.sxx - n * m.cx * m.cx;
    m.myy = s.syy - n * m.cy * m.cy;
    m.mzz = s.szz - n * m.cz * m.cz;
    m.mxy = s.sxy - n * m.cx * m.cy;
    m.mxz = s.sxz - n * m.cx * m.cz;
    m.myz = s.syz - n * m.cy * m.cz;
    return m;
}

} // namespace ZELM
