// Cylinder and hex hole extraction on scanner-like data. Each is measured beside the copy of the same
// scan into fit points, the first step of every extractor, so the ratio of the two says how many such
// passes an extraction costs; the hex hole also beside the round hole on a plate of the same size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>

#include "core/scan_set.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_hole.h"
#include "fit/feat_scan_point.h"
#include "tests/support/synthetic_cylinder.h"
#include "tests/support/synthetic_hex_hole.h"
#include "tests/support/synthetic_scan.h"

namespace {

using namespace ZELM;
using namespace ZELM::testing_support;

enum class Part { Cylinder, HexPlate, RoundPlate };

constexpr double kHalfWidth = 20000.0;

// Square grid spacing that puts about `points` points on a region of the given area.
ScanOptions scannerFor(double area, double points) {
    const double spacing = std::sqrt(area / points);
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = spacing;
    options.pointSpacing = spacing;
    options.noiseSigma = 10.0;
    return options;
}

std::unique_ptr<_ScanSet<double>> makeScan(Part part, double points) {
    const double square = 4.0 * kHalfWidth * kHalfWidth;
    switch (part) {
    case Part::Cylinder: {
        const CylinderAcrossLines cylinder{8000.0, 90.0, kHalfWidth, false};
        return scanCylinder(cylinder, scannerFor(2.0 * cylinder.radius * 2.0 * kHalfWidth, points));
    }
    case Part::HexPlate: {
        const PlateWithHexHole plate{kHalfWidth, 5000.0, 10.0};
        return scanPlateWithHexHole(plate, scannerFor(square - 2.0 * std::sqrt(3.0) * 5000.0 * 5000.0, points));
    }
    case Part::RoundPlate:
        return scanPlateWithHole(PlateWithHole{kHalfWidth, 5000.0},
                                 scannerFor(square - std::numbers::pi * 5000.0 * 5000.0, points));
    }
    return nullptr;
}

// Scans are made once per part and size and kept for the whole run.
const _ScanSet<double>& scanFor(Part part, double points) {
    static std::map<std::pair<Part, double>, std::unique_ptr<_ScanSet<double>>> scans;
    auto& scan = scans[{part, points}];
    if (!scan)
        scan = makeScan(part, points);
    return *scan;
}

void reportPoints(benchmark::State& state, const _ScanSet<double>& scan) {
    const double points = static_cast<double>(collectPoints(scan).size());
    state.counters["points"] = points;
    state.counters["per_point"] = benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

template <Part part> void BM_ScratchCopy(benchmark::State& state) {
    const _ScanSet<double>& scan = scanFor(part, static_cast<double>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<_ScanSet<double>> copy(_makeFeatScanSet(scan, 100));
        benchmark::DoNotOptimize(copy.get());
    }
    reportPoints(state, scan);
}

template <class Record, Part part> void BM_Extraction(benchmark::State& state) {
    const _ScanSet<double>& scan = scanFor(part, static_cast<double>(state.range(0)));
    for (auto _ : state) {
        Record nominal;
        auto result = nominal.extract(scan);
        benchmark::DoNotOptimize(result.get());
    }
    reportPoints(state, scan);
}

BENCHMARK(BM_ScratchCopy<Part::Cylinder>)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extraction<_FeatCylinder<double>, Part::Cylinder>)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScratchCopy<Part::HexPlate>)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extraction<_FeatHexHole<double>, Part::HexPlate>)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extraction<_FeatHole<double>, Part::RoundPlate>)->Arg(500000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
