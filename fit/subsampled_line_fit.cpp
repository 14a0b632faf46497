// Sub-sampled line fit: least-squares lines through strided triples of a profile line, judged by the
// whole line after one relabelling and refit each.
#include "fit/subsampled_line_fit.h"

#include <optional>

#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "fit/fit_point_walk.h"
#include "fit/line_fit.h"
#include "fit/new_fit_point.h"
#include "fit/shape_fit_stats.h"
#include "fit/subsampling.h"

namespace ZELM {

namespace {

// Each candidate line is fitted to at most this many points, and the point count divided by it
// gives the stride between them.
constexpr std::size_t kTripleSize = 3;
constexpr int kSetAsideLevel = 1;

struct LineCandidate {
    _GeoLine<double> line;
    MathStat<double> stat;
};

void fitTwoPointLine(const _ScanLine<double>& line, _GeoLine<double>& fitted, MathStat<double>& stat,
                     int minLevel) {
    _traceShortLine(line.points.size());
    _fitLine(line.points.begin(), line.points.end(), minLevel, fitted);
    _lineFitStats(line, minLevel, fitted, stat);
}

// Runs after every refitted candidate, so the next offset starts from the same labels; otherwise
// points set aside for one candidate would stay out of the next one's triple and refit.
void resetLevels(const _ScanLine<double>& line, int minLevel) {
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
        point.level = minLevel;
        point.residual = 0.0f;
    });
}

// Copies, levels and residuals included, of the selected ones among offset, offset + stride and
// offset + 2 stride.
std::unique_ptr<_ScanLine<double>> selectedTriple(const _ScanLine<double>& line, std::size_t offset,
                                                  std::size_t stride, int minLevel) {
    auto sample = _newEmptyScanLine();
    for (std::size_t k = 0; k < kTripleSize; ++k) {
        // With 10 points the stride is 10 / 3 = 3, so offset 0 takes points 0, 3 and 6, and offset
        // 2 takes 2, 5 and 8; with 5 points the stride is 1 and only offset 0 runs, taking 0, 1
        // and 2.
        const std::size_t i = offset + k * stride;
        // Indices only grow with k, so once one passes the end the rest do too.
        if (i >= line.points.size())
            break;
        const _FeatScanPoint<double>& point = _fitPoint(line.points[i]);
        if (point.level >= minLevel)
            _appendFitPoint(*sample, _newFitPointCopy(point, point.level, point.residual));
    }
    return sample;
}

// A triple that the line fit rejects, for too little data or a failed fit, only drops this offset
// instead of ending the whole fit.
bool fitTriple(const _ScanLine<double>& sample, _GeoLine<double>& fitted, int minLevel) {
    try {
        _fitLine(sample.points.begin(), sample.points.end(), minLevel, fitted);
        return true;
    } catch (const EFeatLineFitInsufficientData&) {
        return false;
    } catch (const EFeatLineFitFailed&) {
        return false;
    }
}

// Points farther from the candidate than its average error are set aside for the refit.
void setAsideFarPoints(const _ScanLine<double>& line, int minLevel, const _GeoLine<double>& candidate,
                       double averageError) {
    _forEachFitPoint(line, [&](_FeatScanPoint<double>& point) {
        if (point.level < minLevel)
            return;
        const double distance = _distance(point.getPoint(), _project(point.getPoint(), candidate));
        // The test is strict, so a point exactly at the average error stays in; the distance kept
        // as residual records how far off it was.
        if (distance > averageError) {
            point.level = kSetAsideLevel;
            point.residual = static_cast<float>(distance);
        }
    });
}

// Unlike the triple fit, this catches any fit exception, so a candidate whose refit fails is
// dropped.
bool refitWholeLine(const _ScanLine<double>& line, _GeoLine<double>& fitted, int minLevel) {
    try {
        _fitLine(line.points.begin(), line.points.end(), minLevel, fitted);
        return true;
    } catch (const EFeatException&) {
        return false;
    }
}

} // namespace

void _fitLineSubsampled(const _ScanLine<double>& line, _GeoLine<double>& fitted, MathStat<double>& stat,
                        int minLevel) {
    const std::size_t pointCount = line.points.size();
    if (pointCount < 2)
        throw EFeatLineFitInsufficientData("Line-fit failed: number of points < 2");
    if (pointCount == 2) {
        fitTwoPointLine(line, fitted, stat, minLevel);
        return;
    }
    const std::size_t stride = _subsampleStride(pointCount, kTripleSize);
    std::optional<LineCandidate> best;
    for (std::size_t offset = 0; offset < stride; ++offset) {
        LineCandidate candidate;
        // When the triple fails, no levels have changed yet, so skipping the reset is harmless.
        if (!fitTriple(*selectedTriple(line, offset, stride, minLevel), candidate.line, minLevel))
            continue;
        _lineFitStats(line, minLevel, candidate.line, candidate.stat);
        setAsideFarPoints(line, minLevel, candidate.line, candidate.stat.getAverageError());
        const bool refitted = refitWholeLine(line, candidate.line, minLevel);
        if (refitted) {
            _lineFitStats(line, minLevel, candidate.line, candidate.stat);
            // The strict comparison keeps the earliest offset among candidates with equal average
            // error.
            if (!best || candidate.stat.getAverageError() < best->stat.getAverageError())
                best = candidate;
        }
        // Runs whether or not the refit succeeded, undoing setAsideFarPoints.
        resetLevels(line, minLevel);
    }
    if (!best)
        throw EFeatLineFitInsufficientData("Line-fit failed; insufficient data points");
    fitted = best->line;
    // The winning line's statistics are taken over the line's points as the last reset left them.
    _lineFitStats(line, kSetAsideLevel, fitted, stat);
}

} // namespace ZELM
