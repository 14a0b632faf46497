#pragma once

#include <cmath>

#include "core/geo_point.h"

namespace ZELM {

// A volume that selects scan points. distance is measured from the volume's boundary surface and is the
// same for a point inside as for one at that distance outside.
template <class T> class _GeoBoundingVol : public _GeoEntity<T> {
public:
    virtual bool isInside(const _GeoPoint<T>& point) const = 0;
    virtual bool isOutside(const _GeoPoint<T>& point) const = 0;
    virtual T distance(const _GeoPoint<T>& point) const = 0;

protected:
    // A point with a non-finite coordinate belongs to no volume: one such point would spoil every fit
    // that the volume feeds.
    static bool isFinitePoint(const _GeoPoint<T>& point) {
        return std::isfinite(point.x()) && std::isfinite(point.y()) && std::isfinite(point.z());
    }
};

} // namespace ZELM
