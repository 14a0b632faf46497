/*
 * A bounding volume holding the points of a solid sphere, kept as its own copy of a _GeoSphere.
 * isOutside is the complement of isInside, so a non-finite point counts as outside. distance is
 * the gap to the surface from either side.
 */
#pragma once

#include <cmath>

#include "core/geo_bounding_vol.h"
#include "core/geo_functions.h"
#include "core/geo_sphere.h"

namespace ZELM {

template <class T> class _GeoSphereVol : public _GeoBoundingVol<T> {
public:
    explicit _GeoSphereVol(const _GeoSphere<T>& sphere) : sphere_(sphere) {}

    const _GeoSphere<T>& getSphere() const { return sphere_; }

    void transform(const MathMatrix& matrix) override { sphere_.transform(matrix); }

    // The per-axis tests reject most points before the square root; a point on the sphere is inside.
    bool isInside(const _GeoPoint<T>& point) const override {
        if (!this->isFinitePoint(point)) {
            return false;
        }
        const MathVector offset = point - sphere_.getCenter();
        const T radius = sphere_.getRadius();
        if (std::abs(offset.x) > radius || std::abs(offset.y) > radius || std::abs(offset.z) > radius) {
            return false;
        }
        // For centre (0,0,0), radius 1 and point (0.8,0.8,0), both per-axis tests pass, but the
        // length is about 1.13, so the point is outside.
        return !(offset.length() > radius);
    }
    bool isOutside(const _GeoPoint<T>& point) const override { return !isInside(point); }
    T distance(const _GeoPoint<T>& point) const override {
        return std::abs(_distance(point, sphere_.getCenter()) - sphere_.getRadius());
    }

private:
    _GeoSphere<T> sphere_;
};

} // namespace ZELM
