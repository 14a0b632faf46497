/*
 * Checks _fitLine and _fitLineInRange on fit lines built in memory. Exact points along tilted
 * frames must give the frame's direction and the centroid, noisy points must stay within bounds
 * derived from the noise and the spread of the points, and degenerate input must throw the named
 * exceptions with their messages. The in-range tests check which points take part in the refit,
 * which levels remain on the points afterwards and what the fit returns.
 */
#include "fit/line_fit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/fit/expect_throw.h"
#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

// A line direction has no sign, so the error is the smaller distance to expected or to its
// opposite: a fit of (-1, 0, 0) against (1, 0, 0) scores 0.
double directionError(const MathVector& fitted, const MathVector& expected) {
    return std::min((fitted - expected).length(), (fitted + expected).length());
}

double distanceFromLine(const MathVector& p, const _GeoLine<double>& line) {
    const MathVector d = p - line.getPoint().getCoordinates();
    // Removes the component along the direction, a true projection only if the direction has unit
    // length, and returns the length of the perpendicular rest.
    return (d - line.getDirection() * d.dot(line.getDirection())).length();
}

struct LineCase {
    const char* name;
    MathVector origin;
    double tiltA, tiltB;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class ExactLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ExactLine, FitLineRecoversItThroughTheCentroid) {
    const LineCase& c = GetParam();
    const TiltedFrame f = TiltedFrame::make(c.origin, c.tiltA, c.tiltB);
    // 30 points 150 apart span 0 to 4350 along f.u, so the centroid sits at 2175, the point
    // checked below.
    auto line = makeFitLine(linePoints(f, 30, 150.0));
    _GeoLine<double> fitted;
    _fitLine(_points(*line).begin(), _points(*line).end(), 100, fitted);
    EXPECT_LT(directionError(fitted.getDirection(), f.u), 1e-12);
    // The centroid tolerance is looser than the direction's because origins reach 300000, where
    // rounding in the coordinates is far larger than 1e-12.
    EXPECT_LT((fitted.getPoint().getCoordinates() - f.at(29 * 150.0 / 2, 0)).length(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Poses, ExactLine,
    ::testing::Values(LineCase{"AlongX", MathVector(0, 0, 0), 0.0, 0.0},
                      LineCase{"FarAndTilted", MathVector(20000, -15000, 300000), 0.4, 1.9},
                      LineCase{"AlongYFar", MathVector(-70000, 40000, 250000), 0.0, 1.5707963267948966},
                      LineCase{"Steep", MathVector(5000, 5000, 5000), 1.3, -0.6}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(LineFit, AlongTheXAxisGivesExactlyTheXDirection) {
    auto line = makeFitLine({MathVector(0, 0, 0), MathVector(10, 0, 0), MathVector(30, 0, 0)});
    _GeoLine<double> fitted;
    _fitLine(_points(*line).begin(), _points(*line).end(), 100, fitted);
    EXPECT_EQ(fitted.getDirection(), MathVector(1, 0, 0));
    // Centroid (0 + 10 + 30) / 3 = 40/3, compared exactly like the direction.
    EXPECT_EQ(fitted.getPoint().getCoordinates(), MathVector(40.0 / 3, 0, 0));
}

TEST(LineFit, NoisyLineWithinTheFixtureTolerance) {
    const double sigma = 10.0;
    const TiltedFrame f = TiltedFrame::make(MathVector(20000, -15000, 300000), 0.6, 0.9);
    const int n = 400;
    const double spacing = 50.0;
    auto line = makeFitLine(linePoints(f, n, spacing, Noise(sigma)));
    _GeoLine<double> fitted;
    _fitLine(_points(*line).begin(), _points(*line).end(), 100, fitted);
    // The spread is the standard deviation of positions evenly spread over n·spacing = 20000,
    // about 5773.5; the direction bound 5σ/(√n·spread) is then about 4.3e-4 and the centre bound
    // 5σ/√n is 2.5.
    const double spread = n * spacing / std::sqrt(12.0);
    EXPECT_LT(directionError(fitted.getDirection(), f.u), 5.0 * sigma / (std::sqrt(n) * spread));
    EXPECT_LT(distanceFromLine(f.at(n * spacing / 2, 0), fitted), 5.0 * sigma / std::sqrt(n));
}

TEST(LineFit, DegenerateInput) {
    auto one = makeFitLine({MathVector(1, 2, 3), MathVector(4, 5, 6)});
    // Lowering the second point below level 100 leaves one usable point, fewer than the two a line
    // needs.
    fitPoints(*one)[1]->level = 1;
    _GeoLine<double> fitted;
    expectThrowsExactly<EFeatLineFitInsufficientData>(
        [&] { _fitLine(_points(*one).begin(), _points(*one).end(), 100, fitted); },
        "Line-fit failed because number of points < 2.");

    // Coincident points: every cofactor is 0. The centroid is set before the direction fails.
    auto same = makeFitLine({MathVector(7, 8, 9), MathVector(7, 8, 9), MathVector(7, 8, 9)});
    expectThrowsExactly<EFeatLineFitFailed>(
        [&] { _fitLine(_points(*same).begin(), _points(*same).end(), 100, fitted); },
        "Line-fit failed because of singularity in point data.");
    EXPECT_EQ(fitted.getPoint().getCoordinates(), MathVector(7, 8, 9));
}

TEST(LineFitInRange, OneFarPointIsLeftOutOfTheRefitAndRestored) {
    Points points;
    for (int i = 0; i < 10; ++i)
        points.push_back(MathVector(i * 100.0, 0, 0));
    points[4].y = 400.0; // far beyond the threshold
    auto line = makeFitLine(points);
    _GeoLine<double> fitted;
    // ASSERT stops the test on failure so the later checks never read a line from a failed fit.
    ASSERT_EQ(_fitLineInRange(*line, _points(*line).begin(), _points(*line).end(), 100, 100.0, fitted), 0);
    EXPECT_LT(directionError(fitted.getDirection(), MathVector(1, 0, 0)), 1e-15);
    // The point is the midpoint of the projections of the first and last selected points.
    EXPECT_LT((fitted.getPoint().getCoordinates() - MathVector(450, 0, 0)).length(), 1e-9);
    // Every level is back at 100 after the call, that of the point left out of the refit included.
    for (_FeatScanPoint<double>* p : fitPoints(*line))
        EXPECT_EQ(p->level, 100);
    // Residuals are those of the first fit, in single precision.
    EXPECT_GT(fitPoints(*line)[4]->residual, 300.0f);
}

TEST(LineFitInRange, MostPointsBeyondTheThresholdRelabelBySigma) {
    // Two points on the axis and eight 12 off it: only two lie within the threshold 5, which alone would
    // fail; the mean taken over the whole line makes 3 sigma about 13.6, which selects all ten again.
    const double offsets[] = {0, 0, 12, -12, 12, -12, 12, -12, 12, -12};
    Points points;
    for (int i = 0; i < 10; ++i)
        points.push_back(MathVector(i * 100.0, offsets[i], 0));
    auto line = makeFitLine(points);
    _GeoLine<double> fitted;
    ASSERT_EQ(_fitLineInRange(*line, _points(*line).begin(), _points(*line).end(), 100, 5.0, fitted), 0);
    for (_FeatScanPoint<double>* p : fitPoints(*line))
        EXPECT_EQ(p->level, 100);
    // The zigzag itself tilts the least-squares line by about 0.02.
    EXPECT_LT(directionError(fitted.getDirection(), MathVector(1, 0, 0)), 0.03);
}

TEST(LineFitInRange, NoMoreThanTwoInliersFailWithLevelsLeftAsWritten) {
    // Three points on a line and three far off it: after relabelling by 3 sigma too few remain.
    auto line = makeFitLine({MathVector(0, 0, 0), MathVector(100, 0, 0), MathVector(200, 0, 0),
                             MathVector(300, 5000, 0), MathVector(400, -5000, 0), MathVector(500, 9000, 0)});
    _GeoLine<double> fitted;
    const int result = _fitLineInRange(*line, _points(*line).begin(), _points(*line).end(), 100, 1.0, fitted);
    // -1 is the failure result; at least one point must still carry level -1 after it.
    EXPECT_EQ(result, -1);
    int rejected = 0;
    for (_FeatScanPoint<double>* p : fitPoints(*line))
        rejected += p->level == -1;
    EXPECT_GT(rejected, 0);
}

} // namespace
