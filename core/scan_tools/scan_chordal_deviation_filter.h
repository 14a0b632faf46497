#pragma once

#include <vector>

#include "core/scan_tools/scan_line_filter.h"

namespace ZELM {

// Thins each scan line to the points a polyline needs: from a kept point the chord is extended while
// its end lies within the maximum span and no point between lies farther than the deviation limit from
// it; the last end that passed is kept and becomes the next start. Both ends of a line are kept, and
// every step advances by at least one point.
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
    // The farthest index after `start` that may end the next chord.
    std::size_t nextKept(const std::vector<MathVector>& points, std::size_t start) const;
    bool chordHolds(const std::vector<MathVector>& points, std::size_t start, std::size_t end) const;

    double deviationLimit_;
    double maxSpan_;
};

} // namespace ZELM
