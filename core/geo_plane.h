#pragma once

#include "core/geo_direction.h"
#include "core/geo_point.h"

namespace ZELM {

// A point on the plane and its unit normal.
template <class T> class _GeoPlane : public _GeoEntity<T> {
public:
    _GeoPlane() : normal_(0.0, 0.0, 1.0) {}
    _GeoPlane(const _GeoPoint<T>& point, const MathVector& normal)
        : point_(point), normal_(_constructorUnitVector(normal)) {}
    _GeoPlane(const _GeoPlane&) = default;
    _GeoPlane& operator=(const _GeoPlane&) = default;

    const _GeoPoint<T>& getPoint() const { return point_; }
    const MathVector& getDirection() const { return normal_; }
    const MathVector& getNormal() const { return normal_; }

    void setPoint(const _GeoPoint<T>& point) { point_ = point; }
    // Only EMathZeroVector here (never EGeoDegenerateVector); a failing call keeps the old normal.
    void setNormal(const MathVector& normal) { normal_ = _normalizedCopy(normal); }

    // The normal is rotated, not renormalised.
    void transform(const MathMatrix& matrix) override {
        point_.transform(matrix);
        normal_ = _transformDirection(matrix, normal_);
    }

private:
    _GeoPoint<T> point_;
    MathVector normal_;
};

} // namespace ZELM
