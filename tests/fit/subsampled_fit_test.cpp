/*
 * Checks two circle fits, run through one parameterised suite by function pointer, and a
 * subsampled line fit, all on scan lines far from the origin. Each test fits one line with 100 as
 * the minimum level. It compares the fitted shape, the levels and residuals left on the points,
 * the MathStat, and the captured stdout, where short lines print "line size = n". Failures must
 * throw exactly the named exception with its exact message.
 */
#include "fit/subsampled_circle_fit.h"
#include "fit/subsampled_line_fit.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "tests/fit/expect_throw.h"
#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

const double kPi = std::numbers::pi;

using CircleFit = void (*)(const _ScanLine<double>&, _GeoCircle<double>&, MathStat<double>&, int, unsigned);

// A circle fit under test, with the name used for the generated test.
struct CircleFitCase {
    const char* name;
    CircleFit fit;
};

void PrintTo(const CircleFitCase& c, std::ostream* os) {
    *os << c.name;
}

class SubsampledCircleFit : public ::testing::TestWithParam<CircleFitCase> {};

// A boundary in the x-y plane of its frame (as the hole extractor hands it over), far from the origin.
const TiltedFrame kBoundaryFrame = TiltedFrame::make(MathVector(250000.0, -140000.0, 3000.0), 0.0, 0.0);

TEST_P(SubsampledCircleFit, RejectsAStrayPointAndFitsTheOthers) {
    Points points = circlePoints(kBoundaryFrame, 5000.0, 40, 0.05, 2 * kPi);
    // Moved out along its radius to 1.3 × 5000 = 6500 from the centre, point 17 lies 1500 off the
    // circle, the residual expected on it below.
    const MathVector stray = kBoundaryFrame.at(0.0, 0.0) + (points[17] - kBoundaryFrame.at(0.0, 0.0)) * 1.3;
    points[17] = stray;
    auto line = makeFitLine(points);
    _GeoCircle<double> circle;
    MathStat<double> stat;
    ::testing::internal::CaptureStdout();
    GetParam().fit(*line, circle, stat, 100, 3);
    // A line of 40 points prints nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    // The algebraic fit rounds to below a nanometre this far from the origin.
    EXPECT_NEAR(circle.getCenter().x(), 250000.0, 1e-3);
    EXPECT_NEAR(circle.getCenter().y(), -140000.0, 1e-3);
    EXPECT_NEAR(circle.getRadius(), 5000.0, 1e-3);
    const auto fitted = fitPoints(*line);
    for (std::size_t i = 0; i < fitted.size(); ++i) {
        // The stray is relabelled to level 1 with residual 1500, while every other point keeps
        // level 100 and a zero residual.
        EXPECT_EQ(fitted[i]->level, i == 17 ? 1 : 100) << i;
        EXPECT_NEAR(fitted[i]->residual, i == 17 ? 1500.0 : 0.0, 1e-3) << i;
    }
    // The statistics take the 39 remaining points, averaging the radius 5000 with no error.
    EXPECT_EQ(stat.getSampleSize(), 39u);
    EXPECT_NEAR(stat.getMeanValue(), 5000.0, 1e-3);
    EXPECT_NEAR(stat.getMaxError(), 0.0, 1e-3);
}

TEST_P(SubsampledCircleFit, TracesAShortLineAndFitsItWhole) {
    auto line = makeFitLine(circlePoints(kBoundaryFrame, 2000.0, 3, 0.3, 2 * kPi));
    _GeoCircle<double> circle;
    MathStat<double> stat;
    ::testing::internal::CaptureStdout();
    GetParam().fit(*line, circle, stat, 100, 3);
    // A three-point line prints its size, then is fitted whole with all three points in the
    // statistics.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "line size = 3\n");
    EXPECT_NEAR(circle.getRadius(), 2000.0, 1e-3);
    EXPECT_EQ(stat.getSampleSize(), 3u);
    // Fitted without relabelling.
    for (const _FeatScanPoint<double>* point : fitPoints(*line)) {
        EXPECT_EQ(point->level, 100);
        EXPECT_EQ(point->residual, 0.0f);
    }
}

TEST_P(SubsampledCircleFit, TooShortForACircle) {
    auto line = makeFitLine({MathVector(0, 0, 0), MathVector(10, 0, 0)});
    _GeoCircle<double> circle;
    MathStat<double> stat;
    ::testing::internal::CaptureStdout();
    expectThrowsExactly<EFeatCircleFitInsufficientData>([&] { GetParam().fit(*line, circle, stat, 100, 3); },
                                                        "Circle-fit failed because number of points < 3.");
    // The size is printed before the fit throws.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "line size = 2\n");
}

TEST_P(SubsampledCircleFit, NoCandidateCircle) {
    // Every sub-sample of coincident points is singular.
    auto line = makeFitLine(Points(9, MathVector(1000.0, 2000.0, 0.0)));
    _GeoCircle<double> circle;
    MathStat<double> stat;
    // The message differs from the too-short one, and stdout is not checked here.
    expectThrowsExactly<EFeatCircleFitInsufficientData>([&] { GetParam().fit(*line, circle, stat, 100, 3); },
                                                        "Circle-fit failed; insufficient data points");
}

INSTANTIATE_TEST_SUITE_P(Fits, SubsampledCircleFit,
                         ::testing::Values(CircleFitCase{"LSE", &_fitCircleLSE},
                                           CircleFitCase{"Subsampled", &_fitCircleSubsampled}),
                         [](const auto& info) { return std::string(info.param.name); });

// A profile line of a cylinder: tilted, far from the origin, with one stray point.
TEST(SubsampledLineFit, FitsTheLineThroughTheOthersAndLeavesTheLevels) {
    const TiltedFrame f = TiltedFrame::make(MathVector(-300000.0, 120000.0, 80000.0), 0.4, -0.7);
    Points points = linePoints(f, 30, 150.0);
    // Point 11 moves 900 off the line along v, across its direction.
    points[11] = points[11] + f.v * 900.0;
    auto line = makeFitLine(points);
    _GeoLine<double> fitted;
    MathStat<double> stat;
    ::testing::internal::CaptureStdout();
    _fitLineSubsampled(*line, fitted, stat, 100);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    // The absolute dot product accepts a direction of either sign along u, and the next two checks
    // put the fitted point on the frame's u axis.
    EXPECT_NEAR(std::abs(fitted.getDirection().dot(f.u)), 1.0, 1e-12);
    EXPECT_NEAR((fitted.getPoint().getCoordinates() - f.origin).dot(f.v), 0.0, 1e-6);
    EXPECT_NEAR((fitted.getPoint().getCoordinates() - f.origin).dot(f.w), 0.0, 1e-6);
    // Unlike the circle fits, the line fit relabels nothing: the stray keeps level 100 and a zero
    // residual.
    for (const _FeatScanPoint<double>* point : fitPoints(*line)) {
        EXPECT_EQ(point->level, 100);
        EXPECT_EQ(point->residual, 0.0f);
    }
    // The statistics cover every point at level 1 or more, the stray one included.
    EXPECT_EQ(stat.getSampleSize(), 30u);
    // The largest error is the stray's own offset of 900.
    EXPECT_NEAR(stat.getMaxError(), 900.0, 1e-6);
}

TEST(SubsampledLineFit, TwoPointsAreTracedAndJoined) {
    auto line = makeFitLine({MathVector(1000, 2000, 3000), MathVector(1000, 2000, 7000)});
    _GeoLine<double> fitted;
    MathStat<double> stat;
    ::testing::internal::CaptureStdout();
    _fitLineSubsampled(*line, fitted, stat, 100);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "line size = 2\n");
    EXPECT_NEAR(std::abs(fitted.getDirection().z), 1.0, 1e-15);
    // With points on z at 3000 and 7000, the fitted point is their midpoint and the direction is
    // ±z.
    EXPECT_EQ(fitted.getPoint(), _GeoPoint<double>(1000, 2000, 5000));
    EXPECT_EQ(stat.getSampleSize(), 2u);
}

TEST(SubsampledLineFit, TwoPointsOneSelected) {
    auto line = makeFitLine({MathVector(0, 0, 0), MathVector(10, 0, 0)});
    // Lowered below the minimum level of 100, the first point leaves one point to fit, so the fit
    // throws after printing the line size.
    fitPoints(*line)[0]->level = 1;
    _GeoLine<double> fitted;
    MathStat<double> stat;
    ::testing::internal::CaptureStdout();
    expectThrowsExactly<EFeatLineFitInsufficientData>([&] { _fitLineSubsampled(*line, fitted, stat, 100); },
                                                      "Line-fit failed because number of points < 2.");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "line size = 2\n");
}

TEST(SubsampledLineFit, Failures) {
    _GeoLine<double> fitted;
    MathStat<double> stat;
    auto one = makeFitLine({MathVector(0, 0, 0)});
    // A single point throws with wording unlike the two-point case.
    expectThrowsExactly<EFeatLineFitInsufficientData>([&] { _fitLineSubsampled(*one, fitted, stat, 100); },
                                                      "Line-fit failed: number of points < 2");
    // Coincident points give no direction in any sub-sample.
    auto coincident = makeFitLine(Points(7, MathVector(5, 5, 5)));
    expectThrowsExactly<EFeatLineFitInsufficientData>(
        [&] { _fitLineSubsampled(*coincident, fitted, stat, 100); },
        "Line-fit failed; insufficient data points");
}

} // namespace
