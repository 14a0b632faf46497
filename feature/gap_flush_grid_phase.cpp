// A vertex point stands half a point spacing beyond the panel's last sample before the gap; the border
// crosses its scan line somewhere between that sample and the next. Where the lines' samples keep in step
// with the border (lines within a few tenths of a degree of square to it, or at an angle where the
// crossings move by nearly whole spacings from line to line), every vertex point stands off it by about
// the same share of a spacing, changing slowly along it: a border line through them then turns by up to
// a spacing over its length, and nothing in the points tells which way. The directions that keep every
// vertex point within half a spacing of its border are all the points allow; and the border's place across
// the joint is open over the phases (offsets modulo the spacing) that no vertex point takes.
#include "feature/gap_flush_grid_phase.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace ZELM {

namespace {

// Slopes searched: beyond 3 degrees a border is not in step with the lines.
constexpr double kSlopeLimit = 0.05;
constexpr int kSearchSteps = 60;

using AcrossPoints = std::vector<std::pair<double, double>>; // along the joint, across it

// How far across the joint the points spread about lines of the slope.
double spreadAt(const AcrossPoints& points, double slope) {
    double low = INFINITY;
    double high = -INFINITY;
    for (const auto& [t, s] : points) {
        const double d = s - slope * t;
        low = std::min(low, d);
        high = std::max(high, d);
    }
    return high - low;
}

// The slope of least spread (the spread is convex in the slope).
double leastSpreadSlope(const AcrossPoints& points) {
    double low = -kSlopeLimit;
    double high = kSlopeLimit;
    for (int k = 0; k < kSearchSteps; ++k) {
        const double a = low + (high - low) / 3.0;
        const double b = high - (high - low) / 3.0;
        if (spreadAt(points, a) <= spreadAt(points, b))
            high = b;
        else
            low = a;
    }
    return (low + high) / 2.0;
}

// The last slope from `inside` towards `outside` whose spread stays within the width.
double edgeOfBand(const AcrossPoints& points, double inside, double outside, double width) {
    for (int k = 0; k < kSearchSteps; ++k) {
        const double middle = (inside + outside) / 2.0;
        (spreadAt(points, middle) <= width ? inside : outside) = middle;
    }
    return inside;
}

AcrossPoints acrossPoints(const _JointBorder& border, const MathVector& along, const MathVector& across) {
    AcrossPoints points;
    points.reserve(border.points.size());
    for (const MathVector& p : border.points)
        points.emplace_back(p.dot(along), p.dot(across));
    return points;
}

} // namespace

std::optional<_PhaseDirections> _phaseDirections(const _JointBorder& first, const _JointBorder& second,
                                                 const MathVector& along, const MathVector& across,
                                                 double halfStep) {
    _PhaseDirections directions{-kSlopeLimit, kSlopeLimit};
    for (const _JointBorder* border : {&first, &second}) {
        const AcrossPoints points = acrossPoints(*border, along, across);
        if (points.size() < 2)
            return std::nullopt;
        const double best = leastSpreadSlope(points);
        const double width = std::max(2.0 * halfStep, spreadAt(points, best));
        directions.low = std::max(directions.low, edgeOfBand(points, best, best - kSlopeLimit, width));
        directions.high = std::min(directions.high, edgeOfBand(points, best, best + kSlopeLimit, width));
    }
    if (!(directions.low <= directions.high))
        return std::nullopt;
    return directions;
}

double _phaseOffsetHalfRange(const _JointBorder& border, const MathVector& along, const MathVector& across,
                             double halfStep) {
    const AcrossPoints points = acrossPoints(border, along, across);
    const double period = 2.0 * halfStep;
    if (points.size() < 2 || !(period > 0.0))
        return halfStep;
    const double slope = leastSpreadSlope(points);
    std::vector<double> phases;
    phases.reserve(points.size());
    for (const auto& [t, s] : points) {
        const double phase = std::fmod(s - slope * t, period);
        phases.push_back(phase < 0.0 ? phase + period : phase);
    }
    std::sort(phases.begin(), phases.end());
    double widest = phases.front() + period - phases.back();
    for (std::size_t i = 1; i < phases.size(); ++i)
        widest = std::max(widest, phases[i] - phases[i - 1]);
    return widest / 2.0;
}

} // namespace ZELM
