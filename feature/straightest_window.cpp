// Straightest window of a stretch: sliding moment sums about a point of the stretch for the window fits,
// and a tree of segments with the largest distance of their points for the counts and the outlier passes,
// which decides whole runs of points at once and measures only the points near the tolerance.
#include "feature/straightest_window.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "fit/fit_point_walk.h"
#include "fit/line_fit.h"
#include "fit/moment_sums.h"

namespace ZELM {

namespace {

// Bounds closer to the tolerance than this are settled point by point (float residuals carry about
// 1e-5 um at 100 um).
constexpr double kBoundMargin = 1e-3;
constexpr std::size_t kLeafSize = 16;
constexpr int kMarkedAside = -1; // the level the line fit's outlier pass gives

thread_local std::vector<std::pair<std::size_t, int>>* recordedCounts = nullptr;

_MomentSums difference(const _MomentSums& to, const _MomentSums& from) {
    _MomentSums d;
    d.n = to.n - from.n;
    d.ox = to.ox; // every prefix holding points shares the first point as reference
    d.oy = to.oy;
    d.oz = to.oz;
    d.sx = to.sx - from.sx;
    d.sy = to.sy - from.sy;
    d.sz = to.sz - from.sz;
    d.sxx = to.sxx - from.sxx;
    d.syy = to.syy - from.syy;
    d.szz = to.szz - from.szz;
    d.sxy = to.sxy - from.sxy;
    d.sxz = to.sxz - from.sxz;
    d.syz = to.syz - from.syz;
    return d;
}

void subtract(_MomentSums& sums, const MathVector& point) {
    const MathVector p(point.x - sums.ox, point.y - sums.oy, point.z - sums.oz);
    --sums.n;
    sums.sx -= p.x;
    sums.sy -= p.y;
    sums.sz -= p.z;
    sums.sxx -= p.x * p.x;
    sums.syy -= p.y * p.y;
    sums.szz -= p.z * p.z;
    sums.sxy -= p.x * p.y;
    sums.sxz -= p.x * p.z;
    sums.syz -= p.y * p.z;
}

// The distances the fit and the count measure, computed as they compute them.
float residualOf(const _ScanPoint<double>* point, const _GeoLine<double>& line) {
    const _GeoPoint<double> p = point->getPoint();
    return static_cast<float>(_distance(p, _project(p, line)));
}

bool withinForCount(const MathVector& p, const _GeoLine<double>& line, double tolerance) {
    const MathVector d = p - _vectorOf(line.getPoint());
    const MathVector& u = line.getDirection();
    return (d - d.dot(u) * u).length() <= tolerance;
}

// The least and greatest distance from the line of the points of a segment.
struct Reach {
    double least;
    double most;
};

class StretchSearch {
public:
    StretchSearch(const _ScanLine<double>& line, std::size_t a, std::size_t b, std::size_t z, int minLevel,
                  double tolerance)
        : line_(line), points_(_points(line)), a_(a), s_(b - a), z_(z), minLevel_(minLevel),
          tolerance_(tolerance), origin_(_coordinates(*points_[a + (b - a) / 2])) {
        local_.reserve(s_);
        for (std::size_t i = 0; i < s_; ++i)
            local_.push_back(_coordinates(*points_[a + i]) - origin_);
        buildSums();
        buildTree();
    }

    bool run(_GeoLine<double>& best) {
        int bestCount = 0;
        bool found = false;
        for (std::size_t j = 0; j + z_ < s_; ++j) {
            if (sums_[j + z_].n - sums_[j].n < 2)
                continue;
            _GeoLine<double> window;
            if (!fitFast(j, window))
                fitInFull(j, window);
            const int count = countWithin(0, 0, s_, window);
            if (recordedCounts != nullptr)
                recordedCounts->emplace_back(a_ + j, count);
            if (count >= bestCount) {
                bestCount = count;
                best = window;
                found = true;
            }
        }
        settleResiduals(s_);
        return found;
    }

private:
    struct Node {
        std::size_t from, to;
        MathVector start, end; // local coordinates of the first and last point
        double spread;         // largest distance of a point from the segment start-end
        std::size_t left = 0, right = 0;
    };

    bool selected(std::size_t i) const { return _fitPoint(points_[a_ + i]).level >= minLevel_; }

    void buildSums() {
        sums_.assign(s_ + 1, _MomentSums());
        for (std::size_t i = 0; i < s_; ++i) {
            sums_[i + 1] = sums_[i];
            if (selected(i))
                sums_[i + 1].add(local_[i].x, local_[i].y, local_[i].z);
        }
    }

    void buildTree() {
        nodes_.clear();
        if (s_ > 0)
            build(0, s_);
    }

    std::size_t build(std::size_t from, std::size_t to) {
        const std::size_t index = nodes_.size();
        nodes_.push_back(Node{from, to, local_[from], local_[to - 1], 0.0});
        double spread = 0.0;
        const MathVector along = local_[to - 1] - local_[from];
        const double length2 = along.dot(along);
        for (std::size_t i = from; i < to; ++i) {
            const MathVector d = local_[i] - local_[from];
            const double t = length2 > 0.0 ? std::clamp(d.dot(along) / length2, 0.0, 1.0) : 0.0;
            spread = std::max(spread, (d - t * along).length());
        }
        nodes_[index].spread = spread;
        if (to - from > kLeafSize) {
            const std::size_t middle = from + (to - from) / 2;
            const std::size_t left = build(from, middle);
            const std::size_t right = build(middle, to);
            nodes_[index].left = left;
            nodes_[index].right = right;
        }
        return index;
    }

    Reach reachOf(const Node& node, const MathVector& through, const MathVector& u) const {
        const auto perpendicular = [&](const MathVector& v) { return v - v.dot(u) * u; };
        const MathVector w0 = perpendicular(node.start - through);
        const MathVector w1 = perpendicular(node.end - node.start);
        const double f0 = w0.length();
        const double f1 = (w0 + w1).length();
        const double w11 = w1.dot(w1);
        double least = std::min(f0, f1);
        if (w11 > 0.0) {
            const double t = std::clamp(-w0.dot(w1) / w11, 0.0, 1.0);
            least = std::min(least, (w0 + t * w1).length());
        }
        return {least - node.spread - kBoundMargin, std::max(f0, f1) + node.spread + kBoundMargin};
    }

    // Points of [from, to) within the tolerance of the line, as the count measures them.
    int countWithin(std::size_t node, std::size_t from, std::size_t to, const _GeoLine<double>& line) const {
        const Node& n = nodes_[node];
        if (n.to <= from || to <= n.from)
            return 0;
        // The bounds hold for every point of the node, so also for the part of it in the range.
        const Reach reach = reachOf(n, _vectorOf(line.getPoint()) - origin_, line.getDirection());
        if (reach.most <= tolerance_)
            return static_cast<int>(std::min(to, n.to) - std::max(from, n.from));
        if (reach.least > tolerance_)
            return 0;
        if (n.to - n.from <= kLeafSize) {
            int count = 0;
            for (std::size_t i = std::max(from, n.from); i < std::min(to, n.to); ++i)
                if (withinForCount(_coordinates(*points_[a_ + i]), line, tolerance_))
                    ++count;
            return count;
        }
        return countWithin(n.left, from, to, line) + countWithin(n.right, from, to, line);
    }

    // Selected points of [from, to) whose residual from the line exceeds the tolerance.
    void collectBeyond(std::size_t node, std::size_t from, std::size_t to, const _GeoLine<double>& line,
                       std::vector<std::size_t>& beyond) const {
        const Node& n = nodes_[node];
        if (n.to <= from || to <= n.from)
            return;
        if (reachOf(n, _vectorOf(line.getPoint()) - origin_, line.getDirection()).most <= tolerance_)
            return;
        if (n.to - n.from <= kLeafSize) {
            for (std::size_t i = std::max(from, n.from); i < std::min(to, n.to); ++i)
                if (selected(i) && residualOf(points_[a_ + i], line) > tolerance_)
                    beyond.push_back(i);
            return;
        }
        collectBeyond(n.left, from, to, line, beyond);
        collectBeyond(n.right, from, to, line, beyond);
    }

    _GeoLine<double> lineFrom(const _MomentSums& sums) const { return _fitLineToMoments(sums, origin_); }

    // The window's fit from the running sums; false when its outlier pass leaves too few points, which
    // the full fit handles with its own fallbacks.
    bool fitFast(std::size_t j, _GeoLine<double>& window) {
        const _MomentSums sums = difference(sums_[j + z_], sums_[j]);
        const _GeoLine<double> first = lineFrom(sums);
        beyond_.clear();
        collectBeyond(0, j, j + z_, first, beyond_);
        const unsigned selectedCount = sums.n;
        const unsigned inliers = selectedCount - static_cast<unsigned>(beyond_.size());
        if (inliers < selectedCount / 2 || inliers <= 2)
            return false;
        settleResiduals(j);
        _MomentSums kept = sums;
        for (const std::size_t i : beyond_)
            subtract(kept, local_[i]);
        window = lineFrom(kept);
        const auto isBeyond = [&](std::size_t i) {
            return std::find(beyond_.begin(), beyond_.end(), i) != beyond_.end();
        };
        std::size_t head = j;
        while (head + 1 != j + z_ && (!selected(head) || isBeyond(head)))
            ++head;
        std::size_t tail = j + z_ - 1;
        while (tail != j && (!selected(tail) || isBeyond(tail)))
            --tail;
        window.setPoint(_midPoint(_project(points_[a_ + head]->getPoint(), window),
                                  _project(points_[a_ + tail]->getPoint(), window)));
        pending_ = first;
        pendingFrom_ = j;
        pendingFast_ = true;
        healedInPending_.clear();
        healMarkedAside(j);
        return true;
    }

    // A window whose outlier pass ends well restores every point of it that is marked aside, also those
    // that an earlier window which failed left marked.
    void healMarkedAside(std::size_t j) {
        const auto first = std::lower_bound(markedAside_.begin(), markedAside_.end(), j);
        const auto last = std::lower_bound(first, markedAside_.end(), j + z_);
        if (first == last)
            return;
        for (auto it = first; it != last; ++it) {
            _fitPoint(points_[a_ + *it]).level = minLevel_;
            healedInPending_.push_back(*it);
        }
        markedAside_.erase(first, last);
        buildSums();
    }

    void fitInFull(std::size_t j, _GeoLine<double>& window) {
        settleResiduals(j);
        std::vector<int> before;
        before.reserve(z_);
        for (std::size_t i = j; i < j + z_; ++i)
            before.push_back(_fitPoint(points_[a_ + i]).level);
        const auto start = points_.begin() + static_cast<std::ptrdiff_t>(a_ + j);
        _fitLineInRange(line_, start, start + static_cast<std::ptrdiff_t>(z_), minLevel_, tolerance_, window);
        pendingFast_ = false;
        bool changed = false;
        for (std::size_t i = j; i < j + z_; ++i)
            changed = changed || _fitPoint(points_[a_ + i]).level != before[i - j];
        if (!changed)
            return;
        buildSums();
        markedAside_.clear();
        for (std::size_t i = 0; i < s_; ++i)
            if (_fitPoint(points_[a_ + i]).level == kMarkedAside)
                markedAside_.push_back(i);
    }

    // The residuals that the full fit of the last fast window would have left on the points no later
    // window reaches: those before `next`, where the next window fitted starts.
    void settleResiduals(std::size_t next) {
        if (!pendingFast_)
            return;
        // Points the window itself restored were aside while it measured.
        const auto healed = [&](std::size_t i) {
            return std::find(healedInPending_.begin(), healedInPending_.end(), i) != healedInPending_.end();
        };
        for (std::size_t i = pendingFrom_; i < std::min(next, pendingFrom_ + z_); ++i) {
            _FeatScanPoint<double>& point = _fitPoint(points_[a_ + i]);
            if (point.level >= minLevel_ && !healed(i))
                point.residual = residualOf(points_[a_ + i], pending_);
        }
        pendingFast_ = false;
        healedInPending_.clear();
    }

    const _ScanLine<double>& line_;
    const std::vector<_ScanPoint<double>*>& points_;
    const std::size_t a_;
    const std::size_t s_;
    const std::size_t z_;
    const int minLevel_;
    const double tolerance_;
    const MathVector origin_;
    std::vector<MathVector> local_;
    std::vector<_MomentSums> sums_;
    std::vector<Node> nodes_;
    std::vector<std::size_t> beyond_;
    std::vector<std::size_t> markedAside_; // points a failed window left at the outlier pass's level
    std::vector<std::size_t> healedInPending_;
    _GeoLine<double> pending_;
    std::size_t pendingFrom_ = 0;
    bool pendingFast_ = false;
};

} // namespace

void _recordStraightestWindowCounts(std::vector<std::pair<std::size_t, int>>* counts) {
    recordedCounts = counts;
}

bool _findStraightestWindow(const _ScanLine<double>& line, std::size_t a, std::size_t b, std::size_t z,
                            int minLevel, double tolerance, _GeoLine<double>& best) {
    if (b <= a || b - a <= z)
        return false;
    StretchSearch search(line, a, b, z, minLevel, tolerance);
    return search.run(best);
}

} // namespace ZELM
