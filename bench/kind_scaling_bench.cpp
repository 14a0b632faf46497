// The cost of every feature kind at 125k, 500k and 2M points, on scans shaped as in the kinds' own tests
// (tilted and far from the origin, with noise), and each kind's growth exponent: the slope of log CPU time
// over log points through the three sizes, each the fastest of five repetitions. A kind whose exponent
// exceeds 1.1 is flagged: its cost grows faster than the points it reads. Run from an optimised build, e.g.
// build-bench/bench/bench_kind_scaling.
//
// The repetitions of all sizes run in random order unless --benchmark_enable_random_interleaving says
// otherwise: the speed of a core here can change for minutes at a time (another tenant on its sibling
// thread), and sizes timed one after the other would each see a different state, which bends the slope.
// Spread over the whole run, the fastest repetition of every size is taken in the same states.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "core/geo_functions.h"
#include "core/scan_set.h"
#include "feature/feat_corner.h"
#include "feature/feat_cylinder.h"
#include "feature/feat_edge.h"
#include "feature/feat_edge_ref_pair.h"
#include "feature/feat_fixture_edge.h"
#include "feature/feat_gap_flush.h"
#include "feature/feat_hex_hole.h"
#include "feature/feat_hole.h"
#include "feature/feat_line_range.h"
#include "feature/feat_min_range.h"
#include "feature/feat_patch.h"
#include "feature/feat_round_slot.h"
#include "feature/feat_s_type_corner.h"
#include "feature/feat_sphere.h"
#include "feature/feat_square_slot.h"
#include "feature/feat_vertex_corner.h"
#include "tests/support/synthetic_cylinder.h"
#include "tests/support/synthetic_hex_hole.h"
#include "tests/support/synthetic_panels.h"
#include "tests/support/synthetic_profiles.h"
#include "tests/support/synthetic_scan.h"
#include "tests/support/synthetic_slot.h"

namespace {

using namespace ZELM;
using namespace ZELM::testing_support;

using Scan = std::unique_ptr<_ScanSet<double>>;
constexpr double kHalfWidth = 20000.0;
constexpr double kSquare = 4.0 * kHalfWidth * kHalfWidth;

// A noisy scanner on a square grid that puts about `points` points on `area`.
ScanOptions scannerFor(double area, double points, double noise = 10.0) {
    const double spacing = std::sqrt(area / points);
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = spacing;
    options.pointSpacing = spacing;
    options.noiseSigma = noise;
    return options;
}

MathVector rotated(const MathVector& v) {
    return _transformDirection(farTiltedPose(), v);
}

// One kind: how its scan of about N points is made, and one extraction from it. A pair kind also has a
// second scan, made from the first, and gets it as `reference`.
struct Kind {
    const char* name;
    std::function<Scan(double points)> scan;
    std::function<void(const _ScanSet<double>& scan, const _ScanSet<double>* reference)> extract;
    std::function<Scan(const _ScanSet<double>& scan)> reference = nullptr;
};

template <class Record> void extractDefault(const _ScanSet<double>& scan, const _ScanSet<double>*) {
    Record nominal;
    auto result = nominal.extract(scan);
    benchmark::DoNotOptimize(result.get());
}

Profile gentleStep() {
    const double w = kHalfWidth;
    const double depth = 6000.0;
    Profile profile;
    profile.halfWidth = w;
    profile.vertices = {
        {-w, 0.0},         {-0.3 * w, 0.0}, {-0.3 * w + 100.0, -0.3 * depth}, {0.3 * w - 100.0, -0.7 * depth},
        {0.3 * w, -depth}, {w, -depth}};
    return profile;
}

Scan edgeScan(double points, EdgeBeyond beyond, int sheetSide, double edgeX, double noise) {
    EdgeShape shape;
    shape.sheetSide = sheetSide;
    shape.edgeX = edgeX;
    shape.beyond = beyond;
    return scanProfile(edgeProfile(shape), scannerFor(kSquare, points, noise));
}

// The fixture edge's sheet on the head 40% of every line, a floor beyond.
Scan fixtureEdgeScan(double points, double shift, double noise) {
    return edgeScan(points, EdgeBeyond::Floor, -1, -0.2 * 2.0 * kHalfWidth + 50.0 + shift, noise);
}

// Panels with a fixed point spacing: more points mean more lines across the joint, as in a scan.
Scan panelsScan(double points) {
    const PanelsWithGap panels{12500.0, 3000.0, 1000.0, 0.0};
    const double pointSpacing = 50.0;
    const double width = 2.0 * panels.halfWidth;
    ScanOptions options = scannerFor(1.0, 1.0);
    options.pointSpacing = pointSpacing;
    options.lineSpacing = width * ((width - panels.gap) / pointSpacing) / points;
    return scanPanelsWithGap(panels, options);
}

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"sphere",
         [](double n) {
             const SphereCap cap{12700.0, 60.0};
             const double rim = cap.radius * std::sin(cap.capAngleDegrees * std::numbers::pi / 180.0);
             return scanSphereCap(cap, scannerFor(std::numbers::pi * rim * rim, n));
         },
         extractDefault<_FeatSphere<double>>},
        {"hole",
         [](double n) {
             return scanPlateWithHole({kHalfWidth, 5000.0}, scannerFor(kSquare, n));
         },
         extractDefault<_FeatHole<double>>},
        {"vertex corner",
         [](double n) {
             ThreePlaneVertex corner;
             corner.halfWidth = 25000.0;
             return scanThreePlaneVertex(corner, scannerFor(4.0 * 25000.0 * 25000.0, n));
         },
         extractDefault<_FeatVertexCorner<double>>},
        {"round slot",
         [](double n) {
             return scanPlateWithSlot({kHalfWidth, 16000.0, 6000.0, 30.0, true}, scannerFor(kSquare, n, 5.0));
         },
         extractDefault<_FeatRoundSlot<double>>},
        {"square slot",
         [](double n) {
             return scanPlateWithSlot({kHalfWidth, 16000.0, 6000.0, 30.0, false},
                                      scannerFor(kSquare, n, 5.0));
         },
         extractDefault<_FeatSquareSlot<double>>},
        {"cylinder",
         [](double n) {
             const CylinderAcrossLines cylinder{8000.0, 90.0, kHalfWidth, false};
             return scanCylinder(cylinder, scannerFor(2.0 * cylinder.radius * 2.0 * kHalfWidth, n));
         },
         extractDefault<_FeatCylinder<double>>},
        {"hex hole",
         [](double n) {
             return scanPlateWithHexHole({kHalfWidth, 5000.0, 10.0}, scannerFor(kSquare, n));
         },
         extractDefault<_FeatHexHole<double>>},
        {"corner",
         [](double n) {
             return scanProfile(cornerProfile(45.0, 45.0, kHalfWidth), scannerFor(kSquare, n, 5.0));
         },
         extractDefault<_FeatCorner<double>>},
        {"s-type corner", [](double n) { return scanProfile(gentleStep(), scannerFor(kSquare, n, 5.0)); },
         extractDefault<_FeatSTypeCorner<double>>},
        {"edge", [](double n) { return edgeScan(n, EdgeBeyond::Air, 1, 50.0, 2.0); },
         extractDefault<_FeatEdge<double>>},
        {"fixture edge", [](double n) { return fixtureEdgeScan(n, 0.0, 2.0); },
         extractDefault<_FeatFixtureEdge<double>>},
        // The CAD reference (exact, an edge a little further on) and the part in one extraction.
        {"edge ref pair", [](double n) { return fixtureEdgeScan(n / 2, 0.0, 2.0); },
         [](const _ScanSet<double>& part, const _ScanSet<double>* reference) {
             _FeatEdgeRefPair<double> nominal;
             auto result = nominal.extractPair(*reference, part);
             benchmark::DoNotOptimize(result.get());
         },
         [](const _ScanSet<double>& part) {
             return fixtureEdgeScan(double(collectPoints(part).size()), 100.0, 0.0);
         }},
        {"gap and flush", panelsScan, extractDefault<_FeatGapFlush<double>>},
        {"patch", [](double n) { return scanPlate(Plate{kHalfWidth}, scannerFor(kSquare, n, 5.0)); },
         extractDefault<_FeatPatch<double>>},
        {"min range", [](double n) { return scanBump(Bump{kHalfWidth}, scannerFor(kSquare, n, 5.0)); },
         [](const _ScanSet<double>& scan, const _ScanSet<double>*) {
             _FeatMinRange<double> nominal(farTiltedPose().apply(MathVector(0.0, 0.0, 0.0)),
                                           rotated(MathVector(0.0, 0.0, 1.0)));
             auto result = nominal.extract(scan);
             benchmark::DoNotOptimize(result.get());
         }},
        {"line range", [](double n) { return scanPlate(Plate{kHalfWidth}, scannerFor(kSquare, n, 5.0)); },
         [](const _ScanSet<double>& scan, const _ScanSet<double>*) {
             const _GeoPoint<double> through(farTiltedPose().apply(MathVector(0.0, 0.0, 0.0)));
             _FeatLineRange<double> nominal(through,
                                            _GeoLine<double>(through, rotated(MathVector(0.0, 0.0, 1.0))));
             auto result = nominal.extract(scan);
             benchmark::DoNotOptimize(result.get());
         }},
    };
    return all;
}

constexpr double kSizes[] = {125000.0, 500000.0, 2000000.0};

// The scans are made before the timing starts and dropped after it, so that only one size of one kind is
// held at a time. One extraction runs before the timing: the first extraction at a new size takes fresh
// pages for its working copy from the system (page faults, the kernel zeroing them), a cost the point
// pool pays once per process and size, not per extraction.
void BM_Kind(benchmark::State& state, const Kind* kind, double points) {
    const Scan scan = kind->scan(points);
    const Scan reference = kind->reference ? kind->reference(*scan) : nullptr;
    try {
        kind->extract(*scan, reference.get());
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
    }
    for (auto _ : state) {
        try {
            kind->extract(*scan, reference.get());
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    state.counters["points"] = static_cast<double>(collectPoints(*scan).size());
}

// The console table, then each kind's exponent from the CPU time per extraction.
class ExponentReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Aggregate || run.aggregate_name != "min")
                continue;
            const std::string name = run.benchmark_name();
            const std::string kind = name.substr(0, name.find('/'));
            samples_[kind].push_back(
                {run.counters.at("points").value,
                 run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit)});
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-16s %12s %12s %12s %9s\n", "kind", "ms @ small", "ms @ middle", "ms @ large",
                    "exponent");
        for (const Kind& kind : kinds()) {
            const auto found = samples_.find(kind.name);
            if (found == samples_.end())
                continue;
            std::vector<Sample> s = found->second;
            std::sort(s.begin(), s.end(),
                      [](const Sample& a, const Sample& b) { return a.points < b.points; });
            std::printf("%-16s", kind.name);
            if (s.size() != std::size(kSizes)) {
                std::printf(" (a size failed)\n");
                continue;
            }
            for (const Sample& sample : s)
                std::printf(" %12.1f", sample.seconds * 1e3);
            const double exponent = slope(s);
            std::printf(" %9.2f%s\n", exponent, exponent > 1.1 ? "  above N^1.1" : "");
        }
    }

private:
    struct Sample {
        double points;
        double seconds;
    };

    // Least-squares slope of log seconds over log points.
    static double slope(const std::vector<Sample>& samples) {
        double mx = 0.0, my = 0.0;
        for (const Sample& s : samples) {
            mx += std::log(s.points);
            my += std::log(s.seconds);
        }
        mx /= double(samples.size());
        my /= double(samples.size());
        double sxy = 0.0, sxx = 0.0;
        for (const Sample& s : samples) {
            sxy += (std::log(s.points) - mx) * (std::log(s.seconds) - my);
            sxx += (std::log(s.points) - mx) * (std::log(s.points) - mx);
        }
        return sxx > 0.0 ? sxy / sxx : 0.0;
    }

    std::map<std::string, std::vector<Sample>> samples_;
};

// The fastest of the repetitions: other work on the machine only ever adds time.
double fastest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char** argv) {
    for (const Kind& kind : kinds())
        for (const double points : kSizes)
            benchmark::RegisterBenchmark((std::string(kind.name) + "/" + std::to_string(int(points))).c_str(),
                                         BM_Kind, &kind, points)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.3)
                ->Repetitions(5)
                ->ComputeStatistics("min", fastest)
                ->ReportAggregatesOnly(true);
    std::vector<char*> args(argv, argv + argc);
    const auto interleavingSet = std::any_of(args.begin(), args.end(), [](const char* arg) {
        return std::string_view(arg).starts_with("--benchmark_enable_random_interleaving");
    });
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!interleavingSet)
        args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    ExponentReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
