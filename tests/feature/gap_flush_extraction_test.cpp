#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/geo_direction.h"
#include "core/scan_set.h"
#include "feature/feat_gap_flush.h"
#include "fit/feat_algorithm_parameters.h"
#include "tests/feature/expect_error.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/synthetic_panels.h"

namespace ZELM {
namespace {

using testing_support::farTiltedPose;
using testing_support::makePose;
using testing_support::PanelsWithGap;
using testing_support::ScanOptions;
using testing_support::scanPanelsWithGap;

constexpr double kHalfWidth = 12500.0;

// Lines across the joint; a point spacing of 50 keeps the probe's longest step (12 point spacings)
// below the narrowest gap, so every profile ends at the panel border. The grid is shifted by half a
// point spacing along the lines, so each border lies half-way between its panel's last point and the
// next sample, where the vertex search puts it. The noise gives each straight line a plane of its own,
// which the line spacing needs.
ScanOptions panelScanner(bool tilted, bool singleLine) {
    ScanOptions options;
    options.pose = tilted ? farTiltedPose() : makePose(0.0, 0.0, MathVector(-3.0e5, 2.0e5, 4.0e5));
    options.pointSpacing = 50.0;
    options.gridOffsetX = 25.0;
    options.lineSpacing = singleLine ? 3.0 * kHalfWidth : 1000.0;
    options.noiseSigma = 5.0;
    options.seed = 7;
    return options;
}

MathVector rotated(const MathMatrix& pose, const MathVector& v) {
    return _transformDirection(pose, v);
}

const _FeatGapFlush<double>& asGapFlush(const std::unique_ptr<_FeatCommon<double>>& record) {
    return dynamic_cast<const _FeatGapFlush<double>&>(*record);
}

struct GapCase {
    std::string name;
    double gap;
    double flush;
    bool singleLine;
    bool nominal;
    bool tilted;
};

// Gaps of 1, 3 and 5 mm (the widest over a floor) with every flush, through the plane fits of several
// lines and the line fits of one, with and without nominal settings.
std::vector<GapCase> gapCases() {
    std::vector<GapCase> cases;
    const char* flushNames[] = {"Fm1", "F0", "Fp1"};
    for (int g = 0; g < 3; ++g) {
        for (int f = 0; f < 3; ++f) {
            for (const bool singleLine : {false, true}) {
                for (const bool nominal : {false, true}) {
                    const std::string name = "G" + std::to_string(2 * g + 1) + flushNames[f] +
                                             (singleLine ? "S" : "M") + (nominal ? "N" : "F");
                    cases.push_back(
                        {name, 1000.0 + 2000.0 * g, 1000.0 * (f - 1), singleLine, nominal, (g + f) % 2 == 0});
                }
            }
        }
    }
    return cases;
}

class GapFlushExtraction : public ::testing::TestWithParam<GapCase> {};

TEST_P(GapFlushExtraction, MeasuresGapFlushAndTheMiddleOfTheJoint) {
    const GapCase& c = GetParam();
    const ScanOptions options = panelScanner(c.tilted, c.singleLine);
    const PanelsWithGap panels{kHalfWidth, c.gap, c.flush, c.gap > 4000.0 ? 3000.0 : 0.0};
    const auto scan = scanPanelsWithGap(panels, options);
    const MathVector across = rotated(options.pose, MathVector(1.0, 0.0, 0.0));
    const MathVector along = rotated(options.pose, MathVector(0.0, 1.0, 0.0));
    const MathVector up = rotated(options.pose, MathVector(0.0, 0.0, 1.0));
    // Nominal cases alternate the nominal direction: it points to panel 1, whose flush is the reference.
    const double nominalSide = c.flush < 0.0 ? -1.0 : 1.0;
    const double nominalY = c.singleLine ? 2000.0 : -1500.0;
    _FeatGapFlush<double> nominal(options.pose.apply(MathVector(0.0, nominalY, 0.0)), up,
                                  nominalSide * across, 0.0, 0.0);
    if (c.nominal) {
        nominal.setSearchRadius(2000.0);
    }

    const auto result = nominal.extract(*scan);

    const _FeatGapFlush<double>& joint = asGapFlush(result);
    EXPECT_NEAR(joint.getGap(), c.gap, 10.0);
    const MathVector offset =
        joint.getLocation().getCoordinates() - options.pose.apply(MathVector(0.0, 0.0, c.flush / 2));
    EXPECT_NEAR(offset.dot(across), 0.0, 10.0);
    EXPECT_NEAR(offset.dot(up), 0.0, 10.0);
    if (c.nominal) {
        // Panel 1 lies where the direction points: the panel at z = 0 for -x, the other one for +x.
        EXPECT_NEAR(joint.getFlush(), -nominalSide * c.flush, 10.0);
        EXPECT_NEAR(joint.getDirection().dot(nominalSide * across), 1.0, 1e-6);
        EXPECT_NEAR(joint.getOrientation().dot(up), 1.0, 1e-6);
        EXPECT_NEAR(offset.dot(along), nominalY, 0.1); // the border line leans by about 1e-5 rad
    } else {
        EXPECT_NEAR(std::abs(joint.getFlush()), std::abs(c.flush), 10.0);
        EXPECT_NEAR(std::abs(joint.getDirection().dot(across)), 1.0, 1e-6);
        EXPECT_NEAR(std::abs(joint.getOrientation().dot(up)), 1.0, 1e-6);
    }
    ASSERT_EQ(joint.getAxisStatisticsList().size(), 3u);
    if (c.singleLine) {
        // Two vertex points, one on each border; no plane fits, so no statistics.
        EXPECT_EQ(joint.getIntermediateResult().size(), 2u);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(joint.getAxisStatistics(axis).getSampleSize(), 0u) << axis;
            EXPECT_EQ(joint.getAxisStatistics(axis).getMaxError(), 0.0) << axis;
        }
    } else {
        // About one vertex point per line and border.
        EXPECT_GT(joint.getIntermediateResult().size(), 40u);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_GT(joint.getAxisStatistics(axis).getSampleSize(), 0u) << axis;
        }
    }
    EXPECT_EQ(nominal.getIntermediateResult().size(), joint.getIntermediateResult().size());
}

INSTANTIATE_TEST_SUITE_P(Joints, GapFlushExtraction, ::testing::ValuesIn(gapCases()),
                         [](const ::testing::TestParamInfo<GapCase>& info) { return info.param.name; });

// Lines oblique to the joint as a scanner takes them: 100 between points, 250 between lines, noise of 5
// and 0.2% outliers of 1.5 mm along the view axis. A border seen at an angle gives vertex points in
// stairs, and the points of both borders follow one another in one line: neither may make the two border
// segments one border taken twice or a line across the joint (a gap of a few tens of micrometres).
struct ObliqueCase {
    const char* name;
    PanelsWithGap panels;
    bool tilted;
    double lineAngleDegrees;
    double gridOffset;
    std::uint64_t seed;
    bool refused = false;
};

const ObliqueCase kObliqueCases[] = {
    {"FiveDegrees", {kHalfWidth, 3000.0, 500.0, 0.0, 0.0, 0.0}, false, 5.0, 0.0, 104},
    {"FifteenDegrees", {kHalfWidth, 3000.0, 500.0, 0.0, 0.0, 0.0}, false, 15.0, 0.0, 110},
    {"TwentyFiveDegrees", {kHalfWidth, 3000.0, 500.0, 0.0, 0.0, 0.0}, false, 25.0, 71.0, 119},
    {"FifteenDegreesTilted", {kHalfWidth, 3000.0, 0.0, 0.0, 0.0, 0.0}, true, 15.0, 71.0, 133},
    {"TiltedSecondPanel", {kHalfWidth, 3000.0, 0.0, 0.0, 0.0, 3.0}, true, 20.0, 0.0, 134},
    // A 2 mm gap over 25 mm lines: at 5 degrees the stair treads run along the joint's diagonal.
    {"NarrowGapFiveDegrees", {kHalfWidth, 2000.0, 0.0, 0.0, 0.0, 0.0}, false, 5.0, 37.0, 105},
    // Rounded borders: the gap between the walls, whether a rounding passes the angle test or not.
    {"RoundedBorders", {kHalfWidth, 2000.0, 0.0, 0.0, 1000.0, 0.0}, false, 15.0, 37.0, 111},
    // Lines square to the joint: every line samples it in one phase, which leaves each border's place open
    // over a whole spacing (100 um): refused.
    {"RoundedBordersSquare", {kHalfWidth, 2000.0, 0.0, 0.0, 1000.0, 0.0}, false, 0.0, 37.0, 102, true},
    // Square, with samples on both walls: a line whose wall sample the vertex search drops as a stray
    // gives its vertex a whole spacing inside; such lines read the gap 100 um narrow: refused.
    {"SharpSquareOnTheWalls", {kHalfWidth, 3000.0, 500.0, 0.0, 0.0, 0.0}, true, 0.0, 0.0, 103, true},
    {"RoundedBordersFiveDegrees", {kHalfWidth, 2000.0, 0.0, 0.0, 1000.0, 0.0}, true, 5.0, 0.0, 125},
    {"RoundedBordersTilted", {kHalfWidth, 2000.0, 0.0, 0.0, 1000.0, 0.0}, true, 10.0, 71.0, 130},
    {"RoundedBordersWithFlush", {kHalfWidth, 3000.0, 500.0, 0.0, 1000.0, 0.0}, true, 20.0, 13.0, 137},
    {"WideRoundedBorders", {kHalfWidth, 3000.0, 0.0, 0.0, 3000.0, 0.0}, false, 25.0, 37.0, 138},
    // A floor seen through the gap, in reach of the maximum step: the walls between the borders and the
    // floor give no samples, and each border ends where its profile drops onto the floor.
    {"SharpOverAFloor", {kHalfWidth, 3000.0, 0.0, 500.0, 0.0, 0.0}, false, 15.0, 37.0, 140},
    {"SharpOverAFloorTilted", {kHalfWidth, 3000.0, 0.0, 1000.0, 0.0, 0.0}, true, 20.0, 71.0, 141},
    {"SharpOverAFloorWithFlush", {kHalfWidth, 3000.0, 500.0, 600.0, 0.0, 0.0}, true, 10.0, 13.0, 142},
    {"RoundedOverAFloor", {kHalfWidth, 3000.0, 0.0, 1500.0, 1000.0, 0.0}, true, 5.0, 0.0, 143},
    {"RoundedOverAFloorAtThirtyDegrees",
     {kHalfWidth, 3000.0, 0.0, 2000.0, 1000.0, 0.0},
     false,
     30.0,
     71.0,
     144},
    {"RoundedOverAFloorTilted", {kHalfWidth, 3000.0, 0.0, 2500.0, 1000.0, 0.0}, true, 25.0, 37.0, 145},
};

class GapFlushOblique : public ::testing::TestWithParam<ObliqueCase> {};

TEST_P(GapFlushOblique, MeasuresTheJointAcrossBothBorders) {
    const ObliqueCase& c = GetParam();
    ScanOptions options;
    options.pose = c.tilted ? makePose(20.0, -15.0, MathVector(812345.0, -456789.0, 623456.0)) : MathMatrix();
    options.pointSpacing = 100.0;
    options.lineSpacing = 250.0;
    options.lineAngleDegrees = c.lineAngleDegrees;
    options.gridOffsetX = options.gridOffsetY = c.gridOffset;
    options.noiseSigma = 5.0;
    options.outlierFraction = 0.002;
    options.outlierDistance = 1500.0;
    options.noiseAlongWorldZ = true;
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

    const _FeatGapFlush<double>& joint = asGapFlush(result);
    const double tilt = c.panels.panel2TiltDegrees * std::numbers::pi / 180.0;
    const MathVector mean =
        (MathVector(0.0, 0.0, 1.0) + MathVector(-std::sin(tilt), 0.0, std::cos(tilt))) / 2.0;
    const MathVector up = rotated(options.pose, mean / mean.length());
    const MathVector across = rotated(options.pose, MathVector(1.0, 0.0, 0.0));
    const MathVector along = rotated(options.pose, MathVector(0.0, 1.0, 0.0));
    // Each border's vertex points lie half a point spacing beyond the last points before the gap: half a
    // spacing off the border at most, and the stairs of the oblique lines average that out.
    EXPECT_NEAR(joint.getGap(), c.panels.gap, 30.0);
    // The flush along the mean normal through the middle of the joint; a tilted panel 2 drops towards it.
    const MathVector n2(-std::sin(tilt), 0.0, std::cos(tilt));
    const double flush =
        (MathVector(c.panels.gap / 2, 0.0, c.panels.flush) - MathVector(0.0, 0.0, 0.0)).dot(n2) /
        n2.dot(mean / mean.length());
    EXPECT_NEAR(std::abs(joint.getFlush()), std::abs(flush), 5.0);
    EXPECT_NEAR((joint.getLocation().getCoordinates() - options.pose.getTranslation()).dot(across), 0.0,
                50.0);
    EXPECT_NEAR(std::abs(joint.getOrientation().dot(up)), 1.0, 1e-5);
    EXPECT_NEAR(std::abs(joint.getDirection().dot(along)), 0.0, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Scans, GapFlushOblique, ::testing::ValuesIn(kObliqueCases),
                         [](const ::testing::TestParamInfo<ObliqueCase>& info) { return info.param.name; });

// Scans a fine or a coarse scanner takes of a joint, with 0.2% outliers of 1.5 mm: at fine spacing an
// outlier's steps are longer than the vertex search's maximum step, and the search took them for the gap
// (every scan at 30 and 50 um was refused); borders nearer than twice the segments' reach (narrow gaps)
// leaned both border lines across the joint. Each case measures within the kind's goal.
struct ScannerCase {
    const char* name;
    PanelsWithGap panels;
    double pointSpacing;
    double lineAngleDegrees;
    std::uint64_t seed;
};

const ScannerCase kScannerCases[] = {
    {"FineThirty", {kHalfWidth, 3000.0, 0.0, 0.0, 0.0, 0.0}, 30.0, 0.0, 301},
    {"FineFiftyOblique", {kHalfWidth, 3000.0, 300.0, 0.0, 0.0, 0.0}, 50.0, 20.0, 302},
    {"FineTwentyRounded", {kHalfWidth, 3000.0, 0.0, 0.0, 1000.0, 0.0}, 20.0, 10.0, 303},
    {"NarrowGap", {kHalfWidth, 600.0, 0.0, 0.0, 0.0, 0.0}, 100.0, 15.0, 304},
    {"NarrowGapFine", {kHalfWidth, 600.0, 0.0, 0.0, 0.0, 0.0}, 50.0, 30.0, 306},
};

class GapFlushScanner : public ::testing::TestWithParam<ScannerCase> {};

TEST_P(GapFlushScanner, MeasuresWithinTheGoal) {
    const ScannerCase& c = GetParam();
    ScanOptions options;
    options.pose = makePose(20.0, -15.0, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = 250.0;
    options.lineAngleDegrees = c.lineAngleDegrees;
    options.gridOffsetX = options.gridOffsetY = 0.37 * c.pointSpacing;
    options.noiseSigma = 5.0;
    options.outlierFraction = 0.002;
    options.outlierDistance = 1500.0;
    options.noiseAlongWorldZ = true;
    options.seed = c.seed;
    const auto scan = scanPanelsWithGap(c.panels, options);

    const auto result = _FeatGapFlush<double>().extract(*scan);

    const _FeatGapFlush<double>& joint = asGapFlush(result);
    const MathVector across = rotated(options.pose, MathVector(1.0, 0.0, 0.0));
    const MathVector along = rotated(options.pose, MathVector(0.0, 1.0, 0.0));
    EXPECT_NEAR(joint.getGap(), c.panels.gap, 50.0);
    EXPECT_NEAR(std::abs(joint.getFlush()), std::abs(c.panels.flush), 20.0);
    EXPECT_NEAR((joint.getLocation().getCoordinates() - options.pose.getTranslation()).dot(across), 0.0,
                50.0);
    EXPECT_LT(std::abs(joint.getDirection().dot(along)), std::sin(0.1 * std::numbers::pi / 180.0));
}

INSTANTIATE_TEST_SUITE_P(Scans, GapFlushScanner, ::testing::ValuesIn(kScannerCases),
                         [](const ::testing::TestParamInfo<ScannerCase>& info) { return info.param.name; });

// The error the extraction raises first; it reaches the caller as an EFeatException copy.
template <class Error> std::function<void()> copyOf(const char* description) {
    return [description] { throw EFeatException(Error(description)); };
}

// Restores the reference-patch parameters a test changed.
class ReferencePatchParameters : public ::testing::Test {
protected:
    void TearDown() override {
        FeatAlgorithmParameters::instance()->setGapFlushRefPatchRadius(3500.0);
        FeatAlgorithmParameters::instance()->setGapFlushRefPatchBackupDistance(5000.0);
    }
};

TEST_F(ReferencePatchParameters, ABackupEqualToThePatchRadiusIsRefusedAsItself) {
    FeatAlgorithmParameters::instance()->setGapFlushRefPatchBackupDistance(3500.0);
    const auto scan = scanPanelsWithGap(PanelsWithGap{}, panelScanner(true, false));

    test::expectSameError([&] { _FeatGapFlush<double>().extract(*scan); },
                          test::raises<EFeatFeatureNotFound>(
                              "GapFlush-fit: Backup distance must be greater than patch radius."));
}

struct FailureCase {
    const char* name;
    PanelsWithGap panels;
    bool singleLine;
    double noiseSigma;
    std::function<void()> expected;
};

// Without noise a level joint scanned along the axes is a set of exactly straight lines: one such line
// alone has no plane of its own (several are measured against each other).
const FailureCase kFailureCases[] = {
    {"OneStraightLine",
     {kHalfWidth, 3000.0, 0.0, 0.0},
     true,
     0.0,
     copyOf<EFeatInsufficientData>("GapFlush-fit (single-line case): Plane-fit failed.")},
    // No border anywhere: every pass shortens the probe and finds nothing.
    {"NoGap",
     {kHalfWidth, 0.0, 0.0, 0.0},
     false,
     5.0,
     copyOf<EFeatFeatureNotFound>("GapFlush-fit: Unable to extract feature within max. iterations")},
};

class GapFlushFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(GapFlushFailure, ReachesTheCallerAsAFeatureErrorCopy) {
    const FailureCase& c = GetParam();
    ScanOptions options = panelScanner(false, c.singleLine);
    options.noiseSigma = c.noiseSigma;
    const auto scan = scanPanelsWithGap(c.panels, options);

    test::expectSameError([&] { _FeatGapFlush<double>().extract(*scan); }, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Scans, GapFlushFailure, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// In nominal mode the sides come from the last line, which must hold two points.
TEST(GapFlushNominal, AnEmptyLastLineHasNoSides) {
    const auto scan = scanPanelsWithGap(PanelsWithGap{}, panelScanner(true, false));
    auto& frames = scan->surfaces.front()->frames;
    frames.back()->setScanLine(new _ScanLine<double>(0));
    _FeatGapFlush<double> nominal;
    nominal.setSearchRadius(2000.0);

    test::expectSameError(
        [&] { nominal.extract(*scan); },
        copyOf<EFeatFeatureNotFound>("GapFlush-fit: Cannot extract feature from empty scan line"));
}

struct BorderCase {
    const char* name;
    double offset; // from the middle plane along the direction
    bool onFeature;
};

// Half a gap of 3000 from the middle, within the line-fit threshold of 100.
const BorderCase kBorderCases[] = {
    {"OnBorder", 1500.0, true},     {"OtherBorder", -1500.0, true}, {"JustInside", 1401.0, true},
    {"JustOutside", 1600.5, false}, {"Middle", 0.0, false},
};

class GapFlushOnFeature : public ::testing::TestWithParam<BorderCase> {};

TEST_P(GapFlushOnFeature, AcceptsPointsOnEitherBorderPlane) {
    const MathVector direction = MathVector(1.0, 2.0, 2.0) / 3.0;
    const _GeoPoint<double> location(1.0e5, -2.0e5, 3.0e5);
    const _FeatGapFlush<double> joint(location, MathVector(0.0, 0.0, 1.0), direction, 3000.0, 0.0);
    const MathVector sideways = MathVector(2.0, -1.0, 0.0) * 700.0; // across the direction

    EXPECT_EQ(joint.isOnFeature(location + GetParam().offset * direction + sideways), GetParam().onFeature);
}

INSTANTIATE_TEST_SUITE_P(Offsets, GapFlushOnFeature, ::testing::ValuesIn(kBorderCases),
                         [](const ::testing::TestParamInfo<BorderCase>& info) { return info.param.name; });

} // namespace
} // namespace ZELM
