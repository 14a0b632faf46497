#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>

#include "core/scan_set.h"
#include "feature/feat_s_type_corner.h"
#include "tests/feature/expect_error.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/height_field_scan.h"
#include "tests/support/synthetic_profiles.h"

namespace ZELM {
namespace {

using testing_support::makePose;
using testing_support::ScanOptions;
using testing_support::scanProfile;
using testing_support::stepLowerCorner;
using testing_support::stepProfile;
using testing_support::StepShape;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

MathVector unit(MathVector v) {
    return v.normalize();
}

MathVector rotated(const MathMatrix& pose, const MathVector& v) {
    return pose.apply(v) - pose.getTranslation();
}

// Part normals of a face whose far side is raised by tilt: the start face leans to +x, the end face to -x.
MathVector startFaceNormal(const StepShape& step) {
    return MathVector(std::sin(radians(step.tilt1Degrees)), 0.0, std::cos(radians(step.tilt1Degrees)));
}

MathVector middleFaceNormal(const StepShape& step) {
    return MathVector(std::sin(radians(step.middleSlopeDegrees)), 0.0,
                      std::cos(radians(step.middleSlopeDegrees)));
}

MathVector endFaceNormal(const StepShape& step) {
    return MathVector(-std::sin(radians(step.tilt2Degrees)), 0.0, std::cos(radians(step.tilt2Degrees)));
}

ScanOptions stepScanner(const MathMatrix& pose, bool singleLine, int surfaces) {
    ScanOptions options;
    options.pose = pose;
    options.pointSpacing = 50.0;
    options.lineSpacing = singleLine ? 100000.0 : 500.0;
    options.surfaceCount = surfaces;
    return options;
}

struct STypeCase {
    const char* name;
    double tilt1;
    double tilt2;
    double poseTiltX; // degrees
    double poseTiltY; // degrees about the corner line
    bool singleLine;
    int surfaces;
    bool nominalE2;
    bool strayPoints;
};

// Turned by -45 degrees about the corner line, outer faces tilted by 1 degree each (134 and 136 degrees
// from the middle face's side) have normals at 44 and 46 degrees from the z axis: on either side of
// where the plane solver changes the sign of its normal, so the refits give opposed normals.
const STypeCase kSTypeCases[] = {
    {"Step", 0.0, 0.0, 20.0, -35.0, false, 1, false, true},
    {"OpposedNormals", 1.0, 1.0, 0.0, -45.0, false, 1, false, true},
    {"TwoSurfaces", 0.0, 0.0, 20.0, -35.0, false, 2, false, false},
    {"NominalE2", 0.0, 0.0, 20.0, -35.0, false, 1, true, false},
    {"OneLine", 0.0, 0.0, 20.0, -35.0, true, 1, false, false},
};

class STypeCornerExtraction : public ::testing::TestWithParam<STypeCase> {};

TEST_P(STypeCornerExtraction, ChosenCorner) {
    const STypeCase& c = GetParam();
    StepShape step;
    step.tilt1Degrees = c.tilt1;
    step.tilt2Degrees = c.tilt2;
    const MathMatrix pose = makePose(c.poseTiltX, c.poseTiltY, MathVector(812345.0, -456789.0, 623456.0));
    ScanOptions options = stepScanner(pose, c.singleLine, c.surfaces);
    // Stray points off the faces: those off the outer faces are kept out of the middle face only by
    // the middle stretches of the first surface's lines.
    options.outlierFraction = c.strayPoints ? 0.01 : 0.0;
    options.outlierDistance = 3000.0;
    const auto scan = scanProfile(stepProfile(step), options);
    const MathVector along = rotated(pose, MathVector(0.0, 1.0, 0.0));
    const double y = c.singleLine ? -step.halfWidth : 0.0;
    // E1 is convex: the normals of the start and middle faces point out of the part. E2 is concave:
    // its orientation points into the part, between the reversed normals.
    const MathVector e1 = pose.apply(MathVector(0.0, y, 0.0));
    const MathVector u1 = rotated(pose, unit(startFaceNormal(step) + middleFaceNormal(step)));
    const testing_support::ProfileVertex lower = stepLowerCorner(step);
    const MathVector e2 = pose.apply(MathVector(lower.x, y, lower.z));
    const MathVector u2 = rotated(pose, -unit(endFaceNormal(step) + middleFaceNormal(step)));

    _FeatSTypeCorner<double> nominal;
    if (c.nominalE2) {
        nominal.setLocation(e2);
        nominal.setOrientation(u2);
        nominal.setDirection(-along);
        nominal.setSearchRadius(2750.0); // between two lines: a cut line would start mid-profile
    }
    const auto result = nominal.extract(*scan);

    const MathVector& expectedPoint = c.nominalE2 ? e2 : e1;
    const MathVector& expectedOrientation = c.nominalE2 ? u2 : u1;
    const MathVector offset = result->getLocation().getCoordinates() - expectedPoint;
    // Each face is refitted without the points nearer to another face: the bands of twice the plane
    // threshold about the outer faces, which reach a millimetre down the middle face, no longer lean
    // them. What is left, some 12 um, comes from the points on the corners' 0.5 mm fillets.
    EXPECT_LT((offset - offset.dot(along) * along).length(), 20.0);
    EXPECT_LT(std::abs(offset.dot(along)), 10.0);
    EXPECT_NEAR(std::abs(result->getDirection().dot(along)), 1.0, 1e-6);
    if (c.nominalE2) {
        EXPECT_LT(result->getDirection().dot(along), 0.0);
    }
    EXPECT_NEAR(result->getOrientation().dot(expectedOrientation), 1.0, 1e-5);
    EXPECT_EQ(result->getKey(), "<FeatSTypeCornerKey/>");
    EXPECT_EQ(result->getAxisStatisticsList().size(), c.singleLine ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Steps, STypeCornerExtraction, ::testing::ValuesIn(kSTypeCases),
                         [](const ::testing::TestParamInfo<STypeCase>& info) { return info.param.name; });

// Sharp steps 4 mm deep scanned as a line scanner takes them: tilted a metre away, the lines at an angle
// to the step, 5 um of noise along the view axis and 0.2% outliers of 1.5 mm (so some lie more than a
// third of the depth below the start face or above the end face).
struct ScannedStepCase {
    const char* name;
    double middleSlope; // degrees
    double lineAngle;   // degrees off square to the corner line
    std::uint64_t seed;
};

const ScannedStepCase kScannedStepCases[] = {
    {"Slope30Square", 30.0, 0.0, 21},   {"Slope45Square", 45.0, 0.0, 22},
    {"Slope60Square", 60.0, 0.0, 23},   {"Slope30Lines15", 30.0, 15.0, 24},
    {"Slope45Lines30", 45.0, 30.0, 25}, {"Slope60Lines30", 60.0, 30.0, 26},
};

ScanOptions lineScanner(double lineAngle, std::uint64_t seed) {
    ScanOptions options;
    options.pose = makePose(20.0, -15.0, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = 100.0;
    options.lineSpacing = 500.0;
    options.lineAngleDegrees = lineAngle;
    options.gridOffsetX = options.gridOffsetY = 37.0;
    options.noiseAlongWorldZ = true;
    options.noiseSigma = 5.0;
    options.outlierFraction = 0.002;
    options.outlierDistance = 1500.0;
    options.seed = seed;
    return options;
}

StepShape sharpStep(double middleSlope) {
    StepShape step;
    step.depth = 4000.0;
    step.middleSlopeDegrees = middleSlope;
    step.filletRadius = 0.0;
    return step;
}

class STypeCornerScannedStep : public ::testing::TestWithParam<ScannedStepCase> {};

TEST_P(STypeCornerScannedStep, LineAndOrientationWithinGoal) {
    const ScannedStepCase& c = GetParam();
    const StepShape step = sharpStep(c.middleSlope);
    const ScanOptions options = lineScanner(c.lineAngle, c.seed);
    const auto scan = scanProfile(stepProfile(step), options);

    const auto result = _FeatSTypeCorner<double>().extract(*scan);

    const MathVector along = rotated(options.pose, MathVector(0.0, 1.0, 0.0));
    const MathVector offset = result->getLocation().getCoordinates() - options.pose.getTranslation();
    EXPECT_LT((offset - offset.dot(along) * along).length(), 10.0);
    EXPECT_GT(std::abs(result->getDirection().dot(along)), std::cos(radians(0.1)));
    const MathVector u1 = rotated(options.pose, unit(startFaceNormal(step) + middleFaceNormal(step)));
    EXPECT_GT(result->getOrientation().dot(u1), std::cos(radians(0.1)));
}

INSTANTIATE_TEST_SUITE_P(Scans, STypeCornerScannedStep, ::testing::ValuesIn(kScannedStepCases),
                         [](const ::testing::TestParamInfo<ScannedStepCase>& info) {
                             return info.param.name;
                         });

TEST(STypeCornerFailure, StraightFirstLineHasNoBoundingPlane) {
    ScanOptions options = stepScanner(MathMatrix(), false, 1);
    const StepShape step;
    const auto profile = stepProfile(step);
    const auto scan = testing_support::scanHeightField(
        step.halfWidth,
        [&](double x, double y) -> std::optional<double> {
            return y < -step.halfWidth + 1.0 ? 0.0 : testing_support::profileHeight(profile, x);
        },
        options);
    test::expectFeatureErrorCopy(
        [&] { _FeatSTypeCorner<double>().extract(*scan); },
        test::featureNotFoundText(
            "STypeCorner-fit: Unable to extract bounding plane(s) from empty scan line(s)"));
}

// A terrace: the "middle" face between two sheer steps runs parallel to the outer faces, so no corner
// line can be had from it.
TEST(STypeCornerFailure, TerraceParallelToTheOuterFacesIsRefusedWithAReason) {
    testing_support::Profile terrace;
    terrace.filletRadius = 0.0;
    terrace.vertices = {{-40000.0, 0.0},   {-3000.0, 0.0},    {-2999.0, -2000.0},
                        {2999.0, -2000.0}, {3000.0, -4000.0}, {40000.0, -4000.0}};
    const auto scan = scanProfile(
        terrace, stepScanner(makePose(20.0, -35.0, MathVector(812345.0, -456789.0, 623456.0)), false, 1));
    test::expectSameError([&] { _FeatSTypeCorner<double>().extract(*scan); },
                          [] {
                              throw EFeatException(EFeatFeatureNotFound(
                                  "STypeCorner-fit: Unable to compute corner line between parallel faces"));
                          });
}

} // namespace
} // namespace ZELM
