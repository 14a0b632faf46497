// The first samples of scan lines inside an opening, from the boundary points and the lines' step.
#include "feature/rim_samples.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/math_median.h"
#include "fit/feat_scan_point.h"
#include "fit/fit_point_walk.h"

namespace ZELM {

namespace {

// Two samples' places (the point's neighbour and the one after it) and half a spacing for the scatter.
constexpr double kStrayPlaceSpacings = 2.5;

// Removes v's component along the normal; this is an exact projection into the plane only when the
// normal has unit length.
MathVector inPlane(const MathVector& v, const MathVector& normal) {
    return v - normal * v.dot(normal);
}

// Walks the line in order, skipping points below minLevel, and returns the in-plane difference of
// the first pair of consecutive selected points at most `longest` apart; none when no such pair
// exists.
std::optional<MathVector> firstStep(const _ScanLine<double>& line, const MathVector& normal, int minLevel,
                                    double longest) {
    const MathVector* previous = nullptr;
    for (const _ScanPoint<double>* point : line.points) {
        const auto& p = static_cast<const _FeatScanPoint<double>&>(*point);
        if (p.level < minLevel)
            continue;
        if (previous) {
            const MathVector step = inPlane(_coordinates(p) - *previous, normal);
            if (step.length() <= longest)
                return step;
        }
        // The point moves forward even after a step that was too long, so the next candidate pairs
        // with this point rather than an older one.
        previous = &_coordinates(p);
    }
    return std::nullopt;
}

} // namespace

std::optional<MathVector> _sheetLineStep(const _ScanSurface<double>& surface, const _GeoPlane<double>& plane,
                                         int minLevel, double pointSpacing) {
    std::vector<double> x, y, z;
    std::optional<MathVector> way;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        std::optional<MathVector> step = firstStep(line, plane.getNormal(), minLevel, 1.5 * pointSpacing);
        if (!step)
            return;
        if (!way)
            way = *step;
        // Lines may run either way, so each step is turned to the side of the first line's step.
        // For example, (-1.1,0,0) against a first step of (1,0,0) becomes (1.1,0,0).
        if (step->dot(*way) < 0.0)
            step = -*step;
        x.push_back(step->x);
        y.push_back(step->y);
        z.push_back(step->z);
    });
    if (x.empty())
        return std::nullopt;
    // Each coordinate's median is taken separately, so the result need not equal any single line's
    // step.
    return MathVector(_median(x), _median(y), _median(z));
}

std::vector<MathVector> _sheetEndsBesideAStray(const _ScanSurface<double>& surface, int minLevel,
                                               double pointSpacing) {
    std::vector<MathVector> ends;
    _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
        const auto n = static_cast<std::ptrdiff_t>(line.points.size());
        const auto selected = [&](std::ptrdiff_t i) {
            return i >= 0 && i < n && _fitPoint(line.points[static_cast<std::size_t>(i)]).level >= minLevel;
        };
        const auto at = [&](std::ptrdiff_t i) {
            return _coordinates(*line.points[static_cast<std::size_t>(i)]);
        };
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            if (!selected(i))
                continue;
            for (const std::ptrdiff_t way : {-1, 1}) {
                const std::ptrdiff_t stray = i + way, beyond = i + 2 * way;
                // Only an unselected direct neighbour counts as a stray; a point with strays on
                // both sides can be listed twice.
                if (stray < 0 || stray >= n || selected(stray))
                    continue;
                // Beyond the stray: the line's end, or the far side of a gap wider than the stray's place.
                const bool gap =
                    beyond < 0 || beyond >= n ||
                    (selected(beyond) && (at(beyond) - at(i)).length() > kStrayPlaceSpacings * pointSpacing);
                if (gap)
                    ends.push_back(at(i));
            }
        }
    });
    return ends;
}

void _stepIntoOpening(_ScanLine<double>& boundary, std::size_t begin, std::size_t end, const MathVector& step,
                      const MathVector& centre, const std::vector<MathVector>& besideStray,
                      const std::vector<MathVector>& onRim) {
    for (std::size_t i = begin; i < end; ++i) {
        _ScanPoint<double>& point = *boundary.points[i];
        const MathVector p = _coordinates(point);
        // Matching uses exact vector equality, so onRim and besideStray must hold the very
        // coordinates of the boundary points.
        if (std::find(onRim.begin(), onRim.end(), p) != onRim.end())
            continue;
        const bool doubtful = std::find(besideStray.begin(), besideStray.end(), p) != besideStray.end();
        const MathVector way = doubtful ? step * 2.0 : step;
        // The sign of (centre − p)·step picks the direction. For example, with step (1,0,0),
        // centre at x=10 and p at x=4, the point moves to x=5, or to x=6 beside a stray.
        const MathVector moved = (centre - p).dot(step) >= 0.0 ? p + way : p - way;
        point.position() = _GeoPoint<double>(moved);
    }
}

namespace {

struct PlaneCircle {
    // x and y are the centre in the plane's u,v coordinates; radialError comes from the
    // least-squares circle below.
    double x, y, radius, radialError;
};

// The algebraic least-squares circle x^2 + y^2 + D x + E y + F = 0 about the points' mean, and how well
// their radial spread places it.
std::optional<PlaneCircle> leastSquaresCircle(const std::vector<std::array<double, 2>>& points) {
    const auto n = static_cast<double>(points.size());
    // Four is the least count that leaves n − 3 above zero for the radial error's divisor.
    if (points.size() < 4)
        return std::nullopt;
    double mx = 0.0, my = 0.0;
    for (const auto& p : points) {
        mx += p[0];
        my += p[1];
    }
    mx /= n;
    my /= n;
    // Accumulates the normal equations for the unknowns D, E and F, with each row [x, y, 1] and
    // right-hand side −(x² + y²). Only three rows are needed because the matrix is symmetric.
    double a[3][4] = {};
    for (const auto& p : points) {
        const double x = p[0] - mx, y = p[1] - my;
        const double row[4] = {x, y, 1.0, -(x * x + y * y)};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 4; ++j)
                a[i][j] += row[i] * row[j];
    }
    for (int k = 0; k < 3; ++k) { // Gauss-Jordan on the normal equations
        // There is no pivoting, so a zero or NaN pivot gives none.
        if (!(std::abs(a[k][k]) > 0.0))
            return std::nullopt;
        for (int i = 0; i < 3; ++i) {
            if (i == k)
                continue;
            const double f = a[i][k] / a[k][k];
            for (int j = k; j < 4; ++j)
                a[i][j] -= f * a[k][j];
        }
    }
    // Elimination has left the matrix diagonal, so each unknown is its right-hand side over its
    // pivot.
    const double d = a[0][3] / a[0][0], e = a[1][3] / a[1][1], f = a[2][3] / a[2][2];
    const double squared = (d * d + e * e) / 4.0 - f;
    if (!(squared > 0.0))
        return std::nullopt;
    // D and E are in coordinates centred on the mean, which is why the mean is added back. For
    // example, points at radius 2 about their mean give D = E = 0 and F = −4, so the radius is 2.
    PlaneCircle circle{mx - d / 2.0, my - e / 2.0, std::sqrt(squared), 0.0};
    double sum = 0.0;
    for (const auto& p : points) {
        const double r = std::hypot(p[0] - circle.x, p[1] - circle.y) - circle.radius;
        sum += r * r;
    }
    // For example, n = 12 and a sum of 0.09 give 0.09/9 × 3/12 = 0.0025, so the radial error is
    // 0.05.
    circle.radialError = std::sqrt(sum / (n - 3.0) * 3.0 / n);
    return circle;
}

} // namespace

unsigned _setAsideFirstSamplesBeyondTheRim(_ScanLine<double>& firstSamples,
                                           const std::vector<MathVector>& sheetEnds, const MathVector& normal,
                                           double noiseSigma, int minLevel) {
    // The x axis is used unless the normal lies nearly along it, which keeps the cross product
    // away from zero.
    const MathVector helper =
        std::abs(normal.x) < 0.9 ? MathVector(1.0, 0.0, 0.0) : MathVector(0.0, 1.0, 0.0);
    MathVector u = normal.cross(helper);
    u = u / u.length();
    const MathVector v = normal.cross(u);
    std::vector<std::array<double, 2>> middles;
    for (std::size_t i = 0; i < firstSamples.points.size(); ++i) {
        if (_fitPoint(firstSamples.points[i]).level < minLevel)
            continue;
        // sheetEnds is indexed alongside firstSamples, so it must have an entry for every sample
        // index.
        const MathVector m = (_coordinates(*firstSamples.points[i]) + sheetEnds[i]) * 0.5;
        middles.push_back({m.dot(u), m.dot(v)});
    }
    const std::optional<PlaneCircle> rim = leastSquaresCircle(middles);
    if (!rim)
        return 0;
    const double limit = 3.0 * noiseSigma + 3.0 * rim->radialError;
    unsigned count = 0;
    for (_ScanPoint<double>* point : firstSamples.points) {
        _FeatScanPoint<double>& sample = _fitPoint(point);
        const MathVector p = _coordinates(sample);
        if (sample.level >= minLevel &&
            std::hypot(p.dot(u) - rim->x, p.dot(v) - rim->y) - rim->radius > limit) {
            sample.level = 1;
            ++count;
        }
    }
    return count;
}

} // namespace ZELM
