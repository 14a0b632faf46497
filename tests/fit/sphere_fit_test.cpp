#include "fit/sphere_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

const double kPi = std::numbers::pi;

struct SphereCase {
    const char* name;
    MathVector centre;
    double radius, maxPolar, noise;
    double centreTolerance, radiusTolerance;
};

void PrintTo(const SphereCase& c, std::ostream* os) {
    *os << c.name;
}

class SphereFit : public ::testing::TestWithParam<SphereCase> {};

TEST_P(SphereFit, RecoversCentreAndRadius) {
    const SphereCase& c = GetParam();
    auto set = makeFitSet(sphereLines(c.centre, c.radius, 40, 60, c.maxPolar, Noise(c.noise)));
    if (c.maxPolar == kPi / 2) {
        ASSERT_EQ(fitPoints(*set).size(), 2400u);
    }
    _GeoPoint<double> centre;
    double radius = 0.0;
    ASSERT_EQ(_fitSphere(*set, 1.0, 100, centre, radius), 0);
    EXPECT_LT((centre.getCoordinates() - c.centre).length(), c.centreTolerance);
    EXPECT_NEAR(radius, c.radius, c.radiusTolerance);
}

// 40 lines of up to 60 points (2400 on the hemisphere). The noisy hemisphere is held to 5 sigma / sqrt(n)
// on the radius and twice that on the centre. The 60-degree cap has a bias of its own: measured once on
// this fixture, centre 2.23 and radius 1.89 off; bounded at twice that. The exact far sphere loses about
// 1e-5 to the raw (uncentred) sums at 300 mm from the origin.
INSTANTIATE_TEST_SUITE_P(
    Cases, SphereFit,
    ::testing::Values(
        SphereCase{"ExactNearOrigin", MathVector(100, -200, 300), 12700.0, kPi / 2, 0.0, 1e-6, 1e-6},
        SphereCase{"ExactFar", MathVector(20000, -15000, 300000), 12700.0, kPi / 3, 0.0, 1e-4, 1e-4},
        SphereCase{"NoisyHemisphereFar", MathVector(20000, -15000, 300000), 12700.0, kPi / 2, 10.0,
                   2 * 5 * 10.0 / std::sqrt(2400.0), 5 * 10.0 / std::sqrt(2400.0)},
        SphereCase{"NoisyCapFar", MathVector(20000, -15000, 300000), 12700.0, kPi / 3, 10.0, 4.5, 3.8}),
    [](const ::testing::TestParamInfo<SphereCase>& info) { return info.param.name; });

TEST(SphereFitSelection, ResidualEqualToTheThresholdIsSelected) {
    Lines lines = sphereLines(MathVector(0, 0, 0), 1000.0, 8, 12, kPi / 2);
    lines.back().push_back(MathVector(0, 0, 5000)); // far off the sphere, last in walking order
    auto set = makeFitSet(lines);
    for (_FeatScanPoint<double>* p : fitPoints(*set))
        p->residual = 0.5f;
    fitPoints(*set).back()->residual = 3.0f;

    _GeoPoint<double> centre;
    double radius = 0.0;
    ASSERT_EQ(_fitSphere(*set, 2.9, 100, centre, radius), 0);
    EXPECT_NEAR(radius, 1000.0, 1e-6);
    ASSERT_EQ(_fitSphere(*set, 3.0, 100, centre, radius), 0);
    EXPECT_GT(std::fabs(radius - 1000.0), 1.0);
}

TEST(SphereFitSelection, CoplanarOrMissingPointsLeaveCentreAndRadius) {
    auto flat = makeFitSet({{MathVector(0, 0, 0), MathVector(100, 0, 0), MathVector(0, 100, 0),
                             MathVector(100, 100, 0), MathVector(30, 70, 0)}});
    _GeoPoint<double> centre(1, 2, 3);
    double radius = 4.0;
    EXPECT_EQ(_fitSphere(*flat, 1.0, 100, centre, radius), -1);
    EXPECT_EQ(_fitSphere(*flat, 1.0, 101, centre, radius), -1); // nothing selected
    EXPECT_EQ(centre.getCoordinates(), MathVector(1, 2, 3));
    EXPECT_EQ(radius, 4.0);
}

} // namespace
