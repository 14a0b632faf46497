/*
 * Tests for the robust line and circle fits. Each parameterised case builds a straight line or a
 * circular arc, exact or noisy, as a scan line of fit points, fits it and checks the shape against
 * tolerances, along with the statistics and the untouched source. Detail tests cover the fallback
 * when the threshold is zero and the removal of an outlier. Error tests check the exact exception
 * type and message for exhausted, singular or too-small data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

#include "core/geo_functions.h"
#include "fit/feat_scan_point.h"
#include "fit/robust_circle_fit.h"
#include "fit/robust_line_fit.h"
#include "tests/fit/expect_throw.h"
#include "tests/fit/fit_shapes.h"

using namespace ZELM;
using ZELM::fit_shapes::makeFitLine;
using ZELM::fit_shapes::Noise;
using ZELM::fit_shapes::tilt;
using ZELM::testing::expectThrowsExactly;

namespace {

// The shapes are built about this point, so every fit runs with coordinates far from zero.
const MathVector kFarPoint(20000.0, -15000.0, 300000.0);
constexpr double kPi = std::numbers::pi;

// Reaches the fit-point view of the i-th point so a test can read or set its level; the reference
// dynamic_cast throws std::bad_cast if the point is of another type.
_FeatScanPoint<double>& fitPoint(_ScanLine<double>& line, std::size_t i) {
    return dynamic_cast<_FeatScanPoint<double>&>(*line.points[i]);
}

// ---- line

struct LineCase {
    const char* name;
    Noise noise;
    double directionTolerance; // radians
    double offsetTolerance;    // micrometres, distance of the true start point from the fitted line
};

// Lets gtest report a case by its name rather than by its raw bytes.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

// Noisy bound: about 4 sigma / (sqrt(n) * half length) for the direction, 4 sigma / sqrt(n) offset.
const LineCase kLineCases[] = {
    {"Exact", {}, 1e-12, 1e-6},
    {"Noisy", {5.0, 0.0, 0, 0, 21}, 8e-4, 2.0},
};

class RobustLineFit : public ::testing::TestWithParam<LineCase> {};

TEST_P(RobustLineFit, RecoversTheLineInOneIterationAndLeavesTheSourceAlone) {
    const LineCase& c = GetParam();
    const auto source = makeFitLine(ZELM::fit_shapes::straightLine(kFarPoint, 100, 50.0, c.noise));
    _GeoLine<double> line;
    MathStat<double> stat;
    // Level 100 selects the points and 100.0 is the threshold; a sample size of 100 below shows no
    // point was dropped.
    _robustFitLine(*source, line, stat, 100, 100.0);
    const MathVector direction = tilt(MathVector(1.0, 0.0, 0.0));
    // std::min clamps a dot product rounded just above 1, where acos would give NaN; fabs accepts
    // either sign of the fitted direction.
    EXPECT_LT(std::acos(std::min(1.0, std::fabs(line.getDirection().dot(direction)))), c.directionTolerance);
    const _GeoPoint<double> start(kFarPoint);
    EXPECT_LT(_distance(start, _project(start, line)), c.offsetTolerance);
    EXPECT_EQ(stat.getSampleSize(), 100u);
    EXPECT_EQ(stat.getMeanValue(), 0.0);
    // The spread of residuals can be no worse than the drawn noise sigma.
    EXPECT_LE(stat.getOneSigmaError(), c.noise.sigma + 1e-6);
    EXPECT_EQ(source->points.size(), 100u);
    // The fit restores the level it selected with, so the first point still reads 100.
    EXPECT_EQ(fitPoint(*source, 0).level, 100);
}

INSTANTIATE_TEST_SUITE_P(Cases, RobustLineFit, ::testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RobustLineFitDetails, ZeroThresholdUsesTheSystemLineThreshold) {
    // Points 1 mm either side of the line: each iteration drops a point of the smaller side, and the
    // last of the 5 iterations still has no point within 100 um of its line.
    std::vector<MathVector> zigzag;
    for (int j = 0; j < 10; ++j) {
        // Even j lies 1 mm above the line and odd j 1 mm below, with points 1 mm apart along it.
        zigzag.push_back(kFarPoint + tilt(MathVector(j * 1000.0, 0.0, j % 2 == 0 ? 1000.0 : -1000.0)));
    }
    const auto source = makeFitLine(zigzag);
    _GeoLine<double> line;
    MathStat<double> stat;
    expectThrowsExactly<EFeatExceededFitThreshold>([&] { _robustFitLine(*source, line, stat, 100, 0.0); },
                                                   "Line not found after maximal iterations.");
    // With 1100 um every point, 1000 um off the fitted line, lies within the threshold.
    EXPECT_NO_THROW(_robustFitLine(*source, line, stat, 100, 1100.0));
}

TEST(RobustLineFitErrors, ExhaustedAndSingularData) {
    const auto lonely = makeFitLine({kFarPoint, kFarPoint + MathVector(100, 0, 0),
                                     kFarPoint + MathVector(200, 0, 0), kFarPoint + MathVector(300, 0, 0)});
    // Points 1 to 3 drop below level 100, leaving one selectable point where the line fit needs
    // two.
    for (std::size_t i = 1; i < 4; ++i) {
        fitPoint(*lonely, i).level = 1;
    }
    // Four coincident points have no direction, so the fit reports a singularity instead.
    const auto same = makeFitLine({kFarPoint, kFarPoint, kFarPoint, kFarPoint});
    _GeoLine<double> line;
    MathStat<double> stat;
    expectThrowsExactly<EFeatExceededFitThreshold>(
        [&] { _robustFitLine(*lonely, line, stat, 100, 100.0); },
        "Line-fit failed after data points exhausted. Minimal of two (2) data points are needed.");
    expectThrowsExactly<EFeatExceededFitThreshold>([&] { _robustFitLine(*same, line, stat, 100, 100.0); },
                                                   "Line-fit failed because of singularity in point data.");
}

// ---- circle

struct CircleCase {
    const char* name;
    double span;
    Noise noise;
    // Largest allowed spread of residuals for the circle fit, in micrometres.
    double threshold;
    double centreTolerance;
    double radiusTolerance;
};

void PrintTo(const CircleCase& c, std::ostream* os) {
    *os << c.name;
}

// Full circles: 4 sigma / sqrt(n) in each. The arc's bias was measured once on its fixture and bounded
// at about twice that.
const CircleCase kCircleCases[] = {
    {"Exact", 2 * kPi, {}, 500.0, 1e-6, 1e-6},
    {"Noisy", 2 * kPi, {5.0, 0.0, 0, 0, 31}, 500.0, 4 * 5.0 / 19.0, 4 * 5.0 / 19.0},
    {"NoisyArc", kPi / 2, {5.0, 0.0, 0, 0, 32}, 500.0, 10.0, 10.0},
};

class RobustCircleFit : public ::testing::TestWithParam<CircleCase> {};

TEST_P(RobustCircleFit, RecoversTheCircle) {
    const CircleCase& c = GetParam();
    const MathVector centre(20000.0, -15000.0, 300.0);
    const auto source = makeFitLine(ZELM::fit_shapes::circleArc(centre, 5000.0, 360, 0.3, c.span, c.noise));
    _GeoCircle<double> circle;
    MathStat<double> stat;
    _robustFitCircle(*source, circle, stat, 100, c.threshold);
    EXPECT_LT((circle.getCenter().getCoordinates() - centre).length(), c.centreTolerance);
    // For Noisy the bound 4 * 5 / 19 is 4 sigma over sqrt(360), about 19, giving roughly 1.05 um.
    EXPECT_NEAR(circle.getRadius(), 5000.0, c.radiusTolerance);
    // Whatever points were kept, their residuals span no more than the threshold.
    EXPECT_LE(stat.getMaxValue() - stat.getMinValue(), c.threshold);
    // The fit leaves the source's point count unchanged.
    EXPECT_EQ(source->points.size(), 360u);
}

INSTANTIATE_TEST_SUITE_P(Cases, RobustCircleFit, ::testing::ValuesIn(kCircleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The worst point goes when it is the last to set a record (an inlier that sets the inliers' record
// after it would go instead): an outlier at the end of the line is removed and the refit is exact.
TEST(RobustCircleFitDetails, RemovesAnOutlierAtTheEndOfTheLine) {
    const MathVector centre(20000.0, -15000.0, 300.0);
    std::vector<MathVector> points = ZELM::fit_shapes::circleArc(centre, 5000.0, 360, 0.3, 2 * kPi, {});
    // Appended last, at radius 7000, so it lies 2000 um off the circle, far beyond the 10 um
    // threshold.
    points.push_back(centre + MathVector(7000.0, 0.0, 0.0));
    const auto source = makeFitLine(points);
    _GeoCircle<double> circle;
    MathStat<double> stat;
    _robustFitCircle(*source, circle, stat, 100, 10.0);
    EXPECT_LT((circle.getCenter().getCoordinates() - centre).length(), 1e-6);
    EXPECT_NEAR(circle.getRadius(), 5000.0, 1e-6);
    // Only the appended outlier is missing from the statistics.
    EXPECT_EQ(stat.getSampleSize(), 360u);
}

TEST(RobustCircleFitErrors, TooFewPoints) {
    const auto two = makeFitLine({MathVector(0, 0, 0), MathVector(100, 0, 0)});
    const auto one = makeFitLine({MathVector(0, 0, 0)});
    _GeoCircle<double> circle;
    MathStat<double> stat;
    expectThrowsExactly<EFeatExceededFitThreshold>([&] { _robustFitCircle(*two, circle, stat, 100, 500.0); },
                                                   "Circle-fit failed after boundary points exhausted. "
                                                   "Minimal of three (3) non-colinear points are needed.");
    // A single point fails with a different message from two points.
    expectThrowsExactly<EFeatExceededFitThreshold>([&] { _robustFitCircle(*one, circle, stat, 100, 500.0); },
                                                   "Circle not found after maximal iterations.");
}

} // namespace
