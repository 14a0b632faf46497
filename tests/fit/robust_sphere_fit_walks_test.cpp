// The robust sphere fit against a plain step-by-step version of its algorithm, and its lane walks on every
// instruction set against the portable ones, bit for bit.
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
#include "fit/sphere_geometric_finish.h"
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

// The closing step as its rule states it: the selected points within the band show their noise about the
// converged sphere (1.4826 times the median |residual| of those not within 2^-40 of the largest coordinate,
// at least 10 of them); those beyond 5 times that, when they are at least one and at most one in 25 of the
// points, are set aside one level below the minimum, the others fill the statistics, and the sphere is
// fitted again to them.
void closeStepByStep(const _ScanSet<double>& set, _GeoSphere<double>& sphere, MathStat<double>& stat,
                     int minLevel, double band, _GeoPoint<double>& centre, double& radius) {
    std::vector<float> kept;
    double largestCoordinate = 0.0;
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (point.level >= minLevel && std::fabs(point.residual) <= band) {
            kept.push_back(float(std::fabs(radius - _distance(point.getPoint(), centre))));
            for (int axis = 0; axis < 3; ++axis)
                largestCoordinate = std::max(largestCoordinate, std::fabs(point.getPoint()[axis]));
        }
    });
    std::vector<float> noisy;
    for (const float r : kept)
        if (r > float(std::ldexp(largestCoordinate, -40)))
            noisy.push_back(r);
    if (kept.size() < 10 || noisy.size() < 10)
        return;
    std::sort(noisy.begin(), noisy.end());
    const float cutoff = float(5.0 * 1.4826 * double(noisy[noisy.size() / 2]));
    const auto beyond = std::count_if(kept.begin(), kept.end(), [&](float r) { return r > cutoff; });
    if (beyond == 0 || std::size_t(beyond) * 25 > kept.size())
        return;
    unsigned n = 0;
    double sum = 0, sumAbs = 0, sumSquares = 0, maxAbs = 0;
    double minD = std::numeric_limits<double>::infinity(), maxD = -minD;
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (point.level < minLevel || !(std::fabs(point.residual) <= band))
            return;
        const double d = _distance(point.getPoint(), centre);
        point.residual = float(radius - d);
        const double r = point.residual;
        if (std::fabs(r) > cutoff) {
            point.level = minLevel - 1;
            return;
        }
        ++n;
        sum += r;
        sumAbs += std::fabs(r);
        sumSquares += r * r;
        minD = std::min(minD, d);
        maxD = std::max(maxD, d);
        maxAbs = std::max(maxAbs, std::fabs(r));
    });
    _fillFitStat(stat, n, radius, maxD, minD, sumAbs / n, _oneSigmaError(sumSquares, n, sum / n), maxAbs);
    const MathVector reference = centre.getCoordinates();
    ASSERT_EQ(_fitSphereAbout(set, cutoff, minLevel, reference, centre, radius), 0);
    sphere.setCenter(centre);
    sphere.setRadius(radius);
}

// The finish: the points the last algebraic sphere was fitted to (level at least the minimum, within the
// band) summed again, the start made from those sums, then the steps.
// How the finish ended: the unbiased start moved the sphere within a tenth of the noise and was taken as
// it stood, the steps moved it on, or no step could be made and the algebraic sphere stands.
enum class FinishWay { Settled, Stepped, Unmoved };

FinishWay finishStepByStep(const _ScanSet<double>& set, _GeoSphere<double>& sphere, MathStat<double>& stat,
                           int minLevel, double band, const _GeoPoint<double>& centre, double radius) {
    SphereFitSums sums(centre.getCoordinates());
    _forEachFitPoint(set, [&](const _FeatScanPoint<double>& point) {
        if (point.level >= minLevel && std::fabs(point.residual) <= band) {
            const MathVector& p = _coordinates(point);
            sums.add(p.x, p.y, p.z);
        }
    });
    const double sigma = stat.getOneSigmaError();
    MathVector finished = centre.getCoordinates();
    double unbiasedRadius = radius;
    _unbiasAlgebraicSphere(sums, sigma * sigma, finished, unbiasedRadius);
    const MathVector move = finished - centre.getCoordinates();
    const bool settled = std::abs(move.x) <= 0.1 * sigma && std::abs(move.y) <= 0.1 * sigma &&
                         std::abs(move.z) <= 0.1 * sigma && std::abs(unbiasedRadius - radius) <= 0.1 * sigma;
    radius = unbiasedRadius;
    const bool stepped =
        !settled && _finishSphereGeometrically(set, minLevel, band, 0.01 * sigma, finished, radius);
    if (!settled && !stepped)
        return FinishWay::Unmoved;
    sphere.setCenter(_GeoPoint<double>(finished));
    sphere.setRadius(radius);
    stat.setMeanValue(radius);
    return settled ? FinishWay::Settled : FinishWay::Stepped;
}

// The fit step by step as the algorithm states it, with one walk per step and the library's own
// least-squares sphere, geometric finish and volume labelling: the fused walks must give exactly the same
// results.
// `way`, when given, tells how the finish ended.
void stepByStepFit(const _ScanSet<double>& set, _GeoSphere<double>& sphere, MathStat<double>& stat,
                   int minLevel, double x, FinishWay* way = nullptr) {
    const FeatAlgorithmParameters& parameters = *FeatAlgorithmParameters::instance();
    _GeoPoint<double> centre;
    double radius = 0.0;
    double band = x;
    _GeoPoint<double> previous;
    for (int k = 0; k < parameters.getMaxSphereFitIterations(); ++k) {
        unsigned n = 0;
        double sum = 0, sumAbs = 0, sumSquares = 0, maxAbs = 0;
        double minD = std::numeric_limits<double>::infinity(), maxD = -minD;
        _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
            if (point.level < minLevel) {
                return;
            }
            if (k == 0) {
                point.residual = 0.0f;
                return;
            }
            const double d = _distance(point.getPoint(), centre);
            point.residual = float(radius - d);
            const double r = point.residual;
            if (std::fabs(r) <= band) {
                ++n;
                sum += r;
                sumAbs += std::fabs(r);
                sumSquares += r * r;
                minD = std::min(minD, d);
                maxD = std::max(maxD, d);
                maxAbs = std::max(maxAbs, std::fabs(r));
            }
        });
        if (k >= 1 && n >= 2) {
            _fillFitStat(stat, n, radius, maxD, minD, sumAbs / n, _oneSigmaError(sumSquares, n, sum / n),
                         maxAbs);
        }
        band = 2.0 * stat.getOneSigmaError() >= x ? 2.0 * stat.getOneSigmaError() : x;
        // The first fit about the set's first point, every later one about the centre before it.
        const MathVector reference = k == 0 ? _sphereFitReference(set) : centre.getCoordinates();
        const int solved = _fitSphereAbout(set, band, minLevel, reference, centre, radius);
        sphere.setCenter(centre);
        sphere.setRadius(radius);
        ASSERT_EQ(solved, 0);
        if (k > 0 && _distance(centre, previous) <= parameters.getSphereCenterConvergeTol()) {
            closeStepByStep(set, sphere, stat, minLevel, band, centre, radius);
            const FinishWay ended = finishStepByStep(set, sphere, stat, minLevel, band, centre, radius);
            if (way != nullptr)
                *way = ended;
            return;
        }
        const double inner = std::max(0.0, radius - band);
        _labelPointsInVolume(set, _GeoSphereVol<double>(_GeoSphere<double>(centre, radius + band)), false, 0,
                             100, 0, false);
        _labelPointsInVolume(set, _GeoSphereVol<double>(_GeoSphere<double>(centre, inner)), true, 1, 100, 1,
                             false);
        previous = centre;
    }
}

// What a step case does to the scan before both fits: lines of every length around the walks' lane
// count, lines without points, points the fit must keep its hands off, points at no finite place.
enum class Alteration { None, ShortAndEmptyLines, MixedLevels, NonFinitePoints };

struct StepCase {
    const char* name;
    MathVector centre;
    Noise noise;
    double threshold;
    double startingSigma; // OneSigmaError of the statistics handed in
    int minLevel;
    Alteration alteration;
};

void PrintTo(const StepCase& c, std::ostream* os) {
    *os << c.name;
}

const StepCase kStepCases[] = {
    {"ScannerCap", kFarCentre, {10.0, 0.02, 1000.0, 3000.0, 13}, 500.0, 0.0, 100, Alteration::None},
    {"VeryNoisyCap", kFarCentre, {300.0, 0.02, 1000.0, 3000.0, 14}, 500.0, 0.0, 100, Alteration::None},
    {"NarrowThreshold", kFarCentre, {10.0, 0.0, 0, 0, 15}, 25.0, 0.0, 100, Alteration::None},
    // Twice the sigma handed in exceeds the threshold: the shell holds residuals beyond the threshold
    // that the next band takes, which the walk's own sums leave out.
    {"WideStartingBand", kFarCentre, {10.0, 0.05, 1000.0, 3000.0, 16}, 500.0, 1500.0, 100, Alteration::None},
    {"CapAtTheOrigin",
     MathVector(-3.0, 7.0, 1.0),
     {10.0, 0.02, 1000.0, 3000.0, 17},
     500.0,
     0.0,
     100,
     Alteration::None},
    // Strays within the threshold: the closing step sets them aside and fits once more.
    {"NearSurfaceStrays", kFarCentre, {10.0, 0.01, 100.0, 400.0, 23}, 500.0, 0.0, 100, Alteration::None},
    {"LowestLevelSelects", kFarCentre, {10.0, 0.02, 1000.0, 3000.0, 18}, 500.0, 0.0, 1, Alteration::None},
    {"ShortAndEmptyLines",
     kFarCentre,
     {10.0, 0.02, 1000.0, 3000.0, 19},
     500.0,
     0.0,
     100,
     Alteration::ShortAndEmptyLines},
    {"MixedLevels", kFarCentre, {10.0, 0.02, 1000.0, 3000.0, 20}, 500.0, 0.0, 100, Alteration::MixedLevels},
    {"NonFinitePoints",
     kFarCentre,
     {10.0, 0.02, 1000.0, 3000.0, 22},
     500.0,
     0.0,
     100,
     Alteration::NonFinitePoints},
};

// The scan of a case: line i of the altered scans is cut to i mod 19 points (every third one to none),
// so every remainder of the lane count occurs.
ScanLines stepScan(const StepCase& c) {
    ScanLines scan = ZELM::fit_shapes::sphereCap(c.centre, kBallRadius, 60 * kDegree, 250.0, c.noise);
    if (c.alteration == Alteration::ShortAndEmptyLines) {
        for (std::size_t i = 0; i < scan.lines.size(); i += 2) {
            const std::size_t keep = i % 3 == 0 ? 0 : std::min(scan.lines[i].size(), i % 19);
            scan.lines[i].resize(keep);
            scan.outlier[i].resize(keep);
        }
    }
    return scan;
}

// Levels below the minimum (negative ones the shell never relabels) and points at no finite place,
// which the shell labels 0, at fixed places of the set.
void alter(const StepCase& c, const _ScanSet<double>& set) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const int mixedLevels[] = {-3, 0, 1, 50};
    std::size_t i = 0;
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        ++i;
        if (c.alteration == Alteration::MixedLevels && i % 5 == 0) {
            point.level = mixedLevels[(i / 5) % 4];
        }
        if (c.alteration == Alteration::NonFinitePoints && i % 11 == 0) {
            const MathVector p = _coordinates(point);
            const MathVector moved[] = {{nan, p.y, p.z}, {p.x, inf, p.z}, {p.x, p.y, -inf}, {nan, nan, nan}};
            _setCoordinates(point, moved[(i / 11) % 4]);
            point.level = 1; // taken from the second iteration on, when the shell labels it
        }
    });
}

// Sums in another order than the step-by-step walk's: equal within 1e-9 relative.
void expectClose(double a, double b) {
    EXPECT_LE(std::fabs(a - b), 1e-9 * std::max(std::fabs(a), std::fabs(b))) << a << " against " << b;
}

// A residual is the radius less the distance from the centre, both of which agree within 1e-9 relative:
// the float residuals agree within that of the radius and their own rounding (a few in a thousand do
// not round alike).
void expectResidualsClose(const std::vector<float>& a, const std::vector<float>& b, double radius) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const float larger = std::max(std::fabs(a[i]), std::fabs(b[i]));
        const double rounding = std::nextafter(larger, std::numeric_limits<float>::infinity()) - larger;
        EXPECT_LE(std::fabs(double(a[i]) - double(b[i])), 1e-9 * radius + rounding)
            << "point " << i << ": " << a[i] << " against " << b[i];
    }
}

class RobustSphereFitSteps : public ::testing::TestWithParam<StepCase> {};

// The shell walks a machine may take: the lane walks of each instruction set and the sequential walks.
struct Walks {
    const char* name;
    const ShellLaneWalks* walks;
    bool present;
};

std::vector<Walks> everyWalks() {
    return {
        {"portable lanes", &kPortableShellLaneWalks, true},
        {"sequential", &kSequentialShellWalks, true},
        {"AVX-512", &kAvx512ShellLaneWalks,
         __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq")},
        {"AVX2", &kAvx2ShellLaneWalks, __builtin_cpu_supports("avx2") != 0},
    };
}

// Levels and the sample size are exactly the step-by-step ones; centre, radius and the statistics, which
// come from sums taken in another order, agree within 1e-9 relative, and so do the residuals. So for
// every set of walks.
TEST_P(RobustSphereFitSteps, FusedWalksGiveTheStepByStepResult) {
    const StepCase& c = GetParam();
    const ScanLines scan = stepScan(c);
    const MathStat<double> start(1, 0.0, 0.0, 0.0, 0.0, c.startingSigma, 0.0);
    const auto stepped = makeFitSet(scan);
    alter(c, *stepped);
    _GeoSphere<double> b;
    MathStat<double> statB = start;
    stepByStepFit(*stepped, b, statB, c.minLevel, c.threshold);
    if (std::string(c.name) == "NearSurfaceStrays") {
        const std::vector<int> levels = ZELM::fit_shapes::levelsOf(*stepped);
        EXPECT_GT(std::count(levels.begin(), levels.end(), c.minLevel - 1), 0) << "no stray set aside";
    }
    for (const Walks& w : everyWalks()) {
        if (!w.present) {
            continue;
        }
        SCOPED_TRACE(w.name);
        const auto fused = makeFitSet(scan);
        alter(c, *fused);
        _GeoSphere<double> a;
        MathStat<double> statA = start;
        forceShellLaneWalks(w.walks);
        _robustFit(*fused, a, statA, c.minLevel, c.threshold);
        forceShellLaneWalks(nullptr);
        for (int axis = 0; axis < 3; ++axis) {
            expectClose(a.getCenter()[axis], b.getCenter()[axis]);
        }
        expectClose(a.getRadius(), b.getRadius());
        EXPECT_EQ(statA.getSampleSize(), statB.getSampleSize());
        expectClose(statA.getMeanValue(), statB.getMeanValue());
        expectClose(statA.getMaxValue(), statB.getMaxValue());
        expectClose(statA.getMinValue(), statB.getMinValue());
        expectClose(statA.getAverageError(), statB.getAverageError());
        expectClose(statA.getOneSigmaError(), statB.getOneSigmaError());
        expectClose(statA.getMaxError(), statB.getMaxError());
        EXPECT_EQ(ZELM::fit_shapes::levelsOf(*fused), ZELM::fit_shapes::levelsOf(*stepped));
        expectResidualsClose(ZELM::fit_shapes::residualsOf(*fused), ZELM::fit_shapes::residualsOf(*stepped),
                             b.getRadius());
    }
}

// The lane walks of every instruction set this machine has give the same bits as the portable lane walks,
// which a vector walk takes for a line it cannot read in vectors.
TEST_P(RobustSphereFitSteps, EveryInstructionSetGivesTheSameBits) {
    const StepCase& c = GetParam();
    const ScanLines scan = stepScan(c);
    const auto fitWith = [&](const ShellLaneWalks& walks, _GeoSphere<double>& sphere,
                             MathStat<double>& stat) {
        const auto set = makeFitSet(scan);
        alter(c, *set);
        stat = MathStat<double>(1, 0.0, 0.0, 0.0, 0.0, c.startingSigma, 0.0);
        forceShellLaneWalks(&walks);
        _robustFit(*set, sphere, stat, c.minLevel, c.threshold);
        forceShellLaneWalks(nullptr);
        return std::make_pair(ZELM::fit_shapes::levelsOf(*set), ZELM::fit_shapes::residualsOf(*set));
    };
    _GeoSphere<double> b;
    MathStat<double> statB;
    const auto portable = fitWith(kPortableShellLaneWalks, b, statB);
    for (const Walks& w : everyWalks()) {
        if (!w.present || w.walks == &kSequentialShellWalks) {
            continue;
        }
        SCOPED_TRACE(w.name);
        _GeoSphere<double> a;
        MathStat<double> statA;
        const auto wide = fitWith(*w.walks, a, statA);
        EXPECT_EQ(a.getCenter().getCoordinates(), b.getCenter().getCoordinates());
        EXPECT_EQ(a.getRadius(), b.getRadius());
        EXPECT_EQ(statA.getSampleSize(), statB.getSampleSize());
        EXPECT_EQ(statA.getMeanValue(), statB.getMeanValue());
        EXPECT_EQ(statA.getMaxValue(), statB.getMaxValue());
        EXPECT_EQ(statA.getMinValue(), statB.getMinValue());
        EXPECT_EQ(statA.getAverageError(), statB.getAverageError());
        EXPECT_EQ(statA.getOneSigmaError(), statB.getOneSigmaError());
        EXPECT_EQ(statA.getMaxError(), statB.getMaxError());
        EXPECT_EQ(wide.first, portable.first);
        EXPECT_EQ(wide.second, portable.second);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RobustSphereFitSteps, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table takes both ways through the finish's fast path: the unbiased start taken as it stands, and
// the steps after it.
TEST(RobustSphereFitDetails, StepCasesTakeBothWaysThroughTheFinish) {
    int settled = 0;
    int stepped = 0;
    for (const StepCase& c : kStepCases) {
        const ScanLines scan = stepScan(c);
        const auto set = makeFitSet(scan);
        alter(c, *set);
        _GeoSphere<double> sphere;
        MathStat<double> stat(1, 0.0, 0.0, 0.0, 0.0, c.startingSigma, 0.0);
        FinishWay way = FinishWay::Unmoved;
        stepByStepFit(*set, sphere, stat, c.minLevel, c.threshold, &way);
        settled += way == FinishWay::Settled;
        stepped += way == FinishWay::Stepped;
    }
    EXPECT_GE(settled, 1);
    EXPECT_GE(stepped, 1);
}

// A point as the walks read it, in two layouts: the tag right after the coordinates, which the vector walks
// read in vectors, and the tag before them, for which they take the portable walks.
struct LanePoint {
    unsigned char bytes[48];
};

struct LaneLayout {
    const char* name;
    std::ptrdiff_t coordinates, tag;
};

constexpr LaneLayout kLaneLayouts[] = {{"tag after the coordinates", 8, 32}, {"tag before them", 16, 0}};

// Points about a sphere of radius 100 at (1, 2, 3): inside, on and beyond the shell, some far off along x
// or y, some at no finite place, with levels below, at and above the minimum (negative ones included) and
// residuals zero or not.
std::vector<LanePoint> lanePoints(const LaneLayout& layout, std::size_t count) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const double radii[] = {100.0, 100.5, 99.2, 40.0, 180.0, 100.0 + 1e-7};
    const int levels[] = {100, 1, -3, 0, 100, 50, 100};
    const float residuals[] = {0.0f, 0.25f, -3.5f, 0.0f, 1e-3f};
    std::vector<LanePoint> points(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double angle = 0.37 * double(i);
        const double r = radii[i % 6];
        double c[3] = {1.0 + r * std::cos(angle) * 0.6, 2.0 + r * std::sin(angle) * 0.6, 3.0 + r * 0.8};
        if (i % 13 == 5) {
            c[i % 3] = i % 2 ? nan : -inf;
        }
        if (i % 17 == 3 || i % 17 == 10) {
            c[i % 17 == 3 ? 0 : 1] = (i % 2 ? -1.0 : 1.0) * (2.0e4 + double(i)); // the largest: x, then y
        }
        const float residual = residuals[i % 5];
        const int level = levels[i % 7];
        std::uint64_t tag = std::uint64_t(std::int64_t(level)) << 32;
        std::uint32_t bits;
        std::memcpy(&bits, &residual, sizeof(bits));
        tag |= bits;
        std::memcpy(points[i].bytes + layout.coordinates, c, sizeof(c));
        std::memcpy(points[i].bytes + layout.tag, &tag, sizeof(tag));
    }
    return points;
}

// The outcome of every walk over one line, taken one after the other on the same points: the counts,
// the sums and statistics, the kept points' residuals and largest coordinates, and the points' bytes.
struct LineWalked {
    std::vector<std::uint64_t> counts;
    std::vector<double> values;
    std::vector<unsigned char> points;
};

void append(LineWalked& walked, const ShellLineSums& s) {
    walked.counts.push_back(s.n);
    walked.values.insert(walked.values.end(),
                         {s.x, s.y, s.z, s.xx, s.xy, s.xz, s.yy, s.yz, s.zz, s.sx, s.sy, s.sz, s.s});
}

void append(LineWalked& walked, const ShellLineStatistics& s) {
    walked.counts.push_back(s.count);
    walked.values.insert(walked.values.end(), {s.sum, s.sumAbs, s.sumSquares, s.minDistance, s.maxDistance,
                                               s.maxAbs, s.smallestBeyond});
}

// A keeping walk's residuals (as doubles, which they convert to exactly), count and largest coordinate.
void keep(LineWalked& walked, const ShellLaneWalks& walks, const ShellLanePoints& line,
          const ShellKeep& keep) {
    std::vector<float> residuals(line.count + kShellLanes);
    ShellLineKept kept;
    walks.keepLine(line, keep, residuals.data(), kept);
    walked.counts.push_back(kept.count);
    walked.values.insert(walked.values.end(), residuals.begin(),
                         residuals.begin() + std::ptrdiff_t(kept.count));
    walked.values.push_back(kept.largestCoordinate);
}

// The same bits, or both NaN: a sum over a point at no finite place is NaN, whose sign and payload
// depend on the instructions.
void expectSameValues(const std::vector<double>& a, const std::vector<double>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::isnan(a[i]) || std::isnan(b[i])) {
            EXPECT_TRUE(std::isnan(a[i]) && std::isnan(b[i]))
                << "value " << i << ": " << a[i] << " against " << b[i];
        } else {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a[i]), std::bit_cast<std::uint64_t>(b[i]))
                << "value " << i << ": " << a[i] << " against " << b[i];
        }
    }
}

LineWalked walkLine(const ShellLaneWalks& walks, const LaneLayout& layout, std::size_t count) {
    std::vector<LanePoint> points = lanePoints(layout, count);
    std::vector<const void*> pointers;
    for (const LanePoint& p : points) {
        pointers.push_back(&p);
    }
    const ShellLanePoints line{pointers.data(), count, layout.coordinates, layout.tag};
    LineWalked walked;
    // Negative levels kept too: points at no finite place then among the kept ones.
    keep(walked, walks, line, {{1.0, 2.0, 3.0}, 100.0, 2.0, -5});
    for (const ShellSumSelection selection :
         {ShellSumSelection::Every, ShellSumSelection::WithinBand, ShellSumSelection::ZeroingResiduals}) {
        ShellLineSums sums;
        walks.sumLine(line, {selection, 1, 2.0, {1.5, 2.5, 90.0}}, sums);
        append(walked, sums);
    }
    const ShellMeasure shell{{1.0, 2.0, 3.0}, 100.0, 1.0, 0.5, 99.0, 101.0, 100};
    walks.labelLine(line, shell);
    ShellLineSums sums;
    ShellLineStatistics statistics;
    walks.measureLine(line, shell, sums, statistics);
    append(walked, sums);
    append(walked, statistics);
    keep(walked, walks, line, {{1.5, 2.0, 2.5}, 99.5, 0.75, 100});
    for (const LanePoint& p : points) {
        walked.points.insert(walked.points.end(), std::begin(p.bytes), std::end(p.bytes));
    }
    return walked;
}

// Every line length mod 8 (and none), both layouts: the lane walks of each instruction set give the
// portable lane walks' sums, statistics, kept residuals and tags bit for bit.
TEST(RobustSphereFitDetails, LaneWalksOfEveryLineGiveThePortableBits) {
    for (const LaneLayout& layout : kLaneLayouts) {
        for (std::size_t count = 0; count < 28; ++count) {
            const LineWalked portable = walkLine(kPortableShellLaneWalks, layout, count);
            for (const Walks& w : everyWalks()) {
                if (!w.present || w.walks == &kSequentialShellWalks) {
                    continue;
                }
                SCOPED_TRACE(std::string(w.name) + ", " + layout.name + ", " + std::to_string(count) +
                             " points");
                const LineWalked wide = walkLine(*w.walks, layout, count);
                EXPECT_EQ(wide.counts, portable.counts);
                expectSameValues(wide.values, portable.values);
                EXPECT_EQ(wide.points, portable.points);
            }
        }
    }
}

} // namespace
