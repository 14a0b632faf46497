// The scan-line filters against a plain copy of the same scan, and the stitch tool's preparation
// (tree and normals) and one iteration at two sizes, 4x apart: the time should grow about as the points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>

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

// The chordal filter deletes points, so each round filters a fresh copy: compare with BM_CopyScan.
void BM_CopyAndChordalFilter(benchmark::State& state) {
    const ScanChordalDeviationFilter filter(250.0, 5000.0);
    for (auto _ : state) {
        _ScanSet<double> copy(millionPoints());
        filter.applyFilter(copy);
        benchmark::DoNotOptimize(copy.surfaces.data());
    }
}
BENCHMARK(BM_CopyAndChordalFilter)->Unit(benchmark::kMillisecond);

// Half widths for about 125k and 500k points per surface.
constexpr double kSmall = 11180.0;
constexpr double kLarge = 22360.0;

void BM_StitchPrepare(benchmark::State& state) {
    const auto set = scan(state.range(0), 1);
    for (auto _ : state) {
        StitchSurface prepared(*set->surfaces[0]);
        benchmark::DoNotOptimize(prepared.size());
    }
    state.counters["points"] = static_cast<double>(StitchSurface(*set->surfaces[0]).size());
}
BENCHMARK(BM_StitchPrepare)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

// Two passes, the second 30 um off: preparation of both plus one iteration of steps.
void BM_StitchOneIteration(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto set = scan(state.range(0), 2);
        for (auto* frame : set->surfaces[1]->frames) {
            for (auto* point : frame->getScanLine()->points) {
                point->position().setCoordinates(point->position().getCoordinates() + MathVector(20.0, -15.0, 10.0));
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
BENCHMARK(BM_StitchOneIteration)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
