// The shell walks for any machine. The lane walks run each lane on its own, one after the other: lane j
// walks the points j, j + 8, j + 16, ... of the line with its running values in registers, as a plain
// walk would, and adds every value exactly as the vector walks' lane j does (sphere_shell_lane_walks.inc).
// The lanes are combined in the same order, so the results are the same bits. The sequential walks take
// the same steps point after point in one lane, for machines whose vector walks would be no faster.

#include <cstddef>
#include <cstdint>

#include "fit/sphere_shell_lanes.h"

namespace ZELM {

namespace {

constexpr std::uint64_t kLowHalf = 0xffffffffu;

struct Point {
    const unsigned char* at;
    double x, y, z;
    std::uint64_t tag;
};

inline Point pointOf(const ShellLanePoints& points, std::size_t i) {
    Point p;
    __builtin_memcpy(&p.at, static_cast<const unsigned char*>(points.points) + i * sizeof(void*),
                     sizeof(void*));
    const unsigned char* coordinates = p.at + points.coordinates;
    __builtin_memcpy(&p.x, coordinates, sizeof(double));
    __builtin_memcpy(&p.y, coordinates + 8, sizeof(double));
    __builtin_memcpy(&p.z, coordinates + 16, sizeof(double));
    __builtin_memcpy(&p.tag, p.at + points.tag, sizeof(std::uint64_t));
    return p;
}

inline void storeTag(const ShellLanePoints& points, const Point& p, std::uint64_t tag) {
    __builtin_memcpy(const_cast<unsigned char*>(p.at) + points.tag, &tag, sizeof(tag));
}

inline int levelOf(std::uint64_t tag) {
    return int(std::int64_t(tag) >> 32);
}

inline double residualOf(std::uint64_t tag) {
    const std::uint32_t bits = std::uint32_t(tag & kLowHalf);
    float residual;
    __builtin_memcpy(&residual, &bits, sizeof(residual));
    return residual;
}

inline std::uint64_t tagOf(int level, std::uint64_t residualBits) {
    return (std::uint64_t(std::int64_t(level)) << 32) | residualBits;
}

inline std::uint64_t bitsOf(float residual) {
    std::uint32_t bits;
    __builtin_memcpy(&bits, &residual, sizeof(bits));
    return bits;
}

inline double absolute(double v) {
    return __builtin_fabs(v);
}

// The lanes combined as the vector walks combine them.
inline double combine(const double (&v)[kShellLanes]) {
    return ((v[0] + v[4]) + (v[2] + v[6])) + ((v[1] + v[5]) + (v[3] + v[7]));
}

inline double smallest(const double (&v)[kShellLanes]) {
    double m = v[0];
    for (int lane = 1; lane < kShellLanes; ++lane)
        m = v[lane] < m ? v[lane] : m;
    return m;
}

inline double largest(const double (&v)[kShellLanes]) {
    double m = v[0];
    for (int lane = 1; lane < kShellLanes; ++lane)
        m = v[lane] > m ? v[lane] : m;
    return m;
}

// Extremes of values that are never negative nor NaN (distances, |residuals|), held as the bits of the
// doubles: taken as signed integers, those keep the values' order, infinities included. So the extremes
// of a lane run in integer registers and leave the vector registers to its sums.
struct NonNegativeExtreme {
    std::int64_t bits;

    explicit NonNegativeExtreme(double value) { __builtin_memcpy(&bits, &value, sizeof(bits)); }

    double value() const {
        double v;
        __builtin_memcpy(&v, &bits, sizeof(v));
        return v;
    }
    void lower(double v) {
        const std::int64_t b = NonNegativeExtreme(v).bits;
        bits = b < bits ? b : bits;
    }
    void raise(double v) {
        const std::int64_t b = NonNegativeExtreme(v).bits;
        bits = b > bits ? b : bits;
    }
};

// Two sums to a register, so that a lane's running values fit in the vector registers; each element
// adds exactly what its named sum would.
typedef double Pair __attribute__((vector_size(16)));

// The sums of one lane.
struct LaneSums {
    std::uint64_t n = 0;
    Pair xy{}, zs{}, xxxy{}, yyyz{}, xzzz{}, sxsy{};
    Pair szSquares{}; // the sums' sz; the statistics' sum of squared residuals, for LaneStatistics

    void add(double px, double py, double pz, double squared) {
        const double q = -squared;
        const Pair p{px, py};
        ++n;
        xy += p;
        zs += Pair{pz, q};
        xxxy += Pair{px, px} * p;
        yyyz += Pair{py, py} * Pair{py, pz};
        xzzz += Pair{pz, pz} * Pair{px, pz};
        sxsy += Pair{q, q} * p;
        szSquares[0] += q * pz;
    }

    double sz() const { return szSquares[0]; }
};

// A lane's statistics; the sum of squares shares a register with the lane's sz (see LaneSums).
struct LaneStatistics {
    std::uint64_t count = 0;
    Pair sumAbs{}; // the sums of residuals and of |residuals|
    NonNegativeExtreme minDistance{__builtin_inf()}, maxDistance{-__builtin_inf()}, maxAbs{0.0},
        smallestBeyond{__builtin_inf()};
};

// The lanes' values side by side, to be combined.
struct AllLanes {
    double v[16][kShellLanes];
    std::uint64_t n = 0, count = 0;

    void put(int lane, const LaneSums& s) {
        n += s.n;
        const double values[] = {s.xy[0],   s.xy[1],   s.zs[0],   s.xxxy[0], s.xxxy[1], s.xzzz[0], s.yyyz[0],
                                 s.yyyz[1], s.xzzz[1], s.sxsy[0], s.sxsy[1], s.sz(),    s.zs[1]};
        for (int k = 0; k < 13; ++k)
            v[k][lane] = values[k];
    }

    void put(int lane, const LaneSums& s, const LaneStatistics& t) {
        put(lane, s);
        count += t.count;
        v[13][lane] = t.sumAbs[0], v[14][lane] = t.sumAbs[1], v[15][lane] = s.szSquares[1];
        minDistance[lane] = t.minDistance.value(), maxDistance[lane] = t.maxDistance.value();
        maxAbs[lane] = t.maxAbs.value(), smallestBeyond[lane] = t.smallestBeyond.value();
    }

    double minDistance[kShellLanes], maxDistance[kShellLanes], maxAbs[kShellLanes],
        smallestBeyond[kShellLanes];

    void store(ShellLineSums& out) const {
        out.n = n;
        out.x = combine(v[0]), out.y = combine(v[1]), out.z = combine(v[2]);
        out.xx = combine(v[3]), out.xy = combine(v[4]), out.xz = combine(v[5]);
        out.yy = combine(v[6]), out.yz = combine(v[7]), out.zz = combine(v[8]);
        out.sx = combine(v[9]), out.sy = combine(v[10]), out.sz = combine(v[11]), out.s = combine(v[12]);
    }

    void store(ShellLineStatistics& out) const {
        out.count = count;
        out.sum = combine(v[13]), out.sumAbs = combine(v[14]), out.sumSquares = combine(v[15]);
        out.minDistance = smallest(minDistance), out.maxDistance = largest(maxDistance);
        out.maxAbs = largest(maxAbs), out.smallestBeyond = smallest(smallestBeyond);
    }
};

// The points first, first + step, first + 2 step, ... of a line.
template <std::size_t step>
__attribute__((noinline)) LaneSums sumLane(const ShellLanePoints points, const ShellSumWalk walk,
                                           std::size_t first) {
    LaneSums sums;
    for (std::size_t i = first; i < points.count; i += step) {
        const Point p = pointOf(points, i);
        if (walk.selection != ShellSumSelection::Every) {
            if (levelOf(p.tag) < walk.minLevel)
                continue;
            if (walk.selection == ShellSumSelection::ZeroingResiduals) {
                // A residual that already is +0 is not written, so a fresh copy's memory is only read.
                if ((p.tag & kLowHalf) != 0)
                    storeTag(points, p, p.tag & ~kLowHalf);
            } else if (!(absolute(residualOf(p.tag)) <= walk.band)) {
                continue;
            }
        }
        const double px = p.x - walk.reference[0], py = p.y - walk.reference[1], pz = p.z - walk.reference[2];
        sums.add(px, py, pz, px * px + py * py + pz * pz);
    }
    return sums;
}

void sumLine(const ShellLanePoints& points, const ShellSumWalk& walk, ShellLineSums& out) {
    AllLanes lanes;
    for (int lane = 0; lane < kShellLanes; ++lane)
        lanes.put(lane, sumLane<kShellLanes>(points, walk, std::size_t(lane)));
    lanes.store(out);
}

// The shell level of a point at distance d, or its own level when that is negative.
inline int levelAt(const ShellMeasure& shell, int level, double d) {
    if (level < 0)
        return level;
    return d <= shell.outer ? (d > shell.inner ? 100 : 1) : 0;
}

void labelLine(const ShellLanePoints& points, const ShellMeasure& shell) {
    for (std::size_t i = 0; i < points.count; ++i) {
        const Point p = pointOf(points, i);
        const double dx = p.x - shell.centre[0], dy = p.y - shell.centre[1], dz = p.z - shell.centre[2];
        const double d = __builtin_sqrt(dx * dx + dy * dy + dz * dz);
        storeTag(points, p, tagOf(levelAt(shell, levelOf(p.tag), d), p.tag & kLowHalf));
    }
}

struct MeasuredLane {
    LaneSums sums;
    LaneStatistics statistics;
};

template <std::size_t step>
__attribute__((noinline)) MeasuredLane measureLane(const ShellLanePoints points, const ShellMeasure shell,
                                                   std::size_t first) {
    MeasuredLane m;
    for (std::size_t i = first; i < points.count; i += step) {
        const Point p = pointOf(points, i);
        const double dx = p.x - shell.centre[0], dy = p.y - shell.centre[1], dz = p.z - shell.centre[2];
        const double squared = dx * dx + dy * dy + dz * dz;
        const double d = __builtin_sqrt(squared);
        const int level = levelAt(shell, levelOf(p.tag), d);
        if (level < shell.minLevel) [[unlikely]] {
            storeTag(points, p, tagOf(level, p.tag & kLowHalf));
            continue;
        }
        const float residual = float(shell.radius - d);
        storeTag(points, p, tagOf(level, bitsOf(residual)));
        const double r = residual;
        const double a = absolute(r);
        LaneStatistics& t = m.statistics;
        if (a > shell.threshold) // not NaN
            t.smallestBeyond.lower(a);
        if (!(a <= shell.band)) [[unlikely]]
            continue;
        ++t.count;
        t.sumAbs += Pair{r, a};
        m.sums.szSquares[1] += r * r;
        t.minDistance.lower(d);
        t.maxDistance.raise(d);
        t.maxAbs.raise(a);
        if (a <= shell.threshold) [[likely]]
            m.sums.add(dx, dy, dz, squared);
    }
    return m;
}

void measureLine(const ShellLanePoints& points, const ShellMeasure& shell, ShellLineSums& sums,
                 ShellLineStatistics& statistics) {
    AllLanes lanes;
    for (int lane = 0; lane < kShellLanes; ++lane) {
        const MeasuredLane m = measureLane<kShellLanes>(points, shell, std::size_t(lane));
        lanes.put(lane, m.sums, m.statistics);
    }
    lanes.store(sums);
    lanes.store(statistics);
}

void storeSums(const LaneSums& s, ShellLineSums& out) {
    out.n = s.n;
    out.x = s.xy[0], out.y = s.xy[1], out.z = s.zs[0], out.s = s.zs[1];
    out.xx = s.xxxy[0], out.xy = s.xxxy[1], out.xz = s.xzzz[0], out.zz = s.xzzz[1];
    out.yy = s.yyyz[0], out.yz = s.yyyz[1], out.sx = s.sxsy[0], out.sy = s.sxsy[1], out.sz = s.sz();
}

void sumLineSequentially(const ShellLanePoints& points, const ShellSumWalk& walk, ShellLineSums& out) {
    storeSums(sumLane<1>(points, walk, 0), out);
}

void measureLineSequentially(const ShellLanePoints& points, const ShellMeasure& shell, ShellLineSums& sums,
                             ShellLineStatistics& statistics) {
    const MeasuredLane m = measureLane<1>(points, shell, 0);
    storeSums(m.sums, sums);
    const LaneStatistics& t = m.statistics;
    statistics.count = t.count;
    statistics.sum = t.sumAbs[0], statistics.sumAbs = t.sumAbs[1],
    statistics.sumSquares = m.sums.szSquares[1];
    statistics.minDistance = t.minDistance.value(), statistics.maxDistance = t.maxDistance.value();
    statistics.maxAbs = t.maxAbs.value(), statistics.smallestBeyond = t.smallestBeyond.value();
}

// The larger of |x|, |y|, |z|, the first of equals, as std::max takes them.
inline double largestOf(const Point& p) {
    double m = absolute(p.x);
    m = m < absolute(p.y) ? absolute(p.y) : m;
    return m < absolute(p.z) ? absolute(p.z) : m;
}

void keepLine(const ShellLanePoints& points, const ShellKeep& keep, float* residuals, ShellLineKept& out) {
    std::size_t n = 0;
    double largest = 0.0;
    for (std::size_t i = 0; i < points.count; ++i) {
        const Point p = pointOf(points, i);
        if (levelOf(p.tag) < keep.minLevel || !(absolute(residualOf(p.tag)) <= keep.band))
            continue;
        const double dx = p.x - keep.centre[0], dy = p.y - keep.centre[1], dz = p.z - keep.centre[2];
        residuals[n++] = float(absolute(keep.radius - __builtin_sqrt(dx * dx + dy * dy + dz * dz)));
        const double m = largestOf(p);
        largest = m > largest ? m : largest;
    }
    out.count = n;
    out.largestCoordinate = largest;
}

} // namespace

const ShellLaneWalks kPortableShellLaneWalks{sumLine, labelLine, measureLine, keepLine};
const ShellLaneWalks kSequentialShellWalks{sumLineSequentially, labelLine, measureLineSequentially, keepLine};

} // namespace ZELM
