// Robust circle: algebraic circle in the plane frame, dropping the worst point and refitting while
// the inliers' distances from the centre spread wider than the threshold; then strays beyond the
// inliers' own noise band dropped and the circle made once more.

#include "fit/robust_circle_fit.h"

#include <cmath>
#include <cstddef>
#include <limits>

#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "fit/circle_fit.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/fit_statistics.h"
#include "fit/noise_band_cut.h"
#include "fit/scan_line_copy.h"

namespace ZELM {

namespace {

constexpr std::size_t kNoCandidate = std::numeric_limits<std::size_t>::max();

// Radial deviations e = d - radius of every point of the copy.
struct RadialDeviations {
    unsigned inliers = 0;
    double sum = 0, sumAbs = 0, sumSquares = 0, largestAbs = 0;
    std::size_t candidate = kNoCandidate;
};

// The loop values that survive an iteration without inliers.
struct Spread {
    double largest;
    double smallest;
};

void fitOrThrow(_ScanLine<double>& copy, _GeoCircle<double>& circle, int minLevel) {
    try {
        _fitCircle(copy, circle, minLevel, false);
    } catch (const EFeatCircleFitInsufficientData&) {
        throw EFeatExceededFitThreshold(
            "Circle-fit failed after boundary points exhausted. Minimal of three (3) "
            "non-colinear points are needed.");
    } catch (const EFeatCircleFitSingularData&) {
        throw EFeatExceededFitThreshold("Circle-fit failed because of singular data.");
    }
}

// The candidate follows the largest |e| among inliers and, separately, among all points.
RadialDeviations measure(const _ScanLine<double>& copy, double threshold, const _GeoCircle<double>& circle,
                         Spread& spread) {
    RadialDeviations result;
    float largestOfAll = 0.0f;
    const _GeoPoint<double>& centre = circle.getCenter();
    for (std::size_t i = 0; i < copy.points.size(); ++i) {
        const double d = _distance(copy.points[i]->getPoint(), centre);
        const float e = float(d - circle.getRadius());
        const float a = std::fabs(e);
        const bool inlier = a <= threshold;
        if (inlier && a > result.largestAbs) {
            result.candidate = i;
        }
        if (a > largestOfAll) {
            result.candidate = i;
            largestOfAll = a;
        }
        if (!inlier) {
            continue;
        }
        if (result.inliers == 0) {
            spread.largest = d;
            spread.smallest = d;
        } else {
            spread.largest = d > spread.largest ? d : spread.largest;
            spread.smallest = d < spread.smallest ? d : spread.smallest;
        }
        ++result.inliers;
        result.sum += e;
        result.sumAbs += a;
        result.sumSquares += double(e) * e;
        result.largestAbs = a > result.largestAbs ? a : result.largestAbs;
    }
    return result;
}

float radialDeviation(const _ScanPoint<double>& point, const _GeoCircle<double>& circle) {
    return float(_distance(point.getPoint(), circle.getCenter()) - circle.getRadius());
}

void fillStatistics(MathStat<double>& stat, const RadialDeviations& deviations, const Spread& spread,
                    double radius) {
    const double n = deviations.inliers;
    _fillFitStat(stat, deviations.inliers, radius, spread.largest, spread.smallest, deviations.sumAbs / n,
                 _oneSigmaError(deviations.sumSquares, deviations.inliers, deviations.sum / n),
                 deviations.largestAbs);
}

// The found circle's inliers show their noise; strays beyond its band are dropped from the copy and
// the circle and statistics are made once more.
void closeOnNoiseBand(_ScanLine<double>& copy, int minLevel, double t, _GeoCircle<double>& circle,
                      MathStat<double>& stat) {
    _NoiseBandCut band(copy.points.size());
    for (const _ScanPoint<double>* point : copy.points) {
        const float e = radialDeviation(*point, circle);
        if (std::fabs(e) <= t)
            band.take(e, _coordinates(*point));
    }
    const float cutoff = band.cutoff();
    if (!(cutoff < t))
        return;
    for (std::size_t i = copy.points.size(); i-- > 0;) {
        if (std::fabs(radialDeviation(*copy.points[i], circle)) > cutoff)
            _deletePoint(copy, i);
    }
    fitOrThrow(copy, circle, minLevel);
    Spread spread{0.0, 0.0};
    const RadialDeviations deviations = measure(copy, t, circle, spread);
    fillStatistics(stat, deviations, spread, circle.getRadius());
}

} // namespace

void _robustFitCircle(const _ScanLine<double>& source, _GeoCircle<double>& circle, MathStat<double>& stat,
                      int minLevel, double threshold) {
    const std::unique_ptr<_ScanLine<double>> copy = _copyFitLine(source);
    const int maxIterations = int(double(source.points.size()) * 0.5);
    const double t = _holeFitThresholdOrSystem(threshold);
    Spread spread{t + 1.0, 0.0};
    double averageError = t + 1.0;
    for (int iteration = 0; iteration < maxIterations && spread.largest - spread.smallest > t; ++iteration) {
        fitOrThrow(*copy, circle, minLevel);
        const RadialDeviations deviations = measure(*copy, t, circle, spread);
        if (deviations.inliers >= 2) {
            averageError = deviations.sumAbs / deviations.inliers;
            fillStatistics(stat, deviations, spread, circle.getRadius());
        }
        if (deviations.candidate != kNoCandidate) {
            _deletePoint(*copy, deviations.candidate);
        }
    }
    if (averageError > t) {
        throw EFeatExceededFitThreshold("Circle not found after maximal iterations.");
    }
    closeOnNoiseBand(*copy, minLevel, t, circle, stat);
}

} // namespace ZELM
