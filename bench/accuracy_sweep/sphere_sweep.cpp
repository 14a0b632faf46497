// Sphere: a 5 mm ball seen as a 30 degree cap (the shallowest cap a target gives) and a 12.7 mm ball
// seen as a 60 degree cap, each under the common grid. Truth is the pose's origin and the radius.
#include "bench/accuracy_sweep/accuracy_sweep.h"
#include "feature/feat_sphere.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM::accuracy_sweep {

namespace {

std::vector<double> sphereErrors(const Condition& condition, const testing_support::SphereCap& cap) {
    const testing_support::ScanOptions options = scanOptions(condition, 50.0, 100.0);
    const auto scan = testing_support::scanSphereCap(cap, options);
    _FeatSphere<double> nominal;
    const auto result = nominal.extract(*scan);
    const auto& sphere = dynamic_cast<const _FeatSphere<double>&>(*result);
    return {(sphere.getLocation().getCoordinates() - condition.pose.getTranslation()).length(),
            sphere.getRadius() - cap.radius};
}

} // namespace

KindSweep sphereSweep() {
    KindSweep sweep;
    sweep.kind = "sphere";
    sweep.measures = {{"centre [um]", 25.0}, {"radius [um]", 25.0}};
    sweep.run = [](const Condition& condition) {
        return measure([&] {
            std::vector<double> errors = sphereErrors(condition, {5000.0, 30.0});
            const std::vector<double> deep = sphereErrors(condition, {12700.0, 60.0});
            for (std::size_t m = 0; m < errors.size(); ++m)
                errors[m] = std::abs(errors[m]) > std::abs(deep[m]) ? errors[m] : deep[m];
            return errors;
        });
    };
    return sweep;
}

} // namespace ZELM::accuracy_sweep
