// Smallest circumscribing and largest inscribed circle of a hole's rim: every triple of a 199-point
// sub-sample (1 293 699 triples). The least-squares circle fit of the same line is the baseline of the run;
// each timed fit is also paired with the plain search over every triple on the same rim right after it,
// and plain_search_ratio is the ratio of their summed times (goal: the fit at most 20 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>

#include "fit/circle_fit.h"
#include "fit/feat_scan_point.h"
#include "fit/min_max_circle_fit.h"
#include "tests/fit/min_max_circle_reference.h"

using namespace ZELM;

namespace {

constexpr int kRimPoints = 199;
constexpr unsigned kSampleCount = 100; // the hole extractor's choice: k = 199 / 100 = 1, every point counts

// A rim of radius 5000 far from the origin with 5 micrometres of radial noise, in the plane frame's x-y
// plane as the hole extractor hands it over.
std::unique_ptr<_ScanLine<double>> rimLine() {
    std::mt19937_64 engine(20261214u);
    std::normal_distribution<double> noise(0.0, 5.0);
    auto line = std::make_unique<_ScanLine<double>>(0);
    for (int i = 0; i < kRimPoints; ++i) {
        const double angle = 2.0 * std::numbers::pi * i / kRimPoints;
        const double radius = 5000.0 + noise(engine);
        const _ScanPoint<double> source(300000.0 + radius * std::cos(angle),
                                        -120000.0 + radius * std::sin(angle), 0.0);
        auto* point = new _FeatScanPoint<double>(source);
        point->level = 100;
        line->points.push_back(point);
    }
    return line;
}

void restoreLevels(const _ScanLine<double>& line) {
    for (_ScanPoint<double>* point : line.points)
        static_cast<_FeatScanPoint<double>*>(point)->level = 100;
}

void BM_LeastSquaresCircleBaseline(benchmark::State& state) {
    const auto line = rimLine();
    _GeoCircle<double> circle;
    for (auto _ : state) {
        _fitCircle(*line, circle, 100, true);
        benchmark::DoNotOptimize(circle);
    }
}

template <class Fn> double secondsOf(Fn&& fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FitCircleMinMax(benchmark::State& state) {
    const bool circumscribing = state.range(0) != 0;
    const auto line = rimLine();
    _GeoCircle<double> circle, plainCircle;
    MathStat<double> stat;
    double total = 0.0;
    double plain = 0.0;
    for (auto _ : state) {
        restoreLevels(*line);
        const double seconds =
            secondsOf([&] { _fitCircleMinMax(*line, circle, stat, 100, kSampleCount, circumscribing); });
        state.SetIterationTime(seconds);
        total += seconds;
        benchmark::DoNotOptimize(circle);
        restoreLevels(*line);
        plain += secondsOf([&] {
            testing::referenceFitCircleMinMax(*line, plainCircle, stat, 100, kSampleCount, circumscribing);
        });
    }
    const double triples = kRimPoints * (kRimPoints - 1.0) * (kRimPoints - 2.0) / 6.0;
    state.counters["triples"] = triples;
    state.counters["ns_per_triple"] = benchmark::Counter(
        triples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["plain_search_ratio"] = plain / total;
    state.counters["same_circle"] = circle.getRadius() == plainCircle.getRadius() &&
                                    circle.getCenter().getCoordinates() == plainCircle.getCenter().getCoordinates();
    state.SetLabel(circumscribing ? "circumscribing" : "inscribed");
}

} // namespace

BENCHMARK(BM_LeastSquaresCircleBaseline);
BENCHMARK(BM_FitCircleMinMax)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
