#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "core/geo_direction.h"
#include "core/scan_set.h"
#include "feature/feat_gap_flush.h"
#include "tests/feature/expect_error.h"
#include "tests/support/synthetic_panels.h"

namespace ZELM {
namespace {

using testing_support::makePose;
using testing_support::PanelsWithGap;
using testing_support::ScanOptions;
using testing_support::scanPanelsWithGap;

// Scans across the scanner's working range that leaned or broke the border lines: dropouts as wide as the
// gap on a fifth of the lines, stray samples a little off the surface at fine spacing, a narrow gap at
// coarse spacing, noisy roundings whose steep steps stood out like a wall, and lines so far off square
// that many end on a rounding at the ends of the scanned strip. Each measures within the kind's goal, or is
// refused with the kind's error: a narrow gap between wide roundings seen steeply, whose one border the
// vertex search finds on a few lines only, read 400 um wide; deep roundings between panels 3 degrees apart,
// whose walls may run along either panel's normal, read the middle about 75 um off (a tenth of that angle
// leaves it within the goal); a walk that passed its own border (a step of 0.2 mm down to a floor, a
// rounding followed down to one) and stopped at the far wall read one wall for both borders, the gap near
// nothing and the middle half a gap off; a narrow gap between deep roundings, whose borders the search
// finds on a few lines only, scattered over the roundings, read the direction degrees off; lines 0.15 and
// 0.2 degrees off square at 180 um spacing, their samples in step with the borders, read it that far off
// (a quarter of a degree, or narrower lines, let the samples drift off step, and the direction is placed;
// but they drift through half a spacing only, and the gap is left open by about as much: refused, while
// half a degree drifts through a whole spacing and measures); deep roundings reached by the panels' patches
// leaned panels 2.8 degrees apart to 2.0 and read the flush 38 um off and the middle 64 um off (with both
// panels clear of their roundings the middle is judged on the true angle); borders of deep roundings seen
// on a tenth of the lines only, where the search stopped at some point of the rounding, are refused (such
// borders read a gap 116 um wide and a direction 0.24 degrees off over the range); roundings over a floor
// just below their foot, whose lines with a last sample near the foot dropped onto the floor by no more
// than the step before and gave no vertex, left the other lines' vertex points inside the walls and read
// the gap 51 to 55 um wide; deep roundings between panels 2.4 degrees apart with dropouts, whose lines
// broken by a dropout gave vertex points on the panels that made the vertex points seem shallow, read
// the middle 53 um off (judged on their median depth, it cannot be placed); deep roundings between panels
// 2.4 to 2.9 degrees apart with a flush of half a millimetre and more, whose walls' depths below the
// plane of the joint differ by the flush, read the middle 53 to 56 um off (judged on the depth of the
// shallower border's vertex points, they passed); deep roundings over a floor at 20 um spacing, whose
// vertex points on one border scatter over the rounding, leaned that border by nearly a degree and read the
// gap 290 um wide (its scatter, at one standard error of the gap, let it pass).
struct RangeCase {
    const char* name;
    PanelsWithGap panels;
    double pointSpacing;
    double lineSpacing;
    double noiseSigma;
    double lineAngleDegrees;
    double tiltX;
    double tiltY;
    bool nearSurfaceStrays;
    double dropoutLength; // on a fifth of the lines; 0: none
    std::uint64_t seed;
    bool refused = false;
};

const RangeCase kRangeCases[] = {
    {"DropoutsAsWideAsTheGap",
     {kHalfWidth, 1500.0, 300.0, 0.0, 0.0, 0.0},
     25.0,
     170.0,
     10.0,
     25.0,
     20.0,
     -10.0,
     false,
     1500.0,
     401},
    {"DropoutsOnRoundedBorders",
     {kHalfWidth, 2500.0, 600.0, 0.0, 2900.0, 0.0},
     25.0,
     170.0,
     10.0,
     30.0,
     15.0,
     18.0,
     false,
     2000.0,
     402},
    {"StraysAtFineSpacing",
     {kHalfWidth, 1000.0, 0.0, 1900.0, 0.0, 0.0},
     21.0,
     240.0,
     13.0,
     46.0,
     22.0,
     23.0,
     true,
     0.0,
     403},
    {"StraysOnLinesFarOffSquare",
     {kHalfWidth, 790.0, -543.0, 3222.0, 2275.0, 0.0},
     25.0,
     106.0,
     13.9,
     55.8,
     38.0,
     0.0,
     true,
     1500.0,
     411},
    {"NarrowGapCoarse",
     {kHalfWidth, 600.0, 0.0, 0.0, 0.0, 0.0},
     200.0,
     250.0,
     5.0,
     7.0,
     10.0,
     5.0,
     false,
     0.0,
     404},
    {"NoisyRounding",
     {kHalfWidth, 2000.0, 0.0, 0.0, 500.0, 0.0},
     30.0,
     170.0,
     14.0,
     59.0,
     6.0,
     5.0,
     false,
     1200.0,
     405},
    {"OneBorderOnFewLines",
     {kHalfWidth, 624.0, 0.0, 0.0, 2004.0, 0.6},
     123.0,
     256.0,
     2.2,
     18.9,
     43.0,
     0.0,
     true,
     0.0,
     412,
     true},
    {"DeepBordersOfPanelsAtAnAngle",
     {kHalfWidth, 2000.0, -1000.0, 0.0, 3000.0, 3.0},
     40.0,
     400.0,
     5.0,
     10.0,
     20.0,
     10.0,
     false,
     0.0,
     413,
     true},
    {"DeepBordersOfPanelsNearlyParallel",
     {kHalfWidth, 2000.0, -1000.0, 0.0, 3000.0, 0.3},
     40.0,
     400.0,
     5.0,
     10.0,
     20.0,
     10.0,
     false,
     0.0,
     413},
    {"ShallowStepOntoTheFloor",
     {kHalfWidth, 1035.0, -868.0, 199.0, 0.0, 0.0},
     99.0,
     330.0,
     12.7,
     8.5,
     19.0,
     0.0,
     true,
     0.0,
     416,
     true},
    {"RoundingFollowedDownToTheFloor",
     {kHalfWidth, 1234.0, -703.0, 967.0, 806.0, 0.0},
     193.0,
     114.0,
     7.7,
     50.9,
     15.0,
     15.0,
     true,
     0.0,
     415,
     true},
    {"BordersOnFewLinesOfDeepRoundings",
     {kHalfWidth, 595.0, 0.0, 0.0, 2255.0, 0.0},
     93.0,
     486.0,
     12.5,
     34.8,
     15.0,
     0.0,
     true,
     1500.0,
     418,
     true},
    {"InStepWithTheBorders",
     {kHalfWidth, 3000.0, 0.0, 0.0, 0.0, 0.0},
     180.0,
     600.0,
     4.0,
     0.2,
     10.0,
     10.0,
     false,
     0.0,
     430,
     true},
    {"InStepAtAThinnerAngle",
     {kHalfWidth, 3000.0, 0.0, 0.0, 0.0, 0.0},
     180.0,
     600.0,
     4.0,
     0.15,
     10.0,
     10.0,
     false,
     0.0,
     431,
     true},
    {"DriftingOffStep",
     {kHalfWidth, 2500.0, 0.0, 0.0, 0.0, 0.0},
     160.0,
     500.0,
     4.0,
     0.25,
     10.0,
     10.0,
     false,
     0.0,
     432,
     true},
    {"DriftingOffStepOnCloserLines",
     {kHalfWidth, 1800.0, 0.0, 0.0, 0.0, 0.0},
     170.0,
     450.0,
     4.0,
     0.2,
     10.0,
     10.0,
     false,
     0.0,
     435,
     true},
    {"DeepRoundingsOfPanelsAtAnAngle",
     {kHalfWidth, 1054.0, -655.0, 3616.0, 2937.0, -2.8},
     82.0,
     455.0,
     8.5,
     9.0,
     10.0,
     11.0,
     true,
     0.0,
     442,
     true},
    {"DriftingThroughASpacing",
     {kHalfWidth, 2500.0, 0.0, 0.0, 0.0, 0.0},
     160.0,
     500.0,
     4.0,
     0.5,
     10.0,
     10.0,
     false,
     0.0,
     443,
     false},
    {"BordersOnATenthOfTheLines",
     {kHalfWidth, 1052.0, -332.0, 0.0, 2737.0, 1.6},
     107.0,
     113.0,
     8.8,
     20.0,
     20.0,
     20.0,
     false,
     0.0,
     444,
     true},
    {"RoundingsLandingOnAFloor",
     {kHalfWidth, 1067.0, 0.0, 1649.0, 1367.0, -1.2},
     182.0,
     163.0,
     3.4,
     22.5,
     25.0,
     25.0,
     false,
     0.0,
     450},
    {"WideRoundingsLandingOnAFloor",
     {kHalfWidth, 5343.0, 0.0, 2698.0, 2155.0, 0.0},
     151.0,
     133.0,
     13.9,
     2.1,
     20.0,
     -16.0,
     false,
     0.0,
     451},
    {"DeepRoundingsWithDropouts",
     {kHalfWidth, 5569.0, 0.0, 0.0, 2959.0, 2.4},
     118.0,
     200.0,
     4.9,
     58.7,
     2.0,
     0.0,
     false,
     2500.0,
     467,
     true},
    {"DeepRoundingsOfPanelsAtAnAngleWithAFlush",
     {kHalfWidth, 5753.0, 483.0, 0.0, 2525.0, -2.9},
     104.0,
     261.0,
     10.5,
     38.8,
     21.0,
     0.0,
     false,
     0.0,
     470,
     true},
    {"NarrowGapOfPanelsAtAnAngleWithADeepFlush",
     {kHalfWidth, 735.0, -858.0, 0.0, 2763.0, 2.4},
     27.0,
     238.0,
     9.5,
     30.5,
     29.0,
     0.0,
     false,
     0.0,
     471,
     true},
    {"ScatteredBorderOverAFloorAtFineSpacing",
     {kHalfWidth, 4541.0, -428.0, 3237.0, 2331.0, 1.0},
     20.0,
     653.0,
     14.4,
     3.7,
     6.0,
     0.0,
     true,
     0.0,
     478,
     true},
    {"LinesEndingOnRoundings",
     {kHalfWidth, 2200.0, -700.0, 0.0, 2400.0, 0.0},
     30.0,
     580.0,
     10.0,
     51.0,
     25.0,
     20.0,
     false,
     0.0,
     406},
};

class GapFlushRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(GapFlushRange, MeasuresWithinTheGoal) {
    const RangeCase& c = GetParam();
    ScanOptions options;
    options.pose = makePose(c.tiltX, c.tiltY, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = c.lineSpacing;
    options.lineAngleDegrees = c.lineAngleDegrees;
    options.gridOffsetX = 0.37 * c.pointSpacing;
    options.gridOffsetY = 0.61 * c.lineSpacing;
    options.noiseSigma = c.noiseSigma;
    options.noiseAlongWorldZ = true;
    if (c.nearSurfaceStrays) {
        options.outlierFraction = 0.003;
        options.outlierDistanceMin = 30.0;
        options.outlierDistance = 500.0;
    }
    if (c.dropoutLength > 0.0) {
        options.dropoutLineFraction = 0.2;
        options.dropoutLength = c.dropoutLength;
    }
    options.seed = c.seed;
    const auto scan = scanPanelsWithGap(c.panels, options);
    if (c.refused) {
        test::expectSameError([&] { _FeatGapFlush<double>().extract(*scan); },
                              [] {
                                  throw EFeatException(EFeatFeatureNotFound(
                                      "GapFlush-fit: Unable to extract line segments from edge points"));
                              });
        return;
    }

    const auto result = _FeatGapFlush<double>().extract(*scan);

    const auto& joint = dynamic_cast<const _FeatGapFlush<double>&>(*result);
    const MathVector across = _transformDirection(options.pose, MathVector(1.0, 0.0, 0.0));
    const MathVector along = _transformDirection(options.pose, MathVector(0.0, 1.0, 0.0));
    EXPECT_NEAR(joint.getGap(), c.panels.gap, 50.0);
    EXPECT_NEAR(std::abs(joint.getFlush()), std::abs(c.panels.flush), 20.0);
    EXPECT_NEAR((joint.getLocation().getCoordinates() - options.pose.getTranslation()).dot(across), 0.0,
                50.0);
    EXPECT_LT(std::abs(joint.getDirection().dot(along)), std::sin(0.1 * std::numbers::pi / 180.0));
}

INSTANTIATE_TEST_SUITE_P(Scans, GapFlushRange, ::testing::ValuesIn(kRangeCases),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

} // namespace
} // namespace ZELM
