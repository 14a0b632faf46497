#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "core/geo_line.h"
#include "core/scan_frame.h"
#include "core/scan_line.h"
#include "core/scan_set.h"
#include "core/scan_surface.h"
#include "errors/rv_exception.h"
#include "feature/feat_extraction.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_square_slot.h"
#include "feature/round_slot_simplex_fit.h"
#include "feature/slot_edge_lines.h"
#include "feature/slot_end_arcs.h"
#include "fit/feat_scan_point.h"
#include "tests/feature/expect_error.h"

namespace ZELM {
namespace {

constexpr double kThreshold = 100.0; // the system line-fit threshold: sides take points within 200

struct At {
    double x;
    double y;
    int level = 100;
};

std::unique_ptr<_ScanLine<double>> lineOf(const std::vector<At>& points) {
    auto line = std::make_unique<_ScanLine<double>>(0);
    for (const At& p : points) {
        auto* point = new _FeatScanPoint<double>(_ScanPoint<double>(p.x, p.y, 0.0));
        point->level = p.level;
        line->points.push_back(point);
    }
    return line;
}

int levelOf(const _ScanLine<double>& line, std::size_t i) {
    return static_cast<const _FeatScanPoint<double>&>(*line.points[i]).level;
}

// The boundary of an obround in z = 0 as the boundary search orders it: one side, then the other,
// then the end points. Sides y = +-1000 from x = -2000 to 2000; ends of radius 1000 sampled at -60, -30,
// 0, 30 and 60 degrees, whose +-60 degree points lie 134 from a side and count with it.
std::vector<At> obroundBoundary() {
    std::vector<At> points;
    for (const double y : {1000.0, -1000.0})
        for (double x = -2000.0; x <= 2000.0; x += 500.0)
            points.push_back({x, y});
    for (const double side : {1.0, -1.0})
        for (const double degrees : {-60.0, -30.0, 0.0, 30.0, 60.0}) {
            const double a = degrees * std::numbers::pi / 180.0;
            points.push_back({side * (2000.0 + 1000.0 * std::cos(a)), 1000.0 * std::sin(a)});
        }
    return points;
}

TEST(SlotEdgeLines, FindTheSidesAxisEndsAndLeaveTheEndPoints) {
    const auto line = lineOf(obroundBoundary());
    _GeoLine<double> axis;
    MathStat<double> statistics;
    _GeoPoint<double> E1[2];
    _GeoPoint<double> E2[2];

    ASSERT_EQ(_extractSlotEdgeLines(*line, axis, statistics, E1, E2, kThreshold), 0);

    EXPECT_NEAR(std::abs(axis.getDirection().x), 1.0, 1e-12);
    EXPECT_NEAR(axis.getPoint().x(), 0.0, 1e-9);
    EXPECT_NEAR(axis.getPoint().y(), 0.0, 1e-9);
    // The sides are the straight sides alone: the +-60 degree end points count with them (within twice
    // the threshold) but do not pull them inwards.
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(std::abs(E1[k].x()), 2000.0, 1e-9);
        EXPECT_NEAR(E2[k].x(), -E1[k].x(), 1e-9);
        EXPECT_NEAR(std::abs(E1[k].y()), 1000.0, 1e-9);
    }
    // 18 side points at 0, four end points at 134.
    EXPECT_EQ(statistics.getSampleSize(), 22u);
    EXPECT_NEAR(statistics.getMaxValue(), 1000.0 - 1000.0 * std::sin(std::numbers::pi / 3.0), 1e-9);
    EXPECT_EQ(statistics.getMinValue(), 0.0);
    EXPECT_EQ(statistics.getMeanValue(), 0.0);
    ASSERT_EQ(line->points.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_GT(std::abs(line->points[i]->getPoint().x()), 2400.0);
        EXPECT_EQ(levelOf(*line, i), 1);
    }
}

// An isolated boundary point 400 beyond each side (set aside by the extraction before the sides are
// sought) is the farthest point from every window on the other side; it seeds no side, so the pair is
// still the two sides and not one side with a stray of one point.
TEST(SlotEdgeLines, IsolatedPointsSeedNoSide) {
    std::vector<At> points = obroundBoundary();
    points.push_back({2300.0, -1400.0, 1});
    points.push_back({-2300.0, 1400.0, 1});
    const auto line = lineOf(points);
    _GeoLine<double> axis;
    MathStat<double> statistics;
    _GeoPoint<double> E1[2];
    _GeoPoint<double> E2[2];

    ASSERT_EQ(_extractSlotEdgeLines(*line, axis, statistics, E1, E2, kThreshold), 0);

    EXPECT_NEAR(std::abs(axis.getDirection().x), 1.0, 1e-12);
    EXPECT_NEAR(axis.getPoint().y(), 0.0, 1e-9);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(std::abs(E1[k].x()), 2000.0, 1e-9);
        EXPECT_NEAR(std::abs(E1[k].y()), 1000.0, 1e-9);
    }
}

// The obround's sides and ends as a line scanner's boundary search may hand them over.
struct EdgeLineFind {
    const char* name;
    std::vector<At> points;
    double threshold = kThreshold;
    double pointSpacing = 0.0;
    double sideEnd = 0.0; // where set, the sides' ends lie at +-sideEnd along them
};

void PrintTo(const EdgeLineFind& c, std::ostream* os) {
    *os << c.name;
}

// Each scan line crossing both sides gives a point on one and then on the other: no three consecutive
// points lie on one side.
std::vector<At> sidesInScanOrder() {
    std::vector<At> points;
    for (double x = -2000.0; x <= 2000.0; x += 500.0) {
        points.push_back({x, 1000.0});
        points.push_back({x, -1000.0});
    }
    const std::vector<At> boundary = obroundBoundary();
    points.insert(points.end(), boundary.begin() + 18, boundary.end());
    return points;
}

// A stray boundary point of level 100 (an outlier's gap in the sheet, not isolated) 1500 beyond each
// side by an end: farther from every window on the other side than that side.
std::vector<At> strayBeyondEachSide() {
    std::vector<At> points = obroundBoundary();
    points.push_back({2300.0, -2500.0});
    points.push_back({-2300.0, 2500.0});
    return points;
}

// The end arc runs on beside one side at one end: a point of it 40 inside the side's line (within half
// the threshold of it) 281 beyond the straight part.
std::vector<At> arcBesideOneSide() {
    std::vector<At> points = obroundBoundary();
    points.push_back({2000.0 + 1000.0 * std::sqrt(1.0 - 0.96 * 0.96), 960.0});
    return points;
}

// Lines nearly along the sides cross the end arcs' tips often and the sides seldom: 30 points lie within
// twice the threshold of the two lines tangent to the tips, 18 on the sides.
std::vector<At> tipsDenserThanSides() {
    std::vector<At> points;
    for (const double y : {1000.0, -1000.0})
        for (double x = -2000.0; x <= 2000.0; x += 500.0)
            points.push_back({x, y});
    for (const double side : {1.0, -1.0})
        for (double degrees = -40.0; degrees <= 40.0; degrees += 5.0) {
            const double a = degrees * std::numbers::pi / 180.0;
            points.push_back({side * (2000.0 + 1000.0 * std::cos(a)), 1000.0 * std::sin(a)});
        }
    return points;
}

// A generous threshold (300: its side band of 150 holds the end arcs' +-60 degree points, 134 inside the
// sides, and a point of an arc 120 inside one side) on exact sides sampled 20 apart: the sides' own
// scatter and the points' spacing set their band, and the arcs' points stay out of the sides.
std::vector<At> arcsWithinAGenerousBand() {
    std::vector<At> points = obroundBoundary();
    points.push_back({2000.0 + 1000.0 * std::sqrt(1.0 - 0.88 * 0.88), 880.0});
    return points;
}

class SlotEdgeLinesFind : public ::testing::TestWithParam<EdgeLineFind> {};

// The pair is the two straight sides, fitted to the straight part alone: the axis runs along x through
// the origin and the sides' ends lie at the ends of the straight part.
TEST_P(SlotEdgeLinesFind, TheStraightSides) {
    const auto line = lineOf(GetParam().points);
    _GeoLine<double> axis;
    MathStat<double> statistics;
    _GeoPoint<double> E1[2];
    _GeoPoint<double> E2[2];

    const EdgeLineFind& c = GetParam();
    ASSERT_EQ(_extractSlotEdgeLines(*line, axis, statistics, E1, E2, c.threshold, c.pointSpacing), 0);

    EXPECT_NEAR(std::abs(axis.getDirection().x), 1.0, 1e-12);
    EXPECT_NEAR(axis.getPoint().y(), 0.0, 1e-9);
    for (int k = 0; k < 2; ++k) {
        EXPECT_NEAR(std::abs(E1[k].y()), 1000.0, 1e-9);
        EXPECT_NEAR(std::abs(E2[k].y()), 1000.0, 1e-9);
        if (c.sideEnd > 0.0) {
            EXPECT_NEAR(std::abs(E1[k].x()), c.sideEnd, 1e-9);
            EXPECT_NEAR(std::abs(E2[k].x()), c.sideEnd, 1e-9);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SlotEdgeLinesFind,
                         ::testing::Values(EdgeLineFind{"SidesInScanOrder", sidesInScanOrder()},
                                           EdgeLineFind{"StrayBeyondEachSide", strayBeyondEachSide()},
                                           EdgeLineFind{"ArcBesideOneSide", arcBesideOneSide()},
                                           EdgeLineFind{"TipsDenserThanSides", tipsDenserThanSides()},
                                           EdgeLineFind{"ArcsWithinAGenerousBand", arcsWithinAGenerousBand(),
                                                        300.0, 20.0, 2000.0}),
                         [](const ::testing::TestParamInfo<EdgeLineFind>& info) { return info.param.name; });

struct EdgeLineMiss {
    const char* name;
    std::vector<At> points;
};

void PrintTo(const EdgeLineMiss& c, std::ostream* os) {
    *os << c.name;
}

class SlotEdgeLinesMiss : public ::testing::TestWithParam<EdgeLineMiss> {};

// No pair: the line, axis, end points and statistics stay as they were.
TEST_P(SlotEdgeLinesMiss, MinusOne) {
    const auto line = lineOf(GetParam().points);
    const std::size_t size = line->points.size();
    const _GeoLine<double> before(_GeoPoint<double>(1, 2, 3), MathVector(0, 1, 0));
    _GeoLine<double> axis = before;
    MathStat<double> statistics;
    _GeoPoint<double> E1[2] = {_GeoPoint<double>(7, 7, 7), _GeoPoint<double>(7, 7, 7)};
    _GeoPoint<double> E2[2];

    EXPECT_EQ(_extractSlotEdgeLines(*line, axis, statistics, E1, E2, kThreshold), -1);

    EXPECT_EQ(line->points.size(), size);
    EXPECT_EQ(axis.getPoint(), before.getPoint());
    EXPECT_EQ(E1[0], _GeoPoint<double>(7, 7, 7));
    EXPECT_EQ(statistics.getSampleSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlotEdgeLinesMiss,
    ::testing::Values(EdgeLineMiss{"ThreePointsNoWindow", {{0, 0}, {100, 0}, {200, 0}}},
                      // Every window holds fewer than two points of level 100, so every line fit fails.
                      EdgeLineMiss{
                          "WindowsBelowLevel100",
                          {{0, 0, 1}, {100, 0, 1}, {200, 0, 100}, {300, 0, 1}, {400, 0, 1}, {500, 0, 1}}}),
    [](const ::testing::TestParamInfo<EdgeLineMiss>& info) { return info.param.name; });

TEST(SlotEdgeLines, StraightSidesOnlyLeaveNoEndPoints) {
    std::vector<At> points;
    for (const double y : {1000.0, -1000.0})
        for (double x = -2000.0; x <= 2000.0; x += 500.0)
            points.push_back({x, y});
    const auto line = lineOf(points);
    _GeoLine<double> axis;
    MathStat<double> statistics;
    _GeoPoint<double> E1[2];
    _GeoPoint<double> E2[2];

    EXPECT_EQ(_extractSlotEdgeLines(*line, axis, statistics, E1, E2, kThreshold), -1);
    // The sides and their statistics are written before the leftover is found empty.
    EXPECT_EQ(statistics.getSampleSize(), 18u);
}

TEST(SlotEdgeLines, FewerThanThreePointsRaise) {
    const auto line = lineOf({{0, 0}, {1, 0}});
    _GeoLine<double> axis;
    MathStat<double> statistics;
    _GeoPoint<double> E1[2];
    _GeoPoint<double> E2[2];
    test::expectSameError(
        [&] { _extractSlotEdgeLines(*line, axis, statistics, E1, E2, kThreshold); },
        test::raises<EFeatSlotEdgeLineNotFound>("Too few edge points for extracting line segments"));
}

// The all-edges start refuses what the edge lines refuse.
TEST(RoundSlotSimplexStart, FewerThanThreePointsRaiseAsTheEdgeLinesDo) {
    const auto line = lineOf({{0, 0}, {1, 0}});
    _RoundSlotSimplexFit fit;
    _GeoLine<double> axis;
    test::expectSameError(
        [&] { fit.start(*line, axis); },
        test::raises<EFeatSlotEdgeLineNotFound>("Too few edge points for extracting line segments"));
}

// Points evenly round a full circle: their radial steps cancel, so the centre stays where it starts.
std::vector<At> circleOf(double cx, double radius, int count) {
    std::vector<At> points;
    for (int i = 0; i < count; ++i) {
        const double a = 2.0 * std::numbers::pi * (i + 0.5) / count;
        points.push_back({cx + radius * std::cos(a), radius * std::sin(a)});
    }
    return points;
}

TEST(SlotEndCircle, SlidesAlongTheAxisOntoTheArc) {
    std::vector<At> arc;
    for (const double degrees : {-60.0, -30.0, 0.0, 30.0, 60.0}) {
        const double a = degrees * std::numbers::pi / 180.0;
        arc.push_back({5000.0 + 1000.0 * std::cos(a), 1000.0 * std::sin(a)});
    }
    const auto line = lineOf(arc);
    _GeoPoint<double> centre;
    MathStat<double> statistics;

    ASSERT_EQ(_fitSlotEndCircle(*line, 1000.0, 100, _GeoPoint<double>(4700.0, 0, 0), centre, statistics), 0);

    EXPECT_NEAR(centre.x(), 5000.0, 1.0);
    EXPECT_EQ(centre.y(), 0.0);
    EXPECT_EQ(statistics.getSampleSize(), 5u);
    EXPECT_EQ(statistics.getMeanValue(), 1000.0);
}

TEST(SlotEndCircle, BalancedPointsKeepTheStartCentre) {
    const auto line = lineOf(circleOf(3000.0, 1000.0, 8));
    _GeoPoint<double> centre;
    MathStat<double> statistics;
    ASSERT_EQ(_fitSlotEndCircle(*line, 1000.0, 100, _GeoPoint<double>(3000.0, 0, 0), centre, statistics), 0);
    EXPECT_EQ(centre, _GeoPoint<double>(3000.0, 0, 0));
}

// Equal deviations: rounding must not take the one-sigma radicand below 0.
TEST(SlotEndCircle, EqualDeviationsGiveSigmaZero) {
    const auto line = lineOf(circleOf(3000.0, 1010.0, 16));
    _GeoPoint<double> centre;
    MathStat<double> statistics;
    ASSERT_EQ(_fitSlotEndCircle(*line, 1000.0, 100, _GeoPoint<double>(3000.0, 0, 0), centre, statistics), 0);
    EXPECT_EQ(statistics.getSampleSize(), 16u);
    EXPECT_NEAR(statistics.getAverageError(), 10.0, 1e-9);
    EXPECT_LT(statistics.getOneSigmaError(), 1e-5);
}

TEST(SlotEndCircle, TwoArcsCombineTheirStatistics) {
    const auto first = lineOf(circleOf(3000.0, 1010.0, 8));
    const auto second = lineOf(circleOf(-3000.0, 1030.0, 8));
    _GeoPoint<double> c1;
    _GeoPoint<double> c2;
    MathStat<double> statistics;

    ASSERT_EQ(_fitSlotEndCircle(*first, 1000.0, 100, _GeoPoint<double>(3000.0, 0, 0), c1, statistics), 0);
    ASSERT_EQ(_fitSlotEndCircle(*second, 1000.0, 100, _GeoPoint<double>(-3000.0, 0, 0), c2, statistics), 0);

    EXPECT_EQ(statistics.getSampleSize(), 16u);
    EXPECT_EQ(statistics.getMeanValue(), 1000.0);
    EXPECT_NEAR(statistics.getAverageError(), 20.0, 1e-9);
    EXPECT_NEAR(statistics.getOneSigmaError(), std::sqrt(1600.0 / 15.0), 1e-6);
    EXPECT_NEAR(statistics.getMaxValue(), 1030.0, 1e-9);
    EXPECT_NEAR(statistics.getMinValue(), 1010.0, 1e-9);
    EXPECT_NEAR(statistics.getMaxError(), 30.0, 1e-9);
}

TEST(SlotEndCircle, ArcsWithoutUsablePointsChangeNothing) {
    const MathStat<double> kept(4, 1000.0, 1010.0, 990.0, 5.0, 2.0, 10.0);
    _GeoPoint<double> centre(1, 1, 1);
    MathStat<double> statistics = kept;

    // One point, and points all below the minimum level: -1.
    EXPECT_EQ(_fitSlotEndCircle(*lineOf({{0, 0}}), 1000.0, 100, _GeoPoint<double>(), centre, statistics), -1);
    EXPECT_EQ(_fitSlotEndCircle(*lineOf({{0, 0, 1}, {5, 0, 1}}), 1000.0, 100, _GeoPoint<double>(), centre,
                                statistics),
              -1);
    EXPECT_EQ(centre, _GeoPoint<double>(1, 1, 1));
    // Points beyond the hole-fit threshold (500) of the circle: fitted, but not counted.
    EXPECT_EQ(_fitSlotEndCircle(*lineOf(circleOf(0.0, 1600.0, 8)), 1000.0, 100, _GeoPoint<double>(), centre,
                                statistics),
              0);
    EXPECT_EQ(statistics.getSampleSize(), kept.getSampleSize());
    EXPECT_EQ(statistics.getAverageError(), kept.getAverageError());
}

struct OnOutline {
    double x;
    double y;
    bool accepted;
};

// Slot at the origin along x in z = 0: length 20000, width 6000, radius 3000. Line threshold 100, hole
// threshold 500; the straight zone reaches 7000 from the centre, the end zones the tips at 10000; the arc
// centres lie at +-7000. Points at exactly R + H = 3500 and R - H = 2500 from an arc centre (3-4-5).
TEST(RoundSlotIsOnFeature, AcceptsPointsWithinTheThresholdsOfTheOutline) {
    const _FeatRoundSlot<double> slot(_GeoPoint<double>(0, 0, 0), MathVector(0, 0, 1), MathVector(1, 0, 0),
                                      20000.0, 6000.0, 3000.0);
    for (const OnOutline c :
         {OnOutline{0, 3100, true}, OnOutline{0, 2900, false}, OnOutline{-5000, -3000, true},
          OnOutline{0, 3200, false}, OnOutline{9100, 2800, true}, OnOutline{8500, 2000, false},
          OnOutline{-9100, -2800, true}, OnOutline{10000, 0, true}, OnOutline{10100, 0, false},
          OnOutline{0, 0, false}}) {
        EXPECT_EQ(slot.isOnFeature(_GeoPoint<double>(c.x, c.y, 0)), c.accepted) << c.x << ", " << c.y;
    }
}

// Under 1 mm wide the radius lies within the hole threshold: the inner cylinder is empty, not an error.
TEST(RoundSlotIsOnFeature, NarrowSlotHasNoInnerRegion) {
    const _FeatRoundSlot<double> slot(_GeoPoint<double>(0, 0, 0), MathVector(0, 0, 1), MathVector(1, 0, 0),
                                      4000.0, 800.0, 400.0);
    EXPECT_TRUE(slot.isOnFeature(_GeoPoint<double>(1800, 0, 0)));    // 200 from the arc centre at 1600
    EXPECT_TRUE(slot.isOnFeature(_GeoPoint<double>(2000, 0, 0)));    // the tip
    EXPECT_FALSE(slot.isOnFeature(_GeoPoint<double>(1800, 950, 0))); // beyond R + H
}

TEST(SquareSlotIsOnFeature, AcceptsTheFrameBetweenInnerAndOuterRectangles) {
    const _FeatSquareSlot<double> slot(_GeoPoint<double>(0, 0, 0), MathVector(0, 0, 1), MathVector(1, 0, 0),
                                       20000.0, 6000.0);
    for (const OnOutline c : {OnOutline{0, 3000, true}, OnOutline{0, 2800, false}, OnOutline{10050, 0, true},
                              OnOutline{10150, 0, false}, OnOutline{10080, 3080, true},
                              OnOutline{0, 0, false}, OnOutline{9850, 2850, false}}) {
        EXPECT_EQ(slot.isOnFeature(_GeoPoint<double>(c.x, c.y, 0)), c.accepted) << c.x << ", " << c.y;
    }
    const _FeatSquareSlot<double> thin(_GeoPoint<double>(0, 0, 0), MathVector(0, 0, 1), MathVector(1, 0, 0),
                                       20000.0, 100.0);
    EXPECT_TRUE(thin.isOnFeature(_GeoPoint<double>(0, 0, 0)));
}

// One surface, one frame, one line of the given points.
std::unique_ptr<_ScanSet<double>> setOf(const std::vector<MathVector>& points) {
    auto line = new _ScanLine<double>(0);
    for (const MathVector& p : points)
        line->points.push_back(new _ScanPoint<double>(p.x, p.y, p.z));
    auto frame = new _ScanFrame<double>();
    frame->setScanLine(line);
    auto surface = new _ScanSurface<double>();
    surface->addFrame(frame);
    surface->complete = 1;
    auto set = std::make_unique<_ScanSet<double>>();
    set->surfaces.push_back(surface);
    return set;
}

struct RegionCase {
    const char* name;
    double searchRadius;
    double deviationLimit;
    std::vector<int> levels;
};

void PrintTo(const RegionCase& c, std::ostream* os) {
    *os << c.name;
}

class SlotSearchRegion : public ::testing::TestWithParam<RegionCase> {};

// Slot along x, length 10000, width 2000: with a search radius of 1500 the cylinder about the slot's axis
// has radius 1500 and the region ends 5000 + 300 + 1500 - 1000 = 5800 from the centre along the axis.
TEST_P(SlotSearchRegion, Labels) {
    const RegionCase& c = GetParam();
    const std::vector<MathVector> points = {
        {0, 1400, 0}, {0, 1600, 0}, {5700, 0, 0}, {5900, 0, 0}, {0, 0, 1400}};
    const auto scratch = _makeExtractionScratch(*setOf(points));
    _FeatSquareSlot<double> slot(_GeoPoint<double>(0, 0, 0), MathVector(0, 0, 1), MathVector(1, 0, 0),
                                 10000.0, 2000.0);
    slot.setSearchRadius(c.searchRadius);
    slot.setRefSurfaceDeviationLimit(c.deviationLimit);

    EXPECT_EQ(slot.markSearchRegion(*scratch, 1, 100), 0);

    std::vector<int> levels;
    for (std::size_t i = 0; i < points.size(); ++i)
        levels.push_back(levelOf(*scratch->surfaces[0]->frames[0]->getScanLine(), i));
    EXPECT_EQ(levels, c.levels);
}

INSTANTIATE_TEST_SUITE_P(Volumes, SlotSearchRegion,
                         ::testing::Values(RegionCase{"Cylinder", 1500, 0, {100, 1, 100, 1, 100}},
                                           RegionCase{"BandAndCylinder", 1500, 1000, {100, 1, 100, 1, 1}},
                                           RegionCase{"BandOnly", 0, 1000, {100, 100, 100, 100, 1}},
                                           RegionCase{"Neither", 0, 0, {100, 100, 100, 100, 100}}),
                         [](const ::testing::TestParamInfo<RegionCase>& info) { return info.param.name; });

} // namespace
} // namespace ZELM
