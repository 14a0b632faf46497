// Openings in a sheet: round slots by both roads (with and without a nominal, one and two passes), the
// square slot and the hex hole, on plates turned in their plane under the scan lines. Truth is the
// opening's centre at the pose's origin, the plate normal and the slot's long axis.
#include <cmath>
#include <memory>

#include "bench/accuracy_sweep/accuracy_sweep.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_square_slot.h"
#include "tests/support/synthetic_hex_hole.h"
#include "tests/support/synthetic_slot.h"

namespace ZELM::accuracy_sweep {

namespace {

// The slot's length and width build the synthetic plate, seed the extractors' nominals and serve
// as truth for the length and width errors.
constexpr double kLength = 16000.0;
constexpr double kWidth = 6000.0;
// Size of the hex hole, also the truth its extracted radius is compared against.
constexpr double kApothem = 5000.0;
constexpr double kPointSpacing = 50.0;
constexpr double kLineSpacing = 200.0;

// The plate turned by the condition's angle under lines along x.
testing_support::ScanOptions plateScan(const Condition& condition, int surfaces) {
    testing_support::ScanOptions options = scanOptions(condition, kPointSpacing, kLineSpacing);
    // The scan lines stay along x; the condition's line angle turns the plate itself in its plane
    // instead.
    options.lineAngleDegrees = 0.0;
    options.surfaceCount = surfaces;
    return options;
}

// Round slots come in four variants: fit option 0 without a search radius, with a 5 mm search
// radius, or on a scan of two surfaces, and fit option 1. Square slots come with and without a
// search radius.
enum class Road { EdgesDefault, EdgesNominal, EdgesTwoPasses, Simplex, Square, SquareNominal };

std::vector<double> slotErrors(const Condition& condition, Road road) {
    const bool square = road == Road::Square || road == Road::SquareNominal;
    // The plate takes the condition's line angle as its turn; the last field is true only for
    // round slots.
    const testing_support::PlateWithSlot shape{20000.0, kLength, kWidth, condition.lineAngleDegrees, !square};
    const auto scan =
        testing_support::scanPlateWithSlot(shape, plateScan(condition, road == Road::EdgesTwoPasses ? 2 : 1));
    const MathVector centre = condition.pose.getTranslation();
    const MathVector normal = turned(condition.pose, MathVector(0.0, 0.0, 1.0));
    // The slot's long axis follows from the shape's turn carried through the pose.
    const MathVector along = testing_support::slotDirection(shape, condition.pose);
    // Held through the common base so that either slot extractor's result fits, then cast to the
    // slot type to read width and length.
    std::unique_ptr<_FeatCommon<double>> result;
    if (square) {
        _FeatSquareSlot<double> nominal(_GeoPoint<double>(centre), normal, along, kLength, kWidth);
        if (road == Road::SquareNominal)
            nominal.setSearchRadius(5000.0);
        result = nominal.extract(*scan);
    } else {
        // An end radius of half the width makes each end a full semicircle of 3000 um radius.
        _FeatRoundSlot<double> nominal(_GeoPoint<double>(centre), normal, along, kLength, kWidth,
                                       kWidth / 2.0);
        nominal.setFitOption(road == Road::Simplex ? 1 : 0);
        if (road == Road::EdgesNominal)
            nominal.setSearchRadius(5000.0);
        result = nominal.extract(*scan);
    }
    // A reference dynamic_cast throws std::bad_cast if the extractor returned anything other than
    // a slot.
    const auto& slot = dynamic_cast<const _FeatSlot<double>&>(*result);
    // The errors come in the order of the sweep's measures: centre distance, long-axis angle,
    // normal angle, then signed width and length differences in um.
    return {(slot.getLocation().getCoordinates() - centre).length(),
            angleDegrees(slot.getDirection(), along, true), angleDegrees(slot.getOrientation(), normal, true),
            slot.getWidth() - kWidth, slot.getLength() - kLength};
}

KindSweep slotSweep(const char* kind, Road road) {
    KindSweep sweep;
    sweep.kind = kind;
    sweep.measures = {{"centre [um]", 25.0},
                      {"direction [deg]", 0.1},
                      {"normal [deg]", 0.1},
                      {"width [um]", 60.0},
                      {"length [um]", 60.0}};
    // road is captured by value, so each returned sweep keeps its own variant.
    sweep.run = [road](const Condition& condition) {
        return measure([&] { return slotErrors(condition, road); });
    };
    // The round slots, square slots and hex hole all share one condition grid.
    sweep.conditions = plateConditions;
    return sweep;
}

} // namespace

std::vector<Condition> plateConditions() {
    return conditionGrid({0.0, 30.0, 60.0, 90.0}, {0.0, 17.0, 33.0, 71.0, 129.0}, {{5.0, 0.003}}, 101);
}

KindSweep roundSlotSweep() {
    return slotSweep("round slot 0", Road::EdgesDefault);
}
KindSweep roundSlotNominalSweep() {
    return slotSweep("round slot 0 nom", Road::EdgesNominal);
}
KindSweep roundSlotTwoPassSweep() {
    return slotSweep("round slot 0 x2", Road::EdgesTwoPasses);
}
KindSweep roundSlotSimplexSweep() {
    return slotSweep("round slot 1", Road::Simplex);
}
KindSweep squareSlotSweep() {
    return slotSweep("square slot", Road::Square);
}
KindSweep squareSlotNominalSweep() {
    return slotSweep("square slot nom", Road::SquareNominal);
}

KindSweep hexHoleSweep() {
    KindSweep sweep;
    sweep.kind = "hex hole";
    // No direction measure here: the hex hole result is read only for centre, normal and radius.
    sweep.measures = {{"centre [um]", 25.0}, {"normal [deg]", 0.1}, {"radius [um]", 60.0}};
    sweep.run = [](const Condition& condition) {
        return measure([&] {
            const testing_support::PlateWithHexHole shape{20000.0, kApothem, condition.lineAngleDegrees};
            const auto scan = testing_support::scanPlateWithHexHole(shape, plateScan(condition, 1));
            const MathVector centre = condition.pose.getTranslation();
            const MathVector normal = turned(condition.pose, MathVector(0.0, 0.0, 1.0));
            const auto result = _FeatHexHole<double>().extract(*scan);
            // The extracted radius is compared with the apothem, so a fit that reports the corner
            // radius would show an error of about 774 um.
            const auto& hole = dynamic_cast<const _FeatHexHole<double>&>(*result);
            return std::vector<double>{(hole.getLocation().getCoordinates() - centre).length(),
                                       angleDegrees(hole.getOrientation(), normal, true),
                                       hole.getRadius() - kApothem};
        });
    };
    sweep.conditions = plateConditions;
    return sweep;
}

} // namespace ZELM::accuracy_sweep
