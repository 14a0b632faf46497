/*
 * Tests the circle fit over a scan line's points, and the projection that brings points into a
 * plane's frame before fitting. Points come from circlePoints on a TiltedFrame and are wrapped
 * into a fit line. They may then go through _projectToPlaneFrame, which rewrites each point's
 * coordinates in place and reports their mean distance from the plane. Finally they go to
 * _fitCircle, which writes the fitted circle into its output argument. The error tests check both
 * the exception type and its exact message, and that a failed fit leaves the output circle as it
 * was.
 */
#include "fit/circle_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "fit/plane_frame_projection.h"
#include "tests/fit/expect_throw.h"
#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

const double kPi = std::numbers::pi;

// With no tilt the frame is the world's axes, so centre, radius and normal are read straight
// against the frame's origin; the call both fills `circle` and returns a circle with the same
// radius.
TEST(CircleFit, ExactCircleInTheXYPlane) {
    const TiltedFrame f = TiltedFrame::make(MathVector(1000, 2000, 0), 0.0, 0.0);
    auto line = makeFitLine(circlePoints(f, 5000.0, 36, 0.1, 2 * kPi));
    _GeoCircle<double> circle;
    const _GeoCircle<double> result = _fitCircle(*line, circle, 100, true);
    EXPECT_NEAR(circle.getCenter().x(), 1000.0, 1e-7);
    EXPECT_NEAR(circle.getCenter().y(), 2000.0, 1e-7);
    EXPECT_NEAR(circle.getCenter().z(), 0.0, 1e-9);
    EXPECT_NEAR(circle.getRadius(), 5000.0, 1e-7);
    EXPECT_EQ(circle.getNormal(), MathVector(0, 0, 1));
    EXPECT_EQ(result.getRadius(), circle.getRadius());
}

// Each case gives a tilted frame about `centre`, an arc from `start` over `span` radians with the
// given noise, and separate tolerances for a centre coordinate and for the radius.
struct CircleCase {
    const char* name;
    MathVector centre;
    double tiltA, tiltB, radius, start, span, noise;
    double centreTolerance, radiusTolerance;
};

void PrintTo(const CircleCase& c, std::ostream* os) {
    *os << c.name;
}

class CircleInPlaneFrame : public ::testing::TestWithParam<CircleCase> {};

// A circle in a tilted plane far from the origin, brought into the plane's frame and fitted there.
TEST_P(CircleInPlaneFrame, RecoversCentreAndRadius) {
    const CircleCase& c = GetParam();
    const TiltedFrame f = TiltedFrame::make(c.centre, c.tiltA, c.tiltB);
    const int count = 360;
    auto line = makeFitLine(circlePoints(f, c.radius, count, c.start, c.span, Noise(c.noise)));
    // Seeded with -1 so the test can see that the projection overwrote it; the expected 0 holds
    // for the noisy cases too.
    double meanDistance = -1.0;
    // Uses the frame's own w and u as the plane normal and x axis, so only the projection origin
    // differs from the circle's frame.
    _projectToPlaneFrame(*line, _GeoPoint<double>(f.at(3000, -2000)), f.w, f.u, meanDistance);
    EXPECT_NEAR(meanDistance, 0.0, 1e-9);
    _GeoCircle<double> circle;
    _fitCircle(*line, circle, 100, true);
    // In the frame, the circle's centre lies at (-3000, 2000, 0).
    EXPECT_NEAR(circle.getCenter().x(), -3000.0, c.centreTolerance);
    EXPECT_NEAR(circle.getCenter().y(), 2000.0, c.centreTolerance);
    // Projected points have z 0, so the fitted centre stays in the frame's plane up to rounding.
    EXPECT_NEAR(circle.getCenter().z(), 0.0, 1e-6);
    EXPECT_NEAR(circle.getRadius(), c.radius, c.radiusTolerance);
}

// Noisy full circle: centre and radius within 5 sigma / sqrt(n) (n = 360; sqrt(2/n) for a centre
// coordinate). A 120-degree arc has a bias of its own: measured once on this fixture, centre x 0.52,
// y 2.10 and radius 1.35 off; bounded at about twice that.
INSTANTIATE_TEST_SUITE_P(
    Cases, CircleInPlaneFrame,
    ::testing::Values(CircleCase{"ExactFar", MathVector(20000, -15000, 300000), 0.6, -0.8, 6000.0, 0.0,
                                 2 * kPi, 0.0, 1e-5, 1e-5},
                      CircleCase{"ExactArc", MathVector(20000, -15000, 300000), 1.2, 0.4, 6000.0, 0.3,
                                 kPi / 2, 0.0, 1e-5, 1e-5},
                      CircleCase{"NoisyFull", MathVector(20000, -15000, 300000), 0.6, -0.8, 6000.0, 0.0,
                                 2 * kPi, 10.0, 5 * 10.0 * std::sqrt(2.0 / 360), 5 * 10.0 / std::sqrt(360.0)},
                      CircleCase{"NoisyArc", MathVector(-40000, 25000, 280000), 0.3, 2.0, 6000.0, 0.5,
                                 2 * kPi / 3, 10.0, 4.5, 3.0}),
    [](const ::testing::TestParamInfo<CircleCase>& info) { return info.param.name; });

// Two points fail the count check; with level selection on, the four-point line has only two
// points at level 100, which fails a separate check with its own message.
TEST(CircleFit, TooFewPoints) {
    _GeoCircle<double> circle;
    auto two = makeFitLine({MathVector(0, 0, 0), MathVector(1000, 0, 0)});
    expectThrowsExactly<EFeatCircleFitInsufficientData>([&] { _fitCircle(*two, circle, 100, false); },
                                                        "Circle-fit failed because number of points < 3.");

    auto four = makeFitLine(
        {MathVector(1000, 0, 0), MathVector(0, 1000, 0), MathVector(-1000, 0, 0), MathVector(0, -1000, 0)});
    fitPoints(*four)[0]->level = 1;
    fitPoints(*four)[1]->level = 1;
    expectThrowsExactly<EFeatCircleFitInsufficientData>([&] { _fitCircle(*four, circle, 100, true); },
                                                        "Unable to fit circle; number of points < 3");
    // Without level selection every point takes part.
    _fitCircle(*four, circle, 100, false);
    EXPECT_NEAR(circle.getRadius(), 1000.0, 1e-9);
}

// Three coincident points make the fit's system singular; the pre-set circle shows that nothing is
// written to the output when the fit throws.
TEST(CircleFit, SingularDataThrowsAndKeepsTheCircle) {
    _GeoCircle<double> circle(_GeoPoint<double>(1, 2, 3), MathVector(0, 1, 0), 7.0);
    auto same = makeFitLine({MathVector(0, 0, 5), MathVector(0, 0, 5), MathVector(0, 0, 5)});
    expectThrowsExactly<EFeatCircleFitSingularData>(
        [&] { _fitCircle(*same, circle, 100, true); },
        "Circle-fit failed because of the singularity in point data.");
    EXPECT_EQ(circle.getRadius(), 7.0);
    EXPECT_EQ(circle.getNormal(), MathVector(0, 1, 0));
    EXPECT_EQ(circle.getCenter().getCoordinates(), MathVector(1, 2, 3));
}

TEST(CircleFit, CollinearPointsOnTheXAxisTakeTheReducedSystem) {
    // The y sums vanish, so the determinant is 0 and C11 is the only non-zero diagonal cofactor: E = 0.
    auto line = makeFitLine(
        {MathVector(-2000, 0, 0), MathVector(-500, 0, 0), MathVector(1000, 0, 0), MathVector(3000, 0, 0)});
    _GeoCircle<double> circle;
    _fitCircle(*line, circle, 100, true);
    EXPECT_EQ(circle.getCenter().y(), 0.0);
}

TEST(PlaneFrameProjection, PointsOffThePlaneAreProjectedAndTheirMeanDistanceReported) {
    auto line = makeFitLine({MathVector(1, 2, 13), MathVector(2, 2, -7), MathVector(1, 3, 3)});
    double mean = 0.0;
    // The plane passes through (1,2,3) with its normal along z, given at length 5; the x axis
    // (2,0,7) loses its part along the normal, leaving x = (1,0,0) and y = (0,1,0). The points sit
    // 10 above, 10 below and on the plane, so the mean absolute distance is 20/3. Each point is
    // moved onto the plane: (1,2,13) goes to the origin, (2,2,-7) to (1,0,0) and (1,3,3) to
    // (0,1,0).
    const MathMatrix frame = _projectToPlaneFrame(*line, _GeoPoint<double>(1, 2, 3), MathVector(0, 0, 5),
                                                  MathVector(2, 0, 7), mean);
    EXPECT_DOUBLE_EQ(mean, 20.0 / 3);
    const std::vector<_FeatScanPoint<double>*> p = fitPoints(*line);
    EXPECT_EQ(p[0]->getPoint().getCoordinates(), MathVector(0, 0, 0));
    EXPECT_EQ(p[1]->getPoint().getCoordinates(), MathVector(1, 0, 0));
    EXPECT_EQ(p[2]->getPoint().getCoordinates(), MathVector(0, 1, 0));
    EXPECT_FALSE(frame.isSingular());

    // An empty line reports a mean of 0, overwriting the -1 set just before the call.
    auto empty = makeFitLine({});
    mean = -1.0;
    _projectToPlaneFrame(*empty, _GeoPoint<double>(1, 2, 3), MathVector(0, 0, 1), MathVector(1, 0, 0), mean);
    EXPECT_EQ(mean, 0.0);

    // A zero normal gives no z axis for the frame, so the projection throws.
    expectThrowsExactly<EGeoDegenerateZAxisVector>([&] {
        _projectToPlaneFrame(*line, _GeoPoint<double>(), MathVector(0, 0, 0), MathVector(1, 0, 0), mean);
    });
}

} // namespace
