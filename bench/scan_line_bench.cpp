// Building and freeing scan lines: pooled points against one general-purpose allocation per point.
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

#include "core/scan_line.h"
#include "core/scan_point_pool.h"

namespace {

using ZELM::_GeoPoint;
using ZELM::_ScanLine;
using ZELM::_ScanPoint;
using ZELM::ScanPointPool;

// The same layout as a scan point, allocated by the global heap.
struct HeapPoint {
    virtual ~HeapPoint() = default;
    void* proxy = nullptr;
    _GeoPoint<double> position;
};

void BM_LineOfPooledPoints(benchmark::State& state) {
    const auto n = static_cast<unsigned>(state.range(0));
    // Slots taken from the heap by the first line of this size plus its pointer vector; later lines,
    // and later runs of the benchmark, reuse the same slots.
    static std::map<unsigned, double> firstLineBytes;
    if (!firstLineBytes.contains(n)) {
        const std::size_t before = ScanPointPool::reservedBytes();
        _ScanLine<double> first(n);
        firstLineBytes[n] = static_cast<double>(ScanPointPool::reservedBytes() - before +
                                                first.points.capacity() * sizeof(void*)) /
                            n;
    }
    state.counters["bytes_per_point"] = firstLineBytes[n];
    for (auto _ : state) {
        _ScanLine<double> line(n);
        benchmark::DoNotOptimize(line.points.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

void BM_BaselineHeapPerPoint(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::vector<HeapPoint*> points;
        points.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            points.push_back(new HeapPoint());
        benchmark::DoNotOptimize(points.data());
        for (HeapPoint* point : points)
            delete point;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

BENCHMARK(BM_LineOfPooledPoints)->Arg(1000)->Arg(1000000);
BENCHMARK(BM_BaselineHeapPerPoint)->Arg(1000)->Arg(1000000);

} // namespace

BENCHMARK_MAIN();
