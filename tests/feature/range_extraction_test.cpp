#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "core/geo_direction.h"
#include "core/geo_line.h"
#include "core/scan_set.h"
#include "feature/feat_line_range.h"
#include "feature/feat_min_range.h"
#include "tests/feature/expect_error.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/height_field_scan.h"
#include "tests/support/synthetic_panels.h"

namespace ZELM {
namespace {

using testing_support::Bump;
using testing_support::bumpHeight;
using testing_support::farTiltedPose;
using testing_support::HeightField;
using testing_support::makePose;
using testing_support::Plate;
using testing_support::scanBump;
using testing_support::scanHeightField;
using testing_support::ScanOptions;
using testing_support::scanPlate;

constexpr double kHalfWidth = 10000.0;

ScanOptions scanner(const MathMatrix& pose, double lineSpacing) {
    ScanOptions options;
    options.pose = pose;
    options.pointSpacing = 100.0;
    options.lineSpacing = lineSpacing;
    return options;
}

MathVector rotated(const MathMatrix& pose, const MathVector& v) {
    return _transformDirection(pose, v);
}

// A pose that only moves the part: equal heights stay exactly equal along z.
MathMatrix shiftedPose() {
    return makePose(0.0, 0.0, MathVector(2.0e5, -3.0e5, 5.0e5));
}

// One grid point raised by the given height.
HeightField withSpike(const HeightField& base, double spikeX, double spikeY, double height) {
    return [=](double x, double y) -> std::optional<double> {
        const std::optional<double> z = base(x, y);
        if (z && x == spikeX && y == spikeY)
            return *z + height;
        return z;
    };
}

// A ridge along y: every line has its apex, at the same height, at x = 0.
HeightField ridge() {
    const HeightField bump = bumpHeight(Bump{});
    return [bump](double x, double) { return bump(x, 0.0); };
}

std::unique_ptr<_FeatCommon<double>> extractMinRange(const _ScanSet<double>& scan, const MathMatrix& pose,
                                                     double searchRadius = 0.0,
                                                     const MathVector& centre = MathVector(0.0, 0.0, 0.0)) {
    _FeatMinRange<double> nominal(pose.apply(centre), rotated(pose, MathVector(0.0, 0.0, 1.0)));
    nominal.setSearchRadius(searchRadius);
    auto result = nominal.extract(scan);
    EXPECT_EQ(nominal.getIntermediateResult().size(), 0u);
    return result;
}

TEST(MinRange, BumpApexAlongTheDirection) {
    const ScanOptions options = scanner(farTiltedPose(), 200.0);
    const auto scan = scanBump(Bump{}, options);

    const auto result = extractMinRange(*scan, options.pose);

    EXPECT_LT(test::distanceBetween(result->getLocation(), options.pose.apply(MathVector(0.0, 0.0, 2000.0))),
              1e-6);
    EXPECT_NEAR(result->getOrientation().dot(rotated(options.pose, MathVector(0.0, 0.0, 1.0))), 1.0, 1e-12);
    EXPECT_TRUE(result->getAxisStatisticsList().empty());
}

// Several lines: the spike, a short excursion of one line, is set aside before the line's extreme.
TEST(MinRange, ASpikeOnOneOfSeveralLinesIsRemoved) {
    const ScanOptions options = scanner(farTiltedPose(), 200.0);
    const auto scan =
        scanHeightField(kHalfWidth, withSpike(bumpHeight(Bump{}), 8000.0, 0.0, 5000.0), options);

    const auto result = extractMinRange(*scan, options.pose);

    EXPECT_LT(test::distanceBetween(result->getLocation(), options.pose.apply(MathVector(0.0, 0.0, 2000.0))),
              1e-6);
}

// One line is taken as it is: the spike wins.
TEST(MinRange, OneLineKeepsItsSpike) {
    const ScanOptions options = scanner(farTiltedPose(), 3.0 * kHalfWidth); // one frame, at y = -10 mm
    const auto scan = scanHeightField(kHalfWidth, withSpike(ridge(), 8000.0, -kHalfWidth, 5000.0), options);

    const auto result = extractMinRange(*scan, options.pose);

    EXPECT_LT(test::distanceBetween(result->getLocation(),
                                    options.pose.apply(MathVector(8000.0, -kHalfWidth, 5000.0))),
              1e-6);
}

// Every line of the ridge peaks at the same height: the earliest line's apex is the result.
TEST(MinRange, ATieGoesToTheEarlierLine) {
    const ScanOptions options = scanner(shiftedPose(), 200.0);
    const auto scan = scanHeightField(kHalfWidth, ridge(), options);

    const auto result = extractMinRange(*scan, options.pose);

    EXPECT_EQ(result->getLocation().getCoordinates(),
              options.pose.apply(MathVector(0.0, -kHalfWidth, 2000.0)));
}

// A lower bump beside the high one: the search sphere about it keeps the high one out.
TEST(MinRange, TheSearchSphereKeepsOnlyItsInside) {
    const ScanOptions options = scanner(farTiltedPose(), 200.0);
    const HeightField high = bumpHeight(Bump{kHalfWidth, 2000.0, 3000.0, -4000.0});
    const HeightField low = bumpHeight(Bump{kHalfWidth, 1000.0, 2500.0, 5000.0});
    const auto scan = scanHeightField(
        kHalfWidth, [&](double x, double y) { return std::max(*high(x, y), *low(x, y)); }, options);

    const auto result = extractMinRange(*scan, options.pose, 3000.0, MathVector(5000.0, 0.0, 0.0));

    EXPECT_LT(
        test::distanceBetween(result->getLocation(), options.pose.apply(MathVector(5000.0, 0.0, 1000.0))),
        1e-6);
}

// No point inside the sphere: the not-found error reaches the caller as itself.
TEST(MinRange, NoPointInsideTheSphereIsNotFound) {
    const ScanOptions options = scanner(farTiltedPose(), 200.0);
    const auto scan = scanBump(Bump{}, options);

    test::expectSameError(
        [&] { extractMinRange(*scan, options.pose, 3000.0, MathVector(0.0, 0.0, 20000.0)); },
        test::raises<EFeatFeatureNotFound>("MinRange: Extreme point not found within selected volume."));
}

// The plate scanner for the line range: the noise gives every straight line a plane, so the line
// spacing (200) is measured and the base tolerance is half of it, 100.
ScanOptions noisyPlateScanner() {
    ScanOptions options = scanner(farTiltedPose(), 200.0);
    options.noiseSigma = 5.0;
    options.seed = 11;
    return options;
}

// The nominal line through the part point along the plate normal.
_FeatLineRange<double> lineRangeThrough(const MathMatrix& pose, const MathVector& partPoint,
                                        const MathVector& partDirection = MathVector(0.0, 0.0, 1.0)) {
    const _GeoPoint<double> point(pose.apply(partPoint));
    return _FeatLineRange<double>(point, _GeoLine<double>(point, rotated(pose, partDirection)));
}

struct CrossingCase {
    const char* name;
    MathVector through; // part coordinates of the line's crossing with the plate
};

// 40 from the grid point (1000, 0): found in the first pass. At a cell centre the nearest points are
// 112 away: found in the second pass (tolerance 120). 290 beyond the plate's edge: found in the seventh.
const CrossingCase kCrossingCases[] = {
    {"FirstPass", {1040.0, 0.0, 0.0}},
    {"SecondPass", {1050.0, 100.0, 0.0}},
    {"SeventhPass", {kHalfWidth + 290.0, 0.0, 0.0}},
};

class LineRangeCrossing : public ::testing::TestWithParam<CrossingCase> {};

TEST_P(LineRangeCrossing, GivesWhereTheLineMeetsThePlate) {
    const ScanOptions options = noisyPlateScanner();
    const auto scan = scanPlate(Plate{kHalfWidth}, options);
    _FeatLineRange<double> nominal = lineRangeThrough(options.pose, GetParam().through);

    const auto result = nominal.extract(*scan);

    // The candidate's noise moves its projection along the line.
    EXPECT_LT(test::distanceBetween(result->getLocation(), options.pose.apply(GetParam().through)), 30.0);
    const auto& range = dynamic_cast<const _FeatLineRange<double>&>(*result);
    EXPECT_EQ(range.getLine().getDirection(), nominal.getLine().getDirection());
    EXPECT_NEAR(result->getOrientation().dot(nominal.getLine().getDirection()), 1.0, 1e-12);
    const MathVector fromLine = result->getLocation() - nominal.getLine().getPoint();
    EXPECT_LT(fromLine.cross(nominal.getLine().getDirection()).length(), 1e-6);
    EXPECT_TRUE(result->getAxisStatisticsList().empty());
}

INSTANTIATE_TEST_SUITE_P(Passes, LineRangeCrossing, ::testing::ValuesIn(kCrossingCases),
                         [](const ::testing::TestParamInfo<CrossingCase>& info) { return info.param.name; });

// 300 beyond the edge is more than 2.985984 base tolerances from every point.
TEST(LineRange, NoPointWithinTheLastToleranceIsNotFound) {
    const ScanOptions options = noisyPlateScanner();
    const auto scan = scanPlate(Plate{kHalfWidth}, options);
    _FeatLineRange<double> nominal = lineRangeThrough(options.pose, MathVector(kHalfWidth + 300.0, 0.0, 0.0));

    test::expectSameError(
        [&] { nominal.extract(*scan); },
        [] { throw EFeatException(EFeatFeatureNotFound("LineRange: No intersection point found.")); });
}

// The location sits on the first candidate, 40 off the line: no candidate is nearer the line than the
// location is to the first one, yet the nearest candidate is the answer, not the origin's projection.
TEST(LineRange, ALocationOffTheLineStillGivesTheNearestCandidate) {
    const ScanOptions options = noisyPlateScanner();
    const auto scan = scanPlate(Plate{kHalfWidth}, options);
    _FeatLineRange<double> nominal = lineRangeThrough(options.pose, MathVector(1040.0, 0.0, 0.0));
    nominal.setLocation(_GeoPoint<double>(options.pose.apply(MathVector(1000.0, 0.0, 0.0))));

    const auto result = nominal.extract(*scan);

    EXPECT_LT(test::distanceBetween(result->getLocation(), options.pose.apply(MathVector(1040.0, 0.0, 0.0))),
              30.0);
}

struct BandCase {
    const char* name;
    double locationX;
};

// A line along x at half the bump's height meets it at x = -3000 and x = +3000; the band about the
// location keeps one crossing.
const BandCase kBandCases[] = {{"Left", -3000.0}, {"Right", 3000.0}};

class LineRangeBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(LineRangeBand, PicksTheCrossingNearTheLocation) {
    ScanOptions options = noisyPlateScanner();
    const auto scan = scanBump(Bump{}, options);
    const MathVector crossing(GetParam().locationX, 0.0, 1000.0);
    _FeatLineRange<double> nominal = lineRangeThrough(options.pose, crossing, MathVector(1.0, 0.0, 0.0));
    nominal.setSearchRadius(1000.0);

    const auto result = nominal.extract(*scan);

    // Near the crossing the bump falls 0.52 per unit: the noise of the nearest point moves it 10 along x.
    EXPECT_LT(test::distanceBetween(result->getLocation(), options.pose.apply(crossing)), 60.0);
}

INSTANTIATE_TEST_SUITE_P(Crossings, LineRangeBand, ::testing::ValuesIn(kBandCases),
                         [](const ::testing::TestParamInfo<BandCase>& info) { return info.param.name; });

} // namespace
} // namespace ZELM
