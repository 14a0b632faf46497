#pragma once

#include "core/geo_plane.h"
#include "core/math_vector.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

// A point's signed offset from a plane along its normal, with the plane's own term taken once, for walks
// over many points.
class _PlaneOffset {
public:
    explicit _PlaneOffset(const _GeoPlane<double>& plane)
        : n_(plane.getNormal()), c_(n_.dot(_vectorOf(plane.getPoint()))) {}
    double of(const MathVector& p) const { return n_.dot(p) - c_; }

private:
    MathVector n_;
    double c_;
};

} // namespace ZELM
