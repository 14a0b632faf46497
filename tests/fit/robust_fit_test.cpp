#include "fit/robust_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "core/geo_functions.h"
#include "core/geo_sphere_vol.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/fit_statistics.h"
#include "fit/point_labelling.h"
#include "fit/sphere_fit.h"
#include "fit/sphere_shell_lanes.h"
#include "tests/fit/expect_throw.h"
#include "tests/fit/fit_shapes.h"

using namespace ZELM;
using ZELM::fit_shapes::makeFitSet;
using ZELM::fit_shapes::Noise;
using ZELM::fit_shapes::ScanLines;
using ZELM::testing::expectThrowsExactly;

namespace {

const MathVector kFarCentre(20000.0, -15000.0, 300000.0);
constexpr double kBallRadius = 12700.0;
constexpr double kDegree = std::numbers::pi / 180.0;

double centreError(const _GeoSphere<double>& sphere, const MathVector& centre) {
    return (sphere.getCenter().getCoordinates() - centre).length();
}

// Levels of the outliers and of the surface points after a fit.
struct LevelCounts {
    int outliersSelected = 0;
    int surfaceNotSelected = 0;
};

LevelCounts countLevels(const ScanLines& scan, const _ScanSet<double>& set) {
    const std::vector<int> levels = ZELM::fit_shapes::levelsOf(set);
    LevelCounts counts;
    std::size_t i = 0;
    for (const auto& flags : scan.outlier) {
        for (const bool isOutlier : flags) {
            if (isOutlier && levels[i] == 100) {
                ++counts.outliersSelected;
            }
            if (!isOutlier && levels[i] != 100) {
                ++counts.surfaceNotSelected;
            }
            ++i;
        }
    }
    return counts;
}

struct SphereCase {
    const char* name;
    MathVector centre;
    double capAngle;
    double spacing;
    Noise noise;
    double centreTolerance; // micrometres
    double radiusTolerance;
};

void PrintTo(const SphereCase& c, std::ostream* os) {
    *os << c.name;
}

// The noisy bounds were measured once on these fixtures (a cap's own geometry biases the algebraic fit
// and magnifies the noise well beyond sigma / sqrt(n)) and are set at about twice the error seen.
const SphereCase kSphereCases[] = {
    {"ExactCapFarFromOrigin", kFarCentre, 60 * kDegree, 400.0, {}, 1e-3, 1e-3},
    {"ExactHemisphereNearOrigin", MathVector(1.0, 2.0, 3.0), 90 * kDegree, 400.0, {}, 1e-6, 1e-6},
    {"NoisyCap", kFarCentre, 60 * kDegree, 150.0, {10.0, 0.0, 0, 0, 7}, 2.0, 2.0},
    {"NoisyCapWithOutliers", kFarCentre, 60 * kDegree, 150.0, {10.0, 0.02, 1000.0, 3000.0, 11}, 2.0, 2.0},
};

class RobustSphereFit : public ::testing::TestWithParam<SphereCase> {};

TEST_P(RobustSphereFit, RecoversTheSphereAndSetsOutliersAside) {
    const SphereCase& c = GetParam();
    const ScanLines scan = ZELM::fit_shapes::sphereCap(c.centre, kBallRadius, c.capAngle, c.spacing, c.noise);
    const auto set = makeFitSet(scan);
    _GeoSphere<double> sphere;
    MathStat<double> stat;

    _robustFit(*set, sphere, stat, 100, 500.0);

    EXPECT_LT(centreError(sphere, c.centre), c.centreTolerance);
    EXPECT_NEAR(sphere.getRadius(), kBallRadius, c.radiusTolerance);
    const LevelCounts counts = countLevels(scan, *set);
    EXPECT_EQ(counts.outliersSelected, 0);
    EXPECT_EQ(counts.surfaceNotSelected, 0);
    // The statistics describe the shell of the last sphere but one: all surface points, about the noise.
    EXPECT_NEAR(stat.getMeanValue(), kBallRadius, c.radiusTolerance + 1.0);
    EXPECT_LE(stat.getOneSigmaError(), 1.2 * c.noise.sigma + 1e-3);
    EXPECT_GE(stat.getOneSigmaError(), 0.8 * c.noise.sigma);
}

INSTANTIATE_TEST_SUITE_P(Cases, RobustSphereFit, ::testing::ValuesIn(kSphereCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A whole ball about the origin whose outliers come in opposite pairs: the first fit, outliers and all,
// lands on the origin, where the convergence test alone would accept it with a swollen radius.
TEST(RobustSphereFitDetails, FirstFitIsNeverAcceptedWithoutAShellFit) {
    ScanLines scan = ZELM::fit_shapes::sphereCap(MathVector(), kBallRadius, 90 * kDegree, 400.0,
                                                 {0.0, 0.03, 1000.0, 3000.0, 5});
    const std::size_t half = scan.lines.size();
    for (std::size_t i = 0; i < half; ++i) {
        std::vector<MathVector> mirrored;
        for (const MathVector& p : scan.lines[i]) {
            mirrored.push_back(-p);
        }
        scan.lines.push_back(mirrored);
        scan.outlier.push_back(scan.outlier[i]);
    }
    const auto set = makeFitSet(scan);
    _GeoSphere<double> sphere;
    MathStat<double> stat;
    _robustFit(*set, sphere, stat, 100, 500.0);
    EXPECT_LT(centreError(sphere, MathVector()), 1e-6);
    EXPECT_NEAR(sphere.getRadius(), kBallRadius, 1e-6);
    const LevelCounts counts = countLevels(scan, *set);
    EXPECT_EQ(counts.outliersSelected, 0);
    EXPECT_EQ(counts.surfaceNotSelected, 0);
}


// A caller that took the first sums itself (line by line, in walking order) gets the fit bit for bit.
TEST(RobustSphereFitDetails, FirstSumsFromTheCallerGiveTheSameFit) {
    const ScanLines scan = ZELM::fit_shapes::sphereCap(kFarCentre, kBallRadius, 60 * kDegree, 250.0,
                                                       {10.0, 0.02, 1000.0, 3000.0, 21});
    const auto given = makeFitSet(scan);
    const auto walked = makeFitSet(scan);
    SphereFitSums sums(_sphereFitReference(*given));
    _forEachScanLine(*given, [&](const _ScanLine<double>& line) { _addLineToSphereFitSums(line, sums); });
    _GeoSphere<double> a, b;
    MathStat<double> statA, statB;
    _robustFitWithFirstSums(*given, a, statA, 100, 500.0, sums);
    _robustFit(*walked, b, statB, 100, 500.0);
    EXPECT_EQ(a.getCenter().getCoordinates(), b.getCenter().getCoordinates());
    EXPECT_EQ(a.getRadius(), b.getRadius());
    EXPECT_EQ(statA.getOneSigmaError(), statB.getOneSigmaError());
    EXPECT_EQ(statA.getSampleSize(), statB.getSampleSize());
    EXPECT_EQ(ZELM::fit_shapes::levelsOf(*given), ZELM::fit_shapes::levelsOf(*walked));
    EXPECT_EQ(ZELM::fit_shapes::residualsOf(*given), ZELM::fit_shapes::residualsOf(*walked));
}

TEST(RobustSphereFitDetails, ResidualsArePositiveInsideTheSphere) {
    const ScanLines scan = ZELM::fit_shapes::sphereCap(kFarCentre, kBallRadius, 60 * kDegree, 1000.0, {});
    ScanLines moved = scan;
    moved.lines[0][0] = kFarCentre + (scan.lines[0][0] - kFarCentre) * 0.99; // 127 um inside
    const auto set = makeFitSet(moved);
    _GeoSphere<double> sphere;
    MathStat<double> stat;
    _robustFit(*set, sphere, stat, 100, 500.0);
    // The moved point pulls the fitted sphere a little towards itself.
    EXPECT_NEAR(ZELM::fit_shapes::residualsOf(*set)[0], 127.0, 5.0);
}

TEST(RobustSphereFitDetails, ZeroThresholdUsesTheSystemSphereThreshold) {
    const ScanLines scan = ZELM::fit_shapes::sphereCap(kFarCentre, kBallRadius, 60 * kDegree, 300.0,
                                                       {10.0, 0.02, 400.0, 3000.0, 3});
    const auto withZero = makeFitSet(scan);
    const auto withSystem = makeFitSet(scan);
    _GeoSphere<double> a, b;
    MathStat<double> statA, statB;
    _robustFit(*withZero, a, statA, 100, 0.0);
    _robustFit(*withSystem, b, statB, 100, FeatSystemSphereFitThreshold::instance()->getValue());
    EXPECT_EQ(a.getCenter().getCoordinates(), b.getCenter().getCoordinates());
    EXPECT_EQ(a.getRadius(), b.getRadius());
    EXPECT_EQ(ZELM::fit_shapes::levelsOf(*withZero), ZELM::fit_shapes::levelsOf(*withSystem));
}

TEST(RobustSphereFitDetails, PointsBelowTheMinimumLevelTakeNoPart) {
    ScanLines scan = ZELM::fit_shapes::sphereCap(kFarCentre, kBallRadius, 60 * kDegree, 400.0, {});
    scan.lines.push_back({kFarCentre, kFarCentre + MathVector(5000.0, 0.0, 0.0)}); // far inside the ball
    const auto set = makeFitSet(scan);
    auto& stray = set->surfaces[0]->frames.back()->getScanLine()->points;
    for (_ScanPoint<double>* point : stray) {
        dynamic_cast<_FeatScanPoint<double>&>(*point).level = -3;
    }
    _GeoSphere<double> sphere;
    MathStat<double> stat;
    _robustFit(*set, sphere, stat, 100, 500.0);
    EXPECT_LT(centreError(sphere, kFarCentre), 1e-3);
    // A negative level is never relabelled.
    EXPECT_EQ(ZELM::fit_shapes::levelsOf(*set).back(), -3);
}

TEST(RobustSphereFitErrors, CoplanarPointsAreSingular) {
    std::vector<std::vector<MathVector>> lines;
    for (int i = 0; i < 5; ++i) {
        lines.push_back({MathVector(i * 100.0, 0.0, 0.0), MathVector(i * 100.0, 100.0, 0.0),
                         MathVector(i * 100.0, 250.0, 0.0)});
    }
    const auto set = makeFitSet(lines);
    _GeoSphere<double> sphere(_GeoPoint<double>(1.0, 1.0, 1.0), 5.0);
    MathStat<double> stat;
    expectThrowsExactly<EFeatExceededFitThreshold>([&] { _robustFit(*set, sphere, stat, 100, 500.0); },
                                                   "Sphere-fit failed because of singularity in point data.");
    // The working centre (still the origin) reached the sphere before the failure was reported.
    EXPECT_EQ(sphere.getCenter().getCoordinates(), MathVector(0.0, 0.0, 0.0));
}

// A ball of 1 nm a millimetre from the origin: taken about the origin, the radicand |centre|^2 - G would
// be the difference of two numbers near 1e6 that should differ by 1e-6; taken about a point of the
// data, the ball is measured.
TEST(RobustSphereFitDetails, TinyBallAwayFromTheOriginIsMeasured) {
    const MathVector centre(1000.0, 0.0, 0.0);
    const auto set = makeFitSet(ZELM::fit_shapes::sphereCap(centre, 1e-3, 1.5, 2.5e-4, {}));
    _GeoSphere<double> sphere;
    MathStat<double> stat;
    _robustFit(*set, sphere, stat, 100, 500.0);
    EXPECT_LT(centreError(sphere, centre), 1e-9);
    EXPECT_NEAR(sphere.getRadius(), 1e-3, 1e-9);
}

// A ball so large that the cubes of its coordinates overflow: the radicand is not a number, the radius
// is refused, and the sphere keeps the centre of the failing fit.
TEST(RobustSphereFitErrors, RadiusThatIsNotANumberIsRefused) {
    const auto set = makeFitSet(ZELM::fit_shapes::sphereCap(MathVector(), 1e104, 1.0, 3e103, {}));
    _GeoSphere<double> sphere(_GeoPoint<double>(1.0, 2.0, 3.0), 5.0);
    MathStat<double> stat;
    expectThrowsExactly<EGeoNegativeRadius>([&] { _robustFit(*set, sphere, stat, 100, 500.0); });
    EXPECT_NE(sphere.getCenter().getCoordinates(), MathVector(1.0, 2.0, 3.0));
    EXPECT_EQ(sphere.getRadius(), 5.0);
}

TEST(RobustSphereFitErrors, NoSelectedPointIsSingular) {
    const ScanLines scan = ZELM::fit_shapes::sphereCap(kFarCentre, kBallRadius, 60 * kDegree, 2000.0, {});
    const auto set = makeFitSet(scan, 50);
    _GeoSphere<double> sphere;
    MathStat<double> stat;
    expectThrowsExactly<EFeatExceededFitThreshold>([&] { _robustFit(*set, sphere, stat, 100, 500.0); },
                                                   "Sphere-fit failed because of singularity in point data.");
}

TEST(RobustSphereFitErrors, SingularityMessageIsTheExportedConstant) {
    EXPECT_STREQ(SphereFitSingularityMessage, "Sphere-fit failed because of singularity in point data.");
}

} // namespace
