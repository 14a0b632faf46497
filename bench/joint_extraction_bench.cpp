// Gap and flush extraction on two panels of growing size, beside the hole extraction on a plate of 500k
// points in the same run, so the ratio of the two stays comparable between machines. The vertex search
// (one pass over every line from each end) and the border segments through its points are measured on
// their own to show their shares of an extraction. After the table, each family's growth exponent of CPU
// time over its points (t ~ N^e, from the smallest to the largest size). One dense line (200,000 points
// 0.05 apart) is searched for its vertices and extracted as a single-line joint.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/scan_set.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hole.h"
#include "fit/feat_scan_point.h"
#include "fit/line_segments.h"
#include "fit/new_fit_point.h"
#include "fit/vertex_point.h"
#include "tests/support/height_field_scan.h"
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
    // Untimed first run: the kernel zeroes the point pool's fresh pages once per process, which a
    // single timed run at the largest size would otherwise carry alone.
    benchmark::DoNotOptimize(_FeatGapFlush<double>().extract(scan).get());
    for (auto _ : state) {
        _FeatGapFlush<double> nominal;
        auto result = nominal.extract(scan);
        benchmark::DoNotOptimize(result.get());
    }
    reportPoints(state, scan);
}

// The working copy of the scan that every extraction makes first and frees last, alone: the share of an
// extraction that is not the joint's own work.
void BM_GapFlushWorkingCopy(benchmark::State& state) {
    const _ScanSet<double>& scan = panelsFor(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<_ScanSet<double>> working(_makeFeatScanSet(scan, 100));
        benchmark::DoNotOptimize(working.get());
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

// One scan line of 200,000 points 0.05 apart: 8 mm of panel 1, a gap of 1 mm, 2 mm of panel 2 half a
// millimetre lower, tilted and far from the origin. Its own plane comes from a little noise.
std::unique_ptr<_ScanSet<double>> makeDenseLine() {
    ScanOptions options = noisyScanner(1.0e6, 0.05);
    options.noiseSigma = 0.01;
    const double halfWidth = 5500.0;
    const auto height = [](double x, double) -> std::optional<double> {
        if (x <= 2500.0)
            return 0.0;
        if (x < 3500.0)
            return std::nullopt;
        return -500.0;
    };
    return scanHeightField(halfWidth, height, options);
}

const _ScanSet<double>& denseLine() {
    static const std::unique_ptr<_ScanSet<double>> scan = makeDenseLine();
    return *scan;
}

// Both walks of the extractor's single-line vertex search: probe 12 point spacings, segment 3500, depth
// 1500. Walking from the end the 2 mm of panel 2 hold no stretch of twice the segment length before the
// gap, so that walk runs through every anchor and finds nothing.
void BM_GapFlushDenseLineVertexSearch(benchmark::State& state) {
    const _ScanLine<double>& line = *denseLine().surfaces.front()->at(0)->getScanLine();
    const double spacing = 0.05;
    for (auto _ : state) {
        for (const bool fromEnd : {false, true}) {
            _GeoLine<double> reference;
            try {
                benchmark::DoNotOptimize(_findVertexPoint(line, 6.0 * spacing, 3500.0, 1500.0, 12.0 * spacing,
                                                          spacing, 100, fromEnd, reference));
            } catch (const EFeatInsufficientData&) {
            }
        }
    }
    state.counters["points"] = static_cast<double>(line.points.size());
}

// The single-line extraction of the dense line, up to its error (no vertex walking from the end).
void BM_GapFlushDenseLineExtraction(benchmark::State& state) {
    const _ScanSet<double>& scan = denseLine();
    for (auto _ : state) {
        try {
            auto result = _FeatGapFlush<double>().extract(scan);
            benchmark::DoNotOptimize(result.get());
        } catch (const EFeatException&) {
        }
    }
    reportPoints(state, scan);
}

BENCHMARK(BM_HoleExtraction)->Arg(500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapFlushExtraction)->Arg(125000)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapFlushWorkingCopy)->Arg(125000)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapFlushVertexSearch)->Arg(125000)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapFlushBorderSegments)->Arg(125000)->Arg(500000)->Arg(2000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapFlushDenseLineVertexSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GapFlushDenseLineExtraction)->Unit(benchmark::kMillisecond);

// The usual table, then per family of sizes the growth exponent of CPU time over points.
class GrowthReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            const auto points = run.counters.find("points");
            const auto vertices = run.counters.find("vertex_points");
            const double size = points != run.counters.end()     ? points->second.value
                                : vertices != run.counters.end() ? vertices->second.value
                                                                 : 0.0;
            families_[run.run_name.function_name].push_back({size, run.GetAdjustedCPUTime()});
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, sizes] : families_) {
            if (sizes.size() < 2 || !(sizes.front().size > 0.0))
                continue;
            const double exponent = std::log(sizes.back().cpu / sizes.front().cpu) /
                                    std::log(sizes.back().size / sizes.front().size);
            std::printf("%s: t ~ N^%.2f (CPU %.1f to %.1f ms over %.0f to %.0f points)\n", name.c_str(),
                        exponent, sizes.front().cpu, sizes.back().cpu, sizes.front().size, sizes.back().size);
        }
    }

private:
    struct Sample {
        double size;
        double cpu;
    };
    std::map<std::string, std::vector<Sample>> families_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
