// The working copy of a scan that every extraction makes (_makeFeatScanSet) and its release, apart from
// the fits, in nanoseconds per point. The scan is one surface of lines of 1000 points made in scan order,
// as a file reader makes them; each iteration copies it, reads each copy once (as a fit's first pass
// does) and deletes the copy.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "core/scan_frame.h"
#include "core/scan_set.h"
#include "core/scan_surface.h"
#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"

using namespace ZELM;

namespace {

constexpr unsigned kLinePoints = 1000;

std::unique_ptr<_ScanSet<double>> plainScan(std::size_t points) {
    auto set = std::make_unique<_ScanSet<double>>(0);
    auto* surface = new _ScanSurface<double>(0);
    set->surfaces.push_back(surface);
    for (std::size_t first = 0; first < points; first += kLinePoints) {
        auto* line = new _ScanLine<double>(kLinePoints);
        for (unsigned i = 0; i < kLinePoints; ++i)
            line->points[i]->position().setCoordinates(double(i), double(first), 0.001 * double(i % 7));
        auto* frame = new _ScanFrame<double>();
        frame->setScanLine(line);
        surface->addFrame(frame);
    }
    surface->complete = 1;
    return set;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_WorkingCopy(benchmark::State& state) {
    const auto points = static_cast<std::size_t>(state.range(0));
    const auto scan = plainScan(points);
    // The first copy in a process pays the kernel's first touch of the pool's pages: not timed.
    delete _makeFeatScanSet(*scan, 100);
    double copySeconds = 0.0;
    double releaseSeconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::unique_ptr<_ScanSet<double>> copy(_makeFeatScanSet(*scan, 100));
        const double made = secondsSince(start);
        copySeconds += made;
        double sum = 0.0;
        _forEachFitPoint(*copy, [&](const _FeatScanPoint<double>& point) { sum += point.residual; });
        benchmark::DoNotOptimize(sum);
        start = std::chrono::steady_clock::now();
        copy.reset();
        const double release = secondsSince(start);
        releaseSeconds += release;
        state.SetIterationTime(made + release);
    }
    const double perPoint = 1e9 / (double(state.iterations()) * double(points));
    state.counters["copy_ns_per_point"] = copySeconds * perPoint;
    state.counters["release_ns_per_point"] = releaseSeconds * perPoint;
}

BENCHMARK(BM_WorkingCopy)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
