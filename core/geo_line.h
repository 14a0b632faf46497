#pragma once

#include "core/geo_direction.h"
#include "core/geo_point.h"

namespace ZELM {

// A point on the line and its unit direction.
template <class T> class _GeoLine : public _GeoEntity<T> {
public:
    _GeoLine() : direction_(0.0, 0.0, 1.0) {}
    _GeoLine(const _GeoPoint<T>& point, const MathVector& direction)
        : point_(point), direction_(_constructorUnitVector(direction)) {}
    _GeoLine(const _GeoLine&) = default;
    _GeoLine& operator=(const _GeoLine&) = default;

    const _GeoPoint<T>& getPoint() const { return point_; }
    const MathVector& getDirection() const { return direction_; }

    void setPoint(const _GeoPoint<T>& point) { point_ = point; }
    // Only EMathZeroVector here (never EGeoDegenerateVector); a failing call keeps the old direction.
    void setDirection(const MathVector& direction) { direction_ = _normalizedCopy(direction); }

    // The direction is rotated, not renormalised.
    void transform(const MathMatrix& matrix) override {
        point_.transform(matrix);
        direction_ = _transformDirection(matrix, direction_);
    }

private:
    _GeoPoint<T> point_;
    MathVector direction_;
};

} // namespace ZELM
