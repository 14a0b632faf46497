// Round slots over the scanner's working range, with truth: the axis is measured within 0.1 degrees or
// refused where the boundary points cannot set it; the edge lines and the outline fit take the slot's
// own points, not stray ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "core/geo_functions.h"
#include "core/scan_line.h"
#include "core/scan_set.h"
#include "feature/feat_round_slot.h"
#include "feature/round_slot_axis_error.h"
#include "feature/round_slot_simplex_fit.h"
#include "fit/feat_scan_point.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/synthetic_scan.h"
#include "tests/support/synthetic_slot.h"

namespace ZELM {
namespace {

using testing_support::PlateWithSlot;
using testing_support::ScanOptions;

const std::string kNoEdgeLines =
    test::featureNotFoundText("RoundSlot-fit: Unable to extract slot edge lines");
const std::string kAxisNotSet =
    test::featureNotFoundText("RoundSlot-fit: Too few edge points on the sides to set the axis");

// A slot scanned as the working range draws it: the plate tilted far from the origin, 0.3 % outliers
// 1.5 mm off the sheet along the view axis.
struct RangeScene {
    const char* name;
    double length;
    double width;
    double turn; // of the long axis from the scan lines, degrees
    double pointSpacing;
    double lineSpacing;
    double sigma;
    double tiltX;
    double tiltY;
    int option;
    std::uint64_t seed;
    double gridPhase = 0.37; // of the first sample from the plate's origin, in point spacings
};

void PrintTo(const RangeScene& c, std::ostream* os) {
    *os << c.name;
}

struct ScannedSlot {
    std::unique_ptr<_ScanSet<double>> scan;
    MathVector centre;
    MathVector normal;
    MathVector along;
};

ScannedSlot scanSlot(const RangeScene& c) {
    ScanOptions options;
    options.pose = testing_support::makePose(c.tiltX, c.tiltY, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = c.lineSpacing;
    options.noiseSigma = c.sigma;
    options.noiseAlongWorldZ = true;
    options.outlierFraction = 0.003;
    options.outlierDistance = 1500.0;
    options.gridOffsetX = c.gridPhase * c.pointSpacing;
    options.gridOffsetY = c.gridPhase == 0.0 ? 0.0 : 0.61 * c.lineSpacing;
    options.seed = c.seed;
    const PlateWithSlot shape{c.length / 2.0 + std::max(5000.0, c.width), c.length, c.width, c.turn, true};
    ScannedSlot slot;
    slot.scan = testing_support::scanPlateWithSlot(shape, options);
    slot.centre = options.pose.getTranslation();
    slot.normal = options.pose.apply(MathVector(0.0, 0.0, 1.0)) - options.pose.getTranslation();
    slot.along = testing_support::slotDirection(shape, options.pose);
    return slot;
}

std::unique_ptr<_FeatCommon<double>> extractSlot(const RangeScene& c, const ScannedSlot& slot) {
    _FeatRoundSlot<double> nominal(_GeoPoint<double>(slot.centre), slot.normal, slot.along, c.length, c.width,
                                   c.width / 2.0);
    nominal.setFitOption(c.option);
    return nominal.extract(*slot.scan);
}

void expectWithinGoal(const RangeScene& c, const ScannedSlot& truth, const _FeatCommon<double>& result) {
    const auto& slot = dynamic_cast<const _FeatSlot<double>&>(result);
    EXPECT_LT(test::distanceBetween(slot.getLocation(), truth.centre), 25.0);
    const double cosine = std::abs(slot.getDirection().dot(truth.along));
    EXPECT_LT(std::acos(std::min(1.0, cosine)) * 180.0 / std::numbers::pi, 0.1);
    EXPECT_GT(slot.getWidth() - c.width, -60.0);
    EXPECT_LT(slot.getWidth() - c.width, 60.0 + c.pointSpacing);
    EXPECT_GT(slot.getLength() - c.length, -60.0);
    EXPECT_LT(slot.getLength() - c.length, 60.0 + c.pointSpacing);
}

class RoundSlotAxisNotSet : public ::testing::TestWithParam<RangeScene> {};

// Small slots under widely spaced lines at coarse spacing: their sides' few points leave the axis free
// by more than its accuracy (0.14 to 0.29 degrees off, without an error), and the slot is refused with
// its own text by either road. So are short sides whose samples' phase drifts without wrapping: the
// residuals about a least-squares outline stay small, but every turn that keeps the points within their
// reach of the rim is about as likely, and the rim's likelihood leaves the turn free (the slot was
// measured without an error, 0.15 to 0.21 degrees off on such scans). So are sides on a column of
// samples whose jumps between the column's groups turn the least-squares axis away from the rim the
// points' reaches allow (0.24 to 0.58 degrees off, without an error).
TEST_P(RoundSlotAxisNotSet, IsRefusedWithItsOwnText) {
    const RangeScene& c = GetParam();
    const ScannedSlot slot = scanSlot(c);

    test::expectFeatureErrorCopy([&] { extractSlot(c, slot); }, kAxisNotSet);
}

INSTANTIATE_TEST_SUITE_P(
    SmallSlotsSparseLines, RoundSlotAxisNotSet,
    ::testing::Values(
        RangeScene{"Small6x3Sides32OffEdges", 6600.0, 3200.0, 32.5, 85.0, 159.0, 3.2, 16.0, 16.0, 0, 5},
        RangeScene{"Small7x3Sides51OffEdges", 7100.0, 3100.0, 50.9, 126.0, 270.0, 9.9, 13.0, 13.0, 0, 5},
        RangeScene{"Small6x3Sides32OffOutline", 6600.0, 3200.0, 32.5, 85.0, 159.0, 3.2, 16.0, 16.0, 1, 5},
        RangeScene{"Small6x3AcrossOutline", 6600.0, 3200.0, 85.8, 86.0, 563.0, 3.8, 2.0, 2.0, 1, 7},
        RangeScene{"Small10x5AcrossOutline", 10500.0, 4700.0, 76.3, 124.0, 740.0, 10.8, 15.0, 13.0, 1, 5},
        RangeScene{"Small6x3NearlyAcrossDriftOutline", 6200.0, 3000.0, 78.7, 40.0, 608.0, 13.1, 23.0, 23.0, 1,
                   5},
        RangeScene{"Small6x3NearlyAcrossDriftEdges", 6200.0, 3000.0, 78.7, 40.0, 608.0, 13.1, 23.0, 23.0, 0,
                   5},
        RangeScene{"Small10x5Sides39DriftEdges", 9900.0, 4500.0, 39.1, 85.0, 761.0, 7.0, 15.0, 15.0, 0, 5},
        RangeScene{"Coarse11x4Sides32OnColumnEdges", 10600.0, 4400.0, 32.4, 111.0, 216.0, 8.7, 15.6, 15.6, 0,
                   2, 0.6},
        RangeScene{"Coarse13x4Sides42OnColumnOutline", 12900.0, 4400.0, 42.0, 128.0, 456.0, 3.3, 11.3, 11.3,
                   1, 5, 0.0},
        RangeScene{"Coarse10x4NearlyAcrossOnColumnOutline", 10500.0, 4200.0, 81.8, 79.0, 578.0, 8.6, 10.6,
                   10.6, 1, 5}),
    [](const ::testing::TestParamInfo<RangeScene>& info) { return info.param.name; });

class RoundSlotSidesNotFound : public ::testing::TestWithParam<RangeScene> {};

// Small slots under a handful of widely spaced lines at coarse spacing: no side holds a line of its
// own, and the whole outline's points leave the axis free by more than its accuracy too; the slot is
// refused with the sides' text.

TEST_P(RoundSlotSidesNotFound, IsRefusedWithItsOwnText) {
    const RangeScene& c = GetParam();
    const ScannedSlot slot = scanSlot(c);

    test::expectFeatureErrorCopy([&] { extractSlot(c, slot); }, kNoEdgeLines);
}

INSTANTIATE_TEST_SUITE_P(SmallSlotsSparseLines, RoundSlotSidesNotFound,
                         ::testing::Values(RangeScene{"Small8x3SidesAlongSparseLines", 8500.0, 3100.0, 6.5,
                                                      43.0, 759.0, 11.5, 25.0, 25.0, 0, 5},
                                           RangeScene{"Small9x4CoarseSides16Off", 9400.0, 4400.0, 16.0, 129.0,
                                                      464.0, 7.3, 22.0, 22.0, 0, 5},
                                           RangeScene{"Small8x3CoarseSides28Off", 8300.0, 3000.0, 28.2, 96.0,
                                                      742.0, 8.5, 43.0, 0.0, 0, 5}),
                         [](const ::testing::TestParamInfo<RangeScene>& info) { return info.param.name; });

class RoundSlotOverTheRange : public ::testing::TestWithParam<RangeScene> {};

// Slots that the data holds measure within 25 um, 0.1 degrees and 60 um beyond the boundary points'
// bias of one point spacing:
// - a large slot with its sides 3 to 5 degrees off dense lines: the lines tangent to the tips of its end
//   arcs held more points than the sides, and gaps that outliers open in the tilted sheet made the
//   outline reach along them farther than they lie apart; that pair won and the slot was refused;
// - a slot about as narrow as 40 point spacings at coarse spacing: that least gap dropped the chords
//   across its end arcs on the first pass, and the slot was refused;
// - slots whose sides' points set the axis well, at fine and coarse spacing, by either road;
// - slots whose sides run along the scan lines or a few degrees off them, so that no pair of side lines
//   is found: the whole outline's least-squares fit sets the axis and the sides instead of
//   the refusal;
// - small slots whose sides' points leave the axis free but whose whole outline holds it within the
//   accuracy (it was refused at half the accuracy, for the lean the grid's steps give the outline);
// - slots at coarse spacing whose boundary points stand off the rim by a part of a spacing that drifts
//   along a side: a line through them turned 0.12 to 0.19 degrees; the rim the points' reaches allow
//   does not turn with it;
// - a slot across the lines whose sides lie on columns of samples: each point on a rim is taken as sheet
//   or not by the noise, a side's points stand off it by none or all of a spacing, and the rim placement
//   turned the sides between the two (0.12 degrees); the least-squares outline holds their turn.
TEST_P(RoundSlotOverTheRange, MeasuresTheSlot) {
    const RangeScene& c = GetParam();
    const ScannedSlot slot = scanSlot(c);

    const auto result = extractSlot(c, slot);

    expectWithinGoal(c, slot, *result);
}

INSTANTIATE_TEST_SUITE_P(
    SizesSpacingsAndTurns, RoundSlotOverTheRange,
    ::testing::Values(
        RangeScene{"Large52x18Sides3OffEdges", 52500.0, 18300.0, 3.2, 117.0, 129.0, 13.9, 20.0, 17.0, 0, 17},
        RangeScene{"Large47x19Sides5OffEdges", 47500.0, 19200.0, 5.3, 26.0, 119.0, 6.0, 9.0, 9.0, 0, 76},
        RangeScene{"Narrow12x6CoarseEdges", 12200.0, 5600.0, 18.7, 150.0, 197.0, 5.3, 27.0, 27.0, 0, 86},
        RangeScene{"Narrow9x4CoarseEdges", 8600.0, 4100.0, 19.6, 102.0, 145.0, 9.5, 12.0, 12.0, 0, 23},
        RangeScene{"Medium18x9Sides46Edges", 18300.0, 8800.0, 45.7, 81.0, 245.0, 12.9, 20.0, 20.0, 0, 10},
        RangeScene{"Coarse17x6Sides46OffEdges", 17200.0, 6300.0, 46.3, 143.0, 198.0, 2.0, 6.0, 6.0, 0, 1},
        RangeScene{"Long25x9SparseLinesEdges", 25400.0, 8700.0, 22.7, 73.0, 665.0, 7.8, 25.0, 25.0, 0, 7},
        RangeScene{"Medium18x9Sides46Outline", 18300.0, 8800.0, 45.7, 81.0, 245.0, 12.9, 20.0, 20.0, 1, 10},
        RangeScene{"Long25x9SparseLinesOutline", 25400.0, 8700.0, 22.7, 73.0, 665.0, 7.8, 25.0, 25.0, 1, 7},
        RangeScene{"Fine31x15Outline", 31500.0, 14700.0, 20.3, 24.0, 319.0, 7.2, 27.0, 27.0, 1, 5},
        RangeScene{"Small8x3SidesAlongLinesEdges", 8400.0, 3400.0, 3.8, 22.0, 173.0, 7.2, 15.0, 15.0, 0, 5},
        RangeScene{"Long23x9SidesAlongLinesEdges", 22800.0, 8700.0, 3.7, 56.0, 797.0, 11.4, 10.0, 10.0, 0, 5},
        RangeScene{"Long29x11SidesOnLinesEdges", 29100.0, 10800.0, 0.1, 97.0, 393.0, 3.8, 22.0, 22.0, 0, 5},
        RangeScene{"Coarse18x8Sides31Outline", 17800.0, 7700.0, 31.3, 140.0, 466.0, 13.6, 1.4, 1.4, 1, 5},
        RangeScene{"Coarse17x6Sides46Outline", 17200.0, 6300.0, 46.3, 143.0, 198.0, 2.0, 6.0, 6.0, 1, 1},
        RangeScene{"Small9x3SidesAlongCoarseEdges", 8700.0, 3100.0, 2.3, 95.0, 117.0, 2.4, 8.0, 8.0, 0, 5},
        RangeScene{"Small8x4NearlyAcrossEdges", 8300.0, 4100.0, 79.6, 75.0, 221.0, 4.6, 10.0, 10.0, 0, 5},
        RangeScene{"Small9x5Sides7OffSparseLinesEdges", 9400.0, 4600.0, 6.8, 28.0, 519.0, 3.0, 17.0, 17.0, 0,
                   5},
        RangeScene{"Across16x6SidesOnColumnsOutline", 16000.0, 6000.0, 90.0, 50.0, 200.0, 5.0, 20.0, -15.0, 1,
                   101, 0.0}),
    [](const ::testing::TestParamInfo<RangeScene>& info) { return info.param.name; });

// Points on the two sides of a slot along x in its own frame (half width r, straight part |u| <= h),
// with the given residuals across the sides.
std::unique_ptr<_ScanLine<double>> sidePoints(const std::vector<double>& u, const std::vector<double> (&e)[2],
                                              double r) {
    auto line = std::make_unique<_ScanLine<double>>(0);
    for (int k = 0; k < 2; ++k) {
        const double side = k == 0 ? -1.0 : 1.0;
        for (std::size_t i = 0; i < u.size(); ++i)
            line->points.push_back(
                new _FeatScanPoint<double>(_ScanPoint<double>(u[i], side * (r + e[k][i]), 0.0)));
    }
    return line;
}

// The turn's standard error of two parallel lines, each with an offset of its own, the slot turned by
// the same angle: a residual e across side k (outwards) moves by -s_k u per radian, s_k its side's sign.
// The textbook common-slope fit of s_k e = a_k - b u: the residual variance over n - 3 degrees of
// freedom, over the spread of the positions about each side's mean.
double parallelLinesSlopeError(const std::vector<double>& u, const std::vector<double> (&e)[2]) {
    const double n = static_cast<double>(u.size());
    double meanU = 0.0;
    for (const double x : u)
        meanU += x / n;
    double meanE[2] = {0.0, 0.0};
    double spread = 0.0;
    double product = 0.0;
    for (int k = 0; k < 2; ++k) {
        const double sign = k == 0 ? -1.0 : 1.0;
        for (const double y : e[k])
            meanE[k] += sign * y / n;
        for (std::size_t i = 0; i < u.size(); ++i) {
            spread += (u[i] - meanU) * (u[i] - meanU);
            product += (u[i] - meanU) * (sign * e[k][i] - meanE[k]);
        }
    }
    const double slope = product / spread;
    double squares = 0.0;
    for (int k = 0; k < 2; ++k) {
        const double sign = k == 0 ? -1.0 : 1.0;
        for (std::size_t i = 0; i < u.size(); ++i) {
            const double off = sign * e[k][i] - meanE[k] - slope * (u[i] - meanU);
            squares += off * off;
        }
    }
    return std::sqrt(squares / (2.0 * n - 3.0) / spread);
}

// The sides' standard error is the textbook one of two parallel lines; a stray point 80 um off a side
// within the band, where the others scatter by 2 um, is left out of the variance.
TEST(RoundSlotAxisError, SidesGiveTheSlopeErrorOfTwoParallelLines) {
    const std::vector<double> u = {-2900.0, -2100.0, -1300.0, -700.0, 0.0, 600.0, 1500.0, 2200.0, 2950.0};
    std::mt19937_64 random(11);
    std::normal_distribution<double> noise(0.0, 2.0);
    std::vector<double> e[2];
    for (std::vector<double>& side : e)
        for (std::size_t i = 0; i < u.size(); ++i)
            side.push_back(noise(random));
    const RoundSlotOutline outline{_GeoPoint<double>(0.0, 0.0, 0.0), MathVector(1.0, 0.0, 0.0),
                                   MathVector(0.0, 0.0, 1.0), 10000.0, 2000.0};

    const auto clean = sidePoints(u, e, 2000.0);
    EXPECT_NEAR(_roundSlotAxisStandardError(*clean, outline, 200.0, 20.0, SlotAxisFrom::Sides),
                parallelLinesSlopeError(u, e), 1e-9);

    const auto withStray = sidePoints(u, e, 2000.0);
    withStray->points.push_back(new _FeatScanPoint<double>(_ScanPoint<double>(400.0, 2080.0, 0.0)));
    EXPECT_NEAR(_roundSlotAxisStandardError(*withStray, outline, 200.0, 20.0, SlotAxisFrom::Sides),
                parallelLinesSlopeError(u, e), 1e-9);
}

// Three points cannot set three parameters.
TEST(RoundSlotAxisError, TooFewPointsLeaveTheAxisFree) {
    auto line = std::make_unique<_ScanLine<double>>(0);
    line->points.push_back(new _FeatScanPoint<double>(_ScanPoint<double>(-1000.0, -2001.0, 0.0)));
    line->points.push_back(new _FeatScanPoint<double>(_ScanPoint<double>(1000.0, -1999.0, 0.0)));
    line->points.push_back(new _FeatScanPoint<double>(_ScanPoint<double>(0.0, 2000.5, 0.0)));
    const RoundSlotOutline outline{_GeoPoint<double>(0.0, 0.0, 0.0), MathVector(1.0, 0.0, 0.0),
                                   MathVector(0.0, 0.0, 1.0), 10000.0, 2000.0};

    EXPECT_TRUE(std::isinf(_roundSlotAxisStandardError(*line, outline, 200.0, 20.0, SlotAxisFrom::Sides)));
}

// The outline fit's start takes the longest chord among the kept boundary points: two isolated ones
// (level 1) 2.4 mm beyond a tip, from a gap an outlier opened in the sheet, stretched the chord and with
// it the slot.
TEST(RoundSlotSimplexStart, LeavesIsolatedPointsOut) {
    auto line = std::make_unique<_ScanLine<double>>(0);
    const double h = 1600.0;
    const double r = 1500.0;
    const auto add = [&](double x, double y, int level) {
        auto* point = new _FeatScanPoint<double>(_ScanPoint<double>(x, y, 0.0));
        point->level = level;
        line->points.push_back(point);
    };
    for (double x = -h; x <= h; x += 400.0) {
        add(x, r, 100);
        add(x, -r, 100);
    }
    for (int i = 1; i < 8; ++i) {
        const double a = std::numbers::pi * i / 8 - std::numbers::pi / 2.0;
        add(h + r * std::cos(a), r * std::sin(a), 100);
        add(-h - r * std::cos(a), r * std::sin(a), 100);
    }
    add(h + r + 2400.0, 300.0, 1);
    add(h + r + 2900.0, 300.0, 1);
    _RoundSlotSimplexFit fit;
    _GeoLine<double> axis;

    fit.start(*line, axis);

    EXPECT_NEAR(std::abs(axis.getDirection().x), 1.0, 1e-3);
    EXPECT_NEAR(fit.lengthEstimate(), 2.0 * h, 100.0);
    EXPECT_NEAR(fit.radiusEstimate(), r, 50.0);
}

} // namespace
} // namespace ZELM
