// S-type corner: a step whose middle face falls at the given slope; truth is the corner line where the
// start face meets the middle face (the part's y axis) and the outward bisector there. The faces'
// planes stay where they are under fillets, so the truth of a filleted step is that of the sharp one.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "bench/accuracy_sweep/accuracy_sweep.h"
#include "bench/accuracy_sweep/working_range.h"
#include "feature/feat_s_type_corner.h"
#include "tests/support/synthetic_profiles.h"

namespace ZELM::accuracy_sweep {

namespace {

std::vector<Measure> stepMeasures() {
    return {{"line [um]", 20.0}, {"orientation [deg]", 0.1}, {"direction [deg]", 0.1}};
}

Outcome measureStep(const testing_support::StepShape& step, const Condition& condition,
                    const testing_support::ScanOptions& options) {
    return measure([&] {
        const auto scan = testing_support::scanProfile(testing_support::stepProfile(step), options);
        const auto result = _FeatSTypeCorner<double>().extract(*scan);
        const double s = step.middleSlopeDegrees * std::numbers::pi / 180.0;
        const MathVector outward =
            (MathVector(0.0, 0.0, 1.0) + MathVector(std::sin(s), 0.0, std::cos(s))).normalize();
        const MathVector along = turned(condition.pose, MathVector(0.0, 1.0, 0.0));
        return std::vector<double>{
            distanceFromLine(result->getLocation().getCoordinates(), condition.pose.getTranslation(), along),
            angleDegrees(result->getOrientation(), turned(condition.pose, outward)),
            angleDegrees(result->getDirection(), along, true)};
    });
}

// Steps of the working range: slopes 30-75 degrees, 1.5-6 mm deep, fillets of 0.2-3 mm on two thirds
// (no larger than leaves the middle face's middle fifth flat), scans 20-40 mm wide.
testing_support::StepShape drawStep(RangeDraws& draws) {
    testing_support::StepShape step;
    step.middleSlopeDegrees = draws.uniform(30.0, 75.0);
    step.depth = draws.uniform(1500.0, 6000.0);
    step.halfWidth = draws.uniform(10000.0, 20000.0);
    const double slope = step.middleSlopeDegrees * std::numbers::pi / 180.0;
    const double middleLength = step.depth / std::sin(slope);
    const double largest = 0.4 * middleLength / std::tan(slope / 2.0);
    step.filletRadius = draws.chance(2.0 / 3.0) ? std::min(draws.uniform(200.0, 3000.0), largest) : 0.0;
    return step;
}

std::string describeStep(RangeDraws& draws) {
    const testing_support::StepShape s = drawStep(draws);
    char text[128];
    std::snprintf(text, sizeof text, "slope %.0f depth %.0f fillet %.0f width %.0f", s.middleSlopeDegrees,
                  s.depth, s.filletRadius, 2.0 * s.halfWidth);
    return text;
}

} // namespace

KindSweep sTypeCornerSweep(double middleSlopeDegrees) {
    char name[32];
    std::snprintf(name, sizeof name, "s-type corner %.0f", middleSlopeDegrees);
    KindSweep sweep;
    sweep.kind = name;
    sweep.measures = stepMeasures();
    sweep.run = [middleSlopeDegrees](const Condition& condition) {
        testing_support::StepShape step;
        step.depth = 4000.0;
        step.middleSlopeDegrees = middleSlopeDegrees;
        step.filletRadius = 0.0;
        return measureStep(step, condition, scanOptions(condition, 100.0, 250.0));
    };
    return sweep;
}

KindSweep sTypeCornerRangeSweep() {
    KindSweep sweep;
    sweep.kind = "s-type corner range";
    sweep.measures = stepMeasures();
    sweep.conditions = [] { return rangeConditions(120, 8001, describeStep); };
    sweep.run = [](const Condition& condition) {
        RangeDraws draws(condition.seed);
        const RangeScan scan = drawRangeScan(draws, condition.seed);
        return measureStep(drawStep(draws), scan.condition, scan.options);
    };
    return sweep;
}

} // namespace ZELM::accuracy_sweep
