/*
 * Implements a rigid transform stored as a 3x3 rotation r_ and a translation vector, viewed as a
 * 4x4 matrix whose implicit last row is 0 0 0 1. The Row and ConstRow proxies map column 3 onto
 * the translation and row 3 onto constants, while composition, inversion and axis rotation work on
 * r_ and translation_ directly. Indexing the 4x4 view out of range throws std::out_of_range, and
 * the 3x3 row and column accessors throw EMathInvalidRow or EMathInvalidColumn instead.
 */
#include "core/math_matrix.h"

#include <cmath>
#include <stdexcept>

#include "errors/rv_exception.h"

namespace ZELM {

namespace {

// Accepts 0 to 3 for the 4x4 view; a negative int converted to unsigned becomes huge and is
// refused as well.
unsigned checkedRow(unsigned row) {
    if (row > 3) {
        throw std::out_of_range("row too large");
    }
    return row;
}

unsigned checkedColumn(unsigned column) {
    if (column > 3) {
        throw std::out_of_range("column too large");
    }
    return column;
}

// Only rows and columns 0 to 2 of the rotation; the argument is an int, so negatives are tested
// explicitly.
bool isRotationIndex(int index) {
    return index >= 0 && index <= 2;
}

} // namespace

double& MathMatrix::Row::operator[](unsigned column) {
    checkedColumn(column);
    if (row_ == 3) {
        // This is the proxy's own array, so a write such as m[3][3] = 5 changes nothing in the
        // matrix and is lost with the proxy.
        return lastRow_[column];
    }
    if (column == 3) {
        // Column 3 of rows 0 to 2 aliases the translation, so writing it moves the transform.
        return matrix_->translation_[static_cast<int>(row_)];
    }
    return matrix_->r_[row_][column];
}

double MathMatrix::ConstRow::operator[](unsigned column) const {
    checkedColumn(column);
    if (row_ == 3) {
        return column == 3 ? 1.0 : 0.0;
    }
    if (column == 3) {
        return matrix_->translation_[static_cast<int>(row_)];
    }
    return matrix_->r_[row_][column];
}

MathMatrix::MathMatrix(double r00, double r01, double r02, double r10, double r11, double r12, double r20,
                       double r21, double r22, const MathVector& translation)
    : r_{{r00, r01, r02}, {r10, r11, r12}, {r20, r21, r22}}, translation_(translation) {}

MathVector MathMatrix::apply(const MathVector& p) const {
    return {r_[0][0] * p.x + r_[0][1] * p.y + r_[0][2] * p.z + translation_.x,
            r_[1][0] * p.x + r_[1][1] * p.y + r_[1][2] * p.z + translation_.y,
            r_[2][0] * p.x + r_[2][1] * p.y + r_[2][2] * p.z + translation_.z};
}

MathMatrix MathMatrix::transposed() const {
    // The copy keeps the original translation unchanged; only the rotation entries are swapped.
    MathMatrix result(*this);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            result.r_[i][j] = r_[j][i];
        }
    }
    return result;
}

MathMatrix MathMatrix::inverse() const {
    MathMatrix result = transposed();
    result.translation_ = MathVector();
    result.translation_ = -result.apply(translation_);
    return result;
}

double MathMatrix::determinant() const {
    return r_[0][0] * r_[1][1] * r_[2][2] + r_[0][1] * r_[1][2] * r_[2][0] + r_[0][2] * r_[1][0] * r_[2][1] -
           r_[0][2] * r_[1][1] * r_[2][0] - r_[0][0] * r_[1][2] * r_[2][1] - r_[0][1] * r_[1][0] * r_[2][2];
}

bool MathMatrix::isSingular() const {
    // A non-finite determinant counts as singular: transforming by it would only spread NaN.
    const double det = determinant();
    // The determinant must lie within kRigidityTolerance of 1, so a reflection (det -1) or a
    // matrix scaled by 2 (det 8) counts as singular, not only det 0.
    return !std::isfinite(det) || std::abs(det - 1.0) > kRigidityTolerance;
}

MathVector MathMatrix::getRow(int row) const {
    if (!isRotationIndex(row)) {
        throw EMathInvalidRow();
    }
    return {r_[row][0], r_[row][1], r_[row][2]};
}

void MathMatrix::setRow(int row, const MathVector& v) {
    if (!isRotationIndex(row)) {
        throw EMathInvalidRow();
    }
    r_[row][0] = v.x;
    r_[row][1] = v.y;
    r_[row][2] = v.z;
}

void MathMatrix::setColumn(int column, const MathVector& v) {
    if (!isRotationIndex(column)) {
        throw EMathInvalidColumn();
    }
    r_[0][column] = v.x;
    r_[1][column] = v.y;
    r_[2][column] = v.z;
}

MathMatrix& MathMatrix::operator*=(const MathMatrix& b) {
    // A copy is needed because r_ is overwritten entry by entry while the old entries are still
    // being read.
    const MathMatrix a(*this);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r_[i][j] = a.r_[i][0] * b.r_[0][j] + a.r_[i][1] * b.r_[1][j] + a.r_[i][2] * b.r_[2][j];
        }
    }
    // The result is R_a t_b + t_a, so the argument is applied first and this transform second.
    translation_ = a.apply(b.translation_);
    return *this;
}

MathMatrix MathMatrix::operator*(const MathMatrix& other) const {
    MathMatrix result(*this);
    result *= other;
    return result;
}

MathMatrix MathMatrix::operator*(double factor) const {
    MathMatrix result(*this);
    for (auto& row : result.r_) {
        for (double& value : row) {
            value *= factor;
        }
    }
    // The translation is scaled as well, and the determinant grows by factor cubed.
    result.translation_ *= factor;
    return result;
}

MathMatrix& MathMatrix::_rotationAboutAxis(const MathVector& axis, double angle) {
    constexpr double kFullTurn = 2.0 * 3.141592653589793;
    // Only angles of 2 pi or more are reduced, so 7 rad becomes about 0.717; negative angles are
    // left as given.
    if (angle >= kFullTurn) {
        angle = std::fmod(angle, kFullTurn);
    }
    const double length = axis.length();
    // Written as a negated comparison so that a NaN length also throws.
    if (!(length >= kNormalisationTolerance)) {
        throw EMathZeroVector();
    }
    const double x = axis.x / length, y = axis.y / length, z = axis.z / length;
    const double c = std::cos(angle), s = std::sin(angle), v = 1.0 - c;
    // The turn has a zero translation, so composing gives rotation R times turn while the
    // translation stays t.
    const MathMatrix turn(c + x * x * v, x * y * v - z * s, x * z * v + y * s, //
                          x * y * v + z * s, c + y * y * v, y * z * v - x * s, //
                          x * z * v - y * s, y * z * v + x * s, c + z * z * v, MathVector());
    return *this *= turn;
}

MathMatrix::Row MathMatrix::operator[](unsigned row) {
    // The proxy holds a pointer to this matrix and must not outlive it.
    return Row(this, checkedRow(row));
}

MathMatrix::ConstRow MathMatrix::operator[](unsigned row) const {
    return ConstRow(this, checkedRow(row));
}

} // namespace ZELM
