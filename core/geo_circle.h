#pragma once

#include "core/geo_direction.h"
#include "core/geo_point.h"

namespace ZELM {

// A circle in space: centre, unit normal of its plane and radius.
template <class T> class _GeoCircle : public _GeoEntity<T> {
public:
    _GeoCircle() : normal_(0.0, 0.0, 1.0) {}
    // Validated as the setters validate.
    _GeoCircle(const _GeoPoint<T>& center, const MathVector& normal, T radius)
        : center_(center), normal_(_normalizedCopy(normal)), radius_(_checkedRadius(radius)) {}
    _GeoCircle(const _GeoCircle&) = default;
    _GeoCircle& operator=(const _GeoCircle&) = default;

    const _GeoPoint<T>& getPoint() const { return center_; }
    const _GeoPoint<T>& getCenter() const { return center_; }
    const MathVector& getDirection() const { return normal_; }
    const MathVector& getNormal() const { return normal_; }
    T getRadius() const { return radius_; }

    void setCenter(const _GeoPoint<T>& center) { center_ = center; }
    // A failing call keeps the old normal (EMathZeroVector) or radius (EGeoNegativeRadius).
    void setNormal(const MathVector& normal) { normal_ = _normalizedCopy(normal); }
    void setRadius(T radius) { radius_ = _checkedRadius(radius); }

    void transform(const MathMatrix& matrix) override {
        center_.transform(matrix);
        normal_ = _transformDirection(matrix, normal_);
    }

private:
    _GeoPoint<T> center_;
    MathVector normal_;
    T radius_ = 0;
};

} // namespace ZELM
