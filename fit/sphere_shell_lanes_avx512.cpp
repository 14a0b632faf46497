// The shell walks for machines with AVX-512 (F and DQ): one register per lane vector. Built with those
// instructions enabled; only called when the machine has them.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "fit/sphere_shell_lane_vectors.h"
#include "fit/sphere_shell_lanes.h"

namespace ZELM {

namespace {

// Stands in for the points beyond the end of a line, so a group always loads eight points.
alignas(64) const unsigned char kNoPoint[128] = {};

// The points of a group: each point's coordinates and tag are one 32-byte load, and the eight loads
// are turned into one register per value.
struct PointGroup {
    bool full;
    std::size_t remaining;
    const unsigned char* pointers; // the group's first point pointer
    ShellLaneInts active;
    ShellLanes x, y, z;
    ShellLaneWords tag;
};

inline __attribute__((always_inline)) const unsigned char* pointAt(const unsigned char* pointers, int i) {
    const unsigned char* point;
    __builtin_memcpy(&point, pointers + i * sizeof(void*), sizeof(void*));
    return point;
}

inline __attribute__((always_inline)) const unsigned char* pointOrNone(const PointGroup& g, int i) {
    return std::size_t(i) < g.remaining ? pointAt(g.pointers, i) : kNoPoint;
}

inline __attribute__((always_inline)) __m256d load(const unsigned char* point, std::ptrdiff_t coordinates) {
    return _mm256_loadu_pd(reinterpret_cast<const double*>(point + coordinates));
}

// Two points' values in one register. The shuffles are the compiler's own: the intrinsics' masked forms
// leave an undefined operand that -Werror refuses.
inline __attribute__((always_inline)) __m512d pair(__m256d low, __m256d high) {
    return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
}

// a holds points 0 and 2 (x y z tag each), b 1 and 3, d 4 and 6, e 5 and 7.
inline __attribute__((always_inline)) void transpose(PointGroup& g, __m512d a, __m512d b, __m512d d,
                                                     __m512d e) {
    // xz03 = x0 x1 z0 z1 x2 x3 z2 z3, yt03 = y0 y1 t0 t1 y2 y3 t2 t3, and so on.
    const __m512d xz03 = __builtin_shufflevector(a, b, 0, 8, 2, 10, 4, 12, 6, 14);
    const __m512d yt03 = __builtin_shufflevector(a, b, 1, 9, 3, 11, 5, 13, 7, 15);
    const __m512d xz47 = __builtin_shufflevector(d, e, 0, 8, 2, 10, 4, 12, 6, 14);
    const __m512d yt47 = __builtin_shufflevector(d, e, 1, 9, 3, 11, 5, 13, 7, 15);
    g.x = ShellLanes(__builtin_shufflevector(xz03, xz47, 0, 1, 4, 5, 8, 9, 12, 13));
    g.z = ShellLanes(__builtin_shufflevector(xz03, xz47, 2, 3, 6, 7, 10, 11, 14, 15));
    g.y = ShellLanes(__builtin_shufflevector(yt03, yt47, 0, 1, 4, 5, 8, 9, 12, 13));
    g.tag = ShellLaneWords(__builtin_shufflevector(yt03, yt47, 2, 3, 6, 7, 10, 11, 14, 15));
}

inline __attribute__((always_inline)) PointGroup loadGroup(const ShellLanePoints& points, std::size_t first) {
    PointGroup g;
    g.remaining = points.count - first;
    g.full = g.remaining >= std::size_t(kShellLanes);
    g.pointers = static_cast<const unsigned char*>(points.points) + first * sizeof(void*);
    const std::ptrdiff_t c = points.coordinates;
    if (g.full) {
        const unsigned char* p = g.pointers;
        g.active = ShellLaneInts{} - 1;
        transpose(g, pair(load(pointAt(p, 0), c), load(pointAt(p, 2), c)),
                  pair(load(pointAt(p, 1), c), load(pointAt(p, 3), c)),
                  pair(load(pointAt(p, 4), c), load(pointAt(p, 6), c)),
                  pair(load(pointAt(p, 5), c), load(pointAt(p, 7), c)));
        return g;
    }
    // The last points of a line: kNoPoint stands in for the missing ones.
    const ShellLaneInts lane{0, 1, 2, 3, 4, 5, 6, 7};
    g.active = lane < std::int64_t(g.remaining);
    transpose(g, pair(load(pointOrNone(g, 0), c), load(pointOrNone(g, 2), c)),
              pair(load(pointOrNone(g, 1), c), load(pointOrNone(g, 3), c)),
              pair(load(pointOrNone(g, 4), c), load(pointOrNone(g, 6), c)),
              pair(load(pointOrNone(g, 5), c), load(pointOrNone(g, 7), c)));
    return g;
}

inline __attribute__((always_inline)) void storeTag(const PointGroup& g, int i, std::ptrdiff_t tag,
                                                    std::uint64_t word) {
    __builtin_memcpy(const_cast<unsigned char*>(pointAt(g.pointers, i)) + tag, &word, sizeof(word));
}

inline __attribute__((always_inline)) void storeTags(const ShellLanePoints& points, const PointGroup& g,
                                                     ShellLaneWords tags, ShellLaneInts write) {
    for (int i = 0; i < kShellLanes; ++i)
        if (write[i])
            storeTag(g, i, points.tag, tags[i]);
}

inline __attribute__((always_inline)) void storeActiveTags(const ShellLanePoints& points, const PointGroup& g,
                                                           ShellLaneWords tags) {
    if (g.full) {
        for (int i = 0; i < kShellLanes; ++i)
            storeTag(g, i, points.tag, tags[i]);
    } else {
        storeTags(points, g, tags, g.active);
    }
}

inline __attribute__((always_inline)) ShellLanes sqrtLanes(ShellLanes values) {
    return ShellLanes(_mm512_maskz_sqrt_pd(__mmask8(0xff), __m512d(values))); // the unmasked form warns
}

} // namespace

#include "fit/sphere_shell_lane_walks.inc"

namespace {

// The 32-byte load of a point needs its tag right after its coordinates (and kNoPoint to hold them);
// otherwise the portable walks.
bool tagFollowsCoordinates(const ShellLanePoints& points) {
    return points.tag == points.coordinates + 24 && points.coordinates >= 0 &&
           points.coordinates + 32 <= std::ptrdiff_t(sizeof(kNoPoint));
}

void sumLineWide(const ShellLanePoints& points, const ShellSumWalk& walk, ShellLineSums& sums) {
    if (tagFollowsCoordinates(points))
        sumLine(points, walk, sums);
    else
        kPortableShellLaneWalks.sumLine(points, walk, sums);
}

void labelLineWide(const ShellLanePoints& points, const ShellMeasure& shell) {
    if (tagFollowsCoordinates(points))
        labelLine(points, shell);
    else
        kPortableShellLaneWalks.labelLine(points, shell);
}

void measureLineWide(const ShellLanePoints& points, const ShellMeasure& shell, ShellLineSums& sums,
                     ShellLineStatistics& statistics) {
    if (tagFollowsCoordinates(points))
        measureLine(points, shell, sums, statistics);
    else
        kPortableShellLaneWalks.measureLine(points, shell, sums, statistics);
}

} // namespace

const ShellLaneWalks kAvx512ShellLaneWalks{sumLineWide, labelLineWide, measureLineWide};

} // namespace ZELM
