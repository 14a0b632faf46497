#pragma once

#include <cmath>

#include "core/geo_bounding_vol.h"
#include "core/geo_functions.h"
#include "core/geo_plane.h"

namespace ZELM {

// The band of points within bandSize of a plane, on both sides.
template <class T> class _GeoPlaneBoxVol : public _GeoBoundingVol<T> {
public:
    _GeoPlaneBoxVol(const _GeoPlane<T>& plane, T bandSize)
        : plane_(plane), bandSize_(checkedBandSize(bandSize)) {}

    const _GeoPlane<T>& getPlane() const { return plane_; }
    T getBandSize() const { return bandSize_; }
    // A failing call keeps the old band size.
    void setBandSize(T bandSize) { bandSize_ = checkedBandSize(bandSize); }

    void transform(const MathMatrix& matrix) override { plane_.transform(matrix); }

    // A point at exactly the band size is inside.
    bool isInside(const _GeoPoint<T>& point) const override {
        return this->isFinitePoint(point) && !(distanceFromPlane(point) > bandSize_);
    }
    bool isOutside(const _GeoPoint<T>& point) const override { return !isInside(point); }
    T distance(const _GeoPoint<T>& point) const override {
        return std::abs(distanceFromPlane(point) - bandSize_);
    }

private:
    static T checkedBandSize(T bandSize) {
        if (!(bandSize >= T(0))) {
            throw EGeoNegativeBandSize();
        }
        return bandSize;
    }

    T distanceFromPlane(const _GeoPoint<T>& point) const { return _distance(point, _project(point, plane_)); }

    _GeoPlane<T> plane_;
    T bandSize_;
};

} // namespace ZELM
