#pragma once

#include <cmath>
#include <numbers>

#include "core/geo_direction.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_point.h"
#include "core/math_matrix.h"
#include "errors/rv_exception.h"

namespace ZELM {

template <class T> T _distance(const _GeoPoint<T>& a, const _GeoPoint<T>& b) {
    return (a - b).length();
}

template <class T> _GeoPoint<T> _midPoint(const _GeoPoint<T>& a, const _GeoPoint<T>& b) {
    return (a.getCoordinates() + b.getCoordinates()) / 2.0;
}

// The projections trust the caller for a unit direction or normal; they do not normalise.
template <class T>
_GeoPoint<T> _projectPointLine(const _GeoPoint<T>& p, const _GeoPoint<T>& p0, const MathVector& u) {
    return p0 + (p - p0).dot(u) * u;
}

template <class T>
_GeoPoint<T> _projectPointPlane(const _GeoPoint<T>& p, const _GeoPoint<T>& p0, const MathVector& n) {
    return p - (p - p0).dot(n) * n;
}

template <class T> _GeoPoint<T> _project(const _GeoPoint<T>& p, const _GeoLine<T>& line) {
    return _projectPointLine(p, line.getPoint(), line.getDirection());
}

template <class T> _GeoPoint<T> _project(const _GeoPoint<T>& p, const _GeoPlane<T>& plane) {
    return _projectPointPlane(p, plane.getPoint(), plane.getDirection());
}

// Only a line parallel to the plane within 2^-52 rad fails; a nearly parallel one meets it far away.
template <class T>
_GeoPoint<T> _intersectLinePlane(const _GeoPoint<T>& linePoint, const MathVector& direction,
                                 const _GeoPoint<T>& planePoint, const MathVector& normal) {
    const double angle = normal.angle(direction); // EMathZeroVector for a zero normal or direction
    if (std::abs(angle - std::numbers::pi / 2) < kZeroTolerance) {
        throw EGeoLineParallelToPlane();
    }
    const _GeoPoint<T> foot = _projectPointPlane(linePoint, planePoint, normal);
    const double height = (linePoint - foot).length();
    double t = std::abs(height / normal.dot(direction));
    if (!((foot - linePoint).dot(direction) >= 0.0)) {
        t = -t;
    }
    return linePoint + t * direction;
}

template <class T> _GeoPoint<T> _intersect(const _GeoLine<T>& line, const _GeoPlane<T>& plane) {
    return _intersectLinePlane(line.getPoint(), line.getDirection(), plane.getPoint(), plane.getDirection());
}

// Each plane is cut with a line that lies in the other plane; the result runs through the midpoint of
// the two cuts.
template <class T> _GeoLine<T> _intersect(const _GeoPlane<T>& a, const _GeoPlane<T>& b) {
    const MathVector& na = a.getDirection();
    const MathVector& nb = b.getDirection();
    const MathVector u = na.cross(nb);
    if (!(na.angle(nb) > 0.0)) {
        throw EGeoPlanesParallel();
    }
    // The line constructor raises EGeoDegenerateVector for the zero in-plane direction of opposite normals.
    const _GeoLine<T> inA(a.getPoint(), na.cross(u));
    const _GeoLine<T> inB(b.getPoint(), nb.cross(u));
    const _GeoPoint<T> onB = _intersect(inA, b);
    const _GeoPoint<T> onA = _intersect(inB, a);
    return _GeoLine<T>(_midPoint(onB, onA), u);
}

// The transform from world coordinates into the frame at origin whose z axis is zAxis and whose xz plane
// holds xzVector.
template <class T>
MathMatrix _frameTransform(const _GeoPoint<T>& origin, const MathVector& zAxis, const MathVector& xzVector) {
    if (!(zAxis.length() >= kNormalisationTolerance)) {
        throw EGeoDegenerateZAxisVector();
    }
    if (!(xzVector.length() >= kNormalisationTolerance)) {
        throw EGeoDegenerateXZPlaneVector();
    }
    const MathVector z = _normalizedCopy(zAxis);
    const MathVector w = _normalizedCopy(xzVector);
    if (!(z.angle(w) > kZeroTolerance)) {
        throw EGeoLinesParallel();
    }
    const MathVector y = _normalizedCopy(z.cross(w)); // opposite vectors: EMathZeroVector
    const MathVector x = _normalizedCopy(y.cross(z));

    MathMatrix frameToWorld;
    frameToWorld.setColumn(0, x);
    frameToWorld.setColumn(1, y);
    frameToWorld.setColumn(2, z);
    frameToWorld.setTranslation(origin.getCoordinates());
    return frameToWorld.inverse();
}

// Pose x, y, angle (values beyond the third are ignored): Rz(angle) p + (x, y, 0).
MathMatrix _planarTransform(const double* pose);

} // namespace ZELM
