// Window scores: a tree of chords over runs of consecutive points, each with the largest and the summed
// distance of its points from the chord, bounds the distances of a whole run from a window line.
#include "fit/window_scores.h"

#include <algorithm>
#include <cmath>

#include "fit/fit_point_walk.h"
#include "fit/prefiltered_volume_test.h"

namespace ZELM {

namespace {

constexpr std::size_t kLeaf = 32;
constexpr std::size_t kBlock = 32;
// The margin for rounding, as a share of the coordinates' size: some hundred times the rounding of a
// distance between them, yet far below the spread a settled run may have, also a kilometre out.
constexpr double kRoundingShare = 1e-12;

} // namespace

WindowScoreShortcuts& _windowScoreShortcuts() {
    thread_local WindowScoreShortcuts shortcuts;
    return shortcuts;
}

_WindowScores::_WindowScores(const _ScanLine<double>& line, int minLevel, double limit, double threshold)
    : limit_(limit), threshold_(threshold), settledSpread_(0.02 * threshold) {
    double size = 0.0;
    _forEachFitPoint(line, [&](const _FeatScanPoint<double>& point) {
        if (point.level < minLevel)
            return;
        const MathVector& p = _coordinates(point);
        x_.push_back(p.x);
        y_.push_back(p.y);
        z_.push_back(p.z);
        size = std::max(size, _sizeOf(p));
    });
    rounding_ = kRoundingShare * (size + limit_);
    // Blocks of consecutive points with their bounding spheres let a plain mean pass over the points far
    // from its line (the other border's) without visiting them.
    for (std::size_t first = 0; first < x_.size(); first += kBlock) {
        const std::size_t end = std::min(x_.size(), first + kBlock);
        MathVector low = at(first);
        MathVector high = low;
        for (std::size_t i = first; i < end; ++i) {
            low = MathVector(std::min(low.x, x_[i]), std::min(low.y, y_[i]), std::min(low.z, z_[i]));
            high = MathVector(std::max(high.x, x_[i]), std::max(high.y, y_[i]), std::max(high.z, z_[i]));
        }
        blockCentre_.push_back((low + high) * 0.5);
        blockRadius_.push_back((high - low).length() * 0.5);
    }
    if (!x_.empty())
        build(0, x_.size());
}

_WindowScores::~_WindowScores() {
    WindowScoreShortcuts& total = _windowScoreShortcuts();
    total.farRuns += shortcuts_.farRuns;
    total.nearRuns += shortcuts_.nearRuns;
    total.pointRuns += shortcuts_.pointRuns;
    total.boundDecided += shortcuts_.boundDecided;
    total.exactMeans += shortcuts_.exactMeans;
    total.clearBlocks += shortcuts_.clearBlocks;
}

std::size_t _WindowScores::build(std::size_t first, std::size_t end) {
    const std::size_t index = nodes_.size();
    nodes_.emplace_back();
    Node node = enclose(first, end);
    if (end - first > kLeaf) {
        const std::size_t middle = first + (end - first) / 2;
        node.left = build(first, middle);
        node.right = build(middle, end);
    }
    nodes_[index] = node;
    return index;
}

// The chord from the run's first to its last point, trimmed to the points' projections.
_WindowScores::Node _WindowScores::enclose(std::size_t first, std::size_t end) const {
    Node node;
    node.first = first;
    node.end = end;
    const MathVector a = at(first);
    const MathVector d = at(end - 1) - a;
    const double dd = d.dot(d);
    double low = 0.0, high = 0.0, deviation = 0.0, sumOfPositions = 0.0, sumOfDeviations = 0.0;
    for (std::size_t i = first; i < end; ++i) {
        const MathVector w = at(i) - a;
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
    node.deviation = deviation * (1.0 + kPrefilterMargin) + rounding_;
    node.sumOfPositions = high > low ? (sumOfPositions - count * low) / (high - low) : 0.0;
    node.sumOfPositions = std::clamp(node.sumOfPositions, 0.0, count);
    node.sumOfDeviations = sumOfDeviations * (1.0 + kPrefilterMargin) + count * rounding_;
    return node;
}

_WindowScores::Score _WindowScores::score(const _GeoLine<double>& window) const {
    Score score;
    score.window = window;
    double lowSum = 0.0, highSum = 0.0;
    if (!nodes_.empty())
        visit(0, window.getPoint().getCoordinates(), window.getDirection(), score.inliers, lowSum, highSum);
    if (score.inliers > 0) {
        // Room for the rounding of the plain sum, far above it.
        score.lowMean = lowSum / score.inliers * (1.0 - kPrefilterMargin) - rounding_;
        score.highMean = highSum / score.inliers * (1.0 + kPrefilterMargin) + rounding_;
    }
    return score;
}

void _WindowScores::visit(std::size_t index, const MathVector& p0, const MathVector& u, unsigned& inliers,
                          double& lowSum, double& highSum) const {
    const Node& node = nodes_[index];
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
    if (nearest - rounding_ > limit_) {
        ++shortcuts_.farRuns;
        return;
    }
    if (farthest + rounding_ < limit_) {
        // The distance along the chord is convex: at most its chord between a and b, at least its value
        // at the mean position (Jensen). Runs across the window line, where it bends, are split further.
        const double count = static_cast<double>(node.end - node.first);
        const double low =
            std::max(0.0, count * ((pa + e * (node.sumOfPositions / count)).length() - rounding_) -
                              node.sumOfDeviations);
        const double high = (count - node.sumOfPositions) * atA + node.sumOfPositions * atB +
                            node.sumOfDeviations + count * rounding_;
        if (high - low <= count * settledSpread_) {
            ++shortcuts_.nearRuns;
            inliers += static_cast<unsigned>(node.end - node.first);
            lowSum += low;
            highSum += high;
            return;
        }
    }
    if (node.left == 0) {
        ++shortcuts_.pointRuns;
        const double nearSquare = limit_ * limit_ * (1.0 + kPrefilterMargin);
        for (std::size_t i = node.first; i < node.end; ++i) {
            double distance = 0.0;
            if (near(i, p0, u, nearSquare, distance)) {
                ++inliers;
                lowSum += distance;
                highSum += distance;
            }
        }
        return;
    }
    visit(node.left, p0, u, inliers, lowSum, highSum);
    visit(node.right, p0, u, inliers, lowSum, highSum);
}

void _WindowScores::makeExact(Score& score) const {
    if (score.exact)
        return;
    ++shortcuts_.exactMeans;
    score.lowMean = score.highMean = plainMean(score.window);
    score.exact = true;
}

bool _WindowScores::meanNoWorse(Score& score, Score& best) const {
    if (score.highMean <= threshold_) {
        ++shortcuts_.boundDecided;
        return true;
    }
    if (!(score.lowMean > threshold_)) {
        makeExact(score);
        if (score.lowMean <= threshold_)
            return true;
    }
    if (score.highMean <= best.lowMean) {
        ++shortcuts_.boundDecided;
        return true;
    }
    if (score.lowMean > best.highMean) {
        ++shortcuts_.boundDecided;
        return false;
    }
    makeExact(score);
    makeExact(best);
    return score.lowMean <= best.lowMean;
}

// Each window visits every point, so the distance is spelled out as the projection on the line gives it
// (the same operations in the same order, so the same bits), and its square root is taken only where the
// square comes near the limit's.
double _WindowScores::plainMean(const _GeoLine<double>& window) const {
    const MathVector& p0 = window.getPoint().getCoordinates();
    const MathVector& u = window.getDirection();
    const double nearSquare = limit_ * limit_ * (1.0 + kPrefilterMargin);
    unsigned inliers = 0;
    double sum = 0.0;
    // A block whose sphere keeps clear of the limit, with room for rounding, holds no inlier.
    const double clear = limit_ * (1.0 + kPrefilterMargin) + rounding_;
    for (std::size_t block = 0; block < blockCentre_.size(); ++block) {
        const MathVector c = blockCentre_[block] - p0;
        const MathVector off = c - u * c.dot(u);
        if (off.length() - blockRadius_[block] > clear) {
            ++shortcuts_.clearBlocks;
            continue;
        }
        const std::size_t first = block * kBlock;
        const std::size_t end = std::min(x_.size(), first + kBlock);
        for (std::size_t i = first; i < end; ++i) {
            double distance = 0.0;
            if (near(i, p0, u, nearSquare, distance)) {
                ++inliers;
                sum += distance;
            }
        }
    }
    return inliers == 0 ? 0.0 : sum / inliers;
}

bool _WindowScores::near(std::size_t i, const MathVector& p0, const MathVector& u, double nearSquare,
                         double& distance) const {
    const double dx = x_[i] - p0.x, dy = y_[i] - p0.y, dz = z_[i] - p0.z;
    const double t = dx * u.x + dy * u.y + dz * u.z;
    const double ex = x_[i] - (p0.x + u.x * t);
    const double ey = y_[i] - (p0.y + u.y * t);
    const double ez = z_[i] - (p0.z + u.z * t);
    const double square = ex * ex + ey * ey + ez * ez;
    if (square > nearSquare)
        return false;
    distance = std::sqrt(square);
    return distance <= limit_;
}

} // namespace ZELM
