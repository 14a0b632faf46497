#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "core/geo_functions.h"
#include "core/scan_set.h"
#include "feature/feat_hole.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_threshold.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/point_list_scan.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM {
namespace {

using testing_support::farTiltedPose;
using testing_support::PlateWithHole;
using testing_support::ScanOptions;
using testing_support::scanPlateWithHole;

constexpr double kPointSpacing = 50.0;
// The grid starts at minus the half width; an odd half width keeps grid points off the rim, which a
// round one would hit exactly (3-4-5 triangles), making the circle fits look exact.
constexpr double kOffGridHalfWidth = 15013.7;

ScanOptions plateScanner() {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = 200.0;
    options.pointSpacing = kPointSpacing;
    return options;
}

MathVector plateNormal(const MathMatrix& pose) {
    return pose.apply(MathVector(0.0, 0.0, 1.0)) - pose.getTranslation();
}

const _FeatHole<double>& asHole(const std::unique_ptr<_FeatCommon<double>>& record) {
    return dynamic_cast<const _FeatHole<double>&>(*record);
}

struct HoleCase {
    const char* name;
    double radius;
    int fitOption;
    int surfaces; // the verification commands merge the first surface of every scan set into one set
    // Every boundary point lies between the rim and one point spacing beyond it (the last point before
    // the opening), so no circle fit can be off by more than a point spacing.
    double tolerance;
};

class HoleExtraction : public ::testing::TestWithParam<HoleCase> {};

TEST_P(HoleExtraction, ExactPlateGivesTheHoleWithinItsPointSpacing) {
    const HoleCase& c = GetParam();
    ScanOptions options = plateScanner();
    options.surfaceCount = c.surfaces;
    const auto scan = scanPlateWithHole(PlateWithHole{kOffGridHalfWidth, c.radius}, options);
    _FeatHole<double> nominal;
    nominal.setFitOption(c.fitOption);

    const auto result = nominal.extract(*scan);

    const _FeatHole<double>& hole = asHole(result);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), c.tolerance);
    EXPECT_NEAR(hole.getRadius(), c.radius, c.tolerance);
    // The plane fits centre raw sums of coordinates near 1e6 um: the normal is good to about 1e-5 rad.
    EXPECT_NEAR(std::abs(hole.getOrientation().dot(plateNormal(options.pose))), 1.0, 1e-10);
    EXPECT_EQ(hole.getExtrusion(), 0.0);
    EXPECT_EQ(hole.getFitOption(), 0);
    ASSERT_EQ(hole.getAxisStatisticsList().size(), 2u);
    EXPECT_LT(hole.getAxisStatistics(0).getMaxError(), 1e-3); // the ring-band plane of an exact plate
    EXPECT_LT(hole.getAxisStatistics(1).getMaxError(), c.tolerance);
    // The boundary points on the circle, sorted by angle, in the result and mirrored in the nominal.
    EXPECT_GT(hole.getIntermediateResult().size(), 20u);
    EXPECT_EQ(nominal.getIntermediateResult().size(), hole.getIntermediateResult().size());
}

INSTANTIATE_TEST_SUITE_P(RadiiAndCircleFits, HoleExtraction,
                         ::testing::Values(HoleCase{"SmallInscribed", 3000.0, 0, 1, kPointSpacing},
                                           HoleCase{"MediumInscribed", 5000.0, 0, 1, kPointSpacing},
                                           HoleCase{"LargeInscribed", 8000.0, 0, 1, kPointSpacing},
                                           HoleCase{"MediumCircumscribed", 5000.0, 1, 1, kPointSpacing},
                                           HoleCase{"MediumLeastSquares", 5000.0, 2, 1, kPointSpacing},
                                           HoleCase{"TwoPassesInscribed", 5000.0, 0, 2, kPointSpacing}),
                         [](const ::testing::TestParamInfo<HoleCase>& info) { return info.param.name; });

// A small hole at coarse spacing, as the scanner's range allows.
struct CoarseHoleCase {
    const char* name;
    double radius;
    double pointSpacing;
    double lineSpacing;
    double sigma;
    double lineAngle;
    int fitOption;
};

void PrintTo(const CoarseHoleCase& c, std::ostream* os) {
    *os << c.name;
}

class HoleAtCoarseSpacing : public ::testing::TestWithParam<CoarseHoleCase> {};

// The sub-sampled fit (option 2) refitted its circle to about half of the boundary points, picked by the
// grid's phase as much as by the rim (centre 28 um off where the other fits read 10). The centre is
// within 25 um, or the hole is refused.
TEST_P(HoleAtCoarseSpacing, CentreWithinGoal) {
    const CoarseHoleCase& c = GetParam();
    ScanOptions options = plateScanner();
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = c.lineSpacing;
    options.noiseSigma = c.sigma;
    options.noiseAlongWorldZ = true;
    options.lineAngleDegrees = c.lineAngle;
    options.gridOffsetX = options.gridOffsetY = 23.0;
    options.seed = 41;
    const auto scan = scanPlateWithHole(PlateWithHole{c.radius + 6000.0, c.radius}, options);
    _FeatHole<double> nominal;
    nominal.setFitOption(c.fitOption);

    std::unique_ptr<_FeatCommon<double>> result;
    try {
        result = nominal.extract(*scan);
    } catch (const EFeatException& e) {
        const std::string what = e.what();
        EXPECT_TRUE(what == test::featureNotFoundText("Hole-fit: Most edge points lie off the circle") ||
                    what == test::featureNotFoundText("Hole-fit: Too few edge points to place the centre"))
            << what;
        return;
    }
    EXPECT_LT(test::distanceBetween(result->getLocation(), options.pose.getTranslation()), 25.0);
    EXPECT_NEAR(asHole(result).getRadius(), c.radius, 60.0 + c.pointSpacing);
}

INSTANTIATE_TEST_SUITE_P(
    SmallHoles, HoleAtCoarseSpacing,
    ::testing::Values(CoarseHoleCase{"Sparse2100Subsampled", 2100.0, 135.0, 736.0, 8.4, 57.5, 2},
                      CoarseHoleCase{"Sparse2000Subsampled", 2000.0, 97.0, 537.0, 3.2, 57.8, 2},
                      CoarseHoleCase{"Dense2100Subsampled", 2100.0, 133.0, 221.0, 4.0, 48.3, 2},
                      CoarseHoleCase{"Sparse2000Inscribed", 2000.0, 97.0, 537.0, 3.2, 57.8, 0},
                      CoarseHoleCase{"Sparse2000Circumscribed", 2000.0, 97.0, 537.0, 3.2, 57.8, 1}),
    [](const ::testing::TestParamInfo<CoarseHoleCase>& info) { return info.param.name; });

TEST(HoleExtractionNoise, NoisyPlateWithOutliersKeepsTheHole) {
    ScanOptions options = plateScanner();
    options.noiseSigma = 10.0;
    options.outlierFraction = 0.01;
    options.outlierDistance = 2000.0;
    options.seed = 11;
    const auto scan = scanPlateWithHole(PlateWithHole{kOffGridHalfWidth, 5000.0}, options);

    const auto result = _FeatHole<double>().extract(*scan);

    const _FeatHole<double>& hole = asHole(result);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), 2.0 * kPointSpacing);
    EXPECT_NEAR(hole.getRadius(), 5000.0, 2.0 * kPointSpacing);
    EXPECT_NEAR(std::abs(hole.getOrientation().dot(plateNormal(options.pose))), 1.0, 1e-6);
    // The ring-band plane leaves the outliers 2 mm off the sheet out of its statistics.
    EXPECT_LT(hole.getAxisStatistics(0).getMaxError(), 100.0);
    // The statistics describe distances, the absolute values of the noise: sigma * sqrt(1 - 2 / pi).
    EXPECT_NEAR(hole.getAxisStatistics(0).getOneSigmaError(), 6.03, 0.6);
}

// One more line of 200,000 points 0.05 um apart on the plate, as a scanner standing still delivers it,
// must not set the spacing: with it, every line's widest step became a boundary pair.
TEST(HoleExtractionDenseLine, AScannerStandingStillLeavesTheHole) {
    ScanOptions options = plateScanner();
    options.noiseSigma = 10.0;
    options.seed = 5;
    const auto scan = scanPlateWithHole(PlateWithHole{kOffGridHalfWidth, 5000.0}, options);
    std::vector<MathVector> dense;
    for (int i = 0; i < 200000; ++i)
        dense.push_back(options.pose.apply(MathVector(-15000.0 + 0.05 * i, 8000.0, 0.0)));
    testing_support::appendOneLine(*scan, dense, false);
    _FeatHole<double> nominal;
    nominal.setFitOption(2);

    const auto result = nominal.extract(*scan);

    const _FeatHole<double>& hole = asHole(result);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), kPointSpacing);
    EXPECT_NEAR(hole.getRadius(), 5000.0, kPointSpacing);
}

struct FarOutlierCase {
    const char* name;
    int fitOption;
    double pointSpacing;
    double outlierDistance;
    bool tilted;
    double lineAngleDegrees;
    double gridOffset;
    std::uint64_t seed;
};

void PrintTo(const FarOutlierCase& c, std::ostream* os) {
    *os << c.name;
}

// A plate tilted 20 and -15 degrees far from the origin (or flat) under a line scanner: noise and 0.3 %
// outliers along the view axis.
ScanOptions outlierScanner(const FarOutlierCase& c) {
    ScanOptions options;
    if (c.tilted)
        options.pose = testing_support::makePose(20.0, -15.0, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = 200.0;
    options.lineAngleDegrees = c.lineAngleDegrees;
    options.gridOffsetX = options.gridOffsetY = c.gridOffset;
    options.noiseSigma = 5.0;
    options.outlierFraction = 0.003;
    options.outlierDistance = c.outlierDistance;
    options.noiseAlongWorldZ = true;
    options.seed = c.seed;
    return options;
}

class HoleWithOutliersAlongTheViewAxis : public ::testing::TestWithParam<FarOutlierCase> {};

// On a tilted plate an outlier also stands sideways of its place: it opened gaps of its own in the sheet
// and stood inside the rim, and the circle came out 39 um to 11 mm off. On a flat plate it stands in
// its place and may be the last point before the rim.
TEST_P(HoleWithOutliersAlongTheViewAxis, GivesTheHole) {
    const FarOutlierCase& c = GetParam();
    const ScanOptions options = outlierScanner(c);
    const auto scan = scanPlateWithHole(PlateWithHole{20000.0, 5000.0}, options);
    _FeatHole<double> nominal;
    nominal.setFitOption(c.fitOption);

    const auto result = nominal.extract(*scan);

    const _FeatHole<double>& hole = asHole(result);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), 25.0);
    EXPECT_NEAR(hole.getRadius(), 5000.0, 60.0);
    EXPECT_GT(std::abs(hole.getOrientation().dot(plateNormal(options.pose))),
              std::cos(0.1 * std::numbers::pi / 180.0));
}

// Before: circumscribed 7.6 mm, inscribed 39 um (one point in the opening), 185 and 362 um, least squares
// 11.5 and 10.8 mm off; the flat case read 6.8 um and must not lose its outlier at the rim (27 um). Lone
// outliers thrown into the ring band from lines outside it made a circumscribed circle 3 mm too large.
INSTANTIATE_TEST_SUITE_P(
    FitsSpacingsAndOutliers, HoleWithOutliersAlongTheViewAxis,
    ::testing::Values(FarOutlierCase{"CircumscribedTilted", 1, 50.0, 1500.0, true, 60.0, 33.0, 133},
                      FarOutlierCase{"InscribedTilted", 0, 50.0, 1500.0, true, 90.0, 33.0, 138},
                      FarOutlierCase{"InscribedFineSpacing", 0, 25.0, 1500.0, true, 0.0, 71.0, 124},
                      FarOutlierCase{"LeastSquaresFineSpacing", 2, 25.0, 1500.0, true, 0.0, 17.0, 122},
                      FarOutlierCase{"InscribedFarOutliers", 0, 50.0, 3000.0, true, 90.0, 17.0, 137},
                      FarOutlierCase{"LeastSquaresFarOutliers", 2, 50.0, 3000.0, true, 30.0, 0.0, 126},
                      FarOutlierCase{"CircumscribedFlat", 1, 50.0, 1500.0, false, 0.0, 17.0, 102},
                      FarOutlierCase{"CircumscribedLoneOutliers", 1, 25.0, 1500.0, true, 0.0, 33.0, 1023}),
    [](const ::testing::TestParamInfo<FarOutlierCase>& info) { return info.param.name; });

class HoleRimShare : public ::testing::Test {
protected:
    void SetUp() override { saved_ = FeatSystemPlaneFitThreshold::instance()->getValue(); }
    void TearDown() override { FeatSystemPlaneFitThreshold::instance()->setValue(saved_); }

private:
    double saved_ = 0.0;
};

// A plane threshold wider than the outliers, and too many of them to be told from a surface beside the
// sheet (one point in 16), leaves them in the boundary search: most boundary points then stand on gaps of
// the sheet's own, and the scan is refused rather than measured millimetres off.
TEST_F(HoleRimShare, MostlyStrayEdgePointsAreRefused) {
    FeatSystemPlaneFitThreshold::instance()->setValue(5000.0);
    ScanOptions options = outlierScanner(FarOutlierCase{"", 2, 25.0, 1500.0, true, 0.0, 17.0, 122});
    options.outlierFraction = 0.0625;
    const auto scan = scanPlateWithHole(PlateWithHole{20000.0, 5000.0}, options);
    _FeatHole<double> nominal;
    nominal.setFitOption(2);

    test::expectFeatureErrorCopy([&] { nominal.extract(*scan); },
                                 test::featureNotFoundText("Hole-fit: Most edge points lie off the circle"));
}

// With a search region the result's normal is turned to the nominal orientation's side.
TEST(HoleExtractionNormal, SearchRegionOrientsTheNormalToTheNominalSide) {
    const ScanOptions options = plateScanner();
    const auto scan = scanPlateWithHole(PlateWithHole{kOffGridHalfWidth, 5000.0}, options);
    const MathVector normal = plateNormal(options.pose);
    for (const double side : {1.0, -1.0}) {
        _FeatHole<double> nominal(_GeoPoint<double>(options.pose.getTranslation()), side * normal, 5000.0);
        nominal.setSearchRadius(14000.0);

        const auto result = nominal.extract(*scan);

        EXPECT_NEAR(asHole(result).getOrientation().dot(side * normal), 1.0, 1e-10) << side;
    }
}

class HoleIterationLimit : public ::testing::Test {
protected:
    void TearDown() override { FeatAlgorithmParameters::instance()->setMaxHoleFitIterations(10); }
};

TEST_F(HoleIterationLimit, OneIterationCanNeverConverge) {
    FeatAlgorithmParameters::instance()->setMaxHoleFitIterations(1);
    const auto scan = scanPlateWithHole(PlateWithHole{kOffGridHalfWidth, 5000.0}, plateScanner());

    test::expectFeatureErrorCopy(
        [&] { _FeatHole<double>().extract(*scan); },
        test::featureNotFoundText("Hole-fit: Unable to extract feature within max. iterations"));
}

struct OnFeatureCase {
    double x;
    bool accepted;
};

TEST(HoleIsOnFeature, AcceptsPointsWithinTheHoleThresholdOfTheRim) {
    const _FeatHole<double> hole(_GeoPoint<double>(0.0, 0.0, 0.0), MathVector(0.0, 0.0, 1.0), 10000.0);
    for (const OnFeatureCase c : {OnFeatureCase{10400.0, true}, OnFeatureCase{9600.0, true},
                                  OnFeatureCase{10500.0, false}, OnFeatureCase{10600.0, false}}) {
        EXPECT_EQ(hole.isOnFeature(_GeoPoint<double>(c.x, 0.0, 0.0)), c.accepted) << c.x;
    }
    // The distance is the full three-dimensional one.
    EXPECT_TRUE(hole.isOnFeature(_GeoPoint<double>(10000.0, 0.0, 3000.0)));  // 10440 from the location
    EXPECT_FALSE(hole.isOnFeature(_GeoPoint<double>(10000.0, 0.0, 3500.0))); // 10595
}

} // namespace
} // namespace ZELM
