/*
 * Tests the geometric entities: point, line, plane, circle, sphere and open cylinder. Three fixed
 * transforms are shared: a reflection, a pure translation, and a 90° turn about z with a
 * translation. Line and plane constructors are driven by one table of vectors that fall on either
 * side of kZeroTolerance and kNormalisationTolerance, and all three round shapes by one table of
 * radii. The other tests check defaults, setters that keep their old value when they throw, and
 * what each transform moves or leaves alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/geo_circle.h"
#include "core/geo_cylinder_open.h"
#include "core/geo_line.h"
#include "core/geo_plane.h"
#include "core/geo_point.h"
#include "core/geo_sphere.h"

using namespace ZELM;

namespace {

using Point = _GeoPoint<double>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Determinant −1, so an improper rotation that every transform here must reject.
const MathMatrix kReflection(-1, 0, 0, 0, 1, 0, 0, 0, 1, MathVector());
const MathMatrix kShift(1, 0, 0, 0, 1, 0, 0, 0, 1, MathVector(10, -20, 30));
// Maps (x, y, z) to (−y, x, z) + (1, 2, 3), so (1, 0, 0) goes to (1, 3, 3) and direction (1, 0, 0)
// to (0, 1, 0).
const MathMatrix kRotZ90(0, -1, 0, 1, 0, 0, 0, 0, 1, MathVector(1, 2, 3));

TEST(GeoPoint, AxisAccessAllowsZeroToTwoOnly) {
    Point p(1, 2, 3);
    p[2] = 7;
    const Point& cp = p;
    EXPECT_EQ(cp[0], 1.0);
    EXPECT_EQ(cp[2], 7.0);
    // Index 3 and index −1 both throw, and the failed write leaves the point unchanged.
    EXPECT_THROW(p[3] = 0, EGeoAxisIndexOutOfRange);
    EXPECT_THROW((void)cp[-1], EGeoAxisIndexOutOfRange);
    EXPECT_EQ(p, Point(1, 2, 7));
}

TEST(GeoPoint, TransformRejectsImproperRotationAndKeepsPoint) {
    Point p(1, 0, 0);
    EXPECT_THROW(p.transform(kReflection), EMathSingularMatrix);
    // A doubled rotation is not a rotation either, and is rejected like the reflection.
    EXPECT_THROW(p.transform(kRotZ90 * 2.0), EMathSingularMatrix);
    EXPECT_EQ(p, Point(1, 0, 0));
    p.transform(kRotZ90);
    EXPECT_EQ(p, Point(1, 3, 3));
}

// Line and plane share the constructor rule; each case is checked on both.
enum class Outcome { Unit, Degenerate, ZeroVector };

struct VectorCase {
    const char* name;
    MathVector vector;
    Outcome outcome;
};

void PrintTo(const VectorCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds Entity from the vector and checks the outcome the case expects; a unit result must keep
// the given point and have a direction of length 1 within 1e-15.
template <class Entity> void checkConstructor(const VectorCase& c) {
    switch (c.outcome) {
    case Outcome::Degenerate:
        EXPECT_THROW(Entity(Point(), c.vector), EGeoDegenerateVector);
        break;
    case Outcome::ZeroVector:
        EXPECT_THROW(Entity(Point(), c.vector), EMathZeroVector);
        break;
    case Outcome::Unit: {
        const Entity e(Point(1, 2, 3), c.vector);
        EXPECT_NEAR(e.getDirection().length(), 1.0, 1e-15);
        EXPECT_EQ(e.getPoint(), Point(1, 2, 3));
        break;
    }
    }
}

class LinePlaneConstructor : public ::testing::TestWithParam<VectorCase> {};

// Lengths below kZeroTolerance and NaN raise EGeoDegenerateVector, lengths from kZeroTolerance up
// to just below kNormalisationTolerance raise EMathZeroVector, and lengths at or above
// kNormalisationTolerance are normalised.
TEST_P(LinePlaneConstructor, DegenerateBeforeZeroVector) {
    checkConstructor<_GeoLine<double>>(GetParam());
    checkConstructor<_GeoPlane<double>>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinePlaneConstructor,
    ::testing::Values(
        VectorCase{"Zero", {0, 0, 0}, Outcome::Degenerate},
        VectorCase{"TwoEMinus16", {0, 0, 2e-16}, Outcome::Degenerate},
        VectorCase{"JustBelowEpsilon", {0, 0, std::nextafter(kZeroTolerance, 0.0)}, Outcome::Degenerate},
        VectorCase{"AtEpsilon", {0, 0, kZeroTolerance}, Outcome::ZeroVector},
        VectorCase{"JustAboveEpsilon", {0, 0, std::nextafter(kZeroTolerance, 1.0)}, Outcome::ZeroVector},
        VectorCase{"OneEMinus14", {0, 0, 1e-14}, Outcome::ZeroVector},
        VectorCase{"JustBelowNormalisation",
                   {0, 0, std::nextafter(kNormalisationTolerance, 0.0)},
                   Outcome::ZeroVector},
        VectorCase{"AtNormalisation", {0, 0, kNormalisationTolerance}, Outcome::Unit},
        VectorCase{
            "JustAboveNormalisation", {0, 0, std::nextafter(kNormalisationTolerance, 1.0)}, Outcome::Unit},
        VectorCase{"NaN", {kNaN, 0, 1}, Outcome::Degenerate}, VectorCase{"Five", {0, 0, 5}, Outcome::Unit}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GeoLine, ConstructorStoresUnitDirection) {
    // A length of 5 becomes exactly 1, and the default line and plane both point along +z.
    EXPECT_EQ(_GeoLine<double>(Point(), MathVector(0, 0, 5)).getDirection(), MathVector(0, 0, 1));
    EXPECT_EQ(_GeoLine<double>().getDirection(), MathVector(0, 0, 1));
    EXPECT_EQ(_GeoPlane<double>().getNormal(), MathVector(0, 0, 1));
}

TEST(GeoLinePlane, SettersRaiseOnlyZeroVectorAndKeepOldValue) {
    _GeoLine<double> line(Point(), MathVector(1, 0, 0));
    _GeoPlane<double> plane(Point(), MathVector(0, 1, 0));
    // The setters raise EMathZeroVector even for the zero vector and NaN, which the constructors
    // treat as degenerate.
    for (const MathVector& bad :
         {MathVector(), MathVector(0, 1e-17, 0), MathVector(0, 1e-14, 0), MathVector(kNaN, 0, 0)}) {
        EXPECT_THROW(line.setDirection(bad), EMathZeroVector);
        EXPECT_THROW(plane.setNormal(bad), EMathZeroVector);
    }
    EXPECT_EQ(line.getDirection(), MathVector(1, 0, 0));
    EXPECT_EQ(plane.getNormal(), MathVector(0, 1, 0));
    line.setDirection(MathVector(0, 3, 4));
    // (0, 3, 4) has length 5, so the stored direction is exactly (0, 0.6, 0.8).
    EXPECT_EQ(line.getDirection(), MathVector(0, 0.6, 0.8));
}

TEST(GeoLine, TransformRotatesDirectionAndTranslationLeavesItBitIdentical) {
    const MathVector dir = _normalizedCopy(MathVector(0.3, -0.7, 0.2));
    _GeoLine<double> line(Point(1, 1, 1), dir);
    const MathVector before = line.getDirection();
    line.transform(kShift);
    // A pure translation moves the point by (10, −20, 30) but leaves the direction equal bit for
    // bit, not merely close.
    EXPECT_EQ(line.getDirection(), before);
    EXPECT_EQ(line.getPoint(), Point(11, -19, 31));

    _GeoLine<double> axis(Point(1, 0, 0), MathVector(1, 0, 0));
    axis.transform(kRotZ90);
    EXPECT_EQ(axis.getPoint(), Point(1, 3, 3));
    // The point is rotated and translated, the direction only rotated.
    EXPECT_EQ(axis.getDirection(), MathVector(0, 1, 0));
}

TEST(GeoLine, TransformByReflectionThrowsAndKeepsLine) {
    _GeoLine<double> line(Point(1, 2, 3), MathVector(1, 0, 0));
    // The failed transform leaves both point and direction as they were.
    EXPECT_THROW(line.transform(kReflection), EMathSingularMatrix);
    EXPECT_EQ(line.getPoint(), Point(1, 2, 3));
    EXPECT_EQ(line.getDirection(), MathVector(1, 0, 0));
}

// Every radius setter and constructor of the three round shapes follows one rule.
struct RadiusCase {
    const char* name;
    double radius;
    bool accepted;
};

void PrintTo(const RadiusCase& c, std::ostream* os) {
    *os << c.name;
}

class Radius : public ::testing::TestWithParam<RadiusCase> {};

TEST_P(Radius, NotNegativeAndNotNaN) {
    const RadiusCase& c = GetParam();
    _GeoCircle<double> circle;
    _GeoSphere<double> sphere(Point(), 2.0);
    _GeoCylinderOpen<double> cylinder(_GeoLine<double>(), 2.0);
    // All three start at radius 2, so a rejected value can be seen to leave 2 in place.
    circle.setRadius(2.0);
    if (c.accepted) {
        circle.setRadius(c.radius);
        sphere.setRadius(c.radius);
        cylinder.setRadius(c.radius);
        EXPECT_EQ(circle.getRadius(), c.radius);
        EXPECT_EQ(sphere.getRadius(), c.radius);
        EXPECT_EQ(cylinder.getRadius(), c.radius);
        EXPECT_NO_THROW((_GeoSphere<double>(Point(), c.radius)));
        EXPECT_NO_THROW((_GeoCylinderOpen<double>(_GeoLine<double>(), c.radius)));
        EXPECT_NO_THROW((_GeoCircle<double>(Point(), MathVector(0, 0, 1), c.radius)));
    } else {
        EXPECT_THROW(circle.setRadius(c.radius), EGeoNegativeRadius);
        EXPECT_THROW(sphere.setRadius(c.radius), EGeoNegativeRadius);
        EXPECT_THROW(cylinder.setRadius(c.radius), EGeoNegativeRadius);
        EXPECT_EQ(circle.getRadius(), 2.0);
        EXPECT_EQ(sphere.getRadius(), 2.0);
        EXPECT_EQ(cylinder.getRadius(), 2.0);
        EXPECT_THROW((_GeoSphere<double>(Point(), c.radius)), EGeoNegativeRadius);
        EXPECT_THROW((_GeoCylinderOpen<double>(_GeoLine<double>(), c.radius)), EGeoNegativeRadius);
        EXPECT_THROW((_GeoCircle<double>(Point(), MathVector(0, 0, 1), c.radius)), EGeoNegativeRadius);
    }
}

// −0.0 and 0 are allowed, while even −1e-300 and NaN raise EGeoNegativeRadius.
INSTANTIATE_TEST_SUITE_P(Cases, Radius,
                         ::testing::Values(RadiusCase{"Zero", 0.0, true},
                                           RadiusCase{"NegativeZero", -0.0, true},
                                           RadiusCase{"Positive", 12.5, true},
                                           RadiusCase{"Negative", -1e-300, false},
                                           RadiusCase{"NaN", kNaN, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GeoCircle, DefaultsSettersAndTransform) {
    _GeoCircle<double> circle;
    EXPECT_EQ(circle.getCenter(), Point());
    EXPECT_EQ(circle.getNormal(), MathVector(0, 0, 1));
    EXPECT_EQ(circle.getRadius(), 0.0);
    EXPECT_THROW(circle.setNormal(MathVector()), EMathZeroVector);
    // A normal of (2, 0, 0) is stored as a unit vector, which is why it turns into exactly (0, 1,
    // 0) below.
    circle.setNormal(MathVector(2, 0, 0));
    circle.setCenter(Point(1, 0, 0));
    circle.setRadius(4.0);
    // The centre (1, 0, 0) goes to (1, 3, 3) and the normal is only rotated; the radius stays 4.
    circle.transform(kRotZ90);
    EXPECT_EQ(circle.getCenter(), Point(1, 3, 3));
    EXPECT_EQ(circle.getNormal(), MathVector(0, 1, 0));
    EXPECT_EQ(circle.getRadius(), 4.0);
    EXPECT_THROW(circle.transform(kReflection), EMathSingularMatrix);
    EXPECT_EQ(circle.getCenter(), Point(1, 3, 3));
}

TEST(GeoSphereAndCylinder, TransformMovesShapeNotRadius) {
    _GeoSphere<double> sphere(Point(1, 0, 0), 3.0);
    sphere.transform(kRotZ90);
    EXPECT_EQ(sphere.getCenter(), Point(1, 3, 3));
    EXPECT_EQ(sphere.getRadius(), 3.0);

    _GeoCylinderOpen<double> cylinder(_GeoLine<double>(Point(1, 0, 0), MathVector(1, 0, 0)), 3.0);
    cylinder.transform(kRotZ90);
    EXPECT_EQ(cylinder.getAxis().getPoint(), Point(1, 3, 3));
    EXPECT_EQ(cylinder.getAxis().getDirection(), MathVector(0, 1, 0));
    EXPECT_EQ(cylinder.getRadius(), 3.0);
    // The rejected reflection leaves the axis direction from the earlier turn.
    EXPECT_THROW(cylinder.transform(kReflection), EMathSingularMatrix);
    EXPECT_EQ(cylinder.getAxis().getDirection(), MathVector(0, 1, 0));
}

} // namespace
