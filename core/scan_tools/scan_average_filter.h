#pragma once

#include <vector>

#include "core/scan_tools/scan_line_filter.h"

namespace ZELM {

// Weighted moving average along each scan line. Table position k weighs the neighbour at offset
// k - neighborSize / 2 (rounded down); neighbours farther than the proximity limit from the point
// drop out, so gaps in a line are not bridged. Every point averages original positions only.
class ScanAverageFilter : public ScanLineFilter {
public:
    static double _defaultProximityLimit; // micrometres

    // Throws EScanException for a size below 1 or a limit that is negative or NaN. The table starts
    // as a Gaussian with sigma = neighborSize / 4 neighbours.
    ScanAverageFilter(long neighborSize, double proximityLimit);

    long neighborSize() const { return static_cast<long>(weights.size()); }
    double proximityLimit() const { return proximityLimit_; }

    // neighborSize weights, position 0 first; callers may overwrite them before filtering. A point whose
    // neighbours' weights sum to 0 stays where it is.
    std::vector<int> weights;

protected:
    void filterLine(_ScanLine<double>& line, std::vector<MathVector>& original) const override;

private:
    double proximityLimit_;
};

} // namespace ZELM
