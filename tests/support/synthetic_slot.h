#pragma once

#include <memory>

#include "core/math_matrix.h"
#include "core/math_vector.h"
#include "core/scan_set.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM::testing_support {

// Plate in the plane z = 0, a square of half width halfWidth about the origin, with a slot centred at
// the origin whose long axis is turned by angleDegrees from the scan lines (x) about z: an obround
// (straight sides joined by half circles of radius width / 2) or a rectangle. length is the overall
// length, end to end.
struct PlateWithSlot {
    double halfWidth = 20000.0;
    double length = 16000.0;
    double width = 6000.0;
    double angleDegrees = 30.0;
    bool roundEnds = true;
};

std::unique_ptr<_ScanSet<double>> scanPlateWithSlot(const PlateWithSlot& shape, const ScanOptions& options);

// The slot's long axis in scan coordinates (a unit vector) after the pose.
MathVector slotDirection(const PlateWithSlot& shape, const MathMatrix& pose);

} // namespace ZELM::testing_support
