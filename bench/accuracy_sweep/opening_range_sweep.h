#pragma once

#include <vector>

#include "bench/accuracy_sweep/accuracy_sweep.h"

namespace ZELM::accuracy_sweep {

// Openings and the cylinder over the scanner's whole working range, each with its yardstick.
std::vector<KindSweep> openingRangeSweeps();
// The cylinder sweep's grid with a radius of 3 mm.
KindSweep smallCylinderSweep();

} // namespace ZELM::accuracy_sweep
