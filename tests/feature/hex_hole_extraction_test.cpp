#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "core/geo_functions.h"
#include "core/scan_set.h"
#include "feature/feat_hex_hole.h"
#include "fit/feat_algorithm_parameters.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/synthetic_hex_hole.h"

namespace ZELM {
namespace {

using testing_support::farTiltedPose;
using testing_support::PlateWithHexHole;
using testing_support::ScanOptions;
using testing_support::scanPlateWithHexHole;

constexpr double kPointSpacing = 50.0;
constexpr double kOffGridHalfWidth = 15013.7; // keeps grid points off the sides

ScanOptions plateScanner() {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = 100.0;
    options.pointSpacing = kPointSpacing;
    return options;
}

MathVector plateNormal(const MathMatrix& pose) {
    return pose.apply(MathVector(0.0, 0.0, 1.0)) - pose.getTranslation();
}

const _FeatHexHole<double>& asHexHole(const std::unique_ptr<_FeatCommon<double>>& record) {
    return dynamic_cast<const _FeatHexHole<double>&>(*record);
}

struct StrayCase {
    const char* name;
    std::uint64_t seed;
};

void PrintTo(const StrayCase& c, std::ostream* os) {
    *os << c.name;
}

// A plate tilted 20 and -15 degrees far from the origin under a line scanner: noise and outliers along
// the view axis.
ScanOptions outlierScanner(std::uint64_t seed, double outlierDistance) {
    ScanOptions options;
    options.pose = testing_support::makePose(20.0, -15.0, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = kPointSpacing;
    options.lineSpacing = 200.0;
    options.noiseSigma = 5.0;
    options.outlierFraction = 0.003;
    options.outlierDistance = outlierDistance;
    options.noiseAlongWorldZ = true;
    options.gridOffsetX = options.gridOffsetY = 33.0;
    options.seed = seed;
    return options;
}

class HexHoleWithOutliers : public ::testing::TestWithParam<StrayCase> {};

// Outliers along the view axis of a tilted plate land boundary points hundreds of micrometres off the
// rim, some on the lines through the side midpoints: they are no midpoints.
TEST_P(HexHoleWithOutliers, MidpointsWithoutStrays) {
    const ScanOptions options = outlierScanner(GetParam().seed, 1500.0);
    const auto scan = scanPlateWithHexHole(PlateWithHexHole{9000.0, 5000.0, 30.0}, options);

    const auto result = _FeatHexHole<double>().extract(*scan);

    const _FeatHexHole<double>& hole = asHexHole(result);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), 25.0);
    EXPECT_NEAR(hole.getRadius(), 5000.0, 60.0);
}

// Seeds whose scans hold such strays: a centre 70 um to 1.2 mm off before they were dropped; on seeds 62
// and 118 a stray within twice the line threshold still pulled it 34 and 42 um.
INSTANTIATE_TEST_SUITE_P(Seeds, HexHoleWithOutliers,
                         ::testing::Values(StrayCase{"Seed2", 2}, StrayCase{"Seed62", 62},
                                           StrayCase{"Seed81", 81}, StrayCase{"Seed118", 118},
                                           StrayCase{"Seed145", 145}, StrayCase{"Seed183", 183}),
                         [](const ::testing::TestParamInfo<StrayCase>& info) { return info.param.name; });

class HexHoleWithFarOutliers : public ::testing::TestWithParam<StrayCase> {};

// Outliers 3 mm along the view axis move points sideways by more than the boundary search's least gap:
// their gaps give boundary points all over the sheet, among which the hexagon was found 34 um to 4 mm off.
// Such a scan is refused, or measured right where the rim's points still make most of the boundary.
TEST_P(HexHoleWithFarOutliers, IsRefusedOrRight) {
    const ScanOptions options = outlierScanner(GetParam().seed, 3000.0);
    const auto scan = scanPlateWithHexHole(PlateWithHexHole{12000.0, 5000.0, 30.0}, options);

    std::unique_ptr<_FeatCommon<double>> result;
    try {
        result = _FeatHexHole<double>().extract(*scan);
    } catch (const EFeatException& e) {
        const std::string text = e.what();
        EXPECT_TRUE(text == test::featureNotFoundText("HexHole-fit: Most edge points lie off the hexagon") ||
                    text.find("Circle not found after maximal iterations.") != std::string::npos)
            << text;
        return;
    }
    const _FeatHexHole<double>& hole = asHexHole(result);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), 25.0);
    EXPECT_NEAR(hole.getRadius(), 5000.0, 60.0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, HexHoleWithFarOutliers,
                         ::testing::Values(StrayCase{"Seed1", 1}, StrayCase{"Seed2", 2},
                                           StrayCase{"Seed3", 3}, StrayCase{"Seed28", 28}),
                         [](const ::testing::TestParamInfo<StrayCase>& info) { return info.param.name; });

// A hex hole with sparse boundary points, as coarse spacing and lines far apart give them.
struct SparseHexCase {
    const char* name;
    double apothem;
    double turnDegrees;
    double pointSpacing;
    double lineSpacing;
    double sigma;
    std::uint64_t seed;
};

void PrintTo(const SparseHexCase& c, std::ostream* os) {
    *os << c.name;
}

ScanOptions sparseScanner(const SparseHexCase& c) {
    ScanOptions options = plateScanner();
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = c.lineSpacing;
    options.noiseSigma = c.sigma;
    options.noiseAlongWorldZ = true;
    options.gridOffsetX = options.gridOffsetY = 37.0;
    options.seed = c.seed;
    return options;
}

std::unique_ptr<_ScanSet<double>> scanSparseHexHole(const SparseHexCase& c, const ScanOptions& options) {
    return scanPlateWithHexHole(PlateWithHexHole{c.apothem * 1.2 + 6000.0, c.apothem, c.turnDegrees},
                                options);
}

class HexHoleWithSparseBoundary : public ::testing::TestWithParam<SparseHexCase> {};

// The circle through the points near the three midpoint lines rested on a handful of points per side
// and its centre wandered 30 to 65 um; the hexagon fitted to all the sides' points keeps it within
// 25 um, the apothem within 60 um beyond the boundary points' bias of a point spacing.
TEST_P(HexHoleWithSparseBoundary, CentreFromAllTheSides) {
    const SparseHexCase& c = GetParam();
    const ScanOptions options = sparseScanner(c);
    const auto scan = scanSparseHexHole(c, options);

    const auto result = _FeatHexHole<double>().extract(*scan);

    const _FeatHexHole<double>& hole = asHexHole(result);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), 25.0);
    EXPECT_GT(hole.getRadius() - c.apothem, -60.0);
    EXPECT_LT(hole.getRadius() - c.apothem, 60.0 + c.pointSpacing);
}

INSTANTIATE_TEST_SUITE_P(SpacingsAndTurns, HexHoleWithSparseBoundary,
                         ::testing::Values(SparseHexCase{"Coarse11mm", 11400.0, 28.5, 147.0, 148.0, 8.8, 4}),
                         [](const ::testing::TestParamInfo<SparseHexCase>& info) { return info.param.name; });

class HexHoleTooSparse : public ::testing::TestWithParam<SparseHexCase> {};

// Twelve lines across a 5 mm hexagon at the coarsest spacing and the most noise: two to eight points a
// side, and the least-squares hexagon of all of them 31 um off on the second scan. Refused, since the
// points cannot place the centre within its accuracy. So is the 7.6 mm hexagon under lines 487 um apart:
// the 18 points of one side stand off the rim within a third of their 142 um reach, so that side alone
// leaves the centre anywhere within about 22 um (it read 12 um off).
TEST_P(HexHoleTooSparse, IsRefused) {
    const SparseHexCase& c = GetParam();
    const auto scan = scanSparseHexHole(c, sparseScanner(c));

    test::expectFeatureErrorCopy(
        [&] { _FeatHexHole<double>().extract(*scan); },
        test::featureNotFoundText("HexHole-fit: Too few edge points on the sides to place the centre"));
}

INSTANTIATE_TEST_SUITE_P(
    CoarsestSpacingsAndNoise, HexHoleTooSparse,
    ::testing::Values(SparseHexCase{"Coarse5mmSeed2", 5000.0, 25.0, 150.0, 800.0, 15.0, 2},
                      SparseHexCase{"Coarse5mmSeed3", 5000.0, 40.0, 150.0, 800.0, 15.0, 3},
                      SparseHexCase{"Coarse7mmSideInPhase", 7600.0, 46.5, 148.0, 487.0, 5.3, 5}),
    [](const ::testing::TestParamInfo<SparseHexCase>& info) { return info.param.name; });

// A hex hole of the scanner's working range: tilted far from the origin, noise and 0.3 % outliers
// along the view axis (between the near and far distance), the lines along the part's x axis.
struct RangeHexCase {
    const char* name;
    double apothem, turnDegrees;
    double tiltX, tiltY;
    double pointSpacing, lineSpacing, sigma;
    double gridX, gridY;
    std::uint64_t seed;
    double outlierMin, outlierMax;
    double dropoutLength = 0.0; // on a tenth of the lines; 0: none
    int burstCount = 0;         // a reflection 300 um along the view axis on one line
    double burstAt = 0.5;
};

void PrintTo(const RangeHexCase& c, std::ostream* os) {
    *os << c.name;
}

ScanOptions rangeHexScanner(const RangeHexCase& c) {
    ScanOptions options;
    options.pose = testing_support::makePose(c.tiltX, c.tiltY, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = c.lineSpacing;
    options.noiseSigma = c.sigma;
    options.noiseAlongWorldZ = true;
    options.gridOffsetX = c.gridX;
    options.gridOffsetY = c.gridY;
    options.seed = c.seed;
    options.outlierFraction = 0.003;
    options.outlierDistanceMin = c.outlierMin;
    options.outlierDistance = c.outlierMax;
    if (c.dropoutLength > 0.0) {
        options.dropoutLineFraction = 0.1;
        options.dropoutLength = c.dropoutLength;
    }
    options.burstCount = c.burstCount;
    options.burstAt = c.burstAt;
    options.burstDistance = 300.0;
    return options;
}

std::unique_ptr<_ScanSet<double>> rangeHexScan(const RangeHexCase& c, const ScanOptions& options) {
    return scanPlateWithHexHole(
        PlateWithHexHole{c.apothem * 1.2 + std::max(5000.0, c.apothem), c.apothem, c.turnDegrees}, options);
}

class HexHoleOverTheRange : public ::testing::TestWithParam<RangeHexCase> {};

TEST_P(HexHoleOverTheRange, CentreAndApothem) {
    const RangeHexCase& c = GetParam();
    const ScanOptions options = rangeHexScanner(c);
    const auto scan = rangeHexScan(c, options);

    const auto result = _FeatHexHole<double>().extract(*scan);

    const _FeatHexHole<double>& hole = asHexHole(result);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), 25.0);
    EXPECT_GT(hole.getRadius() - c.apothem, -60.0);
    EXPECT_LT(hole.getRadius() - c.apothem, 60.0 + c.pointSpacing);
}

// Before: the first read 110 um off (thirteen lines across; the side found ran over a corner, 18
// degrees off, and the hexagon fitted in its band rested on the wrong points); the next two were refused
// with "HexHole-fit: Most edge points lie off the hexagon" (the circle so placed left the rim), the fourth
// read 26 um off, and the fifth was refused with "HexHole-fit: Unable to extract line segment from edge
// points" (seven lines across: no three boundary points in a row on any side). The last two, 5 mm
// across at 129 and 148 um spacing, were refused with "HexHole-fit: Too few edge points on the sides to
// place the centre": the boundary search's least gap of 20 point spacings took only the chords near the
// middle, and none across the corners. The next three (3 to 12 um off) were refused so too: their
// sides' phases spread over the reach, but the residuals' whole scatter was counted as noise besides.
INSTANTIATE_TEST_SUITE_P(
    TiltsSpacingsAndStrays, HexHoleOverTheRange,
    ::testing::Values(
        RangeHexCase{"ThirteenLinesAcross", 2949.92, 36.983, -18.5632, 35.4990, 92.583, 448.269, 10.04, 68.15,
                     390.48, 1308093445929813607ULL, 0.0, 1500.0},
        RangeHexCase{"FinePointsFarLines", 2804.84, 50.405, -1.6024, 11.2273, 20.163, 435.985, 3.537, 3.53,
                     410.65, 5191733688909240569ULL, 0.0, 1500.0},
        RangeHexCase{"FinePointsFartherLines", 5981.10, 19.785, 2.5909, 1.2243, 20.690, 794.552, 11.77, 5.89,
                     77.40, 2416612126836826144ULL, 0.0, 1500.0},
        RangeHexCase{"CoarseNearSurfaceStrays", 11380.96, 28.458, -3.9068, 17.1227, 146.972, 147.976, 8.757,
                     29.30, 143.39, 2236672568160516131ULL, 50.0, 500.0},
        RangeHexCase{"SevenLinesAcross", 2708.12, 9.2125, -4.3046, -20.2183, 26.428, 792.585, 13.653, 21.56,
                     214.19, 17385362626776234458ULL, 50.0, 500.0},
        RangeHexCase{"SmallAtCoarsestPoints", 2571.66, 35.555, -24.3010, -7.7112, 128.614, 193.950, 13.544,
                     107.64, 178.31, 3416521554674890169ULL, 50.0, 500.0},
        RangeHexCase{"SmallAtCoarsestPointsBurst", 2805.47, 11.587, -2.4266, -6.7140, 148.290, 181.184,
                     13.682, 97.15, 148.07, 12484000505828108451ULL, 0.0, 1500.0, 0.0, 20, 0.6076},
        RangeHexCase{"SmallCoarseWithABurst", 3588.20, 22.407, 1.3383, 2.5050, 111.243, 641.651, 10.897,
                     54.35, 446.47, 10460642890803844813ULL, 0.0, 1500.0, 0.0, 20, 0.7688},
        RangeHexCase{"SmallTiltedCoarse", 2670.40, 6.498, 26.5105, -0.4755, 130.724, 418.405, 7.618, 81.23,
                     390.31, 8922049485977784497ULL, 0.0, 1500.0},
        RangeHexCase{"LargeTiltedCoarseWithDropouts", 8410.00, 43.763, 1.2585, -35.5892, 146.779, 721.536,
                     6.720, 13.53, 199.91, 14032089968298494607ULL, 0.0, 1500.0, 782.89}),
    [](const ::testing::TestParamInfo<RangeHexCase>& info) { return info.param.name; });

class HexHoleSidesInPhase : public ::testing::TestWithParam<RangeHexCase> {};

// Where the lines cross a side at nearly whole point spacings from each other, every boundary point of
// the side stands off the rim by about the same part of a spacing, and more points do not narrow it:
// the least-squares hexagon of these scans' boundary points reads 47 and 27 um off, though the points'
// own scatter (twice the standard error from it 20 um and less) promised better. Refused. So are the
// next two, read 33 um off where the sides' ranges seemed to fill their reach: a dropout or the fitted
// turn spread phases that truly agree.
TEST_P(HexHoleSidesInPhase, IsRefused) {
    const RangeHexCase& c = GetParam();
    const auto scan = rangeHexScan(c, rangeHexScanner(c));

    test::expectFeatureErrorCopy(
        [&] { _FeatHexHole<double>().extract(*scan); },
        test::featureNotFoundText("HexHole-fit: Too few edge points on the sides to place the centre"));
}

INSTANTIATE_TEST_SUITE_P(
    CoarseSpacings, HexHoleSidesInPhase,
    ::testing::Values(
        RangeHexCase{"SidesAlongTheLinesWithDropouts", 5181.05, 0.493, -39.9097, 13.6563, 135.974, 472.965,
                     11.906, 37.75, 468.73, 15219996054071055755ULL, 0.0, 1500.0, 231.50},
        RangeHexCase{"SmallHexagonWithABurst", 2998.45, 57.794, 7.7635, -0.3200, 97.289, 537.224, 3.164,
                     43.35, 402.91, 12694109962676653679ULL, 0.0, 1500.0, 0.0, 20, 0.4395},
        RangeHexCase{"SidesAcrossTheLinesWithDropouts", 6366.72, 30.169, 6.6912, -0.8876, 125.866, 248.200,
                     6.214, 120.13, 158.58, 3592902793144016163ULL, 0.0, 1500.0, 1153.27},
        RangeHexCase{"LargeHexagonFarLines", 11949.93, 57.371, 7.3384, -16.7192, 134.748, 776.391, 8.140,
                     80.48, 1.77, 9171663175855144665ULL, 0.0, 1500.0}),
    [](const ::testing::TestParamInfo<RangeHexCase>& info) { return info.param.name; });

struct HexCase {
    const char* name;
    double apothem;
    double turnDegrees;
};

class HexHoleExtraction : public ::testing::TestWithParam<HexCase> {};

// The inscribed circle: the radius is the apothem, not the corner distance 2a / sqrt(3).
TEST_P(HexHoleExtraction, GivesTheInscribedCircleWithinAPointSpacing) {
    const HexCase& c = GetParam();
    const ScanOptions options = plateScanner();
    const auto scan =
        scanPlateWithHexHole(PlateWithHexHole{kOffGridHalfWidth, c.apothem, c.turnDegrees}, options);
    _FeatHexHole<double> nominal;

    const auto result = nominal.extract(*scan);

    const _FeatHexHole<double>& hole = asHexHole(result);
    EXPECT_NEAR(hole.getRadius(), c.apothem, kPointSpacing);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), kPointSpacing);
    EXPECT_NEAR(std::abs(hole.getOrientation().dot(plateNormal(options.pose))), 1.0, 1e-10);
    EXPECT_EQ(hole.getExtrusion(), 0.0);
    EXPECT_EQ(hole.getFitOption(), 0);
    ASSERT_EQ(hole.getAxisStatisticsList().size(), 2u);
    EXPECT_GT(hole.getAxisStatistics(0).getSampleSize(), 0u);
    EXPECT_LT(hole.getAxisStatistics(0).getMaxError(), 1e-3);
    EXPECT_EQ(nominal.getIntermediateResult().size() > 0, true);
}

INSTANTIATE_TEST_SUITE_P(ApothemsAndTurns, HexHoleExtraction,
                         ::testing::Values(HexCase{"A3T0", 3000.0, 0.0}, HexCase{"A3T10", 3000.0, 10.0},
                                           HexCase{"A3T25", 3000.0, 25.0}, HexCase{"A3T45", 3000.0, 45.0},
                                           HexCase{"A5T0", 5000.0, 0.0}, HexCase{"A5T10", 5000.0, 10.0},
                                           HexCase{"A5T25", 5000.0, 25.0}, HexCase{"A5T45", 5000.0, 45.0},
                                           HexCase{"A8T0", 8000.0, 0.0}, HexCase{"A8T10", 8000.0, 10.0},
                                           HexCase{"A8T25", 8000.0, 25.0}, HexCase{"A8T45", 8000.0, 45.0}),
                         [](const ::testing::TestParamInfo<HexCase>& info) { return info.param.name; });

class HexHoleParameters : public ::testing::Test {
protected:
    void TearDown() override {
        FeatAlgorithmParameters& parameters = *FeatAlgorithmParameters::instance();
        parameters.setMaxHoleFitIterations(10);
        parameters.setHoleRingBandSize(5000.0);
        parameters.setHoleRingBandInnerRadiusRatio(1.2);
    }

    static std::unique_ptr<_ScanSet<double>> scan() {
        return scanPlateWithHexHole(PlateWithHexHole{kOffGridHalfWidth, 5000.0, 10.0}, plateScanner());
    }
};

void expectSameHole(const _FeatHexHole<double>& a, const _FeatHexHole<double>& b) {
    EXPECT_EQ(a.getLocation().getCoordinates(), b.getLocation().getCoordinates());
    EXPECT_EQ(a.getOrientation(), b.getOrientation());
    EXPECT_EQ(a.getRadius(), b.getRadius());
}

// The ring band's inner ratio is fixed at 1.2 and its size is truncated to a whole number.
TEST_F(HexHoleParameters, RingRatioAndFractionOfTheBandSizeChangeNothing) {
    const auto input = scan();
    const auto baseline = _FeatHexHole<double>().extract(*input);
    FeatAlgorithmParameters& parameters = *FeatAlgorithmParameters::instance();

    parameters.setHoleRingBandInnerRadiusRatio(2.0);
    expectSameHole(asHexHole(_FeatHexHole<double>().extract(*input)), asHexHole(baseline));
    parameters.setHoleRingBandSize(5000.9);
    expectSameHole(asHexHole(_FeatHexHole<double>().extract(*input)), asHexHole(baseline));
}

TEST_F(HexHoleParameters, OneIterationCanNeverConverge) {
    FeatAlgorithmParameters::instance()->setMaxHoleFitIterations(1);
    const auto input = scan();

    test::expectFeatureErrorCopy(
        [&] { _FeatHexHole<double>().extract(*input); },
        test::featureNotFoundText("HexHole-fit: Unable to extract feature within max. iterations"));
}

struct ExtrusionCase {
    const char* name;
    double extrusion;
    int surfaces;
};

class HexHoleBand : public ::testing::TestWithParam<ExtrusionCase> {};

// Extrusion 0 keeps the first band of 50 mm; 100 narrows it to 300 um from the second iteration on.
// On an exact plate neither changes the opening; nor does a second pass over it.
TEST_P(HexHoleBand, KeepsTheInscribedCircle) {
    ScanOptions options = plateScanner();
    options.surfaceCount = GetParam().surfaces;
    const auto input = scanPlateWithHexHole(PlateWithHexHole{kOffGridHalfWidth, 5000.0, 25.0}, options);
    _FeatHexHole<double> nominal;
    nominal.setExtrusion(GetParam().extrusion);

    const auto result = nominal.extract(*input);

    const _FeatHexHole<double>& hole = asHexHole(result);
    EXPECT_NEAR(hole.getRadius(), 5000.0, kPointSpacing);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), kPointSpacing);
    EXPECT_EQ(hole.getExtrusion(), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Extrusions, HexHoleBand,
                         ::testing::Values(ExtrusionCase{"Zero", 0.0, 1}, ExtrusionCase{"Hundred", 100.0, 1},
                                           ExtrusionCase{"TwoSurfaces", 0.0, 2}),
                         [](const ::testing::TestParamInfo<ExtrusionCase>& info) { return info.param.name; });

// With a search radius the normal is turned to the nominal side.
TEST(HexHoleNormal, SearchRegionOrientsTheNormalToTheNominalSide) {
    const ScanOptions options = plateScanner();
    const auto input = scanPlateWithHexHole(PlateWithHexHole{kOffGridHalfWidth, 5000.0, 0.0}, options);
    const MathVector normal = plateNormal(options.pose);
    for (const double side : {1.0, -1.0}) {
        _FeatHexHole<double> nominal(_GeoPoint<double>(options.pose.getTranslation()), side * normal, 5000.0);
        nominal.setSearchRadius(14000.0);

        const auto result = nominal.extract(*input);

        EXPECT_NEAR(asHexHole(result).getOrientation().dot(side * normal), 1.0, 1e-10) << side;
    }
}

} // namespace
} // namespace ZELM
