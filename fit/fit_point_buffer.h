#pragma once

#include <cstddef>
#include <vector>

#include "core/scan_set.h"
#include "fit/feat_scan_point.h"

namespace ZELM {

// Flat copy of the fit points of a scan set: coordinates, residuals and levels side by side, so that
// repeated passes of an iterative fit stream through arrays instead of chasing point objects. The
// residuals and levels are written back to the points by writeBack. Buffers keep their capacity
// between fills, so a fit that is called again does not touch fresh memory.
class FitPointBuffer {
public:
    // Copies every fit point of the set, in scan-model order.
    void fill(const _ScanSet<double>& set);
    // Stores the buffered residuals and levels into the points they came from.
    void writeBack() const noexcept;

    std::size_t size() const { return points_.size(); }

    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> z;
    std::vector<float> residual;
    std::vector<int> level;

private:
    void append(_FeatScanPoint<double>* point);

    std::vector<_FeatScanPoint<double>*> points_;
};

} // namespace ZELM
