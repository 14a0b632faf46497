// Vertex point: a reference line fitted behind each anchor, a probe along it for the stretch where the
// profile turns, and an angle test between the two stretches.
#include "fit/vertex_point.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/fit_point_walk.h"
#include "fit/line_fit.h"
#include "fit/moment_sums.h"
#include "fit/new_fit_point.h"
#include "fit/prefiltered_volume_test.h"
#include "fit/vertex_profile_steps.h"

namespace ZELM {

namespace {

struct ProbeLimits {
    double probeOffset;
    double segmentLength;
    double depth;
    double maxStep;
    double tolerance;
    double angleLimit;
};

struct ProbeResult {
    std::optional<std::size_t> contact; // walking indices
    std::optional<std::size_t> far;
    bool stoppedAtGap = false;
};

// The least-squares sums of the reference stretch, kept as the stretch slides along the line: points enter
// at its far end and leave at the anchor's, so each anchor costs a few updates instead of a fit over the
// whole stretch. The sums are taken about the line's first point, and rebuilt from the points once as many
// updates have passed as the stretch holds, so the rounding of the updates never piles up.
class SlidingLineSums {
public:
    SlidingLineSums(const std::vector<MathVector>& positions)
        : positions_(positions), origin_(positions[0]) {}

    // The sums over the walking indices [first, end).
    void cover(std::size_t first, std::size_t end) {
        if (updates_ > end - first || end < first_ || first > end_ || (first_ == end_)) {
            rebuild(first, end);
            return;
        }
        while (end_ < end)
            add(end_++, 1.0);
        while (first_ < first)
            add(first_++, -1.0);
        if (first_ != first || end_ != end)
            rebuild(first, end);
    }

    _GeoLine<double> fit() const {
        if (sums_.n < 2)
            throw EFeatLineFitInsufficientData("Line-fit failed because number of points < 2.");
        return _fitLineToMoments(sums_, origin_);
    }

private:
    void add(std::size_t w, double sign) {
        // The sums are held about their own reference point (the first point a rebuild added).
        const MathVector q = positions_[w] - origin_;
        const MathVector p(q.x - sums_.ox, q.y - sums_.oy, q.z - sums_.oz);
        sums_.n = sign > 0.0 ? sums_.n + 1 : sums_.n - 1;
        sums_.sx += sign * p.x;
        sums_.sy += sign * p.y;
        sums_.sz += sign * p.z;
        sums_.sxx += sign * p.x * p.x;
        sums_.syy += sign * p.y * p.y;
        sums_.szz += sign * p.z * p.z;
        sums_.sxy += sign * p.x * p.y;
        sums_.sxz += sign * p.x * p.z;
        sums_.syz += sign * p.y * p.z;
        ++updates_;
    }

    void rebuild(std::size_t first, std::size_t end) {
        sums_ = _MomentSums();
        for (std::size_t w = first; w < end; ++w) {
            const MathVector p = positions_[w] - origin_;
            sums_.add(p.x, p.y, p.z);
        }
        first_ = first;
        end_ = end;
        updates_ = 0;
    }

    const std::vector<MathVector>& positions_;
    MathVector origin_;
    _MomentSums sums_;
    std::size_t first_ = 0;
    std::size_t end_ = 0;
    std::size_t updates_ = 0;
};

// How a turn down from the reference line ends: at a border (after the walking index `last`), as the turn
// itself, or where no border can be told.
struct TurnEnd {
    enum class Kind { border, turn, ambiguous };
    Kind kind;
    std::size_t last;
};

// A step down a wall onto a floor is longer than this many times either neighbouring step, plus this
// share of the tolerance for noise; the steps of a seen surface change far less from one to the next.
constexpr double kWallContrast = 1.5;
constexpr double kNoiseShare = 0.2;
// The smaller of the two steps before the steepest one dropping at least the first and less than the
// second share of it: the profile was still steepening (less than the first: a sharp turn off the flat).
constexpr double kSharpTurn = 0.1;
constexpr double kEvenStep = 0.8;
// How many times the profile's noise sigma an unseen wall's step stands out by, beyond its contrast.
constexpr double kWallNoise = 4.0;

// Whether a step of length `here` stands out from the steps before and after it (0 where there is none),
// as the step down an unseen wall does (an outlier's step has a long step back beside it).
bool standsOut(double here, double before, double after, double tolerance) {
    return here > kWallContrast * std::max(before, after) + kNoiseShare * tolerance;
}

// Distances below a reference line and along it.
class ReferenceDepth {
public:
    explicit ReferenceDepth(const _GeoLine<double>& reference)
        : point_(reference.getPoint().getCoordinates()), along_(reference.getDirection()) {}

    double operator()(const MathVector& position) const {
        const MathVector d = position - point_;
        return (d - along_ * d.dot(along_)).length();
    }

    double along(const MathVector& step) const { return step.dot(along_); }

private:
    MathVector point_;
    MathVector along_;
};

// The root mean square distance of the reference stretch's points from its line, the noise of the
// profile; reckoned once, when a step first asks for it.
class StretchNoise {
public:
    StretchNoise(const std::vector<MathVector>& positions, const ReferenceDepth& depth, std::size_t anchor,
                 std::size_t segmentEnd)
        : positions_(positions), depth_(depth), anchor_(anchor), segmentEnd_(segmentEnd) {}

    double operator()() {
        if (!value_) {
            double sum = 0.0;
            for (std::size_t w = anchor_; w <= segmentEnd_; ++w)
                sum += depth_(positions_[w]) * depth_(positions_[w]);
            value_ = std::sqrt(sum / static_cast<double>(segmentEnd_ - anchor_ + 1));
        }
        return *value_;
    }

private:
    const std::vector<MathVector>& positions_;
    const ReferenceDepth& depth_;
    std::size_t anchor_;
    std::size_t segmentEnd_;
    std::optional<double> value_;
};

// Runs of the walk summed up for the probe: each block's bounding box and whether a step longer than the
// maximum step, or one that may be a wall (wallStepAfter), leaves one of its points. A probe passes over a
// block whose box lies wholly short of the contact depth and that holds no such step: none of its points
// can change the probe.
class ProbeBlocks {
public:
    static constexpr std::size_t kSize = 32;

    ProbeBlocks(const std::vector<MathVector>& positions, double maxStep, double tolerance) {
        const std::size_t n = positions.size();
        const _GapSteps gaps(positions, maxStep);
        steps_.assign(n, 0);
        // Each step's length once, with the one before and the one after it at hand.
        double before = 0.0;
        double here = n > 1 ? (positions[0] - positions[1]).length() : 0.0;
        for (std::size_t w = 0; w + 1 < n; ++w) {
            const double after = w + 2 < n ? (positions[w + 1] - positions[w + 2]).length() : 0.0;
            steps_[w] =
                static_cast<unsigned char>((here > maxStep ? kLong : 0) | (gaps.after(w) ? kNarrowGap : 0) |
                                           (standsOut(here, before, after, tolerance) ? kWall : 0));
            before = here;
            here = after;
        }
        for (std::size_t first = 0; first < n; first += kSize) {
            const std::size_t end = std::min(n, first + kSize);
            Block block{positions[first], positions[first], false};
            for (std::size_t w = first; w < end; ++w) {
                block.low =
                    MathVector(std::min(block.low.x, positions[w].x), std::min(block.low.y, positions[w].y),
                               std::min(block.low.z, positions[w].z));
                block.high =
                    MathVector(std::max(block.high.x, positions[w].x), std::max(block.high.y, positions[w].y),
                               std::max(block.high.z, positions[w].z));
                block.longStep = block.longStep || steps_[w] != 0;
            }
            blocks_.push_back(block);
        }
    }

    bool longStepAfter(std::size_t w) const { return (steps_[w] & kLong) != 0; }
    bool gapStepAfter(std::size_t w) const { return (steps_[w] & kNarrowGap) != 0; }
    bool wallStepAfter(std::size_t w) const { return (steps_[w] & kWall) != 0; }

    // Whether every point of the block starting at w lies nearer than `reach` to the plane through `point`
    // with unit normal `normal`, with no long step. The margin for rounding grows with the coordinates,
    // whose rounding the distances carry.
    bool passable(std::size_t w, const MathVector& point, const MathVector& normal, double reach) const {
        if (w % kSize != 0)
            return false;
        const Block& block = blocks_[w / kSize];
        if (block.longStep)
            return false;
        const MathVector centre = (block.low + block.high) * 0.5;
        const MathVector half = (block.high - block.low) * 0.5;
        const double farthest = std::abs((centre - point).dot(normal)) + half.x * std::abs(normal.x) +
                                half.y * std::abs(normal.y) + half.z * std::abs(normal.z);
        const double rounding =
            kPrefilterMargin * (_sizeOf(point) + _sizeOf(block.low) + _sizeOf(block.high));
        return farthest * (1.0 + kPrefilterMargin) + rounding < reach;
    }

private:
    struct Block {
        MathVector low;
        MathVector high;
        bool longStep;
    };
    static constexpr unsigned char kLong = 1;
    static constexpr unsigned char kWall = 2;
    static constexpr unsigned char kNarrowGap = 4; // a gap step shorter than the maximum step
    std::vector<unsigned char> steps_; // kLong, kWall and kNarrowGap of the step after each walking index
    std::vector<Block> blocks_;
};

// Walks the line's points in walking order; walking indices run from the walk's starting end.
class VertexSearch {
public:
    VertexSearch(const _ScanLine<double>& line, bool fromEnd, const ProbeLimits& limits) : limits_(limits) {
        const std::size_t n = line.points.size();
        positions_.reserve(n);
        for (std::size_t w = 0; w < n; ++w)
            positions_.push_back(line.points[fromEnd ? n - 1 - w : w]->getPoint().getCoordinates());
        // Stray samples would stand for gaps in the surface.
        _removeVertexSpikes(positions_, limits.maxStep);
        _removeGapSpikes(positions_, limits.maxStep);
        n_ = positions_.size();
        fromEnd_ = fromEnd;
    }

    std::optional<_GeoPoint<double>> run(_GeoLine<double>& referenceLine) const {
        const ProbeBlocks blocks(positions_, limits_.maxStep, limits_.tolerance);
        SlidingLineSums stretch(positions_);
        std::size_t searchFrom = 1;
        for (std::size_t anchor = 1; anchor + 1 < n_; ++anchor) {
            const std::optional<std::size_t> segmentEnd = findSegmentEnd(anchor, searchFrom);
            searchFrom = segmentEnd ? *segmentEnd : n_;
            if (!segmentEnd)
                continue;
            const _GeoLine<double> reference = referenceLineBetween(stretch, anchor, *segmentEnd);
            referenceLine = reference;
            const ProbeResult probe = probeAlong(blocks, reference, anchor, *segmentEnd);
            if (probe.contact && probe.far && turnsSharply(reference, *probe.contact, *probe.far)) {
                const TurnEnd end = endOfTurn(blocks, reference, anchor, *segmentEnd, *probe.far);
                if (end.kind == TurnEnd::Kind::border)
                    return borderAfter(end.last, anchor, *segmentEnd, reference);
                if (end.kind == TurnEnd::Kind::ambiguous)
                    return std::nullopt;
                return nearestToMidpoint(*probe.contact, *probe.far);
            }
            if (probe.stoppedAtGap)
                return borderAfter(*probe.far, anchor, *segmentEnd, reference);
        }
        return std::nullopt;
    }

private:
    const MathVector& position(std::size_t walkIndex) const { return positions_[walkIndex]; }

    // A profile that turns down into a gap (a rounded or bevelled border) is seen up to where it breaks
    // off, not up to where it turns: from the far point on, while every point lies deeper below the
    // reference line than the one before, the point before a step longer than the maximum step or a wall
    // down to a floor. Where the profile levels out without either, a seen slope keeps its turn, and a
    // rounding still steepening ends where it lands on a floor; a line
    // that ends while its profile still falls is judged as if it levelled out there (a line cut off on a
    // rounding, at the end of the scanned strip, shows no border).
    TurnEnd endOfTurn(const ProbeBlocks& blocks, const _GeoLine<double>& reference, std::size_t anchor,
                      std::size_t segmentEnd, std::size_t far) const {
        const ReferenceDepth depth(reference);
        StretchNoise noise(positions_, depth, anchor, segmentEnd);
        for (std::size_t w = far; w + 1 < n_; ++w) {
            if (blocks.longStepAfter(w) || wallAfter(blocks, depth, w, noise))
                return {TurnEnd::Kind::border, w};
            if (!(depth(position(w + 1)) > depth(position(w)))) {
                const TurnEnd end = levelledOut(depth, segmentEnd, w);
                if (end.kind != TurnEnd::Kind::ambiguous)
                    return end;
                return landedOnFloor(depth, segmentEnd, w, noise);
            }
        }
        return levelledOut(depth, segmentEnd, n_ - 1);
    }

    // A rounding still steepening where its profile lands on a floor: the wall stands between the last
    // point above the floor and the first one on it, as where its step stands out, whatever the phase of
    // the samples (a last point near the rounding's foot drops onto the floor by no more than the step
    // before). Each step along the floor is level, a point spacing long and within the profile's noise;
    // the step onto it is not. A line that ends while still falling lands nowhere, and one that leaps
    // over a narrow gap onto the far border's rounding has no floor.
    TurnEnd landedOnFloor(const ReferenceDepth& depth, std::size_t segmentEnd, std::size_t level,
                          StretchNoise& noise) const {
        const double band = kWallNoise * noise() + kNoiseShare * limits_.tolerance;
        const double flat = std::tan(limits_.angleLimit);
        const auto onFloor = [&](std::size_t w) {
            const double drop = depth(position(w + 1)) - depth(position(w));
            const double lateral = std::abs(depth.along(position(w + 1) - position(w)));
            return std::abs(drop) <= band && std::abs(drop) * flat <= lateral &&
                   lateral <= kWallContrast * limits_.tolerance;
        };
        if (!onFloor(level))
            return {TurnEnd::Kind::ambiguous, 0};
        std::size_t first = level;
        while (first > segmentEnd && onFloor(first - 1))
            --first;
        // A wall stepping back and forth along the line can fall by floor steps only, from the segment's end
        // on: nothing tells where a floor begins.
        if (first <= segmentEnd)
            return {TurnEnd::Kind::ambiguous, 0};
        return {TurnEnd::Kind::border, first - 1};
    }

    // Seen along the view axis a wall gives no samples: the profile drops from the last point above it
    // straight onto the floor, a step that stands out from both its neighbours (ProbeBlocks) and falls
    // more steeply than the minimum vertex angle below the reference line, with a step flatter than that
    // angle on one side: the floor after it, or the floor before it when the wall is met from the floor.
    // A rounding still steepening into its wall, with steep steps on both sides, is not past it yet. The
    // border lies half a step beyond the point before the wall, as before a gap.
    bool wallAfter(const ProbeBlocks& blocks, const ReferenceDepth& depth, std::size_t w,
                   StretchNoise& noise) const {
        if (!blocks.wallStepAfter(w) || !standsOutOfNoise(w, noise()))
            return false;
        const auto drop = [&](std::size_t i) { return depth(position(i + 1)) - depth(position(i)); };
        const auto lateral = [&](std::size_t i) {
            return std::abs(depth.along(position(i + 1) - position(i)));
        };
        const double steep = std::tan(limits_.angleLimit);
        const auto level = [&](std::size_t i) {
            return i + 1 < n_ && std::abs(drop(i)) * steep <= lateral(i);
        };
        return drop(w) > 0.0 && drop(w) * steep > lateral(w) && ((w > 0 && level(w - 1)) || level(w + 1));
    }

    // Noise along the view axis lengthens a steep step against its neighbours by a few times its sigma:
    // on a noisy rounding such a step stands out without any wall. An unseen wall's step stands out
    // beyond that too.
    bool standsOutOfNoise(std::size_t w, double noise) const {
        const auto step = [&](std::size_t i) { return (position(i + 1) - position(i)).length(); };
        const double before = w > 0 ? step(w - 1) : 0.0;
        const double after = w + 2 < n_ ? step(w + 1) : 0.0;
        return step(w) >
               kWallContrast * std::max(before, after) + kNoiseShare * limits_.tolerance + kWallNoise * noise;
    }

    // The profile reached a floor without a wall: a seen slope, turning off sharply and coming down in
    // even steps, keeps its turn; a profile that was still steepening down to the floor (a rounded border
    // over a wall too shallow to stand out) cannot tell where its wall stands from its turn (ambiguous:
    // the border is where it lands on the floor, if it does).
    TurnEnd levelledOut(const ReferenceDepth& depth, std::size_t segmentEnd, std::size_t level) const {
        const auto drop = [&](std::size_t w) { return depth(position(w + 1)) - depth(position(w)); };
        std::size_t steepest = segmentEnd;
        for (std::size_t w = segmentEnd; w < level; ++w)
            if (drop(w) > drop(steepest))
                steepest = w;
        double before = steepest > segmentEnd ? drop(steepest - 1) : 0.0;
        if (steepest > segmentEnd + 1)
            before = std::min(before, drop(steepest - 2));
        if (before >= kSharpTurn * drop(steepest) && before < kEvenStep * drop(steepest))
            return {TurnEnd::Kind::ambiguous, 0};
        return {TurnEnd::Kind::turn, 0};
    }

    // The first point after the anchor, from where the previous search stopped, about twice the segment
    // length away (within the tolerance, or beyond).
    std::optional<std::size_t> findSegmentEnd(std::size_t anchor, std::size_t searchFrom) const {
        const double reach = 2.0 * limits_.segmentLength - limits_.tolerance;
        const _GeoPoint<double> anchorPosition(position(anchor));
        for (std::size_t w = std::max(searchFrom, anchor + 1); w < n_; ++w)
            if (_distance(anchorPosition, _GeoPoint<double>(position(w))) >= reach)
                return w;
        return std::nullopt;
    }

    // Walking forward the reference fit leaves out the segment end, walking backward the anchor: in line
    // order both are the points from the lower index up to, not including, the higher one.
    _GeoLine<double> referenceLineBetween(SlidingLineSums& stretch, std::size_t anchor,
                                          std::size_t segmentEnd) const {
        if (fromEnd_)
            stretch.cover(anchor + 1, segmentEnd + 1);
        else
            stretch.cover(anchor, segmentEnd);
        return stretch.fit();
    }

    // The least-squares line of the walking indices between two points, as the reference fit takes them.
    _GeoLine<double> lineOver(std::size_t walkA, std::size_t walkB) const {
        const std::size_t low = std::min(walkA, walkB);
        const std::size_t high = std::max(walkA, walkB);
        _MomentSums sums;
        const MathVector& origin = positions_[low];
        for (std::size_t w = fromEnd_ ? low + 1 : low; w < (fromEnd_ ? high + 1 : high); ++w) {
            const MathVector p = positions_[w] - origin;
            sums.add(p.x, p.y, p.z);
        }
        if (sums.n < 2)
            throw EFeatLineFitInsufficientData("Line-fit failed because number of points < 2.");
        return _fitLineToMoments(sums, origin);
    }

    ProbeResult probeAlong(const ProbeBlocks& blocks, const _GeoLine<double>& reference, std::size_t anchor,
                           std::size_t segmentEnd) const {
        const ReferenceDepth depth(reference);
        StretchNoise noise(positions_, depth, anchor, segmentEnd);
        const _GeoPlane<double> across(_project(_GeoPoint<double>(position(segmentEnd)), reference),
                                       reference.getDirection());
        const MathVector& planePoint = across.getPoint().getCoordinates();
        const MathVector& normal = across.getNormal();
        const double contactDepth = limits_.depth - limits_.probeOffset;
        const double tooDeep = 2.0 * limits_.probeOffset + limits_.depth;
        ProbeResult result;
        for (std::size_t w = segmentEnd + 1; w + 1 < n_; ++w) {
            if (!result.contact && blocks.passable(w, planePoint, normal, contactDepth - limits_.tolerance)) {
                w += ProbeBlocks::kSize - 1;
                continue;
            }
            const MathVector& q = position(w);
            const double reach = std::abs((q - planePoint).dot(normal));
            if (!result.contact && reach >= contactDepth - limits_.tolerance)
                result.contact = w;
            if (reach >= limits_.depth - limits_.tolerance ||
                (result.contact && (q - position(*result.contact)).length() >= limits_.probeOffset)) {
                result.far = w;
                break;
            }
            if (reach > tooDeep)
                break;
            if (blocks.longStepAfter(w) || blocks.gapStepAfter(w) || wallAfter(blocks, depth, w, noise)) {
                result.far = w;
                result.stoppedAtGap = true;
                break;
            }
        }
        return result;
    }

    // Whether the stretch from the contact to the far point meets the reference line at more than the
    // minimum vertex angle.
    bool turnsSharply(const _GeoLine<double>& reference, std::size_t contact, std::size_t far) const {
        _GeoLine<double> stretch;
        try {
            stretch = lineOver(contact, far);
        } catch (const EFeatLineFitInsufficientData&) {
            return false;
        }
        double angle = stretch.getDirection().angle(reference.getDirection());
        if (angle > std::numbers::pi / 2)
            angle = std::numbers::pi - angle;
        return std::abs(std::numbers::pi / 2 - angle) < limits_.angleLimit;
    }

    // The profile ends between the point before the gap and the next sample, which fell into the gap: half
    // the mean step of the reference stretch beyond that point, along the stretch. The point itself lies
    // on average half a step inside the border, and a border line through such points would stand that
    // far inside the border on every line.
    _GeoPoint<double> borderAfter(std::size_t last, std::size_t anchor, std::size_t segmentEnd,
                                  const _GeoLine<double>& reference) const {
        const MathVector stretch = position(segmentEnd) - position(anchor);
        MathVector along = reference.getDirection();
        if (along.dot(stretch) < 0.0)
            along = -along;
        const double meanStep = along.dot(stretch) / static_cast<double>(segmentEnd - anchor);
        return _GeoPoint<double>(position(last) + 0.5 * meanStep * along);
    }

    // The point between the two, both included, nearest to their midpoint; the first of equals in line order.
    _GeoPoint<double> nearestToMidpoint(std::size_t contact, std::size_t far) const {
        const MathVector middle = (position(contact) + position(far)) / 2.0;
        const std::size_t low = std::min(contact, far);
        const std::size_t high = std::max(contact, far);
        std::size_t nearest = low;
        double nearestDistance = 1e10;
        for (std::size_t k = 0; k <= high - low; ++k) {
            const std::size_t w = fromEnd_ ? high - k : low + k; // line order
            const double distance = (position(w) - middle).length();
            if (distance < nearestDistance) {
                nearest = w;
                nearestDistance = distance;
            }
        }
        return _GeoPoint<double>(position(nearest));
    }

    std::size_t n_;
    bool fromEnd_ = false;
    ProbeLimits limits_;
    std::vector<MathVector> positions_;
};

ProbeLimits probeLimits(double probeOffset, double segmentLength, double depth, double maxStep,
                        double tolerance) {
    const FeatAlgorithmParameters& parameters = *FeatAlgorithmParameters::instance();
    const double probe =
        std::min(std::max(probeOffset, 6.0 * tolerance), parameters.getGapFlushMaxVertexProbingDistance());
    return ProbeLimits{probe,   segmentLength, depth,
                       maxStep, tolerance,     std::numbers::pi / 2 - parameters.getGapFlushMinVertexAngle()};
}

} // namespace

_GeoPoint<double> _findVertexPoint(const _ScanLine<double>& line, double probeOffset, double segmentLength,
                                   double depth, double maxStep, double tolerance, int level, bool fromEnd,
                                   _GeoLine<double>& referenceLine) {
    if (line.points.size() < 3)
        throw EFeatInsufficientData("Unable to find vertex point in line; number of points < 3");
    // Every point of the line takes part, whatever its level: the search reads positions only.
    static_cast<void>(level);
    const VertexSearch search(line, fromEnd,
                              probeLimits(probeOffset, segmentLength, depth, maxStep, tolerance));
    std::optional<_GeoPoint<double>> vertex;
    try {
        vertex = search.run(referenceLine);
    } catch (const ERVException&) {
        throw EFeatInsufficientData("Unable to find vertex point; contact point not found.");
    }
    if (!vertex)
        throw EFeatInsufficientData("Unable to find vertex point; insufficient data");
    return *vertex;
}

_ScanLine<double>* _extractVertexLine(const _ScanSurface<double>& surface, double maxStep, double probeOffset,
                                      double segmentLength, double depthEnd, double tolerance, int level,
                                      std::size_t* startCount) {
    const double depth = depthEnd - segmentLength > 0.0 ? depthEnd - segmentLength : 0.0;
    auto result = _newEmptyScanLine();
    for (const bool fromEnd : {false, true}) {
        _forEachScanLine(surface, [&](const _ScanLine<double>& line) {
            if (line.points.empty())
                return;
            _GeoLine<double> reference;
            try {
                const _GeoPoint<double> vertex = _findVertexPoint(
                    line, probeOffset, segmentLength, depth, maxStep, tolerance, level, fromEnd, reference);
                _appendFitPoint(*result, _newFitPointAt(vertex, level, 0.0f));
            } catch (const EFeatInsufficientData&) {
            }
        });
        if (!fromEnd && startCount != nullptr)
            *startCount = result->points.size();
    }
    return result.release();
}

} // namespace ZELM
