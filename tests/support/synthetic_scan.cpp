#include "tests/support/synthetic_scan.h"
#include "tests/support/height_field_scan.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>

namespace ZELM::testing_support {
namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

} // namespace

MathMatrix makePose(double tiltXDegrees, double tiltYDegrees, const MathVector& origin) {
    const double cx = std::cos(radians(tiltXDegrees)), sx = std::sin(radians(tiltXDegrees));
    const double cy = std::cos(radians(tiltYDegrees)), sy = std::sin(radians(tiltYDegrees));
    // Ry * Rx
    return MathMatrix(cy, sy * sx, sy * cx, //
                      0.0, cx, -sx,         //
                      -sy, cy * sx, cy * cx, origin);
}

MathMatrix farTiltedPose() {
    return makePose(20.0, -35.0, MathVector(812345.0, -456789.0, 623456.0));
}

std::unique_ptr<_ScanSet<double>> scanSphereCap(const SphereCap& shape, const ScanOptions& options) {
    const double rim = shape.radius * std::sin(radians(shape.capAngleDegrees));
    const auto height = [&](double x, double y) -> std::optional<double> {
        const double r2 = x * x + y * y;
        if (r2 > rim * rim)
            return std::nullopt;
        return std::sqrt(shape.radius * shape.radius - r2);
    };
    return scanHeightField(rim, height, options);
}

std::unique_ptr<_ScanSet<double>> scanPlateWithHole(const PlateWithHole& shape, const ScanOptions& options) {
    const auto height = [&](double x, double y) -> std::optional<double> {
        if (x * x + y * y < shape.holeRadius * shape.holeRadius)
            return std::nullopt;
        return 0.0;
    };
    return scanHeightField(shape.halfWidth, height, options);
}

std::unique_ptr<_ScanSet<double>> scanThreePlaneVertex(const ThreePlaneVertex& shape,
                                                       const ScanOptions& options) {
    const auto height = [&](double x, double y) -> std::optional<double> {
        double lowest = INFINITY;
        for (const MathVector& n : shape.normals)
            lowest = std::min(lowest, -(n.x * x + n.y * y) / n.z);
        return lowest;
    };
    return scanHeightField(shape.halfWidth, height, options);
}

std::vector<MathVector> collectPoints(const _ScanSet<double>& set) {
    std::vector<MathVector> points;
    for (const _ScanSurface<double>* surface : set.surfaces)
        for (const _ScanFrame<double>* frame : surface->frames)
            if (frame->hasScanLine())
                for (const _ScanPoint<double>* point : frame->getScanLine()->points)
                    points.emplace_back(point->getPoint()[0], point->getPoint()[1], point->getPoint()[2]);
    return points;
}

} // namespace ZELM::testing_support
