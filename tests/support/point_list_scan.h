#pragma once

#include <memory>
#include <vector>

#include "core/math_vector.h"
#include "core/scan_set.h"

namespace ZELM::testing_support {

// One surface of one frame whose scan line holds exactly the given points (none: a frame without line).
std::unique_ptr<_ScanSet<double>> scanOneLine(const std::vector<MathVector>& points);

} // namespace ZELM::testing_support
