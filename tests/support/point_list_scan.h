#pragma once

#include <memory>
#include <vector>

#include "core/math_vector.h"
#include "core/scan_set.h"

namespace ZELM::testing_support {

// One surface of one frame whose scan line holds exactly the given points (none: a frame without line).
std::unique_ptr<_ScanSet<double>> scanOneLine(const std::vector<MathVector>& points);

// One more frame whose scan line holds the given points: at the end of the set's first surface, or in a
// surface of its own after the others.
void appendOneLine(_ScanSet<double>& set, const std::vector<MathVector>& points, bool ownSurface);

} // namespace ZELM::testing_support
