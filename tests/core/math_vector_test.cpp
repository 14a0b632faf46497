/*
 * Tests a 3D vector whose homogeneous fourth component is fixed at 1. The tests cover the axis
 * constructor, indexed access that throws std::out_of_range with the text "Axis Index",
 * normalisation against kNormalisationTolerance, dot and cross products and arithmetic, division
 * that rejects zero and NaN, and the angle between vectors.
 */
#include "core/math_vector.h"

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

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

void expectOutOfRange(const std::function<void()>& action, const std::string& text) {
    try {
        action();
        FAIL() << "expected std::out_of_range";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
}

TEST(MathVector, AxisConstructorGivesUnitVectors) {
    // An integer argument selects a unit axis, so 0, 1 and 2 give x, y and z, while 3 and -1
    // throw.
    EXPECT_EQ(MathVector(0), MathVector(1, 0, 0));
    EXPECT_EQ(MathVector(1), MathVector(0, 1, 0));
    EXPECT_EQ(MathVector(2), MathVector(0, 0, 1));
    expectOutOfRange([] { MathVector v(3); }, "Axis Index");
    expectOutOfRange([] { MathVector v(-1); }, "Axis Index");
}

TEST(MathVector, ElementAccessAndHomogeneousFourth) {
    MathVector v(4, 5, 6);
    const MathVector& cv = v;
    EXPECT_EQ(cv[0], 4.0);
    EXPECT_EQ(cv[1], 5.0);
    EXPECT_EQ(cv[2], 6.0);
    EXPECT_EQ(cv[3], 1.0);
    v[1] = 9.0;
    EXPECT_EQ(v.y, 9.0);
    // Index 3 always reads 1, and a write to it is discarded rather than rejected.
    v[3] = 5.0;
    EXPECT_EQ(v[3], 1.0);
    EXPECT_EQ(v, MathVector(4, 9, 6));
    expectOutOfRange([&] { v[4] = 0.0; }, "Axis Index");
    expectOutOfRange([&] { (void)cv[-1]; }, "Axis Index");
}

struct NormalizeCase {
    const char* name;
    MathVector input;
    bool succeeds;
};

void PrintTo(const NormalizeCase& c, std::ostream* os) {
    *os << c.name;
}

class MathVectorNormalize : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(MathVectorNormalize, FollowsTheTolerance) {
    MathVector v = GetParam().input;
    if (GetParam().succeeds) {
        v.normalize();
        EXPECT_NEAR(v.length(), 1.0, 1e-15);
    } else {
        EXPECT_THROW(v.normalize(), EMathZeroVector);
        // A failed normalise must leave the input unchanged; a NaN input is accepted through isnan
        // because NaN never compares equal.
        EXPECT_TRUE(v == GetParam().input || std::isnan(v.x + v.y + v.z)) << "operand changed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MathVectorNormalize,
    ::testing::Values(NormalizeCase{"AboveTolerance", {3e-13, 0, 0}, true},
                      NormalizeCase{"BelowTolerance", {2e-13, 0, 0}, false},
                      NormalizeCase{"AtTolerance", {kNormalisationTolerance, 0, 0}, true},
                      NormalizeCase{
                          "JustBelowTolerance", {std::nextafter(kNormalisationTolerance, 0.0), 0, 0}, false},
                      NormalizeCase{"Zero", {0, 0, 0}, false}, NormalizeCase{"NaN", {kNaN, 0, 0}, false},
                      NormalizeCase{"Ordinary", {3, 0, 4}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MathVector, NormalizeDividesByLength) {
    MathVector v(3, 0, 4);
    // normalize returns a reference to the same object, and (3,0,4) divided by its length 5 gives
    // (0.6,0,0.8).
    EXPECT_EQ(&v.normalize(), &v);
    EXPECT_EQ(v, MathVector(0.6, 0, 0.8));
}

TEST(MathVector, DotCrossAndArithmetic) {
    const MathVector a(1, 2, 3), b(4, 5, 6);
    // Worked values: 1·4 + 2·5 + 3·6 = 32, and the cross product is (2·6 − 3·5, 3·4 − 1·6, 1·5 −
    // 2·4) = (-3,6,-3).
    EXPECT_EQ(a.dot(b), 32.0);
    EXPECT_EQ(a.cross(b), MathVector(-3, 6, -3));
    EXPECT_EQ(MathVector(1, 0, 0).cross(MathVector(0, 1, 0)), MathVector(0, 0, 1));
    EXPECT_EQ(a + b, MathVector(5, 7, 9));
    EXPECT_EQ(a - b, MathVector(-3, -3, -3));
    EXPECT_EQ(-a, MathVector(-1, -2, -3));
    EXPECT_EQ(a * 2.0, MathVector(2, 4, 6));
    EXPECT_EQ(2.0 * a, MathVector(2, 4, 6));
    MathVector c = a;
    c *= 3.0;
    EXPECT_EQ(c, MathVector(3, 6, 9));
    EXPECT_EQ(c / 3.0, a);
    c /= 3.0;
    EXPECT_EQ(c, a);
}

TEST(MathVector, DivisionByZeroOrNaNThrowsAndKeepsOperand) {
    // Negative zero and NaN divisors are treated like zero; both / and /= throw, and the operand
    // keeps its value.
    for (double divisor : {0.0, -0.0, kNaN}) {
        MathVector v(1, 2, 3);
        EXPECT_THROW(v /= divisor, EMathDivisionByZero);
        EXPECT_THROW((void)(v / divisor), EMathDivisionByZero);
        EXPECT_EQ(v, MathVector(1, 2, 3));
    }
}

TEST(MathVector, Angle) {
    EXPECT_DOUBLE_EQ(MathVector(1, 0, 0).angle(MathVector(0, 1, 0)), std::numbers::pi / 2);
    // Opposite vectors must give exactly π, not merely a close value.
    EXPECT_EQ(MathVector(1, 0, 0).angle(MathVector(-1, 0, 0)), std::numbers::pi);
    // The cosine of a vector with itself may round above 1; the result must still be exactly 0.
    for (const MathVector& v : {MathVector(0.1, 0.2, 0.3), MathVector(1e-3, 7.7, 3.3), MathVector(1, 1, 1)}) {
        EXPECT_EQ(v.angle(v), 0.0);
        EXPECT_EQ(v.angle(-v), std::numbers::pi);
    }
}

TEST(MathVector, AngleWithZeroOrNaNVectorThrows) {
    // The check is on the product of the two lengths, and its limit lies between 1e-16 and 3e-16;
    // a NaN vector is reported as a zero vector.
    EXPECT_THROW(MathVector(1, 0, 0).angle(MathVector()), EMathZeroVector);
    EXPECT_THROW(MathVector(1e-8, 0, 0).angle(MathVector(1e-8, 0, 0)), EMathZeroVector); // product 1e-16
    EXPECT_NO_THROW(MathVector(1e-8, 0, 0).angle(MathVector(3e-8, 0, 0)));               // product 3e-16
    EXPECT_THROW(MathVector(kNaN, 0, 0).angle(MathVector(1, 0, 0)), EMathZeroVector);
}

} // namespace
