// Robust sphere fit: algebraic sphere by normal equations, refitted on a shell of points around the
// last sphere until the centre moves by no more than the convergence tolerance.
//
// Each iteration walks the points once. The walk of iteration k applies the shell labels of
// iteration k - 1, writes the residuals and statistics of iteration k (both need the same distance to
// the same centre) and takes the fit's sums (both of its passes) over the points within the
// threshold x, the narrowest band the fit can use. Only when the band turns out wider than x and some
// residual lies between the two is a second walk needed for the sums. Sums are taken in walking order
// either way, so the fit is the one its own walks would give. The shell labels are taken on squared
// distances wherever the square root could not change them.
//
// The running values of a walk go through a function per line that calls nothing and takes and returns
// them by value, so they stay in registers. Values that live across a call (the frame walk calls the
// scan model) are kept on the stack, every vector register being the caller's to save, and a walk that
// loads, adds and stores them there for every point is slower and less steady.
//
// The sums are taken about a point near the data, so a part far from the origin is fitted as well as
// one at it: the first fit about the set's first point, every later one about the centre of the fit
// before it, which the shell walk has every point's offset from anyway.

#include "fit/robust_fit.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "errors/rv_exception.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/fit_statistics.h"

namespace ZELM {

const char SphereFitSingularityMessage[] = "Sphere-fit failed because of singularity in point data.";

namespace {

constexpr int kShellLevel = 100;
constexpr int kInsideShellLevel = 1;
constexpr int kBeyondShellLevel = 0;

// Extremes of values that are never negative nor NaN (distances, |residuals|), held as the bits of the
// doubles: taken as signed integers, those keep the values' order, infinities included. So the extremes
// of a walk run in integer registers and leave the vector registers to its sums.
struct NonNegativeExtreme {
    std::int64_t bits;

    explicit NonNegativeExtreme(double value) : bits(std::bit_cast<std::int64_t>(value)) {}

    double value() const { return std::bit_cast<double>(bits); }
    void lower(double v) {
        const std::int64_t b = std::bit_cast<std::int64_t>(v);
        bits = b < bits ? b : bits;
    }
    void raise(double v) {
        const std::int64_t b = std::bit_cast<std::int64_t>(v);
        bits = b > bits ? b : bits;
    }
};

// Residual statistics of the selected points within the band of the shell.
struct ShellStatistics {
    unsigned count = 0;
    double sum = 0, sumAbs = 0, sumSquares = 0;
    double minDistance = std::numeric_limits<double>::infinity();
    double maxDistance = -std::numeric_limits<double>::infinity();
    double maxAbs = 0;
};

// The sphere being refined and the band about it.
struct WorkingSphere {
    MathVector centre;
    double radius = 0;
    double band = 0;
};

// What one walk over a shell gathers for the next fit.
struct ShellWalk {
    ShellStatistics statistics;
    SphereFitSums sums;                                              // residuals within x
    double smallestBeyond = std::numeric_limits<double>::infinity(); // smallest selected |residual| > x
};

// SphereFitSums held in pairs, so that the sums of a line fit in the vector registers; each lane adds
// exactly what the named sum would.
typedef double Pair __attribute__((vector_size(16)));

struct PairedSums {
    Pair origin, originZ; // the reference point (x, y) and (z, z)
    Pair nx, yz, xxxy, xzyy, yzzz, sxsy, szs;

    explicit PairedSums(const SphereFitSums& s)
        : origin{s.ox, s.oy}, originZ{s.oz, s.oz}, nx{s.n, s.x}, yz{s.y, s.z}, xxxy{s.xx, s.xy},
          xzyy{s.xz, s.yy}, yzzz{s.yz, s.zz}, sxsy{s.sx, s.sy}, szs{s.sz, s.s} {}

    // A point in scan coordinates.
    void add(double qx, double qy, double qz) {
        const Pair xy = Pair{qx, qy} - origin;
        addAboutReference(xy[0], xy[1], qz - originZ[0]);
    }

    // A point already taken about the reference point, as SphereFitSums::add takes it.
    void addAboutReference(double px, double py, double pz) {
        const double q = -(px * px + py * py + pz * pz);
        nx += Pair{1.0, px};
        yz += Pair{py, pz};
        xxxy += Pair{px, px} * Pair{px, py};
        xzyy += Pair{px, py} * Pair{pz, py};
        yzzz += Pair{py, pz} * Pair{pz, pz};
        sxsy += Pair{q, q} * Pair{px, py};
        szs += Pair{q * pz, q};
    }

    SphereFitSums sums() const {
        SphereFitSums s(MathVector(origin[0], origin[1], originZ[0]));
        s.n = nx[0], s.x = nx[1], s.y = yz[0], s.z = yz[1], s.xx = xxxy[0], s.xy = xxxy[1];
        s.xz = xzyy[0], s.yy = xzyy[1], s.yz = yzzz[0], s.zz = yzzz[1], s.sx = sxsy[0], s.sy = sxsy[1];
        s.sz = szs[0], s.s = szs[1];
        return s;
    }
};

// The points of a line, as a walk over it takes them.
struct PointRange {
    _ScanPoint<double>* const* first;
    _ScanPoint<double>* const* last;

    _ScanPoint<double>* const* begin() const { return first; }
    _ScanPoint<double>* const* end() const { return last; }
};

PointRange pointsOf(const _ScanLine<double>& line) {
    return {line.points.data(), line.points.data() + line.points.size()};
}

// The walks over one line. Each calls nothing inside its loop and takes and returns its running values by
// value, so they stay in registers from the first point of the line to the last; every sum still takes
// its points one after the other, so the totals are those of one long walk.

__attribute__((noinline)) PairedSums sumLine(const PointRange points, PairedSums sums) {
    for (const _ScanPoint<double>* point : points) {
        const MathVector& q = _coordinates(*point);
        sums.add(q.x, q.y, q.z);
    }
    return sums;
}

// Iteration 0: every selected residual becomes 0, so every selected point lies within any band. A
// residual that already is +0 is not written, so a fresh copy's memory is only read.
__attribute__((noinline)) PairedSums zeroResidualsAndSumLine(const PointRange points, int minLevel,
                                                             PairedSums sums) {
    for (_ScanPoint<double>* p : points) {
        _FeatScanPoint<double>& point = _fitPoint(p);
        if (point.level >= minLevel) {
            if (std::bit_cast<std::uint32_t>(point.residual) != 0u)
                point.residual = 0.0f;
            const MathVector& q = _coordinates(point);
            sums.add(q.x, q.y, q.z);
        }
    }
    return sums;
}

// The sums of the points with level at least minLevel and |residual| <= band.
__attribute__((noinline)) PairedSums sumSelectedLine(const PointRange points, int minLevel, double band,
                                                     PairedSums sums) {
    for (const _ScanPoint<double>* p : points) {
        const _FeatScanPoint<double>& point = _fitPoint(const_cast<_ScanPoint<double>*>(p));
        if (point.level >= minLevel && std::fabs(double(point.residual)) <= band) {
            const MathVector& q = _coordinates(point);
            sums.add(q.x, q.y, q.z);
        }
    }
    return sums;
}

SphereFitSums zeroResidualsAndSum(const _ScanSet<double>& set, int minLevel, const MathVector& reference) {
    PairedSums sums{SphereFitSums(reference)};
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        sums = zeroResidualsAndSumLine(pointsOf(line), minLevel, sums);
    });
    return sums.sums();
}

SphereFitSums sumSelected(const _ScanSet<double>& set, int minLevel, double band,
                          const MathVector& reference) {
    PairedSums sums{SphereFitSums(reference)};
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        sums = sumSelectedLine(pointsOf(line), minLevel, band, sums);
    });
    return sums.sums();
}

// The bounds of a test d <= limit on the squared distance: below `in` it surely holds, above `out` it
// surely fails (the square root is correctly rounded and the bounds leave 16 ulps either way); between
// them, the distance itself decides. Limits too small or too large to square well are always left to
// the distance.
struct SquaredLimit {
    double in = -1.0;
    double out = std::numeric_limits<double>::infinity();

    explicit SquaredLimit(double limit) {
        if (limit >= 1e-100 && limit <= 1e100) {
            const double squared = limit * limit;
            in = squared * (1.0 - 16.0 * std::numeric_limits<double>::epsilon());
            out = squared * (1.0 + 16.0 * std::numeric_limits<double>::epsilon());
        }
    }
};

// The shell labels of the last sphere: 100 within band of its surface, 1 inside that, 0 beyond it;
// points with a negative level keep it. Distance and tests are those of the two sphere volumes, which
// hold no point with a non-finite coordinate: its distance is not finite, so it ends at 0. The tests
// are taken on the squared distance where that gives the same label.
struct ShellLabeller {
    double inner, outer;
    SquaredLimit innerSquared, outerSquared;

    ShellLabeller(double inner, double outer)
        : inner(inner), outer(outer), innerSquared(inner), outerSquared(outer) {}

    int shell(double squaredDistance) const {
        bool withinOuter;
        if (squaredDistance < outerSquared.in)
            withinOuter = true;
        else if (squaredDistance > outerSquared.out)
            withinOuter = false;
        else
            withinOuter = std::sqrt(squaredDistance) <= outer;
        if (!withinOuter)
            return kBeyondShellLevel;
        bool beyondInner;
        if (squaredDistance > innerSquared.out)
            beyondInner = true;
        else if (squaredDistance < innerSquared.in)
            beyondInner = false;
        else
            beyondInner = std::sqrt(squaredDistance) > inner;
        return beyondInner ? kShellLevel : kInsideShellLevel;
    }

    int level(int level, double squaredDistance) const { return level >= 0 ? shell(squaredDistance) : level; }
};

// The last sphere, its shell and what the next iteration selects, as a shell walk reads them.
struct Shell {
    ShellLabeller labeller;
    double cx, cy, cz, radius, band, threshold;
    int minLevel;
};

// The running values of a shell walk, two to a vector register, so that all of them stay in registers
// (by pairs as in PairedSums, there would be one register too many). Each lane adds exactly what the
// named sum would: the sums of the points within x, the statistics over those within the band, which
// is never narrower than x. Where only the statistics' lane takes a point, the other lane adds +0,
// which leaves a sum that starts at +0 as it is (such a sum never becomes -0). The counts and the
// extremes run in integer registers.
struct ShellTotals {
    Pair xy, zs, xxxy, yyyz, xzzz, sxsy;
    Pair szSquares; // the sums' sz, the statistics' sum of squared residuals
    Pair sumAbs;    // the statistics' sums of residuals and of |residuals|
    std::uint64_t n;
    unsigned count;
    NonNegativeExtreme minDistance, maxDistance, maxAbs, smallestBeyond;

    ShellTotals(const ShellStatistics& t, const SphereFitSums& s, double smallestBeyond)
        : xy{s.x, s.y}, zs{s.z, s.s}, xxxy{s.xx, s.xy}, yyyz{s.yy, s.yz}, xzzz{s.xz, s.zz}, sxsy{s.sx, s.sy},
          szSquares{s.sz, t.sumSquares}, sumAbs{t.sum, t.sumAbs}, n(std::uint64_t(s.n)), count(t.count),
          minDistance(t.minDistance), maxDistance(t.maxDistance), maxAbs(t.maxAbs),
          smallestBeyond(smallestBeyond) {}

    // A point within the band: its distance, residual and |residual|.
    void addToStatistics(double d, double r, double a) {
        ++count;
        sumAbs += Pair{r, a};
        minDistance.lower(d);
        maxDistance.raise(d);
        maxAbs.raise(a);
    }

    // A point within x, about the centre, with q = -(its squared distance).
    void addToSums(Pair dxy, double dz, double q, double r) {
        ++n;
        xy += dxy;
        zs += Pair{dz, q};
        xxxy += Pair{dxy[0], dxy[0]} * dxy;
        yyyz += Pair{dxy[1], dxy[1]} * Pair{dxy[1], dz};
        xzzz += Pair{dz, dz} * Pair{dxy[0], dz};
        sxsy += Pair{q, q} * dxy;
        szSquares += Pair{q * dz, r * r};
    }

    void addSquareOnly(double r) { szSquares += Pair{0.0, r * r}; }

    ShellStatistics statistics() const {
        ShellStatistics t;
        t.count = count;
        t.sum = sumAbs[0], t.sumAbs = sumAbs[1], t.sumSquares = szSquares[1];
        t.minDistance = minDistance.value(), t.maxDistance = maxDistance.value(), t.maxAbs = maxAbs.value();
        return t;
    }

    SphereFitSums sums(const MathVector& centre) const {
        SphereFitSums s(centre);
        s.n = double(n), s.x = xy[0], s.y = xy[1], s.z = zs[0], s.s = zs[1];
        s.xx = xxxy[0], s.xy = xxxy[1], s.yy = yyyz[0], s.yz = yyyz[1], s.xz = xzzz[0], s.zz = xzzz[1];
        s.sx = sxsy[0], s.sy = sxsy[1], s.sz = szSquares[0];
        return s;
    }
};

__attribute__((noinline)) void labelLine(const PointRange points, const Shell shell) {
    for (_ScanPoint<double>* p : points) {
        _FeatScanPoint<double>& point = _fitPoint(p);
        const MathVector& q = _coordinates(point);
        const double dx = q.x - shell.cx, dy = q.y - shell.cy, dz = q.z - shell.cz;
        point.level = shell.labeller.level(point.level, dx * dx + dy * dy + dz * dz);
    }
}

// Labels the line's points and, for those selected, writes the next iteration's residuals (positive
// inside the sphere) and adds them to its statistics and sums. Points outside the selection are few on
// the data this fit is made for, so a branch skips them. The likely marks say where the time goes:
// without them the compiler gives the registers to the shell's constants and keeps sums on the stack.
__attribute__((noinline)) ShellTotals measureLine(const PointRange points, const Shell shell,
                                                  ShellTotals totals) {
    const Pair centreXY{shell.cx, shell.cy};
    for (_ScanPoint<double>* p : points) {
        _FeatScanPoint<double>& point = _fitPoint(p);
        const MathVector& q = _coordinates(point);
        const Pair dxy = Pair{q.x, q.y} - centreXY;
        const double dz = q.z - shell.cz;
        const double squared = dxy[0] * dxy[0] + dxy[1] * dxy[1] + dz * dz;
        point.level = shell.labeller.level(point.level, squared);
        if (point.level < shell.minLevel) [[unlikely]] {
            continue;
        }
        const double d = std::sqrt(squared);
        point.residual = float(shell.radius - d);
        const double r = point.residual;
        const double a = std::fabs(r);
        if (a <= shell.band) [[likely]] {
            totals.addToStatistics(d, r, a);
            if (a <= shell.threshold) [[likely]] {
                totals.addToSums(dxy, dz, -squared, r);
            } else {
                totals.addSquareOnly(r);
                totals.smallestBeyond.lower(a);
            }
        } else if (a > shell.threshold) { // not NaN
            totals.smallestBeyond.lower(a);
        }
    }
    return totals;
}

// Relabels the shell of the last sphere and, with `measure`, gathers the next iteration's residuals,
// statistics and sums, the sums about the sphere's centre (the walk has every point about it at hand).
ShellWalk walkShell(const _ScanSet<double>& set, const WorkingSphere& sphere, int minLevel, double threshold,
                    bool measure) {
    const double outer = sphere.radius + sphere.band;
    const double inner = sphere.radius - sphere.band > 0.0 ? sphere.radius - sphere.band : 0.0;
    const Shell shell{ShellLabeller(inner, outer),
                      sphere.centre.x,
                      sphere.centre.y,
                      sphere.centre.z,
                      sphere.radius,
                      sphere.band,
                      threshold,
                      minLevel};
    ShellWalk walk;
    walk.sums = SphereFitSums(sphere.centre);
    if (!measure) {
        _forEachScanLine(set, [&](const _ScanLine<double>& line) { labelLine(pointsOf(line), shell); });
        return walk;
    }
    ShellTotals totals(walk.statistics, walk.sums, walk.smallestBeyond);
    _forEachScanLine(
        set, [&](const _ScanLine<double>& line) { totals = measureLine(pointsOf(line), shell, totals); });
    walk.statistics = totals.statistics();
    walk.sums = totals.sums(sphere.centre);
    walk.smallestBeyond = totals.smallestBeyond.value();
    return walk;
}

// The residual statistics of a shell about the radius it was measured against.
void fillStatistics(MathStat<double>& stat, const ShellStatistics& shell, double radius) {
    const double mean = shell.sum / shell.count;
    _fillFitStat(stat, shell.count, radius, shell.maxDistance, shell.minDistance, shell.sumAbs / shell.count,
                 _oneSigmaError(shell.sumSquares, shell.count, mean), shell.maxAbs);
}

double bandFor(const MathStat<double>& stat, double threshold) {
    const double twoSigma = 2.0 * stat.getOneSigmaError();
    return twoSigma >= threshold ? twoSigma : threshold;
}

// The sphere argument takes the working centre first, so it holds it even when the radius is refused.
// A radius that is not >= 0 (NaN from a negative radicand included) is refused.
void storeSphere(_GeoSphere<double>& sphere, const WorkingSphere& working) {
    sphere.setCenter(_GeoPoint<double>(working.centre));
    if (!(working.radius >= 0.0)) {
        throw EGeoNegativeRadius();
    }
    sphere.setRadius(working.radius);
}

} // namespace

namespace {

// The iterations; `firstSums` gives the first iteration's sums without a walk when a caller took them.
void robustFitIterations(const _ScanSet<double>& set, _GeoSphere<double>& sphere, MathStat<double>& stat,
                         int minLevel, double threshold, const SphereFitSums* firstSums) {
    const FeatAlgorithmParameters& parameters = *FeatAlgorithmParameters::instance();
    const int maxIterations = parameters.getMaxSphereFitIterations();
    const double tolerance = parameters.getSphereCenterConvergeTol();
    const double x = _sphereFitThresholdOrSystem(threshold);
    if (maxIterations <= 0) {
        return;
    }

    WorkingSphere working;
    MathVector previousCentre;
    ShellWalk shell;
    for (int k = 0; k < maxIterations; ++k) {
        SphereFitSums sums;
        if (k == 0) {
            working.band = bandFor(stat, x);
            sums = firstSums != nullptr ? *firstSums
                                        : zeroResidualsAndSum(set, minLevel, _sphereFitReference(set));
        } else {
            if (shell.statistics.count >= 2) {
                fillStatistics(stat, shell.statistics, working.radius);
            }
            working.band = bandFor(stat, x);
            sums = shell.smallestBeyond <= working.band
                       ? sumSelected(set, minLevel, working.band, working.centre)
                       : shell.sums;
        }
        const bool solved = _solveSphereSums(sums, working.centre, working.radius);
        storeSphere(sphere, working);
        if (!solved) {
            throw EFeatExceededFitThreshold(SphereFitSingularityMessage);
        }
        // The first fit takes every point, outliers included: it is never accepted before one fit of
        // a shell has been made.
        if (k > 0 && (working.centre - previousCentre).length() <= tolerance) {
            break;
        }
        shell = walkShell(set, working, minLevel, x, k + 1 < maxIterations);
        previousCentre = working.centre;
    }
}

} // namespace

void _addLineToSphereFitSums(const _ScanLine<double>& line, SphereFitSums& sums) {
    sums = sumLine(pointsOf(line), PairedSums(sums)).sums();
}

void _robustFit(const _ScanSet<double>& set, _GeoSphere<double>& sphere, MathStat<double>& stat, int minLevel,
                double threshold) {
    robustFitIterations(set, sphere, stat, minLevel, threshold, nullptr);
}

void _robustFitWithFirstSums(const _ScanSet<double>& set, _GeoSphere<double>& sphere, MathStat<double>& stat,
                             int minLevel, double threshold, const SphereFitSums& firstSums) {
    robustFitIterations(set, sphere, stat, minLevel, threshold, &firstSums);
}

} // namespace ZELM
