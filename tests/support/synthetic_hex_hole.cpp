/*
 * Builds a plate with a hexagonal opening as a height field, which scanHeightField samples along
 * the scan lines. A point is in the opening only if it lies inside all six side lines; anywhere
 * else it is plate at z = 0.
 */
#include "tests/support/synthetic_hex_hole.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "tests/support/height_field_scan.h"

namespace ZELM::testing_support {

std::unique_ptr<_ScanSet<double>> scanPlateWithHexHole(const PlateWithHexHole& shape,
                                                       const ScanOptions& options) {
    // The side normals, 60 degrees apart; the first points along y at turn 0.
    MathVector normals[6];
    for (int k = 0; k < 6; ++k) {
        // Adding 90 degrees makes side 0's normal point along y at turn 0, so that side runs along
        // the scan lines. For example, turn 0 and k = 1 give a normal at 150 degrees.
        const double angle = (shape.turnDegrees + 90.0 + 60.0 * k) * std::numbers::pi / 180.0;
        normals[k] = MathVector(std::cos(angle), std::sin(angle), 0.0);
    }
    const auto height = [&](double x, double y) -> std::optional<double> {
        // A point at or beyond any one side line lies on the plate. Only points inside all six
        // return no height, so the scanner records nothing there.
        for (const MathVector& n : normals)
            if (n.x * x + n.y * y >= shape.apothem)
                return 0.0;
        return std::nullopt;
    };
    return scanHeightField(shape.halfWidth, height, options);
}

} // namespace ZELM::testing_support
