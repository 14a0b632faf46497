#pragma once

#include <vector>

#include "core/scan_tools/scan_line_filter.h"

namespace ZELM {

// Thins each scan line to the points a polyline needs: from a kept point the chord is extended while
// its end lies within the maximum span and no point between lies farther than the deviation limit from
// it; the last end that passed is kept and becomes the next start. Both ends of a line are kept, and
// every step advances by at least one point. A chord is tested against bounds of whole runs of points
// first, so the cost grows with the log of the span rather than with its square; the points kept are
// those of testing every point.
class ScanChordalDeviationFilter : public ScanLineFilter {
public:
    static double _defaultMaxSpan; // micrometres

    // Throws EScanException for a negative or NaN limit or span.
    ScanChordalDeviationFilter(double deviationLimit, double maxSpan);

    double deviationLimit() const { return deviationLimit_; }
    double maxSpan() const { return maxSpan_; }

protected:
    void filterLine(_ScanLine<double>& line, std::vector<MathVector>& original) const override;

private:
    class Capsules;

    // The farthest index after `start` that may end the next chord.
    std::size_t nextKept(const Capsules& capsules, std::size_t start) const;

    double deviationLimit_;
    double maxSpan_;
};

} // namespace ZELM
