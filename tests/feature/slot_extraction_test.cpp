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
#include "tests/feature/turned_plate_scanner.h"
#include "tests/support/synthetic_slot.h"

namespace ZELM {
namespace {

using test::TurnedPlateCase;
using test::turnedPlateScanner;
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

// Sides along the scan lines give no boundary point: no pair of sides is found, whatever pair the end
// points offer, and the slot is the least-squares fit of its whole outline.
TEST_P(RoundSlotAlongTheLines, IsTheWholeOutline) {
    const TurnedPlateCase& c = GetParam();
    const PlateWithSlot shape{12000.0, kTurnedLength, kTurnedWidth, c.turn, true};
    const ScanOptions options = turnedPlateScanner(c);
    const auto scan = scanPlateWithSlot(shape, options);

    const auto result = extractRoundSlot(0, *scan);

    expectTheTurnedSlot(dynamic_cast<const _FeatRoundSlot<double>&>(*result), shape, options);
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
