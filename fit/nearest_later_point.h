#pragma once

#include <cstddef>
#include <vector>

#include "core/scan_point.h"

namespace ZELM {

// For a point of a line, the nearest of the points after it, ties going to the earliest: what a walk
// over every later point finds, at the cost of a few runs. The points are split into runs of consecutive
// points, each bounded by a box, in a binary tree; a run whose box lies farther than the nearest point
// found so far is passed over whole. Distances are those of the walk, so the answer is the walk's.
class NearestLaterPoint {
public:
    explicit NearestLaterPoint(const std::vector<_ScanPoint<double>*>& points);

    // The index j > i of the nearest point to points[i]; i + 1 unless a later point is strictly nearer.
    // Requires i + 1 < the number of points.
    std::size_t find(std::size_t i) const;

private:
    struct Box {
        double lo[3];
        double hi[3];
    };

    void scanRun(const MathVector& p, std::size_t begin, std::size_t end, double& nearest,
                 std::size_t& index) const;
    void search(const MathVector& p, std::size_t node, double& nearest, std::size_t& index) const;

    const std::vector<_ScanPoint<double>*>& points_;
    std::size_t leaves_ = 1; // a power of two; node 1 is the root, leaf b is node leaves_ + b
    std::vector<Box> boxes_;
};

} // namespace ZELM
