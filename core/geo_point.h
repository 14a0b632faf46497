/*
 * A point held as a MathVector of three coordinates, which every shape and bounding volume here
 * measures against. Indexing checks the axis before touching the vector. transform applies the
 * whole matrix, translation included, unlike the direction helpers. Point minus point gives a
 * MathVector, and a point plus or minus a vector gives a point, which is how the projections and
 * intersections are written.
 */
#pragma once

#include "core/geo_entity.h"
#include "core/math_vector.h"

namespace ZELM {

template <class T> class _GeoPoint : public _GeoEntity<T> {
public:
    _GeoPoint() = default;
    _GeoPoint(T x, T y, T z) : coordinates_(x, y, z) {}
    _GeoPoint(const MathVector& coordinates) : coordinates_(coordinates) {}
    _GeoPoint(const _GeoPoint&) = default;
    _GeoPoint& operator=(const _GeoPoint&) = default;

    // Axis 0, 1, 2; unlike MathVector there is no homogeneous index 3.
    T& operator[](int axis) { return coordinates_[checkedAxis(axis)]; }
    T operator[](int axis) const { return coordinates_[checkedAxis(axis)]; }
    T x() const { return coordinates_.x; }
    T y() const { return coordinates_.y; }
    T z() const { return coordinates_.z; }
    const MathVector& getCoordinates() const { return coordinates_; }

    void setCoordinates(T x, T y, T z) { coordinates_ = MathVector(x, y, z); }
    void setCoordinates(const MathVector& coordinates) { coordinates_ = coordinates; }

    void transform(const MathMatrix& matrix) override {
        // The matrix is checked before anything changes, so a failing transform leaves the point
        // where it was.
        if (matrix.isSingular()) {
            throw EMathSingularMatrix();
        }
        coordinates_ = matrix.apply(coordinates_);
    }

    bool operator==(const _GeoPoint& other) const { return coordinates_ == other.coordinates_; }

    friend MathVector operator-(const _GeoPoint& a, const _GeoPoint& b) {
        return a.coordinates_ - b.coordinates_;
    }
    // The summed coordinates turn back into a point through the implicit MathVector constructor.
    friend _GeoPoint operator+(const _GeoPoint& p, const MathVector& v) { return p.coordinates_ + v; }
    friend _GeoPoint operator-(const _GeoPoint& p, const MathVector& v) { return p.coordinates_ - v; }

private:
    static int checkedAxis(int axis) {
        if (axis < 0 || axis > 2) {
            throw EGeoAxisIndexOutOfRange();
        }
        return axis;
    }

    MathVector coordinates_;
};

} // namespace ZELM
