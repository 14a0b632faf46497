// The line segments as the rule states them, in plain loops over the whole line. Beyond the stated steps
// it has the segments' growth: a segment is grown from each of a few candidate window lines (refitted to
// what it took until it takes no more), and the candidate that takes most wins.
#include "tests/fit/line_segments_reference.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "fit/fit_point_walk.h"
#include "fit/fit_statistics.h"
#include "fit/line_fit.h"
#include "fit/moment_sums.h"
#include "fit/new_fit_point.h"
#include "fit/orient_along.h"

namespace ZELM::testing {

namespace {

struct Rule {
    double threshold;
    double limit; // three times the threshold
    bool neighbourSpacing;
};

double distanceOf(_ScanPoint<double>* point, const _GeoLine<double>& line) {
    const _GeoPoint<double> position = point->getPoint();
    return _distance(position, _project(position, line));
}

int levelOf(_ScanPoint<double>* point) {
    return _fitPoint(point).level;
}

// A least-squares line, or false where the fit gives none.
bool fitted(const std::vector<_ScanPoint<double>*>& points, std::size_t first, std::size_t end, int level,
            _GeoLine<double>& line) {
    try {
        _fitLine(points.begin() + static_cast<std::ptrdiff_t>(first),
                 points.begin() + static_cast<std::ptrdiff_t>(end), level, line);
        return true;
    } catch (const EFeatLineFitInsufficientData&) {
        return false;
    } catch (const EFeatLineFitFailed&) {
        return false;
    }
}

struct Window {
    _GeoLine<double> line;
    unsigned inliers;
    double meanDistance;
    std::size_t first;
};

// Every window of three points whose line has at least three selected points within the limit, measured
// over every selected point; for a second segment only lines nearly parallel to the first segment's.
std::vector<Window> qualifyingWindows(const _ScanLine<double>& line, const Rule& rule,
                                      const _GeoLine<double>* parallelTo) {
    std::vector<Window> windows;
    for (std::size_t first = 0; first + 3 <= line.points.size(); ++first) {
        Window window{_GeoLine<double>(), 0, 0.0, first};
        if (!fitted(line.points, first, first + 3, 100, window.line))
            continue;
        if (parallelTo != nullptr &&
            !(std::abs(window.line.getDirection().dot(parallelTo->getDirection())) > 0.95))
            continue;
        double sum = 0.0;
        for (_ScanPoint<double>* point : line.points) {
            if (levelOf(point) < 100)
                continue;
            const double distance = distanceOf(point, window.line);
            if (distance <= rule.limit) {
                ++window.inliers;
                sum += distance;
            }
        }
        if (window.inliers < 3)
            continue;
        window.meanDistance = sum / window.inliers;
        windows.push_back(window);
    }
    return windows;
}

// The first qualifying window, replaced by every later one with at least as many inliers and a mean
// distance not larger than the current one's or not larger than the threshold.
std::size_t bestWindow(const std::vector<Window>& windows, double threshold) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < windows.size(); ++k) {
        const Window& w = windows[k];
        if (w.inliers >= windows[best].inliers &&
            (w.meanDistance <= windows[best].meanDistance || w.meanDistance <= threshold))
            best = k;
    }
    return best;
}

// The best window; without neighbour spacing eight windows evenly spread over the qualifying ones; then
// up to seven others with most inliers, the later window first among equals.
std::vector<_GeoLine<double>> candidateLines(const std::vector<Window>& windows, std::size_t best,
                                             const Rule& rule) {
    std::vector<_GeoLine<double>> lines{windows[best].line};
    if (!rule.neighbourSpacing)
        for (std::size_t k = 0; k < 8; ++k)
            lines.push_back(windows[(2 * k + 1) * windows.size() / 16].line);
    std::vector<Window> others;
    for (std::size_t k = 0; k < windows.size(); ++k)
        if (k != best)
            others.push_back(windows[k]);
    std::stable_sort(others.begin(), others.end(), [](const Window& a, const Window& b) {
        return a.inliers > b.inliers || (a.inliers == b.inliers && a.first > b.first);
    });
    for (std::size_t k = 0; k < others.size() && k < 7; ++k)
        lines.push_back(others[k].line);
    return lines;
}

// Each point's distance to its nearest other point of the line, whatever their levels.
std::vector<double> nearestOthers(const _ScanLine<double>& line) {
    std::vector<double> nearest(line.points.size(), std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < line.points.size(); ++i)
        for (std::size_t j = 0; j < line.points.size(); ++j)
            if (i != j)
                nearest[i] =
                    std::min(nearest[i], _distance(line.points[i]->getPoint(), line.points[j]->getPoint()));
    return nearest;
}

// What a candidate takes: the selected points near its line (within the limit, or with neighbour spacing
// no farther than their nearest other point); then again near the least-squares line of all it took,
// until a pass takes nothing, every point is taken or the taken points give no line.
std::vector<bool> grown(const _ScanLine<double>& line, const _GeoLine<double>& candidate, const Rule& rule,
                        const std::vector<double>& nearest, std::size_t& count) {
    const std::size_t n = line.points.size();
    std::vector<bool> taken(n, false);
    _GeoLine<double> current = candidate;
    count = 0;
    bool more = true;
    while (more) {
        std::size_t added = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (taken[i] || levelOf(line.points[i]) < 100)
                continue;
            const double distance = distanceOf(line.points[i], current);
            if (distance <= rule.limit || (rule.neighbourSpacing && distance <= nearest[i])) {
                taken[i] = true;
                ++added;
            }
        }
        count += added;
        _MomentSums sums;
        for (std::size_t i = 0; i < n; ++i)
            if (taken[i]) {
                const MathVector p = line.points[i]->getPoint().getCoordinates();
                sums.add(p.x, p.y, p.z);
            }
        more = added > 0 && count < n && sums.n >= 2;
        if (more) {
            try {
                current = _fitLineToMoments(sums, MathVector(0.0, 0.0, 0.0));
            } catch (const EFeatLineFitFailed&) {
                more = false;
            }
        }
    }
    return taken;
}

struct Segment {
    _GeoLine<double> line;
    std::unique_ptr<_ScanLine<double>> points = _newEmptyScanLine();
    _GeoPoint<double> start, end;
};

// Copies the taken points (level 1, residual 0) into the segment and sets them to level 1 in the line;
// the first and the last of them are the segment's start and end.
void take(_ScanLine<double>& line, const std::vector<bool>& taken, Segment& segment) {
    std::vector<_ScanPoint<double>*> points;
    for (std::size_t i = 0; i < line.points.size(); ++i)
        if (taken[i])
            points.push_back(line.points[i]);
    if (points.empty())
        return;
    segment.start = points.front()->getPoint();
    segment.end = points.back()->getPoint();
    for (_ScanPoint<double>* point : points) {
        _appendFitPoint(*segment.points, _newFitPointCopy(_fitPoint(point), 1, 0.0f));
        _fitPoint(point).level = 1;
        _fitPoint(point).residual = 0.0f;
    }
}

bool refined(Segment& segment, double limit) {
    std::vector<_ScanPoint<double>*>& points = segment.points->points;
    const std::size_t size = points.size();
    if (!fitted(points, 0, size, 1, segment.line))
        return false;
    std::size_t within = 0;
    double sum = 0.0;
    for (_ScanPoint<double>* point : points) {
        const double distance = distanceOf(point, segment.line);
        _fitPoint(point).residual = static_cast<float>(distance);
        if (distance > limit)
            _fitPoint(point).level = -1;
        else
            ++within;
        sum += distance;
    }
    if (2 * within < size) {
        const double mean = sum / static_cast<double>(size);
        double squares = 0.0;
        for (_ScanPoint<double>* point : points)
            if (levelOf(point) >= 1) {
                const double residual = _fitPoint(point).residual;
                squares += (residual - mean) * (residual - mean);
            }
        const double secondLimit = 3.0 * std::sqrt(squares / static_cast<double>(size - 1));
        for (_ScanPoint<double>* point : points)
            if (_fitPoint(point).residual < secondLimit)
                _fitPoint(point).level = std::max(levelOf(point), 1);
    }
    std::vector<_ScanPoint<double>*> remaining;
    for (_ScanPoint<double>* point : points)
        if (levelOf(point) >= 1)
            remaining.push_back(point);
    if (remaining.size() > 2) {
        if (!fitted(points, 0, size, 1, segment.line))
            return false;
        segment.line.setPoint(_midPoint(_project(remaining.front()->getPoint(), segment.line),
                                        _project(remaining.back()->getPoint(), segment.line)));
        for (_ScanPoint<double>* point : points)
            if (levelOf(point) == -1)
                _fitPoint(point).level = 1;
    }
    segment.start = _project(segment.start, segment.line);
    segment.end = _project(segment.end, segment.line);
    return true;
}

} // namespace

int referenceExtractLineSegments(_ScanLine<double>& line, unsigned segmentCount, _GeoLine<double>& meanLine,
                                 MathStat<double>& stat, _GeoPoint<double>* segmentStarts,
                                 _GeoPoint<double>* segmentEnds, double threshold, bool neighbourSpacing) {
    const Rule rule{threshold, 3.0 * threshold, neighbourSpacing};
    if (segmentCount < 1 || segmentCount > 2 || line.points.size() < 2)
        return -1;
    const std::vector<double> nearest = neighbourSpacing ? nearestOthers(line) : std::vector<double>();
    Segment segments[2];
    for (unsigned k = 0; k < segmentCount; ++k) {
        const std::vector<Window> windows =
            qualifyingWindows(line, rule, k == 0 ? nullptr : &segments[0].line);
        if (windows.empty())
            return -1;
        const std::vector<_GeoLine<double>> candidates =
            candidateLines(windows, bestWindow(windows, threshold), rule);
        std::vector<bool> taken;
        std::size_t most = 0;
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            std::size_t count = 0;
            std::vector<bool> grows = grown(line, candidates[c], rule, nearest, count);
            if (c == 0 || count > most) {
                taken = grows;
                most = count;
                segments[k].line = candidates[c];
            }
        }
        take(line, taken, segments[k]);
    }
    for (unsigned k = 0; k < segmentCount; ++k)
        if (!refined(segments[k], rule.limit))
            return -1;

    // Statistics of the points within the limit of their nearest segment line; the others are left over.
    std::vector<_FeatScanPoint<double>*> leftovers;
    unsigned count = 0;
    double sum = 0.0, squares = 0.0, largest = 0.0, smallest = 0.0;
    for (_ScanPoint<double>* point : line.points) {
        if (levelOf(point) < 1)
            continue;
        double distance = distanceOf(point, segments[0].line);
        if (segmentCount == 2)
            distance = std::min(distance, distanceOf(point, segments[1].line));
        if (!(distance <= rule.limit)) {
            leftovers.push_back(_newFitPointCopy(_fitPoint(point), 100, 0.0f));
            continue;
        }
        largest = count == 0 ? distance : std::max(largest, distance);
        smallest = count == 0 ? distance : std::min(smallest, distance);
        ++count;
        sum += distance;
        squares += distance * distance;
    }
    if (count > 1)
        _fillFitStat(stat, count, 0.0, largest, smallest, sum / count,
                     _oneSigmaError(squares, count, sum / count), largest);

    MathVector direction, through;
    for (unsigned k = 0; k < segmentCount; ++k) {
        direction =
            direction + _orientAlong(segments[k].line.getDirection(), segments[0].line.getDirection());
        through = through + segments[k].line.getPoint().getCoordinates();
    }
    meanLine = _GeoLine<double>(through / static_cast<double>(segmentCount),
                                direction / static_cast<double>(segmentCount));
    for (unsigned k = 0; k < segmentCount; ++k) {
        segmentStarts[k] = segments[k].start;
        segmentEnds[k] = segments[k].end;
    }
    line.clear();
    for (_FeatScanPoint<double>* leftover : leftovers)
        _appendFitPoint(line, leftover);
    return 0;
}

} // namespace ZELM::testing
