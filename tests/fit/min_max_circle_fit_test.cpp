#include "fit/circle_through_points.h"
#include "fit/min_max_circle_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <tuple>

#include "core/geo_functions.h"
#include "tests/fit/expect_throw.h"
#include "tests/fit/fit_fixtures.h"
#include "tests/fit/fit_scan_builder.h"
#include "tests/fit/min_max_circle_reference.h"

using namespace ZELM;
using namespace ZELM::testing;

namespace {

const double kPi = std::numbers::pi;

// Tilted and far from the origin: the min/max fit works in space, not in a plane frame.
const TiltedFrame kFrame = TiltedFrame::make(MathVector(-420000.0, 310000.0, 95000.0), 0.5, 1.1);

// A rim of radius 6000 and, inside it, a ring of radius 4500: the smallest enclosing circle is the rim,
// the largest circle with no point inside is the inner ring.
Points rimAndInnerRing() {
    Points points = circlePoints(kFrame, 6000.0, 30, 0.0, 2 * kPi);
    const Points inner = circlePoints(kFrame, 4500.0, 30, 0.1, 2 * kPi);
    points.insert(points.end(), inner.begin(), inner.end());
    return points;
}

struct MinMaxCase {
    const char* name;
    bool circumscribing;
    double radius;
    std::size_t firstSelected; // the points of the winning ring
};

void PrintTo(const MinMaxCase& c, std::ostream* os) {
    *os << c.name;
}

class MinMaxCircle : public ::testing::TestWithParam<MinMaxCase> {};

TEST_P(MinMaxCircle, RimAndInnerRing) {
    const MinMaxCase& c = GetParam();
    auto line = makeFitLine(rimAndInnerRing());
    _GeoCircle<double> circle;
    MathStat<double> stat;
    _fitCircleMinMax(*line, circle, stat, 100, 100, c.circumscribing);

    EXPECT_NEAR(_distance(circle.getCenter(), _GeoPoint<double>(kFrame.origin)), 0.0, 1e-6);
    EXPECT_NEAR(circle.getRadius(), c.radius, 1e-6);
    EXPECT_NEAR(std::abs(circle.getNormal().dot(kFrame.w)), 1.0, 1e-12);
    // The other ring lies 1500 off the circle, beyond 1.5 sigma of the first statistics.
    const auto points = fitPoints(*line);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool onCircle = i >= c.firstSelected && i < c.firstSelected + 30;
        EXPECT_EQ(points[i]->level, onCircle ? 100 : 1) << i;
        EXPECT_NEAR(points[i]->residual, onCircle ? 0.0 : 1500.0, 1e-3) << i;
    }
    EXPECT_EQ(stat.getSampleSize(), 30u);
    EXPECT_NEAR(stat.getMeanValue(), c.radius, 1e-6);
    EXPECT_NEAR(stat.getMaxError(), 0.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Modes, MinMaxCircle,
                         ::testing::Values(MinMaxCase{"Circumscribing", true, 6000.0, 0},
                                           MinMaxCase{"Inscribed", false, 4500.0, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every triple of a square's corners has the same circle, so both modes give it.
TEST(MinMaxCircle, SquareCorners) {
    const double half = 2500.0;
    const Points corners = {kFrame.at(half, half), kFrame.at(-half, half), kFrame.at(-half, -half),
                            kFrame.at(half, -half)};
    for (const bool circumscribing : {true, false}) {
        auto line = makeFitLine(corners);
        _GeoCircle<double> circle;
        MathStat<double> stat;
        _fitCircleMinMax(*line, circle, stat, 100, 100, circumscribing);
        EXPECT_NEAR(_distance(circle.getCenter(), _GeoPoint<double>(kFrame.origin)), 0.0, 1e-6);
        EXPECT_NEAR(circle.getRadius(), half * std::sqrt(2.0), 1e-6);
        // (With every deviation a rounding residue, the 1.5-sigma labelling that follows is rounding too.)
        for (const _FeatScanPoint<double>* point : fitPoints(*line))
            EXPECT_LT(point->residual, 1e-6);
    }
}

// The sub-sample takes every k-th point from k - 1 (k = n / sample count) among those at the minimum level:
// with 8 samples of 24 points it sees only the odd points, so the even ones (inner ring) do not count.
TEST(MinMaxCircle, SubSampleSkipsPointsAndLevels) {
    Points points;
    const Points outer = circlePoints(kFrame, 6000.0, 12, 0.0, 2 * kPi);
    const Points inner = circlePoints(kFrame, 3000.0, 12, 0.2, 2 * kPi);
    for (std::size_t i = 0; i < 12; ++i) {
        points.push_back(inner[i]);
        points.push_back(outer[i]);
    }
    auto line = makeFitLine(points);
    _GeoCircle<double> circle;
    MathStat<double> stat;
    _fitCircleMinMax(*line, circle, stat, 100, 12, false);
    EXPECT_NEAR(circle.getRadius(), 6000.0, 1e-6);

    // Below the minimum level the outer points are not collected either: nothing is left.
    for (std::size_t i = 1; i < points.size(); i += 2)
        fitPoints(*line)[i]->level = 50;
    expectThrowsExactly<EFeatCircleFitSingularData>(
        [&] { _fitCircleMinMax(*line, circle, stat, 100, 12, false); }, "max-inscribing circle-fit failed");
}

TEST(MinMaxCircle, Failures) {
    _GeoCircle<double> circle;
    MathStat<double> stat;
    auto two = makeFitLine({kFrame.at(0, 0), kFrame.at(1, 0)});
    expectThrowsExactly<EFeatCircleFitInsufficientData>(
        [&] { _fitCircleMinMax(*two, circle, stat, 100, 100, true); },
        "Circle-fit requires at least three points.");
    // Collinear points have no circle through any triple.
    auto straight = makeFitLine(linePoints(kFrame, 10, 500.0));
    expectThrowsExactly<EFeatCircleFitSingularData>(
        [&] { _fitCircleMinMax(*straight, circle, stat, 100, 100, true); },
        "min-circumscribing circle-fit failed");
    expectThrowsExactly<EFeatCircleFitSingularData>(
        [&] { _fitCircleMinMax(*straight, circle, stat, 100, 100, false); },
        "max-inscribing circle-fit failed");
}

// Rims the search must agree on with the plain search over every triple, bit for bit.
struct SearchCase {
    const char* name;
    TiltedFrame frame;
    double radius;
    int count;
    double span;           // radians of the rim that was scanned
    double noise;          // radial sigma
    double stretch;        // the rim's v axis is scaled by 1 + stretch (an oval)
    int strays;            // every strays-th point is pulled 800 in (odd) or out (even); 0 for none
    unsigned sampleCount;
};

void PrintTo(const SearchCase& c, std::ostream* os) {
    *os << c.name;
}

Points searchRim(const SearchCase& c) {
    Noise noise(c.noise, 7u);
    Points points;
    for (int i = 0; i < c.count; ++i) {
        const double a = c.span * i / c.count;
        double r = c.radius + noise.next();
        if (c.strays > 0 && i % c.strays == 0)
            r += (i / c.strays) % 2 == 1 ? -800.0 : 800.0;
        points.push_back(c.frame.at(r * std::cos(a), (1.0 + c.stretch) * r * std::sin(a)));
    }
    return points;
}

const TiltedFrame kPlaneFrame = TiltedFrame::make(MathVector(300000.0, -120000.0, 0.0), 0.0, 0.0);

const SearchCase kSearchCases[] = {
    {"HoleRim", kPlaneFrame, 5000.0, 199, 2 * kPi, 5.0, 0.0, 0, 100},
    {"TiltedNoisy", kFrame, 6000.0, 120, 2 * kPi, 20.0, 0.0, 0, 100},
    {"Oval", kFrame, 4000.0, 90, 2 * kPi, 2.0, 0.05, 0, 100},
    {"Strays", kPlaneFrame, 5000.0, 150, 2 * kPi, 5.0, 0.0, 17, 100},
    {"Arc", kFrame, 3000.0, 80, 1.2 * kPi, 3.0, 0.0, 0, 100},
    {"EveryThird", kFrame, 8000.0, 240, 2 * kPi, 10.0, 0.02, 31, 80},
    {"Exact", kFrame, 2500.0, 60, 2 * kPi, 0.0, 0.0, 0, 100},
};

class MinMaxCircleSearch : public ::testing::TestWithParam<std::tuple<SearchCase, bool>> {};

TEST_P(MinMaxCircleSearch, SameResultAsThePlainSearch) {
    const auto& [c, circumscribing] = GetParam();
    const Points rim = searchRim(c);
    auto fast = makeFitLine(rim);
    auto plain = makeFitLine(rim);
    _GeoCircle<double> a, b;
    MathStat<double> statA, statB;
    _fitCircleMinMax(*fast, a, statA, 100, c.sampleCount, circumscribing);
    referenceFitCircleMinMax(*plain, b, statB, 100, c.sampleCount, circumscribing);
    EXPECT_EQ(a.getCenter().getCoordinates(), b.getCenter().getCoordinates());
    EXPECT_EQ(a.getNormal(), b.getNormal());
    EXPECT_EQ(a.getRadius(), b.getRadius());
    EXPECT_EQ(statA.getSampleSize(), statB.getSampleSize());
    EXPECT_EQ(statA.getOneSigmaError(), statB.getOneSigmaError());
    const auto pointsA = fitPoints(*fast);
    const auto pointsB = fitPoints(*plain);
    for (std::size_t i = 0; i < pointsA.size(); ++i) {
        EXPECT_EQ(pointsA[i]->level, pointsB[i]->level) << i;
        EXPECT_EQ(pointsA[i]->residual, pointsB[i]->residual) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rims, MinMaxCircleSearch,
                         ::testing::Combine(::testing::ValuesIn(kSearchCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "Out" : "In");
                         });

TEST(CircleThroughPoints, ThreePointsOfATiltedCircle) {
    const Points p = circlePoints(kFrame, 7000.0, 3, 0.3, 2.0);
    _GeoCircle<double> circle;
    ASSERT_TRUE(_circleThroughPoints(p[0], p[1], p[2], circle));
    EXPECT_NEAR(_distance(circle.getCenter(), _GeoPoint<double>(kFrame.origin)), 0.0, 1e-6);
    EXPECT_NEAR(circle.getRadius(), 7000.0, 1e-6);
    EXPECT_NEAR(std::abs(circle.getNormal().dot(kFrame.w)), 1.0, 1e-12);
}

TEST(CircleThroughPoints, NoCircleLeavesTheCircleAlone) {
    const _GeoCircle<double> before(_GeoPoint<double>(1, 2, 3), MathVector(0, 1, 0), 42.0);
    const Points collinear = linePoints(kFrame, 3, 1000.0);
    const MathVector a = kFrame.at(0, 0);
    const MathVector b = kFrame.at(100, 0);
    const struct {
        const char* name;
        MathVector p, q, r;
    } cases[] = {{"collinear", collinear[0], collinear[1], collinear[2]},
                 {"first two coincide", a, a, b},
                 {"last two coincide", a, b, b}};
    for (const auto& c : cases) {
        _GeoCircle<double> circle = before;
        EXPECT_FALSE(_circleThroughPoints(c.p, c.q, c.r, circle)) << c.name;
        EXPECT_EQ(circle.getCenter(), before.getCenter()) << c.name;
        EXPECT_EQ(circle.getRadius(), before.getRadius()) << c.name;
    }
}

} // namespace
