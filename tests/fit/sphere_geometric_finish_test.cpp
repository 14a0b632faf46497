// The geometric finish of an algebraic sphere: from a start off the ball, the sphere of least squared
// distances to the points it may take, and none of the others.
#include "fit/sphere_geometric_finish.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <string>

#include "fit/fit_point_walk.h"
#include "tests/fit/fit_shapes.h"

using namespace ZELM;
using ZELM::fit_shapes::makeFitSet;
using ZELM::fit_shapes::ScanLines;

namespace {

const MathVector kFarCentre(20000.0, -15000.0, 300000.0);
constexpr double kBallRadius = 3000.0;
constexpr double kDegree = std::numbers::pi / 180.0;
constexpr int kMinLevel = 100;
constexpr double kLimit = 500.0;

// Points the finish must leave out, 1 mm inside the ball: every 7th point of the cap below the minimum
// level, or with a residual beyond the limit.
enum class Strays { None, BelowMinimumLevel, BeyondLimit };

struct FinishCase {
    const char* name;
    MathVector startOffset; // of the centre
    double radiusOffset;
    Strays strays;
};

void PrintTo(const FinishCase& c, std::ostream* os) {
    *os << c.name;
}

const FinishCase kFinishCases[] = {
    // The algebraic sphere's bias on a shallow cap: smaller, its centre moved towards the cap (+z).
    {"ShrunkTowardsTheCap", MathVector(0.0, 0.0, 40.0), -40.0, Strays::None},
    {"AsideAndSwollen", MathVector(60.0, -45.0, -10.0), 25.0, Strays::None},
    {"StraysBelowTheMinimumLevel", MathVector(0.0, 0.0, 40.0), -40.0, Strays::BelowMinimumLevel},
    {"StraysBeyondTheLimit", MathVector(0.0, 0.0, 40.0), -40.0, Strays::BeyondLimit},
};

class SphereGeometricFinish : public ::testing::TestWithParam<FinishCase> {};

TEST_P(SphereGeometricFinish, ReachesTheBallThroughTheKeptPointsOnly) {
    const FinishCase& c = GetParam();
    const ScanLines scan = ZELM::fit_shapes::sphereCap(kFarCentre, kBallRadius, 30 * kDegree, 50.0, {});
    const auto set = makeFitSet(scan, kMinLevel);
    int i = 0;
    _forEachFitPoint(*set, [&](_FeatScanPoint<double>& point) {
        if (c.strays == Strays::None || ++i % 7 != 0)
            return;
        _setCoordinates(point,
                        kFarCentre + (_coordinates(point) - kFarCentre) * (1.0 - 1000.0 / kBallRadius));
        if (c.strays == Strays::BelowMinimumLevel)
            point.level = kMinLevel - 1;
        else
            point.residual = float(2.0 * kLimit);
    });
    MathVector centre = kFarCentre + c.startOffset;
    double radius = kBallRadius + c.radiusOffset;

    ASSERT_TRUE(_finishSphereGeometrically(*set, kMinLevel, kLimit, 1e-6, centre, radius));

    EXPECT_LT((centre - kFarCentre).length(), 1e-6);
    EXPECT_NEAR(radius, kBallRadius, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, SphereGeometricFinish, ::testing::ValuesIn(kFinishCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SphereGeometricFinishDetails, WithoutPointsToTakeTheSphereStaysAsItWas) {
    const ScanLines scan = ZELM::fit_shapes::sphereCap(kFarCentre, kBallRadius, 30 * kDegree, 200.0, {});
    const auto set = makeFitSet(scan, kMinLevel - 1);
    MathVector centre = kFarCentre + MathVector(1.0, 2.0, 3.0);
    double radius = kBallRadius - 4.0;

    EXPECT_FALSE(_finishSphereGeometrically(*set, kMinLevel, kLimit, 1e-6, centre, radius));

    EXPECT_EQ(centre, kFarCentre + MathVector(1.0, 2.0, 3.0));
    EXPECT_EQ(radius, kBallRadius - 4.0);
}

// On a shallow noisy cap the algebraic sphere lies well off the least-squares one (smaller, moved towards
// the cap); the start made from its own sums takes it most of the way there.
TEST(SphereGeometricFinishDetails, UnbiasedStartLiesNearTheLeastSquaresSphere) {
    const ScanLines scan =
        ZELM::fit_shapes::sphereCap(kFarCentre, kBallRadius, 30 * kDegree, 25.0, {15.0, 0.0, 0, 0, 31});
    const auto set = makeFitSet(scan, kMinLevel);
    SphereFitSums sums(_sphereFitReference(*set));
    _forEachFitPoint(*set, [&](const _FeatScanPoint<double>& point) {
        const MathVector& p = _coordinates(point);
        sums.add(p.x, p.y, p.z);
    });
    MathVector algebraic;
    double algebraicRadius = 0.0;
    ASSERT_TRUE(_solveSphereSums(sums, algebraic, algebraicRadius));
    double squares = 0.0;
    _forEachFitPoint(*set, [&](const _FeatScanPoint<double>& point) {
        const double e = (_coordinates(point) - algebraic).length() - algebraicRadius;
        squares += e * e;
    });
    MathVector leastSquares = algebraic;
    double leastSquaresRadius = algebraicRadius;
    ASSERT_TRUE(_finishSphereGeometrically(*set, kMinLevel, kLimit, 1e-9, leastSquares, leastSquaresRadius));
    MathVector start = algebraic;
    double startRadius = algebraicRadius;

    _unbiasAlgebraicSphere(sums, squares / sums.n, start, startRadius);

    const double algebraicOff = (algebraic - leastSquares).length();
    ASSERT_GT(algebraicOff, 5.0) << "the cap does not show the algebraic sphere's bias";
    EXPECT_LT((start - leastSquares).length(), 0.1 * algebraicOff);
    EXPECT_LT(std::fabs(startRadius - leastSquaresRadius),
              0.1 * std::fabs(algebraicRadius - leastSquaresRadius));
}

// Over many seeds of one small shallow noisy cap, the least-squares centre scatters about the truth by
// the standard error its points give; each is the least-squares sphere of its own points, so none is
// pulled off it.
TEST(SphereCentreHold, StandardErrorIsTheScatterOfTheLeastSquaresCentre) {
    constexpr int kSeeds = 100;
    double scatter = 0.0;
    double predicted = 0.0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        const ScanLines scan = ZELM::fit_shapes::sphereCap(kFarCentre, kBallRadius, 30 * kDegree, 100.0,
                                                           {10.0, 0.0, 0, 0, std::uint64_t(seed)});
        const auto set = makeFitSet(scan, kMinLevel);
        MathVector centre = kFarCentre;
        double radius = kBallRadius;
        ASSERT_TRUE(_finishSphereGeometrically(*set, kMinLevel, kLimit, 1e-9, centre, radius));

        const SphereCentreHold hold = _sphereCentreHold(*set, kMinLevel, kLimit, centre, radius);

        EXPECT_LT(hold.offset, 1e-3 * hold.standardError) << "seed " << seed;
        scatter += (centre - kFarCentre).length() * (centre - kFarCentre).length();
        predicted += hold.standardError * hold.standardError;
    }
    EXPECT_NEAR(std::sqrt(scatter / predicted), 1.0, 0.2);
}

// A reflection the fit kept (consecutive samples of one line well off the ball) drags the least-squares
// sphere of all the points: the hold takes it for no noise, and shows how far it pulled the centre.
TEST(SphereCentreHold, ABurstTheFitKeptIsAPullNotNoise) {
    const ScanLines scan =
        ZELM::fit_shapes::sphereCap(kFarCentre, kBallRadius, 30 * kDegree, 100.0, {5.0, 0.0, 0, 0, 3});
    const auto set = makeFitSet(scan, kMinLevel);
    MathVector own = kFarCentre;
    double ownRadius = kBallRadius;
    ASSERT_TRUE(_finishSphereGeometrically(*set, kMinLevel, kLimit, 1e-9, own, ownRadius));
    const SphereCentreHold clean = _sphereCentreHold(*set, kMinLevel, kLimit, own, ownRadius);
    // Five samples from a quarter along the middle line, 0.2 mm outside the ball.
    const std::size_t middle = scan.lines.size() / 2;
    std::size_t first = scan.lines[middle].size() / 4;
    for (std::size_t line = 0; line < middle; ++line)
        first += scan.lines[line].size();
    std::size_t index = 0;
    _forEachFitPoint(*set, [&](_FeatScanPoint<double>& point) {
        if (index >= first && index < first + 5) {
            const MathVector& p = _coordinates(point);
            _setCoordinates(point, p + (p - kFarCentre) * (200.0 / (p - kFarCentre).length()));
        }
        ++index;
    });
    MathVector dragged = own;
    double draggedRadius = ownRadius;
    ASSERT_TRUE(_finishSphereGeometrically(*set, kMinLevel, kLimit, 1e-9, dragged, draggedRadius));
    const double pulled = (dragged - own).length();
    ASSERT_GT(pulled, 4.0 * clean.standardError) << "the burst does not drag the sphere";

    const SphereCentreHold hold = _sphereCentreHold(*set, kMinLevel, kLimit, dragged, draggedRadius);

    EXPECT_LT(hold.standardError, 1.25 * clean.standardError);
    EXPECT_NEAR(hold.offset, pulled, 0.1 * pulled);
}

} // namespace
