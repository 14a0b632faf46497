// Line segments of a profile: a sliding three-point window proposes lines, the one with the most close
// points wins; the winner takes its points, then one outlier pass and refit per segment.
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

struct WindowScore {
    unsigned inliers = 0;
    double meanDistance = 0.0;
};

class SegmentSearch {
public:
    SegmentSearch(_ScanLine<double>& line, double threshold, bool neighbourSpacing)
        : line_(line), threshold_(threshold), limit_(3.0 * threshold), settledSpread_(0.02 * threshold),
          neighbourSpacing_(neighbourSpacing) {}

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
        const SelectedCoordinates selected = selectedCoordinates();
        const PointTree tree(selected);
        std::vector<Window> windows;
        std::optional<std::size_t> best;
        BoundedScore bestScore;
        const std::size_t n = line_.points.size();
        for (std::size_t i = 0; i + kWindowSize <= n; ++i) {
            _GeoLine<double> window;
            if (!fitWindow(i, window))
                continue;
            if (parallelTo != nullptr &&
                !(std::abs(window.getDirection().dot(parallelTo->getDirection())) > kMinParallelCosine))
                continue;
            BoundedScore score = boundedScoreOf(window, selected, tree);
            if (score.inliers < kMinInliers)
                continue;
            if (!best || (score.inliers >= bestScore.inliers && betterOrClose(score, bestScore, selected))) {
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

    // The coordinates of the selected points in line order, laid out for the window scores.
    // Blocks of consecutive points with their bounding spheres let a window pass over the points far
    // from its line (the other border's) without visiting them.
    struct SelectedCoordinates {
        static constexpr std::size_t kBlock = 32;
        std::vector<double> x, y, z;
        std::vector<MathVector> blockCentre;
        std::vector<double> blockRadius;
    };

    SelectedCoordinates selectedCoordinates() const {
        SelectedCoordinates selected;
        _forEachFitPoint(line_, [&](const _FeatScanPoint<double>& point) {
            if (point.level < kSelectedLevel)
                return;
            const MathVector& p = _coordinates(point);
            selected.x.push_back(p.x);
            selected.y.push_back(p.y);
            selected.z.push_back(p.z);
        });
        for (std::size_t first = 0; first < selected.x.size(); first += SelectedCoordinates::kBlock) {
            const std::size_t end = std::min(selected.x.size(), first + SelectedCoordinates::kBlock);
            MathVector low(selected.x[first], selected.y[first], selected.z[first]);
            MathVector high = low;
            for (std::size_t i = first; i < end; ++i) {
                low = MathVector(std::min(low.x, selected.x[i]), std::min(low.y, selected.y[i]),
                                 std::min(low.z, selected.z[i]));
                high = MathVector(std::max(high.x, selected.x[i]), std::max(high.y, selected.y[i]),
                                  std::max(high.z, selected.z[i]));
            }
            selected.blockCentre.push_back((low + high) * 0.5);
            selected.blockRadius.push_back((high - low).length() * 0.5);
        }
        return selected;
    }

    // Nodes over runs of consecutive selected points: each run lies within `deviation` of the segment a-b.
    // A window line then settles a whole run at once when the segment keeps clear of the limit (no
    // inlier) or keeps well inside it (all inliers, their distances bounded), so windows along a long
    // straight border do not visit its every point.
    struct PointTree {
        static constexpr std::size_t kLeaf = 32;
        struct Node {
            MathVector a, b;
            double deviation = 0.0;
            double sumOfPositions = 0.0;  // of the points' projections, 0 at a and 1 at b
            double sumOfDeviations = 0.0; // of the points' distances from their projections
            std::size_t first = 0, end = 0;
            std::size_t left = 0, right = 0;
        };
        std::vector<Node> nodes;

        explicit PointTree(const SelectedCoordinates& selected) {
            if (!selected.x.empty())
                build(selected, 0, selected.x.size());
        }

        std::size_t build(const SelectedCoordinates& selected, std::size_t first, std::size_t end) {
            const std::size_t index = nodes.size();
            nodes.emplace_back();
            Node node = enclose(selected, first, end);
            if (end - first > kLeaf) {
                const std::size_t middle = first + (end - first) / 2;
                node.left = build(selected, first, middle);
                node.right = build(selected, middle, end);
            }
            nodes[index] = node;
            return index;
        }

        static MathVector at(const SelectedCoordinates& selected, std::size_t i) {
            return MathVector(selected.x[i], selected.y[i], selected.z[i]);
        }

        // The chord from the run's first to its last point, trimmed to the points' projections.
        static Node enclose(const SelectedCoordinates& selected, std::size_t first, std::size_t end) {
            Node node;
            node.first = first;
            node.end = end;
            const MathVector a = at(selected, first);
            const MathVector d = at(selected, end - 1) - a;
            const double dd = d.dot(d);
            double low = 0.0, high = 0.0, deviation = 0.0, sumOfPositions = 0.0, sumOfDeviations = 0.0;
            for (std::size_t i = first; i < end; ++i) {
                const MathVector w = at(selected, i) - a;
                const double s = dd > 0.0 ? w.dot(d) / dd : 0.0;
                const double off = (w - d * s).length();
                low = std::min(low, s);
                high = std::max(high, s);
                sumOfPositions += s;
                deviation = std::max(deviation, off);
                sumOfDeviations += off;
            }
            const double count = static_cast<double>(end - first);
            node.a = a + d * low;
            node.b = a + d * high;
            node.deviation = deviation * (1.0 + 1e-9) + 1e-6;
            node.sumOfPositions = high > low ? (sumOfPositions - count * low) / (high - low) : 0.0;
            node.sumOfPositions = std::clamp(node.sumOfPositions, 0.0, count);
            node.sumOfDeviations = sumOfDeviations * (1.0 + 1e-9) + count * 1e-6;
            return node;
        }
    };

    // The score with the summed distance known only within bounds where whole runs were settled at once;
    // `exact` once the plain score has been taken.
    struct BoundedScore {
        _GeoLine<double> window;
        unsigned inliers = 0;
        double lowMean = 0.0;
        double highMean = 0.0;
        bool exact = false;
    };

    BoundedScore boundedScoreOf(const _GeoLine<double>& window, const SelectedCoordinates& selected,
                                const PointTree& tree) const {
        BoundedScore score;
        score.window = window;
        double lowSum = 0.0, highSum = 0.0;
        if (!tree.nodes.empty())
            visit(tree, 0, window, selected, score.inliers, lowSum, highSum);
        if (score.inliers > 0) {
            // Room for the rounding of the plain sum, far above it.
            const double slack = 1e-3;
            score.lowMean = lowSum / score.inliers * (1.0 - 1e-9) - slack;
            score.highMean = highSum / score.inliers * (1.0 + 1e-9) + slack;
        }
        return score;
    }

    void visit(const PointTree& tree, std::size_t index, const _GeoLine<double>& window,
               const SelectedCoordinates& selected, unsigned& inliers, double& lowSum,
               double& highSum) const {
        const PointTree::Node& node = tree.nodes[index];
        const MathVector& p0 = window.getPoint().getCoordinates();
        const MathVector& u = window.getDirection();
        const auto across = [&](const MathVector& point) {
            const MathVector c = point - p0;
            return c - u * c.dot(u);
        };
        const MathVector pa = across(node.a);
        const MathVector e = across(node.b) - pa;
        const double ee = e.dot(e);
        const double s = ee > 0.0 ? std::clamp(-pa.dot(e) / ee, 0.0, 1.0) : 0.0;
        const double atA = pa.length();
        const double atB = (pa + e).length();
        const double nearest = (pa + e * s).length() - node.deviation;
        const double farthest = std::max(atA, atB) + node.deviation;
        const double margin = 1e-3;
        if (nearest - margin > limit_)
            return;
        if (farthest + margin < limit_) {
            // The distance along the chord is convex: at most its chord between a and b, at least its value
            // at the mean position (Jensen). Runs across the window line, where it bends, are split further.
            const double count = static_cast<double>(node.end - node.first);
            const double low =
                std::max(0.0, count * ((pa + e * (node.sumOfPositions / count)).length() - margin) -
                                  node.sumOfDeviations);
            const double high = (count - node.sumOfPositions) * atA + node.sumOfPositions * atB +
                                node.sumOfDeviations + count * margin;
            if (high - low <= count * settledSpread_) {
                inliers += static_cast<unsigned>(node.end - node.first);
                lowSum += low;
                highSum += high;
                return;
            }
        }
        if (node.left == 0) {
            const double nearSquare = limit_ * limit_ * (1.0 + 1e-9);
            for (std::size_t i = node.first; i < node.end; ++i) {
                double distance = 0.0;
                if (nearWindow(selected, i, p0, u, nearSquare, distance)) {
                    ++inliers;
                    lowSum += distance;
                    highSum += distance;
                }
            }
            return;
        }
        visit(tree, node.left, window, selected, inliers, lowSum, highSum);
        visit(tree, node.right, window, selected, inliers, lowSum, highSum);
    }

    // The plain score's mean, taken only when the bounds cannot settle a comparison.
    void makeExact(BoundedScore& score, const SelectedCoordinates& selected) const {
        if (score.exact)
            return;
        score.lowMean = score.highMean = scoreOf(score.window, selected).meanDistance;
        score.exact = true;
    }

    // Whether the mean distance is at most the threshold or the best window's mean: decided on the bounds
    // where they suffice, on the plain means otherwise.
    bool betterOrClose(BoundedScore& score, BoundedScore& best, const SelectedCoordinates& selected) const {
        if (score.highMean <= threshold_)
            return true;
        if (!(score.lowMean > threshold_)) {
            makeExact(score, selected);
            if (score.lowMean <= threshold_)
                return true;
        }
        if (score.highMean <= best.lowMean)
            return true;
        if (score.lowMean > best.highMean)
            return false;
        makeExact(score, selected);
        makeExact(best, selected);
        return score.lowMean <= best.lowMean;
    }

    // Points within the limit of the window line and their mean distance. Each window visits every
    // selected point, so the distance is spelled out here as the projection on the line gives it (the
    // same operations in the same order, so the same bits), and its square root is taken only where the
    // square comes near the limit's.
    WindowScore scoreOf(const _GeoLine<double>& window, const SelectedCoordinates& selected) const {
        const MathVector& p0 = window.getPoint().getCoordinates();
        const MathVector& u = window.getDirection();
        const double nearSquare = limit_ * limit_ * (1.0 + 1e-9);
        WindowScore score;
        double sum = 0.0;
        const std::size_t n = selected.x.size();
        // A block whose sphere keeps clear of the limit, with room for rounding, holds no inlier.
        const double clear = limit_ * (1.0 + 1e-9) + 1e-6;
        for (std::size_t block = 0; block < selected.blockCentre.size(); ++block) {
            const MathVector c = selected.blockCentre[block] - p0;
            const MathVector off = c - u * c.dot(u);
            if (off.length() - selected.blockRadius[block] > clear)
                continue;
            const std::size_t first = block * SelectedCoordinates::kBlock;
            const std::size_t end = std::min(n, first + SelectedCoordinates::kBlock);
            for (std::size_t i = first; i < end; ++i) {
                double distance = 0.0;
                if (nearWindow(selected, i, p0, u, nearSquare, distance)) {
                    ++score.inliers;
                    sum += distance;
                }
            }
        }
        score.meanDistance = score.inliers == 0 ? 0.0 : sum / score.inliers;
        return score;
    }

    bool nearWindow(const SelectedCoordinates& selected, std::size_t i, const MathVector& p0,
                    const MathVector& u, double nearSquare, double& distance) const {
        const double dx = selected.x[i] - p0.x, dy = selected.y[i] - p0.y, dz = selected.z[i] - p0.z;
        const double t = dx * u.x + dy * u.y + dz * u.z;
        const double ex = selected.x[i] - (p0.x + u.x * t);
        const double ey = selected.y[i] - (p0.y + u.y * t);
        const double ez = selected.z[i] - (p0.z + u.z * t);
        const double square = ex * ex + ey * ey + ez * ez;
        if (square > nearSquare)
            return false;
        distance = std::sqrt(square);
        return distance <= limit_;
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
    double settledSpread_;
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
