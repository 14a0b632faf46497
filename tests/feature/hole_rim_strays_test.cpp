// Holes whose boundary points include strays off the rim: a dropout that took a line's rim points (its
// boundary point then lies far outside the rim) and a reflection by the rim (a run of points lifted off
// the sheet). The smallest circumscribed and largest inscribed circles rest on single extreme points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <ostream>

#include "feature/feat_hole.h"
#include "tests/feature/extraction_expectations.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM {
namespace {

using testing_support::PlateWithHole;
using testing_support::ScanOptions;

struct RimStrayCase {
    const char* name;
    int fitOption;
    double radius;
    double pointSpacing;
    double lineSpacing;
    double sigma;
    double lineAngle;
    double tiltX;
    double tiltY;
    double dropoutLineFraction; // with dropouts of 800 um
    int burstCount;             // on the middle line, ending about at the rim
    double burstDistance;
    std::uint64_t seed;
};

void PrintTo(const RimStrayCase& c, std::ostream* os) {
    *os << c.name;
}

ScanOptions rimStrayScanner(const RimStrayCase& c, double halfWidth) {
    ScanOptions options;
    options.pose = testing_support::makePose(c.tiltX, c.tiltY, MathVector(812345.0, -456789.0, 623456.0));
    options.pointSpacing = c.pointSpacing;
    options.lineSpacing = c.lineSpacing;
    options.noiseSigma = c.sigma;
    options.noiseAlongWorldZ = true;
    options.lineAngleDegrees = c.lineAngle;
    options.gridOffsetX = 0.37 * c.pointSpacing;
    options.gridOffsetY = 0.61 * c.lineSpacing;
    options.dropoutLineFraction = c.dropoutLineFraction;
    options.dropoutLength = 800.0;
    options.burstCount = c.burstCount;
    options.burstDistance = c.burstDistance;
    const double burstStart = halfWidth - c.radius - (c.burstCount - 1) * c.pointSpacing;
    options.burstAt = burstStart / (2.0 * halfWidth);
    options.seed = c.seed;
    return options;
}

class HoleWithRimStrays : public ::testing::TestWithParam<RimStrayCase> {};

TEST_P(HoleWithRimStrays, CentreAndRadiusWithinGoal) {
    const RimStrayCase& c = GetParam();
    const double halfWidth = c.radius + 6000.0;
    const ScanOptions options = rimStrayScanner(c, halfWidth);
    const auto scan = testing_support::scanPlateWithHole(PlateWithHole{halfWidth, c.radius}, options);
    _FeatHole<double> nominal;
    nominal.setFitOption(c.fitOption);

    const auto result = nominal.extract(*scan);

    const auto& hole = dynamic_cast<const _FeatHole<double>&>(*result);
    EXPECT_LT(test::distanceBetween(hole.getLocation(), options.pose.getTranslation()), 25.0);
    // Boundary points read large by up to a point spacing, more across the tilt.
    EXPECT_NEAR(hole.getRadius(), c.radius, 60.0 + 1.5 * c.pointSpacing);
}

// Without setting aside the boundary points off the rim, the circumscribed rows with dropouts and the
// inscribed rows with a reflection read beyond 25 um; the other rows guard the fits that passed.
INSTANTIATE_TEST_SUITE_P(DropoutsAndReflections, HoleWithRimStrays,
                         ::testing::Values(RimStrayCase{"CircumscribedDropouts", 1, 5000.0, 50.0, 200.0, 5.0,
                                                        20.0, 20.0, -15.0, 0.3, 0, 0.0, 11},
                                           RimStrayCase{"CircumscribedDropoutsSmall", 1, 2300.0, 100.0, 100.0,
                                                        5.0, 19.0, 15.0, 18.0, 0.3, 0, 0.0, 12},
                                           RimStrayCase{"CircumscribedDropoutsFine", 1, 7500.0, 34.0, 230.0,
                                                        7.0, 36.0, 25.0, -25.0, 0.2, 0, 0.0, 13},
                                           RimStrayCase{"InscribedDropouts", 0, 5000.0, 50.0, 200.0, 5.0,
                                                        20.0, 20.0, -15.0, 0.3, 0, 0.0, 11},
                                           RimStrayCase{"LeastSquaresDropouts", 2, 5000.0, 50.0, 200.0, 5.0,
                                                        20.0, 20.0, -15.0, 0.3, 0, 0.0, 11},
                                           RimStrayCase{"CircumscribedReflection", 1, 3000.0, 78.0, 200.0,
                                                        9.0, 55.0, 20.0, 20.0, 0.0, 30, 300.0, 14},
                                           RimStrayCase{"InscribedReflection", 0, 5000.0, 50.0, 200.0, 5.0,
                                                        0.0, 20.0, -35.0, 0.0, 40, 800.0, 15},
                                           RimStrayCase{"InscribedReflectionBelow", 0, 5000.0, 50.0, 200.0,
                                                        5.0, 0.0, 20.0, -35.0, 0.0, 40, -800.0, 16},
                                           RimStrayCase{"InscribedReflectionCoarse", 0, 7200.0, 77.0, 370.0,
                                                        9.6, 22.0, 20.0, 19.0, 0.0, 20, 300.0, 17},
                                           RimStrayCase{"LeastSquaresReflection", 2, 5000.0, 50.0, 200.0, 5.0,
                                                        0.0, 20.0, -35.0, 0.0, 40, 800.0, 15}),
                         [](const ::testing::TestParamInfo<RimStrayCase>& info) { return info.param.name; });

} // namespace
} // namespace ZELM
