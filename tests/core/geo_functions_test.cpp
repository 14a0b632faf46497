/*
 * Checks the geometric free functions on double points, vectors, lines and planes: distances and
 * midpoints, projections, line–plane and plane–plane intersections, frame and direction
 * transforms, and planar pose matrices. Results are compared exactly with EXPECT_EQ where the
 * arithmetic lands on representable values. They are compared within a tolerance where
 * normalisation or trigonometry rounds. Each degenerate input is tied to the exception type it
 * raises, so a change in the order of the checks inside a function shows up here.
 */
#include "core/geo_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ZELM;

namespace {

using Point = _GeoPoint<double>;
using Plane = _GeoPlane<double>;
using Line = _GeoLine<double>;
constexpr double kPi = std::numbers::pi;

// Compares component by component with one absolute tolerance, for results that pass through
// normalisation or sin and cos and so cannot be matched exactly.
void expectNear(const MathVector& actual, const MathVector& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(GeoFunctions, DistanceAndMidPoint) {
    // The difference is (3, 4, 0), so the distance is sqrt(25) = 5 exactly and EXPECT_EQ is
    // enough.
    EXPECT_EQ(_distance(Point(1, 2, 3), Point(4, 6, 3)), 5.0);
    // Componentwise average: ((1+3)/2, (2-2)/2, (3+4)/2) = (2, 0, 3.5).
    EXPECT_EQ(_midPoint(Point(1, 2, 3), Point(3, -2, 4)), Point(2, 0, 3.5));
}

TEST(GeoFunctions, Projections) {
    const Line line(Point(0, 0, 1), MathVector(1, 0, 0));
    const Plane plane(Point(0, 0, 2), MathVector(0, 0, 1));
    // The line runs along x at z = 1, so only x = 5 is kept; the plane is z = 2, so only z is
    // replaced.
    EXPECT_EQ(_project(Point(5, 6, 7), line), Point(5, 0, 1));
    EXPECT_EQ(_project(Point(5, 6, 7), plane), Point(5, 6, 2));
    // The point-and-direction overload: a line through the origin along y keeps only y = 6.
    EXPECT_EQ(_projectPointLine(Point(5, 6, 7), Point(), MathVector(0, 1, 0)), Point(0, 6, 0));
    EXPECT_EQ(_projectPointPlane(Point(5, 6, 7), Point(1, 1, 1), MathVector(1, 0, 0)), Point(1, 6, 7));
}

TEST(IntersectLinePlane, SignFollowsTheSideOfThePlane) {
    const Point origin;
    const MathVector up(0, 0, 1);
    // Pointing toward the plane, pointing away from it, or starting below it all give the origin,
    // because the line is followed in both directions.
    EXPECT_EQ(_intersectLinePlane(Point(0, 0, 10), MathVector(0, 0, -1), origin, up), Point(0, 0, 0));
    EXPECT_EQ(_intersectLinePlane(Point(0, 0, 10), MathVector(0, 0, 1), origin, up), Point(0, 0, 0));
    EXPECT_EQ(_intersectLinePlane(Point(0, 0, -10), MathVector(0, 0, 1), origin, up), Point(0, 0, 0));
    const Line oblique(Point(1, 2, 4), MathVector(1, 0, 1));
    // From (1, 2, 4) along (1, 0, 1), z reaches 0 at t = -4, giving (-3, 2, 0).
    expectNear(_intersect(oblique, Plane(origin, up)).getCoordinates(), MathVector(-3, 2, 0), 1e-12);
}

TEST(IntersectLinePlane, ParallelAndZeroCases) {
    const Point origin;
    const MathVector up(0, 0, 1);
    EXPECT_THROW(_intersectLinePlane(Point(0, 0, 1), MathVector(1, 0, 0), origin, up),
                 EGeoLineParallelToPlane);
    EXPECT_THROW(_intersect(Line(Point(0, 0, 1), MathVector(1, 1, 0)), Plane()), EGeoLineParallelToPlane);
    // A zero direction also has a zero dot product with the normal, so expecting EMathZeroVector
    // here shows that the zero check comes before the parallel check.
    EXPECT_THROW(_intersectLinePlane(Point(0, 0, 1), MathVector(), origin, up), EMathZeroVector);
    EXPECT_THROW(_intersectLinePlane(Point(0, 0, 1), MathVector(1, 0, 0), origin, MathVector()),
                 EMathZeroVector);
    // The parallel tolerance is 2^-52 rad: a tilt of 1e-16 rounds to a right angle, 1e-15 does not.
    EXPECT_THROW(_intersectLinePlane(Point(0, 0, 1), MathVector(1, 0, 1e-16), origin, up),
                 EGeoLineParallelToPlane);
    EXPECT_NO_THROW(_intersectLinePlane(Point(0, 0, 1), MathVector(1, 0, 1e-15), origin, up));
    // Nearly parallel passes and meets the plane far away.
    const MathVector shallow = _normalizedCopy(MathVector(1, 0, -1e-9));
    const Point far = _intersectLinePlane(Point(0, 0, 1), shallow, origin, up);
    EXPECT_NEAR(far.x(), 1e9, 1.0);
    EXPECT_NEAR(far.z(), 0.0, 1e-6);
}

TEST(IntersectPlanes, LineOfIntersection) {
    const Line yAxis =
        _intersect(Plane(Point(0, 0, 0), MathVector(0, 0, 1)), Plane(Point(0, 0, 0), MathVector(1, 0, 0)));
    // The sign of the direction is not fixed, so only its magnitude along y is checked.
    EXPECT_EQ(std::abs(yAxis.getDirection().y), 1.0);
    EXPECT_NEAR(yAxis.getPoint().x(), 0.0, 1e-15);
    EXPECT_NEAR(yAxis.getPoint().z(), 0.0, 1e-15);

    const Plane a(Point(1, 2, 3), MathVector(1, 1, 0));
    const Plane b(Point(-4, 0, 7), MathVector(0, 1, 2));
    const Line line = _intersect(a, b);
    // Points far along the line must still satisfy both plane equations (p - P)·n = 0, which tests
    // the direction as well as the base point; the normals here are not of unit length.
    for (double t : {0.0, 100.0, -37.5}) {
        const Point p = line.getPoint() + t * line.getDirection();
        EXPECT_NEAR((p - a.getPoint()).dot(a.getNormal()), 0.0, 1e-12);
        EXPECT_NEAR((p - b.getPoint()).dot(b.getNormal()), 0.0, 1e-12);
    }
}

TEST(IntersectPlanes, ParallelCases) {
    const Plane z0(Point(), MathVector(0, 0, 1));
    EXPECT_THROW(_intersect(z0, Plane(Point(0, 0, 5), MathVector(0, 0, 1))), EGeoPlanesParallel);
    // A normal of length 3 is still parallel, so the check does not depend on the length of the
    // normal.
    EXPECT_THROW(_intersect(z0, Plane(Point(0, 0, 5), MathVector(0, 0, 3))), EGeoPlanesParallel);
    // An opposite normal raises a different exception from a normal that faces the same way.
    EXPECT_THROW(_intersect(z0, Plane(Point(0, 0, 5), MathVector(0, 0, -1))), EGeoDegenerateVector);
}

TEST(FrameTransform, WorkedExample) {
    // The z vector (0,0,5) normalises to (0,0,1), and the xz vector (2,0,7) loses its z part,
    // leaving x = (1,0,0). So the origin (1,2,3) maps to 0, and one step along x maps to (1,0,0).
    const MathMatrix m = _frameTransform(Point(1, 2, 3), MathVector(0, 0, 5), MathVector(2, 0, 7));
    EXPECT_FALSE(m.isSingular());
    expectNear(m.apply(MathVector(1, 2, 3)), MathVector(0, 0, 0), 1e-15);
    expectNear(m.apply(MathVector(2, 2, 3)), MathVector(1, 0, 0), 1e-15);
}

TEST(FrameTransform, MapsTheFrameAxesToTheUnitAxes) {
    const MathVector o(-5, 40, 2);
    // z and x are orthonormal, and y = z × x completes a right-handed frame.
    const MathVector z = _normalizedCopy(MathVector(1, 1, 0));
    const MathVector x = _normalizedCopy(MathVector(1, -1, 0));
    const MathVector y = z.cross(x);
    // An xz vector that is not orthogonal to z gives the same frame.
    const MathMatrix m = _frameTransform(Point(o), MathVector(3, 3, 0), x * 4.0 + z * 9.0);
    expectNear(m.apply(o), MathVector(0, 0, 0), 1e-13);
    expectNear(m.apply(o + x), MathVector(1, 0, 0), 1e-13);
    expectNear(m.apply(o + y), MathVector(0, 1, 0), 1e-13);
    expectNear(m.apply(o + z), MathVector(0, 0, 1), 1e-13);
    EXPECT_FALSE(m.isSingular());
}

TEST(FrameTransform, Errors) {
    const Point o(1, 2, 3);
    EXPECT_THROW(_frameTransform(o, MathVector(0, 0, 5), MathVector(0, 0, 5)), EGeoLinesParallel);
    // Parallel is judged by direction, not length: (0,0,1) against (0,0,5) still fails.
    EXPECT_THROW(_frameTransform(o, MathVector(0, 0, 5), MathVector(0, 0, 1)), EGeoLinesParallel);
    EXPECT_THROW(_frameTransform(o, MathVector(), MathVector(1, 0, 0)), EGeoDegenerateZAxisVector);
    // A z vector of length 1e-14 counts as degenerate, like the zero vector and NaN.
    EXPECT_THROW(_frameTransform(o, MathVector(0, 0, 1e-14), MathVector(1, 0, 0)), EGeoDegenerateZAxisVector);
    EXPECT_THROW(_frameTransform(o, MathVector(NAN, 0, 1), MathVector(1, 0, 0)), EGeoDegenerateZAxisVector);
    // With both vectors degenerate the z-axis error wins, so z is checked first.
    EXPECT_THROW(_frameTransform(o, MathVector(), MathVector()), EGeoDegenerateZAxisVector);
    EXPECT_THROW(_frameTransform(o, MathVector(0, 0, 1), MathVector()), EGeoDegenerateXZPlaneVector);
    EXPECT_THROW(_frameTransform(o, MathVector(0, 0, 1), MathVector(NAN, 1, 0)), EGeoDegenerateXZPlaneVector);
    // An xz vector opposite to z raises EMathZeroVector rather than EGeoLinesParallel.
    EXPECT_THROW(_frameTransform(o, MathVector(0, 0, 1), MathVector(0, 0, -2)), EMathZeroVector);
}

TEST(TransformDirection, RotationOnly) {
    const MathVector d(0.6, 0, 0.8);
    EXPECT_EQ(_transformDirection(MathMatrix(1, 0, 0, 0, 1, 0, 0, 0, 1, MathVector(7, 8, 9)), d), d);
    // A row-major rotation by 90° about z turns (0.6, 0, 0.8) into (0, 0.6, 0.8), and the
    // translation (7, 8, 9) is never added.
    EXPECT_EQ(_transformDirection(MathMatrix(0, -1, 0, 1, 0, 0, 0, 0, 1, MathVector(7, 8, 9)), d),
              MathVector(0, 0.6, 0.8));
    EXPECT_THROW(_transformDirection(MathMatrix(-1, 0, 0, 0, 1, 0, 0, 0, 1, MathVector()), d),
                 EMathSingularMatrix);
}

TEST(PlanarTransform, RotationAboutZThenTranslation) {
    // The pose is x, y and an angle: (1,0,5) turns by 90° to (0,1,5), then shifts by (10,20) to
    // (10,21,5), with z kept.
    const double pose[] = {10, 20, kPi / 2};
    expectNear(_planarTransform(pose).apply(MathVector(1, 0, 5)), MathVector(10, 21, 5), 1e-14);

    // A fourth element does not enter the result checked here; -90° sends (1,0,0) to (0,-1,0).
    const double negative[] = {0, 0, -kPi / 2, 99.0};
    expectNear(_planarTransform(negative).apply(MathVector(1, 0, 0)), MathVector(0, -1, 0), 1e-15);

    // Two extra full turns give the same rotation to within rounding.
    const double wound[] = {0, 0, 4 * kPi + 0.5};
    const double plain[] = {0, 0, 0.5};
    expectNear(_planarTransform(wound).getRow(0), _planarTransform(plain).getRow(0), 1e-14);
}

TEST(PlanarTransform, FullTurnGivesExactIdentityRotation) {
    // This is the double nearest 2π, and std::sin of it is not exactly 0, yet the rows must come
    // out exact; the translation keeps z at 0.
    const double pose[] = {3, 4, 6.283185307179586};
    const MathMatrix m = _planarTransform(pose);
    EXPECT_EQ(m.getRow(0), MathVector(1, 0, 0));
    EXPECT_EQ(m.getRow(1), MathVector(0, 1, 0));
    EXPECT_EQ(m.getRow(2), MathVector(0, 0, 1));
    EXPECT_EQ(m.getTranslation(), MathVector(3, 4, 0));
}

} // namespace
