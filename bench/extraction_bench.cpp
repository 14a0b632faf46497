// Sphere, hole and vertex corner extraction on scanner-like data of growing size. Each extraction is
// measured beside the copy of the same scan into fit points, the first step of every extractor, so the
// ratio of the two says how many such passes an extraction costs and stays comparable between runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <vector>

#include "core/scan_frame.h"
#include "core/scan_set.h"
#include "core/scan_surface.h"
#include "feature/feat_hole.h"
#include "feature/feat_sphere.h"
#include "feature/feat_vertex_corner.h"
#include "fit/feat_scan_point.h"
#include "tests/support/point_list_scan.h"
#include "tests/support/synthetic_scan.h"

namespace {

using namespace ZELM;
using namespace ZELM::testing_support;

enum class Part { Sphere, Hole, Corner };

// Square grid spacing that puts about `points` points on a region of the given area.
double spacingFor(double area, double points) {
    return std::sqrt(area / points);
}

ScanOptions scannerFor(double spacing) {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = spacing;
    options.pointSpacing = spacing;
    options.noiseSigma = 10.0;
    options.outlierFraction = 0.01;
    options.outlierDistance = 2000.0;
    return options;
}

std::unique_ptr<_ScanSet<double>> makeScan(Part part, double points) {
    switch (part) {
    case Part::Sphere: {
        const SphereCap cap{12700.0, 60.0};
        const double rim = cap.radius * std::sin(cap.capAngleDegrees * std::numbers::pi / 180.0);
        return scanSphereCap(cap, scannerFor(spacingFor(std::numbers::pi * rim * rim, points)));
    }
    case Part::Hole: {
        const PlateWithHole plate{20000.0, 5000.0};
        const double area =
            4.0 * plate.halfWidth * plate.halfWidth - std::numbers::pi * plate.holeRadius * plate.holeRadius;
        return scanPlateWithHole(plate, scannerFor(spacingFor(area, points)));
    }
    case Part::Corner: {
        ThreePlaneVertex corner;
        corner.halfWidth = 25000.0;
        return scanThreePlaneVertex(
            corner, scannerFor(spacingFor(4.0 * corner.halfWidth * corner.halfWidth, points)));
    }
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
    // Seconds per point, shown with an SI prefix (n for nanoseconds).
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

// A valid plate with its hole plus one more line of 200,000 points 0.05 um apart on the plate, as a
// scanner standing still delivers it: the cost must stay that of the points, not of their square.
void BM_HoleWithOneDenseLine(benchmark::State& state) {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.pointSpacing = 100.0;
    options.lineSpacing = 200.0;
    auto scan = scanPlateWithHole(PlateWithHole{15013.7, 5000.0}, options);
    std::vector<MathVector> dense;
    for (int i = 0; i < 200000; ++i)
        dense.push_back(options.pose.apply(MathVector(-15000.0 + 0.05 * i, 0.0, 0.0)));
    appendOneLine(*scan, dense, state.range(0) != 0);
    for (auto _ : state) {
        _FeatHole<double> nominal;
        auto result = nominal.extract(*scan);
        benchmark::DoNotOptimize(result.get());
    }
    reportPoints(state, *scan);
}

BENCHMARK(BM_HoleWithOneDenseLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ScratchCopy<Part::Sphere>)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extraction<_FeatSphere<double>, Part::Sphere>)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScratchCopy<Part::Hole>)->Arg(125000)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extraction<_FeatHole<double>, Part::Hole>)
    ->Arg(125000)
    ->Arg(500000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScratchCopy<Part::Corner>)->Arg(75000)->Arg(300000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extraction<_FeatVertexCorner<double>, Part::Corner>)
    ->Arg(75000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
