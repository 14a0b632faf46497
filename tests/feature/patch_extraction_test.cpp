#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "core/geo_direction.h"
#include "core/geo_point.h"
#include "core/scan_set.h"
#include "feature/feat_patch.h"
#include "tests/feature/expect_error.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/synthetic_panels.h"

namespace ZELM {
namespace {

using testing_support::farTiltedPose;
using testing_support::Plate;
using testing_support::ScanOptions;
using testing_support::scanPlate;

constexpr double kHalfWidth = 10000.0;

// The noise gives a single straight line a plane of its own: the scan plane.
ScanOptions plateScanner(double lineSpacing) {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.pointSpacing = 100.0;
    options.lineSpacing = lineSpacing;
    options.noiseSigma = 5.0;
    options.seed = 3;
    return options;
}

MathVector unit(MathVector v) {
    return v.normalize();
}

MathVector rotated(const MathMatrix& pose, const MathVector& v) {
    return _transformDirection(pose, v);
}

// The part coordinates of a scan position.
MathVector inPart(const MathMatrix& pose, const _GeoPoint<double>& p) {
    return pose.inverse().apply(p.getCoordinates());
}

// Every success publishes one point, the result location, on the nominal record.
void expectOnePublishedPoint(const _FeatPatch<double>& nominal, const _FeatCommon<double>& result) {
    ASSERT_EQ(nominal.getIntermediateResult().size(), 1u);
    const auto& published = dynamic_cast<const _GeoPoint<double>&>(*nominal.getIntermediateResult().at(0));
    EXPECT_EQ(published.getCoordinates(), result.getLocation().getCoordinates());
    EXPECT_EQ(result.getIntermediateResult().size(), 0u);
}

struct NominalCase {
    const char* name;
    double searchRadius;
    double deviationLimit;
    MathVector location; // part coordinates
    MathVector orientation;
};

// The nominal axis leans 10 degrees off the plate normal, so where it pierces the plate is not the
// foot of the location; it points up or down, and the result normal follows it.
const NominalCase kNominalCases[] = {
    {"RadiusUp", 3000.0, 0.0, {1000.0, 2000.0, 3000.0}, {0.1, -0.15, 1.0}},
    {"RadiusDown", 3000.0, 0.0, {1000.0, 2000.0, 3000.0}, {-0.1, 0.15, -1.0}},
    {"LimitOnlyUp", 0.0, 1000.0, {-1500.0, 500.0, 300.0}, {0.15, 0.1, 1.0}},
    {"LimitOnlyDown", 0.0, 1000.0, {-1500.0, 500.0, 300.0}, {-0.15, -0.1, -1.0}},
};

class PatchNominal : public ::testing::TestWithParam<NominalCase> {};

TEST_P(PatchNominal, PointWhereTheAxisPiercesThePlateNormalOnTheNominalSide) {
    const NominalCase& c = GetParam();
    const ScanOptions options = plateScanner(500.0);
    const auto scan = scanPlate(Plate{kHalfWidth}, options);
    const MathVector axis = unit(c.orientation);
    _FeatPatch<double> nominal(options.pose.apply(c.location), rotated(options.pose, axis));
    nominal.setSearchRadius(c.searchRadius);
    nominal.setRefSurfaceDeviationLimit(c.deviationLimit);

    const auto result = nominal.extract(*scan);

    const MathVector pierce = c.location - (c.location.z / axis.z) * axis;
    EXPECT_LT(test::distanceBetween(result->getLocation(), options.pose.apply(pierce)), 5.0);
    const MathVector up = rotated(options.pose, MathVector(0.0, 0.0, 1.0));
    EXPECT_NEAR(result->getOrientation().dot(up), axis.z > 0 ? 1.0 : -1.0, 1e-5);
    EXPECT_GT(result->getAxisStatistics(0).getSampleSize(), 100u);
    EXPECT_EQ(result->getSearchRadius(), 0.0);
    EXPECT_EQ(result->getRefSurfaceDeviationLimit(), 0.0);
    expectOnePublishedPoint(nominal, *result);
}

INSTANTIATE_TEST_SUITE_P(Regions, PatchNominal, ::testing::ValuesIn(kNominalCases),
                         [](const ::testing::TestParamInfo<NominalCase>& info) { return info.param.name; });

// Without nominal settings the fitted plane itself: a point on the plate and the plate normal.
TEST(PatchFree, SeveralLinesGiveTheFittedPlane) {
    const ScanOptions options = plateScanner(500.0);
    const auto scan = scanPlate(Plate{kHalfWidth}, options);
    _FeatPatch<double> nominal;

    const auto result = nominal.extract(*scan);

    EXPECT_NEAR(inPart(options.pose, result->getLocation()).z, 0.0, 1.0);
    EXPECT_NEAR(std::abs(result->getOrientation().dot(rotated(options.pose, MathVector(0.0, 0.0, 1.0)))), 1.0,
                1e-5);
    expectOnePublishedPoint(nominal, *result);
}

// Two surfaces of one frame each are not a single line: the plane runs through both lines, so its point
// lies midway between them rather than on one of them.
TEST(PatchFree, TwoOneFrameSurfacesAreFittedAsOnePlane) {
    const ScanOptions options = plateScanner(2.0 * kHalfWidth); // frames at y = -10 mm and +10 mm
    const auto scan = scanPlate(Plate{kHalfWidth}, options);
    _ScanSurface<double>& first = *scan->surfaces.front();
    ASSERT_EQ(first.size(), 2);
    auto second = std::make_unique<_ScanSurface<double>>(1);
    second->frames.push_back(first.frames.back());
    first.frames.pop_back();
    second->complete = 1;
    scan->surfaces.push_back(second.release());

    const auto result = _FeatPatch<double>().extract(*scan);

    const MathVector location = inPart(options.pose, result->getLocation());
    EXPECT_NEAR(location.y, 0.0, 50.0);
    EXPECT_NEAR(location.z, 0.0, 1.0);
    EXPECT_NEAR(std::abs(result->getOrientation().dot(rotated(options.pose, MathVector(0.0, 0.0, 1.0)))), 1.0,
                1e-4);
}

// One line without nominal settings: the scan point across the line from the plane's point, the normal in
// the scan plane across the line.
TEST(PatchFree, OneLineGivesTheInPlaneNormal) {
    const ScanOptions options = plateScanner(3.0 * kHalfWidth);
    const auto scan = scanPlate(Plate{kHalfWidth}, options);
    _FeatPatch<double> nominal;

    const auto result = nominal.extract(*scan);

    const MathVector location = inPart(options.pose, result->getLocation());
    EXPECT_NEAR(location.x, 0.0, 100.0); // the line's middle, to a point spacing
    EXPECT_NEAR(location.y, -kHalfWidth, 1e-6);
    EXPECT_NEAR(std::abs(result->getOrientation().dot(rotated(options.pose, MathVector(0.0, 0.0, 1.0)))), 1.0,
                1e-5);
    expectOnePublishedPoint(nominal, *result);
}

struct AngleCase {
    std::string name;
    MathVector orientation; // part coordinates: the line runs along x, the scan plane's normal is y
    bool passes;
};

MathVector atAngleToScanPlaneNormal(double degrees) {
    const double a = degrees * std::numbers::pi / 180.0;
    return {0.0, std::cos(a), std::sin(a)};
}

MathVector atAngleToLine(double degrees) {
    const double b = degrees * std::numbers::pi / 180.0;
    return {std::cos(b), 0.0, std::sin(b)};
}

// The fitted normal and line have no sign: an orientation near either sense is refused.
const AngleCase kAngleCases[] = {
    {"Normal19_9", atAngleToScanPlaneNormal(19.9), false},
    {"Normal20_1", atAngleToScanPlaneNormal(20.1), true},
    {"Normal159_9", atAngleToScanPlaneNormal(159.9), true},
    {"Normal160_1", atAngleToScanPlaneNormal(160.1), false},
    {"Normal180", atAngleToScanPlaneNormal(180.0), false},
    {"Line44_9", atAngleToLine(44.9), false},
    {"Line45_1", atAngleToLine(45.1), true},
    {"Line134_9", atAngleToLine(134.9), true},
    {"Line135_1", atAngleToLine(135.1), false},
};

class PatchOneLineNominal : public ::testing::TestWithParam<AngleCase> {};

TEST_P(PatchOneLineNominal, TakesTheScanPointOnTheAxisAndTheNominalNormal) {
    const AngleCase& c = GetParam();
    const ScanOptions options = plateScanner(3.0 * kHalfWidth); // one frame, at y = -10 mm
    const auto scan = scanPlate(Plate{kHalfWidth}, options);
    const MathVector onLine(1200.0, -kHalfWidth, 0.0);
    const MathVector orientation = rotated(options.pose, c.orientation);
    _FeatPatch<double> nominal(options.pose.apply(onLine), orientation);
    nominal.setSearchRadius(50000.0);

    if (!c.passes) {
        test::expectSameError([&] { nominal.extract(*scan); },
                              [] {
                                  throw EFeatException(EFeatFeatureNotFound(
                                      "Patch: Unable to extract Patch with nominal settings"));
                              });
        EXPECT_EQ(nominal.getIntermediateResult().size(), 0u);
        return;
    }
    const auto result = nominal.extract(*scan);

    EXPECT_LT(test::distanceBetween(result->getLocation(), options.pose.apply(onLine)), 30.0);
    EXPECT_NEAR(result->getOrientation().dot(orientation), 1.0, 1e-12);
    EXPECT_GT(result->getAxisStatistics(0).getSampleSize(), 100u);
    expectOnePublishedPoint(nominal, *result);
}

INSTANTIATE_TEST_SUITE_P(Angles, PatchOneLineNominal, ::testing::ValuesIn(kAngleCases),
                         [](const ::testing::TestParamInfo<AngleCase>& info) { return info.param.name; });

} // namespace
} // namespace ZELM
