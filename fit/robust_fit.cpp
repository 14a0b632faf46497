// Robust sphere fit: algebraic sphere by normal equations, refitted on a shell of points around the
// last sphere until the centre moves by no more than the convergence tolerance.
//
// Each iteration walks the points once. The walk of iteration k applies the shell labels of
// iteration k - 1, writes the residuals and statistics of iteration k (both need the same distance to
// the same centre) and takes the fit's sums (both of its passes) over the points within the
// threshold x, the narrowest band the fit can use. Only when the band turns out wider than x and some
// residual lies between the two is a second walk needed for the sums. Sums are taken in walking order
// either way, so the fit is the one its own walks would give. The running sums of a walk are locals of
// its line loop, held in pairs, so they stay in registers; the shell labels are taken on squared
// distances wherever the square root could not change them.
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

// Residual statistics of the selected points within the band of the shell.
struct ShellStatistics {
    unsigned count = 0;
    double sum = 0, sumAbs = 0, sumSquares = 0;
    double minDistance = std::numeric_limits<double>::infinity();
    double maxDistance = -std::numeric_limits<double>::infinity();
    double maxAbs = 0;

    void add(double distance, double residual) {
        const double a = std::fabs(residual);
        ++count;
        sum += residual;
        sumAbs += a;
        sumSquares += residual * residual;
        minDistance = distance < minDistance ? distance : minDistance;
        maxDistance = distance > maxDistance ? distance : maxDistance;
        maxAbs = a > maxAbs ? a : maxAbs;
    }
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

// The running sums of a walk live in the walk over one line, where they stay in registers; each sum
// still takes its points one after the other, so the totals are those of one long walk.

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

    void storeInto(SphereFitSums& s) const {
        s.n = nx[0], s.x = nx[1], s.y = yz[0], s.z = yz[1], s.xx = xxxy[0], s.xy = xxxy[1];
        s.xz = xzyy[0], s.yy = xzyy[1], s.yz = yzzz[0], s.zz = yzzz[1], s.sx = sxsy[0], s.sy = sxsy[1];
        s.sz = szs[0], s.s = szs[1];
    }
};

// Iteration 0: every selected residual becomes 0, so every selected point lies within any band. A
// residual that already is +0 is not written, so a fresh copy's memory is only read.
SphereFitSums zeroResidualsAndSum(const _ScanSet<double>& set, int minLevel, const MathVector& reference) {
    SphereFitSums sums(reference);
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        PairedSums lineSums(sums);
        for (_ScanPoint<double>* p : line.points) {
            _FeatScanPoint<double>& point = _fitPoint(p);
            if (point.level >= minLevel) {
                if (std::bit_cast<std::uint32_t>(point.residual) != 0u)
                    point.residual = 0.0f;
                const MathVector& q = _coordinates(point);
                lineSums.add(q.x, q.y, q.z);
            }
        }
        lineSums.storeInto(sums);
    });
    return sums;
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

// Relabels the shell of the last sphere and, with `measure`, writes the next iteration's residuals
// (positive inside the sphere) and gathers its statistics and sums. Points outside the selection are
// few on the data this fit is made for, so a branch skips them.
ShellWalk walkShell(const _ScanSet<double>& set, const WorkingSphere& sphere, int minLevel, double threshold,
                    bool measure) {
    ShellWalk walk;
    walk.sums = SphereFitSums(sphere.centre); // the walk has every point about the centre at hand
    const double outer = sphere.radius + sphere.band;
    const double inner = sphere.radius - sphere.band > 0.0 ? sphere.radius - sphere.band : 0.0;
    const ShellLabeller labeller(inner, outer);
    const double cx = sphere.centre.x, cy = sphere.centre.y, cz = sphere.centre.z;
    const double radius = sphere.radius, band = sphere.band;
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        ShellStatistics statistics = walk.statistics;
        PairedSums sums(walk.sums);
        double smallestBeyond = walk.smallestBeyond;
        for (_ScanPoint<double>* p : line.points) {
            _FeatScanPoint<double>& point = _fitPoint(p);
            const MathVector& q = _coordinates(point);
            const double dx = q.x - cx, dy = q.y - cy, dz = q.z - cz;
            const double squared = dx * dx + dy * dy + dz * dz;
            point.level = labeller.level(point.level, squared);
            if (!measure || point.level < minLevel) {
                continue;
            }
            const double d = std::sqrt(squared);
            point.residual = float(radius - d);
            const double r = point.residual;
            const double a = std::fabs(r);
            if (a <= band) {
                statistics.add(d, r);
            }
            if (a <= threshold) {
                sums.addAboutReference(dx, dy, dz);
            } else if (a < smallestBeyond) {
                smallestBeyond = a;
            }
        }
        walk.statistics = statistics;
        sums.storeInto(walk.sums);
        walk.smallestBeyond = smallestBeyond;
    });
    return walk;
}

// The sums of the points with level at least minLevel and |residual| <= band.
SphereFitSums sumSelected(const _ScanSet<double>& set, int minLevel, double band,
                          const MathVector& reference) {
    SphereFitSums sums(reference);
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        PairedSums lineSums(sums);
        for (_ScanPoint<double>* p : line.points) {
            const _FeatScanPoint<double>& point = _fitPoint(p);
            if (point.level >= minLevel && std::fabs(double(point.residual)) <= band) {
                const MathVector& q = _coordinates(point);
                lineSums.add(q.x, q.y, q.z);
            }
        }
        lineSums.storeInto(sums);
    });
    return sums;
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
    PairedSums lineSums(sums);
    for (const _ScanPoint<double>* point : line.points) {
        const MathVector& q = _coordinates(*point);
        lineSums.add(q.x, q.y, q.z);
    }
    lineSums.storeInto(sums);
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
