#pragma once

#include <cmath>

#include "core/geo_bounding_vol.h"
#include "core/geo_cylinder_open.h"
#include "core/geo_functions.h"

namespace ZELM {

// Every point within the radius of the infinite axis; there are no end caps.
template <class T> class _GeoCylinderOpenVol : public _GeoBoundingVol<T> {
public:
    explicit _GeoCylinderOpenVol(const _GeoCylinderOpen<T>& cylinder) : cylinder_(cylinder) {}

    const _GeoCylinderOpen<T>& getCylinder() const { return cylinder_; }

    void transform(const MathMatrix& matrix) override { cylinder_.transform(matrix); }

    // A point on the surface is inside.
    bool isInside(const _GeoPoint<T>& point) const override {
        return this->isFinitePoint(point) && cylinder_.getRadius() >= distanceFromAxis(point);
    }
    bool isOutside(const _GeoPoint<T>& point) const override { return !isInside(point); }
    T distance(const _GeoPoint<T>& point) const override {
        return std::abs(distanceFromAxis(point) - cylinder_.getRadius());
    }

private:
    T distanceFromAxis(const _GeoPoint<T>& point) const {
        return _distance(point, _project(point, cylinder_.getAxis()));
    }

    _GeoCylinderOpen<T> cylinder_;
};

} // namespace ZELM
