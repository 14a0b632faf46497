#pragma once

#include "core/math_matrix.h"
#include "errors/rv_exception.h"

namespace ZELM {

// Base of every shape the fits produce and the extractors exchange; any of them can be moved rigidly.
template <class T> class _GeoEntity {
public:
    virtual ~_GeoEntity() = default;
    // Changes the entity in place; a transform whose rotation is not proper raises EMathSingularMatrix.
    virtual void transform(const MathMatrix& matrix) = 0;

protected:
    _GeoEntity() = default;
    _GeoEntity(const _GeoEntity&) = default;
    _GeoEntity& operator=(const _GeoEntity&) = default;
};

// Radii of circles, spheres and cylinders: the negated comparison rejects NaN as well as negatives.
template <class T> T _checkedRadius(T radius) {
    if (!(radius >= T(0))) {
        throw EGeoNegativeRadius();
    }
    return radius;
}

} // namespace ZELM
