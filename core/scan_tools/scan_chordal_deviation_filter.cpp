#include "core/scan_tools/scan_chordal_deviation_filter.h"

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

bool ScanChordalDeviationFilter::chordHolds(const std::vector<MathVector>& points, std::size_t start,
                                            std::size_t end) const {
    const double limitSquared = deviationLimit_ * deviationLimit_;
    for (std::size_t i = start + 1; i < end; ++i) {
        if (!(squaredDistanceFromSegment(points[i], points[start], points[end]) <= limitSquared)) {
            return false;
        }
    }
    return true;
}

std::size_t ScanChordalDeviationFilter::nextKept(const std::vector<MathVector>& points,
                                                 std::size_t start) const {
    const double spanSquared = maxSpan_ * maxSpan_;
    std::size_t kept = start + 1;
    for (std::size_t end = start + 2; end < points.size(); ++end) {
        const MathVector span = points[end] - points[start];
        if (!(span.dot(span) <= spanSquared) || !chordHolds(points, start, end)) {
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
    std::vector<_ScanPoint<double>*>& points = line.points;
    std::size_t written = 1;
    std::size_t start = 0;
    while (start + 1 < count) {
        const std::size_t kept = nextKept(original, start);
        for (std::size_t dropped = start + 1; dropped < kept; ++dropped) {
            delete points[dropped];
        }
        points[written++] = points[kept];
        start = kept;
    }
    points.resize(written);
}

} // namespace ZELM
