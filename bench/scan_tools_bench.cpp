// The scan-line filters against a plain copy of the same scan; the chordal filter at several spans
// (the time per point should not grow with the span); the stitch tool's preparation (tree and
// normals) and one iteration at sizes 4x apart (the time should grow about as the points); and the
// stitching's accuracy against known truth on a shaped part seen from two scanner positions.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include <Eigen/Dense>

#include "core/scan_tools/scan_average_filter.h"
#include "core/scan_tools/scan_chordal_deviation_filter.h"
#include "core/scan_tools/scan_stitch_tool.h"
#include "core/scan_tools/stitch_surface.h"
#include "tests/support/height_field_scan.h"

namespace {

using namespace ZELM;
using namespace ZELM::testing_support;

// A gently waved sheet, so the overlap fixes all six directions of a step.
std::optional<double> wave(double x, double y) {
    return 500.0 * std::sin(x / 3000.0) * std::cos(y / 4000.0);
}

// Lines 200 um apart, points 20 um apart: halfWidth 22360 gives about 500k points per surface.
std::unique_ptr<_ScanSet<double>> scan(double halfWidth, int surfaces) {
    ScanOptions options;
    options.pose = farTiltedPose();
    options.pointSpacing = 20.0;
    options.lineSpacing = 200.0;
    options.surfaceCount = surfaces;
    options.noiseSigma = 5.0;
    return scanHeightField(halfWidth, wave, options);
}

// 1M points.
const _ScanSet<double>& millionPoints() {
    static const std::unique_ptr<_ScanSet<double>> set = scan(22360.0, 2);
    return *set;
}

// 1M points on 100 lines 100 mm long, nearly flat, so a chord may run as far as the span allows.
const _ScanSet<double>& longLines() {
    static const std::unique_ptr<_ScanSet<double>> set = [] {
        ScanOptions options;
        options.pose = farTiltedPose();
        options.pointSpacing = 10.0;
        options.lineSpacing = 1000.0;
        options.noiseSigma = 5.0;
        const auto gentle = [](double x, double y) -> std::optional<double> {
            return 40.0 * std::sin(x / 20000.0) + 20.0 * std::cos(y / 30000.0);
        };
        return scanHeightField(49995.0, gentle, options);
    }();
    return *set;
}

void BM_CopyScan(benchmark::State& state) {
    for (auto _ : state) {
        _ScanSet<double> copy(millionPoints());
        benchmark::DoNotOptimize(copy.surfaces.data());
    }
}
BENCHMARK(BM_CopyScan)->Unit(benchmark::kMillisecond);

void BM_AverageFilter(benchmark::State& state) {
    _ScanSet<double> copy(millionPoints());
    const ScanAverageFilter filter(static_cast<long>(state.range(0)), 500.0);
    for (auto _ : state) {
        filter.applyFilter(copy);
    }
}
BENCHMARK(BM_AverageFilter)->Arg(3)->Arg(15)->Unit(benchmark::kMillisecond);

// The chordal filter deletes points, so each round filters a fresh copy: compare with BM_CopyLongLines.
void BM_CopyLongLines(benchmark::State& state) {
    for (auto _ : state) {
        _ScanSet<double> copy(longLines());
        benchmark::DoNotOptimize(copy.surfaces.data());
    }
}
BENCHMARK(BM_CopyLongLines)->Unit(benchmark::kMillisecond);

// Argument: the maximum span in millimetres.
void BM_CopyAndChordalFilter(benchmark::State& state) {
    const ScanChordalDeviationFilter filter(250.0, 1000.0 * static_cast<double>(state.range(0)));
    for (auto _ : state) {
        _ScanSet<double> copy(longLines());
        filter.applyFilter(copy);
        benchmark::DoNotOptimize(copy.surfaces.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_CopyAndChordalFilter)->Arg(5)->Arg(25)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(1);

// Half widths for about 125k, 500k and 2M points per surface.
constexpr double kSmall = 11180.0;
constexpr double kLarge = 22360.0;
constexpr double kHuge = 44720.0;

void BM_StitchPrepare(benchmark::State& state) {
    const auto set = scan(static_cast<double>(state.range(0)), 1);
    for (auto _ : state) {
        StitchSurface prepared(*set->surfaces[0]);
        benchmark::DoNotOptimize(prepared.size());
    }
    state.counters["points"] = static_cast<double>(StitchSurface(*set->surfaces[0]).size());
}
BENCHMARK(BM_StitchPrepare)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Arg(kHuge)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Two passes, the second 30 um off: preparation of both plus one iteration of steps.
void BM_StitchOneIteration(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto set = scan(static_cast<double>(state.range(0)), 2);
        for (auto* frame : set->surfaces[1]->frames) {
            for (auto* point : frame->getScanLine()->points) {
                point->position().setCoordinates(point->position().getCoordinates() +
                                                 MathVector(20.0, -15.0, 10.0));
            }
        }
        state.ResumeTiming();
        ScanStitchTool tool(500.0);
        tool.addSurfacePointer(set->surfaces[0], false);
        tool.addSurfacePointer(set->surfaces[1], false);
        tool.stitchSurfaces(1, PointToPlane);
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StitchOneIteration)
    ->Arg(kSmall)
    ->Arg(kLarge)
    ->Arg(kHuge)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A smooth part with a body, a head and two ears over a disc of 40 mm radius, some 20 mm high.
std::optional<double> figure(double x, double y) {
    if (x * x + y * y > 40000.0 * 40000.0) {
        return std::nullopt;
    }
    struct Bump {
        double x, y, height, width;
    };
    static constexpr Bump bumps[] = {{-5000.0, -4000.0, 16000.0, 16000.0},
                                     {18000.0, 12000.0, 9000.0, 7000.0},
                                     {24000.0, 24000.0, 6000.0, 3000.0},
                                     {14000.0, 27000.0, 5000.0, 2500.0},
                                     {-28000.0, -15000.0, 3000.0, 4000.0}};
    double z = 0.0;
    for (const Bump& b : bumps) {
        const double dx = x - b.x, dy = y - b.y;
        z += b.height * std::exp(-(dx * dx + dy * dy) / (2.0 * b.width * b.width));
    }
    return z;
}

std::vector<Eigen::Vector3d> pointsOf(const _ScanSurface<double>& surface) {
    std::vector<Eigen::Vector3d> points;
    for (const auto* frame : surface.frames) {
        if (frame->hasScanLine()) {
            for (const auto* point : frame->getScanLine()->points) {
                const MathVector& p = point->position().getCoordinates();
                points.emplace_back(p.x, p.y, p.z);
            }
        }
    }
    return points;
}

// Two views of the figure from scanner positions whose lines cross at 35 degrees; the second view is
// then turned by 0.5 degrees and moved by 0.3 mm. Arguments: line spacing and point spacing (um).
// Counters: RMS and largest distance of the second view's points from where they belong (um), and
// the angle left (millidegrees).
void BM_StitchAccuracy(benchmark::State& state) {
    const double lineSpacing = static_cast<double>(state.range(0));
    const double pointSpacing = static_cast<double>(state.range(1));
    ScanOptions options;
    options.pose = farTiltedPose();
    options.lineSpacing = lineSpacing;
    options.pointSpacing = pointSpacing;
    options.noiseSigma = 5.0;
    options.seed = 3;
    const auto first = scanHeightField(42000.0, figure, options);
    options.lineAngleDegrees = 35.0;
    options.gridOffsetX = 0.37 * pointSpacing;
    options.gridOffsetY = 0.61 * lineSpacing;
    options.seed = 4;
    const auto second = scanHeightField(42000.0, figure, options);
    const std::vector<Eigen::Vector3d> truth = pointsOf(*second->surfaces[0]);

    const Eigen::Vector3d centre(farTiltedPose().getTranslation().x, farTiltedPose().getTranslation().y,
                                 farTiltedPose().getTranslation().z);
    const Eigen::Matrix3d turn =
        Eigen::AngleAxisd(0.5 * std::numbers::pi / 180.0, Eigen::Vector3d(0.3, -0.5, 0.8).normalized())
            .toRotationMatrix();
    const Eigen::Vector3d shift = Eigen::Vector3d(0.6, 0.3, -0.74).normalized() * 300.0;
    double rms = 0.0, largest = 0.0, angle = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        _ScanSet<double> fixed(*first);
        _ScanSet<double> moved(*second);
        for (auto* frame : moved.surfaces[0]->frames) {
            if (frame->hasScanLine()) {
                for (auto* point : frame->getScanLine()->points) {
                    const MathVector& p = point->position().getCoordinates();
                    const Eigen::Vector3d q =
                        turn * (Eigen::Vector3d(p.x, p.y, p.z) - centre) + centre + shift;
                    point->position().setCoordinates(q.x(), q.y(), q.z());
                }
            }
        }
        state.ResumeTiming();
        ScanStitchTool tool(1000.0);
        tool.addSurfacePointer(fixed.surfaces[0], false);
        tool.addSurfacePointer(moved.surfaces[0], false);
        tool.stitchSurfaces(3, PointToPlane);
        state.PauseTiming();
        const std::vector<Eigen::Vector3d> result = pointsOf(*moved.surfaces[0]);
        Eigen::Vector3d meanResult = Eigen::Vector3d::Zero(), meanTruth = Eigen::Vector3d::Zero();
        double sum = 0.0;
        largest = 0.0;
        for (std::size_t i = 0; i < result.size(); ++i) {
            const double d = (result[i] - truth[i]).norm();
            sum += d * d;
            largest = std::max(largest, d);
            meanResult += result[i];
            meanTruth += truth[i];
        }
        rms = std::sqrt(sum / static_cast<double>(result.size()));
        meanResult /= static_cast<double>(result.size());
        meanTruth /= static_cast<double>(result.size());
        Eigen::Matrix3d cross = Eigen::Matrix3d::Zero();
        for (std::size_t i = 0; i < result.size(); ++i) {
            cross += (result[i] - meanResult) * (truth[i] - meanTruth).transpose();
        }
        const Eigen::JacobiSVD<Eigen::Matrix3d> svd(cross, Eigen::ComputeFullU | Eigen::ComputeFullV);
        Eigen::Matrix3d rotation = svd.matrixV() * svd.matrixU().transpose();
        if (rotation.determinant() < 0.0) {
            Eigen::Matrix3d flip = Eigen::Matrix3d::Identity();
            flip(2, 2) = -1.0;
            rotation = svd.matrixV() * flip * svd.matrixU().transpose();
        }
        angle = Eigen::AngleAxisd(rotation).angle() * 180.0 / std::numbers::pi * 1000.0;
        state.counters["points"] = static_cast<double>(result.size());
        state.ResumeTiming();
    }
    state.counters["rms_um"] = rms;
    state.counters["max_um"] = largest;
    state.counters["mdeg"] = angle;
}
BENCHMARK(BM_StitchAccuracy)->Args({1240, 40})->Args({555, 20})->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
