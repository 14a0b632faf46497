#pragma once

#include <vector>

#include "core/geo_line.h"
#include "core/geo_point.h"
#include "core/scan_line.h"

namespace ZELM {

// An edge point not set apart as isolated: its foot on the surface plane and its height above it.
struct _EdgeCandidate {
    _GeoPoint<double> foot;
    double height;
};

// The edge line grown from the segment search's line over the edge points near it.
class _EdgeLineGrowth {
public:
    // The segment search takes points within three line-fit thresholds of its line; the edge line grows
    // over the edge points within the same limit in at most this many passes.
    static constexpr double kSegmentLimitFactor = 3.0;
    static constexpr int kMaxGrowthPasses = 10;

    // `selectedLevel`: the level the line's fit points are given and fitted at.
    _EdgeLineGrowth(double lineThreshold, int selectedLevel)
        : lineThreshold_(lineThreshold), selectedLevel_(selectedLevel) {}

    // Grows `line` (the segment's on entry) and moves the segment ends `start` and `end` with it;
    // returns which candidates the line took.
    std::vector<bool> grow(const std::vector<_EdgeCandidate>& candidates, _GeoLine<double>& line,
                           _GeoPoint<double>& start, _GeoPoint<double>& end);

private:
    bool fitEdgeLine(const _ScanLine<double>& points, _GeoLine<double>& line) const;
    void leaveOutStrays(const std::vector<_EdgeCandidate>& candidates, std::vector<bool>& taken,
                        _GeoLine<double>& line, _GeoPoint<double>& start, _GeoPoint<double>& end);

    const double lineThreshold_;
    const int selectedLevel_;
    std::vector<double> distances_;
};

} // namespace ZELM
