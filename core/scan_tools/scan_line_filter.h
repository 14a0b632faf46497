#pragma once

#include <functional>
#include <vector>

#include "core/math_vector.h"
#include "core/scan_line.h"
#include "core/scan_set.h"

namespace ZELM {

// A filter that works on one scan line at a time, in place.
class ScanLineFilter {
public:
    virtual ~ScanLineFilter() = default;

    // Called after each scan line with the share of the set's points done (0..1); it may throw to stop
    // the filtering, leaving the lines done so far filtered.
    using Progress = std::function<void(double)>;

    // Filters every scan line of every surface of the set; failures are ERVExceptions.
    void applyFilter(_ScanSet<double>& scanSet) const;
    void applyFilter(_ScanSet<double>& scanSet, const Progress& progress) const;

protected:
    ScanLineFilter() = default;

    // `original` holds the line's positions before filtering, so a filter never feeds on its own output;
    // it is scratch space the caller reuses from line to line.
    virtual void filterLine(_ScanLine<double>& line, std::vector<MathVector>& original) const = 0;
};

} // namespace ZELM
