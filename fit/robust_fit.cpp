// Robust sphere fit: algebraic sphere by normal equations, refitted on a shell of points around the
// last sphere until the centre moves by no more than the convergence tolerance; then strays beyond the
// shell's own noise band set aside, the sphere made once more, and finished as the sphere of least squared
// distances to the points it was fitted to (the algebraic sphere alone is biased on shallow noisy caps).
//
// Each iteration walks the points once. The walk of iteration k applies the shell labels of
// iteration k - 1, writes the residuals and statistics of iteration k (both need the same distance to
// the same centre) and takes the fit's sums (both of its passes) over the points within the
// threshold x, the narrowest band the fit can use. Only when the band turns out wider than x and some
// residual lies between the two is a second walk needed for the sums.
//
// The walks over a line run across its points (sphere_shell_lanes.h): point i of a line is summed in
// lane i mod 8 and the lanes are combined at the end of the line, in the same order on every machine that
// has the vector instructions; other machines walk point by point. About the same sphere, levels,
// residuals, counts and extremes are those of a walk point by point; the sums differ from that walk's in
// the order of their additions only, so a fit's centre and radius, and what later walks take from them,
// may differ in their last digits.
// Running several points at a time cuts the instructions per point several times, and with them the
// time the fit loses when another thread shares the core.
//
// The sums are taken about a point near the data, so a part far from the origin is fitted as well as
// one at it: the first fit about the set's first point, every later one about the centre of the fit
// before it, which the shell walk has every point's offset from anyway.

#include "fit/robust_fit.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "errors/rv_exception.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/fit_statistics.h"
#include "fit/noise_band_cut.h"
#include "fit/sphere_geometric_finish.h"
#include "fit/sphere_shell_lanes.h"

namespace ZELM {

const char SphereFitSingularityMessage[] = "Sphere-fit failed because of singularity in point data.";

namespace {

// Residual statistics of the selected points within the band of the shell.
struct ShellStatistics {
    unsigned count = 0;
    double sum = 0, sumAbs = 0, sumSquares = 0;
    double minDistance = std::numeric_limits<double>::infinity();
    double maxDistance = -std::numeric_limits<double>::infinity();
    double maxAbs = 0;

    void add(const ShellLineStatistics& line) {
        count += unsigned(line.count);
        sum += line.sum, sumAbs += line.sumAbs, sumSquares += line.sumSquares;
        minDistance = line.minDistance < minDistance ? line.minDistance : minDistance;
        maxDistance = line.maxDistance > maxDistance ? line.maxDistance : maxDistance;
        maxAbs = line.maxAbs > maxAbs ? line.maxAbs : maxAbs;
    }

    void add(double distance, double residual) {
        const double a = residual < 0.0 ? -residual : residual;
        ++count;
        sum += residual, sumAbs += a, sumSquares += residual * residual;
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

// A line's sums added to the running sums, the line's lanes already combined.
void addLine(SphereFitSums& sums, const ShellLineSums& line) {
    sums.n += double(line.n);
    sums.x += line.x, sums.y += line.y, sums.z += line.z;
    sums.xx += line.xx, sums.xy += line.xy, sums.xz += line.xz;
    sums.yy += line.yy, sums.yz += line.yz, sums.zz += line.zz;
    sums.sx += line.sx, sums.sy += line.sy, sums.sz += line.sz, sums.s += line.s;
}

// The lane walks read the tag (residual, then level) as one little-endian 64-bit word.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(_FeatScanPoint<double>, level) == offsetof(_FeatScanPoint<double>, residual) + 4 &&
                  sizeof(float) == 4 && sizeof(int) == 4,
              "a fit point's residual and level make one 64-bit word");
#pragma GCC diagnostic pop

// The points of a line and where a fit point holds its values, measured on the line's first point.
ShellLanePoints lanePointsOf(const _ScanLine<double>& line) {
    ShellLanePoints points{line.points.data(), line.points.size(), 0, 0};
    if (!line.points.empty()) {
        _FeatScanPoint<double>& point = _fitPoint(line.points.front());
        const auto* base = reinterpret_cast<const unsigned char*>(line.points.front());
        points.coordinates = reinterpret_cast<const unsigned char*>(&_coordinates(point).x) - base;
        points.tag = reinterpret_cast<const unsigned char*>(&point.residual) - base;
    }
    return points;
}

SphereFitSums sumLines(const _ScanSet<double>& set, ShellSumSelection selection, int minLevel, double band,
                       const MathVector& reference) {
    const ShellLaneWalks& walks = shellLaneWalks();
    const ShellSumWalk walk{selection, minLevel, band, {reference.x, reference.y, reference.z}};
    SphereFitSums sums(reference);
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        ShellLineSums lineSums;
        walks.sumLine(lanePointsOf(line), walk, lineSums);
        addLine(sums, lineSums);
    });
    return sums;
}

// Iteration 0: every selected residual becomes 0, so every selected point lies within any band.
SphereFitSums zeroResidualsAndSum(const _ScanSet<double>& set, int minLevel, const MathVector& reference) {
    return sumLines(set, ShellSumSelection::ZeroingResiduals, minLevel, 0.0, reference);
}

// The sums of the points with level at least minLevel and |residual| <= band.
SphereFitSums sumSelected(const _ScanSet<double>& set, int minLevel, double band,
                          const MathVector& reference) {
    return sumLines(set, ShellSumSelection::WithinBand, minLevel, band, reference);
}

// Relabels the shell of the last sphere (100 within band of its surface, 1 inside that, 0 beyond it;
// points with a negative level keep it) and, with `measure`, gathers the next iteration's residuals
// (positive inside the sphere), statistics and sums, the sums about the sphere's centre (the walk has
// every point about it at hand). A point with a non-finite coordinate is at no finite distance, so it
// ends at level 0.
ShellWalk walkShell(const _ScanSet<double>& set, const WorkingSphere& sphere, int minLevel, double threshold,
                    bool measure) {
    const double outer = sphere.radius + sphere.band;
    const double inner = sphere.radius - sphere.band > 0.0 ? sphere.radius - sphere.band : 0.0;
    const ShellMeasure shell{{sphere.centre.x, sphere.centre.y, sphere.centre.z},
                             sphere.radius,
                             sphere.band,
                             threshold,
                             inner,
                             outer,
                             minLevel};
    const ShellLaneWalks& walks = shellLaneWalks();
    ShellWalk walk;
    walk.sums = SphereFitSums(sphere.centre);
    if (!measure) {
        _forEachScanLine(set,
                         [&](const _ScanLine<double>& line) { walks.labelLine(lanePointsOf(line), shell); });
        return walk;
    }
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        ShellLineSums lineSums;
        ShellLineStatistics lineStatistics;
        walks.measureLine(lanePointsOf(line), shell, lineSums, lineStatistics);
        addLine(walk.sums, lineSums);
        walk.statistics.add(lineStatistics);
        walk.smallestBeyond = lineStatistics.smallestBeyond < walk.smallestBeyond
                                  ? lineStatistics.smallestBeyond
                                  : walk.smallestBeyond;
    });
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

// The points the converged sphere was fitted to (selected, within its band) show their noise about it.
// Strays beyond the noise band are set aside below the minimum level; the others take their residuals
// about the sphere and fill the statistics, and the sphere is fitted once more to them. The noise is
// gathered by a lane walk; the walk that sets strays aside goes point by point on every machine, and the
// one sum walk is the lanes' own, whose bits every machine shares.
void closeOnNoiseBand(const _ScanSet<double>& set, WorkingSphere& working, _GeoSphere<double>& sphere,
                      MathStat<double>& stat, int minLevel, SphereFitSums& sums) {
    const MathVector centre = working.centre;
    const double radius = working.radius;
    const auto kept = [&](const _FeatScanPoint<double>& point) {
        return point.level >= minLevel && std::fabs(double(point.residual)) <= working.band;
    };
    _NoiseBandCut band(_fitPointCount(set) + kShellLanes);
    const ShellLaneWalks& walks = shellLaneWalks();
    const ShellKeep keep{{centre.x, centre.y, centre.z}, radius, working.band, minLevel};
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        ShellLineKept lineKept;
        walks.keepLine(lanePointsOf(line), keep, band.room(line.points.size() + kShellLanes), lineKept);
        band.took(lineKept.count, lineKept.largestCoordinate);
    });
    const float cutoff = band.cutoff();
    if (!(cutoff < working.band))
        return;
    ShellStatistics shell;
    _forEachFitPoint(set, [&](_FeatScanPoint<double>& point) {
        if (!kept(point))
            return;
        const double d = (_coordinates(point) - centre).length();
        point.residual = float(radius - d);
        if (std::fabs(point.residual) > cutoff)
            point.level = minLevel - 1;
        else
            shell.add(d, point.residual);
    });
    fillStatistics(stat, shell, radius);
    sums = sumSelected(set, minLevel, cutoff, centre);
    const bool solved = _solveSphereSums(sums, working.centre, working.radius);
    storeSphere(sphere, working);
    if (!solved) {
        throw EFeatExceededFitThreshold(SphereFitSingularityMessage);
    }
}

// The algebraic sphere, made least-squares in the points' distances on the very points it was fitted to
// (those set aside as strays are below the minimum level now). Started from the algebraic sphere moved
// by its bias as its own sums and the points' noise give it, one step mostly settles it; the steps stop at
// a hundredth of the noise, far below what the result can resolve. What the first-order move leaves is of
// second order in it: where the move itself is within a tenth of the noise (deep caps, many points), that
// rest is below the steps' own limit and the pass over the points is spared.
void finishGeometrically(const _ScanSet<double>& set, WorkingSphere& working, _GeoSphere<double>& sphere,
                         MathStat<double>& stat, int minLevel, const SphereFitSums& sums) {
    const double sigma = stat.getOneSigmaError();
    WorkingSphere finished = working;
    _unbiasAlgebraicSphere(sums, sigma * sigma, finished.centre, finished.radius);
    if (!_sphereBiasWithinSettledMove(working.centre, working.radius, finished.centre, finished.radius,
                                      sigma) &&
        !_finishSphereGeometrically(set, minLevel, working.band, 0.01 * sigma, finished.centre,
                                    finished.radius))
        return;
    working = finished;
    storeSphere(sphere, working);
    // The residual figures stay those of the points about the sphere before the finish (it moves it by
    // little more than their noise); the mean is the radius the caller reports beside them.
    stat.setMeanValue(working.radius);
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
            closeOnNoiseBand(set, working, sphere, stat, minLevel, sums);
            finishGeometrically(set, working, sphere, stat, minLevel, sums);
            break;
        }
        shell = walkShell(set, working, minLevel, x, k + 1 < maxIterations);
        previousCentre = working.centre;
    }
}

} // namespace

void _addLineToSphereFitSums(const _ScanLine<double>& line, SphereFitSums& sums) {
    const ShellSumWalk walk{ShellSumSelection::Every, 0, 0.0, {sums.ox, sums.oy, sums.oz}};
    ShellLineSums lineSums;
    shellLaneWalks().sumLine(lanePointsOf(line), walk, lineSums);
    addLine(sums, lineSums);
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
