// Solving the few normal equations of an outline's parameters in place: the systems are a handful of
// rows, so a fixed-size elimination beats building a general matrix for each step.
#pragma once

#include <cmath>
#include <utility>

namespace ZELM {

// Gauss-Jordan elimination with partial pivoting of the first `n` rows of the augmented matrix `a`
// (its column `n` the right-hand side); leaves the solution's row u as a[u][n] / a[u][u]. False where a
// pivot is not above `minPivot`.
template <int N> bool eliminateGaussJordan(double (&a)[N][N + 1], int n, double minPivot) {
    for (int c = 0; c < n; ++c) {
        int pivot = c;
        for (int u = c + 1; u < n; ++u)
            if (std::abs(a[u][c]) > std::abs(a[pivot][c]))
                pivot = u;
        if (!(std::abs(a[pivot][c]) > minPivot))
            return false;
        std::swap(a[c], a[pivot]);
        for (int u = 0; u < n; ++u) {
            if (u == c)
                continue;
            const double f = a[u][c] / a[c][c];
            for (int v = c; v <= n; ++v)
                a[u][v] -= f * a[c][v];
        }
    }
    return true;
}

} // namespace ZELM
