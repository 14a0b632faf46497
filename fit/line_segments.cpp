// Line segments of a profile: a sliding three-point window proposes lines (scored by the window scores),
// the one with the most close points wins; the candidates grow into segments, the largest takes its
// points, then one outlier pass and refit per segment.
#include "fit/line_segments.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "fit/fit_point_walk.h"
#include "fit/fit_statistics.h"
#include "fit/line_fit.h"
#include "fit/moment_sums.h"
#include "fit/new_fit_point.h"
#include "fit/orient_along.h"
#include "fit/window_scores.h"

namespace ZELM {

namespace {

constexpr int kSelectedLevel = 100;
constexpr int kTakenLevel = 1;
constexpr int kOutsideLevel = -1;
constexpr std::size_t kWindowSize = 3;
constexpr unsigned kMinInliers = 3;
constexpr double kMinParallelCosine = 0.95;
constexpr std::size_t kGrownCandidates = 8;
constexpr std::size_t kSpreadCandidates = 8;

double distanceFromLine(const _GeoPoint<double>& point, const _GeoLine<double>& line) {
    return _distance(point, _project(point, line));
}

struct Segment {
    _GeoLine<double> line;
    std::unique_ptr<_ScanLine<double>> points = _newEmptyScanLine();
    _GeoPoint<double> start;
    _GeoPoint<double> end;
};

class SegmentSearch {
public:
    SegmentSearch(_ScanLine<double>& line, double threshold, bool neighbourSpacing)
        : line_(line), threshold_(threshold), limit_(3.0 * threshold), neighbourSpacing_(neighbourSpacing) {}

    double limit() const { return limit_; }

    // The window lines worth growing into a segment: the best window line first, then the other windows
    // with the most points near them. A second segment's windows must run nearly parallel to the first
    // segment's window line.
    std::vector<_GeoLine<double>> windowCandidates(const _GeoLine<double>* parallelTo) const {
        struct Window {
            _GeoLine<double> line;
            unsigned inliers;
            std::size_t index;
        };
        const _WindowScores scores(line_, kSelectedLevel, limit_, threshold_);
        std::vector<Window> windows;
        std::optional<std::size_t> best;
        _WindowScores::Score bestScore;
        const std::size_t n = line_.points.size();
        for (std::size_t i = 0; i + kWindowSize <= n; ++i) {
            _GeoLine<double> window;
            if (!fitWindow(i, window))
                continue;
            if (parallelTo != nullptr &&
                !(std::abs(window.getDirection().dot(parallelTo->getDirection())) > kMinParallelCosine))
                continue;
            _WindowScores::Score score = scores.score(window);
            if (score.inliers < kMinInliers)
                continue;
            if (!best || (score.inliers >= bestScore.inliers && scores.meanNoWorse(score, bestScore))) {
                best = windows.size();
                bestScore = score;
            }
            windows.push_back({window, score.inliers, i});
        }
        std::vector<_GeoLine<double>> candidates;
        if (!best)
            return candidates;
        candidates.push_back(windows[*best].line);
        // Without neighbour spacing (two borders of a joint), windows spread along the line as well: where
        // the stair treads of oblique lines run along the joint's diagonal, the windows with most points
        // near them lie on treads at both ends of the joint and gather both borders, and only a tread amid
        // a border grows into that border. (With neighbour spacing a growth also takes sparse points far
        // from its line, so its size says less, and those callers keep their candidates.)
        for (std::size_t k = 0; k < (neighbourSpacing_ ? 0 : kSpreadCandidates); ++k)
            candidates.push_back(windows[(2 * k + 1) * windows.size() / (2 * kSpreadCandidates)].line);
        windows.erase(windows.begin() + static_cast<std::ptrdiff_t>(*best));
        const std::size_t others = std::min(windows.size(), kGrownCandidates - 1);
        std::partial_sort(windows.begin(), windows.begin() + static_cast<std::ptrdiff_t>(others),
                          windows.end(), [](const Window& a, const Window& b) {
                              return a.inliers != b.inliers ? a.inliers > b.inliers : a.index > b.index;
                          });
        for (std::size_t k = 0; k < others; ++k)
            candidates.push_back(windows[k].line);
        return candidates;
    }

    // The points a window line gathers: those near it, then, with the line refitted to the points gathered,
    // those near the refitted line, until no further point comes near. Three neighbouring points of a
    // border seen at an angle to the scan lines lie on one stair tread (the scan grid quantises them), whose
    // line leans off the border; the refits turn it onto the border.
    std::vector<unsigned char> grow(const _GeoLine<double>& window, std::size_t& count) const {
        const std::size_t n = line_.points.size();
        std::vector<unsigned char> taken(n, 0);
        _GeoLine<double> current = window;
        count = 0;
        for (;;) {
            const std::size_t added = markNear(current, taken);
            count += added;
            if (added == 0 || count == n || !refitTaken(taken, current))
                break;
        }
        return taken;
    }

    // Moves the taken points out of the search (level 1) into the segment's point set.
    void takePoints(Segment& segment, const std::vector<unsigned char>& taken) const {
        bool first = true;
        for (std::size_t i = 0; i < line_.points.size(); ++i) {
            if (!taken[i])
                continue;
            _FeatScanPoint<double>& point = _fitPoint(line_.points[i]);
            if (first)
                segment.start = point.getPoint();
            first = false;
            segment.end = point.getPoint();
            _appendFitPoint(*segment.points, _newFitPointCopy(point, kTakenLevel, 0.0f));
            point.level = kTakenLevel;
            point.residual = 0.0f;
        }
    }

private:
    bool fitWindow(std::size_t first, _GeoLine<double>& window) const {
        try {
            _fitLine(line_.points.begin() + first, line_.points.begin() + first + kWindowSize, kSelectedLevel,
                     window);
            return true;
        } catch (const EFeatLineFitInsufficientData&) {
            return false;
        } catch (const EFeatLineFitFailed&) {
            return false;
        }
    }

    // Marks the selected points not yet taken that lie near the line; returns how many.
    std::size_t markNear(const _GeoLine<double>& near, std::vector<unsigned char>& taken) const {
        std::size_t added = 0;
        for (std::size_t i = 0; i < line_.points.size(); ++i) {
            if (taken[i] || _fitPoint(line_.points[i]).level < kSelectedLevel)
                continue;
            const double distance = distanceFromLine(line_.points[i]->getPoint(), near);
            if (distance <= limit_ || (neighbourSpacing_ && distance <= nearestOtherPoint(i))) {
                taken[i] = 1;
                ++added;
            }
        }
        return added;
    }

    // The least-squares line of the points taken so far; false when they give none.
    bool refitTaken(const std::vector<unsigned char>& taken, _GeoLine<double>& fitted) const {
        _MomentSums sums;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            if (!taken[i])
                continue;
            const MathVector p = line_.points[i]->getPoint().getCoordinates();
            sums.add(p.x, p.y, p.z);
        }
        if (sums.n < 2)
            return false;
        try {
            fitted = _fitLineToMoments(sums, MathVector(0.0, 0.0, 0.0));
            return true;
        } catch (const EFeatLineFitFailed&) {
            return false;
        }
    }

    // Kept per point: every candidate's growth asks again.
    double nearestOtherPoint(std::size_t i) const {
        if (nearestKnown_.empty()) {
            nearestKnown_.assign(line_.points.size(), 0);
            nearest_.assign(line_.points.size(), 0.0);
        }
        if (!nearestKnown_[i]) {
            nearest_[i] = nearestOtherPointOf(i);
            nearestKnown_[i] = 1;
        }
        return nearest_[i];
    }

    double nearestOtherPointOf(std::size_t i) const {
        double nearest = std::numeric_limits<double>::infinity();
        const _GeoPoint<double> position = line_.points[i]->getPoint();
        for (std::size_t j = 0; j < line_.points.size(); ++j)
            if (j != i)
                nearest = std::min(nearest, _distance(position, line_.points[j]->getPoint()));
        return nearest;
    }

    _ScanLine<double>& line_;
    double threshold_;
    double limit_;
    bool neighbourSpacing_;
    mutable std::vector<unsigned char> nearestKnown_;
    mutable std::vector<double> nearest_;
};

bool fitSegmentLine(const _ScanLine<double>& points, _GeoLine<double>& line) {
    try {
        _fitLine(points.points.begin(), points.points.end(), kTakenLevel, line);
        return true;
    } catch (const EFeatLineFitInsufficientData&) {
        return false;
    } catch (const EFeatLineFitFailed&) {
        return false;
    }
}

// Points beyond the limit leave the segment's fit; when they are the majority, a second limit of three
// standard deviations readmits the closer ones.
void rejectOutliers(const Segment& segment, double limit) {
    const std::vector<_ScanPoint<double>*>& points = segment.points->points;
    const std::size_t size = points.size();
    std::size_t inliers = 0;
    double sum = 0.0;
    _forEachFitPoint(*segment.points, [&](_FeatScanPoint<double>& point) {
        const double residual = distanceFromLine(point.getPoint(), segment.line);
        point.residual = static_cast<float>(residual);
        if (residual > limit)
            point.level = kOutsideLevel;
        else
            ++inliers;
        sum += residual;
    });
    if (2 * inliers >= size)
        return;
    const double mean = sum / static_cast<double>(size);
    double variance = 0.0;
    _forEachFitPoint(*segment.points, [&](const _FeatScanPoint<double>& point) {
        if (point.level >= kTakenLevel)
            variance += (point.residual - mean) * (point.residual - mean);
    });
    const double secondLimit = 3.0 * std::sqrt(variance / static_cast<double>(size - 1));
    _forEachFitPoint(*segment.points, [&](_FeatScanPoint<double>& point) {
        if (point.residual < secondLimit)
            point.level = std::max(point.level, kTakenLevel);
    });
}

const _FeatScanPoint<double>* firstRemaining(const _ScanLine<double>& points) {
    for (_ScanPoint<double>* point : points.points)
        if (_fitPoint(point).level >= kTakenLevel)
            return &_fitPoint(point);
    return nullptr;
}

const _FeatScanPoint<double>* lastRemaining(const _ScanLine<double>& points) {
    for (auto it = points.points.rbegin(); it != points.points.rend(); ++it)
        if (_fitPoint(*it).level >= kTakenLevel)
            return &_fitPoint(*it);
    return nullptr;
}

bool refine(Segment& segment, double limit) {
    if (!fitSegmentLine(*segment.points, segment.line))
        return false;
    rejectOutliers(segment, limit);
    std::size_t remaining = 0;
    _forEachFitPoint(*segment.points, [&](const _FeatScanPoint<double>& point) {
        if (point.level >= kTakenLevel)
            ++remaining;
    });
    if (remaining > 2) {
        if (!fitSegmentLine(*segment.points, segment.line))
            return false;
        segment.line.setPoint(_midPoint(_project(firstRemaining(*segment.points)->getPoint(), segment.line),
                                        _project(lastRemaining(*segment.points)->getPoint(), segment.line)));
        _forEachFitPoint(*segment.points, [](_FeatScanPoint<double>& point) {
            if (point.level == kOutsideLevel)
                point.level = kTakenLevel;
        });
    }
    segment.start = _project(segment.start, segment.line);
    segment.end = _project(segment.end, segment.line);
    return true;
}

// Residual statistics of the points near a segment; the others, copied at level 100, are what is left of
// the line.
std::unique_ptr<_ScanLine<double>> measureAndCollectLeftovers(const _ScanLine<double>& line,
                                                              const Segment* segments, unsigned segmentCount,
                                                              double limit, MathStat<double>& stat) {
    auto leftovers = _newEmptyScanLine();
    unsigned count = 0;
    double sum = 0.0;
    double sumOfSquares = 0.0;
    double largest = 0.0;
    double smallest = 0.0;
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
        if (point.level < kTakenLevel)
            return;
        double distance = std::numeric_limits<double>::infinity();
        for (unsigned k = 0; k < segmentCount; ++k)
            distance = std::min(distance, distanceFromLine(point.getPoint(), segments[k].line));
        if (!(distance <= limit)) {
            _appendFitPoint(*leftovers, _newFitPointCopy(point, kSelectedLevel, 0.0f));
            return;
        }
        largest = count == 0 ? distance : std::max(largest, distance);
        smallest = count == 0 ? distance : std::min(smallest, distance);
        ++count;
        sum += distance;
        sumOfSquares += distance * distance;
    });
    if (count > 1) {
        const double mean = sum / count;
        _fillFitStat(stat, count, 0.0, largest, smallest, mean, _oneSigmaError(sumOfSquares, count, mean),
                     largest);
    }
    return leftovers;
}

_GeoLine<double> meanLineOf(const Segment* segments, unsigned segmentCount) {
    const MathVector& reference = segments[0].line.getDirection();
    MathVector direction;
    MathVector point;
    for (unsigned k = 0; k < segmentCount; ++k) {
        direction = direction + _orientAlong(segments[k].line.getDirection(), reference);
        point = point + segments[k].line.getPoint().getCoordinates();
    }
    return _GeoLine<double>(point / static_cast<double>(segmentCount),
                            direction / static_cast<double>(segmentCount));
}

void replacePoints(_ScanLine<double>& line, _ScanLine<double>& replacement) {
    line.clear();
    line.points.swap(replacement.points);
}

} // namespace

int _extractLineSegments(_ScanLine<double>& line, unsigned segmentCount, _GeoLine<double>& meanLine,
                         MathStat<double>& stat, _GeoPoint<double>* segmentStarts,
                         _GeoPoint<double>* segmentEnds, double threshold, bool neighbourSpacing) {
    // No segment at all has no mean line either.
    if (segmentCount == 0 || segmentCount > 2 || line.points.size() < 2)
        return -1;
    const SegmentSearch search(line, threshold, neighbourSpacing);
    Segment segments[2];
    for (unsigned k = 0; k < segmentCount; ++k) {
        // The candidate that grows into the largest segment wins; the best window line on a tie.
        const std::vector<_GeoLine<double>> candidates =
            search.windowCandidates(k == 0 ? nullptr : &segments[0].line);
        if (candidates.empty())
            return -1;
        std::vector<unsigned char> taken;
        std::size_t takenCount = 0;
        for (const _GeoLine<double>& candidate : candidates) {
            std::size_t count = 0;
            std::vector<unsigned char> grown = search.grow(candidate, count);
            if (taken.empty() || count > takenCount) {
                taken.swap(grown);
                takenCount = count;
                segments[k].line = candidate;
            }
        }
        search.takePoints(segments[k], taken);
    }
    for (unsigned k = 0; k < segmentCount; ++k)
        if (!refine(segments[k], search.limit()))
            return -1;

    std::unique_ptr<_ScanLine<double>> leftovers =
        measureAndCollectLeftovers(line, segments, segmentCount, search.limit(), stat);
    meanLine = meanLineOf(segments, segmentCount);
    for (unsigned k = 0; k < segmentCount; ++k) {
        segmentStarts[k] = segments[k].start;
        segmentEnds[k] = segments[k].end;
    }
    replacePoints(line, *leftovers);
    return 0;
}

} // namespace ZELM
