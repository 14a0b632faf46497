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

// The rim of a plate's hole as the scanner's rays meet it. About the hole's axis the part is solid below
// the height profile: the chamfer's cone between the bore and its top edge, the burr's lip above the
// sheet; inside the bore the profile holds at the chamfer's foot, so a ray that falls below it there
// went into the bore (and would meet only its wall, which is not seen). Each ray steps down by the
// distance it stands above the profile over how fast that can shrink (the profile's steepest slope), so
// it never steps through the part.
class RimRays {
public:
    RimRays(const PlateWithHole& shape, const MathVector& view)
        : shape_(shape), view_(view), across_(std::hypot(view.x, view.y)),
          slope_(std::tan(radians(shape.chamferAngleDegrees))),
          depth_(shape.chamferWidth * slope_),
          lipFrom_(shape.holeRadius + shape.chamferWidth + shape.burrGap),
          steepest_(std::max(shape.chamferWidth > 0.0 ? slope_ : 0.0,
                             shape.burrHeight > 0.0 ? 4.0 * shape.burrHeight / shape.burrWidth : 0.0)) {}

    std::optional<MathVector> operator()(double x, double y) const {
        const MathVector onSheet(x, y, 0.0);
        const double shade = shape_.burrHeight * across_ / view_.z;
        if (std::hypot(x, y) > lipFrom_ + shape_.burrWidth + shade)
            return onSheet;
        const double rate = view_.z + steepest_ * across_;
        double along = (shape_.burrHeight + 1.0) / view_.z;
        for (int step = 0; step < kMostSteps; ++step) {
            const MathVector p = onSheet + along * view_;
            if (p.z < -depth_ - kHitTolerance)
                return std::nullopt;
            const double r = std::hypot(p.x, p.y);
            const double above = p.z - profile(r);
            if (above <= kHitTolerance && r >= shape_.holeRadius)
                return p;
            along -= std::max(above / rate, kHitTolerance);
        }
        return std::nullopt;
    }

private:
    static constexpr double kHitTolerance = 1e-3;
    static constexpr int kMostSteps = 100000;

    double profile(double r) const {
        const double top = shape_.holeRadius + shape_.chamferWidth;
        double z = r < top ? -(top - std::max(r, shape_.holeRadius)) * slope_ : 0.0;
        const double u = (r - lipFrom_ - shape_.burrWidth / 2.0) / (shape_.burrWidth / 2.0);
        if (shape_.burrHeight > 0.0 && std::abs(u) < 1.0)
            z += shape_.burrHeight * (1.0 - u * u);
        return z;
    }

    const PlateWithHole& shape_;
    MathVector view_;
    double across_;
    double slope_;
    double depth_;
    double lipFrom_;
    double steepest_;
};

std::unique_ptr<_ScanSet<double>> scanPlateWithHole(const PlateWithHole& shape, const ScanOptions& options) {
    if (shape.chamferWidth > 0.0 || shape.burrHeight > 0.0)
        return scanAlongRays(shape.halfWidth, RimRays(shape, options.pose.getRow(2)), options);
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
