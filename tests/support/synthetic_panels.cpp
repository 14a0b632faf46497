/*
 * Height fields for the panels, plate and bump parts, each handed with its half width to
 * scanHeightField. The returned lambdas capture the shape by value, so they can be kept after the
 * caller's struct is gone. panelsHeight uses a plain step field unless a border radius or a tilt
 * is set.
 */
#include "tests/support/synthetic_panels.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace ZELM::testing_support {

namespace {

// How far a border rounded with radius r has dropped at a distance w (0 to r) inside its wall.
double roundedDrop(double r, double w) {
    // Drop below the top at w in from the wall: r - sqrt(r^2 - (r - w)^2), where max keeps
    // rounding from making the root negative. For r = 1000, w = 900 gives about 5, and w = 0 gives
    // the full drop r.
    return r - std::sqrt(std::max(0.0, r * r - (r - w) * (r - w)));
}

} // namespace

HeightField panelsHeight(const PanelsWithGap& shape) {
    if (shape.borderRadius > 0.0 || shape.panel2TiltDegrees != 0.0) {
        const double slope2 = std::tan(shape.panel2TiltDegrees * std::numbers::pi / 180.0);
        return [shape, slope2](double x, double) -> std::optional<double> {
            const double r = shape.borderRadius;
            if (x <= -shape.gap / 2) {
                // w runs from 0 where the rounding starts, r before the border, to r at the
                // border. Passing r - w turns it into the distance from the wall, so the drop
                // reaches r at x = -gap / 2.
                const double w = x + shape.gap / 2 + r; // > 0 on the rounding
                return w > 0.0 ? -roundedDrop(r, r - w) : 0.0;
            }
            if (x >= shape.gap / 2) {
                const double w = shape.gap / 2 + r - x;
                // Panel 2 rises slope2 per unit x beyond its border line, and any rounding is
                // taken off that sloped height.
                const double panel = shape.flush + (x - shape.gap / 2) * slope2;
                return w > 0.0 ? panel - roundedDrop(r, r - w) : panel;
            }
            // The floor lies floorDepth below the lower panel, whichever side that is.
            if (shape.floorDepth > 0.0)
                return std::min(0.0, shape.flush) - shape.floorDepth;
            return std::nullopt;
        };
    }
    return [shape](double x, double) -> std::optional<double> {
        if (x <= -shape.gap / 2)
            return 0.0;
        if (x >= shape.gap / 2)
            return shape.flush;
        if (shape.floorDepth > 0.0)
            return std::min(0.0, shape.flush) - shape.floorDepth;
        return std::nullopt;
    };
}

HeightField bumpHeight(const Bump& shape) {
    return [shape](double x, double y) -> std::optional<double> {
        const double r = std::hypot(x - shape.centreX, y);
        if (r >= shape.radius)
            return 0.0;
        // cos^2 falls from 1 at the centre to 0 at the radius with zero slope there, so the bump
        // meets the plate smoothly. For example, r = radius / 2 gives half the height.
        const double c = std::cos(std::numbers::pi * r / (2.0 * shape.radius));
        return shape.height * c * c;
    };
}

std::unique_ptr<_ScanSet<double>> scanPanelsWithGap(const PanelsWithGap& shape, const ScanOptions& options) {
    return scanHeightField(shape.halfWidth, panelsHeight(shape), options);
}

std::unique_ptr<_ScanSet<double>> scanPlate(const Plate& shape, const ScanOptions& options) {
    return scanHeightField(
        shape.halfWidth, [](double, double) -> std::optional<double> { return 0.0; }, options);
}

std::unique_ptr<_ScanSet<double>> scanBump(const Bump& shape, const ScanOptions& options) {
    return scanHeightField(shape.halfWidth, bumpHeight(shape), options);
}

} // namespace ZELM::testing_support
