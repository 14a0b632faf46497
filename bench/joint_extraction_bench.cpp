// Gap and flush extraction on two panels of growing size, beside the hole extraction on a plate of 500k
// points in the same run, so the ratio of the two stays comparable between machines. The vertex search
// (one pass over every line from each end) and the border segments through its points are measured on
// their own to show their shares of an extraction.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>

#include "core/scan_set.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hole.h"
#include "fit/feat_scan_point.h"
#include "fit/line_segments.h"
#include "fit/new_fit_point.h"
#include "fit/vertex_point.h"
#include "tests/support/synthetic_panels.h"
#include "tests/support/synthetic_scan.h"

namespace {

using namespace ZELM;
using namespace ZELM::testing_support;

// The vertex search steps along each line with the point spacing, so it stays fixed; more points mean
// more lines across the joint.
constexpr double kPanelPointSpacing = 50.0;
const PanelsWithGap kPanels{12500.0, 3000.0, 1000.0, 0.0};

ScanOptions noisyScanner(double lineSpacing, double pointSpacing) {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = lineSpacing;
    options.pointSpacing = pointSpacing;
    options.noiseSigma = 10.0;
    return options;
}

std::unique_ptr<_ScanSet<double>> makePanels(double points) {
    const double width = 2.0 * kPanels.halfWidth;
    const double pointsPerLine = (width - kPanels.gap) / kPanelPointSpacing;
    return scanPanelsWithGap(kPanels, noisyScanner(width * pointsPerLine / points, kPanelPointSpacing));
}

std::unique_ptr<_ScanSet<double>> makePlate(double points) {
    const PlateWithHole plate{20000.0, 5000.0};
    const double area =
        4.0 * plate.halfWidth * plate.halfWidth - std::numbers::pi * plate.holeRadius * plate.holeRadius;
    const double spacing = std::sqrt(area / points);
    return scanPlateWithHole(plate, noisyScanner(spacing, spacing));
}

// Scans are made once per shape and size and kept for the whole run.
const _ScanSet<double>& panelsFor(double points) {
    static std::map<double, std::unique_ptr<_ScanSet<double>>> scans;
    auto& scan = scans[points];
    if (!scan)
        scan = makePanels(points);
    return *scan;
}

const _ScanSet<double>& plateFor(double points) {
    static std::map<double, std::unique_ptr<_ScanSet<double>>> scans;
    auto& scan = scans[points];
    if (!scan)
        scan = makePlate(points);
    return *scan;
}

void reportPoints(benchmark::State& state, const _ScanSet<double>& scan) {
    const double points = static_cast<double>(collectPoints(scan).size());
    state.counters["points"] = points;
    state.counters["per_point"] = benchmark::Counter(points, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}

void BM_HoleExtraction(benchmark::State& state) {
    const _ScanSet<double>& scan = plateFor(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        _FeatHole<double> nominal;
        auto result = nominal.extract(scan);
        benchmark::DoNotOptimize(result.get());
    }
    reportPoints(state, scan);
}

void BM_GapFlushExtraction(benchmark::State& state) {
    const _ScanSet<double>& scan = panelsFor(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        _FeatGapFlush<double> nominal;
        auto result = nominal.extract(scan);
        benchmark::DoNotOptimize(result.get());
    }
    reportPoints(state, scan);
}

// One vertex search pass with the extractor's first-pass settings (probe 12 point spacings, patch 3500,
// backup 5000). A clean joint converges in the second pass, so an extraction makes two of these.
void BM_GapFlushVertexSearch(benchmark::State& state) {
    const _ScanSet<double>& scan = panelsFor(static_cast<double>(state.range(0)));
    const std::unique_ptr<_ScanSet<double>> working(_makeFeatScanSet(scan, 100));
    const double probe = 12.0 * kPanelPointSpacing;
    for (auto _ : state) {
        std::unique_ptr<_ScanLine<double>> vertices(_extractVertexLine(
            *working->surfaces.front(), probe, probe / 2, 3500.0, 5000.0, kPanelPointSpacing, 100));
        benchmark::DoNotOptimize(vertices.get());
    }
    reportPoints(state, scan);
}

// The two border segments through one pass's vertex points (a fresh copy of the points each time, as the
// fit replaces them); the copy is part of the time but small beside the fit.
void BM_GapFlushBorderSegments(benchmark::State& state) {
    const _ScanSet<double>& scan = panelsFor(static_cast<double>(state.range(0)));
    const std::unique_ptr<_ScanSet<double>> working(_makeFeatScanSet(scan, 100));
    const double probe = 12.0 * kPanelPointSpacing;
    const std::unique_ptr<_ScanLine<double>> vertices(_extractVertexLine(
        *working->surfaces.front(), probe, probe / 2, 3500.0, 5000.0, kPanelPointSpacing, 100));
    for (auto _ : state) {
        auto copy = _newEmptyScanLine();
        for (_ScanPoint<double>* point : vertices->points)
            _appendFitPoint(*copy, _newFitPointAt(point->getPoint(), 100, 0.0f));
        _GeoLine<double> border;
        MathStat<double> statistics;
        _GeoPoint<double> starts[2];
        _GeoPoint<double> ends[2];
        benchmark::DoNotOptimize(
            _extractLineSegments(*copy, 2, border, statistics, starts, ends, 100.0, false));
    }
    state.counters["vertex_points"] = static_cast<double>(vertices->points.size());
}

BENCHMARK(BM_HoleExtraction)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapFlushExtraction)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapFlushVertexSearch)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapFlushBorderSegments)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
