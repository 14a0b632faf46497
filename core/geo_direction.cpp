/*
 * Implements the direction helpers used by line, plane and circle. A transformed direction loses
 * any translation, and a unit vector is always made by normalising a copy, so the caller's vector
 * stays unchanged.
 */
#include "core/geo_direction.h"

#include "errors/rv_exception.h"

namespace ZELM {

MathVector _transformDirection(const MathMatrix& matrix, const MathVector& direction) {
    if (matrix.isSingular()) {
        throw EMathSingularMatrix();
    }
    MathMatrix rotation(matrix);
    rotation.setTranslation(MathVector());
    return rotation.apply(direction);
}

MathVector _constructorUnitVector(const MathVector& vector) {
    if (!(vector.length() >= kZeroTolerance)) {
        throw EGeoDegenerateVector();
    }
    return _normalizedCopy(vector);
}

MathVector _normalizedCopy(const MathVector& vector) {
    MathVector unit(vector);
    unit.normalize();
    return unit;
}

} // namespace ZELM
