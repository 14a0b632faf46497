// S-type corner extraction at 125k, 500k and 2M points on a square grid over a gentle step (the middle
// stretch of every line grows with the square root of the points), and on 500 lines of 8000 points whose
// middle stretches hold 2000 points. Prints the growth exponent: the slope of log CPU time over log
// points from the smallest to the largest square grid. The window search over each line's middle stretch
// once grew with the square of the stretch (exponent about 1.45).
// Run from an optimised build: build-bench/bench/bench_s_type_corner
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include "core/scan_set.h"
#include "feature/feat_s_type_corner.h"
#include "fit/feat_scan_point.h"
#include "tests/support/synthetic_profiles.h"

namespace {

using namespace ZELM;
using namespace ZELM::testing_support;

constexpr double kHalfWidth = 20000.0;
constexpr double kDepth = 6000.0;

// Start face over the first 35% of each line, a short steep drop to a third of the depth, a gentle
// slope over the middle 30% to two thirds of the depth, another steep drop, the end face. The stretch
// between the outer faces, clear of both by a third of the depth, is the middle 25% of each line.
Profile gentleStep() {
    const double w = kHalfWidth;
    Profile profile;
    profile.halfWidth = w;
    profile.vertices = {{-w, 0.0},
                        {-0.3 * w, 0.0},
                        {-0.3 * w + 100.0, -0.3 * kDepth},
                        {0.3 * w - 100.0, -0.7 * kDepth},
                        {0.3 * w, -kDepth},
                        {w, -kDepth}};
    return profile;
}

std::unique_ptr<_ScanSet<double>> makeScan(double lineSpacing, double pointSpacing) {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = lineSpacing;
    options.pointSpacing = pointSpacing;
    options.noiseSigma = 5.0;
    return scanProfile(gentleStep(), options);
}

// Argument: points in thousands on a square grid; 0 is the long-stretch scan.
const _ScanSet<double>& scanFor(long thousands) {
    static std::map<long, std::unique_ptr<_ScanSet<double>>> scans;
    auto& scan = scans[thousands];
    if (!scan) {
        const double side = 2.0 * kHalfWidth;
        if (thousands == 0) {
            scan = makeScan(side / 499.0, 0.25 * side / 2000.0);
        } else {
            const double spacing = side / std::sqrt(1000.0 * static_cast<double>(thousands));
            scan = makeScan(spacing, spacing);
        }
    }
    return *scan;
}

void BM_STypeCorner(benchmark::State& state) {
    const _ScanSet<double>& scan = scanFor(state.range(0));
    // Untimed first run: the kernel zeroes the point pool's fresh pages once per process, which a
    // single timed run at the largest size would otherwise carry alone.
    benchmark::DoNotOptimize(_FeatSTypeCorner<double>().extract(scan).get());
    for (auto _ : state) {
        _FeatSTypeCorner<double> nominal;
        auto result = nominal.extract(scan);
        benchmark::DoNotOptimize(result.get());
    }
    state.counters["points"] = static_cast<double>(collectPoints(scan).size());
}

// The first step of every extractor, the copy of the scan into fit points: a floor that grows with the
// memory the points take, against which the extraction's own growth shows.
void BM_ScratchCopy(benchmark::State& state) {
    const _ScanSet<double>& scan = scanFor(state.range(0));
    for (auto _ : state) {
        std::unique_ptr<_ScanSet<double>> copy(_makeFeatScanSet(scan, 100));
        benchmark::DoNotOptimize(copy.get());
    }
    state.counters["points"] = static_cast<double>(collectPoints(scan).size());
}

BENCHMARK(BM_STypeCorner)->Arg(125)->Arg(500)->Arg(2000)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ScratchCopy)->Arg(125)->Arg(500)->Arg(2000)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps each run's CPU time and point count for the exponent.
class ExponentReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto points = run.counters.find("points");
            if (run.run_type == Run::RT_Iteration && points != run.counters.end())
                measured.push_back({points->second.value, run.GetAdjustedCPUTime()});
        }
    }

    struct Measured {
        double points;
        double cpuTime;
    };
    std::vector<Measured> measured;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ExponentReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Per benchmark: the three square grids, smallest to largest, then the long-stretch scan.
    const auto& m = reporter.measured;
    const char* names[] = {"S-type corner", "scratch copy"};
    for (std::size_t k = 0; k < 2 && m.size() >= 4 * (k + 1); ++k) {
        const auto& small = m[4 * k];
        const auto& large = m[4 * k + 2];
        std::printf(
            "%s: growth exponent (125k to 2M points) %.2f; 4M points with stretches of 2000: %.0f ms\n",
            names[k], std::log(large.cpuTime / small.cpuTime) / std::log(large.points / small.points),
            m[4 * k + 3].cpuTime);
    }
    benchmark::Shutdown();
    return 0;
}
