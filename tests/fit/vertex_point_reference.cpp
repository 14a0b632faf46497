// The vertex search as its steps read, every anchor's reference line fitted afresh to its whole stretch
// and every probe measuring point after point. Beyond the plain steps it has the borders the search
// tells: a step longer than the maximum step or down an unseen wall (standing out beyond the profile's
// noise) ends the profile (the border half a mean step beyond the point before it), also where the
// profile turns down before it; a profile whose line ends after steepening gradually has no vertex, nor
// one that levels out so without landing on a floor (the border then half a mean step beyond the last
// point above the floor). The search reads its own copy of the line without stray samples (one or two
// that step away and back by more than the maximum step, then single ones with a gap step on one side but
// none over them), and its probe also ends at a step whose length along the line's chord stands out from
// the line's sampling.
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

struct Settings {
    double probe, segment, depth, maxStep, tolerance, angleLimit;
};

// The private copy of the line at one level, read in walking order.
struct Walk {
    std::unique_ptr<_ScanLine<double>> copy;
    bool fromEnd;
    int level;
    std::optional<double> chordGap; // the least step along the chord that is a gap, once the copy is made

    std::size_t size() const { return copy->points.size(); }
    std::size_t inLine(std::size_t w) const { return fromEnd ? size() - 1 - w : w; }
    _GeoPoint<double> at(std::size_t w) const { return copy->points[inLine(w)]->getPoint(); }
    double step(std::size_t w) const { return _distance(at(w), at(w + 1)); } // to the next point
};

// Walking from the start, a sample farther than the maximum step from the last sample kept is a stray
// when, within the next two samples, one comes back within the maximum step of that kept sample by a
// step longer than the maximum step; the stray samples are those before it.
std::vector<bool> straySamples(const std::vector<_GeoPoint<double>>& walk, double maxStep) {
    const std::size_t n = walk.size();
    std::vector<bool> stray(n, false);
    if (n < 3)
        return stray;
    std::size_t kept = 0;
    std::size_t i = 1;
    while (i < n) {
        std::size_t spike = 0;
        if (_distance(walk[i], walk[kept]) > maxStep)
            for (std::size_t k = 1; k <= 2 && i + k < n && spike == 0; ++k)
                if (_distance(walk[i + k], walk[i + k - 1]) > maxStep &&
                    !(_distance(walk[i + k], walk[kept]) > maxStep))
                    spike = k;
        if (spike == 0) {
            kept = i;
            ++i;
            continue;
        }
        for (std::size_t k = 0; k < spike; ++k)
            stray[i + k] = true;
        i += spike;
    }
    return stray;
}

// The least step along the line's chord that the probe takes for a gap: 2.5 times the median such step,
// or the median plus ten median deviations from it, whichever is larger; none on a line without a chord.
std::optional<double> gapAlongChord(const Walk& walk) {
    const std::size_t n = walk.size();
    if (n < 3)
        return std::nullopt;
    const MathVector chord = walk.at(n - 1) - walk.at(0);
    if (!(chord.length() > 0.0))
        return std::nullopt;
    const MathVector along = chord / chord.length();
    std::vector<double> steps;
    for (std::size_t w = 0; w + 1 < n; ++w)
        steps.push_back(std::abs((walk.at(w + 1) - walk.at(w)).dot(along)));
    std::vector<double> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    std::vector<double> deviations;
    for (const double step : steps)
        deviations.push_back(std::abs(step - median));
    std::sort(deviations.begin(), deviations.end());
    return std::max(2.5 * median, median + 10.0 * deviations[deviations.size() / 2]);
}

// Whether a step from walking index a to b is one the probe takes for a gap: longer than the maximum step,
// or along the chord at least the chord gap.
bool gapStepBetween(const Walk& walk, std::size_t a, std::size_t b, double maxStep) {
    if (_distance(walk.at(a), walk.at(b)) > maxStep)
        return true;
    if (!walk.chordGap)
        return false;
    const MathVector chord = walk.at(walk.size() - 1) - walk.at(0);
    const MathVector along = chord / chord.length();
    return std::abs((walk.at(b) - walk.at(a)).dot(along)) > *walk.chordGap;
}

bool gapAlongChordAfter(const Walk& walk, std::size_t w) {
    if (!walk.chordGap)
        return false;
    const MathVector chord = walk.at(walk.size() - 1) - walk.at(0);
    const MathVector along = chord / chord.length();
    return std::abs((walk.at(w + 1) - walk.at(w)).dot(along)) > *walk.chordGap;
}

// The least-squares line of the points from whichever of two comes first in the line up to, not
// including, the other.
_GeoLine<double> fitBetween(const Walk& walk, std::size_t w1, std::size_t w2) {
    const std::size_t low = std::min(walk.inLine(w1), walk.inLine(w2));
    const std::size_t high = std::max(walk.inLine(w1), walk.inLine(w2));
    _GeoLine<double> line;
    _fitLine(walk.copy->points.cbegin() + static_cast<std::ptrdiff_t>(low),
             walk.copy->points.cbegin() + static_cast<std::ptrdiff_t>(high), walk.level, line);
    return line;
}

double below(const Walk& walk, const _GeoLine<double>& reference, std::size_t w) {
    const _GeoPoint<double> p = walk.at(w);
    return _distance(p, _project(p, reference));
}

// The root mean square distance below the reference line of the points of its stretch, from the anchor
// to the segment end, both included.
double stretchNoise(const Walk& walk, const _GeoLine<double>& reference, std::size_t anchor,
                    std::size_t end) {
    double sum = 0.0;
    for (std::size_t w = anchor; w <= end; ++w)
        sum += below(walk, reference, w) * below(walk, reference, w);
    return std::sqrt(sum / static_cast<double>(end - anchor + 1));
}

// The step after w stands out from its neighbours (1.5 times the longer, plus a fifth of the tolerance,
// plus four times the stretch's noise), falls below the reference line more steeply than the angle limit
// allows, and a neighbouring step is flatter than that: a wall the scanner did not see.
bool unseenWall(const Walk& walk, const _GeoLine<double>& reference, std::size_t w, const Settings& s,
                double noise) {
    const std::size_t n = walk.size();
    const double previous = w >= 1 ? walk.step(w - 1) : 0.0;
    const double next = w + 2 < n ? walk.step(w + 1) : 0.0;
    if (walk.step(w) <= 1.5 * std::max(previous, next) + 0.2 * s.tolerance + 4.0 * noise)
        return false;
    const double tangent = std::tan(s.angleLimit);
    const auto fall = [&](std::size_t i) {
        return below(walk, reference, i + 1) - below(walk, reference, i);
    };
    const auto sideways = [&](std::size_t i) {
        return std::abs((walk.at(i + 1) - walk.at(i)).dot(reference.getDirection()));
    };
    const auto flat = [&](std::size_t i) { return std::abs(fall(i)) * tangent <= sideways(i); };
    if (!(fall(w) > 0.0) || !(fall(w) * tangent > sideways(w)))
        return false;
    return (w >= 1 && flat(w - 1)) || (w + 2 < n && flat(w + 1));
}

// Half the mean step of the reference stretch beyond the point before the gap, along the stretch.
_GeoPoint<double> borderBeyond(const Walk& walk, std::size_t last, std::size_t anchor, std::size_t end,
                               const _GeoLine<double>& reference) {
    const MathVector stretch = walk.at(end) - walk.at(anchor);
    const MathVector along =
        reference.getDirection().dot(stretch) < 0.0 ? -reference.getDirection() : reference.getDirection();
    const double meanStep = along.dot(stretch) / static_cast<double>(end - anchor);
    return walk.at(last) + 0.5 * meanStep * along;
}

enum class Outcome { none, vertex, noVertex };

// Where a sharp turn ends, from the far point on while the profile keeps falling: a border (a long step or
// an unseen wall) gives the vertex beyond it; levelling out, or the line ending, after the steepest fall
// was approached by a fall at least a tenth and under four fifths of it (a gradual rounding) gives no
// vertex; otherwise the turn's own vertex stands.
Outcome endOfTurn(const Walk& walk, const _GeoLine<double>& reference, std::size_t anchor, std::size_t end,
                  std::size_t far, const Settings& s, _GeoPoint<double>& vertex) {
    const auto fall = [&](std::size_t i) {
        return below(walk, reference, i + 1) - below(walk, reference, i);
    };
    const double noise = stretchNoise(walk, reference, anchor, end);
    std::size_t w = far;
    for (; w + 1 < walk.size(); ++w) {
        if (walk.step(w) > s.maxStep || unseenWall(walk, reference, w, s, noise)) {
            vertex = borderBeyond(walk, w, anchor, end, reference);
            return Outcome::vertex;
        }
        if (!(below(walk, reference, w + 1) > below(walk, reference, w)))
            break;
    }
    std::size_t steepest = end;
    for (std::size_t i = end + 1; i < w; ++i)
        if (fall(i) > fall(steepest))
            steepest = i;
    double approach = steepest >= end + 1 ? fall(steepest - 1) : 0.0;
    if (steepest >= end + 2)
        approach = std::min(approach, fall(steepest - 2));
    const bool gradual = approach >= 0.1 * fall(steepest) && approach < 0.8 * fall(steepest);
    if (!gradual)
        return Outcome::none;
    if (w + 1 >= walk.size())
        return Outcome::noVertex;
    // Levelled out on a floor: steps no steeper than the angle limit allows, a tolerance and a half long at
    // most, falling or rising by no more than four times the noise plus a fifth of the tolerance. The
    // point before the first of the run of such steps that ends where the profile levelled out is the
    // last above the floor.
    const double tangent = std::tan(s.angleLimit);
    const auto onFloor = [&](std::size_t i) {
        const double sideways = std::abs((walk.at(i + 1) - walk.at(i)).dot(reference.getDirection()));
        return std::abs(fall(i)) <= 4.0 * noise + 0.2 * s.tolerance &&
               std::abs(fall(i)) * tangent <= sideways && sideways <= 1.5 * s.tolerance;
    };
    FloorReadings& readings = referenceFloorReadings();
    if (!onFloor(w)) {
        ++readings.noFloor;
        return Outcome::noVertex;
    }
    std::size_t first = w;
    while (first > end && onFloor(first - 1))
        --first;
    if (first <= end) {
        ++readings.backToSegment;
        return Outcome::noVertex;
    }
    ++readings.landed;
    vertex = borderBeyond(walk, first - 1, anchor, end, reference);
    return Outcome::vertex;
}

// One anchor; Outcome::none passes on to the next anchor.
Outcome tryAnchor(const Walk& walk, std::size_t anchor, std::size_t end, const Settings& s,
                  _GeoLine<double>& referenceLine, _GeoPoint<double>& vertex) {
    const std::size_t n = walk.size();
    const _GeoLine<double> reference = fitBetween(walk, anchor, end);
    referenceLine = reference;
    const _GeoPlane<double> plane(_project(walk.at(end), reference), reference.getDirection());
    const double noise = stretchNoise(walk, reference, anchor, end);
    std::optional<std::size_t> contact, far;
    bool gap = false;
    for (std::size_t q = end + 1; q + 1 < n; ++q) {
        const double r = std::abs((walk.at(q) - plane.getPoint()).dot(plane.getNormal()));
        if (!contact && (r >= s.depth - s.probe - s.tolerance))
            contact = q;
        if (r >= s.depth - s.tolerance || (contact && _distance(walk.at(q), walk.at(*contact)) >= s.probe)) {
            far = q;
            break;
        }
        if (r > 2.0 * s.probe + s.depth)
            break;
        if (walk.step(q) > s.maxStep || gapAlongChordAfter(walk, q) ||
            unseenWall(walk, reference, q, s, noise)) {
            far = q;
            gap = true;
            break;
        }
    }
    if (contact && far) {
        bool sharp = false;
        try {
            const _GeoLine<double> turn = fitBetween(walk, *contact, *far);
            double angle = turn.getDirection().angle(reference.getDirection());
            angle = std::min(angle, std::numbers::pi - angle);
            sharp = std::abs(std::numbers::pi / 2 - angle) < s.angleLimit;
        } catch (const EFeatLineFitInsufficientData&) {
        }
        if (sharp) {
            const Outcome ending = endOfTurn(walk, reference, anchor, end, *far, s, vertex);
            if (ending != Outcome::none)
                return ending;
            // The point between contact and far point, both included, nearest to their midpoint: the
            // first in line order of equally near ones.
            const _GeoPoint<double> middle = _midPoint(walk.at(*contact), walk.at(*far));
            const std::size_t first = std::min(walk.inLine(*contact), walk.inLine(*far));
            const std::size_t last = std::max(walk.inLine(*contact), walk.inLine(*far));
            double nearest = 1e10;
            for (std::size_t i = first; i <= last; ++i) {
                const _GeoPoint<double> p = walk.copy->points[i]->getPoint();
                if (_distance(p, middle) < nearest) {
                    nearest = _distance(p, middle);
                    vertex = p;
                }
            }
            return Outcome::vertex;
        }
    }
    if (gap) {
        vertex = borderBeyond(walk, *far, anchor, end, reference);
        return Outcome::vertex;
    }
    return Outcome::none;
}

} // namespace

FloorReadings& referenceFloorReadings() {
    static FloorReadings readings;
    return readings;
}

_GeoPoint<double> referenceFindVertexPoint(const _ScanLine<double>& line, double probeOffset,
                                           double segmentLength, double depth, double maxStep,
                                           double tolerance, int level, bool fromEnd,
                                           _GeoLine<double>& referenceLine) {
    if (line.points.size() < 3)
        throw EFeatInsufficientData("Unable to find vertex point in line; number of points < 3");
    const std::size_t count = line.points.size();
    std::vector<_GeoPoint<double>> walkingOrder;
    for (std::size_t w = 0; w < count; ++w)
        walkingOrder.push_back(line.points[fromEnd ? count - 1 - w : w]->getPoint());
    const std::vector<bool> stray = straySamples(walkingOrder, maxStep);
    Walk walk{_newEmptyScanLine(), fromEnd, level, std::nullopt};
    for (std::size_t i = 0; i < count; ++i) {
        if (stray[fromEnd ? count - 1 - i : i])
            continue;
        const _FeatScanPoint<double>& point = _fitPoint(line.points[i]);
        _appendFitPoint(*walk.copy, _newFitPointCopy(point, level, point.residual));
    }
    walk.chordGap = gapAlongChord(walk);
    // Then a single sample with a gap step into it or out of it, but none over it, leaves the copy.
    std::vector<bool> gapSpike(walk.size(), false);
    for (std::size_t w = 1; w + 1 < walk.size(); ++w)
        gapSpike[w] = (gapStepBetween(walk, w - 1, w, maxStep) || gapStepBetween(walk, w, w + 1, maxStep)) &&
                      !gapStepBetween(walk, w - 1, w + 1, maxStep);
    Walk kept{_newEmptyScanLine(), fromEnd, level, std::nullopt};
    const std::size_t copied = walk.size();
    for (std::size_t i = 0; i < copied; ++i) {
        if (gapSpike[fromEnd ? copied - 1 - i : i])
            continue;
        const _FeatScanPoint<double>& point = _fitPoint(walk.copy->points[i]);
        _appendFitPoint(*kept.copy, _newFitPointCopy(point, level, point.residual));
    }
    kept.chordGap = gapAlongChord(kept);
    walk = std::move(kept);
    const FeatAlgorithmParameters& parameters = *FeatAlgorithmParameters::instance();
    const Settings s{
        std::min(std::max(probeOffset, 6.0 * tolerance), parameters.getGapFlushMaxVertexProbingDistance()),
        segmentLength,
        depth,
        maxStep,
        tolerance,
        std::numbers::pi / 2 - parameters.getGapFlushMinVertexAngle()};
    const std::size_t n = walk.size();
    Outcome outcome = Outcome::none;
    _GeoPoint<double> vertex;
    try {
        std::size_t from = 1;
        for (std::size_t anchor = 1; anchor + 1 < n && outcome == Outcome::none; ++anchor) {
            // The segment end: from where the last search stopped, the first point at least twice the
            // segment length less the tolerance away from the anchor.
            std::size_t end = std::max(from, anchor + 1);
            while (end < n && _distance(walk.at(anchor), walk.at(end)) < 2.0 * segmentLength - tolerance)
                ++end;
            from = end;
            if (end < n)
                outcome = tryAnchor(walk, anchor, end, s, referenceLine, vertex);
        }
    } catch (const ERVException&) {
        throw EFeatInsufficientData("Unable to find vertex point; contact point not found.");
    }
    if (outcome != Outcome::vertex)
        throw EFeatInsufficientData("Unable to find vertex point; insufficient data");
    return vertex;
}

} // namespace ZELM::testing
