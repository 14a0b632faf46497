#pragma once

namespace ZELM {

// Inverts the leading n x n block (n <= 4) of a by Gauss-Jordan elimination without row exchanges.
// Returns 0, or -1 as soon as a pivot is exactly 0 or not a number (the inverse is then partial).
int _invertMatrix(int n, const double a[4][4], double inverse[4][4]);

} // namespace ZELM
