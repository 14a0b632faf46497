#pragma once

#include <memory>

#include "tests/support/synthetic_scan.h"

namespace ZELM::testing_support {

// Plate in the plane z = 0, a square of half width halfWidth about the origin, with a regular hexagonal
// opening at the origin whose sides lie at the apothem from the centre; at turn 0 two sides run along
// the scan lines (x).
struct PlateWithHexHole {
    double halfWidth = 20000.0;
    double apothem = 5000.0;
    double turnDegrees = 0.0;
};

std::unique_ptr<_ScanSet<double>> scanPlateWithHexHole(const PlateWithHexHole& shape, const ScanOptions& options);

} // namespace ZELM::testing_support
