#include "tests/support/synthetic_cylinder.h"

#include <cmath>
#include <numbers>
#include <optional>

#include "tests/support/height_field_scan.h"

namespace ZELM::testing_support {

namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

// One scanner's view of the arc of the given angle about the top.
std::unique_ptr<_ScanSet<double>> scanArc(const CylinderAcrossLines& shape, double arcDegrees, bool plate,
                                          const ScanOptions& options) {
    const MathVector axis = cylinderAxisDirection(shape);
    const double reach =
        arcDegrees < 180.0 ? shape.radius * std::sin(radians(arcDegrees) / 2.0) : shape.radius;
    const auto height = [&](double x, double y) -> std::optional<double> {
        const double d = -axis.y * x + axis.x * y; // distance from the axis in the scanned plane
        if (std::abs(d) < reach)
            return std::sqrt(shape.radius * shape.radius - d * d);
        if (plate)
            return -kPlateBelowAxis;
        return std::nullopt;
    };
    return scanHeightField(shape.halfWidth, height, options);
}

// Every point of the set moved by the transform.
void movePoints(_ScanSet<double>& set, const MathMatrix& transform) {
    for (_ScanSurface<double>* surface : set.surfaces)
        for (_ScanFrame<double>* frame : surface->frames)
            if (frame->hasScanLine())
                for (_ScanPoint<double>* point : frame->getScanLine()->points) {
                    const MathVector p = transform.apply(
                        MathVector(point->getPoint()[0], point->getPoint()[1], point->getPoint()[2]));
                    point->position().setCoordinates(p.x, p.y, p.z);
                }
}

} // namespace

MathVector cylinderAxisDirection(const CylinderAcrossLines& shape) {
    const double angle = radians(shape.angleToLinesDegrees);
    return MathVector(std::cos(angle), std::sin(angle), 0.0);
}

std::unique_ptr<_ScanSet<double>> scanCylinder(const CylinderAcrossLines& shape, const ScanOptions& options) {
    if (shape.views <= 1)
        return scanArc(shape, shape.coverageDegrees, shape.plateBelow, options);
    // Each view is scanned as the first is, with its scanner as tilted to its own arc, then turned about
    // the axis to that arc: in part coordinates by the turn, so in world ones by pose x turn x pose^-1.
    const double arc = shape.coverageDegrees / shape.views;
    const MathVector axis = cylinderAxisDirection(shape);
    const MathMatrix& pose = options.pose;
    auto set = std::make_unique<_ScanSet<double>>(0);
    for (int k = 0; k < shape.views; ++k) {
        ScanOptions view = options;
        view.seed = options.seed + static_cast<std::uint64_t>(k);
        auto scan = scanArc(shape, arc, false, view);
        // Turned about the axis, the cylinder is where it was: only its points move to their arc.
        const double centre = radians(-shape.coverageDegrees / 2.0 + arc * (k + 0.5));
        MathMatrix turn;
        turn._rotationAboutAxis(axis, centre);
        movePoints(*scan, pose * turn * pose.inverse());
        for (_ScanSurface<double>* surface : scan->surfaces)
            set->surfaces.push_back(surface);
        scan->surfaces.clear(); // the merged set owns them now
    }
    return set;
}

} // namespace ZELM::testing_support
