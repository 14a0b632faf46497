// The sphere command's deviation colouring of a million points, run twice on the same points: the
// first run gives every point its extension list and item, the second finds the item and overwrites it.
// Reported: both times and the second over the first.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "app/sphere_deviation_colouring.h"
#include "core/scan_set.h"

namespace {

constexpr int kLines = 1000;
constexpr int kPointsPerLine = 1000;
constexpr double kRadius = 50000.0;

// A cap of a 50 mm ball, 100 um between points and lines, each point a little off the sphere.
std::unique_ptr<ZELM::_ScanSurface<double>> millionPoints() {
    auto surface = std::make_unique<ZELM::_ScanSurface<double>>();
    for (int k = 0; k < kLines; ++k) {
        auto* line = new ZELM::_ScanLine<double>(0);
        line->points.reserve(kPointsPerLine);
        const double y = (k - kLines / 2) * 40.0;
        for (int i = 0; i < kPointsPerLine; ++i) {
            const double x = (i - kPointsPerLine / 2) * 40.0;
            const double z = std::sqrt(kRadius * kRadius - x * x - y * y) + 30.0 * std::sin(0.001 * (x + y));
            line->points.push_back(new ZELM::_ScanPoint<double>(x, y, z));
        }
        auto* frame = new ZELM::_ScanFrame<double>();
        frame->setScanLine(line);
        surface->frames.push_back(frame);
    }
    surface->complete = 1;
    return surface;
}

double secondsOf(const std::vector<ZELM::_ScanSurface<double>*>& surfaces) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(colourBySphereDeviation(surfaces, ZELM::MathVector(0.0, 0.0, 0.0), kRadius));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ColourTwice(benchmark::State& state) {
    double first = 0.0;
    double second = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        auto surface = millionPoints();
        const std::vector<ZELM::_ScanSurface<double>*> surfaces{surface.get()};
        state.ResumeTiming();
        first += secondsOf(surfaces);
        second += secondsOf(surfaces);
        state.PauseTiming();
        surface.reset();
        state.ResumeTiming();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["first_ms"] = 1000.0 * first / runs;
    state.counters["second_ms"] = 1000.0 * second / runs;
    state.counters["second_over_first"] = second / first;
}
BENCHMARK(BM_ColourTwice)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
