#include "core/scan_tools/scan_chordal_deviation_filter.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "errors/rv_exception.h"

namespace ZELM {

double ScanChordalDeviationFilter::_defaultMaxSpan = 5000.0;

namespace {

double checkedLength(double value, const char* message) {
    if (!(value >= 0.0)) {
        throw EScanException(message);
    }
    return value;
}

// Squared distance of p from the segment a-b (from a when the two ends coincide).
double squaredDistanceFromSegment(const MathVector& p, const MathVector& a, const MathVector& b) {
    const MathVector chord = b - a;
    const MathVector offset = p - a;
    const double chordSquared = chord.dot(chord);
    double t = chordSquared > 0.0 ? offset.dot(chord) / chordSquared : 0.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const MathVector away = offset - chord * t;
    return away.dot(away);
}

} // namespace

ScanChordalDeviationFilter::ScanChordalDeviationFilter(double deviationLimit, double maxSpan)
    : deviationLimit_(checkedLength(deviationLimit,
                                    "Chordal-deviation filter: the deviation limit must not be negative")),
      maxSpan_(checkedLength(maxSpan, "Chordal-deviation filter: the maximum span must not be negative")) {}

// Runs of 2^level points starting at multiples of 2^level, each with the largest distance of its
// points from the segment between its first and last point. Since the distance from a segment is
// convex, every point of a run lies within that radius plus the larger end distance of any chord, so
// a run well inside the limit needs no point-by-point test.
class ScanChordalDeviationFilter::Capsules {
public:
    Capsules(const std::vector<MathVector>& points, double deviationLimit)
        : points_(points), limitSquared_(deviationLimit * deviationLimit),
          // Runs closer to the limit than rounding could matter are tested point by point.
          sureLimit_(deviationLimit - kRoundingMargin - 1e-9 * deviationLimit) {
        const std::size_t count = points.size();
        levelStarts_.push_back(0);
        for (std::size_t width = 2; width / 2 < count; width *= 2) {
            for (std::size_t lo = 0; lo < count; lo += width) {
                const std::size_t hi = std::min(lo + width, count) - 1;
                double radius = 0.0;
                for (std::size_t i = lo + 1; i < hi; ++i) {
                    radius = std::max(radius, squaredDistanceFromSegment(points[i], points[lo], points[hi]));
                }
                radii_.push_back(std::sqrt(radius));
            }
            levelStarts_.push_back(radii_.size());
        }
    }

    const std::vector<MathVector>& points() const { return points_; }

    // Whether every point strictly between start and end lies within the limit of the chord.
    bool chordHolds(std::size_t start, std::size_t end) const {
        std::size_t i = start + 1;
        while (i < end) {
            std::size_t level = 0;
            while (level + 1 < levelStarts_.size() && i % (std::size_t{2} << level) == 0 &&
                   i + (std::size_t{2} << level) <= end) {
                ++level;
            }
            if (!runHolds(level, i >> level, points_[start], points_[end])) {
                return false;
            }
            i += std::size_t{1} << level;
        }
        return true;
    }

private:
    static constexpr double kRoundingMargin = 1e-4; // micrometres

    bool pointHolds(std::size_t i, const MathVector& a, const MathVector& b) const {
        return squaredDistanceFromSegment(points_[i], a, b) <= limitSquared_;
    }

    bool runHolds(std::size_t level, std::size_t index, const MathVector& a, const MathVector& b) const {
        const std::size_t lo = index << level;
        if (level == 0) {
            return pointHolds(lo, a, b);
        }
        const std::size_t hi = std::min(lo + (std::size_t{1} << level), points_.size()) - 1;
        const double ends = std::sqrt(std::max(squaredDistanceFromSegment(points_[lo], a, b),
                                               squaredDistanceFromSegment(points_[hi], a, b)));
        // NaN never passes here, so such runs are tested point by point.
        if (ends + radii_[levelStarts_[level - 1] + index] <= sureLimit_) {
            return true;
        }
        return runHolds(level - 1, 2 * index, a, b) && runHolds(level - 1, 2 * index + 1, a, b);
    }

    const std::vector<MathVector>& points_;
    double limitSquared_;
    double sureLimit_;
    // Radii of the runs of 2, 4, 8, ... points; the runs of width 2^level start at levelStarts_[level - 1].
    std::vector<double> radii_;
    std::vector<std::size_t> levelStarts_;
};

std::size_t ScanChordalDeviationFilter::nextKept(const Capsules& capsules, std::size_t start) const {
    const std::vector<MathVector>& points = capsules.points();
    const double spanSquared = maxSpan_ * maxSpan_;
    std::size_t kept = start + 1;
    for (std::size_t end = start + 2; end < points.size(); ++end) {
        const MathVector span = points[end] - points[start];
        if (!(span.dot(span) <= spanSquared) || !capsules.chordHolds(start, end)) {
            break;
        }
        kept = end;
    }
    return kept;
}

void ScanChordalDeviationFilter::filterLine(_ScanLine<double>& line,
                                            std::vector<MathVector>& original) const {
    const std::size_t count = original.size();
    if (count < 3) {
        return;
    }
    const Capsules capsules(original, deviationLimit_);
    std::vector<_ScanPoint<double>*>& points = line.points;
    std::size_t written = 1;
    std::size_t start = 0;
    while (start + 1 < count) {
        const std::size_t kept = nextKept(capsules, start);
        for (std::size_t dropped = start + 1; dropped < kept; ++dropped) {
            delete points[dropped];
        }
        points[written++] = points[kept];
        start = kept;
    }
    points.resize(written);
}

} // namespace ZELM
