#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "core/geo_line.h"
#include "core/scan_line.h"

namespace ZELM::test {

// The straightest window found the plain way: every window fitted in full and counted over the whole
// stretch. The same contract as _findStraightestWindow; each window's start and count are appended to
// `counts`.
bool referenceFindStraightestWindow(const _ScanLine<double>& line, std::size_t a, std::size_t b,
                                    std::size_t z, int minLevel, double tolerance, _GeoLine<double>& best,
                                    std::vector<std::pair<std::size_t, int>>& counts);

} // namespace ZELM::test
