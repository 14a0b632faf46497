// S-type corners over a line scanner's working range: rounded corners, shallow steps, lines at a steep
// angle to the step on narrow scans, strays as deep as the step; each against the step's known corner.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/scan_set.h"
#include "feature/feat_s_type_corner.h"
#include "tests/feature/expect_error.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/synthetic_profiles.h"

namespace ZELM {
namespace {

using testing_support::makePose;
using testing_support::ScanOptions;
using testing_support::scanProfile;
using testing_support::stepProfile;
using testing_support::StepShape;

double toRadians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

MathVector turnedBy(const MathMatrix& pose, const MathVector& v) {
    return pose.apply(v) - pose.getTranslation();
}

struct RangeCase {
    const char* name;
    double slope;     // of the middle face, degrees
    double depth;     // um
    double fillet;    // radius, um
    double halfWidth; // of the scanned square, um
    double lineAngle; // degrees off square to the corner line
    double spacing;   // between the points of a line, um
    double sigma;     // um, along the view axis
    double strays;    // share of points 1.5 mm off
    std::uint64_t seed;
    double lineSpacing = 250.0;
    double tiltX = 20.0; // of the part, degrees
    double tiltY = -15.0;
    double dropoutLength = 0.0; // lost on a fifth of the lines
};

// Rounded corners (whose points lie off both faces' planes), a step shallower than two bands of twice
// the plane threshold, with and without strays as deep as the step, narrow scans whose lines at 30
// to 60 degrees to the step start or end on the middle face, and steep steps seen with coarse points
// and strays, whose lines hold too few middle points for a window: their strays, off the outer faces
// far from the step, must not lean the middle face. A middle face over most of a narrow scan leaves an
// outer face narrower than a piece of the lines its direction is found from (an end face 0.6 mm wide
// below a 30 degree slope, whose band of twice the plane threshold would reach 1.7 mm down the middle
// face; a 1.3 mm end flat below 1.7 mm fillets), or, crossed at 59 degrees, lines that each see one
// outer face only.
const RangeCase kRangeCases[] = {
    {"Fillet2500Slope45Deep6", 45.0, 6000.0, 2500.0, 20000.0, 10.0, 50.0, 5.0, 0.0, 31},
    {"Fillet500Slope75", 75.0, 4000.0, 500.0, 20000.0, 20.0, 50.0, 5.0, 0.0, 32},
    {"Fillet1000Slope60Exact", 60.0, 4000.0, 1000.0, 20000.0, 0.0, 50.0, 0.0, 0.0, 33},
    {"Fillet3000Slope30Sparse", 30.0, 4000.0, 3000.0, 20000.0, 15.0, 200.0, 15.0, 0.0, 34},
    {"Shallow40Deep1p5", 40.0, 1500.0, 0.0, 20000.0, 10.0, 50.0, 5.0, 0.0, 35},
    {"Shallow40Deep1p5Strays", 40.0, 1500.0, 0.0, 20000.0, 10.0, 50.0, 5.0, 0.002, 36},
    {"Lines60NarrowScan", 45.0, 4000.0, 0.0, 10000.0, 60.0, 50.0, 5.0, 0.002, 37},
    {"Lines30NarrowScan", 45.0, 4000.0, 0.0, 10000.0, 30.0, 100.0, 5.0, 0.002, 1},
    {"Lines30WideMiddle", 30.0, 4000.0, 0.0, 20000.0, 30.0, 100.0, 5.0, 0.002, 27},
    {"NarrowFlatQuiet", 70.0, 1600.0, 800.0, 20000.0, 0.0, 50.0, 5.0, 0.0, 38},
    {"Slope70CoarseStrays", 70.0, 3000.0, 0.0, 15000.0, 10.0, 160.0, 5.0, 0.002, 41},
    {"Slope65FilletCoarseStrays", 65.0, 2500.0, 400.0, 15000.0, 5.0, 190.0, 7.0, 0.002, 41},
    {"NarrowEndFaceShallowMiddle", 30.3, 5964.0, 0.0, 10996.0, 15.9, 21.1, 4.6, 0.0, 8778, 394.8, 24.3, 14.3},
    {"EndFlatNarrowerThanAPiece", 31.5, 5251.0, 1668.0, 10211.0, 1.7, 90.3, 7.7, 0.002, 8822, 167.3, 7.6,
     -22.0},
    {"Lines59EachSeeOneOuterFace", 37.6, 5823.0, 2530.0, 10185.0, 59.0, 25.7, 4.5, 0.002, 8106, 528.0, -17.8,
     -1.8, 2853.0},
};

class STypeCornerRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(STypeCornerRange, CornerWithinGoal) {
    const RangeCase& c = GetParam();
    StepShape step;
    step.middleSlopeDegrees = c.slope;
    step.depth = c.depth;
    step.filletRadius = c.fillet;
    step.halfWidth = c.halfWidth;
    ScanOptions options;
    options.pose = makePose(c.tiltX, c.tiltY, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = c.spacing;
    options.lineSpacing = c.lineSpacing;
    options.lineAngleDegrees = c.lineAngle;
    options.gridOffsetX = options.gridOffsetY = 13.0;
    options.noiseAlongWorldZ = true;
    options.noiseSigma = c.sigma;
    options.outlierFraction = c.strays;
    options.outlierDistance = 1500.0;
    options.dropoutLineFraction = c.dropoutLength > 0.0 ? 0.2 : 0.0;
    options.dropoutLength = c.dropoutLength;
    options.seed = c.seed;
    const auto scan = scanProfile(stepProfile(step), options);

    const auto result = _FeatSTypeCorner<double>().extract(*scan);

    // The corner where the start face meets the middle face runs along the part's y axis; the faces'
    // planes stay where they are under fillets, so a rounded step's corner is the sharp one's.
    const MathVector along = turnedBy(options.pose, MathVector(0.0, 1.0, 0.0));
    const MathVector offset = result->getLocation().getCoordinates() - options.pose.getTranslation();
    EXPECT_LT((offset - offset.dot(along) * along).length(), 20.0);
    const double s = toRadians(c.slope);
    const MathVector outward = turnedBy(
        options.pose, (MathVector(0.0, 0.0, 1.0) + MathVector(std::sin(s), 0.0, std::cos(s))).normalize());
    EXPECT_GT(result->getOrientation().dot(outward), std::cos(toRadians(0.1)));
    EXPECT_GT(std::abs(result->getDirection().dot(along)), std::cos(toRadians(0.1)));
}

INSTANTIATE_TEST_SUITE_P(Steps, STypeCornerRange, ::testing::ValuesIn(kRangeCases),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

ScanOptions refusalScanner(double spacing, double sigma) {
    ScanOptions options;
    options.pose = makePose(20.0, -15.0, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = spacing;
    options.lineSpacing = 500.0;
    options.noiseAlongWorldZ = true;
    options.noiseSigma = sigma;
    return options;
}

void expectRefusal(const testing_support::Profile& profile, const ScanOptions& options, const char* text) {
    const auto scan = scanProfile(profile, options);
    test::expectSameError([&] { _FeatSTypeCorner<double>().extract(*scan); },
                          [&] { throw EFeatException(EFeatFeatureNotFound(text)); });
}

// A middle face wider than the outer faces together (30 mm of the 40 mm scanned, falling 4 mm): most
// straight pieces of the lines lie on it, so it is taken for the outer faces' direction, and the faces
// found leave the step's own points off the middle face.
TEST(STypeCornerRefusal, MiddleFaceWiderThanTheOuterFaces) {
    testing_support::Profile wide;
    wide.filletRadius = 0.0;
    wide.vertices = {{-40000.0, 0.0}, {-15000.0, 0.0}, {15000.0, -4000.0}, {40000.0, -4000.0}};
    expectRefusal(wide, refusalScanner(100.0, 5.0),
                  "STypeCorner-fit: The middle face found leaves the points between the outer faces off it");
}

struct NarrowFlatCase {
    const char* name;
    double slope;     // of the middle face, degrees
    double depth;     // um
    double fillet;    // radius, um
    double halfWidth; // of the scanned square, um
    double spacing;   // between the points of a line, um
    double lineSpacing;
    double lineAngle; // degrees off square to the corner line
    double gridOffsetX;
    double gridOffsetY;
    double sigma; // um, along the view axis
    double tiltX; // of the part, degrees
    double tiltY;
    std::uint64_t seed;
};

// Steps whose roundings leave a flat of the middle face too narrow for its noise to set its tilt to
// what the corner's orientation may be off: a 1.6 mm step at 70 degrees with 1 mm fillets (some 0.3 mm
// flat) at 14 um of noise, and a 1.6 mm step at 72 degrees with 0.77 mm fillets (0.6 mm flat) at
// 14.4 um of noise on a tilted part, which read 0.18 degrees off while the faces' kept points, the tails
// of their noise cut, made them seem quiet enough. With 0.8 mm fillets and 5 um of noise such steps are
// measured (the range table above holds them).
const NarrowFlatCase kNarrowFlatCases[] = {
    {"Slope70Fillet1000", 70.0, 1600.0, 1000.0, 20000.0, 50.0, 500.0, 0.0, 0.0, 0.0, 14.0, 20.0, -15.0, 1},
    {"Slope72Fillet770Tilted", 72.0, 1642.7, 765.7, 19971.6, 64.1, 120.0, 41.9, 6.8, 54.4, 14.45, -8.5, -28.4,
     8691},
};

class STypeCornerNarrowFlat : public ::testing::TestWithParam<NarrowFlatCase> {};

TEST_P(STypeCornerNarrowFlat, RefusedForItsNoise) {
    const NarrowFlatCase& c = GetParam();
    StepShape step;
    step.depth = c.depth;
    step.middleSlopeDegrees = c.slope;
    step.filletRadius = c.fillet;
    step.halfWidth = c.halfWidth;
    ScanOptions options = refusalScanner(c.spacing, c.sigma);
    options.pose = makePose(c.tiltX, c.tiltY, MathVector(812345.0, -456789.0, 623456.0));
    options.lineSpacing = c.lineSpacing;
    options.lineAngleDegrees = c.lineAngle;
    options.gridOffsetX = c.gridOffsetX;
    options.gridOffsetY = c.gridOffsetY;
    options.seed = c.seed;
    expectRefusal(
        stepProfile(step), options,
        "STypeCorner-fit: The faces found are too narrow for their noise to set the corner's orientation");
}

INSTANTIATE_TEST_SUITE_P(Steps, STypeCornerNarrowFlat, ::testing::ValuesIn(kNarrowFlatCases),
                         [](const ::testing::TestParamInfo<NarrowFlatCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace ZELM
