#pragma once

#include "core/geo_point.h"
#include "core/math_vector.h"

// A point tag: a position (micrometres) and a vector its producer attaches (the picked point's normal,
// for one).
class MeasuredPoint {
public:
    MeasuredPoint(const ZELM::_GeoPoint<double>& point, const ZELM::MathVector& vector)
        : point(point), vector(vector) {}
    MeasuredPoint(const MeasuredPoint&) = default;
    MeasuredPoint& operator=(const MeasuredPoint&) = default;

    ZELM::_GeoPoint<double> getPoint() const { return point; }

    ZELM::_GeoPoint<double> point;
    ZELM::MathVector vector;
};
