// Robust sphere fit: algebraic sphere by normal equations, refitted on a shell of points around the
// last sphere until the centre moves by no more than the convergence tolerance.
//
// The points are copied once into flat buffers; each iteration then makes two passes over them: the
// shell relabelling of the previous iteration fused with this iteration's residuals and statistics
// (both need the same distance to the same centre), and the normal equations of the fit (both of its
// sums in one walk). Residuals and levels reach the points when the fit ends, also when it throws.

#include "fit/robust_fit.h"

#include <cmath>
#include <limits>

#include "core/rv_exception.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_buffer.h"
#include "fit/fit_statistics.h"
#include "fit/invert_matrix.h"

namespace ZELM {

const char SphereFitSingularityMessage[] = "Sphere-fit failed because of singularity in point data.";

namespace {

constexpr int kShellLevel = 100;
constexpr int kInsideShellLevel = 1;
constexpr int kBeyondShellLevel = 0;

// Moment sums of the algebraic sphere x^2 + y^2 + z^2 + D x + E y + F z + G = 0.
struct SphereSums {
    double n = 0, sx = 0, sy = 0, sz = 0;
    double sxx = 0, sxy = 0, sxz = 0, syy = 0, syz = 0, szz = 0;
    double ssx = 0, ssy = 0, ssz = 0, ss = 0;

    void add(double x, double y, double z, double weight) {
        const double s = -(x * x + y * y + z * z);
        n += weight;
        sx += x;
        sy += y;
        sz += z;
        sxx += x * x;
        sxy += x * y;
        sxz += x * z;
        syy += y * y;
        syz += y * z;
        szz += z * z;
        ssx += s * x;
        ssy += s * y;
        ssz += s * z;
        ss += s;
    }
};

// Residual statistics of the points within the band of the shell.
struct ShellStatistics {
    unsigned count = 0;
    double sum = 0, sumAbs = 0, sumSquares = 0;
    double minDistance = std::numeric_limits<double>::infinity();
    double maxDistance = -std::numeric_limits<double>::infinity();
    double maxAbs = 0;
};

// The sphere being refined and the band of residuals that the next fit accepts.
struct WorkingSphere {
    MathVector centre;
    double radius = 0;
    double band = 0;
};

// Iteration 0: every selected residual becomes 0, so every selected point is within any band and
// the fit's sums can be taken in the same walk.
SphereSums zeroResidualsAndSum(FitPointBuffer& points, int minLevel) {
    SphereSums sums;
    const std::size_t count = points.size();
    for (std::size_t i = 0; i < count; ++i) {
        const bool selected = points.level[i] >= minLevel;
        points.residual[i] = selected ? 0.0f : points.residual[i];
        sums.add(selected ? points.x[i] : 0.0, selected ? points.y[i] : 0.0, selected ? points.z[i] : 0.0,
                 selected ? 1.0 : 0.0);
    }
    return sums;
}

// Sums of the points with level at least minLevel and |residual| <= band. Selects rather than
// multiplies, so that a point left out cannot bring a NaN into the sums.
SphereSums sumSelected(const FitPointBuffer& points, int minLevel, double band) {
    SphereSums sums;
    const std::size_t count = points.size();
    for (std::size_t i = 0; i < count; ++i) {
        const bool selected = points.level[i] >= minLevel && std::fabs(double(points.residual[i])) <= band;
        sums.add(selected ? points.x[i] : 0.0, selected ? points.y[i] : 0.0, selected ? points.z[i] : 0.0,
                 selected ? 1.0 : 0.0);
    }
    return sums;
}

// Solves the normal equations; false (centre and radius untouched) on a zero pivot.
bool solveSphere(const SphereSums& s, MathVector& centre, double& radius) {
    const double a[4][4] = {{s.sxx, s.sxy, s.sxz, s.sx},
                            {s.sxy, s.syy, s.syz, s.sy},
                            {s.sxz, s.syz, s.szz, s.sz},
                            {s.sx, s.sy, s.sz, s.n}};
    double inverse[4][4];
    if (_invertMatrix(4, a, inverse) != 0) {
        return false;
    }
    const double b[4] = {s.ssx, s.ssy, s.ssz, s.ss};
    double coefficients[4];
    for (int row = 0; row < 4; ++row) {
        coefficients[row] =
            inverse[row][0] * b[0] + inverse[row][1] * b[1] + inverse[row][2] * b[2] + inverse[row][3] * b[3];
    }
    centre = MathVector(-0.5 * coefficients[0], -0.5 * coefficients[1], -0.5 * coefficients[2]);
    radius = std::sqrt(centre.dot(centre) - coefficients[3]);
    return true;
}

// Shell labels around the sphere: 100 within band of its surface, 1 inside that, 0 beyond it; points
// with a negative level keep it. The distance and the tests are those of the two sphere volumes, which
// hold no point with a non-finite coordinate (such a point ends at 0). With measure set, the residuals and
// statistics of the next iteration are taken from the same distance.
ShellStatistics relabelShell(FitPointBuffer& points, const WorkingSphere& sphere, int minLevel,
                             bool measure) {
    ShellStatistics stats;
    const double outer = sphere.radius + sphere.band;
    const double inner = sphere.radius - sphere.band > 0.0 ? sphere.radius - sphere.band : 0.0;
    const double cx = sphere.centre.x, cy = sphere.centre.y, cz = sphere.centre.z;
    const std::size_t count = points.size();
    for (std::size_t i = 0; i < count; ++i) {
        const double dx = points.x[i] - cx, dy = points.y[i] - cy, dz = points.z[i] - cz;
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        const bool finite =
            std::isfinite(points.x[i]) && std::isfinite(points.y[i]) && std::isfinite(points.z[i]);
        const int shell =
            !finite || d > outer ? kBeyondShellLevel : (d > inner ? kShellLevel : kInsideShellLevel);
        const int level = points.level[i] >= 0 ? shell : points.level[i];
        points.level[i] = level;
        if (!measure) {
            continue;
        }
        const bool selected = level >= minLevel;
        const float residual = float(sphere.radius - d);
        points.residual[i] = selected ? residual : points.residual[i];
        const double r = residual;
        const double a = std::fabs(r);
        const bool inlier = selected && a <= sphere.band;
        stats.count += inlier ? 1u : 0u;
        stats.sum += inlier ? r : 0.0;
        stats.sumAbs += inlier ? a : 0.0;
        stats.sumSquares += inlier ? r * r : 0.0;
        stats.minDistance = inlier && d < stats.minDistance ? d : stats.minDistance;
        stats.maxDistance = inlier && d > stats.maxDistance ? d : stats.maxDistance;
        stats.maxAbs = inlier && a > stats.maxAbs ? a : stats.maxAbs;
    }
    return stats;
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

// Every exit of the fit, a throw included, leaves the points with the residuals and levels written.
class WriteBackOnExit {
public:
    explicit WriteBackOnExit(const FitPointBuffer& points) : points_(points) {}
    ~WriteBackOnExit() { points_.writeBack(); }
    WriteBackOnExit(const WriteBackOnExit&) = delete;
    WriteBackOnExit& operator=(const WriteBackOnExit&) = delete;

private:
    const FitPointBuffer& points_;
};

FitPointBuffer& scratchBuffer() {
    thread_local FitPointBuffer buffer;
    return buffer;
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

    FitPointBuffer& points = scratchBuffer();
    points.fill(set);
    const WriteBackOnExit writeBack(points);

    WorkingSphere working;
    MathVector previousCentre;
    ShellStatistics shell;
    for (int k = 0; k < maxIterations; ++k) {
        SphereSums sums;
        if (k == 0) {
            working.band = bandFor(stat, x);
            sums = zeroResidualsAndSum(points, minLevel);
        } else {
            if (shell.count >= 2) {
                fillStatistics(stat, shell, working.radius);
            }
            working.band = bandFor(stat, x);
            sums = sumSelected(points, minLevel, working.band);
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
        const bool another = k + 1 < maxIterations;
        shell = relabelShell(points, working, minLevel, another);
        previousCentre = working.centre;
    }
}

} // namespace ZELM
