// Corner, free and with a nominal: a roof whose faces fall at 60 and 30 degrees, and ridges of the
// working range; truth is the corner line (the part's y axis) and the outward bisector of the faces.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "bench/accuracy_sweep/accuracy_sweep.h"
#include "bench/accuracy_sweep/working_range.h"
#include "feature/feat_corner.h"
#include "tests/support/synthetic_profiles.h"

namespace ZELM::accuracy_sweep {

namespace {

// The slopes are in degrees and the half-width is in micrometres, so the roof is 40 mm wide.
constexpr double kSlope1 = 60.0, kSlope2 = 30.0, kHalfWidth = 20000.0;

// Each term is the unit normal of one face, and their normalised sum bisects them. For 60/30:
// (-0.866,0,0.5) + (0.5,0,0.866) = (-0.366,0,1.366), about (-0.259,0,0.966).
MathVector outwardBisector() {
    const double r1 = kSlope1 * std::numbers::pi / 180.0, r2 = kSlope2 * std::numbers::pi / 180.0;
    return (MathVector(-std::sin(r1), 0.0, std::cos(r1)) + MathVector(std::sin(r2), 0.0, std::cos(r2)))
        .normalize();
}

// Runs the extraction on the roof and returns its errors against truth.
std::vector<double> cornerErrors(_FeatCorner<double>& nominal, const Condition& condition) {
    // The point spacing is 100 um and the line spacing 250 um.
    const auto scan = testing_support::scanProfile(
        testing_support::cornerProfile(kSlope1, kSlope2, kHalfWidth), scanOptions(condition, 100.0, 250.0));
    const auto result = nominal.extract(*scan);
    const MathVector along = turned(condition.pose, MathVector(0.0, 1.0, 0.0));
    // The errors are the distance of the found location from the true line through the pose
    // origin, the signed angle off the bisector and the unsigned angle off the line. The direction
    // test is unsigned because a line may point either way.
    return std::vector<double>{
        distanceFromLine(result->getLocation().getCoordinates(), condition.pose.getTranslation(), along),
        angleDegrees(result->getOrientation(), turned(condition.pose, outwardBisector())),
        angleDegrees(result->getDirection(), along, true)};
}

// Ridges of the working range: faces falling at 10-60 degrees, fillets of 0-3 mm, half of them with a
// nominal slice as above.
struct Ridge {
    double slope1;
    double slope2;
    double fillet;
    bool nominal;
};

// A braced initialiser evaluates left to right, so slope1 is drawn before slope2, then the fillet
// chance, its size only when chosen, and last the nominal flag. The number of draws therefore
// depends on the fillet.
Ridge drawRidge(RangeDraws& draws) {
    Ridge r{draws.uniform(10.0, 60.0), draws.uniform(10.0, 60.0), 0.0, false};
    // About two ridges in three get a fillet of 0.2 to 3 mm.
    r.fillet = draws.chance(2.0 / 3.0) ? draws.uniform(200.0, 3000.0) : 0.0;
    r.nominal = draws.chance(0.5);
    return r;
}

std::string describeRidge(RangeDraws& draws) {
    const Ridge r = drawRidge(draws);
    // snprintf truncates a description longer than the buffer rather than overrunning it.
    char text[128];
    std::snprintf(text, sizeof text, "faces %.0f/%.0f fillet %.0f%s", r.slope1, r.slope2, r.fillet,
                  r.nominal ? " nominal" : "");
    return text;
}

MathVector bisectorOf(const Ridge& r) {
    const double r1 = r.slope1 * std::numbers::pi / 180.0, r2 = r.slope2 * std::numbers::pi / 180.0;
    return (MathVector(-std::sin(r1), 0.0, std::cos(r1)) + MathVector(std::sin(r2), 0.0, std::cos(r2)))
        .normalize();
}

std::vector<double> ridgeErrors(const Ridge& ridge, const RangeScan& range) {
    const Condition& condition = range.condition;
    _FeatCorner<double> nominal;
    if (ridge.nominal) {
        // This nominal is placed and sized like the one in cornerNominalSweep, but its orientation
        // uses this ridge's own bisector.
        nominal.setLocation(condition.pose.apply(MathVector(0.0, 3000.0, 0.0)));
        nominal.setOrientation(turned(condition.pose, bisectorOf(ridge)));
        nominal.setDirection(turned(condition.pose, MathVector(0.0, 1.0, 0.0)));
        nominal.setSearchRadius(2000.0);
    }
    testing_support::Profile profile = testing_support::cornerProfile(ridge.slope1, ridge.slope2, kHalfWidth);
    profile.filletRadius = ridge.fillet;
    const auto scan = testing_support::scanProfile(profile, range.options);
    const auto result = nominal.extract(*scan);
    const MathVector along = turned(condition.pose, MathVector(0.0, 1.0, 0.0));
    return std::vector<double>{
        distanceFromLine(result->getLocation().getCoordinates(), condition.pose.getTranslation(), along),
        angleDegrees(result->getOrientation(), turned(condition.pose, bisectorOf(ridge))),
        angleDegrees(result->getDirection(), along, true)};
}

} // namespace

// All three measures keep the same goals as the fixed roof.
KindSweep cornerRangeSweep() {
    KindSweep sweep;
    sweep.kind = "corner range";
    sweep.measures = {{"line [um]", 20.0}, {"orientation [deg]", 0.1}, {"direction [deg]", 0.1}};
    sweep.conditions = [] { return rangeConditions(120, 9001, describeRidge); };
    sweep.run = [](const Condition& condition) {
        return measure([&] {
            RangeDraws draws(condition.seed);
            // The scan is drawn before the ridge from the same stream, so swapping these calls
            // would change every case of a seed.
            const RangeScan scan = drawRangeScan(draws, condition.seed);
            return ridgeErrors(drawRidge(draws), scan);
        });
    };
    return sweep;
}

KindSweep cornerSweep() {
    KindSweep sweep;
    sweep.kind = "corner";
    sweep.measures = {{"line [um]", 20.0}, {"orientation [deg]", 0.1}, {"direction [deg]", 0.1}};
    sweep.run = [](const Condition& condition) {
        return measure([&] {
            // A nominal with nothing set asks for a free extraction over the whole scan.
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
            // The search radius is the 2 mm half-width of the slice.
            nominal.setSearchRadius(2000.0);
            return cornerErrors(nominal, condition);
        });
    };
    return sweep;
}

} // namespace ZELM::accuracy_sweep
