/*
 * Checks the functions that set point levels in a scan set or line: labelling by a plane band and
 * by a cylinder, resetting levels, marking outliers by residual, computing residuals with their
 * statistics, and marking jump and isolated points along a line. Each test builds points from
 * fixtures, fixes their levels or residuals, runs one function and compares the levels, in
 * fitPoints order, with an expected list. In the cases here, points below the minimum level keep
 * their levels.
 */
#include "fit/point_labelling.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/geo_plane_box_vol.h"
#include "tests/fit/expect_throw.h"
#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

using Levels = std::vector<int>;

// Levels come in the order fitPoints returns, which is the order the expected lists use.
Levels levelsOf(const std::vector<_FeatScanPoint<double>*>& points) {
    Levels levels;
    for (const _FeatScanPoint<double>* p : points)
        levels.push_back(p->level);
    return levels;
}

// Expects at least as many levels as points.
void setLevels(const std::vector<_FeatScanPoint<double>*>& points, const Levels& levels) {
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i]->level = levels[i];
}

// Five points at heights 0, 50, 150, -100 and 300 above the plane z = 0, spread over two lines.
const Lines kBandPoints = {{MathVector(0, 0, 0), MathVector(10, 0, 50), MathVector(20, 0, 150)},
                           {MathVector(0, 10, -100), MathVector(10, 10, 300)}};
// Heights 0, 50, 150, -100 and 300 start at levels 100, 50, 1, 0 and 100; the level-0 point at
// -100 is inside the band but is reached only with minimum level 0.
const Levels kStartLevels = {100, 50, 1, 0, 100};

struct VolumeCase {
    const char* name;
    bool outsideTest;
    int minLevel, passLevel, failLevel;
    bool leaveFailing;
    // Return value of the labelling call: the number of points at or above the minimum level that
    // passed the test.
    unsigned passed;
    Levels expected;
};

void PrintTo(const VolumeCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelPointsInVolume : public ::testing::TestWithParam<VolumeCase> {};

// A band of half-width 100 about z = 0: the points at 0, 50 and -100 are inside.
TEST_P(LabelPointsInVolume, AppliesTheCallersPattern) {
    const VolumeCase& c = GetParam();
    auto set = makeFitSet(kBandPoints);
    setLevels(fitPoints(*set), kStartLevels);
    const _GeoPlaneBoxVol<double> band(_GeoPlane<double>(_GeoPoint<double>(), MathVector(0, 0, 1)), 100.0);
    EXPECT_EQ(
        _labelPointsInVolume(*set, band, c.outsideTest, c.minLevel, c.passLevel, c.failLevel, c.leaveFailing),
        c.passed);
    EXPECT_EQ(levelsOf(fitPoints(*set)), c.expected);
}

// Trace of SetAsideOutsideOnly: with the outside test and minimum 100, only the points at 0
// (inside) and 300 (outside) qualify. The outside one passes and gets level 1, while the inside
// one fails but leaveFailing keeps its level 100, so one point passed.
INSTANTIATE_TEST_SUITE_P(
    Patterns, LabelPointsInVolume,
    ::testing::Values(
        VolumeCase{"SelectInsideSetAsideOthers", false, 1, 100, 1, false, 2, {100, 100, 1, 0, 1}},
        VolumeCase{"FirstCut", false, 0, 100, 0, false, 3, {100, 100, 0, 100, 0}},
        VolumeCase{"SelectOutside", true, 1, 100, 1, false, 2, {1, 1, 100, 0, 100}},
        VolumeCase{"NarrowSelection", false, 100, 100, 1, false, 1, {100, 50, 1, 0, 1}},
        VolumeCase{"SetAsideOutsideOnly", true, 100, 1, 100, true, 1, {100, 50, 1, 0, 1}},
        VolumeCase{"SetAsideInsideOnly", false, 1, 1, 100, true, 2, {1, 1, 1, 0, 100}},
        VolumeCase{"PromotePreliminary", false, 50, 100, 1, true, 2, {100, 100, 1, 0, 100}},
        VolumeCase{"AllBelowMinimum", false, 101, 7, 7, false, 0, {100, 50, 1, 0, 100}}),
    [](const ::testing::TestParamInfo<VolumeCase>& info) { return info.param.name; });

TEST(LabelRangeInVolume, LabelsOneLine) {
    auto line = makeFitLine(kBandPoints[0]);
    setLevels(fitPoints(*line), {1, 1, 1});
    const _GeoPlaneBoxVol<double> band(_GeoPlane<double>(_GeoPoint<double>(), MathVector(0, 0, 1)), 100.0);
    // Points at heights 0 and 50 are inside and get level 50; the one at 150 keeps level 1.
    EXPECT_EQ(_labelRangeInVolume(*line, band, false, 1, 50, 1, false), 2);
    EXPECT_EQ(levelsOf(fitPoints(*line)), (Levels{50, 50, 1}));
}

struct CylinderCase {
    const char* name;
    double inner, outer, band;
    Levels expected;
};

void PrintTo(const CylinderCase& c, std::ostream* os) {
    *os << c.name;
}

class LabelPointsInCylinder : public ::testing::TestWithParam<CylinderCase> {};

// Points about the z axis at radii 50, 150, 250 and 150, the last one 500 above the plane z = 0; one
// point starts at level 0 and stays out of reach.
TEST_P(LabelPointsInCylinder, SelectsTheRingBand) {
    const CylinderCase& c = GetParam();
    auto set = makeFitSet({{MathVector(50, 0, 0), MathVector(0, 150, 10), MathVector(-250, 0, 0),
                            MathVector(0, -150, 500), MathVector(150, 0, 0)}});
    setLevels(fitPoints(*set), {100, 1, 100, 100, 0});
    // The axis direction (0, 0, 3) is not of unit length, yet radii and heights come out as for
    // the unit z axis.
    _labelPointsInCylinder(*set, _GeoLine<double>(_GeoPoint<double>(), MathVector(0, 0, 3)), c.inner, c.outer,
                           c.band);
    EXPECT_EQ(levelsOf(fitPoints(*set)), c.expected);
}

// Inside the inner radius a point gets 1, within the ring and band 100, and beyond the outer
// radius or the band 0; the level-0 point stays 0. A band of 0 sets no height limit, so the point
// 500 up is kept.
INSTANTIATE_TEST_SUITE_P(Cases, LabelPointsInCylinder,
                         ::testing::Values(CylinderCase{"RingWithBand", 100, 200, 100, {1, 100, 0, 0, 0}},
                                           CylinderCase{"NoBand", 100, 200, 0, {1, 100, 0, 100, 0}},
                                           CylinderCase{"NoInnerRadius", 0, 200, 0, {100, 100, 0, 100, 0}}),
                         [](const ::testing::TestParamInfo<CylinderCase>& info) { return info.param.name; });

TEST(LabelPointsInCylinderFailure, BadArgumentsChangeNoLevel) {
    auto set = makeFitSet({{MathVector(50, 0, 0)}});
    // A negative inner or outer radius throws EGeoNegativeRadius.
    expectThrowsExactly<EGeoNegativeRadius>([&] {
        _labelPointsInCylinder(*set, _GeoLine<double>(_GeoPoint<double>(), MathVector(0, 0, 1)), -1.0, 200,
                               0);
    });
    expectThrowsExactly<EGeoNegativeRadius>([&] {
        _labelPointsInCylinder(*set, _GeoLine<double>(_GeoPoint<double>(), MathVector(0, 0, 1)), 1.0, -200,
                               10);
    });
    // Neither failing call changed the default level 100.
    EXPECT_EQ(fitPoints(*set)[0]->level, 100);
}

TEST(SetPointLevelAndOutliers, ChangeOnlyPointsAtOrAboveTheMinimum) {
    auto set = makeFitSet(kBandPoints);
    const std::vector<_FeatScanPoint<double>*> p = fitPoints(*set);
    setLevels(p, kStartLevels);
    // Returns the set it was given; levels 100 and 50 become 7, while levels 1 and 0 are below the
    // minimum.
    EXPECT_EQ(&_setPointLevel(*set, 50, 7), set.get());
    EXPECT_EQ(levelsOf(p), (Levels{7, 7, 1, 0, 7}));

    const float residuals[] = {1.0f, 2.5f, 9.0f, 9.0f, 2.5000002f};
    for (std::size_t i = 0; i < p.size(); ++i)
        p[i]->residual = residuals[i];
    // Of the points at level 7, only the one with a residual above 2.5 becomes 6; a residual of
    // exactly 2.5 stays, and the residuals of 9 on levels 1 and 0 are ignored.
    _markOutliers(*set, 7, 2.5f, 6);
    EXPECT_EQ(levelsOf(p), (Levels{7, 7, 1, 0, 6}));
    // The marking does not rewrite the residual.
    EXPECT_EQ(p[4]->residual, 2.5000002f);
}

TEST(ComputeResiduals, FillsTheResidualRuleFromPointsWithinTheLimit) {
    auto set = makeFitSet({{MathVector(0, 0, 0), MathVector(5, 5, 0), MathVector(1, 2, 3)},
                           {MathVector(3, 3, -4), MathVector(7, 7, 10), MathVector(9, 9, 2)}});
    const std::vector<_FeatScanPoint<double>*> p = fitPoints(*set);
    p[5]->level = 99; // not selected: its residual stays
    p[5]->residual = 42.0f;
    MathStat<double> stat;
    int count = -1;
    const _GeoPlane<double> plane(_GeoPoint<double>(0, 0, 0), MathVector(0, 0, 1));
    // Residuals are absolute distances from the plane (z = -4 gives 4). Every point at the minimum
    // level gets one, but only those within the limit of 5 enter the statistics, so the point at
    // 10 is stored and not counted.
    const double sigma = _computeResiduals(*set, 100, 5.0, plane, stat, &count);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(p[2]->residual, 3.0f);
    EXPECT_EQ(p[3]->residual, 4.0f);
    EXPECT_EQ(p[4]->residual, 10.0f);
    EXPECT_EQ(p[5]->residual, 42.0f);
    // Residuals 0, 0, 3, 4: mean 1.75, sigma sqrt((25 - 4 * 1.75^2) / 3).
    EXPECT_EQ(stat.getSampleSize(), 4u);
    // getMeanValue stays 0, while getAverageError holds the mean residual of 1.75.
    EXPECT_EQ(stat.getMeanValue(), 0.0);
    EXPECT_EQ(stat.getMaxValue(), 4.0);
    EXPECT_EQ(stat.getMinValue(), 0.0);
    EXPECT_EQ(stat.getAverageError(), 1.75);
    EXPECT_DOUBLE_EQ(stat.getOneSigmaError(), std::sqrt((25.0 - 4 * 1.75 * 1.75) / 3));
    EXPECT_EQ(stat.getMaxError(), 4.0);
    EXPECT_EQ(sigma, stat.getOneSigmaError());
}

TEST(ComputeResiduals, OneCountedPointLeavesTheStatisticsButStoresResiduals) {
    auto set = makeFitSet({{MathVector(0, 0, 0), MathVector(5, 5, 2), MathVector(1, 2, 3)}});
    MathStat<double> stat(9, 1, 2, 3, 4, 5, 6);
    int count = -1;
    const _GeoPlane<double> plane(_GeoPoint<double>(0, 0, 0), MathVector(0, 0, 1));
    // With limit 0 only the point on the plane counts; one counted point yields -1 and leaves the
    // preset statistics as they were.
    EXPECT_EQ(_computeResiduals(*set, 100, 0.0, plane, stat, &count), -1.0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(fitPoints(*set)[1]->residual, 2.0f);
    EXPECT_EQ(fitPoints(*set)[2]->residual, 3.0f);
    EXPECT_EQ(stat.getSampleSize(), 9u);
    EXPECT_EQ(stat.getOneSigmaError(), 5.0);
}

struct LineCase {
    const char* name;
    std::vector<double> xs;
    Levels expected;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

Points alongX(const std::vector<double>& xs) {
    Points points;
    for (double x : xs)
        points.push_back(MathVector(x, 0, 0));
    return points;
}

class MarkJumpPoints : public ::testing::TestWithParam<LineCase> {};

TEST_P(MarkJumpPoints, MarksShortExcursionsOnly) {
    auto line = makeFitLine(alongX(GetParam().xs));
    // Distance 100 and minimum level 100; marked points get level 1.
    _markJumpPoints(*line, 100.0, 100, 1);
    EXPECT_EQ(levelsOf(fitPoints(*line)), GetParam().expected);
}

// A run of points after a jump over 100 is marked only when the line comes back near where it
// left, as NoReturn shows. TwoPoints stays at 100, and so does DenseStretch, a run of five points
// 10 apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkJumpPoints,
    ::testing::Values(
        LineCase{"ThreeStepExcursion", {0, 1, 2, 500, 510, 520, 3, 4}, {100, 100, 100, 1, 1, 1, 100, 100}},
        LineCase{"SparseFiveStepExcursion",
                 {0, 1, 2, 200, 400, 600, 800, 1000, 3, 4},
                 {100, 100, 100, 1, 1, 1, 1, 1, 100, 100}},
        LineCase{"DenseStretch",
                 {0, 1, 2, 200, 210, 220, 230, 240, 3},
                 {100, 100, 100, 100, 100, 100, 100, 100, 100}},
        LineCase{"TwoPoints", {0, 1000}, {100, 100}},
        LineCase{"NoReturn", {0, 1, 2, 500, 600, 700}, {100, 100, 100, 100, 100, 100}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

class MarkIsolatedPoints : public ::testing::TestWithParam<LineCase> {};

TEST_P(MarkIsolatedPoints, MarksPointsFarFromEveryNeighbour) {
    auto line = makeFitLine(alongX(GetParam().xs));
    // A point is marked when its gap to each neighbour exceeds 100, and an end point has only one
    // neighbour; a line of two points is left alone.
    _markIsolatedPoints(*line, 100.0, 100, 1);
    EXPECT_EQ(levelsOf(fitPoints(*line)), GetParam().expected);
}

// In GapExactlyMax, the first point's gap of exactly 100 does not isolate it; only 900, 490 from
// its neighbour, is marked.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkIsolatedPoints,
    ::testing::Values(
        LineCase{"ThreePointsAllExamined", {0, 500, 1000}, {1, 1, 1}},
        LineCase{"TwoPointsUntouched", {0, 500}, {100, 100}},
        LineCase{"GapExactlyMaxIsNotIsolated", {0, 100, 150, 400, 410, 900}, {100, 100, 100, 100, 100, 1}},
        LineCase{"FirstAndMiddle", {-300, 0, 50, 300, 600, 650}, {1, 100, 100, 1, 100, 100}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(MarkPoints, KeepResidualsAndSkipPointsBelowTheMinimum) {
    auto line = makeFitLine(alongX({0, 500, 1000, 1001}));
    const std::vector<_FeatScanPoint<double>*> p = fitPoints(*line);
    p[0]->residual = 3.5f;
    p[1]->level = 50;
    _markIsolatedPoints(*line, 100.0, 100, 1);
    // The point at level 50 is skipped; the first point, 500 from it, is still marked and keeps
    // its residual of 3.5.
    EXPECT_EQ(levelsOf(p), (Levels{1, 50, 100, 100}));
    EXPECT_EQ(p[0]->residual, 3.5f);
}

TEST(MarkJumpPointsOnSurface, EveryLineOfTheSurface) {
    auto set = makeFitSet({alongX({0, 1, 2, 500, 510, 520, 3, 4}), alongX({0, 1, 2, 3}),
                           alongX({0, 1, 2, 500, 510, 520, 3, 4})});
    // Each line is marked on its own with level 7; the plain middle line is untouched.
    _markJumpPointsOnSurface(firstSurface(*set), 100.0, 100, 7);
    EXPECT_EQ(levelsOf(fitPoints(*set)), (Levels{100, 100, 100, 7,   7,   7, 100, 100, 100, 100,
                                                 100, 100, 100, 100, 100, 7, 7,   7,   100, 100}));
}

} // namespace
