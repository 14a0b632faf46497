#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <ostream>
#include <vector>

#include "core/geo_functions.h"
#include "core/scan_set.h"
#include "feature/feat_cylinder.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/height_field_scan.h"
#include "tests/support/synthetic_cylinder.h"

namespace ZELM {
namespace {

using testing_support::CylinderAcrossLines;
using testing_support::cylinderAxisDirection;
using testing_support::farTiltedPose;
using testing_support::makePose;
using testing_support::scanCylinder;
using testing_support::ScanOptions;

constexpr double kRadius = 8000.0;
constexpr double kHalfWidth = 20000.0;

ScanOptions cylinderScanner(const MathMatrix& pose) {
    ScanOptions options;
    options.pose = pose;
    options.lineSpacing = 400.0;
    options.pointSpacing = 100.0;
    return options;
}

MathVector turned(const MathMatrix& pose, const MathVector& direction) {
    return pose.apply(direction) - pose.getTranslation();
}

const _FeatCylinder<double>& asCylinder(const std::unique_ptr<_FeatCommon<double>>& record) {
    return dynamic_cast<const _FeatCylinder<double>&>(*record);
}

struct CylinderCase {
    const char* name;
    double angleToLines;
    int surfaces;
    double noiseSigma;
    bool searchRadius; // nominal at the true axis point with a search radius of 12 mm
    double radiusTolerance;
    double locationTolerance;
    double angleTolerance;
};

class CylinderExtraction : public ::testing::TestWithParam<CylinderCase> {};

TEST_P(CylinderExtraction, GivesTheAxisAndTheRadius) {
    const CylinderCase& c = GetParam();
    ScanOptions options = cylinderScanner(farTiltedPose());
    options.surfaceCount = c.surfaces;
    options.noiseSigma = c.noiseSigma;
    options.seed = 5;
    const CylinderAcrossLines shape{kRadius, c.angleToLines, kHalfWidth, false};
    const auto scan = scanCylinder(shape, options);
    const MathVector axis = turned(options.pose, cylinderAxisDirection(shape));
    _FeatCylinder<double> nominal(_GeoPoint<double>(options.pose.getTranslation()), axis, 0.0, 0.0);
    if (c.searchRadius) {
        nominal.setSearchRadius(12000.0);
    }

    const auto result = nominal.extract(*scan);

    const _FeatCylinder<double>& cylinder = asCylinder(result);
    EXPECT_NEAR(cylinder.getRadius(), kRadius, c.radiusTolerance);
    EXPECT_LT(std::acos(std::min(1.0, std::abs(cylinder.getDirection().dot(axis)))), c.angleTolerance);
    // The scan is symmetric about the axis point, so the point midway between the first and the last
    // profile plane is the axis point too.
    EXPECT_LT(test::distanceBetween(cylinder.getLocation(), options.pose.getTranslation()),
              c.locationTolerance);
    if (c.searchRadius) {
        EXPECT_GT(cylinder.getDirection().dot(axis), 0.0);
    }
    EXPECT_EQ(cylinder.getLength(), 0.0);
    ASSERT_EQ(cylinder.getAxisStatisticsList().size(), 1u);
    EXPECT_NEAR(cylinder.getAxisStatistics(0).getMeanValue(), cylinder.getRadius(), 1e-6);
    EXPECT_GT(cylinder.getAxisStatistics(0).getSampleSize(), 1000u);
    EXPECT_GT(nominal.getIntermediateResult().size(), 0u); // the circle centres
    EXPECT_EQ(cylinder.getIntermediateResult().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    AxesAndSurfaces, CylinderExtraction,
    ::testing::Values(CylinderCase{"Across", 90.0, 1, 0.0, false, 1.0, 1.0, 2e-5},
                      CylinderCase{"At30", 30.0, 1, 0.0, false, 5.0, 300.0, 1.7e-3},
                      CylinderCase{"TwoSurfaces", 90.0, 2, 0.0, false, 1.0, 1.0, 2e-5},
                      CylinderCase{"Noisy", 90.0, 1, 10.0, false, 5.0, 20.0, 1e-3},
                      CylinderCase{"NoisyAt30TwoSurfaces", 30.0, 2, 10.0, false, 40.0, 300.0, 1.7e-3},
                      CylinderCase{"Located", 90.0, 1, 0.0, true, 1.0, 1.0, 2e-5},
                      CylinderCase{"LocatedAt30Noisy", 30.0, 1, 10.0, true, 40.0, 300.0, 1.7e-3}),
    [](const ::testing::TestParamInfo<CylinderCase>& info) { return info.param.name; });

// An untilted pose far from the origin: integer coordinates keep a straight profile exactly straight.
MathMatrix shiftedPose() {
    return makePose(0.0, 0.0, MathVector(812345.0, -456789.0, 623456.0));
}

// Two passes over an axis along (1, -1, 0): which cofactor case decides each pass's line direction
// rests on the noise, so the passes may come back with opposite signs; summed as they are they cancel.
TEST(CylinderExtractionAxisSign, TwoPassesAlongAnAxisNearOneMinusOneAgree) {
    ScanOptions options = cylinderScanner(shiftedPose());
    options.surfaceCount = 2;
    options.noiseSigma = 5.0;
    const CylinderAcrossLines shape{kRadius, -45.0, kHalfWidth, false};
    const MathVector axis = cylinderAxisDirection(shape);
    for (const std::uint64_t seed : {6u, 9u}) { // seeds whose passes come back with opposite signs
        options.seed = seed;
        const auto scan = scanCylinder(shape, options);

        const auto result = _FeatCylinder<double>().extract(*scan);

        const _FeatCylinder<double>& cylinder = asCylinder(result);
        EXPECT_NEAR(cylinder.getRadius(), kRadius, 10.0) << seed;
        EXPECT_NEAR(std::abs(cylinder.getDirection().dot(axis)), 1.0, 1e-5) << seed;
        EXPECT_LT(test::distanceBetween(cylinder.getLocation(), options.pose.getTranslation()), 300.0)
            << seed;
    }
}

// A plate 30 mm below the axis lies outside the search cylinder; the frames kept are those within half
// the length of the nominal location.
TEST(CylinderExtractionSearchRegion, PlateBelowStaysOutsideTheSearchCylinder) {
    const ScanOptions options = cylinderScanner(farTiltedPose());
    const CylinderAcrossLines shape{kRadius, 90.0, kHalfWidth, true};
    const auto scan = scanCylinder(shape, options);
    const MathVector axis = turned(options.pose, cylinderAxisDirection(shape));
    _FeatCylinder<double> nominal(_GeoPoint<double>(options.pose.getTranslation()), -axis, 0.0, 20000.0);
    nominal.setSearchRadius(15000.0);

    const auto result = nominal.extract(*scan);

    const _FeatCylinder<double>& cylinder = asCylinder(result);
    EXPECT_NEAR(cylinder.getRadius(), kRadius, 1.0);
    EXPECT_NEAR(cylinder.getDirection().dot(-axis), 1.0, 1e-9); // turned to the nominal side
    EXPECT_LT(test::distanceBetween(cylinder.getLocation(), options.pose.getTranslation()), 1.0);
    EXPECT_EQ(cylinder.getLength(), 20000.0);
    // The frames within 10 mm of the location only: 51 profiles of about 161 points each.
    EXPECT_LT(cylinder.getAxisStatistics(0).getSampleSize(), 51u * 162u);
    EXPECT_LT(cylinder.getAxisStatistics(0).getMaxError(), 1.0);
}

_ScanFrame<double>* frameOfPoints(const std::vector<MathVector>& points) {
    auto* frame = new _ScanFrame<double>();
    auto* line = new _ScanLine<double>(static_cast<unsigned>(points.size()));
    frame->setScanLine(line);
    for (std::size_t i = 0; i < points.size(); ++i)
        line->points[i]->position().setCoordinates(points[i].x, points[i].y, points[i].z);
    return frame;
}

// A first profile whose points lie on one line (here along the top of the cylinder) has no plane; it is
// passed over rather than lending the start axis and the location a stale plane at the origin.
TEST(CylinderExtractionProfiles, FirstProfileOnAStraightLineIsPassedOver) {
    const ScanOptions options = cylinderScanner(shiftedPose());
    const CylinderAcrossLines shape{kRadius, 90.0, kHalfWidth, false};
    const auto scan = scanCylinder(shape, options);
    const MathVector origin = options.pose.getTranslation();
    std::vector<MathVector> straight;
    for (int i = 0; i < 9; ++i)
        straight.push_back(origin + MathVector(0.0, -kHalfWidth - 400.0 * (9 - i), kRadius));
    _ScanSurface<double>& surface = *scan->surfaces.front();
    surface.frames.insert(surface.frames.begin(), frameOfPoints(straight));

    const auto result = _FeatCylinder<double>().extract(*scan);

    const _FeatCylinder<double>& cylinder = asCylinder(result);
    EXPECT_NEAR(cylinder.getRadius(), kRadius, 1.0);
    EXPECT_NEAR(std::abs(cylinder.getDirection().dot(MathVector(0.0, 1.0, 0.0))), 1.0, 1e-9);
    // The scan's own first and last profile planes decide the location.
    EXPECT_LT(test::distanceBetween(cylinder.getLocation(), origin), 1.0);
}

// A second pass with a single profile that fits a circle gives no axis: it takes no part, and the
// radius and statistics stay those of the first pass.
TEST(CylinderExtractionProfiles, SecondPassWithOneGoodProfileTakesNoPart) {
    const ScanOptions options = cylinderScanner(farTiltedPose());
    const CylinderAcrossLines shape{kRadius, 90.0, kHalfWidth, false};
    auto scan = scanCylinder(shape, options);
    // The second pass: profiles too rough for the hole-fit threshold, but one of a wider cylinder.
    ScanOptions rough = options;
    rough.noiseSigma = 5000.0;
    rough.seed = 3;
    auto second = scanCylinder(shape, rough);
    const auto wider = scanCylinder(CylinderAcrossLines{kRadius + 500.0, 90.0, kHalfWidth, false}, options);
    _ScanSurface<double>& roughSurface = *second->surfaces.front();
    const std::size_t middle = roughSurface.frames.size() / 2;
    delete roughSurface.frames[middle];
    roughSurface.frames[middle] = new _ScanFrame<double>(*wider->surfaces.front()->frames[middle]);
    scan->surfaces.push_back(second->surfaces.front());
    second->surfaces.clear();

    const auto result = _FeatCylinder<double>().extract(*scan);

    const _FeatCylinder<double>& cylinder = asCylinder(result);
    EXPECT_NEAR(cylinder.getRadius(), kRadius, 1.0);
    EXPECT_LT(cylinder.getAxisStatistics(0).getMaxError(), 1.0);
    EXPECT_LT(test::distanceBetween(cylinder.getLocation(), options.pose.getTranslation()), 50.0);
}

// A frame without a scan line in the input never reaches the frame selection: the working copy keeps
// only frames with lines.
TEST(CylinderExtractionSearchRegion, FramesWithoutLinesAreLeftOutOfTheSelection) {
    const ScanOptions options = cylinderScanner(farTiltedPose());
    const CylinderAcrossLines shape{kRadius, 90.0, kHalfWidth, false};
    auto scan = scanCylinder(shape, options);
    _ScanSurface<double>& surface = *scan->surfaces.front();
    surface.frames.insert(surface.frames.begin() + 40, new _ScanFrame<double>());
    const MathVector axis = turned(options.pose, cylinderAxisDirection(shape));
    _FeatCylinder<double> nominal(_GeoPoint<double>(options.pose.getTranslation()), axis, 0.0, 20000.0);
    nominal.setSearchRadius(15000.0);

    const auto result = nominal.extract(*scan);

    EXPECT_NEAR(asCylinder(result).getRadius(), kRadius, 1.0);
}

struct ObliqueCase {
    const char* name;
    double angleToLines;
    bool tilted;
    double gridOffset;
    bool searchRadius;
};

void PrintTo(const ObliqueCase& c, std::ostream* os) {
    *os << c.name;
}

class ObliqueCylinder : public ::testing::TestWithParam<ObliqueCase> {};

// Profiles oblique to the axis: the fit must not stop while the axis still turns from one iteration to
// the next, tenths of a degree short of it.
TEST_P(ObliqueCylinder, AxisWithinATenthOfADegree) {
    const ObliqueCase& c = GetParam();
    ScanOptions options = cylinderScanner(c.tilted ? farTiltedPose() : MathMatrix());
    options.noiseSigma = 5.0;
    options.gridOffsetX = options.gridOffsetY = c.gridOffset;
    options.seed = 17;
    // Wide enough for whole profiles: one that the scan cuts short leans its circle off the axis.
    const CylinderAcrossLines shape{kRadius, c.angleToLines, kHalfWidth, false};
    const auto scan = scanCylinder(shape, options);
    const MathVector through = options.pose.getTranslation();
    const MathVector axis = turned(options.pose, cylinderAxisDirection(shape));
    _FeatCylinder<double> nominal(_GeoPoint<double>(through), axis, 0.0, 0.0);
    if (c.searchRadius)
        nominal.setSearchRadius(12000.0);

    const auto result = nominal.extract(*scan);

    const _FeatCylinder<double>& cylinder = asCylinder(result);
    const double degrees =
        std::acos(std::min(1.0, std::abs(cylinder.getDirection().dot(axis)))) * 180.0 / std::numbers::pi;
    EXPECT_LT(degrees, 0.1);
    const MathVector off = cylinder.getLocation().getCoordinates() - through;
    EXPECT_LT((off - off.dot(axis) * axis).length(), 25.0);
    EXPECT_NEAR(cylinder.getRadius(), kRadius, 10.0);
}

INSTANTIATE_TEST_SUITE_P(AnglesPosesAndGrids, ObliqueCylinder,
                         ::testing::Values(ObliqueCase{"Flat30", 30.0, false, 0.0, false},
                                           ObliqueCase{"TiltedFar30Shifted", 30.0, true, 37.0, false},
                                           ObliqueCase{"TiltedFar30Located", 30.0, true, 0.0, true},
                                           ObliqueCase{"TiltedFarMinus40Shifted", -40.0, true, 113.0, false}),
                         [](const ::testing::TestParamInfo<ObliqueCase>& info) { return info.param.name; });

struct CrossingCase {
    const char* name;
    double angleToLines; // degrees
    double radius;
    double coverage;     // degrees of the arc the scanners see
    int views = 1;       // scanners about the axis, each seeing its share of the coverage
    double length = 0.0; // of the nominal; with a search radius of 1.5 radii when above 0
    double pointSpacing = 60.0;
    double lineSpacing = 300.0;
};

void PrintTo(const CrossingCase& c, std::ostream* os) {
    *os << c.name;
}

class CylinderAtAnyCrossing : public ::testing::TestWithParam<CrossingCase> {};

// However obliquely the lines cross the axis, a cylinder they cover is measured within 25 um of its axis,
// 0.1 degree of its direction and 60 um of its radius: on a tilted part far from the origin, with
// scanner noise, outliers along the view axis and a reflection on one line; seen from one place or
// all round from several, and with a length that keeps only the lines crossing the axis near the
// location (at a few degrees, a narrow strip of lines nearly along the axis).
TEST_P(CylinderAtAnyCrossing, IsMeasuredWithinTheGoal) {
    const CrossingCase& c = GetParam();
    ScanOptions options;
    options.pose = makePose(14.0, -9.0, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = c.lineSpacing;
    options.noiseSigma = 8.0;
    options.noiseAlongWorldZ = true;
    options.outlierFraction = 0.003;
    options.outlierDistance = 1500.0;
    options.burstCount = 20;
    options.burstDistance = 300.0;
    options.seed = 23;
    const CylinderAcrossLines shape{c.radius, c.angleToLines, std::max(3.0 * c.radius, 15000.0),
                                    false,    c.coverage,     c.views};
    const auto scan = scanCylinder(shape, options);
    const MathVector through = options.pose.getTranslation();
    const MathVector axis = turned(options.pose, cylinderAxisDirection(shape));
    _FeatCylinder<double> nominal(_GeoPoint<double>(through), axis, c.radius, c.length);
    if (c.length > 0.0)
        nominal.setSearchRadius(1.5 * c.radius);

    const auto result = nominal.extract(*scan);

    const _FeatCylinder<double>& cylinder = asCylinder(result);
    const MathVector off = cylinder.getLocation().getCoordinates() - through;
    EXPECT_LT((off - off.dot(axis) * axis).length(), 25.0);
    const double degrees =
        std::acos(std::min(1.0, std::abs(cylinder.getDirection().dot(axis)))) * 180.0 / std::numbers::pi;
    EXPECT_LT(degrees, 0.1);
    EXPECT_NEAR(cylinder.getRadius(), c.radius, 60.0);
}

INSTANTIATE_TEST_SUITE_P(
    AnglesRadiiAndCoverage, CylinderAtAnyCrossing,
    ::testing::Values(
        CrossingCase{"AlongTheLines", 0.0, 8000.0, 150.0}, CrossingCase{"At2Degrees", 2.0, 4500.0, 120.0},
        CrossingCase{"At8Degrees", 8.0, 6000.0, 170.0}, CrossingCase{"At18DegreesSmall", 18.0, 3000.0, 175.0},
        CrossingCase{"At20Degrees", 20.0, 8000.0, 170.0},
        CrossingCase{"At22DegreesNarrowArc", 22.0, 5000.0, 90.0},
        CrossingCase{"At60Degrees", 60.0, 10000.0, 110.0}, CrossingCase{"Across", 90.0, 3000.0, 180.0},
        CrossingCase{"AllRoundAt5Degrees", 5.0, 6000.0, 360.0, 2},
        CrossingCase{"ThreeViewsAt40Degrees", 40.0, 20000.0, 300.0, 3},
        CrossingCase{"LengthAt5Degrees", 5.0, 8000.0, 150.0, 1, 40000.0},
        CrossingCase{"LengthAt10DegreesSmall", 10.0, 4000.0, 170.0, 1, 25000.0},
        CrossingCase{"LengthAt18DegreesAllRound", 18.0, 12000.0, 300.0, 2, 60000.0},
        CrossingCase{"LengthAt22Degrees", 22.0, 5000.0, 120.0, 1, 20000.0},
        CrossingCase{"LengthAt4DegreesNarrowStrip", 4.0, 10000.0, 170.0, 1, 40000.0, 50.0, 150.0}),
    [](const ::testing::TestParamInfo<CrossingCase>& info) { return info.param.name; });

struct UnfixedCase {
    const char* name;
    double angleToLines; // degrees
    double radius;
    bool plateBelow;
    double length; // of the nominal; with a search radius of 1.5 radii when above 0
    std::uint64_t seed;
};

void PrintTo(const UnfixedCase& c, std::ostream* os) {
    *os << c.name;
}

class CylinderNotFixedByItsPoints : public ::testing::TestWithParam<UnfixedCase> {};

// Where the profiles' circles never settle and the points leave the cylinder open (a plate beside it
// taken in, the few lines a length keeps running nearly along a thin cylinder that fits them as well,
// or showing so narrow an arc that they place the axis only to tens of micrometres), the user reads the
// cylinder's own error rather than an axis off by millimetres or by more than the kind's accuracy.
TEST_P(CylinderNotFixedByItsPoints, IsRefusedWithTheCylindersOwnError) {
    const UnfixedCase& c = GetParam();
    ScanOptions options;
    options.pose = makePose(14.0, -9.0, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = c.plateBelow ? 100.0 : 60.0;
    options.lineSpacing = c.plateBelow ? 400.0 : 300.0;
    options.noiseSigma = c.plateBelow ? 5.0 : 8.0;
    options.noiseAlongWorldZ = true;
    options.outlierFraction = c.plateBelow ? 0.0 : 0.003;
    options.outlierDistance = 1500.0;
    options.seed = c.seed;
    const CylinderAcrossLines shape{c.radius, c.angleToLines, c.plateBelow ? kHalfWidth : 15000.0,
                                    c.plateBelow, c.plateBelow ? 180.0 : 150.0};
    const auto scan = scanCylinder(shape, options);
    const MathVector axis = turned(options.pose, cylinderAxisDirection(shape));
    _FeatCylinder<double> nominal(_GeoPoint<double>(options.pose.getTranslation()), axis, c.radius, c.length);
    if (c.length > 0.0)
        nominal.setSearchRadius(1.5 * c.radius);

    test::expectFeatureErrorCopy(
        [&] { nominal.extract(*scan); },
        test::featureNotFoundText("Cylinder-fit: Unable to extract feature within max. iterations"));
}

INSTANTIATE_TEST_SUITE_P(
    Scans, CylinderNotFixedByItsPoints,
    ::testing::Values(UnfixedCase{"PlateBeside", 20.0, 5000.0, true, 0.0, 3},
                      UnfixedCase{"FewLinesAlongAThinCylinder", 3.0, 3000.0, false, 20000.0, 24},
                      UnfixedCase{"NarrowArcOfFewLines", 3.0, 3000.0, false, 20000.0, 25}),
    [](const ::testing::TestParamInfo<UnfixedCase>& info) { return info.param.name; });

struct NoProfileCase {
    const char* name;
    double angleToLines;
    double locationAlongAxis; // of the nominal, from the true axis point
    double length;            // of the nominal
    const char* text;
};

void PrintTo(const NoProfileCase& c, std::ostream* os) {
    *os << c.name;
}

class CylinderWithoutProfiles : public ::testing::TestWithParam<NoProfileCase> {};

// A nominal that no two scan lines cross near its location gives no axis; the user reads why, in the
// cylinder's own words.
TEST_P(CylinderWithoutProfiles, IsRefusedWithTheCylindersOwnError) {
    const NoProfileCase& c = GetParam();
    for (const MathMatrix& pose : {MathMatrix(), farTiltedPose()}) {
        const ScanOptions options = cylinderScanner(pose);
        const CylinderAcrossLines shape{kRadius, c.angleToLines, kHalfWidth, false};
        const auto scan = scanCylinder(shape, options);
        const MathVector axis = turned(pose, cylinderAxisDirection(shape));
        _FeatCylinder<double> nominal(_GeoPoint<double>(pose.getTranslation() + c.locationAlongAxis * axis),
                                      axis, kRadius, c.length);
        nominal.setSearchRadius(12000.0);

        test::expectFeatureErrorCopy([&] { nominal.extract(*scan); }, test::featureNotFoundText(c.text));
    }
}

constexpr const char* kNoLineNearLocation =
    "Cylinder-fit: No scan line crosses the axis within half the length of the location.";

INSTANTIATE_TEST_SUITE_P(
    Nominals, CylinderWithoutProfiles,
    ::testing::Values(NoProfileCase{"AxisAlongTheLines", 0.0, 0.0, 30000.0, kNoLineNearLocation},
                      NoProfileCase{"LocationBeyondTheScan", 90.0, 60000.0, 10000.0, kNoLineNearLocation},
                      // Lines 400 apart: one of them lies within 150 of the location.
                      NoProfileCase{"OneLineNearTheLocation", 90.0, 0.0, 300.0,
                                    "Cylinder-fit: Fewer than two scan lines cross the cylinder."}),
    [](const ::testing::TestParamInfo<NoProfileCase>& info) { return info.param.name; });

TEST(CylinderExtractionFailure, OneProfileGivesNoLineSpacing) {
    const ScanOptions options = cylinderScanner(farTiltedPose());
    auto scan = scanCylinder(CylinderAcrossLines{}, options);
    _ScanSurface<double>& surface = *scan->surfaces.front();
    for (std::size_t i = 1; i < surface.frames.size(); ++i)
        delete surface.frames[i];
    surface.frames.resize(1);

    test::expectFeatureErrorCopy([&] { _FeatCylinder<double>().extract(*scan); },
                                 "class ZELM::ERVException\n\tclass ZELM::EFeatException\n\t"
                                 "class ZELM::EFeatInsufficientData\n\t"
                                 "Cylinder-fit: Not enough data to compute line spacing.\n\t");
}

TEST(CylinderExtractionFailure, FlatPlateHasNoCylinder) {
    const ScanOptions options = cylinderScanner(farTiltedPose());
    const auto scan = testing_support::scanHeightField(
        kHalfWidth, [](double, double) -> std::optional<double> { return 0.0; }, options);

    test::expectFeatureErrorCopy(
        [&] { _FeatCylinder<double>().extract(*scan); },
        test::featureNotFoundText("Cylinder-fit: No cylinder feature found in scan data."));
}

} // namespace
} // namespace ZELM
