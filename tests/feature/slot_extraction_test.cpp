#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>

#include "core/geo_functions.h"
#include "core/scan_set.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_square_slot.h"
#include "fit/feat_algorithm_parameters.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/synthetic_slot.h"

namespace ZELM {
namespace {

using testing_support::farTiltedPose;
using testing_support::PlateWithSlot;
using testing_support::ScanOptions;
using testing_support::scanPlateWithSlot;
using testing_support::slotDirection;

constexpr double kPointSpacing = 50.0;
// An odd half width keeps grid points off the rims.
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

struct SlotCase {
    const char* name;
    double angle;
    double length;
    double width;
    int option; // round slot FitOption; -1 for a square slot
};

void PrintTo(const SlotCase& c, std::ostream* os) {
    *os << c.name;
}

std::unique_ptr<_FeatCommon<double>> extractSlot(const SlotCase& c, const _ScanSet<double>& scan) {
    if (c.option < 0)
        return _FeatSquareSlot<double>().extract(scan);
    _FeatRoundSlot<double> nominal;
    nominal.setFitOption(c.option);
    return nominal.extract(scan);
}

class SlotExtraction : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotExtraction, ExactPlate) {
    const SlotCase& c = GetParam();
    const ScanOptions options = plateScanner();
    const PlateWithSlot shape{kOffGridHalfWidth, c.length, c.width, c.angle, c.option >= 0};
    const auto scan = scanPlateWithSlot(shape, options);

    const auto result = extractSlot(c, *scan);

    const auto& slot = dynamic_cast<const _FeatSlot<double>&>(*result);
    EXPECT_LT(test::distanceBetween(slot.getLocation(), options.pose.getTranslation()), kPointSpacing);
    // The boundary points are the last sheet points before the opening, up to a point spacing outside
    // its rim; the roads that read sizes off the ends of sides keep that bias on both sides.
    // At right angles the bias is exactly one spacing; the nanometre beside it is rounding.
    const double sizeTolerance = c.option == 1 ? kPointSpacing + 1e-6 : 1.5 * kPointSpacing;
    EXPECT_NEAR(slot.getLength(), c.length, sizeTolerance);
    EXPECT_NEAR(slot.getWidth(), c.width, sizeTolerance);
    EXPECT_NEAR(std::abs(slot.getOrientation().dot(plateNormal(options.pose))), 1.0, 1e-9);
    EXPECT_NEAR(std::abs(slot.getDirection().dot(slotDirection(shape, options.pose))), 1.0, 1e-5);
    if (c.option >= 0) {
        const auto& round = dynamic_cast<const _FeatRoundSlot<double>&>(*result);
        EXPECT_NEAR(round.getRadius(), c.width / 2.0, kPointSpacing);
        EXPECT_EQ(round.getFitOption(), 0);
        ASSERT_EQ(slot.getAxisStatisticsList().size(), 3u);
        EXPECT_GT(slot.getAxisStatistics(2).getSampleSize(), 4u);
    } else {
        ASSERT_EQ(slot.getAxisStatisticsList().size(), 2u);
    }
    EXPECT_LT(slot.getAxisStatistics(0).getMaxError(), 1.5); // the sheet, 5 sigma of the whisper
    EXPECT_GT(slot.getAxisStatistics(1).getSampleSize(), 10u);
    // The edge statistics count the points within two line thresholds of a side (100 um each), those of
    // a square slot's pair within three.
    EXPECT_LE(slot.getAxisStatistics(1).getMaxError(), c.option < 0 ? 300.0 : 200.0);
    EXPECT_GT(slot.getIntermediateResult().size(), 20u);
}

INSTANTIATE_TEST_SUITE_P(
    AnglesAndSizes, SlotExtraction,
    // A square slot's ends must cross the scan lines: at 90 degrees they would run along them.
    ::testing::Values(
        SlotCase{"Edges30", 30.0, 16000.0, 6000.0, 0}, SlotCase{"Edges60", 60.0, 12000.0, 4000.0, 0},
        SlotCase{"Edges90", 90.0, 20000.0, 8000.0, 0}, SlotCase{"Simplex30", 30.0, 16000.0, 6000.0, 1},
        SlotCase{"Simplex60", 60.0, 12000.0, 4000.0, 1}, SlotCase{"Simplex90", 90.0, 20000.0, 8000.0, 1},
        SlotCase{"Square30", 30.0, 16000.0, 6000.0, -1}, SlotCase{"Square60", 60.0, 12000.0, 4000.0, -1},
        SlotCase{"Square45", 45.0, 20000.0, 8000.0, -1}),
    [](const ::testing::TestParamInfo<SlotCase>& info) { return info.param.name; });

std::unique_ptr<_FeatCommon<double>> extractRoundSlot(int option, const _ScanSet<double>& scan) {
    _FeatRoundSlot<double> nominal;
    nominal.setFitOption(option);
    return nominal.extract(scan);
}

struct NoisyCase {
    const char* name;
    int option;
    double width;
    double length;
};

void PrintTo(const NoisyCase& c, std::ostream* os) {
    *os << c.name;
}

class NoisySlotExtraction : public ::testing::TestWithParam<NoisyCase> {};

TEST_P(NoisySlotExtraction, Noisy) {
    const NoisyCase& c = GetParam();
    ScanOptions options = plateScanner();
    options.noiseSigma = 5.0;
    options.outlierFraction = 0.005;
    options.seed = 5;
    // Square slots at 30 degrees: at 60 the segment search takes the first pair's corners too and
    // leaves two pieces of one side as the second pair on this noise.
    const double angle = c.option < 0 ? 30.0 : 60.0;
    const PlateWithSlot shape{kOffGridHalfWidth, c.length, c.width, angle, c.option >= 0};
    const auto scan = scanPlateWithSlot(shape, options);

    const auto result = extractSlot(SlotCase{c.name, 0.0, c.length, c.width, c.option}, *scan);

    const auto& slot = dynamic_cast<const _FeatSlot<double>&>(*result);
    EXPECT_LT(test::distanceBetween(slot.getLocation(), options.pose.getTranslation()), 2.0 * kPointSpacing);
    EXPECT_NEAR(slot.getLength(), c.length, 2.0 * kPointSpacing);
    EXPECT_NEAR(slot.getWidth(), c.width, 2.0 * kPointSpacing);
    EXPECT_NEAR(std::abs(slot.getDirection().dot(slotDirection(shape, options.pose))), 1.0, 1e-3);
    EXPECT_LT(slot.getAxisStatistics(0).getOneSigmaError(), 5.0);
}

// The narrow ones are below 1 mm: their radius lies inside the hole-fit threshold of the acceptance test.
INSTANTIATE_TEST_SUITE_P(Roads, NoisySlotExtraction,
                         ::testing::Values(NoisyCase{"Edges", 0, 6000.0, 16000.0},
                                           NoisyCase{"Simplex", 1, 6000.0, 16000.0},
                                           NoisyCase{"Square", -1, 6000.0, 16000.0},
                                           NoisyCase{"NarrowSimplex", 1, 800.0, 5000.0}),
                         [](const ::testing::TestParamInfo<NoisyCase>& info) { return info.param.name; });

struct TurnedPlateCase {
    const char* name;
    double turn; // of the slot's long axis from the scan lines
    bool tilted; // far from the origin, tilted 20 and -15 degrees
    double gridOffset;
    int surfaces;
};

void PrintTo(const TurnedPlateCase& c, std::ostream* os) {
    *os << c.name;
}

ScanOptions turnedPlateScanner(const TurnedPlateCase& c) {
    ScanOptions options;
    options.pose = c.tilted
                       ? testing_support::makePose(20.0, -15.0, MathVector(812345.0, -456789.0, 623456.0))
                       : MathMatrix();
    options.pointSpacing = kPointSpacing;
    options.lineSpacing = 200.0;
    options.noiseSigma = 5.0;
    options.outlierFraction = 0.003;
    options.outlierDistance = 1500.0;
    options.noiseAlongWorldZ = true;
    options.gridOffsetX = options.gridOffsetY = c.gridOffset;
    options.surfaceCount = c.surfaces;
    options.seed = 29;
    return options;
}

constexpr double kTurnedLength = 16000.0;
constexpr double kTurnedWidth = 6000.0;

// Within 25 um, 60 um and a tenth of a degree of the turned slot (round or square).
template <class Slot>
void expectTheTurnedSlot(const Slot& slot, const PlateWithSlot& shape, const ScanOptions& options) {
    EXPECT_LT(test::distanceBetween(slot.getLocation(), options.pose.getTranslation()), 25.0);
    const double cosine = std::abs(slot.getDirection().dot(slotDirection(shape, options.pose)));
    EXPECT_LT(std::acos(std::min(1.0, cosine)) * 180.0 / std::numbers::pi, 0.1);
    EXPECT_NEAR(slot.getWidth(), kTurnedWidth, 60.0);
    EXPECT_NEAR(slot.getLength(), kTurnedLength, 60.0);
}

class RoundSlotByEdges : public ::testing::TestWithParam<TurnedPlateCase> {};

// The sides of a slot turned from the scan lines are fitted whole, wherever the point grid falls: the
// slot measures within 25 um, 60 um and a tenth of a degree.
TEST_P(RoundSlotByEdges, MeasuresTheSlotWherever) {
    const TurnedPlateCase& c = GetParam();
    const ScanOptions options = turnedPlateScanner(c);
    const PlateWithSlot shape{12000.0, kTurnedLength, kTurnedWidth, c.turn, true};
    const auto scan = scanPlateWithSlot(shape, options);

    const auto result = extractRoundSlot(0, *scan);

    const auto& slot = dynamic_cast<const _FeatRoundSlot<double>&>(*result);
    expectTheTurnedSlot(slot, shape, options);
    EXPECT_NEAR(slot.getRadius(), kTurnedWidth / 2.0, 30.0);
}

INSTANTIATE_TEST_SUITE_P(TurnsTiltsAndGrids, RoundSlotByEdges,
                         ::testing::Values(TurnedPlateCase{"Flat30", 30.0, false, 0.0, 1},
                                           TurnedPlateCase{"Flat30Shifted", 30.0, false, 17.0, 1},
                                           TurnedPlateCase{"Tilted30Shifted", 30.0, true, 71.0, 1},
                                           TurnedPlateCase{"Tilted60Shifted", 60.0, true, 33.0, 1},
                                           TurnedPlateCase{"Flat90Shifted", 90.0, false, 129.0, 1},
                                           TurnedPlateCase{"TwoPasses30", 30.0, false, 17.0, 2}),
                         [](const ::testing::TestParamInfo<TurnedPlateCase>& info) {
                             return info.param.name;
                         });

class RoundSlotAcrossTheLines : public ::testing::TestWithParam<TurnedPlateCase> {};

// Sides across the scan lines stand in the point columns. With the rims on a column (grid offset 0) the
// simulator's rounding puts a stretch of each side one column farther out, and the line through the two
// columns tilts by 0.18 degrees: such sides are refused; sides in one column measure the slot.
TEST_P(RoundSlotAcrossTheLines, IsRefusedOrRight) {
    const TurnedPlateCase& c = GetParam();
    const ScanOptions options = turnedPlateScanner(c);
    const PlateWithSlot shape{12000.0, kTurnedLength, kTurnedWidth, c.turn, true};
    const auto scan = scanPlateWithSlot(shape, options);
    const bool onAColumn = c.gridOffset == 0.0;

    std::unique_ptr<_FeatCommon<double>> result;
    try {
        result = extractRoundSlot(0, *scan);
    } catch (const EFeatException& e) {
        EXPECT_TRUE(onAColumn) << e.what();
        EXPECT_EQ(std::string(e.what()),
                  test::featureNotFoundText("RoundSlot-fit: Unable to extract slot edge lines"));
        return;
    }
    expectTheTurnedSlot(dynamic_cast<const _FeatRoundSlot<double>&>(*result), shape, options);
}

INSTANTIATE_TEST_SUITE_P(TiltsAndGrids, RoundSlotAcrossTheLines,
                         ::testing::Values(TurnedPlateCase{"FlatOnAColumn", 90.0, false, 0.0, 1},
                                           TurnedPlateCase{"TiltedOnAColumn", 90.0, true, 0.0, 1},
                                           TurnedPlateCase{"TiltedShifted", 90.0, true, 33.0, 1},
                                           TurnedPlateCase{"TwoPassesOnAColumn", 90.0, false, 0.0, 2}),
                         [](const ::testing::TestParamInfo<TurnedPlateCase>& info) {
                             return info.param.name;
                         });

struct FarOutlierCase {
    const char* name;
    double turn;
    double gridOffset;
    std::uint64_t seed;
};

void PrintTo(const FarOutlierCase& c, std::ostream* os) {
    *os << c.name;
}

class RoundSlotWithFarOutliers : public ::testing::TestWithParam<FarOutlierCase> {};

// Outliers 3 mm along the view axis of a tilted plate move points sideways by more than the boundary
// search's least gap and give boundary points of their own in the sheet. The outline fit stretched the
// slot to one of them (7.5 and 11 mm too long, the centre 3.7 and 5.6 mm off) with an end arc over bare
// sheet: such a slot is refused; where the boundary holds the slot alone it is measured.
TEST_P(RoundSlotWithFarOutliers, IsRefusedOrRight) {
    const FarOutlierCase& c = GetParam();
    ScanOptions options = turnedPlateScanner(TurnedPlateCase{c.name, c.turn, true, c.gridOffset, 1});
    options.outlierDistance = 3000.0;
    options.seed = c.seed;
    const PlateWithSlot shape{14000.0, kTurnedLength, kTurnedWidth, c.turn, true};
    const auto scan = scanPlateWithSlot(shape, options);

    std::unique_ptr<_FeatCommon<double>> result;
    try {
        result = extractRoundSlot(1, *scan);
    } catch (const EFeatException& e) {
        EXPECT_EQ(std::string(e.what()),
                  test::featureNotFoundText("RoundSlot-fit: Unable to fit slot end arcs"));
        return;
    }
    const auto& slot = dynamic_cast<const _FeatRoundSlot<double>&>(*result);
    EXPECT_LT(test::distanceBetween(slot.getLocation(), options.pose.getTranslation()), 25.0);
    EXPECT_NEAR(slot.getWidth(), kTurnedWidth, 60.0);
    EXPECT_NEAR(slot.getLength(), kTurnedLength, 60.0);
}

INSTANTIATE_TEST_SUITE_P(TurnsAndSeeds, RoundSlotWithFarOutliers,
                         ::testing::Values(FarOutlierCase{"Turn60Seed6", 60.0, 33.0, 6},
                                           FarOutlierCase{"Turn90Seed6", 90.0, 0.0, 6},
                                           FarOutlierCase{"Turn60Seed1", 60.0, 0.0, 1}),
                         [](const ::testing::TestParamInfo<FarOutlierCase>& info) {
                             return info.param.name;
                         });

class SquareSlotTurned : public ::testing::TestWithParam<TurnedPlateCase> {};

// The sides refitted without the corners of their neighbours: the direction within a tenth of a degree.
TEST_P(SquareSlotTurned, MeasuresTheSlot) {
    const TurnedPlateCase& c = GetParam();
    const ScanOptions options = turnedPlateScanner(c);
    const PlateWithSlot shape{12000.0, kTurnedLength, kTurnedWidth, c.turn, false};
    const auto scan = scanPlateWithSlot(shape, options);

    const auto result = _FeatSquareSlot<double>().extract(*scan);

    expectTheTurnedSlot(dynamic_cast<const _FeatSquareSlot<double>&>(*result), shape, options);
}

INSTANTIATE_TEST_SUITE_P(TurnsTiltsAndGrids, SquareSlotTurned,
                         ::testing::Values(TurnedPlateCase{"Flat30", 30.0, false, 0.0, 1},
                                           TurnedPlateCase{"Tilted30Shifted", 30.0, true, 71.0, 1}),
                         [](const ::testing::TestParamInfo<TurnedPlateCase>& info) {
                             return info.param.name;
                         });

// A square slot is refused with the segment search's error or measured right, never measured wrong.
void expectSquareSlotRefusedOrRight(const PlateWithSlot& shape, const ScanOptions& options) {
    const auto scan = scanPlateWithSlot(shape, options);
    std::unique_ptr<_FeatCommon<double>> result;
    try {
        result = _FeatSquareSlot<double>().extract(*scan);
    } catch (const EFeatException& e) {
        EXPECT_EQ(
            std::string(e.what()),
            test::featureNotFoundText("SquareSlot-fit: Unable to extract line segments from edge points"));
        return;
    }
    const auto& slot = dynamic_cast<const _FeatSquareSlot<double>&>(*result);
    EXPECT_LT(test::distanceBetween(slot.getLocation(), options.pose.getTranslation()), 25.0);
    const double cosine = std::abs(slot.getDirection().dot(slotDirection(shape, options.pose)));
    EXPECT_LT(std::acos(std::min(1.0, cosine)) * 180.0 / std::numbers::pi, 0.1);
    EXPECT_NEAR(slot.getWidth(), shape.width, 60.0);
    EXPECT_NEAR(slot.getLength(), shape.length, 60.0);
}

// At 60 degrees the segment search may take the corners with the first pair and offer two pieces of one
// side as the second: such a pair, a few micrometres wide, is refused.
TEST(SquareSlotTurnedFailure, TwoPiecesOfOneSideAreNoPair) {
    const TurnedPlateCase c{"Flat60Shifted", 60.0, false, 17.0, 1};
    expectSquareSlotRefusedOrRight(PlateWithSlot{12000.0, kTurnedLength, kTurnedWidth, c.turn, false},
                                   turnedPlateScanner(c));
}

// On this tilted view the search offers a pair of ends one of which has no boundary points of its own
// near it: its separation was the search's guess, 200 um long, until a side without points was refused.
TEST(SquareSlotTurnedFailure, ASideWithoutPointsOfItsOwnIsNoSide) {
    ScanOptions options = turnedPlateScanner(TurnedPlateCase{"Tilted60", 60.0, true, 0.0, 1});
    options.seed = 131;
    expectSquareSlotRefusedOrRight(PlateWithSlot{20000.0, kTurnedLength, kTurnedWidth, 60.0, false}, options);
}

_FeatRoundSlot<double> roundSlotWithFitOptionTwo() {
    _FeatRoundSlot<double> written;
    written.setFitOption(1);
    std::ostringstream os;
    written.write(os);
    std::string text = os.str();
    const std::string one = "FitOption value=\"1\"";
    text.replace(text.find(one), one.size(), "FitOption value=\"2\"");
    std::istringstream is(text);
    _FeatRoundSlot<double> nominal;
    nominal.read(is);
    return nominal;
}

class RoundSlotAlongTheLines : public ::testing::TestWithParam<TurnedPlateCase> {};

// Sides along the scan lines give no boundary point: no pair of sides can be measured, whatever pair
// the end points offer.
TEST_P(RoundSlotAlongTheLines, IsRefused) {
    const TurnedPlateCase& c = GetParam();
    const auto scan = scanPlateWithSlot(PlateWithSlot{12000.0, kTurnedLength, kTurnedWidth, c.turn, true},
                                        turnedPlateScanner(c));

    test::expectFeatureErrorCopy(
        [&] { extractRoundSlot(0, *scan); },
        test::featureNotFoundText("RoundSlot-fit: Unable to extract slot edge lines"));
    // An option without a road (only a record read from text can hold one) says so, not what the edge
    // lines would have said.
    _FeatRoundSlot<double> optionTwo = roundSlotWithFitOptionTwo();
    test::expectFeatureErrorCopy(
        [&] { optionTwo.extract(*scan); },
        test::featureNotFoundText("RoundSlot-fit: Invalid RoundSlot fitting option"));
}

INSTANTIATE_TEST_SUITE_P(TiltsAndGrids, RoundSlotAlongTheLines,
                         ::testing::Values(TurnedPlateCase{"Flat", 0.0, false, 0.0, 1},
                                           TurnedPlateCase{"FlatShifted", 0.0, false, 17.0, 1},
                                           TurnedPlateCase{"TiltedShifted", 0.0, true, 33.0, 1}),
                         [](const ::testing::TestParamInfo<TurnedPlateCase>& info) {
                             return info.param.name;
                         });

std::string roundText(const char* description) {
    return test::featureNotFoundText(std::string("RoundSlot-fit: ") + description);
}

std::string squareText(const char* description) {
    return test::featureNotFoundText(std::string("SquareSlot-fit: ") + description);
}

// A slot drawn from the scanner's working range, with the nominal's sizes, as a user sets it up.
struct RangeSlotCase {
    const char* name;
    double length;
    double width;
    double turn; // of the long axis from the scan lines
    double pointSpacing;
    double lineSpacing;
    double sigma;
    int option; // round slot FitOption; -1 for a square slot
    bool nominalSizes = true;
};

void PrintTo(const RangeSlotCase& c, std::ostream* os) {
    *os << c.name;
}

class SlotOverTheRange : public ::testing::TestWithParam<RangeSlotCase> {};

// Coarse spacing against the slot's width, short sides, lines nearly across the slot: the slot measures
// within 25 um, 60 um beyond the boundary points' bias of one point spacing and 0.1 degrees, or is refused
// with its own text. A least gap of 40 point spacings (6 mm at 150 um, the slot's width) dropped the chords
// across the end arcs, and the outline fit, left to the sides, turned the axis 0.15 to 0.18 degrees and
// moved the centre 0.1 mm (on other scans the length 0.5 mm long or 1.6 mm short). Sides a few degrees off
// the lines could leave a side of the edge lines' best pair without points, and the slot was refused with
// a bare division by zero instead of its own text.
TEST_P(SlotOverTheRange, IsRightOrRefused) {
    const RangeSlotCase& c = GetParam();
    ScanOptions options = turnedPlateScanner(TurnedPlateCase{c.name, c.turn, true, 31.0, 1});
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = c.lineSpacing;
    options.noiseSigma = c.sigma;
    const PlateWithSlot shape{c.length / 2.0 + 6000.0, c.length, c.width, c.turn, c.option >= 0};
    const auto scan = scanPlateWithSlot(shape, options);
    const MathVector centre = options.pose.getTranslation();
    const MathVector along = slotDirection(shape, options.pose);

    std::unique_ptr<_FeatCommon<double>> result;
    try {
        if (c.option < 0) {
            _FeatSquareSlot<double> nominal(_GeoPoint<double>(centre), plateNormal(options.pose), along,
                                            c.length, c.width);
            result = nominal.extract(*scan);
        } else {
            _FeatRoundSlot<double> nominal(_GeoPoint<double>(centre), plateNormal(options.pose), along,
                                           c.length, c.width, c.width / 2.0);
            if (!c.nominalSizes)
                nominal = _FeatRoundSlot<double>();
            nominal.setFitOption(c.option);
            result = nominal.extract(*scan);
        }
    } catch (const EFeatException& e) {
        const std::string text = e.what();
        EXPECT_TRUE(text == roundText("Unable to extract slot edge lines") ||
                    text == roundText("Unable to fit slot end arcs") ||
                    text == squareText("Unable to extract line segments from edge points"))
            << text;
        return;
    }
    const auto& slot = dynamic_cast<const _FeatSlot<double>&>(*result);
    EXPECT_LT(test::distanceBetween(slot.getLocation(), centre), 25.0);
    const double cosine = std::abs(slot.getDirection().dot(along));
    EXPECT_LT(std::acos(std::min(1.0, cosine)) * 180.0 / std::numbers::pi, 0.1);
    EXPECT_GT(slot.getWidth() - c.width, -60.0);
    EXPECT_LT(slot.getWidth() - c.width, 60.0 + c.pointSpacing);
    EXPECT_GT(slot.getLength() - c.length, -60.0);
    EXPECT_LT(slot.getLength() - c.length, 60.0 + c.pointSpacing);
}

INSTANTIATE_TEST_SUITE_P(
    SizesSpacingsAndTurns, SlotOverTheRange,
    ::testing::Values(RangeSlotCase{"Coarse16x6Simplex", 16000.0, 6000.0, 30.0, 150.0, 200.0, 5.0, 1},
                      RangeSlotCase{"Coarse10x5NearlyAcrossSimplex", 10500.0, 4700.0, 76.3, 124.0, 740.0, 10.8, 1},
                      RangeSlotCase{"SevenOffAcrossSimplex", 16000.0, 6000.0, 83.0, 50.0, 200.0, 5.0, 1},
                      RangeSlotCase{"Small6x3Simplex", 6000.0, 3000.0, 45.0, 50.0, 200.0, 5.0, 1},
                      RangeSlotCase{"SevenOffAcrossNoSizes", 16000.0, 6000.0, 83.0, 50.0, 200.0, 5.0, 1, false},
                      RangeSlotCase{"Coarse16x6NoSizes", 16000.0, 6000.0, 30.0, 150.0, 200.0, 5.0, 1, false},
                      RangeSlotCase{"Coarse16x6Edges", 16000.0, 6000.0, 30.0, 150.0, 200.0, 5.0, 0},
                      RangeSlotCase{"Sides16OffEdges", 9400.0, 4400.0, 16.0, 129.0, 464.0, 7.3, 0},
                      RangeSlotCase{"Sides7OffEdges", 9400.0, 4600.0, 6.8, 28.0, 519.0, 3.0, 0},
                      RangeSlotCase{"Sides23OffEdges", 25400.0, 8700.0, 22.7, 73.0, 665.0, 7.8, 0},
                      RangeSlotCase{"Small6x3Edges", 6000.0, 3000.0, 45.0, 50.0, 200.0, 5.0, 0},
                      RangeSlotCase{"Coarse16x6Square", 16000.0, 6000.0, 30.0, 150.0, 200.0, 5.0, -1}),
    [](const ::testing::TestParamInfo<RangeSlotCase>& info) { return info.param.name; });

class RoundSlotByEdgesOverTheRange : public ::testing::TestWithParam<RangeSlotCase> {};

// Sides 8 to 45 degrees off the lines, from a 6 x 3 mm slot to a 31.5 x 14.7 mm one, fine to coarse
// spacing: the slot by its parallel edges measures within 25 um, 60 um beyond the boundary points' bias
// of one point spacing and 0.1 degrees. The boundary search lists a side's points line after line, and
// the scan order alternates between the sides: the pair was sought among three consecutive points of
// that order and found, if at all, among the end arcs, and the sides' points, a line spacing over the
// sine of their angle apart, were set aside as isolated. With the sides 8 or 10 degrees off the lines the
// pair of lines tangent to the end arcs' tips held more points and won. The short sides of the small slot
// took the end arcs' points within their band and turned the axis 0.4 degrees.
TEST_P(RoundSlotByEdgesOverTheRange, MeasuresTheSlot) {
    const RangeSlotCase& c = GetParam();
    ScanOptions options = turnedPlateScanner(TurnedPlateCase{c.name, c.turn, true, 31.0, 1});
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = c.lineSpacing;
    options.noiseSigma = c.sigma;
    const PlateWithSlot shape{c.length / 2.0 + 6000.0, c.length, c.width, c.turn, true};
    const auto scan = scanPlateWithSlot(shape, options);
    const MathVector centre = options.pose.getTranslation();
    const MathVector along = slotDirection(shape, options.pose);
    _FeatRoundSlot<double> nominal(_GeoPoint<double>(centre), plateNormal(options.pose), along, c.length,
                                   c.width, c.width / 2.0);

    const auto result = nominal.extract(*scan);

    const auto& slot = dynamic_cast<const _FeatSlot<double>&>(*result);
    EXPECT_LT(test::distanceBetween(slot.getLocation(), centre), 25.0);
    const double cosine = std::abs(slot.getDirection().dot(along));
    EXPECT_LT(std::acos(std::min(1.0, cosine)) * 180.0 / std::numbers::pi, 0.1);
    EXPECT_GT(slot.getWidth() - c.width, -60.0);
    EXPECT_LT(slot.getWidth() - c.width, 60.0 + c.pointSpacing);
    EXPECT_GT(slot.getLength() - c.length, -60.0);
    EXPECT_LT(slot.getLength() - c.length, 60.0 + c.pointSpacing);
}

INSTANTIATE_TEST_SUITE_P(
    SizesSpacingsAndTurns, RoundSlotByEdgesOverTheRange,
    ::testing::Values(RangeSlotCase{"Small6x3Turned45", 6000.0, 3000.0, 45.0, 50.0, 200.0, 5.0, 0},
                      RangeSlotCase{"Sides8Off", 16000.0, 6000.0, 8.0, 50.0, 200.0, 5.0, 0},
                      RangeSlotCase{"Sides10Off", 16000.0, 6000.0, 10.0, 50.0, 200.0, 5.0, 0},
                      RangeSlotCase{"Sides15Off", 16000.0, 6000.0, 15.0, 50.0, 200.0, 5.0, 0},
                      RangeSlotCase{"Sides20Off", 16000.0, 6000.0, 20.0, 50.0, 200.0, 5.0, 0},
                      RangeSlotCase{"Large20OffFine", 31500.0, 14700.0, 20.0, 24.0, 319.0, 7.0, 0},
                      RangeSlotCase{"Small20OffFine", 8000.0, 3400.0, 20.0, 22.0, 226.0, 9.3, 0},
                      RangeSlotCase{"Sides25OffCoarse", 10000.0, 4000.0, 25.0, 100.0, 400.0, 8.0, 0},
                      RangeSlotCase{"Sides23OffCoarseLines", 25400.0, 8700.0, 22.7, 73.0, 665.0, 7.8, 0}),
    [](const ::testing::TestParamInfo<RangeSlotCase>& info) { return info.param.name; });

// A plate tilted steeply under the scanner, with outliers along its view axis.
struct SteepPlateCase {
    const char* name;
    double tiltX; // degrees, then about y
    double tiltY;
    double length;
    double width;
    double turn;
    double pointSpacing;
    double lineSpacing;
    double sigma;
    std::uint64_t seed;
};

void PrintTo(const SteepPlateCase& c, std::ostream* os) {
    *os << c.name;
}

class RoundSlotSteeplyTilted : public ::testing::TestWithParam<SteepPlateCase> {};

// Plates tilted 45 degrees: outliers along the view axis move points sideways by a millimetre and open
// gaps of their own in the sheet. At 22 um spacing that is more than 40 point spacings, and on the first
// pass the strays' boundary points outnumbered a side's; at 50 um a slot turned 30 degrees from the lines
// was refused though flat and at 20 degrees it measured (its sides' points, a line spacing over the sine
// of their angle apart, were set aside as isolated). The slot by its parallel edges measures within
// 25 um, 60 um and 0.1 degrees.
TEST_P(RoundSlotSteeplyTilted, MeasuresTheSlotAmongStrayGaps) {
    const SteepPlateCase& c = GetParam();
    ScanOptions options = turnedPlateScanner(TurnedPlateCase{c.name, c.turn, true, 31.0, 1});
    options.pose = testing_support::makePose(c.tiltX, c.tiltY, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = c.lineSpacing;
    options.noiseSigma = c.sigma;
    options.seed = c.seed;
    const PlateWithSlot shape{c.length / 2.0 + 6000.0, c.length, c.width, c.turn, true};
    const auto scan = scanPlateWithSlot(shape, options);
    const MathVector centre = options.pose.getTranslation();
    const MathVector along = slotDirection(shape, options.pose);
    _FeatRoundSlot<double> nominal(_GeoPoint<double>(centre), plateNormal(options.pose), along, c.length,
                                   c.width, c.width / 2.0);

    const auto result = nominal.extract(*scan);

    const auto& slot = dynamic_cast<const _FeatSlot<double>&>(*result);
    EXPECT_LT(test::distanceBetween(slot.getLocation(), centre), 25.0);
    const double cosine = std::abs(slot.getDirection().dot(along));
    EXPECT_LT(std::acos(std::min(1.0, cosine)) * 180.0 / std::numbers::pi, 0.1);
    EXPECT_NEAR(slot.getWidth(), c.width, 60.0);
    EXPECT_NEAR(slot.getLength(), c.length, 60.0);
}

INSTANTIATE_TEST_SUITE_P(
    TiltsAndSeeds, RoundSlotSteeplyTilted,
    ::testing::Values(
        SteepPlateCase{"Fine44Seed3", 35.0, -28.0, 16300.0, 6000.0, 17.2, 22.0, 404.0, 12.2, 3},
        SteepPlateCase{"Fine44Seed5", 35.0, -28.0, 16300.0, 6000.0, 17.2, 22.0, 404.0, 12.2, 5},
        SteepPlateCase{"Fine44Seed29", 35.0, -28.0, 16300.0, 6000.0, 17.2, 22.0, 404.0, 12.2, 29},
        SteepPlateCase{"Tilted45Turned30", 45.0, 0.0, 16000.0, 6000.0, 30.0, 50.0, 200.0, 5.0, 29},
        SteepPlateCase{"Tilted45Diagonal", 32.0, 32.0, 16000.0, 6000.0, 30.0, 50.0, 200.0, 5.0, 29}),
    [](const ::testing::TestParamInfo<SteepPlateCase>& info) { return info.param.name; });

std::unique_ptr<_ScanSet<double>> plateScan(double length, double width, bool roundEnds) {
    return scanPlateWithSlot(PlateWithSlot{kOffGridHalfWidth, length, width, 30.0, roundEnds},
                             plateScanner());
}

TEST(SlotExtractionFailure, OneScanLineHasNoLineSpacing) {
    ScanOptions options = plateScanner();
    options.lineSpacing = 40000.0; // one frame
    const auto scan =
        scanPlateWithSlot(PlateWithSlot{kOffGridHalfWidth, 16000.0, 6000.0, 30.0, true}, options);
    const std::string insufficient =
        "class ZELM::ERVException\n\tclass ZELM::EFeatException\n\tclass ZELM::EFeatInsufficientData\n\t";
    test::expectFeatureErrorCopy([&] { extractRoundSlot(0, *scan); },
                                 insufficient +
                                     "RoundSlot-fit: Not enough data to compute line spacing.\n\t");
    test::expectFeatureErrorCopy([&] { _FeatSquareSlot<double>().extract(*scan); },
                                 insufficient +
                                     "SquareSlot-fit: Not enough data to compute line spacing.\n\t");
}

TEST(SlotExtractionFailure, FitOptionTwoReadFromTextIsRefused) {
    _FeatRoundSlot<double> written;
    written.setFitOption(1);
    std::ostringstream os;
    written.write(os);
    std::string text = os.str();
    const std::string one = "FitOption value=\"1\"";
    const std::size_t at = text.find(one);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, one.size(), "FitOption value=\"2\"");
    std::istringstream is(text);
    _FeatRoundSlot<double> nominal;
    nominal.read(is);
    ASSERT_EQ(nominal.getFitOption(), 2);
    const auto scan = plateScan(16000.0, 6000.0, true);

    test::expectFeatureErrorCopy([&] { nominal.extract(*scan); },
                                 roundText("Invalid RoundSlot fitting option"));
}

TEST(SlotExtractionFailure, PlateWithoutOpeningRunsOutOfIterations) {
    const auto scan = plateScan(0.0, 0.0, true);
    for (const int option : {0, 1})
        test::expectFeatureErrorCopy([&] { extractRoundSlot(option, *scan); },
                                     roundText("Unable to extract feature within max. iterations"));
    test::expectFeatureErrorCopy([&] { _FeatSquareSlot<double>().extract(*scan); },
                                 squareText("Unable to extract feature within max. iterations"));
}

TEST(SlotExtractionFailure, EndsOutsideTheScan) {
    // Every boundary point lies on a side: no end point is left over.
    const auto round = plateScan(60000.0, 6000.0, true);
    test::expectFeatureErrorCopy([&] { extractRoundSlot(0, *round); },
                                 roundText("Unable to extract slot edge lines"));
    const auto across =
        scanPlateWithSlot(PlateWithSlot{kOffGridHalfWidth, 60000.0, 6000.0, 90.0, true}, plateScanner());
    test::expectFeatureErrorCopy([&] { extractRoundSlot(0, *across); },
                                 roundText("Unable to extract slot edge lines"));
    // An option without a road says so, whatever the edge lines would have said.
    _FeatRoundSlot<double> optionTwo = roundSlotWithFitOptionTwo();
    test::expectFeatureErrorCopy([&] { optionTwo.extract(*across); },
                                 roundText("Invalid RoundSlot fitting option"));
    const auto square = plateScan(60000.0, 6000.0, false);
    test::expectFeatureErrorCopy([&] { _FeatSquareSlot<double>().extract(*square); },
                                 squareText("Unable to extract line segments from edge points"));
}

// The first pass finds no opening wider than the first edge distance (40 point spacings): the second
// finds the slot at the scan origin, which must not count as converged against the unfitted start.
TEST(SlotExtractionConvergence, SpentFirstIterationAtTheOriginStillRefitsTheSheet) {
    ScanOptions options = plateScanner();
    options.pose = testing_support::makePose(0.0, 0.0, MathVector(0.0, 0.0, 0.0));
    // A grid symmetric about the slot, so the fitted centre lies within the tolerance of the origin.
    const auto scan = scanPlateWithSlot(PlateWithSlot{15000.0, 8000.0, 1900.0, 90.0, true}, options);

    const auto result = extractRoundSlot(1, *scan);

    EXPECT_LT(test::distanceBetween(result->getLocation(), MathVector(0.0, 0.0, 0.0)), kPointSpacing);
    EXPECT_GT(result->getAxisStatistics(0).getSampleSize(), 1000u);
}

// Ends beyond the scan leave the outline with hardly any end-zone point (the straight length is free
// there, so the last side points may fall just beyond it): its length is not measured and the slot is
// refused, after a slot whose ends were measured.
TEST(SlotExtractionStatistics, AllEdgesWithUnscannedEndsAreRefused) {
    const auto before = extractRoundSlot(1, *plateScan(16000.0, 6000.0, true));
    ASSERT_GT(before->getAxisStatistics(2).getSampleSize(), 20u);
    const auto scan = plateScan(60000.0, 6000.0, true);

    test::expectFeatureErrorCopy([&] { extractRoundSlot(1, *scan); },
                                 test::featureNotFoundText("RoundSlot-fit: Unable to fit slot end arcs"));
}

} // namespace
} // namespace ZELM
