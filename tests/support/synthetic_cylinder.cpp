#include "tests/support/synthetic_cylinder.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "tests/support/height_field_scan.h"

namespace ZELM::testing_support {

MathVector cylinderAxisDirection(const CylinderAcrossLines& shape) {
    const double angle = shape.angleToLinesDegrees * std::numbers::pi / 180.0;
    return MathVector(std::cos(angle), std::sin(angle), 0.0);
}

std::unique_ptr<_ScanSet<double>> scanCylinder(const CylinderAcrossLines& shape, const ScanOptions& options) {
    const MathVector axis = cylinderAxisDirection(shape);
    const double reach = shape.coverageDegrees < 180.0
                             ? shape.radius * std::sin(shape.coverageDegrees * std::numbers::pi / 360.0)
                             : shape.radius;
    const auto height = [&](double x, double y) -> std::optional<double> {
        const double d = -axis.y * x + axis.x * y; // distance from the axis in the scanned plane
        if (std::abs(d) < reach)
            return std::sqrt(shape.radius * shape.radius - d * d);
        if (shape.plateBelow)
            return -kPlateBelowAxis;
        return std::nullopt;
    };
    return scanHeightField(shape.halfWidth, height, options);
}

} // namespace ZELM::testing_support
