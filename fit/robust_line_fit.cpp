// Robust line: least-squares line from the inertia cofactors, dropping the worst point and refitting
// while no two points lie within the threshold; then strays beyond the kept points' own noise band set
// aside and the line made once more.

#include "fit/robust_line_fit.h"

#include <cstddef>
#include <limits>

#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "fit/feat_scan_point.h"
#include "fit/feat_threshold.h"
#include "fit/fit_point_walk.h"
#include "fit/fit_statistics.h"
#include "fit/line_fit.h"
#include "fit/noise_band_cut.h"
#include "fit/scan_line_copy.h"

namespace ZELM {

namespace {

constexpr std::size_t kNoCandidate = std::numeric_limits<std::size_t>::max();

// Distances of the selected points from the line, the inliers' statistics and the point to remove.
struct LineDeviations {
    unsigned inliers = 0;
    double sum = 0, sumSquares = 0;
    double smallest = std::numeric_limits<double>::infinity();
    double largest = 0;
    std::size_t candidate = kNoCandidate;
};

void fitOrThrow(const _ScanLine<double>& copy, int minLevel, _GeoLine<double>& line) {
    try {
        _fitLine(copy.points.cbegin(), copy.points.cend(), minLevel, line);
    } catch (const EFeatLineFitInsufficientData&) {
        throw EFeatExceededFitThreshold(
            "Line-fit failed after data points exhausted. Minimal of two (2) data points are needed.");
    } catch (const EFeatLineFitFailed&) {
        throw EFeatExceededFitThreshold("Line-fit failed because of singularity in point data.");
    }
}

float distanceFrom(const _FeatScanPoint<double>& point, const _GeoLine<double>& line) {
    const _GeoPoint<double> position = point.getPoint();
    return float(_distance(position, _project(position, line)));
}

// The candidate follows the largest distance among inliers and, separately, among all points, so an
// inlier can take it from an earlier point that deviates more.
LineDeviations measure(const _ScanLine<double>& copy, int minLevel, double threshold,
                       const _GeoLine<double>& line) {
    LineDeviations result;
    float largestOfAll = 0.0f;
    for (std::size_t i = 0; i < copy.points.size(); ++i) {
        const _FeatScanPoint<double>& point = _fitPoint(copy.points[i]);
        if (point.level < minLevel) {
            continue;
        }
        const float d = distanceFrom(point, line);
        const bool inlier = d <= threshold;
        if (inlier && d > result.largest) {
            result.candidate = i;
        }
        if (d > largestOfAll) {
            result.candidate = i;
            largestOfAll = d;
        }
        if (inlier) {
            ++result.inliers;
            result.sum += d;
            result.sumSquares += double(d) * d;
            result.smallest = d < result.smallest ? d : result.smallest;
            result.largest = d > result.largest ? d : result.largest;
        }
    }
    return result;
}

// The found line's inliers show their noise; strays beyond its band leave the copy's selection and the
// line and statistics are made once more.
void closeOnNoiseBand(_ScanLine<double>& copy, int minLevel, double t, _GeoLine<double>& line,
                      MathStat<double>& stat) {
    _NoiseBandCut band(copy.points.size());
    for (_ScanPoint<double>* scanPoint : copy.points) {
        const _FeatScanPoint<double>& point = _fitPoint(scanPoint);
        const float d = distanceFrom(point, line);
        if (point.level >= minLevel && d <= t)
            band.take(d, _coordinates(point));
    }
    const float cutoff = band.cutoff();
    if (!(cutoff < t))
        return;
    for (_ScanPoint<double>* scanPoint : copy.points) {
        _FeatScanPoint<double>& point = _fitPoint(scanPoint);
        if (point.level >= minLevel && distanceFrom(point, line) > cutoff)
            point.level = minLevel - 1;
    }
    fitOrThrow(copy, minLevel, line);
    const LineDeviations deviations = measure(copy, minLevel, t, line);
    const double mean = deviations.sum / deviations.inliers;
    _fillFitStat(stat, deviations.inliers, 0.0, deviations.largest, deviations.smallest, mean,
                 _oneSigmaError(deviations.sumSquares, deviations.inliers, mean), deviations.largest);
}

} // namespace

void _robustFitLine(const _ScanLine<double>& source, _GeoLine<double>& line, MathStat<double>& stat,
                    int minLevel, double threshold) {
    const std::unique_ptr<_ScanLine<double>> copy = _copyFitLine(source);
    const int maxIterations = int(double(source.points.size()) * 0.5);
    const double t = _lineFitThresholdOrSystem(threshold);
    double meanDeviation = t + 1.0;
    for (int iteration = 0; iteration < maxIterations && meanDeviation > t; ++iteration) {
        fitOrThrow(*copy, minLevel, line);
        const LineDeviations deviations = measure(*copy, minLevel, t, line);
        if (deviations.inliers >= 2) {
            meanDeviation = deviations.sum / deviations.inliers;
            _fillFitStat(
                stat, deviations.inliers, 0.0, deviations.largest, deviations.smallest, meanDeviation,
                _oneSigmaError(deviations.sumSquares, deviations.inliers, meanDeviation), deviations.largest);
        }
        if (deviations.candidate != kNoCandidate) {
            _deletePoint(*copy, deviations.candidate);
        }
    }
    if (meanDeviation > t) {
        throw EFeatExceededFitThreshold("Line not found after maximal iterations.");
    }
    closeOnNoiseBand(*copy, minLevel, t, line, stat);
}

} // namespace ZELM
