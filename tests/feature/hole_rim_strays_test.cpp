// Holes whose boundary points include strays off the rim: a dropout that took a line's rim points (its
// boundary point then lies far outside the rim) and a reflection by the rim (a run of points lifted off
// the sheet), and a stray where the rim's last sheet sample was. The smallest circumscribed and largest
// inscribed circles rest on single extreme points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>

#include "feature/feat_hole.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/feature/hole_range_scene.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM {
namespace {

using testing_support::PlateWithHole;
using testing_support::ScanOptions;

struct RimStrayCase {
    const char* name;
    int fitOption;
    double radius;
    double pointSpacing;
    double lineSpacing;
    double sigma;
    double lineAngle;
    double tiltX;
    double tiltY;
    double dropoutLineFraction; // with dropouts of 800 um
    int burstCount;             // on the middle line, ending about at the rim
    double burstDistance;
    std::uint64_t seed;
};

void PrintTo(const RimStrayCase& c, std::ostream* os) {
    *os << c.name;
}

ScanOptions rimStrayScanner(const RimStrayCase& c, double halfWidth) {
    ScanOptions options;
    options.pose = testing_support::makePose(c.tiltX, c.tiltY, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = c.lineSpacing;
    options.noiseSigma = c.sigma;
    options.noiseAlongWorldZ = true;
    options.lineAngleDegrees = c.lineAngle;
    options.gridOffsetX = 0.37 * c.pointSpacing;
    options.gridOffsetY = 0.61 * c.lineSpacing;
    options.dropoutLineFraction = c.dropoutLineFraction;
    options.dropoutLength = 800.0;
    options.burstCount = c.burstCount;
    options.burstDistance = c.burstDistance;
    const double burstStart = halfWidth - c.radius - (c.burstCount - 1) * c.pointSpacing;
    options.burstAt = burstStart / (2.0 * halfWidth);
    options.seed = c.seed;
    return options;
}

class HoleWithRimStrays : public ::testing::TestWithParam<RimStrayCase> {};

TEST_P(HoleWithRimStrays, CentreAndRadiusWithinGoal) {
    const RimStrayCase& c = GetParam();
    const double halfWidth = c.radius + 6000.0;
    const ScanOptions options = rimStrayScanner(c, halfWidth);
    const auto scan = testing_support::scanPlateWithHole(PlateWithHole{halfWidth, c.radius}, options);
    _FeatHole<double> nominal;
    nominal.setFitOption(c.fitOption);

    const auto result = nominal.extract(*scan);

    const auto& hole = dynamic_cast<const _FeatHole<double>&>(*result);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), 25.0);
    // Boundary points read large by up to a point spacing, more across the tilt.
    EXPECT_NEAR(hole.getRadius(), c.radius, 60.0 + 1.5 * c.pointSpacing);
}

// Without setting aside the boundary points off the rim, the circumscribed rows with dropouts and the
// inscribed rows with a reflection read beyond 25 um; the other rows guard the fits that passed.
INSTANTIATE_TEST_SUITE_P(DropoutsAndReflections, HoleWithRimStrays,
                         ::testing::Values(RimStrayCase{"CircumscribedDropouts", 1, 5000.0, 50.0, 200.0, 5.0,
                                                        20.0, 20.0, -15.0, 0.3, 0, 0.0, 11},
                                           RimStrayCase{"CircumscribedDropoutsSmall", 1, 2300.0, 100.0, 100.0,
                                                        5.0, 19.0, 15.0, 18.0, 0.3, 0, 0.0, 12},
                                           RimStrayCase{"CircumscribedDropoutsFine", 1, 7500.0, 34.0, 230.0,
                                                        7.0, 36.0, 25.0, -25.0, 0.2, 0, 0.0, 13},
                                           RimStrayCase{"InscribedDropouts", 0, 5000.0, 50.0, 200.0, 5.0,
                                                        20.0, 20.0, -15.0, 0.3, 0, 0.0, 11},
                                           RimStrayCase{"LeastSquaresDropouts", 2, 5000.0, 50.0, 200.0, 5.0,
                                                        20.0, 20.0, -15.0, 0.3, 0, 0.0, 11},
                                           RimStrayCase{"CircumscribedReflection", 1, 3000.0, 78.0, 200.0,
                                                        9.0, 55.0, 20.0, 20.0, 0.0, 30, 300.0, 14},
                                           RimStrayCase{"InscribedReflection", 0, 5000.0, 50.0, 200.0, 5.0,
                                                        0.0, 20.0, -35.0, 0.0, 40, 800.0, 15},
                                           RimStrayCase{"InscribedReflectionBelow", 0, 5000.0, 50.0, 200.0,
                                                        5.0, 0.0, 20.0, -35.0, 0.0, 40, -800.0, 16},
                                           RimStrayCase{"InscribedReflectionCoarse", 0, 7200.0, 77.0, 370.0,
                                                        9.6, 22.0, 20.0, 19.0, 0.0, 20, 300.0, 17},
                                           RimStrayCase{"LeastSquaresReflection", 2, 5000.0, 50.0, 200.0, 5.0,
                                                        0.0, 20.0, -35.0, 0.0, 40, 800.0, 15}),
                         [](const ::testing::TestParamInfo<RimStrayCase>& info) { return info.param.name; });

// Dropouts as the scanner's range has them (a tenth to a fifth of the lines, each losing 0.6 to 1.5 mm):
// away from the hole they open gaps of the sheet's own wider than the least gap, whose sides are
// boundary points far outside the rim. They pulled the least-squares and circumscribed circles, and
// a fifth of the boundary points off the circle refused the hole.
struct DropoutCase {
    const char* name;
    int fitOption;
    double radius;
    double pointSpacing;
    double lineSpacing;
    double sigma;
    double lineAngle;
    double tilt;
    double turn; // radians, of the tilt's axis
    double dropoutLineFraction;
    double dropoutLength;
    double gridOffsetX;
    double gridOffsetY;
    std::uint64_t seed;
};

void PrintTo(const DropoutCase& c, std::ostream* os) {
    *os << c.name;
}

class HoleWithDropouts : public ::testing::TestWithParam<DropoutCase> {};

TEST_P(HoleWithDropouts, CentreAndRadiusWithinGoal) {
    const DropoutCase& c = GetParam();
    ScanOptions options = test::holeScanner(c.pointSpacing, c.lineSpacing, c.sigma, c.lineAngle,
                                            c.tilt * std::cos(c.turn), c.tilt * std::sin(c.turn), c.seed);
    options.gridOffsetX = c.gridOffsetX;
    options.gridOffsetY = c.gridOffsetY;
    options.dropoutLineFraction = c.dropoutLineFraction;
    options.dropoutLength = c.dropoutLength;
    const double halfWidth = c.radius + 5000.0;
    const auto scan = testing_support::scanPlateWithHole(PlateWithHole{halfWidth, c.radius}, options);
    _FeatHole<double> nominal;
    nominal.setFitOption(c.fitOption);

    const auto result = nominal.extract(*scan);

    const auto& hole = dynamic_cast<const _FeatHole<double>&>(*result);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), 25.0);
    EXPECT_NEAR(hole.getRadius(), c.radius, 60.0 + 1.5 * c.pointSpacing);
}

// Before: every row refused with "Hole-fit: Most edge points lie off the circle", but the least-squares
// row with fewer dropouts, 86 um off.
INSTANTIATE_TEST_SUITE_P(
    ScannerRange, HoleWithDropouts,
    ::testing::Values(DropoutCase{"Inscribed", 0, 2882.0, 34.0, 124.0, 4.8, 39.1, 21.1, 1.61, 0.17, 809.0,
                                  17.5, 61.1, 8843084644276924452ull},
                      DropoutCase{"InscribedSmall", 0, 1505.0, 40.0, 105.0, 4.3, 16.7, 27.5, 2.43, 0.10,
                                  1456.0, 11.6, 7.4, 4300029550001314932ull},
                      DropoutCase{"Circumscribed", 1, 1814.0, 31.0, 157.0, 2.6, 41.9, 16.9, 2.35, 0.13,
                                  1432.0, 15.3, 105.5, 17084612055805836103ull},
                      DropoutCase{"CircumscribedTilted", 1, 1812.0, 26.0, 119.0, 4.9, 41.7, 37.2, 1.84, 0.14,
                                  1264.0, 6.4, 22.2, 8773661066335284777ull},
                      DropoutCase{"LeastSquares", 2, 3804.0, 35.0, 235.0, 12.2, 28.6, 23.8, 3.63, 0.14,
                                  1341.0, 26.8, 31.0, 6089941274640208926ull},
                      DropoutCase{"LeastSquaresFewDropouts", 2, 1841.0, 63.0, 304.0, 12.8, 31.1, 23.9, 3.61,
                                  0.12, 1450.0, 17.9, 192.2, 9999867743412721963ull}),
    [](const ::testing::TestParamInfo<DropoutCase>& info) { return info.param.name; });

// Strays as the scanner's range has them (three in a thousand points, up to 1.5 mm off along the view,
// or near the sheet). A stray that was a line's last sample on the sheet ends the sheet a step early,
// and that line's first sample inside the opening, one step on, still lies on the sheet: the smallest
// circumscribed circle, which encloses every first sample, read 34 to 53 um off.
struct StrayAtTheRimCase {
    const char* name;
    test::HoleRangeScene scene;
};

void PrintTo(const StrayAtTheRimCase& c, std::ostream* os) {
    *os << c.name;
}

// The smallest circumscribed circle (fit option 1) of the scene's hole, against the hole drawn.
void expectCircumscribedWithinGoal(const test::HoleRangeScene& s) {
    const ScanOptions options = test::holeRangeScanner(s);
    const auto scan = testing_support::scanPlateWithHole(test::holeRangePlate(s), options);
    _FeatHole<double> nominal;
    nominal.setFitOption(1);

    const auto result = nominal.extract(*scan);

    const auto& hole = dynamic_cast<const _FeatHole<double>&>(*result);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), 25.0);
    EXPECT_NEAR(hole.getRadius(), s.radius, 60.0 + 1.5 * s.pointSpacing);
}

class HoleWithAStrayAtTheRim : public ::testing::TestWithParam<StrayAtTheRimCase> {};

TEST_P(HoleWithAStrayAtTheRim, CircumscribedCentreWithinGoal) {
    expectCircumscribedWithinGoal(GetParam().scene);
}

// Without stepping two steps past a line's end beside a single stray, every row read 34 to 53 um off;
// with the first samples beyond the rim left out, SmallWithDropouts and FewLines still read 40 and 53.
INSTANTIATE_TEST_SUITE_P(
    ScannerRange, HoleWithAStrayAtTheRim,
    ::testing::Values(StrayAtTheRimCase{"Large",
                                        {9178.7, 110.36, 699.27, 9.95, 45.47, 31.78, 21.42, 41.3, 658.8,
                                         false, 0.0, 0.0, 12318340429815196487ull}},
                      StrayAtTheRimCase{"SmallWithDropouts",
                                        {2512.4, 109.27, 157.47, 14.92, 14.48, 0.93, -40.48, 66.6, 70.7,
                                         false, 0.1, 1079.0, 11797670621168466788ull}},
                      StrayAtTheRimCase{"SmallCoarse",
                                        {3056.9, 146.68, 133.73, 7.32, 34.93, 28.75, 34.31, 120.0, 117.7,
                                         false, 0.0, 0.0, 14081188387826006979ull}},
                      StrayAtTheRimCase{"NearTheSheet",
                                        {4463.1, 117.29, 115.6, 4.9, 8.22, 18.74, 32.69, 35.9, 21.4, true,
                                         0.0, 0.0, 9780803625087893019ull}},
                      StrayAtTheRimCase{"FewLines",
                                        {2073.3, 90.78, 620.55, 7.99, 5.17, 5.75, -15.46, 43.3, 30.8, false,
                                         0.0, 0.0, 5873035905761836536ull}},
                      StrayAtTheRimCase{"DenseLines",
                                        {4955.8, 142.2, 144.45, 6.92, 30.5, -20.07, -24.15, 81.0, 54.6, false,
                                         0.0, 0.0, 5771476913821045ull}}),
    [](const ::testing::TestParamInfo<StrayAtTheRimCase>& info) { return info.param.name; });

// A dropout that ends at the rim, or a reflection along a line across it, leaves that line's last sheet
// point short of the rim by more than a step, so its first sample inside still lies on the sheet, up to
// 110 um beyond the rim: the smallest circumscribed circle rested on it.
class HoleWhoseLinesLoseTheirRimSamples : public ::testing::TestWithParam<StrayAtTheRimCase> {};

TEST_P(HoleWhoseLinesLoseTheirRimSamples, CircumscribedCentreWithinGoal) {
    expectCircumscribedWithinGoal(GetParam().scene);
}

// Without setting aside the first samples beyond the rim, the rows read 28 to 45 um off.
INSTANTIATE_TEST_SUITE_P(
    ScannerRange, HoleWhoseLinesLoseTheirRimSamples,
    ::testing::Values(StrayAtTheRimCase{"Dropouts",
                                        {6921.6, 92.8, 339.04, 12.55, 56.77, -1.32, 5.09, 92.1, 48.0, false,
                                         0.1, 801.9, 8180819615357380819ull}},
                      StrayAtTheRimCase{"DropoutsDenseLines",
                                        {3117.5, 86.56, 102.03, 6.31, 30.77, 1.51, -7.98, 26.7, 8.2, false,
                                         0.1, 431.6, 5807885894578760844ull}},
                      StrayAtTheRimCase{"Reflection",
                                        {2035.2, 99.95, 287.72, 10.58, 13.44, 27.01, -6.91, 42.6, 278.0,
                                         false, 0.0, 0.0, 9960059251040434573ull, 20, 0.5387}},
                      StrayAtTheRimCase{"ReflectionTilted",
                                        {3763.0, 107.84, 296.29, 10.78, 6.09, 31.68, -13.51, 72.8, 155.1,
                                         false, 0.0, 0.0, 12362477028270331336ull, 20, 0.5026}},
                      StrayAtTheRimCase{"LargeNearTheSheet",
                                        {13299.5, 145.03, 402.44, 14.61, 7.92, -8.81, -38.15, 4.4, 0.8, true,
                                         0.0, 0.0, 1118360533899029469ull}}),
    [](const ::testing::TestParamInfo<StrayAtTheRimCase>& info) { return info.param.name; });

class HoleCrossedByOneLine : public ::testing::TestWithParam<int> {};

// One scan line crosses the hole: its two boundary points hold no circle. The circle fits' own errors
// ("Circle-fit requires at least three points.") reached the user; the hole is not found instead.
TEST_P(HoleCrossedByOneLine, IsNotFound) {
    ScanOptions options;
    options.pose = testing_support::makePose(20.0, -15.0, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = 50.0;
    options.lineSpacing = 2500.0;
    options.gridOffsetY = 1500.0; // the lines at -2500, 0 and 2500
    options.gridOffsetX = 17.0;
    const auto scan = testing_support::scanPlateWithHole(PlateWithHole{4000.0, 1500.0}, options);
    _FeatHole<double> nominal;
    nominal.setFitOption(GetParam());

    test::expectFeatureErrorCopy(
        [&] { nominal.extract(*scan); },
        test::featureNotFoundText("Hole-fit: Unable to extract feature within max. iterations"));
}

INSTANTIATE_TEST_SUITE_P(CircleFits, HoleCrossedByOneLine, ::testing::Values(0, 1, 2));

} // namespace
} // namespace ZELM
