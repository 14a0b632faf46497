#include "fit/noise_band_cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/geo_functions.h"
#include "fit/plane_fit_by_blocks.h"
#include "fit/plane_fit_in_band.h"
#include "fit/robust_circle_fit.h"
#include "fit/robust_fit.h"
#include "fit/robust_line_fit.h"
#include "fit/robust_plane_fit.h"
#include "tests/fit/fit_shapes.h"

using namespace ZELM;
using ZELM::fit_shapes::makeFitLine;
using ZELM::fit_shapes::makeFitSet;
using ZELM::fit_shapes::Noise;
using ZELM::fit_shapes::ScanLines;
using ZELM::fit_shapes::tilt;

namespace {

const MathVector kFarPoint(20000.0, -15000.0, 300000.0);
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// ---- the band on its own

struct BandCase {
    const char* name;
    int gaussian;      // residuals of Gaussian noise, sigma 10
    int exact;         // residuals of exact points (rounding only)
    int strays;        // residuals 100 to 600
    int secondSurface; // residuals 200 to 300: a surface beside
    bool cuts;
};

void PrintTo(const BandCase& c, std::ostream* os) {
    *os << c.name;
}

// The largest sample a scan gives is no reason to cut its noise; strays are cut however many exact
// points lie beside the noisy ones; a second surface is no stray.
const BandCase kBandCases[] = {
    {"LargeGaussianSample", 300000, 0, 0, 0, false},
    {"ExactOnly", 0, 50000, 0, 0, false},
    {"ExactBesideANoisyPlate", 10000, 200000, 0, 0, false},
    {"StraysInNoise", 10000, 0, 50, 0, true},
    {"StraysBesideExactPoints", 10000, 200000, 50, 0, true},
    {"SecondSurface", 10000, 0, 0, 2000, false},
    {"TooFewToTell", 9, 0, 1, 0, false},
};

class NoiseBand : public ::testing::TestWithParam<BandCase> {};

TEST_P(NoiseBand, CutsStraysOnlyAndNeverTheNoise) {
    const BandCase& c = GetParam();
    std::mt19937_64 random(5);
    std::normal_distribution<double> gauss(0.0, 10.0);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    _NoiseBandCut band;
    const MathVector place(812345.0, -456789.0, 623456.0);
    for (int i = 0; i < c.gaussian; ++i)
        band.take(gauss(random), place);
    for (int i = 0; i < c.exact; ++i)
        band.take((uniform(random) - 0.5) * 1e-10, place);
    for (int i = 0; i < c.strays; ++i)
        band.take((i % 2 ? -1.0 : 1.0) * (100.0 + 500.0 * uniform(random)), place);
    for (int i = 0; i < c.secondSurface; ++i)
        band.take(200.0 + 100.0 * uniform(random), place);
    const double cutoff = band.cutoff();
    EXPECT_EQ(cutoff < kInfinity, c.cuts) << cutoff;
    if (c.cuts) {
        // Five sigma of the noise: no stray within, no noise beyond in samples of this size.
        EXPECT_GT(cutoff, 45.0);
        EXPECT_LT(cutoff, 60.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NoiseBand, ::testing::ValuesIn(kBandCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the band against its rule, taken plainly: sort the noisy residuals and read the middle one

// The rule: the residuals that are numbers and beyond 2^-40 of the largest coordinate are noisy; the
// band is 5 x 1.4826 x the middle one in ascending order (index count / 2); it cuts when at least one
// residual and at most one in 25 of all lie beyond it, with at least 10 noisy residuals.
float bandByTheRule(const std::vector<double>& residuals, double largestCoordinate) {
    const float exact = float(0x1p-40 * largestCoordinate);
    std::vector<float> noisy;
    for (const double r : residuals)
        if (float(std::fabs(r)) > exact)
            noisy.push_back(float(std::fabs(r)));
    if (residuals.size() < 10 || noisy.size() < 10)
        return std::numeric_limits<float>::infinity();
    std::sort(noisy.begin(), noisy.end());
    const float band = float(5.0 * 1.4826 * double(noisy[noisy.size() / 2]));
    std::size_t beyond = 0;
    for (const double r : residuals)
        beyond += float(std::fabs(r)) > band ? 1 : 0;
    if (beyond == 0 || beyond * 25 > residuals.size())
        return std::numeric_limits<float>::infinity();
    return band;
}

struct RuleCase {
    const char* name;
    int count; // residuals drawn
    std::function<double(int, std::mt19937_64&)> draw;
};

void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

double gaussian(std::mt19937_64& random, double sigma) {
    return std::normal_distribution<double>(0.0, sigma)(random);
}

// Residuals on and just above the limit of exact ones at the test's place, with strays: the median's bin
// holds exact residuals too.
double noiseAtTheExactLimit(int i, std::mt19937_64& random) {
    const double exact = double(float(0x1p-40 * 812345.0));
    if (i % 40 == 0)
        return 1.0;
    return i % 3 ? exact * (1.0 + 0.01 * std::uniform_real_distribution<double>(0.0, 1.0)(random)) : exact;
}

// Small fits select among all residuals, large ones within the median's bin: each size gets ties, exact
// and NaN residuals, strays, and medians on bin edges (powers of two) and in the lowest bins.
const RuleCase kRuleCases[] = {
    {"SmallNoiseAndStrays", 2000, [](int i, auto& r) { return i % 50 ? gaussian(r, 5.0) : 300.0; }},
    {"LargeNoiseAndStrays", 200000, [](int i, auto& r) { return i % 50 ? gaussian(r, 5.0) : -300.0; }},
    {"SmallTies", 3000, [](int i, auto&) { return i % 40 ? (i % 2 ? 4.0 : -4.0) : 100.0; }},
    {"LargeTiesOnABinEdge", 100000, [](int i, auto&) { return i % 40 ? (i % 3 ? 8.0 : 4.0) : 100.0; }},
    {"SmallExactAndNaN", 5000,
     [](int i, auto& r) {
         return i % 3 == 0 ? 1e-9 : i % 7 == 0 ? std::nan("") : i % 97 == 0 ? 250.0 : gaussian(r, 10.0);
     }},
    {"LargeExactAndNaN", 60000,
     [](int i, auto& r) {
         return i % 3 == 0 ? -1e-9 : i % 7 == 0 ? std::nan("") : i % 97 == 0 ? 250.0 : gaussian(r, 10.0);
     }},
    {"LargeMostlyExact", 50000,
     [](int i, auto& r) { return i % 1000   ? 0.0
                                 : i % 5000 ? gaussian(r, 3.0)
                                            : 90.0; }},
    {"LargeTinyResiduals", 40000, [](int i, auto& r) { return i % 30 ? gaussian(r, 1e-3) : 1.0; }},
    {"LargeSecondSurface", 40000, [](int i, auto& r) { return i % 10 ? gaussian(r, 5.0) : 200.0; }},
    {"LargeInfinities", 40000,
     [](int i, auto& r) { return i % 100 ? gaussian(r, 5.0) : std::numeric_limits<double>::infinity(); }},
    {"LargeOverflowingBand", 20000, [](int, auto&) { return 1e38; }},
    {"LargeMiddleFirstOfItsBin", 20000, [](int i, auto&) { return i < 10000 ? 4.0
                                                                  : i % 50  ? 8.0
                                                                            : 1000.0; }},
    // The middle is 4, so the band 29.652: 29.6 lies below it and 29.9 beyond it in the band's own bin.
    {"LargeStraysOnlyInTheBandsBin", 20000,
     [](int i, auto&) { return i % 50    ? 4.0
                               : i % 100 ? 29.6
                                         : 29.9; }},
    {"LargeTooManyBeyondWithinTheBandsBin", 20000,
     [](int i, auto&) { return i % 100 ? i % 10 ? 4.0 : 29.9 : 300.0; }},
    {"SmallNoiseAtTheExactLimit", 3000, noiseAtTheExactLimit},
    {"LargeNoiseAtTheExactLimit", 30000, noiseAtTheExactLimit},
};

class NoiseBandRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(NoiseBandRule, GivesTheRulesBand) {
    const RuleCase& c = GetParam();
    std::mt19937_64 random(7);
    const MathVector place(812345.0, -456789.0, 623456.0);
    std::vector<double> residuals;
    _NoiseBandCut band;
    for (int i = 0; i < c.count; ++i) {
        residuals.push_back(c.draw(i, random));
        band.take(residuals.back(), place);
    }
    const float expected = bandByTheRule(residuals, 812345.0);
    const float cutoff = band.cutoff();
    EXPECT_EQ(cutoff, expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NoiseBandRule, ::testing::ValuesIn(kRuleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table takes both ways to the median: selection among all residuals and selection within a bin.
TEST(NoiseBandRuleTable, TakesBothWaysToTheMedian) {
    int selected = 0;
    int binned = 0;
    for (const RuleCase& c : kRuleCases)
        (std::size_t(c.count) < _NoiseBandCut::kBinnedFrom ? selected : binned) += 1;
    EXPECT_GE(selected, 3);
    EXPECT_GE(binned, 3);
}

// ---- every robust fit against truth, with strays within its threshold on one side of one end

// Pushes every `every`-th point of the first third of the points off the shape by `distance` along
// `outward` (of the point).
void pushStrays(ScanLines& scan, int every, double distance,
                const std::function<MathVector(const MathVector&)>& outward) {
    const std::size_t third = scan.pointCount() / 3;
    std::size_t i = 0;
    for (auto& line : scan.lines)
        for (MathVector& p : line) {
            if (i < third && i % std::size_t(every) == 0)
                p = p + distance * outward(p);
            ++i;
        }
}

double angleTo(const MathVector& a, const MathVector& b) {
    return std::acos(std::min(1.0, std::fabs(a.dot(b)) / (a.length() * b.length())));
}

struct FitCase {
    const char* name;
    std::function<double(bool strays)> error; // the fit's error against truth
    double tolerance;
};

void PrintTo(const FitCase& c, std::ostream* os) {
    *os << c.name;
}

const MathVector kUp = tilt(MathVector(0.0, 0.0, 1.0));

ScanLines platePatch(bool strays) {
    ScanLines scan = ZELM::fit_shapes::planePatch(kFarPoint, 40, 40, 250.0, {5.0, 0.0, 0, 0, 41});
    if (strays)
        pushStrays(scan, 40, 250.0, [](const MathVector&) { return kUp; });
    return scan;
}

double planeError(bool strays) {
    const auto set = makeFitSet(platePatch(strays));
    _GeoPlane<double> plane;
    MathStat<double> stat;
    _robustFitPlane(*set, plane, stat, 100, 500.0);
    return angleTo(plane.getNormal(), kUp);
}

double blocksError(bool strays) {
    const auto set = makeFitSet(platePatch(strays));
    _GeoPlane<double> plane;
    MathStat<double> stat;
    _robustFitPlaneByBlocks(*set, plane, stat, 100);
    return angleTo(plane.getNormal(), kUp);
}

double bandError(bool strays) {
    const auto set = makeFitSet(platePatch(strays));
    _GeoPlane<double> plane;
    MathStat<double> stat;
    _fitPlaneInBand(*set, _GeoPoint<double>(kFarPoint), 200.0 * kUp, kUp, 500.0, plane, stat);
    return angleTo(plane.getNormal(), kUp);
}

double lineError(bool strays) {
    ScanLines scan;
    scan.lines.push_back(ZELM::fit_shapes::straightLine(kFarPoint, 200, 50.0, {2.0, 0.0, 0, 0, 42}));
    if (strays)
        pushStrays(scan, 10, 60.0, [](const MathVector&) { return kUp; });
    const auto source = makeFitLine(scan.lines.front());
    _GeoLine<double> line;
    MathStat<double> stat;
    _robustFitLine(*source, line, stat, 100, 100.0);
    return angleTo(line.getDirection(), tilt(MathVector(1.0, 0.0, 0.0)));
}

double circleError(bool strays) {
    const MathVector centre(120.0, -80.0, 0.0);
    ScanLines scan;
    scan.lines.push_back(
        ZELM::fit_shapes::circleArc(centre, 5000.0, 300, 0.0, 2 * std::numbers::pi, {3.0, 0.0, 0, 0, 43}));
    if (strays)
        pushStrays(scan, 10, 200.0,
                   [&](const MathVector& p) { return (p - centre) / (p - centre).length(); });
    const auto source = makeFitLine(scan.lines.front());
    _GeoCircle<double> circle;
    MathStat<double> stat;
    _robustFitCircle(*source, circle, stat, 100, 500.0);
    return (circle.getCenter().getCoordinates() - centre).length();
}

double sphereError(bool strays) {
    const MathVector centre = kFarPoint;
    ScanLines scan =
        ZELM::fit_shapes::sphereCap(centre, 5000.0, std::numbers::pi / 6, 100.0, {5.0, 0.0, 0, 0, 44});
    if (strays)
        pushStrays(scan, 30, 350.0,
                   [&](const MathVector& p) { return (p - centre) / (p - centre).length(); });
    const auto set = makeFitSet(scan);
    _GeoSphere<double> sphere;
    MathStat<double> stat;
    _robustFit(*set, sphere, stat, 100, 500.0);
    return (sphere.getCenter().getCoordinates() - centre).length();
}

// Each tolerance is the error of the same fit without strays, measured once, and a margin well below
// what the strays did before the closing step.
const FitCase kFitCases[] = {
    {"Plane", planeError, 2e-4}, {"PlaneByBlocks", blocksError, 4e-4}, {"PlaneInBand", bandError, 2e-4},
    {"Line", lineError, 3e-4},   {"Circle", circleError, 2.0},         {"Sphere", sphereError, 5.0},
};

class RobustFitStrays : public ::testing::TestWithParam<FitCase> {};

TEST_P(RobustFitStrays, StraysWithinTheThresholdAreSetAside) {
    const FitCase& c = GetParam();
    EXPECT_LT(c.error(false), c.tolerance);
    EXPECT_LT(c.error(true), c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(Cases, RobustFitStrays, ::testing::ValuesIn(kFitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Exact points in the majority beside a noisy plate: the noise is the plate's, and no plate point is
// set aside.
TEST(RobustFitStraysDetails, ExactMajorityDoesNotCutANoisyPlate) {
    ScanLines scan = ZELM::fit_shapes::planePatch(kFarPoint, 40, 40, 250.0, {10.0, 0.0, 0, 0, 45});
    const ScanLines exact = ZELM::fit_shapes::planePatch(kFarPoint, 80, 80, 125.0, {});
    scan.lines.insert(scan.lines.end(), exact.lines.begin(), exact.lines.end());
    const auto set = makeFitSet(scan);
    _GeoPlane<double> plane;
    MathStat<double> stat;
    _robustFitPlane(*set, plane, stat, 100, 500.0, nullptr, _OutlierLevels::Leave);
    const std::vector<int> levels = ZELM::fit_shapes::levelsOf(*set);
    EXPECT_EQ(std::count(levels.begin(), levels.end(), 99), 0);
}

} // namespace
