#pragma once

#include "core/geo_point.h"
#include "core/math_vector.h"
#include "platform/zelmutil/cb_functor.h"

namespace ZELM {

// Projects a point onto a shape given by a base point and a vector (a line, a circle's plane ...); the
// fits measure deviations through it. Comparable with the family's operator== (same wrapped function).
class ProjectionFunctor : public CBFunctorN<_GeoPoint<double>, const _GeoPoint<double>&, const MathVector&,
                                            const _GeoPoint<double>&> {
public:
    using Function = _GeoPoint<double> (*)(const _GeoPoint<double>& base, const MathVector& vector,
                                           const _GeoPoint<double>& point);

    explicit ProjectionFunctor(Function function) noexcept : CBFunctorN(function) {}
};

} // namespace ZELM
