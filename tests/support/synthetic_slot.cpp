/*
 * Builds a plate with a slot as a height field. Points inside the slot give no height, and the
 * rest of the plate lies at z = 0. inSlot rotates each point into the slot's own axes and folds it
 * into one quadrant with absolute values, since the slot is symmetric about both axes.
 */
#include "tests/support/synthetic_slot.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "tests/support/height_field_scan.h"

namespace ZELM::testing_support {

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

bool inSlot(const PlateWithSlot& shape, double x, double y) {
    const double a = radians(shape.angleDegrees);
    // u runs along the slot's long axis and v across it.
    const double u = std::abs(x * std::cos(a) + y * std::sin(a));
    const double v = std::abs(-x * std::sin(a) + y * std::cos(a));
    const double halfWidth = shape.width / 2.0;
    if (!shape.roundEnds)
        return u < shape.length / 2.0 && v < halfWidth;
    // With round ends the straight middle is length - width long, so 16000 - 6000 = 10000 gives
    // halfStraight 5000. Past that, a point must lie within width / 2 of the end circle's centre.
    const double halfStraight = shape.length / 2.0 - halfWidth;
    if (u <= halfStraight)
        return v < halfWidth;
    return std::hypot(u - halfStraight, v) < halfWidth;
}

} // namespace

std::unique_ptr<_ScanSet<double>> scanPlateWithSlot(const PlateWithSlot& shape, const ScanOptions& options) {
    const auto height = [&](double x, double y) -> std::optional<double> {
        if (inSlot(shape, x, y))
            return std::nullopt;
        return 0.0;
    };
    return scanHeightField(shape.halfWidth, height, options);
}

MathVector slotDirection(const PlateWithSlot& shape, const MathMatrix& pose) {
    const double a = radians(shape.angleDegrees);
    // Subtracting the translation leaves only the pose's rotation acting on the unit axis.
    return pose.apply(MathVector(std::cos(a), std::sin(a), 0.0)) - pose.getTranslation();
}

} // namespace ZELM::testing_support
