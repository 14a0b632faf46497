// Corner: a 90-degree roof and a turned one; truth is the corner line (the part's y axis) and the
// outward bisector of the faces.
#include <cmath>
#include <numbers>

#include "bench/accuracy_sweep/accuracy_sweep.h"
#include "feature/feat_corner.h"
#include "tests/support/synthetic_profiles.h"

namespace ZELM::accuracy_sweep {

KindSweep cornerSweep() {
    KindSweep sweep;
    sweep.kind = "corner";
    sweep.measures = {{"line [um]", 20.0}, {"orientation [deg]", 0.1}, {"direction [deg]", 0.1}};
    sweep.run = [](const Condition& condition) {
        return measure([&] {
            constexpr double slope1 = 60.0, slope2 = 30.0, halfWidth = 20000.0;
            const auto scan = testing_support::scanProfile(testing_support::cornerProfile(slope1, slope2, halfWidth),
                                                           scanOptions(condition, 100.0, 250.0));
            const auto result = _FeatCorner<double>().extract(*scan);
            const double r1 = slope1 * std::numbers::pi / 180.0, r2 = slope2 * std::numbers::pi / 180.0;
            const MathVector outward =
                (MathVector(-std::sin(r1), 0.0, std::cos(r1)) + MathVector(std::sin(r2), 0.0, std::cos(r2))).normalize();
            const MathVector along = turned(condition.pose, MathVector(0.0, 1.0, 0.0));
            return std::vector<double>{
                distanceFromLine(result->getLocation().getCoordinates(), condition.pose.getTranslation(), along),
                angleDegrees(result->getOrientation(), turned(condition.pose, outward)),
                angleDegrees(result->getDirection(), along, true)};
        });
    };
    return sweep;
}

} // namespace ZELM::accuracy_sweep
