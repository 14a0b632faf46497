// Gauss-Jordan inversion without pivoting: the sphere fit's normal matrices are symmetric and
// positive definite, and a zero pivot is reported rather than worked around.
#include "fit/invert_matrix.h"

namespace ZELM {

namespace {

void copyBlock(int n, const double from[4][4], double to[4][4]) {
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            to[r][c] = from[r][c];
}

void setIdentity(int n, double m[4][4]) {
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            m[r][c] = r == c ? 1.0 : 0.0;
}

void scaleRow(int n, double m[4][4], int row, double divisor) {
    for (int c = 0; c < n; ++c)
        m[row][c] /= divisor;
}

void subtractRowMultiple(int n, double m[4][4], int target, int source, double factor) {
    for (int c = 0; c < n; ++c)
        m[target][c] -= factor * m[source][c];
}

} // namespace

int _invertMatrix(int n, const double a[4][4], double inverse[4][4]) {
    double work[4][4];
    copyBlock(n, a, work);
    setIdentity(n, inverse);
    for (int i = 0; i < n; ++i) {
        const double pivot = work[i][i];
        // pivot != pivot holds only for NaN; returning here leaves inverse partly reduced, with
        // its rows scaled and subtracted only up to column i.
        if (pivot == 0.0 || pivot != pivot)
            return -1;
        // Each row operation on work is repeated on inverse, so when work reaches the identity,
        // inverse holds a's inverse; for n = 1 and a = 2, the pivot 2 scales inverse's 1 to 0.5.
        scaleRow(n, work, i, pivot);
        scaleRow(n, inverse, i, pivot);
        // Column i is cleared in every other row, above and below, so no back substitution is
        // needed.
        for (int k = 0; k < n; ++k) {
            if (k == i)
                continue;
            const double factor = work[k][i];
            subtractRowMultiple(n, work, k, i, factor);
            subtractRowMultiple(n, inverse, k, i, factor);
        }
    }
    return 0;
}

} // namespace ZELM
