// The renderer's costs for a million points: building the arrays, and a whole frame against a bare
// glDrawArrays of the same arrays in the same GL state (OSMesa, 1000 x 713).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

#include "app/render/gl_api.h"
#include "app/render/gl_data_container.h"
#include "tests/app/render/offscreen_context.h"
#include "tests/app/render/render_scans.h"

namespace {

constexpr int kLines = 1000;
constexpr int kPointsPerLine = 1000;
constexpr int kWidth = 1000;
constexpr int kHeight = 713;

// A gently curved sheet, 100 um between points and 200 um between lines, as a line scanner sees it.
const ScanSetListHolder& millionPoints() {
    static const auto holder = [] {
        auto h = std::make_unique<ScanSetListHolder>();
        SurfacePoints lines(kLines);
        for (int k = 0; k < kLines; ++k) {
            lines[k].reserve(kPointsPerLine);
            for (int i = 0; i < kPointsPerLine; ++i) {
                const double x = i * 100.0;
                const double y = k * 200.0;
                lines[k].push_back({x, y, 3000.0 * std::sin(x / 20000.0) * std::cos(y / 30000.0)});
            }
        }
        h->add(makeScanSet({lines}));
        return h;
    }();
    return *holder;
}

void BM_BuildVertexArrays(benchmark::State& state) {
    const auto& sets = millionPoints();
    GLDataContainer gl;
    for (auto _ : state) {
        gl.buildVertexArrays(sets.list(), true, false);
        benchmark::DoNotOptimize(gl.getNormals().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(gl.getPointCount()));
}
BENCHMARK(BM_BuildVertexArrays)->Unit(benchmark::kMillisecond);

void BM_BuildColoursOnly(benchmark::State& state) {
    const auto& sets = millionPoints();
    GLDataContainer gl;
    gl.buildVertexArrays(sets.list(), true, false);
    for (auto _ : state) {
        gl.buildVertexArrays(sets.list(), true, true);
        benchmark::DoNotOptimize(gl.getColours().data());
    }
}
BENCHMARK(BM_BuildColoursOnly)->Unit(benchmark::kMillisecond);

double secondsOf(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The frame's GL state is what the renderer leaves behind (projection, camera, lighting, point size);
// the bare draw repeats only the clear and glDrawArrays on the same arrays.
void bareDraw(const GLDataContainer& gl) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_DOUBLE, 0, gl.getVertices().data());
    glNormalPointer(GL_DOUBLE, 0, gl.getNormals().data());
    glColorPointer(3, GL_UNSIGNED_BYTE, 0, gl.getColours().data());
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(gl.getPointCount()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glFinish();
}

// Both draws in every iteration, so the ratio compares like with like on a noisy machine.
void BM_FrameAgainstBareDrawArrays(benchmark::State& state) {
    const auto& sets = millionPoints();
    OffscreenContext context(kWidth, kHeight);
    GLDataContainer gl;
    gl.initGL();
    gl.resize(kWidth, kHeight);
    gl.shading = state.range(0) != 0;
    gl.buildVertexArrays(sets.list(), true, false);
    const double aspect = static_cast<double>(kWidth) / kHeight;
    gl.draw(aspect); // warm-up, and the state the bare draw reuses
    glFinish();
    double frame = 0.0;
    double bare = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        gl.draw(aspect);
        glFinish();
        const double f = secondsOf(start);
        start = std::chrono::steady_clock::now();
        bareDraw(gl);
        const double b = secondsOf(start);
        frame += f;
        bare += b;
        state.SetIterationTime(f);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = 1000.0 * frame / n;
    state.counters["bare_ms"] = 1000.0 * bare / n;
    state.counters["frame_over_bare"] = frame / bare;
}
BENCHMARK(BM_FrameAgainstBareDrawArrays)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("shading")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
