#pragma once

#include <cmath>

#include "core/geo_cylinder_open.h"
#include "core/geo_cylinder_open_vol.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_plane_box_vol.h"
#include "core/math_vector.h"

namespace ZELM {

// Inside tests of a band about a plane or of a cylinder, for walks over a whole scan. A point clearly
// inside or clearly outside is decided on a distance taken without a square root; only the points near
// the surface take the volume's own test. "Clearly" is a margin of this share of the size, and of the
// size (or squared size) of the coordinates involved, far above the rounding of either distance, so
// every point is labelled as the volume's own test alone would label it.
constexpr double kPrefilterMargin = 1e-9;

inline double _sizeOf(const MathVector& v) {
    return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z);
}

// The points within halfWidth of the plane, on both sides (_GeoPlaneBoxVol).
class _PrefilteredBandTest {
public:
    _PrefilteredBandTest(const _GeoPlane<double>& plane, double halfWidth)
        : volume_(plane, halfWidth), origin_(plane.getPoint().getCoordinates()),
          normal_(plane.getDirection()),
          outsideFrom_((1.0 + kPrefilterMargin) * halfWidth + kPrefilterMargin * _sizeOf(origin_)),
          insideTo_((1.0 - kPrefilterMargin) * halfWidth - kPrefilterMargin * _sizeOf(origin_)) {}

    bool isInside(const _GeoPoint<double>& point) const {
        const MathVector v = point.getCoordinates() - origin_;
        const double distance = std::fabs(v.dot(normal_));
        const double margin = kPrefilterMargin * _sizeOf(v); // not finite for a point that is not
        if (distance > outsideFrom_ + margin)
            return false;
        if (distance < insideTo_ - margin)
            return true;
        return volume_._GeoPlaneBoxVol<double>::isInside(point);
    }

private:
    _GeoPlaneBoxVol<double> volume_;
    MathVector origin_;
    MathVector normal_;
    double outsideFrom_;
    double insideTo_;
};

// The points within radius of the axis (_GeoCylinderOpenVol).
class _PrefilteredCylinderTest {
public:
    _PrefilteredCylinderTest(const _GeoLine<double>& axis, double radius)
        : volume_(_GeoCylinderOpen<double>(axis, radius)), origin_(axis.getPoint().getCoordinates()),
          direction_(axis.getDirection()),
          outsideFrom_((1.0 + kPrefilterMargin) * radius * radius + kPrefilterMargin * origin_.dot(origin_)),
          insideTo_((1.0 - kPrefilterMargin) * radius * radius - kPrefilterMargin * origin_.dot(origin_)) {}

    bool isInside(const _GeoPoint<double>& point) const {
        const MathVector v = point.getCoordinates() - origin_;
        const double along = v.dot(direction_);
        const double lengthSquared = v.dot(v);
        const double distanceSquared = lengthSquared - along * along;
        const double margin = kPrefilterMargin * lengthSquared; // not finite for a point that is not
        if (distanceSquared > outsideFrom_ + margin)
            return false;
        if (distanceSquared < insideTo_ - margin)
            return true;
        return volume_._GeoCylinderOpenVol<double>::isInside(point);
    }

private:
    _GeoCylinderOpenVol<double> volume_;
    MathVector origin_;
    MathVector direction_;
    double outsideFrom_;
    double insideTo_;
};

} // namespace ZELM
