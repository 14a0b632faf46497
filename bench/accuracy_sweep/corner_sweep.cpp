// Corner, free and with a nominal: a roof whose faces fall at 60 and 30 degrees; truth is the corner
// line (the part's y axis) and the outward bisector of the faces.
#include <cmath>
#include <numbers>

#include "bench/accuracy_sweep/accuracy_sweep.h"
#include "feature/feat_corner.h"
#include "tests/support/synthetic_profiles.h"

namespace ZELM::accuracy_sweep {

namespace {

constexpr double kSlope1 = 60.0, kSlope2 = 30.0, kHalfWidth = 20000.0;

MathVector outwardBisector() {
    const double r1 = kSlope1 * std::numbers::pi / 180.0, r2 = kSlope2 * std::numbers::pi / 180.0;
    return (MathVector(-std::sin(r1), 0.0, std::cos(r1)) + MathVector(std::sin(r2), 0.0, std::cos(r2)))
        .normalize();
}

// Runs the extraction on the roof and returns its errors against truth.
std::vector<double> cornerErrors(_FeatCorner<double>& nominal, const Condition& condition) {
    const auto scan = testing_support::scanProfile(
        testing_support::cornerProfile(kSlope1, kSlope2, kHalfWidth), scanOptions(condition, 100.0, 250.0));
    const auto result = nominal.extract(*scan);
    const MathVector along = turned(condition.pose, MathVector(0.0, 1.0, 0.0));
    return std::vector<double>{
        distanceFromLine(result->getLocation().getCoordinates(), condition.pose.getTranslation(), along),
        angleDegrees(result->getOrientation(), turned(condition.pose, outwardBisector())),
        angleDegrees(result->getDirection(), along, true)};
}

} // namespace

KindSweep cornerSweep() {
    KindSweep sweep;
    sweep.kind = "corner";
    sweep.measures = {{"line [um]", 20.0}, {"orientation [deg]", 0.1}, {"direction [deg]", 0.1}};
    sweep.run = [](const Condition& condition) {
        return measure([&] {
            _FeatCorner<double> nominal;
            return cornerErrors(nominal, condition);
        });
    };
    return sweep;
}

// The nominal lies on the line 3 mm from the middle of the scan, with the slice of 2 mm half-width
// standing across the line.
KindSweep cornerNominalSweep() {
    KindSweep sweep;
    sweep.kind = "corner nominal";
    sweep.measures = {{"line [um]", 20.0}, {"orientation [deg]", 0.1}, {"direction [deg]", 0.1}};
    sweep.run = [](const Condition& condition) {
        return measure([&] {
            _FeatCorner<double> nominal;
            nominal.setLocation(condition.pose.apply(MathVector(0.0, 3000.0, 0.0)));
            nominal.setOrientation(turned(condition.pose, outwardBisector()));
            nominal.setDirection(turned(condition.pose, MathVector(0.0, 1.0, 0.0)));
            nominal.setSearchRadius(2000.0);
            return cornerErrors(nominal, condition);
        });
    };
    return sweep;
}

} // namespace ZELM::accuracy_sweep
