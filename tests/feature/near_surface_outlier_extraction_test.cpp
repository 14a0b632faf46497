// Kinds on tilted plates and shallow caps whose scans hold a few stray points a tenth of a millimetre
// to a few tenths off the surface, and a reflection burst: the result stays within a fifth of the
// kind's centre goal (5 um) of the same scan without them, or the kind refuses.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "errors/rv_exception.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_hole.h"
#include "feature/feat_sphere.h"
#include "tests/support/synthetic_hex_hole.h"
#include "tests/support/synthetic_scan.h"

using namespace ZELM;
using namespace ZELM::testing_support;

namespace {

constexpr double kCentreShift = 5.0; // a fifth of the 25 um centre goal

enum class Kind { Sphere, Hole, HexHole };

// One scene: the kind and tilt of the plate, the share of points moved off the surface and the
// range they are moved by, the burst size, and the scan's random seed.
struct StrayCase {
    const char* name;
    Kind kind;
    double tiltDegrees;
    double outlierFraction;
    double outlierMin, outlierMax;
    int burstCount;
    std::uint64_t seed;
};

// Lets the test framework print a case by its name instead of by its bytes.
void PrintTo(const StrayCase& c, std::ostream* os) {
    *os << c.name;
}

// The burst case has no scattered strays, so it checks the burst on its own; the second cap
// differs from the first only in its seed.
const StrayCase kStrayCases[] = {
    {"SmallBallShallowCap", Kind::Sphere, 20.0, 0.003, 300.0, 500.0, 0, 3},
    {"SmallBallShallowCapOtherSeed", Kind::Sphere, 20.0, 0.003, 300.0, 500.0, 0, 4},
    {"SmallBallWithBurst", Kind::Sphere, 20.0, 0.0, 0.0, 0.0, 40, 5},
    {"HoleInPlateAt45", Kind::Hole, 45.0, 0.005, 100.0, 600.0, 0, 7},
    {"HexHoleInPlateAt45", Kind::HexHole, 45.0, 0.005, 100.0, 600.0, 0, 8},
};

// Both scans get the same pose, noise, seed and spacing; only when strays is true are the case's
// stray and burst settings copied in.
ScanOptions optionsOf(const StrayCase& c, bool strays) {
    ScanOptions options;
    options.pose = makePose(c.tiltDegrees, -10.0, MathVector(412345.0, -256789.0, 323456.0));
    options.noiseAlongWorldZ = true;
    options.noiseSigma = 5.0;
    options.seed = c.seed;
    options.pointSpacing = 50.0;
    // Sphere caps get scan lines twice as dense as the plates.
    options.lineSpacing = c.kind == Kind::Sphere ? 100.0 : 200.0;
    if (strays) {
        options.outlierFraction = c.outlierFraction;
        options.outlierDistanceMin = c.outlierMin;
        options.outlierDistance = c.outlierMax;
        options.burstCount = c.burstCount;
        options.burstDistance = 350.0;
        options.burstAt = 0.3;
    }
    return options;
}

// Scans the kind's shape with the options, extracts it and returns the coordinates of its
// location; an extraction error passes up to the caller.
MathVector centreOf(const StrayCase& c, const ScanOptions& options) {
    switch (c.kind) {
    case Kind::Sphere: {
        const auto result = _FeatSphere<double>().extract(*scanSphereCap(SphereCap{5000.0, 30.0}, options));
        return result->getLocation().getCoordinates();
    }
    case Kind::Hole: {
        const auto result =
            _FeatHole<double>().extract(*scanPlateWithHole(PlateWithHole{20000.0, 5000.0}, options));
        return result->getLocation().getCoordinates();
    }
    case Kind::HexHole: {
        const auto result = _FeatHexHole<double>().extract(
            *scanPlateWithHexHole(PlateWithHexHole{25000.0, 12000.0, 0.0}, options));
        return result->getLocation().getCoordinates();
    }
    }
    return {};
}

class NearSurfaceStrays : public ::testing::TestWithParam<StrayCase> {};

TEST_P(NearSurfaceStrays, ResultStaysWithinAFifthOfTheGoalOrIsRefused) {
    const StrayCase& c = GetParam();
    // The clean extraction sits outside the try, so if it is refused the test fails rather than
    // counting as refused.
    const MathVector clean = centreOf(c, optionsOf(c, false));
    MathVector withStrays;
    try {
        withStrays = centreOf(c, optionsOf(c, true));
    } catch (const EFeatException&) {
        SUCCEED() << "refused";
        return;
    }
    // For example, a shift of 4.8 passes and a shift of 5.2 fails.
    EXPECT_LE((withStrays - clean).length(), kCentreShift);
}

INSTANTIATE_TEST_SUITE_P(Cases, NearSurfaceStrays, ::testing::ValuesIn(kStrayCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
