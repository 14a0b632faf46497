#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/geo_sphere.h"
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

// Small balls seen as shallow caps with the noise of a line scanner at its limit, tilted and far from the
// origin. The algebraic sphere alone shrinks the radius and moves the centre towards the cap here, by up
// to several times the spread of the least-squares sphere of the same surface points; the extraction must
// give that least-squares sphere.
struct ShallowCap {
    const char* name;
    double radius;
    double capDegrees;
    double sigma;
    double tiltX, tiltY;
    std::uint64_t seed;
    double outlierFraction = 0.0; // strays at 0.2-0.4 mm lie within the fit's band and are set aside
    double outlierDistanceMin = 0.0;
    double outlierDistance = 0.0;
    double dropoutLineFraction = 0.0;
};

void PrintTo(const ShallowCap& c, std::ostream* os) {
    *os << c.name;
}

// Solves a x = b for a symmetric positive definite 4 x 4 matrix, by elimination.
std::array<double, 4> solveNormal(std::array<std::array<double, 4>, 4> a, std::array<double, 4> b) {
    for (int col = 0; col < 4; ++col) {
        for (int row = col + 1; row < 4; ++row) {
            const double f = a[row][col] / a[col][col];
            for (int k = col; k < 4; ++k)
                a[row][k] -= f * a[col][k];
            b[row] -= f * b[col];
        }
    }
    std::array<double, 4> x{};
    for (int row = 3; row >= 0; --row) {
        double t = b[row];
        for (int k = row + 1; k < 4; ++k)
            t -= a[row][k] * x[k];
        x[row] = t / a[row][row];
    }
    return x;
}

// The yardstick: the sphere of least squared distances through the points within 0.1 mm of the true
// ball, by Gauss-Newton steps from the truth.
_GeoSphere<double> leastSquaresBall(const std::vector<MathVector>& scanned, const MathVector& centre,
                                    double radius) {
    std::vector<MathVector> surface;
    for (const MathVector& p : scanned)
        if (std::fabs((p - centre).length() - radius) < 100.0)
            surface.push_back(p);
    MathVector c = centre;
    double r = radius;
    for (int step = 0; step < 20; ++step) {
        std::array<std::array<double, 4>, 4> a{};
        std::array<double, 4> b{};
        for (const MathVector& p : surface) {
            const MathVector v = p - c;
            const double d = v.length();
            const double row[4] = {v.x / d, v.y / d, v.z / d, 1.0};
            for (int i = 0; i < 4; ++i) {
                for (int k = 0; k < 4; ++k)
                    a[i][k] += row[i] * row[k];
                b[i] += row[i] * (d - r);
            }
        }
        const std::array<double, 4> x = solveNormal(a, b);
        c = c + MathVector(x[0], x[1], x[2]);
        r += x[3];
    }
    return _GeoSphere<double>(_GeoPoint<double>(c), r);
}

// The sphere found is the least-squares sphere of the surface points: a few noise-tail points that the
// fit sets aside and the yardstick keeps move it by far less than a tenth of the noise. Both are within
// the goal of the truth.
void expectTheYardstickWithinGoal(const _FeatCommon<double>& result, const _ScanSet<double>& scan,
                                  const MathVector& truth, double radius, double sigma) {
    const auto& sphere = dynamic_cast<const _FeatSphere<double>&>(result);
    const _GeoSphere<double> yardstick =
        leastSquaresBall(testing_support::collectPoints(scan), truth, radius);
    EXPECT_LT(test::distanceBetween(sphere.getLocation(), yardstick.getCenter().getCoordinates()),
              0.1 * sigma);
    EXPECT_NEAR(sphere.getRadius(), yardstick.getRadius(), 0.1 * sigma);
    EXPECT_LT(test::distanceBetween(sphere.getLocation(), truth), 25.0);
    EXPECT_NEAR(sphere.getRadius(), radius, 25.0);
}

class ShallowNoisyCap : public ::testing::TestWithParam<ShallowCap> {};

TEST_P(ShallowNoisyCap, GivesTheLeastSquaresSphereOfItsPoints) {
    const ShallowCap& c = GetParam();
    ScanOptions options;
    options.pose = makePose(c.tiltX, c.tiltY, MathVector(412345.0, -256789.0, 323456.0));
    options.pointSpacing = 25.0;
    options.lineSpacing = 100.0;
    options.noiseSigma = c.sigma;
    options.noiseAlongWorldZ = true;
    options.seed = c.seed;
    options.outlierFraction = c.outlierFraction;
    options.outlierDistanceMin = c.outlierDistanceMin;
    options.outlierDistance = c.outlierDistance;
    options.dropoutLineFraction = c.dropoutLineFraction;
    options.dropoutLength = 600.0;
    const auto scan = scanSphereCap(SphereCap{c.radius, c.capDegrees}, options);
    const MathVector truth = options.pose.getTranslation();

    const auto result = _FeatSphere<double>().extract(*scan);

    expectTheYardstickWithinGoal(*result, *scan, truth, c.radius, c.sigma);
}

const ShallowCap kShallowCaps[] = {
    {"Ball3mmCap30", 3000.0, 30.0, 15.0, 10.0, -20.0, 1},
    {"Ball3mmCap35", 3000.0, 35.0, 12.0, -15.0, 30.0, 3},
    {"Ball3p7mmCap33WithOutliersAndDropouts", 3700.0, 33.0, 14.7, 35.0, 0.0, 10, 0.01, 0.0, 1500.0, 0.3},
    {"Ball3mmCap30WithNearSurfaceStrays", 3000.0, 30.0, 15.0, 10.0, -20.0, 8, 0.01, 200.0, 400.0, 0.0},
    {"Ball5mmCap30WithOutliersAndDropouts", 5000.0, 30.0, 15.0, -20.0, 15.0, 9, 0.01, 0.0, 1500.0, 0.3},
    {"Ball6p3mmCap30", 6300.0, 30.0, 15.0, 20.0, -35.0, 5},
    {"Ball8mmCap30", 8000.0, 30.0, 10.0, 0.0, 40.0, 7},
};

INSTANTIATE_TEST_SUITE_P(Table, ShallowNoisyCap, ::testing::ValuesIn(kShallowCaps),
                         [](const auto& info) { return std::string(info.param.name); });

// Small balls seen as shallow caps by sparse lines at the scanner's noise limit, tilted and far from the
// origin: their points leave the centre of even the least-squares sphere uncertain by more than its
// accuracy, so the extraction refuses them rather than read a centre the data cannot hold. With a
// reflection on one line (a burst of samples off the ball), the same small caps are measured where the
// points about the sphere hold its centre: the burst is no noise of theirs.
struct Burst {
    int count = 0;
    double at = 0.5;
    double distance = 0.0;
};

struct SparseCap {
    const char* name;
    double radius;
    double capDegrees;
    double pointSpacing, lineSpacing, sigma;
    double tiltX, tiltY;
    std::uint64_t seed;
    double lineAngleDegrees = 0.0;
    Burst burst;
    double dropoutLineFraction = 0.0;
};

void PrintTo(const SparseCap& c, std::ostream* os) {
    *os << c.name;
}

ScanOptions sparseScanner(const SparseCap& c) {
    ScanOptions options;
    options.pose = makePose(c.tiltX, c.tiltY, MathVector(-387654.0, 298765.0, 254321.0));
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = c.lineSpacing;
    options.noiseSigma = c.sigma;
    options.noiseAlongWorldZ = true;
    options.seed = c.seed;
    options.lineAngleDegrees = c.lineAngleDegrees;
    options.burstCount = c.burst.count;
    options.burstAt = c.burst.at;
    options.burstDistance = c.burst.distance;
    options.dropoutLineFraction = c.dropoutLineFraction;
    options.dropoutLength = 1000.0;
    return options;
}

class SparseShallowCap : public ::testing::TestWithParam<SparseCap> {};

TEST_P(SparseShallowCap, IsRefused) {
    const SparseCap& c = GetParam();
    const auto scan = scanSphereCap(SphereCap{c.radius, c.capDegrees}, sparseScanner(c));

    test::expectFeatureErrorCopy([&] { _FeatSphere<double>().extract(*scan); },
                                 test::featureNotFoundText("Sphere-fit: Unable to extract feature"));
}

const SparseCap kSparseCaps[] = {
    {"Ball3mmCap30", 3000.0, 30.0, 140.0, 400.0, 15.0, 30.0, 10.0, 1, 0.0, {}, 0.0},
    {"Ball4p9mmCap32", 4900.0, 32.0, 150.0, 420.0, 14.0, -25.0, 20.0, 2, 0.0, {}, 0.0},
    {"Ball3p5mmCap35", 3500.0, 35.0, 120.0, 600.0, 15.0, 10.0, -35.0, 3, 0.0, {}, 0.0},
    // A reflection the fit keeps drags it by 50 um to more than a tenth of a millimetre: the points about
    // it show little of that, the pull shows all of it.
    {"Ball3mmCap37Dragged", 3000.0, 37.0, 119.0, 371.0, 11.6, -13.3, 23.6, 41787, 9.9, {8, 0.70, 785.0}, 0.2},
    {"Ball3mmCap41Dragged", 3005.4, 40.8, 109.2, 771.1, 3.7, -16.8, 28.1, 253, 0.8, {5, 0.21, 610.3}, 0.0},
    {"Ball3p2mmCap40Dragged", 3206.5, 39.8, 128.2, 714.8, 5.3, 37.7, -28.6, 338, 50.2, {6, 0.43, 314.7}, 0.0},
};

INSTANTIATE_TEST_SUITE_P(Table, SparseShallowCap, ::testing::ValuesIn(kSparseCaps),
                         [](const auto& info) { return std::string(info.param.name); });

class SparseCapWithBurst : public ::testing::TestWithParam<SparseCap> {};

TEST_P(SparseCapWithBurst, GivesTheLeastSquaresSphereOfItsSurfacePoints) {
    const SparseCap& c = GetParam();
    const ScanOptions options = sparseScanner(c);
    const auto scan = scanSphereCap(SphereCap{c.radius, c.capDegrees}, options);
    const MathVector truth = options.pose.getTranslation();

    const auto result = _FeatSphere<double>().extract(*scan);

    expectTheYardstickWithinGoal(*result, *scan, truth, c.radius, c.sigma);
}

const SparseCap kSparseCapsWithBurst[] = {
    {"Ball3mmCap34LowNoise", 3000.0, 34.0, 132.0, 226.0, 2.5, 21.8, 18.1, 41782, 33.6, {5, 0.23, 513.0}, 0.0},
    {"Ball3p7mmCap37LowNoise", 3686.3, 37.0, 94.1, 795.2, 3.5, 8.5, -25.4, 142, 21.1, {5, 0.40, 694.2}, 0.0},
    {"Ball3p7mmCap44", 3726.2, 43.8, 137.6, 716.0, 4.0, 11.3, -15.3, 8, 27.8, {7, 0.55, 549.5}, 0.0},
    {"Ball3p3mmCap38Noisy", 3280.8, 38.4, 76.8, 602.9, 10.0, 8.3, -17.0, 12, 10.0, {7, 0.31, 527.9}, 0.0},
    {"Ball3p6mmCap39Noisy", 3600.0, 39.0, 73.0, 630.0, 11.2, -0.1, -15.8, 42042, 6.4, {7, 0.74, 375.0}, 0.0},
};

INSTANTIATE_TEST_SUITE_P(Table, SparseCapWithBurst, ::testing::ValuesIn(kSparseCapsWithBurst),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ZELM
