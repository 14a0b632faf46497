#pragma once

#include "core/math_vector.h"

namespace ZELM {

// A rigid transform: a 3x3 rotation and a translation, read as the 4x4 matrix whose last row is 0 0 0 1.
// Rigidity is not an invariant; the operations that need it test it through isSingular.
class MathMatrix {
public:
    // Writable row of the 4x4 view. Row 3 holds its own copy of 0 0 0 1, so writes to it stay here.
    class Row {
    public:
        double& operator[](unsigned column);

    private:
        friend class MathMatrix;
        Row(MathMatrix* matrix, unsigned row) : matrix_(matrix), row_(row) {}
        MathMatrix* matrix_;
        unsigned row_;
        double lastRow_[4] = {0.0, 0.0, 0.0, 1.0};
    };

    class ConstRow {
    public:
        double operator[](unsigned column) const;

    private:
        friend class MathMatrix;
        ConstRow(const MathMatrix* matrix, unsigned row) : matrix_(matrix), row_(row) {}
        const MathMatrix* matrix_;
        unsigned row_;
    };

    MathMatrix() = default;
    MathMatrix(double r00, double r01, double r02, double r10, double r11, double r12, double r20, double r21,
               double r22, const MathVector& translation);
    MathMatrix(const MathMatrix&) = default;
    MathMatrix& operator=(const MathMatrix&) = default;

    // R p + t.
    MathVector apply(const MathVector& point) const;
    MathVector operator*(const MathVector& point) const { return apply(point); }

    // (R^T, -(R^T t)); rigidity is not tested.
    MathMatrix inverse() const;
    MathMatrix transposed() const;
    double determinant() const;
    bool isSingular() const;

    MathVector getTranslation() const { return translation_; }
    void setTranslation(const MathVector& translation) { translation_ = translation; }
    MathVector getRow(int row) const;
    void setRow(int row, const MathVector& values);
    void setColumn(int column, const MathVector& values);

    // Applies other first, then this transform.
    MathMatrix& operator*=(const MathMatrix& other);
    MathMatrix operator*(const MathMatrix& other) const;
    MathMatrix operator*(double factor) const;

    // Composes the right-handed turn by angle (radians) about axis, as *= would: the rotation becomes
    // rotation x R, the translation stays. An angle of 2 pi or more is taken modulo 2 pi; an axis
    // shorter than 1000 x 2^-52 raises EMathZeroVector.
    MathMatrix& _rotationAboutAxis(const MathVector& axis, double angle);

    Row operator[](unsigned row);
    ConstRow operator[](unsigned row) const;

private:
    double r_[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
    MathVector translation_;
};

} // namespace ZELM
