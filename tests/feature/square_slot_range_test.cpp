#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>

#include "core/scan_set.h"
#include "feature/feat_square_slot.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/synthetic_slot.h"

namespace ZELM {
namespace {

using testing_support::PlateWithSlot;
using testing_support::ScanOptions;
using testing_support::scanPlateWithSlot;
using testing_support::slotDirection;

// Stray data besides the noise: outliers (0.3 % of the points) at a distance drawn between the two
// along the view axis, dropouts on a tenth of the lines, a reflection on one line.
struct Strays {
    double outlierMin, outlierMax;
    double dropoutLength; // 0: none
    int burstCount;
    double burstAt, burstDistance;
};

constexpr Strays farOutliers(double distance) {
    return {0.0, distance, 0.0, 0, 0.5, 0.0};
}
constexpr Strays dropouts(double length) {
    return {0.0, 1500.0, length, 0, 0.5, 0.0};
}
constexpr Strays burst(int count, double at, double distance, double outlierMin, double outlierMax) {
    return {outlierMin, outlierMax, 0.0, count, at, distance};
}

// A square slot scanned far from the origin, tilted, with noise and outliers along the view axis; the
// lines run along the part's x axis and the slot turns against them.
struct RangeCase {
    const char* name;
    double length, width, turn; // micrometres, degrees to the lines
    double tiltX, tiltY;        // degrees
    double pointSpacing, lineSpacing, sigma;
    double gridX, gridY;
    std::uint64_t seed;
    Strays strays;
    double plateHalfWidth = 0.0; // 0: half the length and the larger of 5 mm and the width beside it
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.name;
}

ScanOptions rangeScanner(const RangeCase& c) {
    ScanOptions o;
    o.pose = testing_support::makePose(c.tiltX, c.tiltY, MathVector(812345.0, -456789.0, 623456.0));
    o.pointSpacing = c.pointSpacing;
    o.lineSpacing = c.lineSpacing;
    o.noiseSigma = c.sigma;
    o.noiseAlongWorldZ = true;
    o.gridOffsetX = c.gridX;
    o.gridOffsetY = c.gridY;
    o.seed = c.seed;
    o.outlierFraction = 0.003;
    o.outlierDistanceMin = c.strays.outlierMin;
    o.outlierDistance = c.strays.outlierMax;
    if (c.strays.dropoutLength > 0.0) {
        o.dropoutLineFraction = 0.1;
        o.dropoutLength = c.strays.dropoutLength;
    }
    o.burstCount = c.strays.burstCount;
    o.burstAt = c.strays.burstAt;
    o.burstDistance = c.strays.burstDistance;
    return o;
}

PlateWithSlot rangeSlot(const RangeCase& c) {
    const double halfWidth =
        c.plateHalfWidth > 0.0 ? c.plateHalfWidth : c.length / 2.0 + std::max(5000.0, c.width);
    return PlateWithSlot{halfWidth, c.length, c.width, c.turn, false};
}

class SquareSlotOverTheRange : public ::testing::TestWithParam<RangeCase> {};

// Within 25 um of the centre, a tenth of a degree of the direction and 60 um of the sizes beyond the
// boundary points' own bias (they lie up to a point spacing outside the rim).
TEST_P(SquareSlotOverTheRange, MeasuresTheSlot) {
    const RangeCase& c = GetParam();
    const ScanOptions options = rangeScanner(c);
    const PlateWithSlot shape = rangeSlot(c);
    const auto scan = scanPlateWithSlot(shape, options);

    const auto result = _FeatSquareSlot<double>().extract(*scan);

    const auto& slot = dynamic_cast<const _FeatSquareSlot<double>&>(*result);
    EXPECT_LT(test::distanceBetween(slot.getLocation(), options.pose.getTranslation()), 25.0);
    const double cosine = std::abs(slot.getDirection().dot(slotDirection(shape, options.pose)));
    EXPECT_LT(std::acos(std::min(1.0, cosine)) * 180.0 / std::numbers::pi, 0.1);
    EXPECT_GT(slot.getWidth(), c.width - 60.0);
    EXPECT_LT(slot.getWidth(), c.width + c.pointSpacing + 60.0);
    EXPECT_GT(slot.getLength(), c.length - 60.0);
    EXPECT_LT(slot.getLength(), c.length + c.pointSpacing + 60.0);
}

// Before: the first two refused (an end crossed by three or four lines gave the segment search no
// pair), the third refused (a side of the second pair without three points of its own), the fourth
// read 62 um off with the width 113 um large (the long sides' sparse points set aside as isolated, the
// ends' pair found among the rest). Later: ends crossed by two lines each refused; strays off a plate
// tilted 41 degrees standing sideways where the boundary search took them for the rim (28 um off, 51 um
// long); a 3.5 mm slot at 122 um spacing whose boundary search skipped gaps under 20 point spacings,
// the lines across its corners (axis 0.2 degrees off); a 38.6 x 14.1 mm slot 71 degrees to the lines
// refused, the segment search finding no pair among its boundary points in their order; ends crossed by
// 1.8 and 1.9 lines, their points on two lines each, refused though the rectangle held them; a stray
// 200 um off a tilted sheet taken for a long side's last sheet point, the axis 0.16 degrees off.
INSTANTIATE_TEST_SUITE_P(
    SparseLinesTiltsAndStrays, SquareSlotOverTheRange,
    ::testing::Values(
        RangeCase{"ShortEndsUnderSparseLines", 10802.3, 4149.6, 59.04, 4.157, -10.756, 81.98, 709.79, 10.66,
                  17.25, 78.12, 6947912946022623657ULL, dropouts(580.87)},
        RangeCase{"ShortSlotCoarseGrid", 9438.2, 4403.8, 15.96, 21.321, 3.032, 129.06, 463.81, 7.35, 91.72,
                  417.81, 4134183940307216867ULL, farOutliers(1500.0)},
        RangeCase{"BurstOnATiltedView", 19554.4, 7580.6, 63.62, 4.521, 36.309, 40.22, 142.70, 9.07, 36.75,
                  49.61, 17526051938430313873ULL, burst(20, 0.5522, 300.0, 0.0, 1500.0)},
        RangeCase{"Tilted44FinePoints", 16347.5, 5955.6, 17.23, 4.576, -43.750, 21.88, 404.26, 12.15, 8.10,
                  20.34, 7876449783127668351ULL, dropouts(488.16)},
        RangeCase{"EndsCrossedByTwoLines", 32590.3, 12771.4, 81.61, 11.909, 2.196, 64.13, 780.45, 7.55, 59.60,
                  267.48, 9112251911089550319ULL, burst(0, 0.5, 0.0, 50.0, 500.0)},
        RangeCase{"StraysOffASteepTilt", 12948.9, 4503.2, 79.39, -40.495, -6.299, 24.90, 183.25, 4.82, 8.53,
                  43.68, 6329758245900493236ULL, farOutliers(1500.0)},
        RangeCase{"NarrowSlotCoarsePoints", 7723.4, 3450.1, 20.29, 3.413, -2.275, 122.05, 274.02, 10.75,
                  20.13, 219.03, 113073317767229778ULL, dropouts(286.54)},
        RangeCase{"EndsAFewDegreesOffTheLines", 38581.9, 14113.0, 70.69, 15.4947, -8.0367, 40.28, 311.07,
                  12.73, 33.28, 45.43, 5161996064657133481ULL, farOutliers(1500.0)},
        RangeCase{"WideEndsUnderTwoLines", 39050.9, 16836.8, 85.27, 17.718, -13.953, 41.68, 783.23, 13.09,
                  24.49, 655.65, 5721909973414391259ULL, farOutliers(1500.0)},
        RangeCase{"NarrowEndsUnderTwoLines", 11197.0, 4880.8, 81.84, -16.045, -22.214, 24.25, 373.84, 2.53,
                  9.62, 305.96, 1832590516238308767ULL, farOutliers(1500.0)},
        RangeCase{"StrayOffTheSheetAtTheRim", 9874.68, 4512.63, 39.0743, 18.1273, 9.95289, 84.5988, 760.541,
                  7.04192, 77.0344, 562.395, 14108388310178764798ULL,
                  burst(20, 0.622194, 300.0, 0.0, 1500.0)}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

// Long sides a few degrees off the lines, crossed by two lines each (a grazing line gives a point on the
// side within a small share of a point spacing), ends crossed by twelve to forty: before, refused for the
// long sides' fewer than three lines, though the ends set the axis.
INSTANTIATE_TEST_SUITE_P(
    LongSidesUnderTwoLines, SquareSlotOverTheRange,
    ::testing::Values(RangeCase{"LongSidesUnderTwoLines", 14197.2, 5191.87, 2.91866, -8.8789, -13.3347,
                                36.4901, 335.259, 5.62644, 9.0555, 29.3505, 589377772132047184ULL,
                                farOutliers(1500.0)},
                      RangeCase{"LongSidesUnderTwoLinesDropouts", 13906.4, 5071.98, 4.14901, -27.3494,
                                -23.0266, 21.0746, 458.758, 9.06478, 2.32554, 68.2274, 1059894031584045518ULL,
                                dropouts(799.814)},
                      RangeCase{"LongSidesUnderTwoLinesNearStrays", 17454.1, 7919.65, 1.64372, -5.96151,
                                0.534637, 65.884, 174.659, 10.5663, 10.5277, 155.32, 11997772404048253365ULL,
                                burst(0, 0.5, 0.0, 50.0, 500.0)},
                      RangeCase{"LongSidesHalfADegreeOff", 31823.8, 13048.2, 0.522171, 21.5847, -23.2615,
                                41.5034, 133.276, 7.44289, 4.13642, 76.2225, 10873207605670261987ULL,
                                burst(20, 0.633283, 300.0, 0.0, 1500.0)}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

// Short slots under coarse grids: before, once an outline was fitted the boundary search still skipped
// gaps under a third of the width, the lines across the corners, and the short sides' few points left
// the axis 0.13 to 0.18 degrees off.
INSTANTIATE_TEST_SUITE_P(
    CornerLinesUnderCoarseGrids, SquareSlotOverTheRange,
    ::testing::Values(
        RangeCase{"CoarseGridSteepTilt", 9680.0, 3651.5, 36.4287, -10.0227, 36.3395, 68.8573, 615.879, 7.2548,
                  20.5005, 417.139, 5498278344840636538ULL, dropouts(658.133)},
        RangeCase{"CoarseGridSparseLines", 13240.5, 6055.64, 38.066, 22.1301, -6.86472, 108.539, 642.663,
                  8.5666, 21.9703, 611.208, 9821079775305087774ULL, farOutliers(1500.0)},
        RangeCase{"CoarseGridNoisy", 12682.7, 5723.0, 20.3407, -9.18579, 29.5862, 125.935, 363.919, 11.4068,
                  24.8243, 92.9968, 17923668807799789740ULL, farOutliers(1500.0)},
        RangeCase{"CoarseGridSmallSlotBurst", 6570.53, 3285.04, 12.843, -30.1022, -7.57514, 132.85, 368.09,
                  5.4924, 60.907, 171.112, 16491231236438061741ULL, burst(20, 0.797595, 300.0, 0.0, 1500.0)}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

// The grid's phase drifting along a side: its last sheet points stand off the rim by a ramp or sawtooth
// over their reach, and a least-squares side follows the unfinished tooth; before, the axis read 0.47,
// 0.20 and 0.19 degrees off (the second among strays near the sheet).
INSTANTIATE_TEST_SUITE_P(
    GridPhaseDriftingAlongASide, SquareSlotOverTheRange,
    ::testing::Values(RangeCase{"ShortSlotPhaseDrift", 7740.69, 3400.29, 21.249, -6.46021, 9.23949, 89.2978,
                                641.102, 14.3826, 47.1556, 406.604, 8522254159993251489ULL,
                                burst(0, 0.5, 0.0, 50.0, 500.0)},
                      RangeCase{"LongSidesPhaseDriftNearStrays", 13847.6, 5653.64, 1.49834, -20.6668,
                                0.827911, 80.6169, 268.851, 13.5431, 4.00397, 208.749,
                                15918075101502896709ULL, burst(0, 0.5, 0.0, 50.0, 500.0)},
                      RangeCase{"ShortSlotPhaseDriftDropouts", 7662.08, 3376.6, 21.6578, 6.49669, -4.25309,
                                121.9, 185.008, 5.00745, 93.3673, 82.9572, 2825047011613228252ULL,
                                dropouts(1482.29)}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

class SquareSlotSideAlongTheLines : public ::testing::TestWithParam<RangeCase> {};

// A side crossed by fewer than three scan lines holds only a grazing line's scattered points and its
// neighbours' corners: refused, not measured from them.
TEST_P(SquareSlotSideAlongTheLines, IsRefused) {
    const RangeCase& c = GetParam();
    const auto scan = scanPlateWithSlot(rangeSlot(c), rangeScanner(c));

    test::expectFeatureErrorCopy(
        [&] { _FeatSquareSlot<double>().extract(*scan); },
        test::featureNotFoundText("SquareSlot-fit: Unable to extract line segments from edge points"));
}

// The ends 1.4 degrees off the lines (one or two lines cross each), ends exactly along them, and long
// sides a tenth of a degree off them: a rectangle fitted to such points read 55 um, 730 um and 2 mm off,
// its points' spread a few micrometres.
INSTANTIATE_TEST_SUITE_P(
    EndsAlongTheLines, SquareSlotSideAlongTheLines,
    ::testing::Values(RangeCase{"EndsNearlyAlong", 24534.9, 8515.1, 88.57, 5.311, 6.424, 28.64, 164.36, 13.82,
                                4.33, 67.23, 1971972624430393248ULL, dropouts(1499.48)},
                      RangeCase{"EndsAlong", 16000.0, 6000.0, 90.0, 20.0, -15.0, 50.0, 200.0, 5.0, 129.0,
                                129.0, 140, burst(21, 0.74548, -1586.36, 100.0, 2000.0), 20000.0},
                      RangeCase{"LongSidesNearlyAlong", 17385.4, 8090.9, 0.106, -1.051, 11.453, 48.61, 342.90,
                                3.46, 38.68, 51.06, 17664442475227511845ULL, dropouts(1313.87)}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

// The largest slot of the range, 60 x 20 mm, flat, at 20 and at 45 degrees of tilt.
INSTANTIATE_TEST_SUITE_P(LargestFlatAndTilted, SquareSlotOverTheRange,
                         ::testing::Values(RangeCase{"Flat", 60000.0, 20000.0, 30.0, 0.0, 0.0, 50.0, 200.0,
                                                     5.0, 17.0, 33.0, 3, farOutliers(1500.0)},
                                           RangeCase{"Tilted20", 60000.0, 20000.0, 30.0, 20.0, 0.0, 50.0,
                                                     200.0, 5.0, 17.0, 33.0, 3, farOutliers(1500.0)},
                                           RangeCase{"Tilted45", 60000.0, 20000.0, 30.0, 45.0, 0.0, 50.0,
                                                     200.0, 5.0, 17.0, 33.0, 3, farOutliers(1500.0)},
                                           RangeCase{"Tilted45Across", 60000.0, 20000.0, 30.0, 0.0, 45.0,
                                                     50.0, 200.0, 5.0, 17.0, 33.0, 3, farOutliers(1500.0)}),
                         [](const ::testing::TestParamInfo<RangeCase>& info) { return info.param.name; });

} // namespace
} // namespace ZELM
