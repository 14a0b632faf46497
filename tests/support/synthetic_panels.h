#pragma once

#include <memory>

#include "core/scan_set.h"
#include "tests/support/height_field_scan.h"
#include "tests/support/synthetic_scan.h"

namespace ZELM::testing_support {

// Two flat panels meeting along the y axis, seen from +z over the square of half width halfWidth:
// panel 1 (x <= -gap / 2) at z = 0, panel 2 (x >= gap / 2) at z = flush. Between them the scanner sees
// nothing, or, with a floor depth, a floor that far below the lower panel. Panel edges on grid points
// make the gap between the last points of each panel the gap itself.
// A border radius rounds both borders down into the gap: each panel turns down on a quarter circle of
// that radius whose vertical tangent is the border (x = -+gap / 2), so the gap stays the distance between
// the borders' walls. A tilt of panel 2 turns it about its border line (x = gap / 2, z = flush), its
// far side rising for positive angles.
struct PanelsWithGap {
    double halfWidth = 12500.0;
    double gap = 3000.0;
    double flush = 0.0;
    double floorDepth = 0.0; // 0: no floor
    double borderRadius = 0.0;
    double panel2TiltDegrees = 0.0;
};

// A flat plate z = 0 over the square of half width halfWidth.
struct Plate {
    double halfWidth = 10000.0;
};

// A smooth bump on a flat plate: z = height * cos^2(pi r / (2 radius)) within radius of its centre
// (centreX, 0), 0 beyond; its apex lies the height above the centre.
struct Bump {
    double halfWidth = 10000.0;
    double height = 2000.0;
    double radius = 6000.0;
    double centreX = 0.0;
};

HeightField panelsHeight(const PanelsWithGap& shape);
HeightField bumpHeight(const Bump& shape);

std::unique_ptr<_ScanSet<double>> scanPanelsWithGap(const PanelsWithGap& shape, const ScanOptions& options);
std::unique_ptr<_ScanSet<double>> scanPlate(const Plate& shape, const ScanOptions& options);
std::unique_ptr<_ScanSet<double>> scanBump(const Bump& shape, const ScanOptions& options);

} // namespace ZELM::testing_support
