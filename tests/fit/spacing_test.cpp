/*
 * Tests how scan spacing is estimated from points laid out in one tilted frame far from the
 * origin. It covers the step between points along a line, the distance between the planes of
 * neighbouring lines, and the helpers behind them: plane separation, mean points per line and the
 * point nearest a plane. The builders below turn steps or counts into frame coordinates. Each
 * suite runs named cases, whose names PrintTo prints and the instantiation uses as test names, and
 * each test compares one returned number.
 */
#include "fit/line_point_statistics.h"
#include "fit/line_spacing.h"
#include "fit/point_spacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/fit/expect_throw.h"
#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

// Every builder below places its points in this frame, away from the origin and tilted off the
// axes.
const TiltedFrame kFrame = TiltedFrame::make(MathVector(710000.0, -250000.0, 42000.0), 0.35, -0.8);

// Points along the frame's u axis after the given steps.
Points stepsAlong(std::initializer_list<double> steps, double v = 0.0) {
    // The first point sits at u = 0 and each step adds to a running u, so steps {30, 31} give
    // points at u = 0, 30 and 61, one more point than steps.
    Points points{kFrame.at(0.0, v)};
    double u = 0.0;
    for (const double s : steps) {
        u += s;
        points.push_back(kFrame.at(u, v));
    }
    return points;
}

// count equal steps along the frame's u axis.
Points equalSteps(double step, int count, double v) {
    Points points;
    // The loop runs to count inclusive, giving count + 1 points: equalSteps(50, 3, v) lays points
    // at u = 0, 50, 100 and 150.
    for (int i = 0; i <= count; ++i)
        points.push_back(kFrame.at(step * i, v));
    return points;
}

// One case: the surfaces of a scan set, each a list of lines, and the point spacing expected of
// them.
struct PointSpacingCase {
    const char* name;
    std::vector<Lines> surfaces;
    double spacing;
};

void PrintTo(const PointSpacingCase& c, std::ostream* os) {
    *os << c.name;
}

class PointSpacing : public ::testing::TestWithParam<PointSpacingCase> {};

TEST_P(PointSpacing, OfTheLongestLineOfTheSurfaceWithMostFrames) {
    const auto set = makeScanSet(GetParam().surfaces);
    EXPECT_NEAR(_computePointSpacing(*set), GetParam().spacing, 1e-9);
}

// GapAndRepeatedPoint expects 30.5, the mean of the steps 30 and 31. Wherever nothing can be
// measured, 60.0 is expected. The surface with more lines wins (40, not 50), and of surfaces with
// equal line counts the first wins. In LongestLine two lines tie at four points and the first,
// with steps of 25, sets the result. In the last two cases the other lines have four points: a
// line of 41 is passed over, leaving 50, while one of 40, exactly ten times four, is kept and
// gives 0.05.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointSpacing,
    ::testing::Values(
        // The gap of 200 and the repeated point are left out.
        PointSpacingCase{"GapAndRepeatedPoint", {{stepsAlong({30, 31, 200, 0})}}, 30.5},
        // No step above 20.0: the limit stays huge and every non-zero step counts.
        PointSpacingCase{"AllStepsSmall", {{stepsAlong({10, 10, 10, 10})}}, 10.0},
        PointSpacingCase{"AllStepsZero", {{stepsAlong({0, 0, 0})}}, 60.0},
        PointSpacingCase{"LongestLineOnePoint", {{stepsAlong({}), stepsAlong({}, 100)}}, 60.0},
        PointSpacingCase{"NoFrames", {{}, {}}, 60.0}, PointSpacingCase{"NoSurfaces", {}, 60.0},
        PointSpacingCase{"SurfaceWithMostFrames",
                         {{stepsAlong({50, 50})}, {stepsAlong({40, 40}), stepsAlong({40}, 100)}},
                         40.0},
        PointSpacingCase{"FirstOfEqualSurfaces", {{stepsAlong({50, 50})}, {stepsAlong({40, 40})}}, 50.0},
        PointSpacingCase{
            "LongestLine",
            {{stepsAlong({70, 70}), stepsAlong({25, 25, 25}, 100), stepsAlong({35, 35, 35}, 200)}},
            25.0},
        // A line of over ten times the typical line's points (a scanner that stood still) is passed over.
        PointSpacingCase{"LineOfAnotherPattern",
                         {{equalSteps(50, 3, 0), equalSteps(50, 3, 100), equalSteps(0.05, 40, 150),
                           equalSteps(45, 3, 200)}},
                         50.0},
        PointSpacingCase{"TenTimesTheTypicalLine",
                         {{equalSteps(50, 3, 0), equalSteps(50, 3, 100), equalSteps(0.05, 39, 150),
                           equalSteps(45, 3, 200)}},
                         0.05}),
    [](const auto& info) { return std::string(info.param.name); });

// A scan line across a ridge, in the plane v = const of the frame: its points span that plane.
Points ridgeLine(double v, int count = 21) {
    Points points;
    for (int i = 0; i < count; ++i) {
        // The height 0.4·|u − 1000| bends the line at its eleventh point, so a full line is not
        // collinear, while a line of two points is.
        const double u = 100.0 * i;
        points.push_back(kFrame.at(u, v, 0.4 * std::abs(u - 1000.0)));
    }
    return points;
}

// An exactly straight scan line along the frame's u axis: it spans no plane.
Points straightLine(double v, int count = 21) {
    Points points;
    for (int i = 0; i < count; ++i)
        points.push_back(kFrame.at(100.0 * i + 0.5 * v, v));
    return points;
}

// One case: the lines of one set and the spacing expected between them, -1.0 where it cannot be
// measured.
struct LineSpacingCase {
    const char* name;
    Lines lines;
    double spacing;
};

void PrintTo(const LineSpacingCase& c, std::ostream* os) {
    *os << c.name;
}

class LineSpacing : public ::testing::TestWithParam<LineSpacingCase> {};

TEST_P(LineSpacing, BetweenThePlanesOfNeighbouringLines) {
    const auto set = makeFitSet(GetParam().lines);
    EXPECT_NEAR(_computeLineSpacing(*set), GetParam().spacing, 1e-6);
}

// A line with a plane is measured to the next line that has one, so a too-short middle line
// doubles the spacing to 200. Fewer than two such lines give -1.0, and so do straight lines of two
// points.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineSpacing,
    ::testing::Values(
        LineSpacingCase{"ThreeLines", {ridgeLine(0), ridgeLine(100), ridgeLine(200)}, 100.0},
        // The middle line has too few points for a plane: measured across it.
        LineSpacingCase{"MiddleLineTooShort", {ridgeLine(0), ridgeLine(100, 2), ridgeLine(200)}, 200.0},
        LineSpacingCase{"OnlyOneLineWithAPlane", {ridgeLine(0, 2), ridgeLine(100), ridgeLine(200, 1)}, -1.0},
        LineSpacingCase{"TwoLines", {ridgeLine(0), ridgeLine(250)}, 250.0},
        LineSpacingCase{"TwoLinesTooShort", {ridgeLine(0, 2), ridgeLine(100, 2)}, -1.0},
        LineSpacingCase{"OneLine", {ridgeLine(0)}, -1.0},
        // Straight lines are measured across their direction.
        LineSpacingCase{"StraightLines", {straightLine(0), straightLine(100), straightLine(200)}, 100.0},
        LineSpacingCase{"TwoStraightLines", {straightLine(0), straightLine(250)}, 250.0},
        LineSpacingCase{"StraightLinesTooShort", {straightLine(0, 2), straightLine(100, 2)}, -1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineSpacing, PointsAtLevelZeroAreLeftOut) {
    const auto set = makeFitSet({ridgeLine(0), ridgeLine(100), ridgeLine(200)});
    // Only two points of the middle line keep a level of 1 or more.
    const auto points = fitPoints(*set);
    // The first line takes indices 0 to 20, so 21 to 39 are the first 19 of the middle line's 21
    // points.
    for (std::size_t i = 21; i < 40; ++i)
        points[i]->level = 0;
    EXPECT_NEAR(_computeLineSpacing(*set), 200.0, 1e-6);
}

TEST(LineSpacing, SetWithoutSurfaces) {
    const _ScanSet<double> empty(0);
    EXPECT_EQ(_computeLineSpacing(empty), -1.0);
}

TEST(PlaneSeparation, MeanOfBothPointToPlaneDistances) {
    const _GeoPlane<double> a(_GeoPoint<double>(0, 0, 0), MathVector(0, 0, 1));
    const _GeoPlane<double> b(_GeoPoint<double>(0, 0, 10), MathVector(0, 1, 1));
    // Plane b's point (0, 0, 10) lies 10 from a, and the origin lies 10/√2 from b, whose unit
    // normal is (0, 1, 1)/√2. Their mean, about 8.54, is the same in either order.
    EXPECT_NEAR(_planeSeparation(a, b), (10.0 / std::sqrt(2.0) + 10.0) / 2.0, 1e-12);
    EXPECT_NEAR(_planeSeparation(b, a), (10.0 / std::sqrt(2.0) + 10.0) / 2.0, 1e-12);
}

// One case: lines of the given sizes, the first loweredPoints of the first line set to level 1,
// the minimum level passed, and the integer mean expected.
struct MeanPointsCase {
    const char* name;
    std::vector<std::size_t> lineSizes;
    int loweredPoints; // of the first line, to level 1
    int minLevel;
    int mean;
};

void PrintTo(const MeanPointsCase& c, std::ostream* os) {
    *os << c.name;
}

class MeanPointsPerLine : public ::testing::TestWithParam<MeanPointsCase> {};

TEST_P(MeanPointsPerLine, OverLinesOfTwoPointsOrMore) {
    const MeanPointsCase& c = GetParam();
    Lines lines;
    for (std::size_t i = 0; i < c.lineSizes.size(); ++i)
        lines.push_back(ridgeLine(100.0 * i, static_cast<int>(c.lineSizes[i])));
    const auto set = makeFitSet(lines);
    const auto points = fitPoints(*set);
    for (int i = 0; i < c.loweredPoints; ++i)
        points[i]->level = 1;
    EXPECT_EQ(_meanPointsPerLine(firstSurface(*set), c.minLevel), c.mean);
}

// Sizes {5, 1, 4} give (5 + 4) / 2 = 4.5, truncated to 4, since a one-point line is not counted.
// At minimum level 100 the two lowered points drop out, giving (3 + 4) / 2 = 3.
INSTANTIATE_TEST_SUITE_P(Cases, MeanPointsPerLine,
                         ::testing::Values(MeanPointsCase{"OnePointLineNotCounted", {5, 1, 4}, 0, 0, 4},
                                           MeanPointsCase{"AllPointsAtLevelZero", {5, 1, 4}, 2, 0, 4},
                                           MeanPointsCase{"SelectedPointsOnly", {5, 1, 4}, 2, 100, 3},
                                           MeanPointsCase{"RoundedTowardsZero", {3, 4}, 0, 100, 3},
                                           MeanPointsCase{"NoLineOfTwoPoints", {1, 1}, 0, 100, 0},
                                           MeanPointsCase{"NoLines", {}, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NearestPointToPlane, FirstOfEquallyNearPoints) {
    const _GeoPlane<double> plane(_GeoPoint<double>(kFrame.at(0, 0, 500)), kFrame.w);
    auto line = makeFitLine({kFrame.at(0, 0, 900), kFrame.at(100, 0, 600), kFrame.at(200, 0, 100),
                             kFrame.at(300, 0, 400), kFrame.at(400, 0, 800)});
    // 600 and 400 lie 100 from the plane; 600 comes first.
    EXPECT_EQ(_nearestPointToPlane(*line, plane), _GeoPoint<double>(kFrame.at(100, 0, 600)));
    // A line without points has no nearest point and must throw exactly EFeatInsufficientData.
    auto empty = makeFitLine({});
    expectThrowsExactly<EFeatInsufficientData>([&] { _nearestPointToPlane(*empty, plane); });
}

} // namespace
