/*
 * A sphere given by its centre and a radius that, once set through the constructor or setter, is
 * neither negative nor NaN; the sphere volume tests points against it. A transform moves only the
 * centre and leaves the radius as it is, which is correct for the rigid moves entities take.
 */
#pragma once

#include "core/geo_point.h"

namespace ZELM {

template <class T> class _GeoSphere : public _GeoEntity<T> {
public:
    _GeoSphere() = default;
    _GeoSphere(const _GeoPoint<T>& center, T radius) : center_(center), radius_(_checkedRadius(radius)) {}
    _GeoSphere(const _GeoSphere&) = default;
    _GeoSphere& operator=(const _GeoSphere&) = default;

    const _GeoPoint<T>& getPoint() const { return center_; }
    const _GeoPoint<T>& getCenter() const { return center_; }
    T getRadius() const { return radius_; }

    void setCenter(const _GeoPoint<T>& center) { center_ = center; }
    // A radius that is not >= 0 (NaN included) raises EGeoNegativeRadius and keeps the old one.
    void setRadius(T radius) { radius_ = _checkedRadius(radius); }

    void transform(const MathMatrix& matrix) override { center_.transform(matrix); }

private:
    _GeoPoint<T> center_;
    T radius_ = 0;
};

} // namespace ZELM
