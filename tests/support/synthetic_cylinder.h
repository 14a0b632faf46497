#pragma once

#include <memory>

#include "core/math_vector.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM::testing_support {

// Cylinder lying in the scanned plane with its axis through the origin at z = 0, turned from the scan
// lines (x) by angleToLinesDegrees, so every line that reaches it crosses it; optionally over a plate
// 30 mm below the axis. Below 180, coverageDegrees keeps only the arc of that angle about the top.
// A line scanner sees at most about half a cylinder from one place: with views above 1, that many
// scanners placed about the axis each see an equal share of coverageDegrees (which may then reach 360),
// side by side, each its own surface of the set; the first keeps the options' seed, the others add
// their number to it. Only a single view draws the plate.
struct CylinderAcrossLines {
    double radius = 8000.0;
    double angleToLinesDegrees = 90.0;
    double halfWidth = 20000.0;
    bool plateBelow = false;
    double coverageDegrees = 180.0;
    int views = 1;
};

inline constexpr double kPlateBelowAxis = 30000.0;

// The axis direction in part coordinates.
MathVector cylinderAxisDirection(const CylinderAcrossLines& shape);

std::unique_ptr<_ScanSet<double>> scanCylinder(const CylinderAcrossLines& shape, const ScanOptions& options);

} // namespace ZELM::testing_support
