// The round hole in a plate, by each circle fit, under the plate grid; also at a finer point spacing and
// with outliers twice as far along the view axis, which move points sideways on a tilted plate by more
// than the boundary search's least gap. Truth is the hole's centre at the pose's origin and the normal.
#include <cmath>

#include "bench/accuracy_sweep/accuracy_sweep.h"
#include "feature/feat_hole.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM::accuracy_sweep {

namespace {

constexpr double kRadius = 5000.0;

struct HoleSetting {
    int fitOption;
    double pointSpacing;
    double outlierDistance;
};

std::vector<double> holeErrors(const Condition& condition, const HoleSetting& setting) {
    testing_support::ScanOptions options = scanOptions(condition, setting.pointSpacing, 200.0);
    options.outlierDistance = setting.outlierDistance;
    const auto scan =
        testing_support::scanPlateWithHole(testing_support::PlateWithHole{20000.0, kRadius}, options);
    const MathVector centre = condition.pose.getTranslation();
    const MathVector normal = turned(condition.pose, MathVector(0.0, 0.0, 1.0));
    _FeatHole<double> nominal;
    nominal.setFitOption(setting.fitOption);
    const auto result = nominal.extract(*scan);
    const auto& hole = dynamic_cast<const _FeatHole<double>&>(*result);
    return {(hole.getLocation().getCoordinates() - centre).length(),
            angleDegrees(hole.getOrientation(), normal, true), hole.getRadius() - kRadius};
}

KindSweep holeSweep(const char* kind, HoleSetting setting) {
    KindSweep sweep;
    sweep.kind = kind;
    sweep.measures = {{"centre [um]", 25.0}, {"normal [deg]", 0.1}, {"radius [um]", 60.0}};
    sweep.run = [setting](const Condition& condition) {
        return measure([&] { return holeErrors(condition, setting); });
    };
    sweep.conditions = plateConditions;
    return sweep;
}

} // namespace

std::vector<KindSweep> holeSweeps() {
    struct Named {
        const char* kind;
        HoleSetting setting;
    };
    const Named settings[] = {
        {"hole 0", {0, 50.0, 1500.0}},         {"hole 1", {1, 50.0, 1500.0}},
        {"hole 2", {2, 50.0, 1500.0}},         {"hole 0 ps25", {0, 25.0, 1500.0}},
        {"hole 1 ps25", {1, 25.0, 1500.0}},    {"hole 2 ps25", {2, 25.0, 1500.0}},
        {"hole 0 far out", {0, 50.0, 3000.0}}, {"hole 1 far out", {1, 50.0, 3000.0}},
        {"hole 2 far out", {2, 50.0, 3000.0}},
    };
    std::vector<KindSweep> sweeps;
    for (const Named& s : settings)
        sweeps.push_back(holeSweep(s.kind, s.setting));
    return sweeps;
}

} // namespace ZELM::accuracy_sweep
