#pragma once

#include <cstddef>

#include "core/geo_line.h"
#include "core/scan_line.h"

namespace ZELM::test {

// The straightest window found the plain way: every window fitted in full and counted over the whole
// stretch. The same contract as _findStraightestWindow.
bool referenceFindStraightestWindow(const _ScanLine<double>& line, std::size_t a, std::size_t b,
                                    std::size_t z, int minLevel, double tolerance, _GeoLine<double>& best);

} // namespace ZELM::test
