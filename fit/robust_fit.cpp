// Robust sphere fit: algebraic sphere by normal equations, refitted on a shell of points around the
// last sphere until the centre moves by no more than the convergence tolerance.
//
// Each iteration walks the points once. The walk of iteration k applies the shell labels of
// iteration k - 1, writes the residuals and statistics of iteration k (both need the same distance to
// the same centre) and takes the fit's sums (both of its passes) over the points within the
// threshold x, the narrowest band the fit can use. Only when the band turns out wider than x and some
// residual lies between the two is a second walk needed for the sums. Sums are taken in walking order
// either way, so the fit is the one its own walks would give.

#include "fit/robust_fit.h"

#include <cmath>
#include <limits>

#include "errors/rv_exception.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/fit_statistics.h"
#include "fit/invert_matrix.h"

namespace ZELM {

const char SphereFitSingularityMessage[] = "Sphere-fit failed because of singularity in point data.";

namespace {

constexpr int kShellLevel = 100;
constexpr int kInsideShellLevel = 1;
constexpr int kBeyondShellLevel = 0;

// Moment sums of the algebraic sphere x^2 + y^2 + z^2 + D x + E y + F z + G = 0. Each sum still adds
// its points one after the other; holding them side by side only lets the sums of one point be added
// together.
struct SphereSums {
    enum { kN, kX, kY, kZ, kXX, kXY, kXZ, kYY, kYZ, kZZ, kSX, kSY, kSZ, kS, kCount };
    alignas(16) double sum[kCount] = {};

    void add(const MathVector& p) {
        const double x = p.x, y = p.y, z = p.z;
        const double s = -(x * x + y * y + z * z);
        const double terms[kCount] = {1.0,   x,     y,     z,     x * x, x * y, x * z,
                                      y * y, y * z, z * z, s * x, s * y, s * z, s};
        for (int i = 0; i < kCount; ++i) {
            sum[i] += terms[i];
        }
    }
};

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
    SphereSums sums;                                                 // residuals within x
    double smallestBeyond = std::numeric_limits<double>::infinity(); // smallest selected |residual| > x
};

// Iteration 0: every selected residual becomes 0, so every selected point lies within any band.
SphereSums zeroResidualsAndSum(const _ScanSet<double>& set, int minLevel) {
    SphereSums sums;
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        for (_ScanPoint<double>* p : line.points) {
            _FeatScanPoint<double>& point = _fitPoint(p);
            if (point.level >= minLevel) {
                point.residual = 0.0f;
                sums.add(_coordinates(point));
            }
        }
    });
    return sums;
}

// The shell labels of the last sphere: 100 within band of its surface, 1 inside that, 0 beyond it;
// points with a negative level keep it. Distance and tests are those of the two sphere volumes, which
// hold no point with a non-finite coordinate: its distance is not finite, so it ends at 0.
int shellLevel(int level, double distance, double inner, double outer) {
    const int shell =
        distance <= outer ? (distance > inner ? kShellLevel : kInsideShellLevel) : kBeyondShellLevel;
    return level >= 0 ? shell : level;
}

// Relabels the shell of the last sphere and, with `measure`, writes the next iteration's residuals
// (positive inside the sphere) and gathers its statistics and sums. Points outside the selection are
// few on the data this fit is made for, so a branch skips them.
ShellWalk walkShell(const _ScanSet<double>& set, const WorkingSphere& sphere, int minLevel, double threshold,
                    bool measure) {
    ShellWalk walk;
    const double outer = sphere.radius + sphere.band;
    const double inner = sphere.radius - sphere.band > 0.0 ? sphere.radius - sphere.band : 0.0;
    const MathVector c = sphere.centre;
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        for (_ScanPoint<double>* p : line.points) {
            _FeatScanPoint<double>& point = _fitPoint(p);
            const MathVector& q = _coordinates(point);
            const double dx = q.x - c.x, dy = q.y - c.y, dz = q.z - c.z;
            const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
            point.level = shellLevel(point.level, d, inner, outer);
            if (!measure || point.level < minLevel) {
                continue;
            }
            point.residual = float(sphere.radius - d);
            const double r = point.residual;
            const double a = std::fabs(r);
            if (a <= sphere.band) {
                walk.statistics.add(d, r);
            }
            if (a <= threshold) {
                walk.sums.add(q);
            } else if (a < walk.smallestBeyond) {
                walk.smallestBeyond = a;
            }
        }
    });
    return walk;
}

// The sums of the points with level at least minLevel and |residual| <= band.
SphereSums sumSelected(const _ScanSet<double>& set, int minLevel, double band) {
    SphereSums sums;
    _forEachScanLine(set, [&](const _ScanLine<double>& line) {
        for (_ScanPoint<double>* p : line.points) {
            const _FeatScanPoint<double>& point = _fitPoint(p);
            if (point.level >= minLevel && std::fabs(double(point.residual)) <= band) {
                sums.add(_coordinates(point));
            }
        }
    });
    return sums;
}

// Solves the normal equations; false (centre and radius untouched) on a zero pivot.
bool solveSphere(const SphereSums& sums, MathVector& centre, double& radius) {
    using S = SphereSums;
    const double* s = sums.sum;
    const double a[4][4] = {{s[S::kXX], s[S::kXY], s[S::kXZ], s[S::kX]},
                            {s[S::kXY], s[S::kYY], s[S::kYZ], s[S::kY]},
                            {s[S::kXZ], s[S::kYZ], s[S::kZZ], s[S::kZ]},
                            {s[S::kX], s[S::kY], s[S::kZ], s[S::kN]}};
    double inverse[4][4];
    if (_invertMatrix(4, a, inverse) != 0) {
        return false;
    }
    const double b[4] = {s[S::kSX], s[S::kSY], s[S::kSZ], s[S::kS]};
    double coefficients[4];
    for (int row = 0; row < 4; ++row) {
        coefficients[row] =
            inverse[row][0] * b[0] + inverse[row][1] * b[1] + inverse[row][2] * b[2] + inverse[row][3] * b[3];
    }
    centre = MathVector(-0.5 * coefficients[0], -0.5 * coefficients[1], -0.5 * coefficients[2]);
    radius = std::sqrt(centre.dot(centre) - coefficients[3]);
    return true;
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

void _robustFit(const _ScanSet<double>& set, _GeoSphere<double>& sphere, MathStat<double>& stat, int minLevel,
                double threshold) {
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
        SphereSums sums;
        if (k == 0) {
            working.band = bandFor(stat, x);
            sums = zeroResidualsAndSum(set, minLevel);
        } else {
            if (shell.statistics.count >= 2) {
                fillStatistics(stat, shell.statistics, working.radius);
            }
            working.band = bandFor(stat, x);
            sums =
                shell.smallestBeyond <= working.band ? sumSelected(set, minLevel, working.band) : shell.sums;
        }
        const bool solved = solveSphere(sums, working.centre, working.radius);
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

} // namespace ZELM
