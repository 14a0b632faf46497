// The shell walks for machines with AVX2: four lanes to a 256-bit register. A line is walked twice, lanes
// 0-3 and then lanes 4-7, so that each running value of a walk takes one of the sixteen registers, not two
// (the thirteen sums of a sum walk stay in registers). The lanes never meet before they are combined, so
// walking them apart changes no bit. Built with AVX2 enabled; only called when the machine has it.
//
// Each lane takes the same steps as lane j of the portable walks (sphere_shell_lanes_portable.cpp) and of
// the other vector walks (sphere_shell_lane_walks.inc), and the lanes are combined in the same order.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "fit/sphere_shell_lanes.h"

namespace ZELM {

namespace {

constexpr int kQuadLanes = 4;

typedef double Quad __attribute__((vector_size(32)));
typedef std::int64_t QuadWords __attribute__((vector_size(32))); // tags, and masks (true is all ones)

constexpr std::int64_t kLowHalf = 0xffffffff;
constexpr std::int64_t kAbsBits = 0x7fffffffffffffff;

// A level as the high half of a tag word: compared as signed words, such words keep the levels' order
// whatever residual the low half holds.
constexpr std::int64_t levelWord(int level) {
    return std::int64_t(level) * (std::int64_t(1) << 32);
}

// Stands in for the points beyond the end of a line, so a quad always loads four points.
alignas(64) const unsigned char kNoPoint[128] = {};

inline __attribute__((always_inline)) const unsigned char* pointAt(const unsigned char* pointers, int i) {
    const unsigned char* point;
    __builtin_memcpy(&point, pointers + i * sizeof(void*), sizeof(void*));
    return point;
}

// Four points of a line, one to a lane, and the lanes that hold one.
struct PointQuad {
    const unsigned char* pointers; // the quad's first point pointer
    int count;
    QuadWords active;
    Quad x, y, z;
    QuadWords tag;
};

// The 16 bytes at `offset` of two points, side by side.
inline __attribute__((always_inline)) __m256d pairAt(const unsigned char* a, const unsigned char* b,
                                                     std::ptrdiff_t offset) {
    const __m128d low = _mm_loadu_pd(reinterpret_cast<const double*>(a + offset));
    const __m128d high = _mm_loadu_pd(reinterpret_cast<const double*>(b + offset));
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
}

// x y z tag of four points, one value to a register: pairs of points 0 and 2, 1 and 3, interleaved.
inline __attribute__((always_inline)) void
transpose(PointQuad& q, const unsigned char* const (&p)[kQuadLanes], std::ptrdiff_t coordinates) {
    const __m256d xy02 = pairAt(p[0], p[2], coordinates), xy13 = pairAt(p[1], p[3], coordinates);
    const __m256d zt02 = pairAt(p[0], p[2], coordinates + 16), zt13 = pairAt(p[1], p[3], coordinates + 16);
    q.x = Quad(_mm256_unpacklo_pd(xy02, xy13));
    q.y = Quad(_mm256_unpackhi_pd(xy02, xy13));
    q.z = Quad(_mm256_unpacklo_pd(zt02, zt13));
    q.tag = QuadWords(_mm256_unpackhi_pd(zt02, zt13));
}

// Points first.. of a line, up to four of them (0 in the lanes not active).
inline __attribute__((always_inline)) PointQuad loadQuad(const ShellLanePoints& points, std::size_t first) {
    PointQuad q;
    q.pointers = static_cast<const unsigned char*>(points.points) + first * sizeof(void*);
    const std::size_t remaining = points.count - first;
    q.count = remaining < std::size_t(kQuadLanes) ? int(remaining) : kQuadLanes;
    const unsigned char* p[kQuadLanes];
    for (int i = 0; i < kQuadLanes; ++i)
        p[i] = i < q.count ? pointAt(q.pointers, i) : kNoPoint;
    const QuadWords lane{0, 1, 2, 3};
    q.active = lane < std::int64_t(q.count);
    transpose(q, p, points.coordinates);
    return q;
}

inline __attribute__((always_inline)) PointQuad loadFullQuad(const ShellLanePoints& points,
                                                             std::size_t first) {
    PointQuad q;
    q.pointers = static_cast<const unsigned char*>(points.points) + first * sizeof(void*);
    q.count = kQuadLanes;
    q.active = QuadWords{} - 1;
    const unsigned char* const p[kQuadLanes] = {pointAt(q.pointers, 0), pointAt(q.pointers, 1),
                                                pointAt(q.pointers, 2), pointAt(q.pointers, 3)};
    transpose(q, p, points.coordinates);
    return q;
}

// The first half's walk asks for the points kPrefetchAhead ahead, all eight lanes of them: a line's
// points lie apart in memory, and walking four of every eight leaves the hardware too little to go by.
constexpr std::size_t kPrefetchAhead = 64;

inline __attribute__((always_inline)) void prefetchGroup(const ShellLanePoints& points, std::size_t first) {
    const unsigned char* pointers = static_cast<const unsigned char*>(points.points) + first * sizeof(void*);
    for (int i = 0; i < kShellLanes; ++i)
        _mm_prefetch(reinterpret_cast<const char*>(pointAt(pointers, i) + points.coordinates), _MM_HINT_T0);
}

// The quads of lanes `firstLane`.. (0 or 4) over a line: points firstLane.., firstLane + 8.., and so on.
template <class Step>
inline __attribute__((always_inline)) void forEachQuad(const ShellLanePoints& points, int firstLane,
                                                       Step step) {
    std::size_t first = std::size_t(firstLane);
    for (; first + kQuadLanes <= points.count; first += kShellLanes) {
        if (firstLane == 0 && first + kPrefetchAhead + kShellLanes <= points.count)
            prefetchGroup(points, first + kPrefetchAhead);
        step(loadFullQuad(points, first));
    }
    if (first < points.count)
        step(loadQuad(points, first));
}

inline __attribute__((always_inline)) void storeTag(const PointQuad& q, int i, std::ptrdiff_t tag,
                                                    std::int64_t word) {
    __builtin_memcpy(const_cast<unsigned char*>(pointAt(q.pointers, i)) + tag, &word, sizeof(word));
}

inline __attribute__((always_inline)) void storeActiveTags(const ShellLanePoints& points, const PointQuad& q,
                                                           QuadWords tags) {
    for (int i = 0; i < q.count; ++i)
        storeTag(q, i, points.tag, tags[i]);
}

inline __attribute__((always_inline)) int maskBits(QuadWords mask) {
    return _mm256_movemask_pd(__m256d(mask));
}

inline __attribute__((always_inline)) std::uint64_t countOf(QuadWords mask) {
    return std::uint64_t(__builtin_popcount(unsigned(maskBits(mask))));
}

inline __attribute__((always_inline)) Quad splat(double v) {
    return Quad{} + v;
}

inline __attribute__((always_inline)) QuadWords splatWord(std::int64_t v) {
    return QuadWords{} + v;
}

inline __attribute__((always_inline)) Quad absolute(Quad v) {
    return Quad(QuadWords(v) & kAbsBits);
}

// v in the lanes of `mask`, +0 elsewhere.
inline __attribute__((always_inline)) Quad masked(Quad v, QuadWords mask) {
    return Quad(QuadWords(v) & mask);
}

constexpr int kEveryLane = (1 << kQuadLanes) - 1;

// v in the lanes that take the point, +0 elsewhere. Adding +0 leaves a sum as it is: a sum starts at +0
// and so is never -0 (only -0 + -0 gives -0), and NaN and infinities stay. So a lane that does not take
// the point adds +0, which costs less than a blend. Most quads are taken whole (every: all four lanes
// take the point), and then nothing is masked.
template <bool every> inline __attribute__((always_inline)) Quad taken(Quad v, QuadWords take) {
    return every ? v : masked(v, take);
}

// The float residual in the low half of each tag, as a double.
inline __attribute__((always_inline)) Quad residualOf(QuadWords tag) {
    const __m256i lowHalves =
        _mm256_permutevar8x32_epi32(__m256i(tag), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6));
    return Quad(_mm256_cvtps_pd(_mm_castsi128_ps(_mm256_castsi256_si128(lowHalves))));
}

// The sums of SphereFitSums in four lanes, each lane adding its points in line order.
struct SumQuad {
    std::uint64_t n = 0;
    Quad x{}, y{}, z{}, xx{}, xy{}, xz{}, yy{}, yz{}, zz{}, sx{}, sy{}, sz{}, s{};

    // A point about the reference point, with squared = its squared distance from it.
    inline __attribute__((always_inline)) void add(QuadWords take, Quad px, Quad py, Quad pz, Quad squared) {
        if (maskBits(take) == kEveryLane) [[likely]]
            add<true>(take, px, py, pz, squared);
        else
            add<false>(take, px, py, pz, squared);
    }

    template <bool every>
    inline __attribute__((always_inline)) void add(QuadWords take, Quad px, Quad py, Quad pz, Quad squared) {
        const Quad q = -squared;
        n += every ? std::uint64_t(kQuadLanes) : countOf(take);
        x += taken<every>(px, take);
        y += taken<every>(py, take);
        z += taken<every>(pz, take);
        xx += taken<every>(px * px, take);
        xy += taken<every>(px * py, take);
        xz += taken<every>(px * pz, take);
        yy += taken<every>(py * py, take);
        yz += taken<every>(py * pz, take);
        zz += taken<every>(pz * pz, take);
        sx += taken<every>(q * px, take);
        sy += taken<every>(q * py, take);
        sz += taken<every>(q * pz, take);
        s += taken<every>(q, take);
    }
};

struct StatisticQuad {
    std::uint64_t count = 0;
    Quad sum{}, sumAbs{}, sumSquares{};
    Quad minDistance = splat(__builtin_inf()), maxDistance = splat(-__builtin_inf());
    Quad maxAbs{}, smallestBeyond = splat(__builtin_inf());

    // A point at distance d with residual r, a = |r|, in the lanes of inBand. min and max take their
    // second operand unless the first is below (above) it: the extremes of the lanes in the band, whose
    // values are never NaN; +0 is never above maxAbs.
    template <bool every>
    inline __attribute__((always_inline)) void add(QuadWords inBand, Quad d, Quad r, Quad a) {
        const Quad infinity = splat(__builtin_inf());
        count += every ? std::uint64_t(kQuadLanes) : countOf(inBand);
        sum += taken<every>(r, inBand);
        sumAbs += taken<every>(a, inBand);
        sumSquares += taken<every>(r * r, inBand);
        const Quad nearest = every ? d : inBand ? d : infinity;
        const Quad farthest = every ? d : inBand ? d : -infinity;
        minDistance = Quad(_mm256_min_pd(__m256d(nearest), __m256d(minDistance)));
        maxDistance = Quad(_mm256_max_pd(__m256d(farthest), __m256d(maxDistance)));
        maxAbs = Quad(_mm256_max_pd(__m256d(taken<every>(a, inBand)), __m256d(maxAbs)));
    }
};

// The lanes combined as every lane walk combines them: lanes i and i + 4, then i and i + 2, then 0 and 1.
inline double combine(Quad low, Quad high) {
    const Quad v = low + high;
    return (v[0] + v[2]) + (v[1] + v[3]);
}

struct EightLanes {
    double v[kShellLanes];

    EightLanes(Quad low, Quad high) {
        for (int lane = 0; lane < kQuadLanes; ++lane)
            v[lane] = low[lane], v[lane + kQuadLanes] = high[lane];
    }
};

inline double smallest(Quad low, Quad high) {
    const EightLanes lanes(low, high);
    double m = lanes.v[0];
    for (int lane = 1; lane < kShellLanes; ++lane)
        m = lanes.v[lane] < m ? lanes.v[lane] : m;
    return m;
}

inline double largest(Quad low, Quad high) {
    const EightLanes lanes(low, high);
    double m = lanes.v[0];
    for (int lane = 1; lane < kShellLanes; ++lane)
        m = lanes.v[lane] > m ? lanes.v[lane] : m;
    return m;
}

void storeSums(const SumQuad (&halves)[2], ShellLineSums& out) {
    const SumQuad &a = halves[0], &b = halves[1];
    out.n = a.n + b.n;
    out.x = combine(a.x, b.x), out.y = combine(a.y, b.y), out.z = combine(a.z, b.z);
    out.xx = combine(a.xx, b.xx), out.xy = combine(a.xy, b.xy), out.xz = combine(a.xz, b.xz);
    out.yy = combine(a.yy, b.yy), out.yz = combine(a.yz, b.yz), out.zz = combine(a.zz, b.zz);
    out.sx = combine(a.sx, b.sx), out.sy = combine(a.sy, b.sy), out.sz = combine(a.sz, b.sz);
    out.s = combine(a.s, b.s);
}

void storeStatistics(const StatisticQuad (&halves)[2], ShellLineStatistics& out) {
    const StatisticQuad &a = halves[0], &b = halves[1];
    out.count = a.count + b.count;
    out.sum = combine(a.sum, b.sum), out.sumAbs = combine(a.sumAbs, b.sumAbs);
    out.sumSquares = combine(a.sumSquares, b.sumSquares);
    out.minDistance = smallest(a.minDistance, b.minDistance);
    out.maxDistance = largest(a.maxDistance, b.maxDistance);
    out.maxAbs = largest(a.maxAbs, b.maxAbs),
    out.smallestBeyond = smallest(a.smallestBeyond, b.smallestBeyond);
}

// The walks take the line and their parameters by value: local copies, which the stores into the points
// cannot change.
template <ShellSumSelection selection>
__attribute__((noinline)) SumQuad sumQuads(const ShellLanePoints points, const ShellSumWalk walk,
                                           int firstLane) {
    const Quad ox = splat(walk.reference[0]), oy = splat(walk.reference[1]), oz = splat(walk.reference[2]);
    const QuadWords minLevel = splatWord(levelWord(walk.minLevel));
    const Quad band = splat(walk.band);
    SumQuad sums;
    forEachQuad(
        points, firstLane, [&](const PointQuad& q) __attribute__((always_inline)) {
            QuadWords take = q.active;
            if (selection != ShellSumSelection::Every) {
                take &= q.tag >= minLevel;
                if (selection == ShellSumSelection::ZeroingResiduals) {
                    // A residual that already is +0 is not written, so a fresh copy's memory is only read.
                    const int write = maskBits(take & ((q.tag & kLowHalf) != 0));
                    for (int i = 0; i < kQuadLanes; ++i)
                        if (write & (1 << i))
                            storeTag(q, i, points.tag, q.tag[i] & ~kLowHalf);
                } else {
                    take &= absolute(residualOf(q.tag)) <= band;
                }
            }
            const Quad px = q.x - ox, py = q.y - oy, pz = q.z - oz;
            sums.add(take, px, py, pz, px * px + py * py + pz * pz);
        });
    return sums;
}

template <ShellSumSelection selection>
void sumHalves(const ShellLanePoints& points, const ShellSumWalk& walk, ShellLineSums& out) {
    const SumQuad halves[2] = {sumQuads<selection>(points, walk, 0),
                               sumQuads<selection>(points, walk, kQuadLanes)};
    storeSums(halves, out);
}

void sumLine(const ShellLanePoints& points, const ShellSumWalk& walk, ShellLineSums& out) {
    switch (walk.selection) {
    case ShellSumSelection::Every:
        return sumHalves<ShellSumSelection::Every>(points, walk, out);
    case ShellSumSelection::ZeroingResiduals:
        return sumHalves<ShellSumSelection::ZeroingResiduals>(points, walk, out);
    case ShellSumSelection::WithinBand:
        return sumHalves<ShellSumSelection::WithinBand>(points, walk, out);
    }
}

// The shell's values, and the level each point takes from them.
struct QuadShell {
    Quad cx, cy, cz, radius, band, threshold, inner, outer;
    QuadWords minLevel;

    explicit QuadShell(const ShellMeasure& shell)
        : cx(splat(shell.centre[0])), cy(splat(shell.centre[1])), cz(splat(shell.centre[2])),
          radius(splat(shell.radius)), band(splat(shell.band)), threshold(splat(shell.threshold)),
          inner(splat(shell.inner)), outer(splat(shell.outer)),
          minLevel(splatWord(levelWord(shell.minLevel))) {}

    // The new level (as the high half of a word) of points at distance d: a negative level stays. A
    // non-finite coordinate gives a distance that is not within outer: level 0.
    inline __attribute__((always_inline)) QuadWords levelsAt(Quad d, QuadWords tag) const {
        const QuadWords shellLevel =
            d <= outer ? (d > inner ? splatWord(levelWord(100)) : splatWord(levelWord(1))) : splatWord(0);
        return tag < 0 ? tag & ~kLowHalf : shellLevel;
    }
};

__attribute__((noinline)) void labelQuads(const ShellLanePoints points, const ShellMeasure measure,
                                          int firstLane) {
    const QuadShell shell(measure);
    forEachQuad(
        points, firstLane, [&](const PointQuad& q) __attribute__((always_inline)) {
            const Quad dx = q.x - shell.cx, dy = q.y - shell.cy, dz = q.z - shell.cz;
            const Quad d = Quad(_mm256_sqrt_pd(__m256d(dx * dx + dy * dy + dz * dz)));
            storeActiveTags(points, q, shell.levelsAt(d, q.tag) | (q.tag & kLowHalf));
        });
}

void labelLine(const ShellLanePoints& points, const ShellMeasure& shell) {
    labelQuads(points, shell, 0);
    labelQuads(points, shell, kQuadLanes);
}

struct MeasuredQuad {
    SumQuad sums;
    StatisticQuad statistics;
};

__attribute__((noinline)) MeasuredQuad measureQuads(const ShellLanePoints points, const ShellMeasure measure,
                                                    int firstLane) {
    const QuadShell shell(measure);
    MeasuredQuad m;
    StatisticQuad& t = m.statistics;
    const Quad infinity = splat(__builtin_inf());
    forEachQuad(
        points, firstLane, [&](const PointQuad& q) __attribute__((always_inline)) {
            const Quad dx = q.x - shell.cx, dy = q.y - shell.cy, dz = q.z - shell.cz;
            const Quad squared = dx * dx + dy * dy + dz * dz;
            const Quad d = Quad(_mm256_sqrt_pd(__m256d(squared)));
            const QuadWords level = shell.levelsAt(d, q.tag);
            const QuadWords selected = q.active & (level >= shell.minLevel);
            const __m128 residual32 = _mm256_cvtpd_ps(__m256d(shell.radius - d));
            const QuadWords residualBits = QuadWords(_mm256_cvtepu32_epi64(_mm_castps_si128(residual32)));
            storeActiveTags(points, q, level | (selected ? residualBits : q.tag & kLowHalf));

            const Quad r = Quad(_mm256_cvtps_pd(residual32));
            const Quad a = absolute(r);
            const QuadWords inBand = selected & (a <= shell.band);
            const QuadWords summed = inBand & (a <= shell.threshold);
            if (maskBits(summed) == kEveryLane) [[likely]] {
                // No lane is beyond the threshold.
                t.add<true>(inBand, d, r, a);
                m.sums.add<true>(summed, dx, dy, dz, squared);
            } else {
                t.add<false>(inBand, d, r, a);
                const QuadWords beyond = selected & (a > shell.threshold); // not NaN
                t.smallestBeyond =
                    Quad(_mm256_min_pd(__m256d(beyond ? a : infinity), __m256d(t.smallestBeyond)));
                m.sums.add<false>(summed, dx, dy, dz, squared);
            }
        });
    return m;
}

void measureLine(const ShellLanePoints& points, const ShellMeasure& shell, ShellLineSums& sums,
                 ShellLineStatistics& statistics) {
    const MeasuredQuad low = measureQuads(points, shell, 0);
    const MeasuredQuad high = measureQuads(points, shell, kQuadLanes);
    const SumQuad sumHalves[2] = {low.sums, high.sums};
    const StatisticQuad statisticHalves[2] = {low.statistics, high.statistics};
    storeSums(sumHalves, sums);
    storeStatistics(statisticHalves, statistics);
}

// The kept lanes' residuals in lane order from `at` on.
inline __attribute__((always_inline)) std::size_t storeKept(float* at, __m128 residuals, QuadWords take) {
    const int kept = maskBits(take);
    alignas(16) float values[kQuadLanes];
    _mm_store_ps(values, residuals);
    std::size_t n = 0;
    for (int i = 0; i < kQuadLanes; ++i) {
        at[n] = values[i];
        n += std::size_t((kept >> i) & 1);
    }
    return n;
}

// The keeping walk takes the quads in line order (it has no sums to keep in lanes), points 0-3, 4-7, ...
void keepLine(const ShellLanePoints& line, const ShellKeep& keep, float* residuals, ShellLineKept& out) {
    const ShellLanePoints points = line;
    const Quad cx = splat(keep.centre[0]), cy = splat(keep.centre[1]), cz = splat(keep.centre[2]);
    const Quad radius = splat(keep.radius), band = splat(keep.band);
    const QuadWords minLevel = splatWord(levelWord(keep.minLevel));
    Quad largestCoordinate{};
    std::size_t n = 0;
    const auto step = [&](const PointQuad& q) __attribute__((always_inline)) {
        const QuadWords take = q.active & (q.tag >= minLevel) & (absolute(residualOf(q.tag)) <= band);
        const Quad dx = q.x - cx, dy = q.y - cy, dz = q.z - cz;
        const Quad d = Quad(_mm256_sqrt_pd(__m256d(dx * dx + dy * dy + dz * dz)));
        n += storeKept(residuals + n, _mm256_cvtpd_ps(__m256d(absolute(radius - d))), take);
        // The larger of |x|, |y|, |z|, the first of equals, as the rule takes it.
        const Quad ax = absolute(q.x), ay = absolute(q.y), az = absolute(q.z);
        const Quad xy = ax < ay ? ay : ax;
        const Quad m = xy < az ? az : xy;
        largestCoordinate = take & (m > largestCoordinate) ? m : largestCoordinate;
    };
    std::size_t first = 0;
    for (; first + kQuadLanes <= points.count; first += kQuadLanes) {
        if (first % kShellLanes == 0 && first + kPrefetchAhead + kShellLanes <= points.count)
            prefetchGroup(points, first + kPrefetchAhead);
        step(loadFullQuad(points, first));
    }
    if (first < points.count)
        step(loadQuad(points, first));
    double m = largestCoordinate[0];
    for (int lane = 1; lane < kQuadLanes; ++lane)
        m = largestCoordinate[lane] > m ? largestCoordinate[lane] : m;
    out.count = n;
    out.largestCoordinate = m;
}

// The 16-byte loads of a point need its tag right after its coordinates (and kNoPoint to hold them);
// otherwise the portable walks.
bool tagFollowsCoordinates(const ShellLanePoints& points) {
    return points.tag == points.coordinates + 24 && points.coordinates >= 0 &&
           points.coordinates + 32 <= std::ptrdiff_t(sizeof(kNoPoint));
}

void sumLineChecked(const ShellLanePoints& points, const ShellSumWalk& walk, ShellLineSums& sums) {
    if (tagFollowsCoordinates(points))
        sumLine(points, walk, sums);
    else
        kPortableShellLaneWalks.sumLine(points, walk, sums);
}

void labelLineChecked(const ShellLanePoints& points, const ShellMeasure& shell) {
    if (tagFollowsCoordinates(points))
        labelLine(points, shell);
    else
        kPortableShellLaneWalks.labelLine(points, shell);
}

void measureLineChecked(const ShellLanePoints& points, const ShellMeasure& shell, ShellLineSums& sums,
                        ShellLineStatistics& statistics) {
    if (tagFollowsCoordinates(points))
        measureLine(points, shell, sums, statistics);
    else
        kPortableShellLaneWalks.measureLine(points, shell, sums, statistics);
}

void keepLineChecked(const ShellLanePoints& points, const ShellKeep& keep, float* residuals,
                     ShellLineKept& kept) {
    if (tagFollowsCoordinates(points))
        keepLine(points, keep, residuals, kept);
    else
        kPortableShellLaneWalks.keepLine(points, keep, residuals, kept);
}

} // namespace

const ShellLaneWalks kAvx2ShellLaneWalks{sumLineChecked, labelLineChecked, measureLineChecked,
                                         keepLineChecked};

} // namespace ZELM
