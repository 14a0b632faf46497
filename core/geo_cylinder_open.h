#pragma once

#include "core/geo_line.h"

namespace ZELM {

// A cylinder without end caps around an infinite axis line.
template <class T> class _GeoCylinderOpen : public _GeoEntity<T> {
public:
    _GeoCylinderOpen() = default;
    // The axis is copied as it is, not renormalised.
    _GeoCylinderOpen(const _GeoLine<T>& axis, T radius) : axis_(axis), radius_(_checkedRadius(radius)) {}
    _GeoCylinderOpen(const _GeoCylinderOpen&) = default;
    _GeoCylinderOpen& operator=(const _GeoCylinderOpen&) = default;

    const _GeoLine<T>& getAxis() const { return axis_; }
    T getRadius() const { return radius_; }

    void setAxis(const _GeoLine<T>& axis) { axis_ = axis; }
    void setRadius(T radius) { radius_ = _checkedRadius(radius); }

    void transform(const MathMatrix& matrix) override { axis_.transform(matrix); }

private:
    _GeoLine<T> axis_;
    T radius_ = 0;
};

} // namespace ZELM
