/*
 * Checks four fit helpers on small fixed inputs. _invertMatrix reads only the leading n by n block
 * of a 4x4 array, does no row exchanges and returns -1 on a zero or NaN pivot. _cofactor and
 * _determinant3 give signed cofactors and the determinant of a MathMatrix's 3x3 part.
 * _solvePlaneNormal turns six moment sums into a normal, or throws and leaves its output
 * untouched.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/math_matrix.h"
#include "fit/invert_matrix.h"
#include "fit/matrix_cofactor.h"
#include "fit/plane_normal.h"
#include "tests/fit/expect_throw.h"

using namespace ZELM;
using ZELM::testing::expectThrowsExactly;

namespace {

// The message the failure test expects to come with EFeatPlaneVectorNoSolution.
const char kNoNormal[] = "Plane normal vector cannot be solved.";

TEST(InvertMatrix, InvertsASymmetricSystemAndLeavesTheRestAlone) {
    const double a[4][4] = {{4, 1, 0, 2}, {1, 3, 1, 0}, {0, 1, 5, 1}, {2, 0, 1, 6}};
    double inverse[4][4];
    // Success is 0; the check multiplies a by the result and compares the product with the
    // identity to within 1e-14.
    ASSERT_EQ(_invertMatrix(4, a, inverse), 0);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double product = 0.0;
            for (int k = 0; k < 4; ++k)
                product += a[r][k] * inverse[k][c];
            EXPECT_NEAR(product, r == c ? 1.0 : 0.0, 1e-14) << r << "," << c;
        }
}

TEST(InvertMatrix, WorksOnTheLeadingBlockOnly) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaNs sit outside the 2x2 block, so any read of them would spoil the exact results 0.5
    // and 0.25.
    const double a[4][4] = {{2, 0, nan, nan}, {0, 4, nan, nan}, {nan, nan, nan, nan}, {nan, nan, nan, nan}};
    double inverse[4][4] = {};
    ASSERT_EQ(_invertMatrix(2, a, inverse), 0);
    EXPECT_EQ(inverse[0][0], 0.5);
    EXPECT_EQ(inverse[1][1], 0.25);
    EXPECT_EQ(inverse[0][1], 0.0);
    // inverse starts zeroed, so this 0 shows the cells outside the block were not written.
    EXPECT_EQ(inverse[2][2], 0.0);
}

TEST(InvertMatrix, ZeroLeadingPivotFailsEvenForARegularMatrix) {
    // No row exchanges: [[0, 1], [1, 0]] is its own inverse, yet the first pivot is 0.
    const double a[4][4] = {{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    double inverse[4][4];
    // -1 reports the failed pivot.
    EXPECT_EQ(_invertMatrix(4, a, inverse), -1);
}

TEST(InvertMatrix, NaNPivotFails) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double a[4][4] = {{1, 0, 0, 0}, {0, nan, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    double inverse[4][4];
    EXPECT_EQ(_invertMatrix(4, a, inverse), -1);
}

TEST(MatrixCofactor, CofactorsAndDeterminantOfTheRotationPart) {
    const MathMatrix m(2, -1, 0, 1, 3, 4, 0, 5, 6, MathVector(7, 8, 9));
    // The nine values fill the rows in order, [[2,-1,0],[1,3,4],[0,5,6]], so C00 = 18 - 20 = -2.
    EXPECT_EQ(_cofactor(m, 0, 0), 3 * 6 - 4 * 5);
    EXPECT_EQ(_cofactor(m, 0, 1), -(1 * 6 - 4 * 0));
    EXPECT_EQ(_cofactor(m, 1, 2), -(2 * 5 - (-1) * 0));
    EXPECT_EQ(_cofactor(m, 2, 1), -(2 * 4 - 0 * 1));
    // Expanding along row 0 gives 2*(-2) + (-1)*(-6) + 0 = 2.
    EXPECT_EQ(_determinant3(m), 2 * (18 - 20) + 1 * (6 - 0) + 0);
}

// The six moment sums of the symmetric 3x3 matrix, with the normal the fit must return.
struct NormalCase {
    const char* name;
    double mxx, myy, mzz, mxy, mxz, myz;
    MathVector expected;
};

// Lets gtest print a case by its name.
void PrintTo(const NormalCase& c, std::ostream* os) {
    *os << c.name;
}

class SolvePlaneNormal : public ::testing::TestWithParam<NormalCase> {};

TEST_P(SolvePlaneNormal, TakesTheRowOfTheLargestDiagonalCofactor) {
    const NormalCase& c = GetParam();
    // The preset 9s would show if the call failed to write the normal.
    MathVector normal(9, 9, 9);
    _solvePlaneNormal(c.mxx, c.myy, c.mzz, c.mxy, c.mxz, c.myz, normal);
    // In PlaneZ, [[8,1,0],[1,5,0],[0,0,0]] has diagonal cofactors 0, 0 and 39. Row 2 is (0,0,39),
    // and (0,0,1) is that row divided by 39. In PlaneXEqualsY, row 0 is (24,-24,0), which gives
    // (1,-1,0).
    EXPECT_EQ(normal, c.expected);
}

// Moments of points spread over a plane: z = const has zero z moments, x = const zero x moments, and
// x = y has equal x and y moments whose cofactors C00 and C11 tie exactly (the x row wins); in a tie
// with C22 the z row wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, SolvePlaneNormal,
    ::testing::Values(NormalCase{"PlaneZ", 8, 5, 0, 1, 0, 0, MathVector(0, 0, 1)},
                      NormalCase{"PlaneX", 0, 5, 8, 0, 0, 1, MathVector(1, 0, 0)},
                      NormalCase{"PlaneY", 5, 0, 8, 0, 1, 0, MathVector(0, 1, 0)},
                      NormalCase{"PlaneXEqualsY", 4, 4, 6, 4, 0, 0, MathVector(1, -1, 0)},
                      NormalCase{"PlaneYEqualsZ", 6, 4, 4, 0, 0, 4, MathVector(0, -1, 1)},
                      NormalCase{"PlaneXEqualsZ", 4, 6, 4, 0, 4, 0, MathVector(-1, 0, 1)}),
    [](const ::testing::TestParamInfo<NormalCase>& info) { return info.param.name; });

TEST(SolvePlaneNormalFailure, AllZeroOrNaNCofactorsThrowAndKeepTheVector) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the first three cases every diagonal cofactor is zero, and the fourth feeds a NaN moment.
    const double cases[][6] = {
        {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1}, {nan, 1, 1, 0, 0, 0}};
    for (const auto& m : cases) {
        MathVector normal(9, 9, 9);
        expectThrowsExactly<EFeatPlaneVectorNoSolution>(
            [&] { _solvePlaneNormal(m[0], m[1], m[2], m[3], m[4], m[5], normal); }, kNoNormal);
        EXPECT_EQ(normal, MathVector(9, 9, 9));
    }
}

} // namespace
