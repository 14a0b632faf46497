// Holes at the scanner's coarser spacings. The last sheet points before the opening stand between the
// rim and a point spacing beyond it, by the grid's phase. The smallest circumscribed circle (fit option
// 1) rested on the outermost few of them (lines that cross the rim square on) and read up to two thirds
// of a spacing off; taken on the first samples inside the opening, it rests on the rim wherever a line
// crosses it at a slant. The sub-sampled least-squares fit (option 2) refitted its circle to the points
// within twice the one-sigma error of its best candidate, which cut into the even spread on one side.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "feature/feat_hole.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/feature/hole_range_scene.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM {
namespace {

using testing_support::PlateWithHole;
using testing_support::ScanOptions;

struct CoarseCase {
    const char* name;
    int fitOption;
    double radius;
    double pointSpacing;
    double lineSpacing;
    double sigma;
    double lineAngle;
    double tiltX;
    double tiltY;
    double gridPhase; // of a point spacing along the lines, and of a line spacing across them
    std::uint64_t seed;
    // Few lines across a small hole, where a least-squares circle on the same points reads some 20 um
    // off: the hole may be refused as not placed instead.
    bool mayBeUnplaced = false;
};

void PrintTo(const CoarseCase& c, std::ostream* os) {
    *os << c.name;
}

class HoleAtCoarseSpacingOverTheRange : public ::testing::TestWithParam<CoarseCase> {};

TEST_P(HoleAtCoarseSpacingOverTheRange, CentreWithinGoalAndRadiusWithinASpacing) {
    const CoarseCase& c = GetParam();
    ScanOptions options =
        test::holeScanner(c.pointSpacing, c.lineSpacing, c.sigma, c.lineAngle, c.tiltX, c.tiltY, c.seed);
    options.gridOffsetX = c.gridPhase * c.pointSpacing;
    options.gridOffsetY = c.gridPhase * c.lineSpacing;
    const auto scan = testing_support::scanPlateWithHole(PlateWithHole{c.radius + 6000.0, c.radius}, options);
    const auto result = test::extractHoleOrUnplaced(c.fitOption, *scan, c.mayBeUnplaced);
    if (!result)
        return;

    const auto& hole = dynamic_cast<const _FeatHole<double>&>(*result);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), 25.0);
    EXPECT_NEAR(hole.getRadius(), c.radius, c.pointSpacing);
}

// Before: circumscribed centres 25 to 51 um off (the large hole and the option 0 rows guard), least
// squares 29 and 43 um.
INSTANTIATE_TEST_SUITE_P(
    FitsAndSpacings, HoleAtCoarseSpacingOverTheRange,
    ::testing::Values(
        CoarseCase{"CircumscribedMedium53", 1, 5100.0, 53.0, 556.0, 2.5, 30.0, 5.0, 3.0, 0.5, 21},
        CoarseCase{"CircumscribedSmall147Tilted", 1, 2400.0, 147.0, 231.0, 12.4, 19.9, 20.0, -20.0, 0.7, 22},
        CoarseCase{"CircumscribedSmall97", 1, 2000.0, 97.0, 537.0, 3.2, 57.8, 6.0, 5.0, 0.1, 23, true},
        CoarseCase{"CircumscribedMedium118Tilted", 1, 4900.0, 118.0, 425.0, 4.0, 49.7, 24.0, 24.0, 0.7, 24},
        CoarseCase{"CircumscribedLarge73", 1, 9900.0, 73.0, 686.0, 6.2, 29.0, 1.0, 0.5, 0.1, 25},
        CoarseCase{"CircumscribedSmall38", 1, 4100.0, 38.0, 742.0, 2.4, 3.9, 13.0, 12.0, 0.2, 26},
        CoarseCase{"CircumscribedLarge123Tilted", 1, 7900.0, 123.0, 306.0, 12.1, 7.5, 19.0, 19.0, 0.5, 27},
        CoarseCase{"LeastSquaresSmall147Tilted", 2, 2400.0, 147.0, 231.0, 12.4, 19.9, 20.0, -20.0, 0.2, 22},
        CoarseCase{"LeastSquaresSmall133", 2, 2100.0, 133.0, 221.0, 4.0, 48.3, 6.0, 5.0, 0.4, 28},
        CoarseCase{"LeastSquaresMedium53", 2, 5100.0, 53.0, 556.0, 2.5, 30.0, 5.0, 3.0, 0.5, 21},
        CoarseCase{"InscribedSmall133", 0, 2100.0, 133.0, 221.0, 4.0, 48.3, 6.0, 5.0, 0.4, 28},
        CoarseCase{"InscribedLarge123Tilted", 0, 7900.0, 123.0, 306.0, 12.1, 7.5, 19.0, 19.0, 0.5, 27}),
    [](const ::testing::TestParamInfo<CoarseCase>& info) { return info.param.name; });

class HoleTooSparse : public ::testing::TestWithParam<int> {};

// A 3.6 mm hole under lines 0.8 mm apart at 140 um spacing: some nine boundary points, whose scatter
// over the spacing leaves a least-squares centre's standard error beyond 25 um. On such scans the
// circumscribed circle read up to 36 um off without an error.
TEST_P(HoleTooSparse, IsRefusedAsUnplaced) {
    ScanOptions options;
    options.pose = testing_support::makePose(4.0, 3.0, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = 140.0;
    options.lineSpacing = 800.0;
    options.noiseSigma = 8.4;
    options.noiseAlongWorldZ = true;
    options.lineAngleDegrees = 57.5;
    options.gridOffsetX = 40.0;
    options.gridOffsetY = 300.0;
    options.seed = 29;
    const auto scan = testing_support::scanPlateWithHole(PlateWithHole{7800.0, 1800.0}, options);
    _FeatHole<double> nominal;
    nominal.setFitOption(GetParam());

    test::expectFeatureErrorCopy(
        [&] { nominal.extract(*scan); },
        test::featureNotFoundText("Hole-fit: Too few edge points to place the centre"));
}

INSTANTIATE_TEST_SUITE_P(CircleFits, HoleTooSparse, ::testing::Values(0, 1, 2));

} // namespace
} // namespace ZELM
