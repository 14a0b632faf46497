#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "core/scan_set.h"
#include "feature/feat_corner.h"
#include "tests/feature/expect_error.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/height_field_scan.h"
#include "tests/support/point_list_scan.h"
#include "tests/support/synthetic_profiles.h"

namespace ZELM {
namespace {

using testing_support::cornerProfile;
using testing_support::farTiltedPose;
using testing_support::Profile;
using testing_support::ScanOptions;
using testing_support::scanProfile;

// The strips sit 5 to 15 mm from the corner line along each face.
constexpr double kHalfWidth = 20000.0;

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

MathVector unit(MathVector v) {
    return v.normalize();
}

MathVector rotated(const MathMatrix& pose, const MathVector& v) {
    return pose.apply(v) - pose.getTranslation();
}

ScanOptions cornerScanner(bool singleLine, int surfaces) {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.pointSpacing = 200.0;
    // One line when the spacing exceeds the scanned width: the line at y = -kHalfWidth.
    options.lineSpacing = singleLine ? 3.0 * kHalfWidth : 500.0;
    options.surfaceCount = surfaces;
    return options;
}

struct CornerCase {
    const char* name;
    double slope1; // degrees; 45 and 45 make a 90-degree corner
    double slope2;
    bool singleLine;
    bool nominal;
    int surfaces;
};

const CornerCase kCornerCases[] = {
    {"Right", 45.0, 45.0, false, false, 1},        {"Obtuse", 30.0, 30.0, false, false, 1},
    {"Turned", 60.0, 30.0, false, false, 1},       {"RightNominal", 45.0, 45.0, false, true, 1},
    {"TurnedNominal", 60.0, 30.0, false, true, 1}, {"ObtuseNominal", 30.0, 30.0, false, true, 1},
    {"TwoSurfaces", 60.0, 30.0, false, false, 2},  {"OneLine", 45.0, 45.0, true, false, 1},
    {"OneLineTurned", 60.0, 30.0, true, false, 1}, {"OneLineNominal", 60.0, 30.0, true, true, 1},
};

// The outward bisector of the two faces, in part coordinates.
MathVector outwardBisector(const CornerCase& c) {
    const MathVector n1(-std::sin(radians(c.slope1)), 0.0, std::cos(radians(c.slope1)));
    const MathVector n2(std::sin(radians(c.slope2)), 0.0, std::cos(radians(c.slope2)));
    return unit(n1 + n2);
}

class CornerExtraction : public ::testing::TestWithParam<CornerCase> {};

TEST_P(CornerExtraction, LineAndBisector) {
    const CornerCase& c = GetParam();
    const ScanOptions options = cornerScanner(c.singleLine, c.surfaces);
    const auto scan = scanProfile(cornerProfile(c.slope1, c.slope2, kHalfWidth), options);
    const MathVector along = rotated(options.pose, MathVector(0.0, 1.0, 0.0));
    const MathVector outward = rotated(options.pose, outwardBisector(c));
    // Free: midway between the first and the last line; nominal: in the cut through the nominal.
    const double y = c.singleLine ? -kHalfWidth : (c.nominal ? 3000.0 : 0.0);
    const MathVector expected = options.pose.apply(MathVector(0.0, y, 0.0));

    _FeatCorner<double> nominal;
    if (c.nominal) {
        // Off the line, with the nominal turned against the result's sides. The slice stands across
        // the line, as it must to hold both faces of every line it cuts.
        nominal.setLocation(options.pose.apply(MathVector(400.0, y, 700.0)));
        nominal.setOrientation(-outward + 0.3 * along);
        nominal.setDirection(-along);
        nominal.setSearchRadius(c.singleLine ? 1000.0 : 2000.0);
    }
    const auto result = nominal.extract(*scan);

    EXPECT_LT(test::distanceBetween(result->getLocation(), expected), 1e-3);
    const double directionSide = result->getDirection().dot(along);
    EXPECT_NEAR(std::abs(directionSide), 1.0, 1e-9);
    if (c.nominal) {
        EXPECT_LT(directionSide, 0.0);
    }
    EXPECT_NEAR(result->getOrientation().dot(c.nominal ? -outward : outward), 1.0, 1e-9);
    EXPECT_EQ(result->getKey(), "<FeatCornerKey/>");
    EXPECT_EQ(result->getSearchRadius(), 0.0);
    EXPECT_EQ(result->getAxisStatisticsList().size(), c.singleLine ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Corners, CornerExtraction, ::testing::ValuesIn(kCornerCases),
                         [](const ::testing::TestParamInfo<CornerCase>& info) { return info.param.name; });

TEST(CornerExtractionNoise, NoisyRightCornerStaysWithinFiveMicrometresOfTheLine) {
    ScanOptions options = cornerScanner(false, 1);
    options.noiseSigma = 10.0;
    options.seed = 7;
    const auto scan = scanProfile(cornerProfile(45.0, 45.0, kHalfWidth), options);

    const auto result = _FeatCorner<double>().extract(*scan);

    // Across the line the strips' thousands of points average the noise out; along it the location
    // rests on the planes of two single noisy lines, so only the distance from the line is tight.
    const MathVector along = rotated(options.pose, MathVector(0.0, 1.0, 0.0));
    const MathVector offset = result->getLocation().getCoordinates() - options.pose.getTranslation();
    EXPECT_LT((offset - offset.dot(along) * along).length(), 5.0);
    EXPECT_LT(std::abs(offset.dot(along)), 100.0);
    EXPECT_GT(result->getAxisStatistics(0).getSampleSize(), 1000u);
}

// A nominal corner scanned as a line scanner takes it: the lines at an angle to the slice's normal (so
// many lines run into or out of the slice between the faces), the part tilted a metre away, 5 um of
// noise along the view axis and 0.2% outliers of 1.5 mm.
struct ObliqueNominalCase {
    const char* name;
    double lineAngle; // degrees off square to the corner line
    bool noisy;
    std::uint64_t seed;
};

const ObliqueNominalCase kObliqueNominalCases[] = {
    {"SquareNoisy", 0.0, true, 14},
    {"FiveDegrees", 5.0, false, 1},
    {"FiveDegreesNoisy", 5.0, true, 3},
    {"TwentyFiveDegrees", 25.0, false, 1},
    {"TwentyFiveDegreesNoisy", 25.0, true, 5},
};

class CornerNominalObliqueLines : public ::testing::TestWithParam<ObliqueNominalCase> {};

TEST_P(CornerNominalObliqueLines, LineAndOrientationWithinGoal) {
    const ObliqueNominalCase& c = GetParam();
    ScanOptions options;
    options.pose = farTiltedPose();
    options.pointSpacing = 100.0;
    options.lineSpacing = 250.0;
    options.lineAngleDegrees = c.lineAngle;
    options.gridOffsetX = options.gridOffsetY = 37.0;
    options.noiseAlongWorldZ = true;
    options.noiseSigma = c.noisy ? 5.0 : 0.0;
    options.outlierFraction = c.noisy ? 0.002 : 0.0;
    options.outlierDistance = 1500.0;
    options.seed = c.seed;
    const CornerCase turned{"", 60.0, 30.0, false, true, 1};
    const auto scan = scanProfile(cornerProfile(turned.slope1, turned.slope2, kHalfWidth), options);
    const MathVector along = rotated(options.pose, MathVector(0.0, 1.0, 0.0));
    const MathVector outward = rotated(options.pose, outwardBisector(turned));
    _FeatCorner<double> nominal;
    nominal.setLocation(options.pose.apply(MathVector(0.0, 3000.0, 0.0)));
    nominal.setOrientation(outward);
    nominal.setDirection(along);
    nominal.setSearchRadius(2000.0);

    const auto result = nominal.extract(*scan);

    const MathVector offset = result->getLocation().getCoordinates() - options.pose.getTranslation();
    EXPECT_LT((offset - offset.dot(along) * along).length(), 10.0);
    EXPECT_NEAR(offset.dot(along), 3000.0, 1e-3);
    EXPECT_GT(result->getOrientation().dot(outward), std::cos(radians(0.1)));
    EXPECT_GT(result->getDirection().dot(along), std::cos(radians(0.1)));
}

INSTANTIATE_TEST_SUITE_P(Scans, CornerNominalObliqueLines, ::testing::ValuesIn(kObliqueNominalCases),
                         [](const ::testing::TestParamInfo<ObliqueNominalCase>& info) {
                             return info.param.name;
                         });

// Ridges a scanner takes at the edges of its range, with 5 um of noise and 0.2% outliers of 1.5 mm:
// faces rising more steeply than 45 degrees (each face's reference band, a slab across the corner line,
// reached the other face and the fit was refused), and a nominal with the lines 30 or 40 degrees to the
// corner line (no line reaches either end into the nominal's slice, and the first faces had no points).
struct RidgeCase {
    const char* name;
    double slope1;
    double slope2;
    double lineAngle; // degrees off square to the corner line
    bool nominal;
    std::uint64_t seed;
};

const RidgeCase kRidgeCases[] = {
    {"FacesRisingSixty", 60.0, 60.0, 0.0, false, 41},
    {"FacesRisingFiftyFive", 55.0, 55.0, 15.0, false, 42},
    {"FacesRisingFiftyAndSixty", 50.0, 60.0, 15.0, false, 43},
    {"FacesRisingSixtyOnANominal", 60.0, 60.0, 10.0, true, 44},
    {"NominalLinesFortyDegreesToTheCorner", 60.0, 30.0, 50.0, true, 45},
    {"NominalLinesThirtyDegreesToTheCorner", 45.0, 45.0, 60.0, true, 46},
    {"FacesRisingFiftyAndSixtyOblique", 50.0, 60.0, 30.0, false, 47},
};

class CornerScannedRidge : public ::testing::TestWithParam<RidgeCase> {};

TEST_P(CornerScannedRidge, LineAndOrientationWithinGoal) {
    const RidgeCase& c = GetParam();
    ScanOptions options;
    options.pose = farTiltedPose();
    options.pointSpacing = 100.0;
    options.lineSpacing = 250.0;
    options.lineAngleDegrees = c.lineAngle;
    options.gridOffsetX = options.gridOffsetY = 37.0;
    options.noiseAlongWorldZ = true;
    options.noiseSigma = 5.0;
    options.outlierFraction = 0.002;
    options.outlierDistance = 1500.0;
    options.seed = c.seed;
    const CornerCase ridge{"", c.slope1, c.slope2, false, true, 1};
    const auto scan = scanProfile(cornerProfile(c.slope1, c.slope2, kHalfWidth), options);
    const MathVector along = rotated(options.pose, MathVector(0.0, 1.0, 0.0));
    const MathVector outward = rotated(options.pose, outwardBisector(ridge));
    _FeatCorner<double> nominal;
    if (c.nominal) {
        nominal.setLocation(options.pose.apply(MathVector(0.0, 3000.0, 0.0)));
        nominal.setOrientation(outward);
        nominal.setDirection(along);
        nominal.setSearchRadius(2000.0);
    }

    const auto result = nominal.extract(*scan);

    const MathVector offset = result->getLocation().getCoordinates() - options.pose.getTranslation();
    EXPECT_LT((offset - offset.dot(along) * along).length(), 20.0);
    EXPECT_GT(result->getOrientation().dot(outward), std::cos(radians(0.1)));
    EXPECT_GT(std::abs(result->getDirection().dot(along)), std::cos(radians(0.1)));
}

INSTANTIATE_TEST_SUITE_P(Scans, CornerScannedRidge, ::testing::ValuesIn(kRidgeCases),
                         [](const ::testing::TestParamInfo<RidgeCase>& info) { return info.param.name; });

// A straight first line has no plane; the corner must not go on with the plane z = 0 in its place.
// (Unposed, so its points are exactly collinear.)
TEST(CornerFailure, StraightFirstLineHasNoBoundary) {
    const Profile roof = cornerProfile(45.0, 45.0, kHalfWidth);
    ScanOptions options = cornerScanner(false, 1);
    options.pose = MathMatrix();
    const auto scan = testing_support::scanHeightField(
        kHalfWidth,
        [&](double x, double y) -> std::optional<double> {
            return y < -kHalfWidth + 1.0 ? 0.0 : testing_support::profileHeight(roof, x);
        },
        options);
    test::expectFeatureErrorCopy([&] { _FeatCorner<double>().extract(*scan); },
                                 test::featureNotFoundText("Corner-fit: Corner boundary not found."));
}

// 200,000 points 0.05 um apart on one straight line a metre from the origin.
std::unique_ptr<_ScanSet<double>> denseStraightLine() {
    std::vector<MathVector> points;
    for (int i = 0; i < 200000; ++i)
        points.emplace_back(812345.0 + 0.05 * i, -456789.0 + 0.03 * i, 623456.0);
    return testing_support::scanOneLine(points);
}

// A step's outer faces are parallel: the corner kind finds no line between them.
std::unique_ptr<_ScanSet<double>> parallelFacedStep() {
    ScanOptions options = cornerScanner(false, 1);
    options.pointSpacing = 100.0;
    return scanProfile(testing_support::stepProfile(testing_support::StepShape{}), options);
}

struct ParallelFacesCase {
    const char* name;
    std::unique_ptr<_ScanSet<double>> (*scan)();
};

class CornerParallelFaces : public ::testing::TestWithParam<ParallelFacesCase> {};

TEST_P(CornerParallelFaces, RefusedWithAReason) {
    const auto scan = GetParam().scan();
    test::expectSameError([&] { _FeatCorner<double>().extract(*scan); },
                          [] {
                              throw EFeatException(EFeatFeatureNotFound(
                                  "Corner-fit: Unable to compute corner line between parallel faces"));
                          });
}

INSTANTIATE_TEST_SUITE_P(Scans, CornerParallelFaces,
                         ::testing::Values(ParallelFacesCase{"DenseStraightLine", denseStraightLine},
                                           ParallelFacesCase{"ParallelFacedStep", parallelFacedStep}),
                         [](const ::testing::TestParamInfo<ParallelFacesCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace ZELM
