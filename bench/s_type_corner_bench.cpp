// S-type corner extraction on 500 scan lines whose middle stretches hold about 300 and about 2000
// points. The window search slides a window of a sixth of the stretch over it and counts every point of
// the stretch for each window, so its cost grows with the square of the stretch. Each extraction is
// measured beside the copy of the same scan into fit points, the first step of every extractor, so the
// ratio of the two stays comparable between runs; the square law shows in how that ratio grows from
// the short stretches to the long ones.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "core/scan_set.h"
#include "feature/feat_s_type_corner.h"
#include "fit/feat_scan_point.h"
#include "tests/support/synthetic_profiles.h"

namespace {

using namespace ZELM;
using namespace ZELM::testing_support;

constexpr double kHalfWidth = 20000.0;
constexpr int kLines = 500;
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

// Point spacing that puts `stretch` points on the middle quarter of a line.
std::unique_ptr<_ScanSet<double>> makeScan(double stretch) {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = 2.0 * kHalfWidth / (kLines - 1);
    options.pointSpacing = 0.25 * 2.0 * kHalfWidth / stretch;
    options.noiseSigma = 5.0;
    return scanProfile(gentleStep(), options);
}

// Scans are made once per stretch and kept for the whole run.
const _ScanSet<double>& scanFor(double stretch) {
    static std::map<double, std::unique_ptr<_ScanSet<double>>> scans;
    auto& scan = scans[stretch];
    if (!scan)
        scan = makeScan(stretch);
    return *scan;
}

void reportPoints(benchmark::State& state, const _ScanSet<double>& scan) {
    state.counters["points"] = static_cast<double>(collectPoints(scan).size());
    state.counters["stretch"] = static_cast<double>(state.range(0));
}

void BM_ScratchCopy(benchmark::State& state) {
    const _ScanSet<double>& scan = scanFor(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<_ScanSet<double>> copy(_makeFeatScanSet(scan, 100));
        benchmark::DoNotOptimize(copy.get());
    }
    reportPoints(state, scan);
}

void BM_STypeCorner(benchmark::State& state) {
    const _ScanSet<double>& scan = scanFor(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        _FeatSTypeCorner<double> nominal;
        auto result = nominal.extract(scan);
        benchmark::DoNotOptimize(result.get());
    }
    reportPoints(state, scan);
}

BENCHMARK(BM_ScratchCopy)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_STypeCorner)->Arg(300)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
