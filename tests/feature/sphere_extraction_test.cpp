#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <typeinfo>
#include <vector>

#include "core/scan_set.h"
#include "feature/feat_sphere.h"
#include "fit/feat_scan_point.h"
#include "fit/feat_threshold.h"
#include "fit/robust_fit.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM {
namespace {

using testing_support::farTiltedPose;
using testing_support::makePose;
using testing_support::ScanOptions;
using testing_support::scanSphereCap;
using testing_support::SphereCap;

constexpr double kBallRadius = 12700.0;

// A 12.7 mm ball seen by a line scanner: lines 0.5 mm apart, far from the origin and tilted.
ScanOptions lineScanner(const MathMatrix& pose) {
    ScanOptions options;
    options.pose = pose;
    options.lineSpacing = 500.0;
    options.pointSpacing = 100.0;
    return options;
}

std::size_t pointCount(const _ScanSet<double>& set) {
    return testing_support::collectPoints(set).size();
}

// The extraction takes the fit's first sums while it copies the scan; the result must be exactly that of
// the fit over a plain copy, on two surfaces of a noisy cap with outliers.
TEST(SphereExtraction, SumsTakenWhileCopyingGiveExactlyThePlainFit) {
    ScanOptions options = lineScanner(farTiltedPose());
    options.noiseSigma = 10.0;
    options.outlierFraction = 0.02;
    options.outlierDistance = 2000.0;
    const auto scan = scanSphereCap(SphereCap{kBallRadius, 60.0}, options);
    const auto second = scanSphereCap(SphereCap{kBallRadius, 45.0}, options);
    scan->surfaces.push_back(second->surfaces.front());
    second->surfaces.clear();

    _FeatSphere<double> nominal;
    const auto result = nominal.extract(*scan);
    const auto& sphere = dynamic_cast<const _FeatSphere<double>&>(*result);

    const std::unique_ptr<_ScanSet<double>> copy(_makeFeatScanSet(*scan, 100));
    _GeoSphere<double> plain;
    MathStat<double> statistics;
    _robustFit(*copy, plain, statistics, 1, FeatSystemSphereFitThreshold::instance()->getValue());
    EXPECT_EQ(sphere.getLocation().getCoordinates(), plain.getCenter().getCoordinates());
    EXPECT_EQ(sphere.getRadius(), plain.getRadius());
    const MathStat<double>& taken = sphere.getAxisStatistics(0);
    EXPECT_EQ(taken.getSampleSize(), statistics.getSampleSize());
    EXPECT_EQ(taken.getMaxValue(), statistics.getMaxValue());
    EXPECT_EQ(taken.getMinValue(), statistics.getMinValue());
    EXPECT_EQ(taken.getAverageError(), statistics.getAverageError());
    EXPECT_EQ(taken.getOneSigmaError(), statistics.getOneSigmaError());
    EXPECT_EQ(taken.getMaxError(), statistics.getMaxError());
}

TEST(SphereExtraction, ExactCapGivesTheBallWithinANanometre) {
    const MathMatrix pose = farTiltedPose();
    const auto scan = scanSphereCap(SphereCap{kBallRadius, 60.0}, lineScanner(pose));
    const std::vector<MathVector> before = testing_support::collectPoints(*scan);
    _FeatSphere<double> nominal;
    nominal.setOrientation(MathVector(1.0, 0.0, 0.0));

    const auto result = nominal.extract(*scan);

    const auto& sphere = dynamic_cast<const _FeatSphere<double>&>(*result);
    EXPECT_LT(test::distanceBetween(sphere.getLocation(), pose.getTranslation()), 1e-3);
    EXPECT_NEAR(sphere.getRadius(), kBallRadius, 1e-3);
    EXPECT_EQ(sphere.getOrientation(), MathVector(0.0, 0.0, 1.0));
    EXPECT_EQ(sphere.getSearchRadius(), 0.0);
    ASSERT_EQ(sphere.getAxisStatisticsList().size(), 1u);
    const MathStat<double>& statistics = sphere.getAxisStatistics(0);
    EXPECT_EQ(statistics.getSampleSize(), before.size());
    // The mean value is the radius of the fit before the last, which on an exact cap differs only by
    // rounding.
    EXPECT_NEAR(statistics.getMeanValue(), sphere.getRadius(), 1e-6);
    EXPECT_LT(statistics.getMaxError(), 1e-3);
    EXPECT_EQ(nominal.getIntermediateResult().size(), 0u);
    EXPECT_EQ(testing_support::collectPoints(*scan), before);
}

TEST(SphereExtraction, NoisyCapWithOutliersStaysWithinTwoMicrometres) {
    ScanOptions options = lineScanner(farTiltedPose());
    options.noiseSigma = 10.0;
    options.outlierFraction = 0.01;
    options.outlierDistance = 2000.0;
    options.seed = 7;
    const auto scan = scanSphereCap(SphereCap{kBallRadius, 60.0}, options);

    const auto result = _FeatSphere<double>().extract(*scan);

    const auto& sphere = dynamic_cast<const _FeatSphere<double>&>(*result);
    // 10 um noise over about 7600 points of a 60 degree cap: the fit's spread is a fraction of a micrometre.
    EXPECT_LT(test::distanceBetween(sphere.getLocation(), options.pose.getTranslation()), 2.0);
    EXPECT_NEAR(sphere.getRadius(), kBallRadius, 2.0);
    const MathStat<double>& statistics = sphere.getAxisStatistics(0);
    EXPECT_LT(statistics.getSampleSize(), pointCount(*scan) * 99 / 100 + 1); // the outliers are out
    EXPECT_LT(statistics.getMaxError(), 100.0);
    // The noise runs along the view axis; its radial part over a 60 degree cap has the spread
    // 10 * sqrt(1 - 0.75 / 2) = 7.9 um.
    EXPECT_NEAR(statistics.getOneSigmaError(), 7.9, 0.8);
}

// Two balls in one scan set: the search sphere decides which one is measured.
TEST(SphereExtraction, SearchRadiusKeepsOnlyThePointsOfTheSearchSphere) {
    const MathMatrix pose = farTiltedPose();
    const MathMatrix otherPose = makePose(20.0, -35.0, pose.getTranslation() + MathVector(60000.0, 0.0, 0.0));
    auto scan = scanSphereCap(SphereCap{kBallRadius, 60.0}, lineScanner(pose));
    const std::size_t targetPoints = pointCount(*scan);
    auto other = scanSphereCap(SphereCap{9000.0, 60.0}, lineScanner(otherPose));
    scan->surfaces.push_back(other->surfaces.front());
    other->surfaces.clear();
    _FeatSphere<double> nominal;
    nominal.setLocation(_GeoPoint<double>(pose.getTranslation() + MathVector(500.0, -300.0, 200.0)));
    nominal.setSearchRadius(15000.0);

    const auto result = nominal.extract(*scan);

    const auto& sphere = dynamic_cast<const _FeatSphere<double>&>(*result);
    EXPECT_LT(test::distanceBetween(sphere.getLocation(), pose.getTranslation()), 1e-3);
    EXPECT_NEAR(sphere.getRadius(), kBallRadius, 1e-3);
    EXPECT_EQ(sphere.getSearchRadius(), 0.0);
    EXPECT_EQ(sphere.getAxisStatistics(0).getSampleSize(), targetPoints);
}

// Points in one plane leave the sphere's normal equations singular.
TEST(SphereExtraction, FlatRingInThePlaneZZeroIsNotASphere) {
    ScanOptions options = lineScanner(MathMatrix());
    const auto ring =
        testing_support::scanPlateWithHole(testing_support::PlateWithHole{8000.0, 5000.0}, options);

    test::expectFeatureErrorCopy([&] { _FeatSphere<double>().extract(*ring); },
                                 test::featureNotFoundText("Sphere-fit: Unable to extract feature"));
}

} // namespace
} // namespace ZELM
