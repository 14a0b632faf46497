// The scan-line filters against a plain copy of the same scan; the chordal filter at several spans
// (the time per point should not grow with the span); the stitch tool's preparation (tree and
// normals) and one iteration at sizes 4x apart (the time should grow about as the points); and the
// stitching's accuracy against known truth: a smooth shaped part seen from two scanner positions, and
// the Stanford bunny's faceted mesh seen by two views at about 100k and 500k points each, beside a
// textbook point-to-plane alignment on the same views as a yardstick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <utility>
#include <vector>

#include <Eigen/Dense>
#include <Eigen/Geometry>

#include "bench/mesh_line_scan.h"
#include "bench/point_to_plane_peer.h"
#include "core/scan_tools/scan_average_filter.h"
#include "core/scan_tools/scan_chordal_deviation_filter.h"
#include "core/scan_tools/scan_stitch_tool.h"
#include "core/scan_tools/stitch_surface.h"
#include "tests/support/height_field_scan.h"

namespace {

using namespace ZELM;
using namespace ZELM::testing_support;

// A gently waved sheet, so the overlap fixes all six directions of a step.
std::optional<double> wave(double x, double y) {
    return 500.0 * std::sin(x / 3000.0) * std::cos(y / 4000.0);
}

// Lines 200 um apart, points 20 um apart: halfWidth 22360 gives about 500k points per surface.
std::unique_ptr<_ScanSet<double>> scan(double halfWidth, int surfaces) {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.pointSpacing = 20.0;
    options.lineSpacing = 200.0;
    options.surfaceCount = surfaces;
    options.noiseSigma = 5.0;
    return scanHeightField(halfWidth, wave, options);
}

// 1M points.
const _ScanSet<double>& millionPoints() {
    static const std::unique_ptr<_ScanSet<double>> set = scan(22360.0, 2);
    return *set;
}

// 1M points on 100 lines 100 mm long, nearly flat, so a chord may run as far as the span allows.
const _ScanSet<double>& longLines() {
    static const std::unique_ptr<_ScanSet<double>> set = [] {
        ScanOptions options;
        options.pose = farTiltedPose();
        options.pointSpacing = 10.0;
        options.lineSpacing = 1000.0;
        options.noiseSigma = 5.0;
        const auto gentle = [](double x, double y) -> std::optional<double> {
            return 40.0 * std::sin(x / 20000.0) + 20.0 * std::cos(y / 30000.0);
        };
        return scanHeightField(49995.0, gentle, options);
    }();
    return *set;
}

void BM_CopyScan(benchmark::State& state) {
    for (auto _ : state) {
        _ScanSet<double> copy(millionPoints());
        benchmark::DoNotOptimize(copy.surfaces.data());
    }
}
BENCHMARK(BM_CopyScan)->Unit(benchmark::kMillisecond);

void BM_AverageFilter(benchmark::State& state) {
    _ScanSet<double> copy(millionPoints());
    const ScanAverageFilter filter(static_cast<long>(state.range(0)), 500.0);
    for (auto _ : state) {
        filter.applyFilter(copy);
    }
}
BENCHMARK(BM_AverageFilter)->Arg(3)->Arg(15)->Unit(benchmark::kMillisecond);

// The chordal filter deletes points, so each round filters a fresh copy: compare with BM_CopyLongLines.
void BM_CopyLongLines(benchmark::State& state) {
    for (auto _ : state) {
        _ScanSet<double> copy(longLines());
        benchmark::DoNotOptimize(copy.surfaces.data());
    }
}
BENCHMARK(BM_CopyLongLines)->Unit(benchmark::kMillisecond);

// Argument: the maximum span in millimetres.
void BM_CopyAndChordalFilter(benchmark::State& state) {
    const ScanChordalDeviationFilter filter(250.0, 1000.0 * static_cast<double>(state.range(0)));
    for (auto _ : state) {
        _ScanSet<double> copy(longLines());
        filter.applyFilter(copy);
        benchmark::DoNotOptimize(copy.surfaces.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_CopyAndChordalFilter)->Arg(5)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// Half widths for about 125k, 500k and 2M points per surface.
constexpr double kSmall = 11180.0;
constexpr double kLarge = 22360.0;
constexpr double kHuge = 44720.0;

void BM_StitchPrepare(benchmark::State& state) {
    const auto set = scan(static_cast<double>(state.range(0)), 1);
    for (auto _ : state) {
        StitchSurface prepared(*set->surfaces[0]);
        benchmark::DoNotOptimize(prepared.size());
    }
    state.counters["points"] = static_cast<double>(StitchSurface(*set->surfaces[0]).size());
}
BENCHMARK(BM_StitchPrepare)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Arg(kHuge)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Two passes, the second 30 um off: preparation of both plus one iteration of steps.
void BM_StitchOneIteration(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto set = scan(static_cast<double>(state.range(0)), 2);
        for (auto* frame : set->surfaces[1]->frames) {
            for (auto* point : frame->getScanLine()->points) {
                point->position().setCoordinates(point->position().getCoordinates() +
                                                 MathVector(20.0, -15.0, 10.0));
            }
        }
        state.ResumeTiming();
        ScanStitchTool tool(500.0);
        tool.addSurfacePointer(set->surfaces[0], false);
        tool.addSurfacePointer(set->surfaces[1], false);
        tool.stitchSurfaces(1, PointToPlane);
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StitchOneIteration)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Arg(kHuge)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A smooth part with a body, a head and two ears over a disc of 40 mm radius, some 20 mm high.
std::optional<double> figure(double x, double y) {
    if (x * x + y * y > 40000.0 * 40000.0) {
        return std::nullopt;
    }
    struct Bump {
        double x, y, height, width;
    };
    static constexpr Bump bumps[] = {{-5000.0, -4000.0, 16000.0, 16000.0},
                                     {18000.0, 12000.0, 9000.0, 7000.0},
                                     {24000.0, 24000.0, 6000.0, 3000.0},
                                     {14000.0, 27000.0, 5000.0, 2500.0},
                                     {-28000.0, -15000.0, 3000.0, 4000.0}};
    double z = 0.0;
    for (const Bump& b : bumps) {
        const double dx = x - b.x, dy = y - b.y;
        z += b.height * std::exp(-(dx * dx + dy * dy) / (2.0 * b.width * b.width));
    }
    return z;
}

std::vector<Eigen::Vector3d> pointsOf(const _ScanSurface<double>& surface) {
    std::vector<Eigen::Vector3d> points;
    for (const auto* frame : surface.frames) {
        if (frame->hasScanLine()) {
            for (const auto* point : frame->getScanLine()->points) {
                const MathVector& p = point->position().getCoordinates();
                points.emplace_back(p.x, p.y, p.z);
            }
        }
    }
    return points;
}

void moveSurface(_ScanSurface<double>& surface, const Eigen::Isometry3d& motion) {
    for (auto* frame : surface.frames) {
        if (frame->hasScanLine()) {
            for (auto* point : frame->getScanLine()->points) {
                const MathVector& p = point->position().getCoordinates();
                const Eigen::Vector3d q = motion * Eigen::Vector3d(p.x, p.y, p.z);
                point->position().setCoordinates(q.x(), q.y(), q.z());
            }
        }
    }
}

// A turn about `axis` through `centre`, then a shift.
Eigen::Isometry3d motionOf(double degrees, const Eigen::Vector3d& axis, const Eigen::Vector3d& centre,
                           const Eigen::Vector3d& shift) {
    Eigen::Isometry3d motion = Eigen::Isometry3d::Identity();
    motion.linear() =
        Eigen::AngleAxisd(degrees * std::numbers::pi / 180.0, axis.normalized()).toRotationMatrix();
    motion.translation() = centre - motion.linear() * centre + shift;
    return motion;
}

// How far the moved view's points are from where they belong: RMS and largest distance (um) and the
// angle left (millidegrees).
struct Misfit {
    double rms = 0.0, largest = 0.0, millidegrees = 0.0;
};

Misfit misfit(const std::vector<Eigen::Vector3d>& result, const std::vector<Eigen::Vector3d>& truth) {
    Misfit m;
    Eigen::Vector3d meanResult = Eigen::Vector3d::Zero(), meanTruth = Eigen::Vector3d::Zero();
    double sum = 0.0;
    for (std::size_t i = 0; i < result.size(); ++i) {
        const double d = (result[i] - truth[i]).norm();
        sum += d * d;
        m.largest = std::max(m.largest, d);
        meanResult += result[i];
        meanTruth += truth[i];
    }
    m.rms = std::sqrt(sum / static_cast<double>(result.size()));
    meanResult /= static_cast<double>(result.size());
    meanTruth /= static_cast<double>(result.size());
    Eigen::Matrix3d cross = Eigen::Matrix3d::Zero();
    for (std::size_t i = 0; i < result.size(); ++i) {
        cross += (result[i] - meanResult) * (truth[i] - meanTruth).transpose();
    }
    const Eigen::JacobiSVD<Eigen::Matrix3d> svd(cross, Eigen::ComputeFullU | Eigen::ComputeFullV);
    Eigen::Matrix3d rotation = svd.matrixV() * svd.matrixU().transpose();
    if (rotation.determinant() < 0.0) {
        Eigen::Matrix3d flip = Eigen::Matrix3d::Identity();
        flip(2, 2) = -1.0;
        rotation = svd.matrixV() * flip * svd.matrixU().transpose();
    }
    m.millidegrees = Eigen::AngleAxisd(rotation).angle() * 180.0 / std::numbers::pi * 1000.0;
    return m;
}

// Stitches a copy of `moved` (a motion away from `truth`) onto a copy of `fixed` with 3 iterations, as
// the overlap minimization runs it, timing only the tool; reports the misfit as counters.
void stitchAndReport(benchmark::State& state, const _ScanSet<double>& fixedView,
                     const _ScanSet<double>& movedView, const std::vector<Eigen::Vector3d>& truth) {
    Misfit m;
    std::size_t held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        _ScanSet<double> fixed(fixedView);
        _ScanSet<double> moved(movedView);
        state.ResumeTiming();
        ScanStitchTool tool(1000.0);
        tool.addSurfacePointer(fixed.surfaces[0], false);
        tool.addSurfacePointer(moved.surfaces[0], false);
        tool.stitchSurfaces(3, PointToPlane);
        state.PauseTiming();
        m = misfit(pointsOf(*moved.surfaces[0]), truth);
        held = tool.heldDirections().size();
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(truth.size());
    state.counters["held"] = static_cast<double>(held);
    state.counters["rms_um"] = m.rms;
    state.counters["max_um"] = m.largest;
    state.counters["mdeg"] = m.millidegrees;
}

// Two views of the figure from scanner positions whose lines cross at 35 degrees; the second view is
// then turned by 0.5 degrees and moved by 0.3 mm. Arguments: line spacing and point spacing (um).
void BM_StitchAccuracy(benchmark::State& state) {
    const double lineSpacing = static_cast<double>(state.range(0));
    const double pointSpacing = static_cast<double>(state.range(1));
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = lineSpacing;
    options.pointSpacing = pointSpacing;
    options.noiseSigma = 5.0;
    options.seed = 3;
    const auto first = scanHeightField(42000.0, figure, options);
    options.lineAngleDegrees = 35.0;
    options.gridOffsetX = 0.37 * pointSpacing;
    options.gridOffsetY = 0.61 * lineSpacing;
    options.seed = 4;
    const auto second = scanHeightField(42000.0, figure, options);
    const std::vector<Eigen::Vector3d> truth = pointsOf(*second->surfaces[0]);
    const MathVector& at = farTiltedPose().getTranslation();
    moveSurface(*second->surfaces[0],
                motionOf(0.5, Eigen::Vector3d(0.3, -0.5, 0.8), Eigen::Vector3d(at.x, at.y, at.z),
                         Eigen::Vector3d(0.6, 0.3, -0.74).normalized() * 300.0));
    stitchAndReport(state, *first, *second, truth);
}
BENCHMARK(BM_StitchAccuracy)->Args({1240, 40})->Args({555, 20})->Unit(benchmark::kMillisecond)->Iterations(1);

// The Stanford bunny seen by two views from azimuths `second - first` apart about its up axis, both
// looking down by 30 degrees, 50 um point spacing; the second view is turned about an axis through its
// centroid and moved.
struct BunnyCase {
    double firstAzimuth, secondAzimuth;
    double degrees;
    Eigen::Vector3d axis, shift;
};
const BunnyCase kBunnyCases[] = {
    {0.0, 35.0, 0.5, {1.0, 2.0, 3.0}, Eigen::Vector3d(1.0, -1.0, 1.0).normalized() * 300.0},
    {0.0, 35.0, 0.3, {-2.0, 1.0, 0.5}, Eigen::Vector3d(0.2, 1.0, -0.4).normalized() * 200.0},
    {90.0, 125.0, 0.5, {1.0, 2.0, 3.0}, Eigen::Vector3d(1.0, -1.0, 1.0).normalized() * 300.0},
    {180.0, 215.0, 0.4, {0.0, 1.0, -1.0}, Eigen::Vector3d(-1.0, 0.5, 0.3).normalized() * 250.0},
    {270.0, 300.0, 0.5, {3.0, -1.0, 1.0}, Eigen::Vector3d(0.5, 0.5, -1.0).normalized() * 300.0},
};

struct BunnyViews {
    std::unique_ptr<_ScanSet<double>> fixed, moved;
    std::vector<Eigen::Vector3d> truth;
};

// Argument 0: thousands of points per view; argument 1: the case.
const BunnyViews& bunnyViews(const benchmark::State& state) {
    static std::map<std::pair<std::int64_t, std::int64_t>, BunnyViews> made;
    BunnyViews& views = made[{state.range(0), state.range(1)}];
    if (views.fixed) {
        return views;
    }
    const BunnyCase& c = kBunnyCases[state.range(1)];
    const bench_support::Mesh mesh = bench_support::bunny(1e4);
    const double points = 1000.0 * static_cast<double>(state.range(0));
    bench_support::MeshView first = bench_support::viewFrom(c.firstAzimuth, 30.0);
    first.lineSpacing = bench_support::lineSpacingFor(mesh, first, points);
    first.seed = 11;
    bench_support::MeshView second = bench_support::viewFrom(c.secondAzimuth, 30.0);
    second.lineSpacing = bench_support::lineSpacingFor(mesh, second, points);
    second.seed = 12;
    views.fixed = bench_support::scanMesh(mesh, first);
    views.moved = bench_support::scanMesh(mesh, second);
    views.truth = pointsOf(*views.moved->surfaces[0]);
    Eigen::Vector3d centroid = Eigen::Vector3d::Zero();
    for (const Eigen::Vector3d& p : views.truth) {
        centroid += p;
    }
    centroid /= static_cast<double>(views.truth.size());
    moveSurface(*views.moved->surfaces[0], motionOf(c.degrees, c.axis, centroid, c.shift));
    return views;
}

void BM_StitchBunny(benchmark::State& state) {
    const BunnyViews& views = bunnyViews(state);
    stitchAndReport(state, *views.fixed, *views.moved, views.truth);
}

// The yardstick on the same views: normals from 1.5 line spacings, pairs within 0.3 mm.
void BM_PeerBunny(benchmark::State& state) {
    const BunnyViews& views = bunnyViews(state);
    const std::vector<Eigen::Vector3d> target = pointsOf(*views.fixed->surfaces[0]);
    const std::vector<Eigen::Vector3d> source = pointsOf(*views.moved->surfaces[0]);
    const double lineSpacing = StitchSurface(*views.fixed->surfaces[0]).spacing();
    Misfit m;
    for (auto _ : state) {
        const Eigen::Isometry3d pose =
            bench_support::alignPointToPlane(source, target, 1.5 * lineSpacing, 300.0, 50);
        state.PauseTiming();
        std::vector<Eigen::Vector3d> result;
        for (const Eigen::Vector3d& p : source) {
            result.push_back(pose * p);
        }
        m = misfit(result, views.truth);
        state.ResumeTiming();
    }
    state.counters["points"] = static_cast<double>(source.size());
    state.counters["rms_um"] = m.rms;
    state.counters["max_um"] = m.largest;
    state.counters["mdeg"] = m.millidegrees;
}

void bunnyArguments(benchmark::internal::Benchmark* b) {
    for (const std::int64_t thousands : {100, 500}) {
        for (std::int64_t c = 0; c < static_cast<std::int64_t>(std::size(kBunnyCases)); ++c) {
            b->Args({thousands, c});
        }
    }
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}
BENCHMARK(BM_StitchBunny)->Apply(bunnyArguments);
BENCHMARK(BM_PeerBunny)->Apply(bunnyArguments);

} // namespace

BENCHMARK_MAIN();
