/*
 * Cofactors and 3x3 determinants, on plain arrays or on the top-left 3x3 of a MathMatrix, whose
 * forms copy into a local array and call the array forms.
 */
#include "fit/matrix_cofactor.h"

namespace ZELM {

namespace {

void toArray(const MathMatrix& m, double a[3][3]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            a[r][c] = m[r][c];
}

} // namespace

// (-1)^(row+column) times the minor left when row and column are removed, rows and columns in order.
double _cofactor(const double m[3][3], int row, int column) {
    // Picks the two rows other than row, in ascending order; row 1 gives 0 and 2. Columns follow
    // the same rule.
    const int r0 = row == 0 ? 1 : 0;
    const int r1 = row == 2 ? 1 : 2;
    const int c0 = column == 0 ? 1 : 0;
    const int c1 = column == 2 ? 1 : 2;
    const double minor = m[r0][c0] * m[r1][c1] - m[r0][c1] * m[r1][c0];
    // The sign follows parity: cofactor (0,1) is the negated minor.
    return (row + column) % 2 == 0 ? minor : -minor;
}

double _determinant3(const double m[3][3]) {
    // Expansion along the first row.
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

double _cofactor(const MathMatrix& m, int row, int column) {
    double a[3][3];
    toArray(m, a);
    return _cofactor(a, row, column);
}

double _determinant3(const MathMatrix& m) {
    double a[3][3];
    toArray(m, a);
    return _determinant3(a);
}

} // namespace ZELM
