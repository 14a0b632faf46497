// The plain vertex search: one least-squares fit per anchor over its whole stretch, one probe over every
// point. Kept as the measure of the fast search.
#include "tests/fit/vertex_point_reference.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "core/geo_functions.h"
#include "errors/rv_exception.h"
#include "fit/feat_algorithm_parameters.h"
#include "fit/fit_point_walk.h"
#include "fit/line_fit.h"
#include "fit/new_fit_point.h"

namespace ZELM::testing {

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

struct TurnEnd {
    enum class Kind { border, turn, ambiguous };
    Kind kind;
    std::size_t last;
};

constexpr double kWallContrast = 1.5;
constexpr double kNoiseShare = 0.2;
constexpr double kSharpTurn = 0.1;
constexpr double kEvenStep = 0.8;

// Walks a private copy of the line whose points all carry one level; walking indices run from the walk's
// starting end.
class VertexSearch {
public:
    VertexSearch(const _ScanLine<double>& copy, bool fromEnd, int level, const ProbeLimits& limits)
        : copy_(copy), n_(copy.points.size()), fromEnd_(fromEnd), level_(level), limits_(limits) {
        setNarrowLimit();
    }

    std::optional<_GeoPoint<double>> run(_GeoLine<double>& referenceLine) const {
        std::size_t searchFrom = 1;
        for (std::size_t anchor = 1; anchor + 1 < n_; ++anchor) {
            const std::optional<std::size_t> segmentEnd = findSegmentEnd(anchor, searchFrom);
            searchFrom = segmentEnd ? *segmentEnd : n_;
            if (!segmentEnd)
                continue;
            const _GeoLine<double> reference = referenceLineBetween(anchor, *segmentEnd);
            referenceLine = reference;
            const ProbeResult probe = probeAlong(reference, *segmentEnd);
            if (probe.contact && probe.far && turnsSharply(reference, *probe.contact, *probe.far)) {
                const TurnEnd end = endOfTurn(reference, *segmentEnd, *probe.far);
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
    std::size_t lineIndex(std::size_t walkIndex) const { return fromEnd_ ? n_ - 1 - walkIndex : walkIndex; }

    _GeoPoint<double> position(std::size_t walkIndex) const {
        return copy_.points[lineIndex(walkIndex)]->getPoint();
    }

    bool narrowGapAfter(std::size_t w) const {
        return narrowLimit_ && std::abs((position(w + 1) - position(w)).dot(along_)) > *narrowLimit_;
    }

    // A step along the chord of the whole line is a gap beyond 2.5 times the median such step and ten
    // median deviations beyond it.
    void setNarrowLimit() {
        const MathVector chord = position(n_ - 1) - position(0);
        if (n_ < 3 || !(chord.length() > 0.0))
            return;
        along_ = chord / chord.length();
        std::vector<double> steps;
        for (std::size_t i = 0; i + 1 < n_; ++i)
            steps.push_back(std::abs((position(i + 1) - position(i)).dot(along_)));
        std::sort(steps.begin(), steps.end());
        const double median = steps[steps.size() / 2];
        std::vector<double> deviations;
        for (const double step : steps)
            deviations.push_back(std::abs(step - median));
        std::sort(deviations.begin(), deviations.end());
        narrowLimit_ = std::max(2.5 * median, median + 10.0 * deviations[deviations.size() / 2]);
    }

    double depth(const _GeoLine<double>& reference, std::size_t w) const {
        const _GeoPoint<double> p = position(w);
        return _distance(p, _project(p, reference));
    }

    double drop(const _GeoLine<double>& reference, std::size_t w) const {
        return depth(reference, w + 1) - depth(reference, w);
    }

    // From the far point on, while every point lies deeper below the reference line than the one before:
    // the point before a step longer than the maximum step or a wall down to a floor is the border's;
    // levelling out, a seen slope keeps its turn and a gradually steepening profile has no vertex; the line
    // ending first keeps the turn.
    TurnEnd endOfTurn(const _GeoLine<double>& reference, std::size_t segmentEnd, std::size_t far) const {
        for (std::size_t w = far; w + 1 < n_; ++w) {
            if (_distance(position(w), position(w + 1)) > limits_.maxStep || wallAfter(reference, w))
                return {TurnEnd::Kind::border, w};
            if (!(depth(reference, w + 1) > depth(reference, w)))
                return levelledOut(reference, segmentEnd, w);
        }
        return {TurnEnd::Kind::turn, 0};
    }

    // A step that stands out from both neighbouring steps and falls below the reference line more steeply
    // than the minimum vertex angle, with a step flatter than that on one side: an unseen wall between a
    // floor and what stands above it.
    bool wallAfter(const _GeoLine<double>& reference, std::size_t w) const {
        const auto length = [&](std::size_t i) { return _distance(position(i), position(i + 1)); };
        const double before = w > 0 ? length(w - 1) : 0.0;
        const double after = w + 2 < n_ ? length(w + 1) : 0.0;
        if (!(length(w) > kWallContrast * std::max(before, after) + kNoiseShare * limits_.tolerance))
            return false;
        const auto lateral = [&](std::size_t i) {
            return std::abs((position(i + 1) - position(i)).dot(reference.getDirection()));
        };
        const double steep = std::tan(limits_.angleLimit);
        const auto level = [&](std::size_t i) {
            return i + 1 < n_ && std::abs(drop(reference, i)) * steep <= lateral(i);
        };
        return drop(reference, w) > 0.0 && drop(reference, w) * steep > lateral(w) &&
               ((w > 0 && level(w - 1)) || level(w + 1));
    }

    TurnEnd levelledOut(const _GeoLine<double>& reference, std::size_t segmentEnd, std::size_t level) const {
        std::size_t steepest = segmentEnd;
        for (std::size_t w = segmentEnd; w < level; ++w)
            if (drop(reference, w) > drop(reference, steepest))
                steepest = w;
        double before = steepest > segmentEnd ? drop(reference, steepest - 1) : 0.0;
        if (steepest > segmentEnd + 1)
            before = std::min(before, drop(reference, steepest - 2));
        if (before >= kSharpTurn * drop(reference, steepest) &&
            before < kEvenStep * drop(reference, steepest))
            return {TurnEnd::Kind::ambiguous, 0};
        return {TurnEnd::Kind::turn, 0};
    }

    // The first point after the anchor, from where the previous search stopped, about twice the segment
    // length away (within the tolerance, or beyond).
    std::optional<std::size_t> findSegmentEnd(std::size_t anchor, std::size_t searchFrom) const {
        const double reach = 2.0 * limits_.segmentLength - limits_.tolerance;
        const _GeoPoint<double> anchorPosition = position(anchor);
        for (std::size_t w = std::max(searchFrom, anchor + 1); w < n_; ++w)
            if (_distance(anchorPosition, position(w)) >= reach)
                return w;
        return std::nullopt;
    }

    // Walking forward the reference fit leaves out the segment end, walking backward the anchor: in line
    // order both are the points from the lower index up to, not including, the higher one.
    _GeoLine<double> lineOver(std::size_t walkA, std::size_t walkB) const {
        const std::size_t a = lineIndex(walkA);
        const std::size_t b = lineIndex(walkB);
        _GeoLine<double> fitted;
        _fitLine(copy_.points.cbegin() + std::min(a, b), copy_.points.cbegin() + std::max(a, b), level_,
                 fitted);
        return fitted;
    }

    _GeoLine<double> referenceLineBetween(std::size_t anchor, std::size_t segmentEnd) const {
        return lineOver(anchor, segmentEnd);
    }

    ProbeResult probeAlong(const _GeoLine<double>& reference, std::size_t segmentEnd) const {
        const _GeoPlane<double> across(_project(position(segmentEnd), reference), reference.getDirection());
        const double contactDepth = limits_.depth - limits_.probeOffset;
        const double tooDeep = 2.0 * limits_.probeOffset + limits_.depth;
        ProbeResult result;
        for (std::size_t w = segmentEnd + 1; w + 1 < n_; ++w) {
            const _GeoPoint<double> q = position(w);
            const double reach = std::abs((q - across.getPoint()).dot(across.getNormal()));
            if (!result.contact && reach >= contactDepth - limits_.tolerance)
                result.contact = w;
            if (reach >= limits_.depth - limits_.tolerance ||
                (result.contact && _distance(q, position(*result.contact)) >= limits_.probeOffset)) {
                result.far = w;
                break;
            }
            if (reach > tooDeep)
                break;
            if (_distance(q, position(w + 1)) > limits_.maxStep || narrowGapAfter(w) ||
                wallAfter(reference, w)) {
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
        return position(last) + 0.5 * meanStep * along;
    }

    _GeoPoint<double> nearestToMidpoint(std::size_t contact, std::size_t far) const {
        const _GeoPoint<double> middle = _midPoint(position(contact), position(far));
        const std::size_t first = std::min(lineIndex(contact), lineIndex(far));
        const std::size_t last = std::max(lineIndex(contact), lineIndex(far));
        _GeoPoint<double> nearest;
        double nearestDistance = 1e10;
        for (std::size_t i = first; i <= last; ++i) {
            const _GeoPoint<double> candidate = copy_.points[i]->getPoint();
            const double distance = _distance(candidate, middle);
            if (distance < nearestDistance) {
                nearest = candidate;
                nearestDistance = distance;
            }
        }
        return nearest;
    }

    const _ScanLine<double>& copy_;
    std::size_t n_;
    bool fromEnd_;
    int level_;
    ProbeLimits limits_;
    MathVector along_;
    std::optional<double> narrowLimit_;
};

// The copy at the level without its stray samples, walking as the search walks: one or two samples that
// step away by more than the maximum step, each stepping on by more than it, until one comes back
// within the maximum step of the last sample kept.
std::unique_ptr<_ScanLine<double>> withoutSpikes(const _ScanLine<double>& line, int level, bool fromEnd,
                                                 double maxStep) {
    const std::size_t n = line.points.size();
    std::vector<_GeoPoint<double>> walk;
    for (std::size_t w = 0; w < n; ++w)
        walk.push_back(line.points[fromEnd ? n - 1 - w : w]->getPoint());
    std::vector<bool> stray(n, false);
    std::size_t kept = 0;
    for (std::size_t i = 1; i < n; ++i) {
        std::size_t spike = 0;
        if (_distance(walk[i], walk[kept]) > maxStep) {
            for (std::size_t k = 1; k <= 2 && i + k < n && spike == 0; ++k) {
                if (!(_distance(walk[i + k], walk[i + k - 1]) > maxStep))
                    continue;
                if (!(_distance(walk[i + k], walk[kept]) > maxStep))
                    spike = k;
            }
        }
        for (std::size_t k = 0; k < spike; ++k)
            stray[i + k] = true;
        if (spike > 0) {
            i += spike - 1;
            continue;
        }
        kept = i;
    }
    auto copy = _newEmptyScanLine();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t w = fromEnd ? n - 1 - i : i;
        if (!stray[w])
            _appendFitPoint(*copy, _newFitPointCopy(_fitPoint(line.points[i]), level,
                                                    _fitPoint(line.points[i]).residual));
    }
    return copy;
}

ProbeLimits probeLimits(double probeOffset, double segmentLength, double depth, double maxStep,
                        double tolerance) {
    const FeatAlgorithmParameters& parameters = *FeatAlgorithmParameters::instance();
    const double probe =
        std::min(std::max(probeOffset, 6.0 * tolerance), parameters.getGapFlushMaxVertexProbingDistance());
    return ProbeLimits{probe,   segmentLength, depth,
                       maxStep, tolerance,     std::numbers::pi / 2 - parameters.getGapFlushMinVertexAngle()};
}

} // namespace

_GeoPoint<double> referenceFindVertexPoint(const _ScanLine<double>& line, double probeOffset,
                                           double segmentLength, double depth, double maxStep,
                                           double tolerance, int level, bool fromEnd,
                                           _GeoLine<double>& referenceLine) {
    if (line.points.size() < 3)
        throw EFeatInsufficientData("Unable to find vertex point in line; number of points < 3");
    const std::unique_ptr<_ScanLine<double>> copy = withoutSpikes(line, level, fromEnd, maxStep);
    const VertexSearch search(*copy, fromEnd, level,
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

} // namespace ZELM::testing
