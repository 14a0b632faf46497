// Round slot (both roads), square slot and hole extraction on plates of about 500000 points. Each is
// measured beside the hole on a plate of the same size, so the ratio stays comparable between runs; the
// counters give the iterations and, for the all-edges road, the objective evaluations of its two passes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "core/scan_set.h"
#include "feature/feat_hole.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_square_slot.h"
#include "feature/slot_fit_figures.h"
#include "tests/support/synthetic_scan.h"
#include "tests/support/synthetic_slot.h"

namespace {

using namespace ZELM;
using namespace ZELM::testing_support;

constexpr double kHalfWidth = 20000.0;
constexpr double kPoints = 500000.0;

ScanOptions scanner() {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = std::sqrt(4.0 * kHalfWidth * kHalfWidth / kPoints);
    options.pointSpacing = options.lineSpacing;
    options.noiseSigma = 5.0;
    options.outlierFraction = 0.005;
    return options;
}

const _ScanSet<double>& slotPlate(bool roundEnds) {
    static const auto round =
        scanPlateWithSlot(PlateWithSlot{kHalfWidth, 16000.0, 6000.0, 30.0, true}, scanner());
    static const auto square =
        scanPlateWithSlot(PlateWithSlot{kHalfWidth, 16000.0, 6000.0, 30.0, false}, scanner());
    return roundEnds ? *round : *square;
}

const _ScanSet<double>& holePlate() {
    static const auto plate = scanPlateWithHole(PlateWithHole{kHalfWidth, 5000.0}, scanner());
    return *plate;
}

void reportFigures(benchmark::State& state) {
    const SlotFitFigures& figures = _lastSlotFitFigures();
    state.counters["iterations"] = figures.iterations;
    state.counters["evals_pass1"] = figures.evaluations[0];
    state.counters["evals_pass2"] = figures.evaluations[1];
}

// The scans are made before the timing starts and kept for the whole run.
void BM_Hole(benchmark::State& state) {
    const _ScanSet<double>& plate = holePlate();
    for (auto _ : state) {
        auto result = _FeatHole<double>().extract(plate);
        benchmark::DoNotOptimize(result.get());
    }
}

void BM_RoundSlot(benchmark::State& state) {
    const _ScanSet<double>& plate = slotPlate(true);
    for (auto _ : state) {
        _FeatRoundSlot<double> nominal;
        nominal.setFitOption(static_cast<int>(state.range(0)));
        auto result = nominal.extract(plate);
        benchmark::DoNotOptimize(result.get());
    }
    reportFigures(state);
}

void BM_SquareSlot(benchmark::State& state) {
    const _ScanSet<double>& plate = slotPlate(false);
    for (auto _ : state) {
        auto result = _FeatSquareSlot<double>().extract(plate);
        benchmark::DoNotOptimize(result.get());
    }
    reportFigures(state);
}

BENCHMARK(BM_Hole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoundSlot)->ArgName("option")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SquareSlot)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
