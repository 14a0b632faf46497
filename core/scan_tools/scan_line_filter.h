#pragma once

#include <vector>

#include "core/math_vector.h"
#include "core/scan_line.h"
#include "core/scan_set.h"

namespace ZELM {

// A filter that works on one scan line at a time, in place.
class ScanLineFilter {
public:
    virtual ~ScanLineFilter() = default;

    // Filters every scan line of every surface of the set; failures are ERVExceptions.
    void applyFilter(_ScanSet<double>& scanSet) const;

protected:
    ScanLineFilter() = default;

    // `original` holds the line's positions before filtering, so a filter never feeds on its own output;
    // it is scratch space the caller reuses from line to line.
    virtual void filterLine(_ScanLine<double>& line, std::vector<MathVector>& original) const = 0;
};

} // namespace ZELM
