// Round and square slots drawn from the scanner's working range, with truth: right or refused with the
// kind's own text.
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

MathVector plateNormal(const MathMatrix& pose) {
    return pose.apply(MathVector(0.0, 0.0, 1.0)) - pose.getTranslation();
}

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
// a bare division by zero instead of its own text. Sides on two point columns left to a rim that held
// their turn at a standard error of 0.1 degrees read 0.11 degrees off.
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
                    text == roundText("Too few edge points on the sides to set the axis") ||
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
    ::testing::Values(
        RangeSlotCase{"Coarse16x6Simplex", 16000.0, 6000.0, 30.0, 150.0, 200.0, 5.0, 1},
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
        RangeSlotCase{"TwoColumns61OffCoarseEdges", 13400.0, 5300.0, 61.1, 131.0, 244.0, 14.3, 0},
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
// took the end arcs' points within their band and turned the axis 0.4 degrees. Sides 60 to 79 degrees
// off the lines whose points stand in two point columns, the samples' phase wrapping once along them,
// were refused, though the rim the points' reaches allow pins their turn.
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
                      RangeSlotCase{"Sides23OffCoarseLines", 25400.0, 8700.0, 22.7, 73.0, 665.0, 7.8, 0},
                      RangeSlotCase{"TwoColumns60Off", 32600.0, 11100.0, 59.6, 78.0, 267.0, 10.0, 0},
                      RangeSlotCase{"TwoColumns77OffFine", 11200.0, 5100.0, 76.7, 33.0, 144.0, 2.4, 0},
                      RangeSlotCase{"TwoColumns77OffCoarse", 40800.0, 14700.0, 77.0, 100.0, 440.0, 2.8, 0},
                      RangeSlotCase{"TwoColumns79OffNoisy", 15100.0, 5900.0, 78.8, 38.0, 555.0, 12.0, 0},
                      RangeSlotCase{"TwoColumns77OffShort", 14700.0, 5000.0, 77.1, 64.0, 272.0, 13.3, 0}),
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
    double gridOffsetX = 31.0;
    double gridOffsetY = 31.0;
    double margin = 6000.0; // of the plate beyond the slot's ends
};

void PrintTo(const SteepPlateCase& c, std::ostream* os) {
    *os << c.name;
}

class RoundSlotSteeplyTilted : public ::testing::TestWithParam<SteepPlateCase> {};

// Plates tilted 45 degrees: outliers along the view axis move points sideways by a millimetre and open
// gaps of their own in the sheet. At 22 um spacing that is more than 40 point spacings, and on the first
// pass the strays' boundary points outnumbered a side's; at 50 um a slot turned 30 degrees from the lines
// was refused though flat and at 20 degrees it measured (its sides' points, a line spacing over the sine
// of their angle apart, were set aside as isolated). Where the edge lines' pair left the end arcs'
// points off its end circles the slot was refused, though the whole outline measures it (small slots
// under sparse lines, tilted 28 and 40 degrees, at the grid's phase and the scene of a drawn scan). The
// slot by its parallel edges measures within 25 um, 60 um and 0.1 degrees.
TEST_P(RoundSlotSteeplyTilted, MeasuresTheSlotAmongStrayGaps) {
    const SteepPlateCase& c = GetParam();
    ScanOptions options = turnedPlateScanner(TurnedPlateCase{c.name, c.turn, true, 31.0, 1});
    options.pose = testing_support::makePose(c.tiltX, c.tiltY, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = c.lineSpacing;
    options.noiseSigma = c.sigma;
    options.seed = c.seed;
    options.gridOffsetX = c.gridOffsetX;
    options.gridOffsetY = c.gridOffsetY;
    const PlateWithSlot shape{c.length / 2.0 + c.margin, c.length, c.width, c.turn, true};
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
        SteepPlateCase{"Tilted45Diagonal", 32.0, 32.0, 16000.0, 6000.0, 30.0, 50.0, 200.0, 5.0, 29},
        SteepPlateCase{"OffArcsTurned53", 7.8462, -26.7175, 10691.274, 3859.021, 52.6072, 28.2210, 613.3392,
                       12.7507, 5962364091671016054ULL, 9.155, 544.708, 5000.0},
        SteepPlateCase{"OffArcsTurned83", -3.6426, 40.2936, 6928.805, 3319.059, 83.3325, 21.4239, 482.9154,
                       2.4787, 4229144728191030729ULL, 2.243, 132.008, 5000.0}),
    [](const ::testing::TestParamInfo<SteepPlateCase>& info) { return info.param.name; });

} // namespace
} // namespace ZELM
