// Robust sphere and plane fits, and the whole sphere extraction, against the cost of one plain least-squares
// sphere pass over the same scan data (normal equations accumulated over every point, then solved), measured
// in the same run.
//
// The sphere data is a ball of radius 12.7 mm far from the origin, its cap up to 60 degrees from the
// pole sampled by parallel scan lines, with 10 um Gaussian noise and 1% outliers 1-3 mm off the surface.

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <numbers>
#include <random>
#include <vector>

#include "core/scan_frame.h"
#include "core/scan_surface.h"
#include "feature/feat_sphere.h"
#include "fit/feat_scan_point.h"
#include "fit/invert_matrix.h"
#include "fit/noise_band_cut.h"
#include "fit/plane_fit_by_blocks.h"
#include "fit/plane_fit_in_band.h"
#include "fit/robust_fit.h"
#include "fit/robust_plane_fit.h"
#include "fit/sphere_shell_lanes.h"
#include "tests/fit/fit_shapes.h"

using namespace ZELM;

namespace {

const MathVector kCentre(20000.0, -15000.0, 300000.0);
constexpr double kBallRadius = 12700.0;
constexpr double kCapAngle = 60.0 * std::numbers::pi / 180.0;
const fit_shapes::Noise kScannerNoise{10.0, 0.01, 1000.0, 3000.0, 42};

// Line and point spacing that puts about `points` points on the cap.
double capSpacing(double points) {
    const double reach = kBallRadius * std::sin(kCapAngle);
    return std::sqrt(std::numbers::pi * reach * reach / points);
}

// Each timed fit is paired with a yardstick pass right after it, so both see the same machine load;
// yardstick_passes is the ratio of their summed times.

// One plain least-squares sphere pass: the algebraic normal equations over every point, then solved.
MathVector leastSquaresSpherePass(const _ScanSet<double>& set, double& radius) {
    double s[14] = {};
    for (const _ScanSurface<double>* surface : set.surfaces) {
        for (const _ScanFrame<double>* frame : surface->frames) {
            if (!frame->hasScanLine()) {
                continue;
            }
            for (const _ScanPoint<double>* point : frame->getScanLine()->points) {
                const MathVector& p = point->position().getCoordinates();
                const double q = -(p.x * p.x + p.y * p.y + p.z * p.z);
                s[0] += 1.0;
                s[1] += p.x;
                s[2] += p.y;
                s[3] += p.z;
                s[4] += p.x * p.x;
                s[5] += p.x * p.y;
                s[6] += p.x * p.z;
                s[7] += p.y * p.y;
                s[8] += p.y * p.z;
                s[9] += p.z * p.z;
                s[10] += q * p.x;
                s[11] += q * p.y;
                s[12] += q * p.z;
                s[13] += q;
            }
        }
    }
    const double a[4][4] = {{s[4], s[5], s[6], s[1]},
                            {s[5], s[7], s[8], s[2]},
                            {s[6], s[8], s[9], s[3]},
                            {s[1], s[2], s[3], s[0]}};
    double inverse[4][4];
    _invertMatrix(4, a, inverse);
    double c[4];
    for (int r = 0; r < 4; ++r) {
        c[r] = inverse[r][0] * s[10] + inverse[r][1] * s[11] + inverse[r][2] * s[12] + inverse[r][3] * s[13];
    }
    const MathVector centre(-0.5 * c[0], -0.5 * c[1], -0.5 * c[2]);
    radius = std::sqrt(centre.dot(centre) - c[3]);
    return centre;
}

// Fit points of a set, to put every level back to 100 between timed calls.
std::vector<_FeatScanPoint<double>*> fitPointsOf(const _ScanSet<double>& set) {
    std::vector<_FeatScanPoint<double>*> points;
    for (const _ScanSurface<double>* surface : set.surfaces) {
        for (const _ScanFrame<double>* frame : surface->frames) {
            for (_ScanPoint<double>* point : frame->getScanLine()->points) {
                points.push_back(dynamic_cast<_FeatScanPoint<double>*>(point));
            }
        }
    }
    return points;
}

void resetPoints(const std::vector<_FeatScanPoint<double>*>& points) {
    for (_FeatScanPoint<double>* point : points) {
        point->level = 100;
        point->residual = 0.0f;
    }
}

// The thread's own processor time: the machines these run on are shared, and a pair of wall-clock
// times would also measure whoever else ran in between.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + 1e-9 * double(now.tv_nsec);
}

template <class Fn> double secondsOf(Fn&& fn) {
    const double start = threadSeconds();
    fn();
    return threadSeconds() - start;
}

double yardstickSeconds(const _ScanSet<double>& set) {
    return secondsOf([&] {
        double radius = 0.0;
        benchmark::DoNotOptimize(leastSquaresSpherePass(set, radius));
        benchmark::DoNotOptimize(radius);
    });
}

void reportPerPoint(benchmark::State& state, double points) {
    state.counters["points"] = points;
    state.counters["ns_per_point"] = benchmark::Counter(
        points * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LeastSquaresSpherePass(benchmark::State& state) {
    const auto scan = fit_shapes::sphereCap(kCentre, kBallRadius, kCapAngle,
                                            capSpacing(double(state.range(0))), kScannerNoise);
    const auto set = fit_shapes::makeFitSet(scan);
    for (auto _ : state) {
        double radius = 0.0;
        benchmark::DoNotOptimize(leastSquaresSpherePass(*set, radius));
        benchmark::DoNotOptimize(radius);
    }
    reportPerPoint(state, double(scan.pointCount()));
}

void BM_RobustSphereFit(benchmark::State& state) {
    const auto scan = fit_shapes::sphereCap(kCentre, kBallRadius, kCapAngle,
                                            capSpacing(double(state.range(0))), kScannerNoise);
    const auto set = fit_shapes::makeFitSet(scan);
    const auto points = fitPointsOf(*set);
    _GeoSphere<double> sphere;
    double total = 0.0;
    double yardstick = 0.0;
    for (auto _ : state) {
        resetPoints(points);
        MathStat<double> stat;
        const double seconds = secondsOf([&] { _robustFit(*set, sphere, stat, 100, 0.0); });
        state.SetIterationTime(seconds);
        total += seconds;
        yardstick += yardstickSeconds(*set);
    }
    reportPerPoint(state, double(scan.pointCount()));
    state.counters["yardstick_passes"] = total / yardstick;
    state.counters["centre_err_um"] = (sphere.getCenter().getCoordinates() - kCentre).length();
    state.counters["radius_err_um"] = std::fabs(sphere.getRadius() - kBallRadius);
}

// The robust sphere fit with the portable lane walks, which a vector walk takes for a line it cannot read
// in vectors.
void BM_RobustSphereFitPortableWalks(benchmark::State& state) {
    forceShellLaneWalks(&kPortableShellLaneWalks);
    BM_RobustSphereFit(state);
    forceShellLaneWalks(nullptr);
}

// The robust sphere fit with the sequential walks, which machines without the vector instructions take.
void BM_RobustSphereFitSequentialWalks(benchmark::State& state) {
    forceShellLaneWalks(&kSequentialShellWalks);
    BM_RobustSphereFit(state);
    forceShellLaneWalks(nullptr);
}

// The robust sphere fit with the AVX2 lane walks, which machines with AVX2 but not AVX-512 take.
void BM_RobustSphereFitAvx2Walks(benchmark::State& state) {
    forceShellLaneWalks(&kAvx2ShellLaneWalks);
    BM_RobustSphereFit(state);
    forceShellLaneWalks(nullptr);
}

// The cap as a scanner delivers it: plain scan points.
std::unique_ptr<_ScanSet<double>> plainSet(const fit_shapes::ScanLines& scan) {
    auto surface = std::make_unique<_ScanSurface<double>>(unsigned(scan.lines.size()));
    for (const auto& points : scan.lines) {
        auto line = std::make_unique<_ScanLine<double>>(0u);
        for (const MathVector& p : points)
            line->points.push_back(new _ScanPoint<double>(p.x, p.y, p.z));
        auto frame = std::make_unique<_ScanFrame<double>>();
        frame->setScanLine(line.release());
        surface->addFrame(frame.release());
    }
    surface->complete = 1;
    auto set = std::make_unique<_ScanSet<double>>(0);
    set->surfaces.push_back(surface.release());
    return set;
}

// Copy into fit points, robust fit, release of the copy and the result record, all points taking part
// (second argument 1); beside it (0) the same steps one after the other: the extractors' plain copy,
// then the fit with its own first walk.
void BM_SphereExtraction(benchmark::State& state) {
    const auto scan = fit_shapes::sphereCap(kCentre, kBallRadius, kCapAngle,
                                            capSpacing(double(state.range(0))), kScannerNoise);
    const auto set = plainSet(scan);
    double total = 0.0;
    double yardstick = 0.0;
    double radius = 0.0;
    for (auto _ : state) {
        const double seconds =
            state.range(1) ? secondsOf([&] {
                _FeatSphere<double> nominal;
                const auto result = nominal.extract(*set);
                radius = static_cast<const _FeatSphere<double>&>(*result).getRadius();
            })
                           : secondsOf([&] {
                                 std::unique_ptr<_ScanSet<double>> copy(_makeFeatScanSet(*set, 100));
                                 _GeoSphere<double> sphere;
                                 MathStat<double> stat;
                                 _robustFit(*copy, sphere, stat, 1, 500.0);
                                 radius = sphere.getRadius();
                             });
        state.SetIterationTime(seconds);
        total += seconds;
        yardstick += yardstickSeconds(*set);
    }
    reportPerPoint(state, double(scan.pointCount()));
    state.counters["yardstick_passes"] = total / yardstick;
    state.counters["radius_err_um"] = std::fabs(radius - kBallRadius);
    state.SetLabel(state.range(1) ? "extract" : "copy, then fit");
}

// The whole extraction with the AVX2 lane walks.
void BM_SphereExtractionAvx2Walks(benchmark::State& state) {
    forceShellLaneWalks(&kAvx2ShellLaneWalks);
    BM_SphereExtraction(state);
    forceShellLaneWalks(nullptr);
}

// The plane fits over a patch of about a million points: the robust one, by blocks (the steadiest
// block's plane widened into a band), and in a band about a point of the patch.
template <class Fit> void planeFitOverPatch(benchmark::State& state, Fit&& fit) {
    const int side = int(std::lround(std::sqrt(double(state.range(0)))));
    const auto scan = fit_shapes::planePatch(kCentre, side, side, 20.0, kScannerNoise);
    const auto set = fit_shapes::makeFitSet(scan);
    const auto points = fitPointsOf(*set);
    _GeoPlane<double> plane;
    double total = 0.0;
    double yardstick = 0.0;
    for (auto _ : state) {
        resetPoints(points);
        MathStat<double> stat;
        const double seconds = secondsOf([&] { fit(*set, plane, stat); });
        state.SetIterationTime(seconds);
        total += seconds;
        yardstick += yardstickSeconds(*set);
    }
    reportPerPoint(state, double(scan.pointCount()));
    state.counters["yardstick_passes"] = total / yardstick;
}

void BM_RobustPlaneFit(benchmark::State& state) {
    planeFitOverPatch(state, [](_ScanSet<double>& set, _GeoPlane<double>& plane, MathStat<double>& stat) {
        _robustFitPlane(set, plane, stat, 100, 0.0);
    });
}

void BM_RobustPlaneFitByBlocks(benchmark::State& state) {
    planeFitOverPatch(state, [](_ScanSet<double>& set, _GeoPlane<double>& plane, MathStat<double>& stat) {
        _robustFitPlaneByBlocks(set, plane, stat, 100);
    });
}

// A strip across the patch's centre, half as wide as the patch, set back 0.1 mm along it.
void BM_PlaneFitInBand(benchmark::State& state) {
    const MathVector across = fit_shapes::tilt(MathVector(1.0, 0.0, 0.0));
    const MathVector normal = fit_shapes::tilt(MathVector(0.0, 0.0, 1.0));
    const double halfWidth = 5.0 * std::sqrt(double(state.range(0)));
    planeFitOverPatch(state, [&](_ScanSet<double>& set, _GeoPlane<double>& plane, MathStat<double>& stat) {
        _fitPlaneInBand(set, _GeoPoint<double>(kCentre), 100.0 * across, normal, halfWidth, plane, stat);
    });
}

// The noise band of a converged fit over a million residuals: 10 um Gaussian noise, 0.2% strays.
void BM_NoiseBandCutoff(benchmark::State& state) {
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0.0, 10.0);
    std::uniform_real_distribution<double> stray(100.0, 1000.0);
    std::vector<float> residuals;
    for (long i = 0; i < state.range(0); ++i)
        residuals.push_back(float(i % 500 == 0 ? stray(random) : noise(random)));
    _NoiseBandCut band(residuals.size());
    for (auto _ : state) {
        state.PauseTiming();
        band.clear();
        for (const float r : residuals)
            band.take(r, kCentre);
        state.ResumeTiming();
        benchmark::DoNotOptimize(band.cutoff());
    }
}

// The robust fit with the stack moved down by the argument's bytes first: how long the fit takes has
// been seen to depend on where in its page the stack lies (a process starts with its stack at a random
// place in a page), so a change to the fit is to be judged over the whole range.
__attribute__((noinline)) double fitBelowPadding(const _ScanSet<double>& set, _GeoSphere<double>& sphere,
                                                 long padding) {
    void* pad = __builtin_alloca(padding);
    benchmark::DoNotOptimize(pad);
    MathStat<double> stat;
    return secondsOf([&] { _robustFit(set, sphere, stat, 100, 0.0); });
}

void BM_RobustSphereFitByStackPlace(benchmark::State& state) {
    const auto scan =
        fit_shapes::sphereCap(kCentre, kBallRadius, kCapAngle, capSpacing(1000000.0), kScannerNoise);
    const auto set = fit_shapes::makeFitSet(scan);
    const auto points = fitPointsOf(*set);
    _GeoSphere<double> sphere;
    double total = 0.0;
    double yardstick = 0.0;
    for (auto _ : state) {
        resetPoints(points);
        const double seconds = fitBelowPadding(*set, sphere, state.range(0));
        state.SetIterationTime(seconds);
        total += seconds;
        yardstick += yardstickSeconds(*set);
    }
    state.counters["yardstick_passes"] = total / yardstick;
}

BENCHMARK(BM_RobustSphereFitByStackPlace)
    ->DenseRange(16, 4096, 256)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeastSquaresSpherePass)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RobustSphereFit)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RobustSphereFitPortableWalks)
    ->Arg(10000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RobustSphereFitSequentialWalks)
    ->Arg(10000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RobustSphereFitAvx2Walks)
    ->Arg(10000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereExtraction)
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereExtractionAvx2Walks)->Args({1000000, 1})->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RobustPlaneFit)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RobustPlaneFitByBlocks)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaneFitInBand)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoiseBandCutoff)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
