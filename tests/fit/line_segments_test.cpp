#include "fit/line_segments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

const TiltedFrame kFrame = TiltedFrame::make(MathVector(90000.0, -610000.0, 150000.0), -0.45, 0.7);
constexpr double kThreshold = 50.0; // points within 150 of a segment line belong to it

void expectNear(const _GeoPoint<double>& point, const MathVector& expected) {
    EXPECT_NEAR((point.getCoordinates() - expected).length(), 0.0, 1e-6);
}

// Two panels on either side of a gap, the second 1000 lower (flush), and two points of the first panel's
// rounded edge in the gap; a stray point 160 above the first panel lies before its start.
Points gapProfile(double secondPanelSlope = 0.0) {
    Points points{kFrame.at(-150.0, 0.0, 160.0)};
    for (int i = 0; i <= 50; ++i)
        points.push_back(kFrame.at(100.0 * i, 0.0));
    points.push_back(kFrame.at(5050.0, 0.0, -300.0));
    points.push_back(kFrame.at(5100.0, 0.0, -700.0));
    for (int i = 0; i <= 40; ++i)
        points.push_back(kFrame.at(6000.0 + 100.0 * i, 0.0, -1000.0 - secondPanelSlope * 100.0 * i));
    return points;
}

struct Result {
    int status;
    _GeoLine<double> mean;
    MathStat<double> stat;
    _GeoPoint<double> starts[2], ends[2];
};

Result extract(_ScanLine<double>& line, unsigned segments, bool neighbourSpacing) {
    Result r;
    r.status =
        _extractLineSegments(line, segments, r.mean, r.stat, r.starts, r.ends, kThreshold, neighbourSpacing);
    return r;
}

TEST(LineSegments, TwoPanelsOfAGap) {
    auto line = makeFitLine(gapProfile());
    const Result r = extract(*line, 2, false);
    ASSERT_EQ(r.status, 0);
    expectNear(r.starts[0], kFrame.at(0.0, 0.0));
    expectNear(r.ends[0], kFrame.at(5000.0, 0.0));
    expectNear(r.starts[1], kFrame.at(6000.0, 0.0, -1000.0));
    expectNear(r.ends[1], kFrame.at(10000.0, 0.0, -1000.0));
    // The mean of the segments' midpoints, along the panels.
    EXPECT_NEAR(std::abs(r.mean.getDirection().dot(kFrame.u)), 1.0, 1e-12);
    expectNear(r.mean.getPoint(), kFrame.at(5250.0, 0.0, -500.0));
    EXPECT_EQ(r.stat.getSampleSize(), 92u);
    EXPECT_EQ(r.stat.getMeanValue(), 0.0);
    EXPECT_NEAR(r.stat.getMaxError(), 0.0, 1e-6);

    // Left for a further search: the points farther than 150 from both panels, at level 100.
    ASSERT_EQ(line->points.size(), 3u);
    expectNear(line->points[0]->getPoint(), kFrame.at(-150.0, 0.0, 160.0));
    expectNear(line->points[1]->getPoint(), kFrame.at(5050.0, 0.0, -300.0));
    expectNear(line->points[2]->getPoint(), kFrame.at(5100.0, 0.0, -700.0));
    for (const _FeatScanPoint<double>* point : fitPoints(*line)) {
        EXPECT_EQ(point->level, 100);
        EXPECT_EQ(point->residual, 0.0f);
    }
}

// A stray point 1000 off the panel's line, nearer to it than to any other point: with neighbour spacing the
// segment takes it (it starts the segment, projected onto the line) and the refinement sets it apart again.
TEST(LineSegments, NeighbourSpacingMode) {
    Points points{kFrame.at(-1100.0, 0.0, 1000.0)};
    for (int i = 0; i <= 50; ++i)
        points.push_back(kFrame.at(100.0 * i, 0.0));
    for (const bool neighbourSpacing : {false, true}) {
        auto line = makeFitLine(points);
        const Result r = extract(*line, 1, neighbourSpacing);
        ASSERT_EQ(r.status, 0);
        expectNear(r.starts[0], kFrame.at(neighbourSpacing ? -1100.0 : 0.0, 0.0));
        expectNear(r.ends[0], kFrame.at(5000.0, 0.0));
        expectNear(r.mean.getPoint(), kFrame.at(2500.0, 0.0));
        EXPECT_EQ(r.stat.getSampleSize(), 51u);
        ASSERT_EQ(line->points.size(), 1u);
        expectNear(line->points[0]->getPoint(), kFrame.at(-1100.0, 0.0, 1000.0));
    }
}

TEST(LineSegments, TheSecondSegmentMustRunNearlyParallel) {
    auto line = makeFitLine(gapProfile(1.0));
    const Result r = extract(*line, 2, false);
    EXPECT_EQ(r.status, -1);
    // The first panel's points stay taken; the line keeps all its points.
    const auto points = fitPoints(*line);
    ASSERT_EQ(points.size(), 95u);
    EXPECT_EQ(points[0]->level, 100);
    EXPECT_EQ(points[1]->level, 1);
    EXPECT_EQ(points[51]->level, 1);
    EXPECT_EQ(points[60]->level, 100);
}

// A border as a scanner sees it at an angle to its lines: one point per line (250 apart along v), on the
// last grid point (100 apart along u) before the border, so the points climb in stairs. Three neighbours
// mostly lie on one tread, whose line runs along v, not along the border; the segment must still take
// every point of the border and follow it.
struct StairCase {
    const char* name;
    double degrees; // of the border to v
};

class StairBorder : public ::testing::TestWithParam<StairCase> {};

TEST_P(StairBorder, TheSegmentTakesTheWholeBorder) {
    const double slope = std::tan(GetParam().degrees * std::numbers::pi / 180.0);
    Points points;
    for (int k = 0; k <= 100; ++k) {
        const double v = 250.0 * k;
        points.push_back(kFrame.at(100.0 * std::floor(v * slope / 100.0), v));
    }
    auto line = makeFitLine(points);
    const Result r = extract(*line, 1, false);
    ASSERT_EQ(r.status, 0);
    const MathVector along = (kFrame.v + slope * kFrame.u).normalize();
    EXPECT_NEAR(std::abs(r.mean.getDirection().dot(along)), 1.0, 1e-5);
    // From the first line to the last one, within a grid step inside the border.
    const auto across = [&](const _GeoPoint<double>& p) {
        const MathVector d = p.getCoordinates() - kFrame.origin;
        return d.dot(kFrame.u) - slope * d.dot(kFrame.v);
    };
    EXPECT_NEAR(std::abs((r.ends[0] - r.starts[0]).dot(kFrame.v)), 25000.0, 100.0);
    EXPECT_NEAR(across(r.starts[0]), -50.0, 50.0);
    EXPECT_NEAR(across(r.ends[0]), -50.0, 50.0);
    EXPECT_EQ(r.stat.getSampleSize(), 101u);
    EXPECT_TRUE(line->points.empty());
}

INSTANTIATE_TEST_SUITE_P(Angles, StairBorder,
                         ::testing::Values(StairCase{"Five", 5.0}, StairCase{"Fifteen", 15.0},
                                           StairCase{"Thirty", 30.0}),
                         [](const auto& info) { return std::string(info.param.name) + "Degrees"; });

// Two such borders 2 mm apart, one after the other as a joint's vertex line holds them, at 5 degrees
// the other way: the treads at the start of the first border run on through the far end of the second,
// so the windows with most points near them gather both borders. Each segment must still be one border.
TEST(LineSegments, TwoStairBordersAlongTheJointsDiagonal) {
    const double slope = std::tan(-5.0 * std::numbers::pi / 180.0);
    Points points;
    for (const double border : {0.0, 2000.0})
        for (int k = 0; k <= 100; ++k) {
            const double v = 250.0 * k;
            points.push_back(kFrame.at(100.0 * std::floor((border + v * slope) / 100.0), v));
        }
    auto line = makeFitLine(points);
    const Result r = extract(*line, 2, false);
    ASSERT_EQ(r.status, 0);
    const MathVector along = (kFrame.v + slope * kFrame.u).normalize();
    EXPECT_NEAR(std::abs(r.mean.getDirection().dot(along)), 1.0, 1e-5);
    const auto across = [&](const _GeoPoint<double>& p) {
        const MathVector d = p.getCoordinates() - kFrame.origin;
        return d.dot(kFrame.u) - slope * d.dot(kFrame.v);
    };
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(std::abs((r.ends[k] - r.starts[k]).dot(kFrame.v)), 25000.0, 100.0) << k;
        EXPECT_NEAR(across(r.starts[k]), across(r.ends[k]), 10.0) << k;
    }
    EXPECT_NEAR(std::abs(across(r.starts[1]) - across(r.starts[0])), 2000.0, 10.0);
    EXPECT_EQ(r.stat.getSampleSize(), 202u);
    EXPECT_TRUE(line->points.empty());
}

TEST(LineSegments, RejectedRequests) {
    auto line = makeFitLine(gapProfile());
    const Result three = extract(*line, 3, false);
    EXPECT_EQ(three.status, -1);
    EXPECT_EQ(three.stat.getSampleSize(), 0u);
    for (const _FeatScanPoint<double>* point : fitPoints(*line))
        EXPECT_EQ(point->level, 100);
    EXPECT_EQ(extract(*line, 0, false).status, -1);
    auto single = makeFitLine({kFrame.at(0, 0)});
    EXPECT_EQ(extract(*single, 1, false).status, -1);
}

} // namespace
