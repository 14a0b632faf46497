// Cylinder: lying in the scanned plane with its axis through the pose's origin, turned so the lines cross
// it at 90, 60 and 30 degrees, or run along it (turn 90 of the plate), with and without a nominal; also a
// small one, where an outlier weighs more in each profile.
#include <cmath>

#include "bench/accuracy_sweep/accuracy_sweep.h"
#include "feature/feat_cylinder.h"
#include "tests/support/synthetic_cylinder.h"

namespace ZELM::accuracy_sweep {

namespace {

constexpr double kRadius = 8000.0;

KindSweep cylinderKind(const char* kind, bool withNominal, double radius = kRadius) {
    KindSweep sweep;
    sweep.kind = kind;
    sweep.measures = {{"axis place [um]", 25.0}, {"axis [deg]", 0.1}, {"radius [um]", 60.0}};
    sweep.run = [withNominal, radius](const Condition& condition) {
        return measure([&] {
            testing_support::ScanOptions options = scanOptions(condition, 50.0, 200.0);
            options.lineAngleDegrees = 0.0;
            const testing_support::CylinderAcrossLines shape{radius, 90.0 - condition.lineAngleDegrees,
                                                             20000.0, false};
            const auto scan = testing_support::scanCylinder(shape, options);
            const MathVector through = condition.pose.getTranslation();
            const MathVector along = turned(condition.pose, testing_support::cylinderAxisDirection(shape));
            _FeatCylinder<double> nominal(_GeoPoint<double>(through), along, radius,
                                          withNominal ? 30000.0 : 0.0);
            if (withNominal)
                nominal.setSearchRadius(12000.0);
            const auto result = nominal.extract(*scan);
            const auto& cylinder = dynamic_cast<const _FeatCylinder<double>&>(*result);
            return std::vector<double>{
                distanceFromLine(cylinder.getLocation().getCoordinates(), through, along),
                angleDegrees(cylinder.getDirection(), along, true), cylinder.getRadius() - radius};
        });
    };
    sweep.conditions = plateConditions;
    return sweep;
}

} // namespace

KindSweep cylinderSweep() {
    return cylinderKind("cylinder", false);
}
KindSweep cylinderNominalSweep() {
    return cylinderKind("cylinder nom", true);
}
KindSweep smallCylinderSweep() {
    return cylinderKind("cylinder r3", false, 3000.0);
}

} // namespace ZELM::accuracy_sweep
