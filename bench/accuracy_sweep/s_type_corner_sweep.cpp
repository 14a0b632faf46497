// S-type corner: a sharp step 4 mm deep whose middle face falls at the given slope; truth is the corner
// line where the start face meets the middle face (the part's y axis) and the outward bisector there.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "bench/accuracy_sweep/accuracy_sweep.h"
#include "feature/feat_s_type_corner.h"
#include "tests/support/synthetic_profiles.h"

namespace ZELM::accuracy_sweep {

KindSweep sTypeCornerSweep(double middleSlopeDegrees) {
    char name[32];
    std::snprintf(name, sizeof name, "s-type corner %.0f", middleSlopeDegrees);
    KindSweep sweep;
    sweep.kind = name;
    sweep.measures = {{"line [um]", 20.0}, {"orientation [deg]", 0.1}, {"direction [deg]", 0.1}};
    sweep.run = [middleSlopeDegrees](const Condition& condition) {
        return measure([&] {
            testing_support::StepShape step;
            step.depth = 4000.0;
            step.middleSlopeDegrees = middleSlopeDegrees;
            step.filletRadius = 0.0;
            const auto scan = testing_support::scanProfile(testing_support::stepProfile(step),
                                                           scanOptions(condition, 100.0, 250.0));
            const auto result = _FeatSTypeCorner<double>().extract(*scan);
            const double s = middleSlopeDegrees * std::numbers::pi / 180.0;
            const MathVector outward =
                (MathVector(0.0, 0.0, 1.0) + MathVector(std::sin(s), 0.0, std::cos(s))).normalize();
            const MathVector along = turned(condition.pose, MathVector(0.0, 1.0, 0.0));
            return std::vector<double>{
                distanceFromLine(result->getLocation().getCoordinates(), condition.pose.getTranslation(),
                                 along),
                angleDegrees(result->getOrientation(), turned(condition.pose, outward)),
                angleDegrees(result->getDirection(), along, true)};
        });
    };
    return sweep;
}

} // namespace ZELM::accuracy_sweep
