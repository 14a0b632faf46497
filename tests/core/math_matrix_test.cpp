/*
 * Tests a rigid-transform matrix: a 3x3 rotation plus a translation, read through a 4x4 view whose
 * last row is always 0, 0, 0, 1. The tests cover indexing and its out-of-range messages, row and
 * column access, applying the matrix to a point, composition order, inverse, transpose, scalar
 * product, determinant, the singularity check and in-place rotation about an axis. All of them
 * share the kRotZ90 fixture and two helpers: expectNear compares element by element, and
 * expectOutOfRange checks the exception text.
 */
#include "core/math_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "errors/rv_exception.h"

using namespace ZELM;

namespace {

// Rotation by 90 degrees about z, then a translation.
const MathMatrix kRotZ90(0, -1, 0, 1, 0, 0, 0, 0, 1, MathVector(10, 20, 30));

// Covers all sixteen elements, including the fixed last row, and names the failing position; a
// tolerance of 0.0 demands exact equality.
void expectNear(const MathMatrix& a, const MathMatrix& b, double tolerance) {
    for (unsigned r = 0; r < 4; ++r) {
        for (unsigned c = 0; c < 4; ++c) {
            EXPECT_NEAR(a[r][c], b[r][c], tolerance) << "element " << r << ", " << c;
        }
    }
}

// Passes only when the action throws std::out_of_range with exactly this text; returning normally
// hits FAIL, and an exception of any other type escapes the helper and fails the test.
void expectOutOfRange(const std::function<void()>& action, const std::string& text) {
    try {
        action();
        FAIL() << "expected std::out_of_range";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

TEST(MathMatrix, IdentityAndFourByFourView) {
    const MathMatrix m;
    for (unsigned r = 0; r < 4; ++r) {
        for (unsigned c = 0; c < 4; ++c) {
            EXPECT_EQ(m[r][c], r == c ? 1.0 : 0.0);
        }
    }
    // kRotZ90 has rotation rows (0,-1,0), (1,0,0), (0,0,1), and its translation (10,20,30) shows
    // up as column 3.
    EXPECT_EQ(kRotZ90[0][1], -1.0);
    EXPECT_EQ(kRotZ90[2][3], 30.0);
    EXPECT_EQ(kRotZ90[3][3], 1.0);
    EXPECT_EQ(kRotZ90[3][0], 0.0);
}

TEST(MathMatrix, WritableViewReachesRotationAndTranslationButNotLastRow) {
    MathMatrix m;
    // Writes to row 3 through the non-const view are accepted but do not change what a const
    // reader sees, which is still 0 and 1.
    m[1][2] = 7.0;
    m[0][3] = 5.0;
    m[3][0] = 9.0;
    m[3][3] = 9.0;
    // m[1][2] is a rotation element, so row 1 goes from (0,1,0) to (0,1,7); m[0][3] is the x of
    // the translation.
    EXPECT_EQ(m.getRow(1), MathVector(0, 1, 7));
    EXPECT_EQ(m.getTranslation(), MathVector(5, 0, 0));
    const MathMatrix& cm = m;
    EXPECT_EQ(cm[3][0], 0.0);
    EXPECT_EQ(cm[3][3], 1.0);
}

TEST(MathMatrix, FourByFourIndexOutOfRange) {
    MathMatrix m;
    const MathMatrix& cm = m;
    // Row 4 fails on both overloads with "row too large"; column 4 fails with "column too large"
    // in any row, row 3 included.
    expectOutOfRange([&] { m[4]; }, "row too large");
    expectOutOfRange([&] { cm[4]; }, "row too large");
    expectOutOfRange([&] { m[0][4] = 1.0; }, "column too large");
    expectOutOfRange([&] { (void)cm[3][4]; }, "column too large");
    // The failed write left row 0 at its identity value.
    EXPECT_EQ(m.getRow(0), MathVector(1, 0, 0));
}

TEST(MathMatrix, RowsAndColumns) {
    MathMatrix m;
    m.setRow(2, MathVector(1, 2, 3));
    EXPECT_EQ(m.getRow(2), MathVector(1, 2, 3));
    // setColumn fills column 0 of the three rotation rows: (1,0,0) becomes (4,0,0), (0,1,0)
    // becomes (5,1,0), and the row set above, (1,2,3), becomes (6,2,3).
    m.setColumn(0, MathVector(4, 5, 6));
    EXPECT_EQ(m.getRow(0), MathVector(4, 0, 0));
    EXPECT_EQ(m.getRow(1), MathVector(5, 1, 0));
    EXPECT_EQ(m.getRow(2), MathVector(6, 2, 3));
    // getRow, setRow and setColumn report bad indices with the library's own exceptions rather
    // than std::out_of_range, and -1 is rejected as well as 3.
    EXPECT_THROW(m.getRow(3), EMathInvalidRow);
    EXPECT_THROW(m.getRow(-1), EMathInvalidRow);
    EXPECT_THROW(m.setRow(3, MathVector()), EMathInvalidRow);
    EXPECT_THROW(m.setColumn(3, MathVector()), EMathInvalidColumn);
    EXPECT_THROW(m.setColumn(-1, MathVector()), EMathInvalidColumn);
    EXPECT_EQ(m.getRow(0), MathVector(4, 0, 0));
    EXPECT_EQ(m[3][0], 0.0); // the 4x4 view still reads row 3
}

TEST(MathMatrix, ApplyIsRotationThenTranslation) {
    // The rotation takes (1,0,0) to (0,1,0), and adding (10,20,30) gives (10,21,30); likewise
    // (0,1,0) goes to (-1,0,0) and then to (9,20,30). Multiplying by a vector gives the same
    // result as apply.
    EXPECT_EQ(kRotZ90.apply(MathVector(1, 0, 0)), MathVector(10, 21, 30));
    EXPECT_EQ(kRotZ90 * MathVector(0, 1, 0), MathVector(9, 20, 30));
}

TEST(MathMatrix, CompositionAppliesRightOperandFirst) {
    const MathMatrix rot(0, -1, 0, 1, 0, 0, 0, 0, 1, MathVector());
    MathMatrix twice = rot;
    // Two quarter turns about z make a half turn, and the zero translations stay zero.
    twice *= rot;
    expectNear(twice, MathMatrix(-1, 0, 0, 0, -1, 0, 0, 0, 1, MathVector()), 0.0);

    const MathMatrix shift(1, 0, 0, 0, 1, 0, 0, 0, 1, MathVector(1, 0, 0));
    // Shift first, then rotate: (1,0,0) -> (2,0,0) -> (0,2,0) + (10,20,30).
    EXPECT_EQ((kRotZ90 * shift).apply(MathVector(1, 0, 0)), MathVector(10, 22, 30));
    // Here kRotZ90 acts first, giving (10,21,30), and the shift then adds 1 to x, giving
    // (11,21,30).
    EXPECT_EQ((shift * kRotZ90).apply(MathVector(1, 0, 0)), MathVector(11, 21, 30));
}

TEST(MathMatrix, InverseUndoesTheTransform) {
    const double a = 0.3, b = 1.1;
    const MathMatrix rx(1, 0, 0, 0, std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a),
                        MathVector(1, -2, 3));
    const MathMatrix rz(std::cos(b), -std::sin(b), 0, std::sin(b), std::cos(b), 0, 0, 0, 1,
                        MathVector(-7, 4, 2));
    const MathMatrix m = rx * rz;
    // A translated product of two general rotations must give the identity within 1e-14 in both
    // orders, and a point must come back within 1e-13.
    expectNear(m * m.inverse(), MathMatrix(), 1e-14);
    expectNear(m.inverse() * m, MathMatrix(), 1e-14);
    const MathVector p(5, 6, 7);
    const MathVector back = m.inverse().apply(m.apply(p));
    EXPECT_NEAR(back.x, p.x, 1e-13);
    EXPECT_NEAR(back.y, p.y, 1e-13);
    EXPECT_NEAR(back.z, p.z, 1e-13);
}

TEST(MathMatrix, TransposedKeepsTranslation) {
    // Only the rotation part is transposed: rows (0,-1,0) and (1,0,0) become (0,1,0) and (-1,0,0),
    // while the translation keeps its value.
    const MathMatrix t = kRotZ90.transposed();
    EXPECT_EQ(t.getRow(0), MathVector(0, 1, 0));
    EXPECT_EQ(t.getRow(1), MathVector(-1, 0, 0));
    EXPECT_EQ(t.getTranslation(), MathVector(10, 20, 30));
}

TEST(MathMatrix, ScalarProductScalesAllTwelveValues) {
    // All twelve values double; the determinant comes from the rotation part only, so it is 2³ × 1
    // = 8.
    const MathMatrix m = kRotZ90 * 2.0;
    EXPECT_EQ(m.getRow(0), MathVector(0, -2, 0));
    EXPECT_EQ(m.getTranslation(), MathVector(20, 40, 60));
    EXPECT_EQ(m.determinant(), 8.0);
}

struct SingularCase {
    const char* name;
    MathMatrix matrix;
    bool singular;
};

void PrintTo(const SingularCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class MathMatrixSingular : public ::testing::TestWithParam<SingularCase> {};

// isSingular is false only for proper rigid rotations. A reflection (determinant -1), scaling, NaN
// and infinity all count as singular, and a diagonal off by 2e-15 passes while one off by 3e-15
// does not, which brackets the tolerance.
TEST_P(MathMatrixSingular, ProperRotationsOnly) {
    EXPECT_EQ(GetParam().matrix.isSingular(), GetParam().singular);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MathMatrixSingular,
    ::testing::Values(
        SingularCase{"Identity", MathMatrix(), false}, SingularCase{"RotationZ90", kRotZ90, false},
        SingularCase{"Reflection", MathMatrix(-1, 0, 0, 0, 1, 0, 0, 0, 1, MathVector()), true},
        SingularCase{"ScaledByTwo", MathMatrix() * 2.0, true},
        SingularCase{"WithinRigidityTolerance", MathMatrix(1 + 2e-15, 0, 0, 0, 1, 0, 0, 0, 1, MathVector()),
                     false},
        SingularCase{"BeyondRigidityTolerance", MathMatrix(1 + 3e-15, 0, 0, 0, 1, 0, 0, 0, 1, MathVector()),
                     true},
        SingularCase{"NaNElement", MathMatrix(kNaN, 0, 0, 0, 1, 0, 0, 0, 1, MathVector()), true},
        SingularCase{"InfiniteElement", MathMatrix(kInf, 0, 0, 0, 1, 0, 0, 0, 1, MathVector()), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MathMatrix, DeterminantBySarrus) {
    // Sarrus on this matrix gives 6 + 0 + 1 − 3 − 4 − 0 = 0, so a singular rotation part must
    // yield exactly 0.
    const MathMatrix m(2, 0, 1, 1, 3, 2, 1, 1, 1, MathVector());
    EXPECT_EQ(m.determinant(), 2 * 3 * 1 + 0 * 2 * 1 + 1 * 1 * 1 - 1 * 3 * 1 - 2 * 2 * 1 - 0 * 1 * 1);
}

// The right-handed turn about an axis, composed after the matrix's own rotation.
MathMatrix turnedIdentity(const MathVector& axis, double angle) {
    // Starting from the identity makes the result the bare rotation.
    MathMatrix m;
    m._rotationAboutAxis(axis, angle);
    return m;
}

TEST(MathMatrixRotationAboutAxis, OnTheIdentityGivesTheRotation) {
    // A third of a turn about (1, 1, 1) cycles the axes: x to y, y to z, z to x.
    const MathMatrix cycle(0, 0, 1, 1, 0, 0, 0, 1, 0, MathVector());
    // The axis (2,2,2) is not of unit length, so this also shows the axis is normalised; the angle
    // is a third of a turn.
    expectNear(turnedIdentity(MathVector(2, 2, 2), 2.0 * std::numbers::pi / 3.0), cycle, 1e-15);
}

TEST(MathMatrixRotationAboutAxis, QuarterTurnAboutZTakesXToY) {
    // The axis (0,0,5) is also unnormalised; the 1e-16 tolerance absorbs the rounding of cos(π/2),
    // while z must be exactly 0.
    const MathVector turned = turnedIdentity(MathVector(0, 0, 5), std::numbers::pi / 2).apply(MathVector(1, 0, 0));
    EXPECT_NEAR(turned.x, 0.0, 1e-16);
    EXPECT_NEAR(turned.y, 1.0, 1e-16);
    EXPECT_EQ(turned.z, 0.0);
}

TEST(MathMatrixRotationAboutAxis, FullTurnsAreDroppedNegativeAnglesKept) {
    const MathVector axis(1, -2, 0.5);
    // An extra full turn gives the same matrix within 1e-14, and -0.3 equals both the inverse of
    // +0.3 and a turn of 2π − 0.3.
    expectNear(turnedIdentity(axis, 2.0 * std::numbers::pi + 0.3), turnedIdentity(axis, 0.3), 1e-14);
    expectNear(turnedIdentity(axis, -0.3), turnedIdentity(axis, 0.3).inverse(), 1e-15);
    expectNear(turnedIdentity(axis, -0.3), turnedIdentity(axis, 2.0 * std::numbers::pi - 0.3), 1e-14);
}

TEST(MathMatrixRotationAboutAxis, ComposesAfterTheRotationAndKeepsTheTranslation) {
    MathMatrix m = kRotZ90;
    // The turn is multiplied on the right, so the result equals kRotZ90 * R: the new turn acts on
    // a point before kRotZ90's rotation, and the translation stays as it was.
    m._rotationAboutAxis(MathVector(1, 0, 0), std::numbers::pi / 2);
    expectNear(m, kRotZ90 * turnedIdentity(MathVector(1, 0, 0), std::numbers::pi / 2), 1e-15);
    EXPECT_EQ(m.getTranslation(), kRotZ90.getTranslation());
}

TEST(MathMatrixRotationAboutAxis, ShortAxisRaisesAndChangesNothing) {
    // A zero axis, an axis of length 2e-13 and a NaN axis all throw EMathZeroVector and leave the
    // matrix exactly as it was; an axis of length 3e-13 is accepted.
    for (const MathVector& axis : {MathVector(), MathVector(2e-13, 0, 0), MathVector(kNaN, 0, 0)}) {
        MathMatrix m = kRotZ90;
        EXPECT_THROW(m._rotationAboutAxis(axis, 1.0), EMathZeroVector);
        expectNear(m, kRotZ90, 0.0);
    }
    EXPECT_NO_THROW(turnedIdentity(MathVector(3e-13, 0, 0), 1.0));
}

} // namespace
