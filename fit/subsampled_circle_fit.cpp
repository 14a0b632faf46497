// Sub-sampled circle fits: algebraic circles through strided sub-samples of a boundary line, judged by
// the whole line's deviations, then a relabelling of the line against the best one.
#include "fit/subsampled_circle_fit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "errors/rv_exception.h"
#include "fit/circle_fit.h"
#include "fit/fit_point_walk.h"
#include "fit/new_fit_point.h"
#include "fit/shape_fit_stats.h"
#include "fit/subsampling.h"

namespace ZELM {

namespace {

constexpr int kSelectedLevel = 100;
constexpr int kSetAsideLevel = 1;
constexpr int kExcludedLevel = 0;

struct CircleCandidate {
    _GeoCircle<double> circle;
    MathStat<double> stat;
    double rejectionLimit = 0.0;
};

bool isShortLine(const _ScanLine<double>& line) {
    return line.points.size() < 4;
}

// Too short to sub-sample: the circle through the whole line.
void fitShortLine(const _ScanLine<double>& line, _GeoCircle<double>& circle, MathStat<double>& stat,
                  int minLevel) {
    _traceShortLine(line.points.size());
    _fitCircle(line, circle, minLevel, true);
    _circleFitStats(line, minLevel, circle, stat);
}

void resetLevels(const _ScanLine<double>& line, int minLevel) {
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
        point.level = minLevel;
        point.residual = 0.0f;
    });
}

// Plain copies of the positions offset, offset + stride, ..., at most `count` of them.
std::unique_ptr<_ScanLine<double>> subsample(const _ScanLine<double>& line, std::size_t offset,
                                             std::size_t stride, std::size_t count) {
    auto sample = _newEmptyScanLine();
    for (std::size_t i = offset; i < line.points.size() && sample->points.size() < count; i += stride)
        _appendFitPoint(*sample, _newFitPointAt(line.points[i]->getPoint(), kSetAsideLevel, 0.0f));
    return sample;
}

// A sub-sample without a circle only passes its candidate over.
bool fitSubsample(const _ScanLine<double>& sample, _GeoCircle<double>& circle, int minLevel) {
    try {
        _fitCircle(sample, circle, minLevel, false);
        return true;
    } catch (const EFeatCircleFitInsufficientData&) {
        return false;
    } catch (const EFeatCircleFitSingularData&) {
        return false;
    }
}

bool refitWholeLine(const _ScanLine<double>& line, _GeoCircle<double>& circle, int minLevel) {
    try {
        _fitCircle(line, circle, minLevel, true);
        return true;
    } catch (const EFeatCircleFitInsufficientData&) {
        return false;
    }
}

// Level 1 beyond the limit, else 100; every residual becomes the point's deviation.
void labelAgainst(const _ScanLine<double>& line, const _GeoCircle<double>& circle, double rejectionLimit) {
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
        const double deviation = _circleDeviation(_coordinates(point), circle);
        point.residual = static_cast<float>(deviation);
        point.level = deviation > rejectionLimit ? kSetAsideLevel : kSelectedLevel;
    });
}

void finish(const _ScanLine<double>& line, const CircleCandidate& best, _GeoCircle<double>& circle,
            MathStat<double>& stat) {
    circle = best.circle;
    labelAgainst(line, circle, best.rejectionLimit);
    _circleFitStats(line, kSelectedLevel, circle, stat);
}

[[noreturn]] void throwNoCandidate() {
    throw EFeatCircleFitInsufficientData("Circle-fit failed; insufficient data points");
}

// Points far off the candidate drop out (level 0), the doubtful ones are set aside (level 1).
void relabelForLSE(const _ScanLine<double>& line, int minLevel, const _GeoCircle<double>& circle,
                   double averageError, double oneSigmaError) {
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
        if (point.level < minLevel)
            return;
        const double deviation = _circleDeviation(_coordinates(point), circle);
        if (deviation > 2.0 * oneSigmaError)
            point.level = kExcludedLevel;
        else if (deviation >= 0.75 * averageError)
            point.level = kSetAsideLevel;
        else
            point.level = minLevel;
        point.residual = static_cast<float>(deviation);
    });
}

// The signed radial deviations of a line's points about a circle: their median and three robust sigmas
// (1.4826 times the median absolute deviation from it). Boundary points spread evenly over up to a point
// spacing outside the rim, by the grid's phase; about a circle off the middle of that spread, twice the
// one-sigma error cut into it on one side, and the refit on the rest moved off too.
class RadialSpread {
public:
    RadialSpread(const _ScanLine<double>& line, const _GeoCircle<double>& circle) : circle_(circle) {
        std::vector<double> deviations;
        deviations.reserve(line.points.size());
        _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
            deviations.push_back(signedDeviation(_coordinates(point)));
        });
        median_ = median(deviations);
        for (double& deviation : deviations)
            deviation = std::abs(deviation - median_);
        band_ = 3.0 * 1.4826 * median(deviations);
    }

    bool beyond(const MathVector& position) const {
        return std::abs(signedDeviation(position) - median_) > band_;
    }

private:
    static double median(std::vector<double>& values) {
        const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
        std::nth_element(values.begin(), middle, values.end());
        return *middle;
    }

    double signedDeviation(const MathVector& position) const {
        return (position - circle_.getCenter().getCoordinates()).length() - circle_.getRadius();
    }

    const _GeoCircle<double>& circle_;
    double median_ = 0.0;
    double band_ = 0.0;
};

// Each candidate was refitted to the points within 0.75 of its average error only: about half of the
// boundary, picked by the grid's phase as much as by the rim, which on a small hole at coarse spacing moved
// the centre by tens of micrometres. The best candidate, which has told the stray points, is refitted to
// every point within twice the one-sigma error of the whole line about it or within the spread of the
// line's deviations; it stays as it is when that refit has no circle.
void refitOnInliers(const _ScanLine<double>& line, int minLevel, CircleCandidate& best) {
    resetLevels(line, minLevel);
    MathStat<double> about;
    const double oneSigmaError = _circleFitStats(line, minLevel, best.circle, about);
    const RadialSpread spread(line, best.circle);
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
        if (_circleDeviation(_coordinates(point), best.circle) > 2.0 * oneSigmaError &&
            spread.beyond(_coordinates(point)))
            point.level = kExcludedLevel;
    });
    _GeoCircle<double> refitted = best.circle;
    try {
        if (!refitWholeLine(line, refitted, minLevel))
            return;
    } catch (const EFeatCircleFitSingularData&) {
        return;
    }
    best.circle = refitted;
}

bool lseReplaces(const MathStat<double>& candidate, const MathStat<double>& best) {
    const double average = candidate.getAverageError();
    const double bestAverage = best.getAverageError();
    const double size = candidate.getSampleSize();
    const double bestSize = best.getSampleSize();
    return (average < bestAverage && size >= bestSize) || average / size < bestAverage / bestSize;
}

void relabelForSubsampled(const _ScanLine<double>& line, int minLevel, const _GeoCircle<double>& circle,
                          double averageError) {
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
        if (point.level < minLevel)
            return;
        const double deviation = _circleDeviation(_coordinates(point), circle);
        if (deviation > averageError) {
            point.level = kSetAsideLevel;
            point.residual = static_cast<float>(deviation);
        }
    });
}

} // namespace

void _fitCircleLSE(const _ScanLine<double>& line, _GeoCircle<double>& circle, MathStat<double>& stat,
                   int minLevel, unsigned sampleSize) {
    if (isShortLine(line)) {
        fitShortLine(line, circle, stat, minLevel);
        return;
    }
    const std::size_t stride = _subsampleStride(line.points.size(), sampleSize);
    std::optional<CircleCandidate> best;
    for (const std::size_t s : {stride - 1, stride}) {
        for (std::size_t offset = 0; offset < s; ++offset) {
            resetLevels(line, minLevel);
            CircleCandidate candidate;
            if (!fitSubsample(*subsample(line, offset, s, sampleSize), candidate.circle, minLevel))
                continue;
            _circleFitStats(line, minLevel, candidate.circle, candidate.stat);
            const double averageError = candidate.stat.getAverageError();
            candidate.rejectionLimit = 0.75 * averageError;
            relabelForLSE(line, minLevel, candidate.circle, averageError, candidate.stat.getOneSigmaError());
            if (!refitWholeLine(line, candidate.circle, minLevel))
                continue;
            _circleFitStats(line, kSetAsideLevel, candidate.circle, candidate.stat);
            if (!best || lseReplaces(candidate.stat, best->stat))
                best = candidate;
        }
    }
    if (!best)
        throwNoCandidate();
    refitOnInliers(line, minLevel, *best);
    finish(line, *best, circle, stat);
}

void _fitCircleSubsampled(const _ScanLine<double>& line, _GeoCircle<double>& circle, MathStat<double>& stat,
                          int minLevel, unsigned sampleSize) {
    if (isShortLine(line)) {
        fitShortLine(line, circle, stat, minLevel);
        return;
    }
    const std::size_t stride = _subsampleStride(line.points.size(), sampleSize);
    std::optional<CircleCandidate> best;
    for (std::size_t offset = 0; offset < stride; ++offset) {
        resetLevels(line, minLevel);
        CircleCandidate candidate;
        if (!fitSubsample(*subsample(line, offset, stride, sampleSize), candidate.circle, minLevel))
            continue;
        _circleFitStats(line, minLevel, candidate.circle, candidate.stat);
        relabelForSubsampled(line, minLevel, candidate.circle, candidate.stat.getAverageError());
        if (!refitWholeLine(line, candidate.circle, minLevel))
            continue;
        const double oneSigmaError = _circleFitStats(line, minLevel, candidate.circle, candidate.stat);
        candidate.rejectionLimit = 3.0 * oneSigmaError;
        if (!best || candidate.stat.getAverageError() < best->stat.getAverageError())
            best = candidate;
    }
    if (!best)
        throwNoCandidate();
    finish(line, *best, circle, stat);
}

} // namespace ZELM
