#pragma once

#include <cstddef>

#include "core/scan_line.h"
#include "core/scan_point.h"
#include "core/scan_set.h"

namespace ZELM {

// Some points of a scan, in the order they were added, as a scan set of one line that does not own
// them. Where a walk has set every point outside a region below a fit's level, the fit on the region
// walks the view and reads only the region's points instead of the whole scan, with the same result.
//
// A view that ends leaves its room for the thread's next views (a few, up to a bound): the room of a
// view over millions of points would otherwise go back to the system and come back as fresh pages at
// every extraction, whose faults and zeroing cost more than the walks over them.
class _FitPointView {
public:
    _FitPointView();
    _FitPointView(const _FitPointView&) = delete;
    _FitPointView& operator=(const _FitPointView&) = delete;
    ~_FitPointView(); // the scan owns the points

    void clear() { line_->points.clear(); }
    void add(_ScanPoint<double>* point) { line_->points.push_back(point); }
    void reserve(std::size_t points) { line_->points.reserve(points); }
    const _ScanSet<double>& set() const { return set_; }
    _ScanSet<double>& set() { return set_; }

private:
    _ScanSet<double> set_{0};
    _ScanLine<double>* line_ = nullptr;
};

} // namespace ZELM
